// vorn-cli map-png FILE OUT.png: the map of a scenario or a saved game as a picture.
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "core/format_error.h"
#include "core/platform.h"
#include "mapimage/map_picture.h"
#include "mapimage/png_file.h"
#include "scenario/bic2.h"

namespace vorn::cli {
namespace {

struct MapPngArgs {
    std::string file;
    std::string out;
    int scale = 2;
    int player = -1;
    std::string overlays = "default";
    std::string rulesDir;
};

bool hasSection(const BIC2& scenario, SectionId id) {
    const BicSection* s = scenario.section(id);
    return s && s->isValid() && s->Count() > 0;
}

// The map of FILE, or nothing with the reason in `error`.
std::optional<mapimage::MapSource> readMap(const MapPngArgs& a, SaveSession& session, std::string& error) {
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(a.file, error, isSave, compressed);
    if (isSave) {
        auto save = bytes ? session.parse(a.file, std::move(*bytes), error) : nullptr;
        if (!save) return std::nullopt;
        return mapimage::MapSource::fromSave(*save, a.player);
    }
    error.clear();
    auto scenario = readScenarioFile(a.file, error);
    if (!scenario) return std::nullopt;
    if (a.player >= 0) {
        error = "--player needs a saved game; a scenario has no fog of war";
        return std::nullopt;
    }
    // A map without rules of its own takes the resources and civilizations of the edition's rules.
    std::shared_ptr<BIC2> rules;
    if (!hasSection(*scenario, SectionId::RACE) || !hasSection(*scenario, SectionId::GOOD)) {
        const Edition edition = editionOf(scenario->formatVersion());
        rules = session.rules->defaultRules(edition);
        if (!rules)
            std::cerr << "vorn-cli: note: " << session.rules->missingText(edition)
                      << "; owners and resources are drawn without them\n";
    }
    return mapimage::MapSource::fromScenario(*scenario, rules.get());
}

void runMapPng(const MapPngArgs& a) {
    if (!outputAllowed(a.out, {a.file})) return;
    if (refusedInput(platform::pathFromUtf8(a.file))) return;
    std::string error;
    const auto overlays = mapimage::parseOverlays(a.overlays, error);
    if (!overlays) {
        reportFailure(a.file, error);
        exitCode() = 2;
        return;
    }
    SaveSession session(a.rulesDir);
    try {
        const auto map = readMap(a, session, error);
        if (!map) {
            reportFailure(a.file, error);
            exitCode() = kExitBadInput;
            return;
        }
        const mapimage::MapPicture picture(*map, a.scale, *overlays);
        const mapimage::RgbaImage image = picture.render();
        const std::vector<uint8_t> png = mapimage::encodePng(image);
        if (png.empty()) {
            reportFailure(a.out, "PNG encoding failed");
            exitCode() = kExitFinding;
            return;
        }
        if (!writeOutput(a.out, png)) return;
        std::cout << "written " << a.out << ": " << image.width << " x " << image.height << " pixels, map "
                  << map->width() << " x " << map->height() << (map->wrapsX() ? ", wraps east-west" : "")
                  << (map->wrapsY() ? ", wraps north-south" : "") << '\n';
    } catch (const std::invalid_argument& e) {
        reportFailure(a.file, e.what());
        exitCode() = kExitBadInput;
    }
}

void setupMapPng(CLI::App& app) {
    auto* cmd = app.add_subcommand("map-png", "Draw the map of a scenario or a saved game as a PNG picture");
    auto a = std::make_shared<MapPngArgs>();
    cmd->add_option("FILE", a->file, "scenario file (.bic, .bix, .biq) or saved game (.sav)")->required();
    cmd->add_option("OUT", a->out, "PNG file to write")->required();
    cmd->add_option("--scale", a->scale, "tile size: a tile is 4N x 2N pixels (1 to 64, default 2)")
        ->check(CLI::Range(1, mapimage::MapPicture::kMaxScale));
    cmd->add_option("--player", a->player,
                    "saved games: the fog of war of this player slot (0 to 31); unknown tiles black, "
                    "tiles out of sight darker");
    cmd->add_option(
        "--overlays", a->overlays,
        "comma-separated: " + mapimage::overlayNames() + ", or all, none, default (everything but the grid)");
    cmd->add_option("--rules-dir", a->rulesDir,
                    "folder of the default rules files, for saves and maps without rules of their own "
                    "(default: the game's folders)");
    cmd->callback([a] { runMapPng(*a); });
}

}  // namespace

VORN_CLI_COMMAND(62, setupMapPng);

}  // namespace vorn::cli

// vorn-cli map-png FILE OUT.png: the map of a scenario or a saved game as a picture, in plain colours
// or with the game's terrain sheets.
#include <algorithm>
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
#include "gamepaths/game_paths.h"
#include "mapimage/map_picture.h"
#include "mapimage/png_file.h"
#include "mapimage/terrain_sheets.h"
#include "ops/copy/game_files.h"
#include "scenario/bic2.h"

namespace vorn::cli {
namespace {

struct MapPngArgs {
    std::string file;
    std::string out;
    int scale = 0;  // 0: by the style
    int player = -1;
    std::string overlays = "default";
    std::string rulesDir;
    std::string style = "plain";
    std::string gameDir;
};

// Pictures of the game's graphics get tiles this large at most, and smaller ones on large maps so
// that the whole map stays within about this many pixels across.
constexpr int kGameStyleScale = 16;
constexpr int kGameStyleWidth = 4096;

bool hasSection(const BIC2& scenario, SectionId id) {
    const BicSection* s = scenario.section(id);
    return s && s->isValid() && s->Count() > 0;
}

// The game folders the terrain sheets come from: --game-dir, else the installed ones.
copytool::GameFolders gameFolders(const MapPngArgs& a) {
    if (!a.gameDir.empty()) return copytool::GameFolders::single(platform::pathFromUtf8(a.gameDir));
    const gamepaths::GamePaths paths(gamepaths::userDiscoveryOptions());
    return copytool::GameFolders::installed(paths);
}

// The map of FILE, or nothing with the reason in `error`. With `roots` set, the folders its art is
// looked up in.
std::optional<mapimage::MapSource> readMap(const MapPngArgs& a, SaveSession& session, std::string& error,
                                           std::vector<std::filesystem::path>* roots) {
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(a.file, error, isSave, compressed);
    if (isSave) {
        auto save = bytes ? session.parse(a.file, std::move(*bytes), error) : nullptr;
        if (!save) return std::nullopt;
        if (roots) {
            // A save's art is the latest edition's that is there.
            const copytool::GameFolders folders = gameFolders(a);
            for (const auto& f : {folders.conquests, folders.ptw, folders.base})
                if (!f.empty() && std::find(roots->begin(), roots->end(), f) == roots->end())
                    roots->push_back(f);
        }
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
    // Its own search folders and folder come before the game's.
    if (roots) *roots = copytool::scenarioRoots(*scenario, platform::pathFromUtf8(a.file), gameFolders(a));
    return mapimage::MapSource::fromScenario(*scenario, rules.get());
}

// The sheets of the first of `roots` that has each, and a note of what is missing or unfit.
std::unique_ptr<mapimage::TerrainSheets> loadSheets(const std::vector<std::filesystem::path>& roots) {
    auto sheets = std::make_unique<mapimage::TerrainSheets>(mapimage::TerrainSheets::load(roots));
    if (!sheets->usable()) {
        std::cerr << "vorn-cli: note: no terrain sheets to draw with ("
                  << (roots.empty() ? std::string("no game folder found; give --game-dir")
                                    : sheets->problemText())
                  << "); the tiles are drawn in colours\n";
        return nullptr;
    }
    if (!sheets->problems().empty())
        std::cerr << "vorn-cli: note: " << sheets->problemText()
                  << "; the tiles they would draw take the other sheets\n";
    return sheets;
}

// The largest scale up to kGameStyleScale at which the picture is at most kGameStyleWidth wide.
int gameStyleScale(const mapimage::MapSource& map) {
    const int tilesAcross = map.width() + (map.wrapsX() ? 0 : 1);
    return std::clamp(kGameStyleWidth / (2 * tilesAcross), 1, kGameStyleScale);
}

void runMapPng(const MapPngArgs& a) {
    if (!outputAllowed(a.out, {a.file})) return;
    if (refusedInput(platform::pathFromUtf8(a.file))) return;
    std::string error;
    const bool game = a.style == "game";
    if (game && !a.gameDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(platform::pathFromUtf8(a.gameDir), ec)) {
            reportFailure(a.gameDir, "is no folder");
            exitCode() = 2;
            return;
        }
    }
    const auto overlays = mapimage::parseOverlays(a.overlays, error);
    if (!overlays) {
        reportFailure(a.file, error);
        exitCode() = 2;
        return;
    }
    SaveSession session(a.rulesDir);
    try {
        std::vector<std::filesystem::path> roots;
        const auto map = readMap(a, session, error, game ? &roots : nullptr);
        if (!map) {
            reportFailure(a.file, error);
            exitCode() = kExitBadInput;
            return;
        }
        const auto sheets = game ? loadSheets(roots) : nullptr;
        const int scale = a.scale > 0 ? a.scale : game ? gameStyleScale(*map) : 2;
        const mapimage::MapPicture picture(*map, scale, *overlays, sheets.get());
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
                  << (map->wrapsY() ? ", wraps north-south" : "")
                  << (picture.drawsSheets() ? ", drawn with the terrain sheets" : "") << '\n';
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
    cmd->add_option("--scale", a->scale,
                    "tile size: a tile is 4N x 2N pixels (1 to 64; default 2, with --style game the largest "
                    "up to 16 that keeps the picture within 4096 pixels across)")
        ->check(CLI::Range(1, mapimage::MapPicture::kMaxScale));
    cmd->add_option(
           "--style", a->style,
           "plain: tiles in the colours of their terrain (default); game: the game's terrain sheets "
           "(Art\\Terrain of the scenario's folders and the game folder), in colours where there are none")
        ->check(CLI::IsMember({"plain", "game"}));
    cmd->add_option("--game-dir", a->gameDir,
                    "with --style game: the game folder (or a mod laid out like one) to take the terrain "
                    "sheets from (default: the game's folders as found)");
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

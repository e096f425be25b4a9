// vorn-cli image2map IMAGE.pcx OUT and map2image SCENARIO OUT.pcx: maps painted as palette images.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/map_summary_json.h"
#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "core/binary_file.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "scenario/cont.h"
#include "scenario/tile.h"
#include "scenario/wmap.h"
#include "ops/imagemap/image_map.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;
using companion::PcxImage;
using imagemap::TerrainPalette;

// Two subcommands convert between a scenario's map and a PCX image whose palette indices stand for
// terrains. image2map decodes the image and finds rules: from --rules, else the default rules of
// the edition named by the image, by --palette or, failing both, Conquests. It then builds a
// terrain palette from those rules, optionally takes colours from a palette image, converts,
// serializes and writes the scenario, and prints a summary or JSON. map2image reads a scenario,
// falls back to default rules when the scenario has no terrain section, builds the palette the
// same way and encodes the image. Every failure goes through fail, which reports it and sets the
// exit status.
constexpr const char* kImageToMapHelp =
    R"(Reads a PCX image painted with a terrain palette (index i is terrain i of the rules, then the six
mixed entries: forest over plains or tundra, the pine forests, snowy mountains) and writes a new
scenario with its map. An image of odd height is read compactly (every pixel a tile, two map rows per
image row); otherwise only the pixels where tiles stand (x + y even) are read.
The rules are --rules FILE, else the default rules of the edition the image's palette names (or of
--palette, else Conquests) from the game's folders.
Exit status: 0 written, 1 the file could not be written, 2 the image or the rules are refused (then
nothing is written).)";

constexpr const char* kMapToImageHelp =
    R"(Writes the map of a scenario as a PCX image painted with the terrain palette of its rules (its own,
else the default rules of its edition; --rules-dir names their folder): one pixel per tile, the pixels
between tiles repeating the tile on their left. --palette takes the colours of a palette image saved
by the palette editor. --compact writes every pixel as a tile, half as many rows.)";

// Both subcommands fill this struct. input is the image for image2map and the scenario for
// map2image, and only image2map reads rules.
struct Args {
    std::string input, out, palette, rules, rulesDir;
    bool json = false;
    bool compact = false;
};

// fail returns void, so callers in void functions end with "return fail(...)".
void fail(const fs::path& file, const std::string& why, int code) {
    reportFailure(file, why);
    exitCode() = code;
}

// A PCX image; nothing (reported) when it does not read or decode.
std::optional<PcxImage> readImage(const std::string& file) {
    std::string error;
    // Read failures and decode failures are both reported against the image file as bad input, and
    // callers simply return on nullopt.
    const auto bytes = tryReadInput(platform::pathFromUtf8(file), kPictureLimit, error);
    if (!bytes) {
        fail(file, error, kExitBadInput);
        return std::nullopt;
    }
    PcxImage image;
    const companion::PcxResult r = PcxImage::decode(*bytes, image);
    if (r != companion::PcxResult::Ok) {
        fail(file, companion::describe(r), kExitBadInput);
        return std::nullopt;
    }
    return image;
}

// A palette image saved by the palette editor; nothing (reported) when it is none.
std::optional<PcxImage> readPaletteImage(const std::string& file) { return readImage(file); }

// The SaveSession is used here only to locate the default rules file for an edition. An empty or
// absent path gives the session's missing-rules text plus a pointer to --rules. Otherwise
// readScenarioFile's own error passes through.
std::unique_ptr<BIC2> defaultRulesOf(Edition edition, const std::string& rulesDir, std::string& error) {
    SaveSession session(rulesDir);
    const fs::path path = session.rules->defaultRulesPath(edition);
    if (path.empty() || !fs::exists(path)) {
        error = session.rules->missingText(edition) + ", or give the rules with --rules FILE";
        return nullptr;
    }
    return readScenarioFile(path, error);
}

void runImageToMap(const Args& a, const CodePage& cp) {
    // The empty palette and rules strings of options that were not given are passed along with the
    // image as inputs.
    if (!outputAllowed(a.out, {a.input, a.palette, a.rules})) return;
    const std::optional<PcxImage> read = readImage(a.input);
    if (!read) return;
    const PcxImage& image = *read;
    std::optional<PcxImage> paletteFile;
    // The palette image is read only when --palette is given. A failed read has already reported
    // itself, so this just returns.
    if (!a.palette.empty() && !(paletteFile = readPaletteImage(a.palette))) return;

    std::string error;
    std::unique_ptr<BIC2> rules;
    // An explicit --rules file takes priority over any edition found in the image or the palette
    // image.
    if (!a.rules.empty()) {
        if (!(rules = readScenarioFile(a.rules, error))) return fail(a.rules, error, kExitBadInput);
    } else {
        // With no --palette, or a palette image whose mark names no edition, the fallback is
        // Conquests. imageEdition then prefers the image's own edition, so an unmarked image with
        // no --palette is read with Conquests rules.
        const Edition fallback =
            paletteFile ? imagemap::paletteMark(paletteFile->palette()).edition.value_or(Edition::Conquests)
                        : Edition::Conquests;
        if (!(rules = defaultRulesOf(imagemap::imageEdition(image, fallback), a.rulesDir, error)))
            return fail(a.input, error, kExitBadInput);
    }
    auto palette = imagemap::defaultPalette(*rules, error);
    // When rules came from --rules the failure is blamed on that file. Otherwise it is blamed on
    // the image, because the rules were chosen from it.
    if (!palette) return fail(a.rules.empty() ? a.input : a.rules, error, kExitBadInput);
    if (paletteFile && !imagemap::takeColours(*palette, *paletteFile, error))
        return fail(a.palette, error, kExitBadInput);
    // This is only a note; conversion continues with the palette's edition, which is the edition
    // the note names.
    if (!imagemap::paletteMark(image.palette()).edition)
        std::cerr << "vorn-cli: note: the image does not say which edition's palette it was painted with; "
                     "read as "
                  << editionName(palette->edition) << '\n';

    // rules is moved into the conversion and is null from here on. r.compact reports whether
    // compact reading was used, which the help says is forced for an odd image height.
    imagemap::ImageToMapResult r =
        imagemap::imageToMap(image, std::move(rules), *palette, fs::path(a.input).filename().string(), {a.compact});
    if (!r.scenario) return fail(a.input, r.error, kExitBadInput);
    StreamBuffer s;
    try {
        // Serialization diagnostics are silenced; only a thrown exception stops the write, and it
        // is reported against OUT as a finding.
        SilentDiagnostics quiet;
        r.scenario->serialize(s, quiet);
    } catch (const std::exception& e) {
        return fail(a.out, e.what(), kExitFinding);
    }
    if (!writeOutput(a.out, s.data())) return;
    // The summary is taken from the scenario just written, with no separate default rules, unlike
    // map2image.
    nlohmann::json summary = mapSummaryJson(mapconvert::summarizeMap(*r.scenario, nullptr), cp);
    summary["out"] = a.out;
    summary["compact"] = r.compact;
    summary["bodies"] = r.scenario->conts().Count();
    summary["tiles"] = r.scenario->TILES().Count();
    summary["edition"] = editionName(palette->edition);
    if (a.json) {
        std::cout << summary.dump(2) << '\n';
        return;
    }
    // The JSON values go through json's stream output, so numbers print plainly. worldSize is
    // taken as a string so it prints without quotes.
    std::cout << "wrote " << a.out << ": " << summary["width"] << " x " << summary["height"] << ", "
              << summary["tiles"] << " tiles" << (r.compact ? " (compact image)" : "") << ", "
              << summary["landTiles"] << " land and " << summary["waterTiles"] << " water tiles, "
              << summary["continents"] << " continents, world size " << summary["worldSize"].get<std::string>()
              << '\n';
}

void runMapToImage(const Args& a, const CodePage& cp) {
    if (!outputAllowed(a.out, {a.input, a.palette})) return;
    std::string error;
    auto sc = readScenarioFile(a.input, error);
    if (!sc) return fail(a.input, error, kExitBadInput);
    std::unique_ptr<BIC2> defaults;
    // rules points at the scenario itself unless it lacks terrains. In that case defaults owns the
    // fallback rules and must stay alive while rules points into it.
    const BIC2* rules = sc.get();
    // A scenario without a valid terrain section is drawn with the default rules of the edition
    // its format version belongs to.
    if (!sc->TERRS().isValid()) {
        if (!(defaults = defaultRulesOf(editionOf(sc->formatVersion()), a.rulesDir, error)))
            return fail(a.input, error, kExitBadInput);
        rules = defaults.get();
    }
    auto palette = imagemap::defaultPalette(*rules, error);
    if (!palette) return fail(a.input, error, kExitBadInput);
    if (!a.palette.empty()) {
        // The palette image replaces colours only after the palette has been built from the rules;
        // a failed read has already been reported.
        const auto paletteFile = readPaletteImage(a.palette);
        if (!paletteFile) return;
        if (!imagemap::takeColours(*palette, *paletteFile, error)) return fail(a.palette, error, kExitBadInput);
    }
    const imagemap::MapToImageResult r = imagemap::mapToImage(*sc, *palette, a.compact);
    // Any refusal stops before OUT is touched.
    if (r.refusal != imagemap::Refusal::None) return fail(a.input, r.error, kExitBadInput);
    if (!writeOutput(a.out, r.image.encode())) return;
    // defaults is passed so the summary can use the fallback rules when the scenario has none; it
    // is null when the scenario's own rules were used.
    nlohmann::json summary = mapSummaryJson(mapconvert::summarizeMap(*sc, defaults.get()), cp);
    summary["out"] = a.out;
    // The image's own size is nested under "image", separate from the map's width and height at
    // the top level.
    summary["image"] = {{"width", r.image.width()}, {"height", r.image.height()}, {"compact", a.compact}};
    if (a.json) {
        std::cout << summary.dump(2) << '\n';
        return;
    }
    std::cout << "wrote " << a.out << ": " << r.image.width() << " x " << r.image.height() << " pixels for the "
              << summary["width"] << " x " << summary["height"] << " map, " << palette->size()
              << " terrain colours\n";
}

// Each subcommand gets its own Args and its own code page option, both captured by its callback so
// they outlive parsing.
void setup(CLI::App& app) {
    {
        auto* cmd = app.add_subcommand("image2map", "Make a new scenario's map from a terrain palette image");
        cmd->footer(kImageToMapHelp);
        auto a = std::make_shared<Args>();
        cmd->add_option("IMAGE", a->input, "PCX image painted with a terrain palette")->required();
        cmd->add_option("OUT", a->out, "scenario file to write (.biq, .bix or .bic as the rules)")->required();
        cmd->add_option("--palette", a->palette, "palette image saved by the palette editor");
        cmd->add_option("--rules", a->rules, "rules file the scenario starts from");
        cmd->add_option("--rules-dir", a->rulesDir, "folder of the default rules files (default: the game's folders)");
        cmd->add_flag("--compact", a->compact, "read every pixel as a tile (always so for an odd height)");
        cmd->add_flag("--json", a->json, "the whole summary as JSON");
        auto text = addCodePageOption(cmd);
        cmd->callback([a, text] { runImageToMap(*a, text->page()); });
    }
    {
        auto* cmd = app.add_subcommand("map2image", "Write a scenario's map as a terrain palette image");
        cmd->footer(kMapToImageHelp);
        auto a = std::make_shared<Args>();
        cmd->add_option("SCENARIO", a->input, "scenario with a map")->required();
        cmd->add_option("OUT", a->out, "PCX image to write")->required();
        cmd->add_option("--palette", a->palette, "palette image saved by the palette editor");
        cmd->add_option("--rules-dir", a->rulesDir, "folder of the default rules files (default: the game's folders)");
        cmd->add_flag("--compact", a->compact, "every pixel a tile, half as many rows");
        cmd->add_flag("--json", a->json, "the whole summary as JSON");
        auto text = addCodePageOption(cmd);
        cmd->callback([a, text] { runMapToImage(*a, text->page()); });
    }
}

}  // namespace

VORN_CLI_COMMAND(63, setup);

}  // namespace vorn::cli

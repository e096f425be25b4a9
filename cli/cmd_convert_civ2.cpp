// vorn-cli convert-civ2 MAP RULES OUT: a map of the predecessor game made into a new scenario.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/map_summary_json.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "core/backup.h"
#include "gamepaths/game_paths.h"
#include "scenario/check.h"
#include "ops/mapconvert/map_converter.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;
using namespace vorn::mapconvert;

// Implements convert-civ2, which turns a map of the predecessor game and its Rules.txt into a
// scenario over target rules. runConvert reads the map, the old rules and the target rules in that
// order, each in its own try so a failure names the file at fault. It then passes all three to
// convertMap, serializes the resulting scenario and writes OUT. Only after a successful write does
// it summarize the map, as text or as JSON. Each input or conversion failure sets exit status 2
// before anything is written.
constexpr const char* kConvertHelp =
    R"(Reads MAP (a map of the predecessor game, ".mp") with RULES (its Rules.txt: the names of the
start positions' civilizations) and writes OUT, a new map over the target edition's rules.

  --edition base|ptw|conquests   the target (default: conquests, or the edition of --rules)
  --rules FILE   the target rules (a rules or scenario file); OUT then holds these rules with the map,
                 in the file's format. Without it OUT is a map-only file over the edition's default
                 rules ("civ3mod.bic", "civ3x.bix", "conquests.biq") from the game folder.
  --json         the full summary as JSON
Old terrain goes through the usual table (water in the target's numbering); rivers, coast, sea and
ocean, continents, the world size and the start positions follow.
Exit status: 0 written, 1 OUT could not be written, 2 an input is refused (nothing is written).)";

// rules is the predecessor's Rules.txt and targetRules is the --rules file. edition stays empty
// when --edition is not given.
struct ConvertOptions {
    std::string map, rules, out, edition, targetRules;
    bool json = false;
};

// Unknown names give nullopt, which runConvert treats like a missing --edition.
std::optional<Edition> editionNamed(const std::string& name) {
    if (name == "base") return Edition::BaseGame;
    if (name == "ptw") return Edition::PlayTheWorld;
    if (name == "conquests") return Edition::Conquests;
    return std::nullopt;
}

void runConvert(const ConvertOptions& o) {
    // refuse reports the file and sets exit status 2. Since both refuse and runConvert return
    // void, each failure below can be written as `return refuse(...)`.
    auto refuse = [](const fs::path& file, const std::string& why) {
        reportFailure(file, why);
        exitCode() = kExitBadInput;
    };
    if (!outputAllowed(o.out, {o.map, o.rules, o.targetRules})) return;
    Civ2Map map;
    Civ2Rules oldRules;
    TargetRules target;
    std::optional<Edition> edition;
    // An explicit edition acts as a constraint when --rules is given, and as the choice of default
    // rules otherwise.
    if (!o.edition.empty()) edition = editionNamed(o.edition);
    try {
        map = readCiv2MapFile(o.map);
    } catch (const std::exception& e) {
        return refuse(o.map, e.what());
    }
    try {
        oldRules = readCiv2RulesFile(o.rules);
    } catch (const std::exception& e) {
        return refuse(o.rules, e.what());
    }
    try {
        if (!o.targetRules.empty()) {
            target = readTargetRules(o.targetRules, commandLineDecompressor());
            const Edition of = editionOf(target.rules->formatVersion());
            // With --rules, the edition comes from the file's format version. An --edition that
            // disagrees, such as --edition ptw with a conquests file, is refused rather than
            // overridden.
            if (edition && *edition != of)
                return refuse(o.targetRules, std::string("is a file of ") + editionName(of) + ", not of " +
                                                 editionName(*edition));
        } else {
            gamepaths::GamePaths paths(gamepaths::userDiscoveryOptions());
            // Without --rules, the edition's default rules are found through the game folders
            // discovered for the user, with conquests when no edition is named.
            target = defaultTargetRules(paths, edition.value_or(Edition::Conquests), commandLineDecompressor());
        }
    } catch (const std::exception& e) {
        // A failure reading the target is blamed on the --rules file, or on the edition's default
        // rules name when no file was given.
        return refuse(o.targetRules.empty() ? fs::path(defaultRulesName(edition.value_or(Edition::Conquests)))
                                            : fs::path(o.targetRules),
                      e.what());
    }

    ConversionResult result;
    try {
        // The fourth argument tells convertMap whether explicit target rules were given. The last
        // argument is the map's file stem, so europe.mp gives "europe".
        result = convertMap(map, &oldRules, target, !o.targetRules.empty(), ConversionOptions{},
                            fs::path(o.map).stem().string());
    } catch (const std::exception& e) {
        return refuse(o.map, e.what());
    }
    std::vector<uint8_t> bytes;
    {
        // The scenario is serialized with diagnostics silenced, and the finished buffer is taken
        // out of the stream for writing.
        SilentDiagnostics quiet;
        StreamBuffer s;
        result.scenario->serialize(s, quiet);
        bytes = s.takeBuffer();
    }
    if (!writeOutput(o.out, bytes)) return;

    // The summary is computed only after OUT is written, so a failed write prints no summary.
    const MapSummary summary = summarizeMap(*result.scenario, target.rules.get());
    if (o.json) {
        // JSON output always uses the default code page, because convert-civ2 registers no code
        // page option.
        nlohmann::json j = mapSummaryJson(summary, CodePage::findOrDefault(CodePage::kDefault));
        j["map"] = o.map;
        j["out"] = o.out;
        j["version"] = result.scenario->formatVersion().text();
        j["rules"] = target.path.string();
        j["bodies"] = result.scenario->conts().Count();
        j["startingLocations"] = result.startingLocations;
        j["startsWithCivilization"] = result.startsWithCivilization;
        j["riverTiles"] = result.riverTiles;
        j["riverSystems"] = result.riverSystems;
        j["notes"] = result.notes;
        // In JSON mode the notes appear only inside the document, and the text summary is skipped.
        std::cout << j.dump(2) << '\n';
        return;
    }
    for (const std::string& note : result.notes) std::cout << "note: " << note << '\n';
    std::cout << "converted " << o.map << ": " << summary.width << " x " << summary.height << " ("
              << summary.worldSize << "), " << summary.landTiles << " land and " << summary.waterTiles
              << " water tiles, " << summary.continents << " continents, " << result.startingLocations
              << " starting locations, " << result.riverSystems << " river systems\n"
              << "wrote " << o.out << " (" << result.scenario->formatVersion().text() << ")\n";
}

void setupConvert(CLI::App& app) {
    auto* cmd = app.add_subcommand("convert-civ2", "Make a map of the predecessor game into a new scenario map");
    cmd->footer(kConvertHelp);
    auto o = std::make_shared<ConvertOptions>();
    cmd->add_option("MAP", o->map, "map of the predecessor game (.mp)")->required();
    cmd->add_option("RULES", o->rules, "its Rules.txt")->required();
    cmd->add_option("OUT", o->out, "scenario file to write (.bic, .bix, .biq)")->required();
    // IsMember rejects any other --edition value while the command line is parsed.
    cmd->add_option("--edition", o->edition, "target edition")->check(CLI::IsMember({"base", "ptw", "conquests"}));
    cmd->add_option("--rules", o->targetRules, "target rules file");
    cmd->add_flag("--json", o->json, "full summary as JSON");
    cmd->callback([o] { runConvert(*o); });
}

}  // namespace

VORN_CLI_COMMAND(47, setupConvert);

}  // namespace vorn::cli

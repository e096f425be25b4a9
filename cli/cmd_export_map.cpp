// vorn-cli export-map SAVE OUT.biq: the map of a saved game as a scenario of its own.
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "core/format_error.h"
#include "core/platform.h"
#include "scenario/scenario_files.h"

namespace vorn::cli {
namespace {

// The export-map command turns a saved game into a scenario file. It reads and parses the save
// through a SaveSession, asks the save's map to build a BIC2 scenario from the chosen
// MapExportOptions, serializes it, writes it to OUT and prints a one-line summary. setupExportMap
// fills a shared ExportArgs while the command line is parsed, and the callback hands it to
// runExportMap. applyPart turns each --parts name into option flags before the save is read, so an
// unknown name stops the command early. Any requested kind of object that the save did not hold as
// records gets a note on stderr.
struct ExportArgs {
    std::string save;
    std::string out;
    bool withRules = false;
    std::vector<std::string> parts;
    // -1 means keep every bit; runExportMap narrows both masks to int32_t, where -1 stays all
    // ones.
    int64_t overlayMask = -1;
    int64_t bonusMask = -1;
    std::string rulesDir;
};

// A name sets at most one flag, and "all" sets every flag. Flags are only ever set, never cleared,
// so repeated names add up and duplicates are harmless: "cities,units" sets cities and units. The
// result is false only when no name matched, and then o is left unchanged.
bool applyPart(MapExportOptions& o, const std::string& part) {
    bool all = part == "all";
    bool known = all;
    auto take = [&](const char* name, bool& flag) {
        // The chained assignment sets the part's flag and also records that the name was known.
        if (all || part == name) flag = known = true;
    };
    take("cities", o.cities);
    take("colonies", o.colonies);
    take("airbases", o.airbases);
    take("radar-towers", o.radarTowers);
    take("outposts", o.outposts);
    take("victory-locations", o.victoryLocations);
    take("players", o.players);
    take("units", o.units);
    return known;
}

void runExportMap(const ExportArgs& a) {
    // Both checks come before --parts is looked at, so a refused OUT or a refused save returns
    // before any part name is judged.
    if (!outputAllowed(a.out, {a.save})) return;
    if (refusedInput(platform::pathFromUtf8(a.save))) return;
    MapExportOptions o;
    o.withRules = a.withRules;
    o.overlayMask = int32_t(a.overlayMask);
    o.bonusMask = int32_t(a.bonusMask);
    // All parts are checked before the save is read, so an unknown part costs no file reading.
    for (const std::string& p : a.parts) {
        if (!applyPart(o, p)) {
            reportFailure(a.save, "unknown part \"" + p + "\"");
            exitCode() = 2;
            return;
        }
    }
    SaveSession session(a.rulesDir);
    std::string error;
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(a.save, error, isSave, compressed);
    // A file that reads but is not a save gets this text only when readSave left no error of its
    // own.
    if (!isSave && error.empty()) error = "not a saved game";
    // If either the read or the parse gives nothing, save is null, and the single failure branch
    // below reports whichever error was recorded.
    auto save = bytes ? session.parse(a.save, std::move(*bytes), error) : nullptr;
    if (!save) {
        reportFailure(a.save, error);
        exitCode() = kExitBadInput;
        return;
    }
    // A save whose players did not read as records (kept as bytes) has none to export; say so
    // rather than leave them out quietly.
    const SaveObjects objects = save->objects();
    auto missing = [&](bool wanted, bool have, const char* what) {
        if (wanted && !have)
            std::cerr << "vorn-cli: note: the save's " << what << " are not read as records; none exported\n";
    };
    // Only kinds asked for through --parts are checked, so a kind that was not requested stays
    // silent even if it did not read.
    missing(o.cities, objects.cities.has_value(), "cities");
    missing(o.colonies, objects.colonies.has_value(), "colonies");
    missing(o.airbases, objects.airbases.has_value(), "airbases");
    missing(o.radarTowers, objects.radarTowers.has_value(), "radar towers");
    missing(o.outposts, objects.outposts.has_value(), "outposts");
    missing(o.victoryLocations, objects.victoryLocations.has_value(), "victory locations");
    missing(o.players, objects.players.has_value(), "players");
    missing(o.units, objects.units.has_value(), "units");

    std::unique_ptr<BIC2> scenario = save->Map().ExportBIC(o, objects);
    StreamBuffer s;
    // A serialization error is reported against OUT as a finding, and nothing is written.
    try {
        scenario->serialize(s, session.quiet);
    } catch (const std::exception& e) {
        reportFailure(a.out, e.what());
        exitCode() = kExitFinding;
        return;
    }
    // If the write fails, no summary is printed.
    if (!writeOutput(a.out, s.data())) return;
    // Width and height come from the first world map record of the exported scenario.
    const BIC_WorldMapStructure& w = scenario->WMAPS().Item(0);
    std::cout << "wrote " << a.out << ": " << w.Width << " x " << w.Height << ", "
              << scenario->TILES().Count() << " tiles, " << scenario->conts().Count() << " continents, "
              << scenario->SLOCS().Count() << " starting locations";
    // The objects taken over, where there are any.
    const std::pair<BicSection*, const char*> taken[] = {{&scenario->CITIES(), " cities"},
                                                         {&scenario->Units(), " units"},
                                                         {&scenario->CLNYS(), " colonies"},
                                                         {&scenario->LEADS(), " players"}};
    // A section is counted only when it is valid and not empty. A scenario with zero units
    // therefore prints no units entry.
    for (const auto& [section, what] : taken)
        if (section->isValid() && section->Count() > 0) std::cout << ", " << section->Count() << what;
    std::cout << (o.withRules ? ", with the save's rules" : "") << '\n';
}

// The ExportArgs is held by the callback's capture, so it outlives parsing; CLI11 fills its fields
// before the callback runs.
void setupExportMap(CLI::App& app) {
    auto* cmd = app.add_subcommand("export-map", "Write the map of a saved game as a scenario file");
    auto a = std::make_shared<ExportArgs>();
    cmd->add_option("SAVE", a->save, "saved game (.sav), compressed or not")->required();
    cmd->add_option("OUT", a->out, "scenario file to write (.biq)")->required();
    cmd->add_flag("--rules", a->withRules, "start the scenario from the rules the save carries");
    // The ',' delimiter splits "cities,units" into two entries, each of which is later checked by
    // applyPart.
    cmd->add_option("--parts", a->parts,
                    "what to take over besides the map: cities, colonies, airbases, radar-towers, outposts, "
                    "victory-locations, players, units, or all")
        ->delimiter(',');
    cmd->add_option("--overlay-mask", a->overlayMask, "overlay bits to keep (default: all)");
    cmd->add_option("--bonus-mask", a->bonusMask, "bonus bits to keep (default: all)");
    cmd->add_option("--rules-dir", a->rulesDir,
                    "folder of the default rules files (default: the game's folders)");
    cmd->callback([a] { runExportMap(*a); });
}

}  // namespace

VORN_CLI_COMMAND(40, setupExportMap);

}  // namespace vorn::cli

// vorn-cli cdd info|new: diplomacy data files (.cdd) of deals and relations between the races and
// players of a scenario; vorn-cli date: the game date of a turn in a scenario's time scale.
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/text_options.h"
#include "ops/diplomacy/diplomacy_document.h"
#include "scenario/game_date.h"

namespace vorn::cli {
namespace {

using namespace vorn::diplomacy;

// One struct serves info, new and date; each subcommand fills only the fields of its own options,
// and only date uses turn.
struct CddOptions {
    std::string file, scenario, out, rulesDir;
    bool json = false;
    int32_t turn = 0;
};

// The scenario with its default rules, its failure told on stderr.
std::optional<DiplomacyScenario> openScenario(const std::string& path, const std::string& rulesDir) {
    // The session supplies the default rules files, taken from rulesDir or, when that is empty,
    // from the game's folders.
    SaveSession session(rulesDir);
    SilentDiagnostics quiet;
    std::string error;
    auto s = loadScenario(path, *session.files, quiet, error);
    // The failure is reported here, so callers only need to set the exit code when the optional
    // comes back empty.
    if (!s) reportFailure(path, error);
    return s;
}

// Types other than race and leader are still shown, labelled "party", and partyText adds their raw
// type number.
const char* partyKind(const Party& p) {
    return p.type == int32_t(PartyType::Race)     ? "race"
           : p.type == int32_t(PartyType::Leader) ? "player"
                                                  : "party";
}

// For example, race 2 in a scenario that names it gives "race 2 (Name)", while type 7 number 5
// gives "party 5 of type 7"; without a scenario no name part is added.
std::string partyText(const Party& p, const DiplomacyScenario* s, const CodePage& cp) {
    std::string text = std::string(partyKind(p)) + " " + std::to_string(p.number);
    if (p.type != int32_t(PartyType::Race) && p.type != int32_t(PartyType::Leader))
        text += " of type " + std::to_string(p.type);
    if (s) {
        const auto name = s->partyName(p);
        text += name ? " (" + cp.toUtf8(*name) + ")" : " (unknown to the scenario)";
    }
    return text;
}

// Carries the same content as partyText in JSON form: name is null when the scenario does not know
// the party, and absent when no scenario was given.
nlohmann::json partyJson(const Party& p, const DiplomacyScenario* s, const CodePage& cp) {
    nlohmann::json j{{"type", p.type}, {"kind", partyKind(p)}, {"number", p.number}};
    if (s) {
        const auto name = s->partyName(p);
        j["name"] = name ? nlohmann::json(cp.toUtf8(*name)) : nlohmann::json(nullptr);
    }
    return j;
}

void runInfo(const CddOptions& o, const CodePage& cp) {
    SilentDiagnostics quiet;
    std::string error;
    auto doc = DiplomacyDocument::open(o.file, quiet, error);
    if (!doc) {
        reportFailure(o.file, "not a diplomacy data file that can be read: " + error);
        exitCode() = kExitBadInput;
        return;
    }
    std::optional<DiplomacyScenario> scenario;
    // The scenario is optional for info, but when given it must read; otherwise the command stops
    // with kExitBadInput before printing anything.
    if (!o.scenario.empty()) {
        scenario = openScenario(o.scenario, o.rulesDir);
        if (!scenario) {
            exitCode() = kExitBadInput;
            return;
        }
    }
    // s stays null without --scenario, and every naming and date step below then skips itself.
    const DiplomacyScenario* s = scenario ? &*scenario : nullptr;
    const DiplomacyData& d = doc->data();
    // What the file says, before a version 1 file was raised.
    const int32_t fileVersion = doc->isDirty() ? 1 : d.version;

    if (o.json) {
        nlohmann::json j{{"file", o.file}, {"version", fileVersion}};
        j["deals"] = nlohmann::json::array();
        for (const Deal& deal : d.deals) {
            nlohmann::json items = nlohmann::json::array();
            for (const DealItem& item : deal.items) {
                nlohmann::json ji{{"kind", item.kind},
                                  {"name", dealItemKindName(item.kind)},
                                  {"data1", item.data1},
                                  {"data2", item.data2}};
                // For item kinds that dealItemTurn accepts, data2 is treated as a turn and
                // converted to a date through the scenario's time scale.
                if (s && dealItemTurn(item.kind)) ji["date"] = dateText(s->timeScale.dateOfTurn(item.data2));
                items.push_back(ji);
            }
            j["deals"].push_back(
                {{"a", partyJson(deal.a, s, cp)}, {"b", partyJson(deal.b, s, cp)}, {"items", items}});
        }
        j["relations"] = nlohmann::json::array();
        // contact is written as a JSON boolean, with any non-zero value counting as true, while
        // refuseContact and warWeariness keep their raw numbers.
        for (const Relation& r : d.relations)
            j["relations"].push_back({{"a", partyJson(r.a, s, cp)},
                                      {"b", partyJson(r.b, s, cp)},
                                      {"contact", r.contact != 0},
                                      {"refuseContact", r.refuseContact},
                                      {"warWeariness", r.warWeariness}});
        std::cout << j.dump(2) << '\n';
        return;
    }
    std::cout << "file: " << o.file << "\nversion: " << fileVersion << "\ndeals: " << d.deals.size() << '\n';
    for (size_t i = 0; i < d.deals.size(); ++i) {
        const Deal& deal = d.deals[i];
        std::cout << "  deal " << i << ": " << partyText(deal.a, s, cp) << " and " << partyText(deal.b, s, cp)
                  << ", " << deal.items.size() << (deal.items.size() == 1 ? " item" : " items") << '\n';
        for (size_t k = 0; k < deal.items.size(); ++k) {
            const DealItem& item = deal.items[k];
            std::cout << "    item " << k << ": kind " << item.kind << " (" << dealItemKindName(item.kind)
                      << "), data1 " << item.data1 << ", data2 " << item.data2;
            if (s && dealItemTurn(item.kind))
                std::cout << " (" << dateText(s->timeScale.dateOfTurn(item.data2)) << ")";
            std::cout << '\n';
        }
    }
    std::cout << "relations: " << d.relations.size() << '\n';
    for (const Relation& r : d.relations)
        std::cout << "  " << partyText(r.a, s, cp) << " towards " << partyText(r.b, s, cp) << ": contact "
                  << (r.contact ? "yes" : "no") << ", refuse contact "
                  << (r.refuseContact == -1 ? std::string("no") : std::to_string(r.refuseContact))
                  << ", war weariness " << r.warWeariness << '\n';
}

void runNew(const CddOptions& o, const CodePage& cp) {
    // When outputAllowed refuses OUT, the command returns before the scenario is read.
    if (!outputAllowed(o.out, {o.scenario})) return;
    const auto scenario = openScenario(o.scenario, o.rulesDir);
    if (!scenario) {
        exitCode() = kExitBadInput;
        return;
    }
    // The file written comes from a default DiplomacyDocument, so it holds no deals or relations;
    // the scenario is read only to check that it loads and to list its races and players.
    DiplomacyDocument doc;
    QuietDiagnostics quiet;
    doc.setDiagnostics(quiet);
    // A save failure exits with kExitFinding and the document's last error, and the listing below
    // is printed only after a successful write.
    if (!doc.save(o.out)) {
        reportFailure(o.out, doc.lastError());
        exitCode() = kExitFinding;
        return;
    }
    std::cout << "scenario " << o.scenario << ": " << scenario->races.size() << " races, "
              << scenario->leaders.size() << " players\n";
    for (size_t i = 0; i < scenario->races.size(); ++i)
        std::cout << "  race " << i << ": " << cp.toUtf8(scenario->races[i]) << '\n';
    for (size_t i = 0; i < scenario->leaders.size(); ++i)
        std::cout << "  player " << i << ": " << cp.toUtf8(scenario->leaders[i]) << '\n';
    std::cout << "wrote " << o.out << '\n';
}

void runDate(const CddOptions& o) {
    SaveSession session(o.rulesDir);
    SilentDiagnostics quiet;
    ScenarioFiles files(quiet, session.paths.get(), commandLineDecompressor());
    // A load that reports success but leaves no CurrentScenario also counts as a failure, and a
    // generic message is used when lastError is empty.
    if (!files.LoadScenario(o.scenario) || !files.CurrentScenario) {
        reportFailure(o.scenario, files.lastError.empty() ? "does not read as a scenario" : files.lastError);
        exitCode() = kExitBadInput;
        return;
    }
    // The time scale comes from the scenario together with the default rules loaded with it; the
    // footer below gives the order in which they are tried.
    const TimeScale scale = scenarioTimeScale(*files.CurrentScenario, files.DefaultRules.get());
    std::cout << dateText(scale.dateOfTurn(o.turn)) << '\n';
}

constexpr const char* kCddHelp =
    R"(A diplomacy data file holds deals and relations between two parties of a scenario: a
race (its civilizations, numbered from 0) or a player (its players, numbered from 0).
  info FILE [--json] [--scenario S]   the deals with their items and the relations; with the
                                      scenario the parties are named and deal ends shown as dates
  new SCENARIO OUT                    an empty file for a scenario with a complete map
Exit status: 0 done, 1 OUT could not be written, 2 a file does not read (a damaged diplomacy data
file, a scenario without a map).)";

void setupCdd(CLI::App& app) {
    auto* cdd = app.add_subcommand("cdd", "Show or make diplomacy data files (.cdd)");
    cdd->footer(kCddHelp);
    // Exactly one of info or new must be named; the code page option is attached to cdd, so both
    // callbacks share it.
    cdd->require_subcommand(1);
    auto text = addCodePageOption(cdd);

    auto info = std::make_shared<CddOptions>();
    auto* i = cdd->add_subcommand("info", "Show the deals and relations of a diplomacy data file");
    i->add_option("FILE", info->file, "diplomacy data file (.cdd)")->required();
    i->add_flag("--json", info->json, "JSON output");
    i->add_option("--scenario", info->scenario, "the scenario whose races and players the file names");
    i->add_option("--rules-dir", info->rulesDir,
                  "folder of the default rules files (default: the game's folders)");
    i->callback([info, text] { runInfo(*info, text->page()); });

    auto made = std::make_shared<CddOptions>();
    auto* n = cdd->add_subcommand("new", "Write an empty diplomacy data file for a scenario with a map");
    n->add_option("SCENARIO", made->scenario, "scenario file (.bic, .bix, .biq)")->required();
    n->add_option("OUT", made->out, "diplomacy data file to write")->required();
    n->add_option("--rules-dir", made->rulesDir,
                  "folder of the default rules files (default: the game's folders)");
    n->callback([made, text] { runNew(*made, text->page()); });
}

void setupDate(CLI::App& app) {
    auto o = std::make_shared<CddOptions>();
    auto* cmd = app.add_subcommand("date", "The game date of a turn in a scenario's time scale");
    cmd->footer(R"(The time scale is the scenario's own (Play the World and Conquests files), else that of the
default rules of its edition, else the standard one from 4000 BC. Prints e.g. "1250 AD".
Exit status: 0 done, 2 the scenario does not read.)");
    cmd->add_option("SCENARIO", o->scenario, "scenario or rules file (.bic, .bix, .biq)")->required();
    cmd->add_option("TURN", o->turn, "turn number, 0 the first")
        ->required()
        ->check(CLI::Range(0, std::numeric_limits<int32_t>::max()));
    cmd->add_option("--rules-dir", o->rulesDir,
                    "folder of the default rules files (default: the game's folders)");
    cmd->callback([o] { runDate(*o); });
}

}  // namespace

VORN_CLI_COMMAND(64, setupCdd);
VORN_CLI_COMMAND(65, setupDate);

}  // namespace vorn::cli

// vorn-cli check FILE: the integrity of a scenario, rules file or saved game, one finding a line;
// exit 1 when there is an error (with --strict: any finding), 2 when the file cannot be read.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "core/format_error.h"
#include "savegame/save_check.h"
#include "scenario/bic2.h"
#include "scenario/check.h"

namespace vorn::cli {
namespace {

// Registers the check subcommand, which reads FILE as a saved game or as a scenario, collects its
// integrity findings and prints them as text or JSON. setupCheck binds the options into shared
// values, and the callback hands them to runCheck. runCheck asks findingsOf for the findings and
// turns a read failure into exit status 2. findingsOf tries the saved-game reader first and falls
// back to the scenario reader only when the bytes are not recognised as a save.
constexpr const char* kCheckHelp =
    R"(Scenarios and rules files: every reference in range of the section it names (-1 only where a
field may name nothing), every list as long as its count and as the section it has an entry for,
strategy entries of unit types after the primary entries, no technology among its own prerequisites
(A needs B, B needs A), the map's tiles, continents, cities and
colonies agreeing, units and starting locations on tiles of the map, the GAME section of a Play the
World or Conquests map. Saved games: the same for the units, cities and players and their references
into the rules, and the prerequisites of the rules' technologies.
Each finding is an error (a reader or the game would index out of range, a section is missing, a
count disagrees with its list) or a note (a value real files carry and the game accepts). Errors are
printed as SECTION[record].Field: what is wrong; notes only with --strict, as "note: ...".
--json: {"file": FILE, "kind": "scenario" | "save", "findings": [{"section": TAG, "record": N (-1 for
none), "field": PATH, "message": TEXT, "severity": "error" | "note"}]}, notes included.
Exit status: 0 no errors (notes are fine unless --strict), 1 errors (with --strict: any finding),
2 FILE cannot be read.)";

using Json = nlohmann::ordered_json;

// Notes are values real files carry and the game takes: they fail the check only when asked to.

// The findings of a file; nothing, with `error` set, when it does not read. `kind` says which it is.
std::optional<std::vector<Finding>> findingsOf(const std::string& file, const std::string& rulesDir,
                                               std::string& kind, std::string& error) {
    // The session takes rulesDir because, as the --rules-dir help says, a saved game is checked
    // against default rules files from that folder.
    SaveSession session(rulesDir);
    bool isSave = false, compressed = false;
    // readSave sets isSave from what it reads. When the file is no save, whatever it wrote into
    // error is dropped and the file is read again as a scenario.
    auto bytes = session.readSave(file, error, isSave, compressed);
    if (isSave) {
        kind = "save";
        // A save whose bytes failed to read never reaches parse. error already holds readSave's
        // reason, so the null save returns with that message.
        auto save = bytes ? session.parse(file, std::move(*bytes), error) : nullptr;
        if (!save) return std::nullopt;
        return checkSave(*save);
    }
    kind = "scenario";
    // Drops any message the save reader left, so a scenario failure reports only its own reason.
    error.clear();
    bytes = readScenarioBytes(file, error);
    if (!bytes) return std::nullopt;
    StreamBuffer in;
    in.context.file = file;
    in.setBuffer(std::move(*bytes));
    // Diagnostics are silenced so that only the findings reach the output; a failed read still
    // shows through the return value or a FormatError.
    SilentDiagnostics quiet;
    BIC2 scenario;
    try {
        if (!scenario.deserialize(in, quiet)) {
            // A failed read that leaves no message gets a generic one, so reportFailure never
            // prints an empty reason.
            error = scenario.lastError.empty() ? "does not read as a scenario" : scenario.lastError;
            return std::nullopt;
        }
    } catch (const FormatError& e) {
        error = e.what();
        return std::nullopt;
    }
    return checkScenario(scenario, true);
}

void runCheck(const std::string& file, const std::string& rulesDir, bool json, bool strict, const CodePage& cp) {
    std::string kind, error;
    // kind and error are outputs of findingsOf. kind is set before either reader can fail; error
    // matters only when no findings come back.
    const auto findings = findingsOf(file, rulesDir, kind, error);
    if (!findings) {
        reportFailure(file, error);
        exitCode() = kExitBadInput;
        return;
    }
    // The JSON lists every finding, notes included, with or without --strict. --strict then
    // changes only the exit status.
    if (json) {
        Json out;
        out["file"] = file;
        out["kind"] = kind;
        out["findings"] = Json::array();
        for (const Finding& f : *findings)
            out["findings"].push_back({{"section", f.section},
                                       {"record", f.record},
                                       {"field", f.field},
                                       {"message", cp.toUtf8(f.message)},
                                       {"severity", severityName(f.severity)}});
        // A message quotes names of the file, which are in its code page (--codepage).
        std::cout << out.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    // The counts are taken in both modes because the exit status needs them even after the JSON
    // has printed everything.
    size_t errors = 0, notes = 0;
    for (const Finding& f : *findings) {
        if (f.isError()) {
            ++errors;
            if (!json) std::cout << cp.toUtf8(f.text()) << '\n';
        } else {
            ++notes;
            // Notes are printed only under --strict.
            if (!json && strict) std::cout << "note: " << cp.toUtf8(f.text()) << '\n';
        }
    }
    if (!json) {
        // With 0 errors and 3 notes and no --strict, this prints "no errors; 3 notes (--strict
        // lists them)". With 2 errors and 1 note it prints "1 note (--strict lists them)" after
        // the two error lines. Under --strict no summary follows the listed findings.
        if (findings->empty())
            std::cout << "no findings\n";
        else if (notes > 0 && !strict)
            std::cout << (errors == 0 ? "no errors; " : "") << notes << (notes == 1 ? " note" : " notes")
                      << " (--strict lists them)\n";
    }
    // Without --strict, a file with only notes exits 0. Under --strict, a single note gives 1.
    exitCode() = errors > 0 || (strict && notes > 0) ? kExitFinding : 0;
}

// The options write into shared_ptr-held values because the callback runs after parsing, once
// setupCheck has returned. The lambda's copies keep those values alive.
void setupCheck(CLI::App& app) {
    auto* cmd = app.add_subcommand("check",
                                   "Check the integrity of a scenario, rules file or saved game: references "
                                   "in range, counts agreeing with what they count");
    cmd->footer(kCheckHelp);
    auto file = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "scenario or rules file (.bic, .bix, .biq) or saved game (.sav)")->required();
    cmd->add_option("--rules-dir", *rulesDir,
                    "saved games: folder of the default rules files (default: the game's folders)");
    auto strict = std::make_shared<bool>(false);
    cmd->add_flag("--json", *json, "the findings as JSON");
    cmd->add_flag("--strict", *strict, "list the notes too and exit 1 on them as on errors");
    // The code page is read inside the callback, after --codepage has been parsed.
    auto text = addCodePageOption(cmd);
    cmd->callback(
        [file, rulesDir, json, strict, text] { runCheck(*file, *rulesDir, *json, *strict, text->page()); });
}

}  // namespace

VORN_CLI_COMMAND(25, setupCheck);

}  // namespace vorn::cli

// vorn-cli copy FILE --out OUT --record 'PRTO[Galley]': copies of one rule record, with the game's art
// and text files brought into line when the game folder is given.
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/text_options.h"
#include "scenario/scenario_fields.h"
#include "ops/copy/copy_operations.h"
#include "core/platform.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;

// Implements the copy command, which appends copies of one BLDG, PRTO, RACE, TECH, GOOD or CTZN
// record to a scenario and saves the result to OUT. runCopy opens FILE as a CopyDocument, parses
// the --record address, checks that the section can be copied and that the record exists, then has
// the document make the copies and save itself. When --game-dir is given, it also collects the
// game's search folders and a timestamp for the copy to use. Every failure runCopy reports before
// saving sets exit status 2; a failed save sets status 1.
constexpr const char* kCopyHelp =
    R"(Adds COUNT copies of the record after the last of its section (a unit after the last unit, with
copies of its strategy entries) and writes FILE with them to OUT. Sections: BLDG, PRTO, RACE, TECH,
GOOD, CTZN; the record by index or by name ('PRTO[Galley]', 'BLDG[12]').

  --name NAME       the copies' name; a unit copy also gets an art folder Art\Units\NAME (and one
                    for each era's folder of the source) with an INI that points into the source's
  --pedia-key KEY   the copies' civilopedia key, with the source's civilopedia and picture entries
                    copied under it
  --game-dir DIR    the game folder (or a mod laid out like one) whose art and text files the copy
                    brings into line: building icon rows, civilopedia and PediaIcons entries, unit
                    art folders. The scenario's own search folders below DIR come first. Every file
                    changed is written through a temporary file, the old one kept as its .BAK.
                    OUT and the game's files are written as one: each is checked first, OUT goes
                    last, and when a write fails every file written before it is put back.
Without --game-dir only OUT is written, and the passes over the game's files are named as skipped.
A copy of a civilization gives it the next unique colour and the source's bit in every unit's
Availability; a file holds 32 civilizations at most.
Exit status: 0 written, 1 a file could not be written, 2 FILE does not read or the copy is refused
(then nothing is written).)";

// "2026-12-13 12:30:05": the time a unit copy's INI says it was made.
std::string nowText() {
    // The time is local, through platform::localTime. The 32-byte buffer has room for the 19
    // characters the format produces.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::tm local = platform::localTime(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

struct CopyOptions {
    std::string file, out, record, name, pediaKey, gameDir;
    // setupCopy limits count to the range 1 to 1000.
    int count = 1;
};

void runCopy(const CopyOptions& o, const CodePage& cp) {
    if (!outputAllowed(o.out, {o.file})) return;
    // Being static, the sink outlives this call and the document opened with it.
    static QuietDiagnostics quiet;
    std::string error;
    auto doc = copytool::CopyDocument::open(o.file, quiet, commandLineDecompressor(), error);
    if (!doc) {
        reportFailure(o.file, error);
        exitCode() = kExitBadInput;
        return;
    }
    doc->setCodePage(cp);
    // A malformed --record is reported with the parser's own message.
    const auto address = parseRecordAddress(o.record, nullptr, error);
    if (!address) {
        reportFailure(o.file, error);
        exitCode() = kExitBadInput;
        return;
    }
    const auto id = sectionIdOfTag(address->tag);
    // An unknown tag and a known section outside the copyable set get the same message, naming the
    // six sections.
    if (!id || !copytool::copyableSection(*id)) {
        reportFailure(o.file, "--record '" + o.record + "': the sections copied are BLDG, PRTO, RACE, TECH, GOOD, CTZN");
        exitCode() = kExitBadInput;
        return;
    }
    const BicSection* section = doc->model().section(*id);
    // The record is looked up only in a section that exists and reads as valid, using the key
    // exactly as typed. For example, 'PRTO[Galley]' gives the key 'Galley' and 'BLDG[12]' gives
    // '12'.
    const auto index = section && section->isValid() ? findScenarioRecord(doc->model(), *id, address->key) : std::nullopt;
    if (!index) {
        reportFailure(o.file, address->tag + " has no record " + address->key);
        exitCode() = kExitBadInput;
        return;
    }

    copytool::CopyRequest request{*id, *index, o.count, o.name, o.pediaKey};
    copytool::GameTree tree;
    // Unlike in civ, the game folder is checked only after FILE has been opened and the record
    // found.
    if (!o.gameDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(o.gameDir, ec)) {
            reportFailure(o.gameDir, "is no folder");
            exitCode() = kExitBadInput;
            return;
        }
        tree.roots = copytool::scenarioRoots(doc->model(), o.file, copytool::GameFolders::single(o.gameDir));
        // editedAt is set only with --game-dir, for the INI a unit copy writes in the game folder.
        tree.editedAt = nowText();
    }
    copytool::CopyOutcome outcome;
    try {
        // Any exception from the copy is reported against FILE with status 2, and nothing is
        // saved.
        outcome = doc->copy(request, tree);
    } catch (const std::exception& e) {
        reportFailure(o.file, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    // The copy's notes are printed before the save, so they appear even when the save fails.
    for (const std::string& note : outcome.notes) std::cout << note << '\n';
    if (!doc->save(o.out)) {
        reportFailure(o.out, doc->lastError());
        exitCode() = kExitFinding;
        return;
    }
    // Two copies of a galley might print "copied PRTO[Galley] 2 times to PRTO[30,31]".
    std::cout << "copied " << o.record << " " << outcome.records.size() << (outcome.records.size() == 1 ? " time" : " times")
              << " to " << address->tag << "[";
    for (size_t i = 0; i < outcome.records.size(); ++i) std::cout << (i ? "," : "") << outcome.records[i];
    std::cout << "]\nwrote " << o.out << '\n';
    for (const fs::path& f : outcome.newFolders) std::cout << "made folder " << f.string() << '\n';
    for (const fs::path& f : outcome.changedFiles) std::cout << "wrote " << f.string() << '\n';
}

void setupCopy(CLI::App& app) {
    auto* cmd = app.add_subcommand("copy", "Add copies of a rule record, with its art and civilopedia entries");
    cmd->footer(kCopyHelp);
    auto o = std::make_shared<CopyOptions>();
    cmd->add_option("FILE", o->file, "scenario or rules file (.bic, .bix, .biq)")->required();
    cmd->add_option("--out", o->out, "file to write")->required();
    cmd->add_option("--record", o->record, "TAG[record]: the record to copy")->required();
    // The count is limited to the range 1 to 1000 at parse time.
    cmd->add_option("--count", o->count, "number of copies (default 1)")->check(CLI::Range(1, 1000));
    cmd->add_option("--name", o->name, "name of the copies");
    cmd->add_option("--pedia-key", o->pediaKey, "civilopedia key of the copies");
    cmd->add_option("--game-dir", o->gameDir, "game folder whose art and text files follow the copy");
    auto text = addCodePageOption(cmd);
    cmd->callback([o, text] { runCopy(*o, text->page()); });
}

}  // namespace

VORN_CLI_COMMAND(42, setupCopy);

}  // namespace vorn::cli

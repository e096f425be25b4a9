// vorn-cli civ export FILE 'RACE[n]' OUT and civ import FILE PACK --out OUT: a civilization carried
// from one scenario to another in a pack file (docs/civ3mod.md).
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/text_options.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "ops/copy/civ_pack.h"
#include "scenario/scenario_fields.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;

// Implements the civ command, whose export and import subcommands move one civilization between
// scenarios through a pack file. runExport reads a scenario, resolves the RACE record named on the
// command line, has copytool build and encode the pack, and writes it. runImport decodes a pack,
// opens the target as a CopyDocument, lets copytool merge the pack into it and saves the result.
// Both first test OUT and, when given, --game-dir, so a bad argument stops the run before any file
// is read. Every reported failure sets the bad-input status, except a failed save of the import's
// OUT, which sets the finding status.
constexpr const char* kCivHelp =
    R"(A civilization pack (a file beginning with CIV3MOD, described in docs/civ3mod.md) holds one
civilization: its RACE record, the units only it may build with their strategy entries, and with
--game-dir its civilopedia and PediaIcons entries and those of its units, the pictures they name and
the units' art folders.

  civ export FILE 'RACE[n]' OUT [--game-dir DIR]   writes the pack of the civilization (by index or
                                                   name) to OUT
  civ import FILE PACK --out OUT [--game-dir DIR]  adds the pack's civilization to FILE, written to OUT

Import finds the technologies, governments, units and buildings the civilization and its units name by
their names in FILE; what FILE lacks becomes none and is named. A unit FILE has by name is taken
instead of the pack's. The new civilization gets a unique colour of its own, may build every unit all
other civilizations may build, and is playable where FILE lists the playable ones. With --game-dir the
entries FILE's civilopedia lacks are added and the art files are written below its folder, each file
through a temporary file with the old one kept as its .BAK, OUT last. A file holds 32 civilizations at
most. A damaged pack is refused whole.
Exit status: 0 written, 1 a file could not be written, 2 an input does not read or the import is
refused (then nothing is written).)";

// The same cap is used to refuse the pack file up front and again when its bytes are read.
constexpr InputLimit kPackLimit{copytool::kCivPackLimit, "a civilization pack"};

// Reports the folder, sets exit status 2 and returns true only when --game-dir was given and is
// not a directory. An empty value means no game folder and is accepted. A filesystem error is
// caught in ec and counts as no folder.
bool gameDirRefused(const std::string& dir) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(platform::pathFromUtf8(dir), ec)) return false;
    reportFailure(platform::pathFromUtf8(dir), "is no folder");
    exitCode() = kExitBadInput;
    return true;
}

// One option set serves both subcommands: export fills file, record, out and gameDir, and import
// fills file, pack, out and gameDir.
struct CivOptions {
    std::string file, record, out, pack, gameDir;
};

void runExport(const CivOptions& o, const CodePage& cp) {
    // Both checks run before the scenario is read, so a refused OUT or game folder costs no parse.
    if (!outputAllowed(o.out, {o.file}) || gameDirRefused(o.gameDir)) return;
    const fs::path path = platform::pathFromUtf8(o.file);
    if (refusedInput(path)) return;
    std::string error;
    auto scenario = readScenarioFile(path, error);
    if (!scenario) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
        return;
    }
    // 'RACE[Rome]', or only what stands in the brackets.
    std::string key = o.record;
    // A record containing '[' is parsed as a full address whose tag must be RACE. So 'RACE[Rome]'
    // and 'Rome' both give the key 'Rome', while 'PRTO[3]' is refused.
    if (key.find('[') != std::string::npos) {
        const auto address = parseRecordAddress(o.record, nullptr, error);
        if (!address || !sectionIdOfTag(address->tag) || *sectionIdOfTag(address->tag) != SectionId::RACE) {
            reportFailure(path, "'" + o.record + "': name a civilization as RACE[index] or RACE[name]");
            exitCode() = kExitBadInput;
            return;
        }
        key = address->key;
    }
    const BicSection* races = scenario->section(SectionId::RACE);
    // The lookup runs only on a RACE section that exists and reads as valid. The key is first
    // encoded into the chosen code page, so a typed name can match the stored bytes. If encoding
    // fails, the key is searched as typed.
    const auto index =
        races && races->isValid()
            ? findScenarioRecord(*scenario, SectionId::RACE, cp.encode(key).ok() ? cp.encode(key).bytes : key)
            : std::nullopt;
    if (!index) {
        reportFailure(path, "RACE has no record " + key);
        exitCode() = kExitBadInput;
        return;
    }
    // Without --game-dir, roots stays empty and the export is given no folders to search.
    std::vector<fs::path> roots;
    if (!o.gameDir.empty())
        roots = copytool::scenarioRoots(*scenario, path,
                                        copytool::GameFolders::single(platform::pathFromUtf8(o.gameDir)));
    copytool::CivPackExport exported;
    std::vector<uint8_t> bytes;
    // Building and encoding share one try, so an exception from either is reported against FILE
    // with exit status 2 and nothing is written.
    try {
        exported = copytool::exportCivPack(*scenario, *index, roots);
        bytes = copytool::encodeCivPack(exported.pack);
    } catch (const std::exception& e) {
        reportFailure(path, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    // The export's notes are printed before OUT is written, so they appear even when the write
    // fails.
    for (const std::string& note : exported.notes) std::cout << note << '\n';
    if (!writeOutput(o.out, bytes)) return;
    const copytool::CivPack& p = exported.pack;
    // A typical line is "packed RACE[5] Rome: 1 unit, 3 text entries, 2 art files" followed by
    // "wrote OUT". Only the unit count switches between singular and plural.
    std::cout << "packed RACE[" << *index << "] " << cp.toUtf8(copytool::civPackName(p)) << ": "
              << p.units.size() << (p.units.size() == 1 ? " unit, " : " units, ") << p.entries.size()
              << " text entries, " << p.files.size() << " art files\nwrote " << o.out << '\n';
}

void runImport(const CivOptions& o, const CodePage& cp) {
    // Both FILE and PACK are handed to the output check before anything is read.
    if (!outputAllowed(o.out, {o.file, o.pack}) || gameDirRefused(o.gameDir)) return;
    const fs::path packPath = platform::pathFromUtf8(o.pack);
    // The pack is refused by size before reading, and it is then read under the same limit.
    if (refusedInput(packPath, kPackLimit)) return;
    copytool::CivPack pack;
    try {
        const std::vector<uint8_t> bytes = readInput(packPath, kPackLimit);
        // A pack that fails to decode stops the import before FILE is even opened.
        pack = copytool::decodeCivPack(bytes);
    } catch (const std::exception& e) {
        reportFailure(packPath, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    // Being static, the sink outlives this call and the document opened with it.
    static QuietDiagnostics quiet;
    std::string error;
    auto doc =
        copytool::CopyDocument::open(platform::pathFromUtf8(o.file), quiet, commandLineDecompressor(), error);
    if (!doc) {
        reportFailure(platform::pathFromUtf8(o.file), error);
        exitCode() = kExitBadInput;
        return;
    }
    // The code page is set before importCivPack runs, so the import already sees it.
    doc->setCodePage(cp);
    copytool::GameTree tree;
    if (!o.gameDir.empty())
        tree.roots =
            copytool::scenarioRoots(doc->model(), platform::pathFromUtf8(o.file),
                                    copytool::GameFolders::single(platform::pathFromUtf8(o.gameDir)));
    // The name is taken before pack is moved into importCivPack, since pack cannot be relied on
    // after the move.
    const std::string civName = copytool::civPackName(pack);
    copytool::CivPackOutcome outcome;
    try {
        outcome = copytool::importCivPack(*doc, std::move(pack), tree);
    } catch (const copytool::CivPackError& e) {
        reportFailure(packPath, e.what());
        exitCode() = kExitBadInput;
        return;
    } catch (const std::exception& e) {
        reportFailure(platform::pathFromUtf8(o.file), e.what());
        exitCode() = kExitBadInput;
        return;
    }
    for (const std::string& note : outcome.notes) std::cout << cp.toUtf8(note) << '\n';
    // A failed save reports the document's own error and sets exit status 1, unlike the earlier
    // failures, which set 2.
    if (!doc->save(platform::pathFromUtf8(o.out))) {
        reportFailure(platform::pathFromUtf8(o.out), doc->lastError());
        exitCode() = kExitFinding;
        return;
    }
    // An example line is "added RACE[31] Rome with PRTO[40,41]". The PRTO list is printed only
    // when outcome.units is not empty.
    std::cout << "added RACE[" << outcome.race << "] " << cp.toUtf8(civName);
    if (!outcome.units.empty()) {
        std::cout << " with PRTO[";
        for (size_t i = 0; i < outcome.units.size(); ++i) std::cout << (i ? "," : "") << outcome.units[i];
        std::cout << "]";
    }
    std::cout << "\nwrote " << o.out << '\n';
    // New folders and changed game files are listed only after OUT has been saved.
    for (const fs::path& f : outcome.newFolders) std::cout << "made folder " << f.string() << '\n';
    for (const fs::path& f : outcome.changedFiles) std::cout << "wrote " << f.string() << '\n';
}

void setupCiv(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("civ", "Export a civilization to a pack file, or import a pack into a scenario");
    cmd->footer(kCivHelp);
    // civ on its own does nothing: exactly one of export or import must follow.
    cmd->require_subcommand(1);

    auto* ex = cmd->add_subcommand("export", "Write one civilization of a scenario to a pack file");
    // Each subcommand has its own CivOptions and code page option, shared with its callback so the
    // parsed values are present when it runs.
    auto e = std::make_shared<CivOptions>();
    ex->add_option("FILE", e->file, "scenario or rules file (.bic, .bix, .biq)")->required();
    ex->add_option("RACE", e->record, "RACE[index or name]: the civilization")->required();
    ex->add_option("OUT", e->out, "pack file to write")->required();
    ex->add_option("--game-dir", e->gameDir,
                   "game folder whose civilopedia entries and art files go with it");
    auto exText = addCodePageOption(ex);
    ex->callback([e, exText] { runExport(*e, exText->page()); });

    auto* im = cmd->add_subcommand("import", "Add the civilization of a pack file to a scenario");
    auto i = std::make_shared<CivOptions>();
    im->add_option("FILE", i->file, "scenario or rules file (.bic, .bix, .biq)")->required();
    im->add_option("PACK", i->pack, "civilization pack")->required();
    im->add_option("--out", i->out, "file to write")->required();
    im->add_option("--game-dir", i->gameDir, "game folder whose civilopedia and art files take the pack's");
    auto imText = addCodePageOption(im);
    im->callback([i, imText] { runImport(*i, imText->page()); });
}

}  // namespace

VORN_CLI_COMMAND(43, setupCiv);

}  // namespace vorn::cli

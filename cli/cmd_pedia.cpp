// vorn-cli pedia check GAMEDIR [--scenario FILE] | pedia roundtrip FILE: the civilopedia files of a
// game folder checked against its rules, and one of them read and written back.
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "core/format_error.h"
#include "gametext/pedia_text.h"
#include "ops/copy/game_files.h"
#include "ops/pedia/pedia_check.h"
#include "ops/pedia/pedia_document.h"
#include "scenario/bic2.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;

// Shown as the footer of "pedia check --help"; the exit statuses it names are the ones
// runPediaCheck sets.
constexpr const char* kPediaCheckHelp =
    R"(Reads Text\Civilopedia.txt and Text\PediaIcons.txt of GAMEDIR (with --scenario: of the scenario's
own folders first, as the game looks them up) and lists, one line each, what a modder would want
fixed: articles of units, buildings, technologies, ... that no rules record has and rules records
with no article, links to keys that have no article, keys given twice, "{", "[" or a link left open,
and picture entries naming files or unit art folders that are not there (names matched without
case, as the game finds them). The rules are the scenario's, else the first of conquests.biq,
civ3x.bix, civ3mod.bic in GAMEDIR; without rules the first two kinds are not checked.
Exit status: 0 no findings, 1 findings, 2 a file cannot be read.)";

constexpr const char* kPediaRoundtripHelp =
    R"(Reads Civilopedia.txt or PediaIcons.txt as the civilopedia editor does and writes it back in
memory: prints "identical", or the first line that differs. Exit status: 0 identical, 1 different,
2 FILE cannot be read.)";

// Returns the parsed scenario, or null with `error` set. A false return from deserialize uses
// lastError, with a fixed text when that is empty. A FormatError thrown while reading uses its
// message. Diagnostics are silenced.
std::unique_ptr<BIC2> readRules(const fs::path& file, std::string& error) {
    auto bytes = readScenarioBytes(file, error);
    if (!bytes) return nullptr;
    StreamBuffer in;
    in.context.file = file.string();
    in.setBuffer(std::move(*bytes));
    SilentDiagnostics quiet;
    auto scenario = std::make_unique<BIC2>();
    try {
        if (!scenario->deserialize(in, quiet)) {
            error = scenario->lastError.empty() ? "does not read as a scenario" : scenario->lastError;
            return nullptr;
        }
    } catch (const FormatError& e) {
        error = e.what();
        return nullptr;
    }
    return scenario;
}

void runPediaCheck(const std::string& gameDir, const std::string& scenarioFile, const CodePage& cp) {
    std::error_code ec;
    if (!fs::is_directory(gameDir, ec)) {
        reportFailure(gameDir, "is no folder");
        exitCode() = kExitBadInput;
        return;
    }
    std::string error;
    std::unique_ptr<BIC2> rules;
    fs::path rulesFile;
    // Without --scenario only GAMEDIR is searched. With it, scenarioRoots puts the scenario's own
    // folders before GAMEDIR.
    std::vector<fs::path> roots{gameDir};
    if (!scenarioFile.empty()) {
        rulesFile = scenarioFile;
        rules = readRules(rulesFile, error);
        if (!rules) {
            reportFailure(rulesFile, error);
            exitCode() = kExitBadInput;
            return;
        }
        roots = copytool::scenarioRoots(*rules, rulesFile, copytool::GameFolders::single(gameDir));
    } else {
        // An empty result means the folder has no rules file, which is allowed. Only a rules file
        // that exists but fails to read stops the check.
        rulesFile = pedia::folderRulesFile(gameDir);
        if (!rulesFile.empty() && !(rules = readRules(rulesFile, error))) {
            reportFailure(rulesFile, error);
            exitCode() = kExitBadInput;
            return;
        }
    }
    // A scenario without rules sections counts as no rules, which turns off the article and rules
    // comparisons.
    const bool withRules = rules && (rules->Sections() & kRulesPresent);
    // Each file is looked for through the roots in order, so the first root holding it wins. Both
    // files are required.
    const fs::path text = copytool::findScenarioFile(roots, "Text\\Civilopedia.txt");
    const fs::path icons = copytool::findScenarioFile(roots, "Text\\PediaIcons.txt");
    if (text.empty() || icons.empty()) {
        // Names only the first missing file: Civilopedia.txt if it is missing, otherwise
        // PediaIcons.txt.
        reportFailure(gameDir, std::string("has no ") +
                                   (text.empty() ? "Text\\Civilopedia.txt" : "Text\\PediaIcons.txt"));
        exitCode() = kExitBadInput;
        return;
    }
    auto doc = pedia::PediaDocument::open(
        text, icons, withRules ? pedia::rulesNames(*rules) : std::vector<pedia::RulesName>{}, error);
    if (!doc) {
        std::cerr << "vorn-cli: " << error << '\n';
        exitCode() = kExitBadInput;
        return;
    }
    // The file names are passed so findings can name the file they come from.
    const auto findings =
        pedia::checkPedia(doc->book(), withRules, roots, text.filename().string(), icons.filename().string());
    // Findings are in the game's code page and are converted to UTF-8 for the terminal.
    for (const std::string& f : findings) std::cout << cp.toUtf8(f) << '\n';
    if (findings.empty()) std::cout << "no findings\n";
    if (!withRules) std::cout << "(no rules: articles and rules records were not compared)\n";
    exitCode() = findings.empty() ? 0 : kExitFinding;
}

// Parses the text, rebuilds it through a PediaBook with no rules and no folders, and compares the
// result with the bytes read.
void runPediaRoundtrip(const std::string& file, const CodePage& cp) {
    std::string error;
    const auto bytes = pedia::readTextFile(file, error);
    if (!bytes) {
        std::cerr << "vorn-cli: " << error << '\n';
        exitCode() = kExitBadInput;
        return;
    }
    const pedia::PediaBook book(gametext::PediaText::parse(*bytes), {}, {});
    // The written text is always taken from the book's civilopedia, whichever of the two files was
    // given.
    const std::string written = book.civilopedia().bytes();
    if (written == *bytes) {
        std::cout << "identical\n";
        return;
    }
    const auto a = gametext::splitLines(*bytes);
    const auto b = gametext::splitLines(written);
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::cout << "differs at line " << i + 1 << ": read \"" << (i < a.size() ? cp.toUtf8(a[i].text) : "(end)")
              << "\", written \"" << (i < b.size() ? cp.toUtf8(b[i].text) : "(end)") << "\"\n";
    exitCode() = kExitFinding;
}

void setupPedia(CLI::App& app) {
    auto* pedia = app.add_subcommand(
        "pedia", "Check the civilopedia files of a game folder, or read and write one back");
    // "pedia" alone is refused; exactly one of check or roundtrip must follow.
    pedia->require_subcommand(1);

    auto* check = pedia->add_subcommand("check", "List what to fix in Civilopedia.txt and PediaIcons.txt");
    check->footer(kPediaCheckHelp);
    // The option values live in shared_ptrs that the callbacks capture, so they still exist when
    // the parse runs the callback.
    auto gameDir = std::make_shared<std::string>();
    auto scenario = std::make_shared<std::string>();
    check->add_option("GAMEDIR", *gameDir, "game folder, or a mod laid out like one")->required();
    check->add_option("--scenario", *scenario, "scenario whose rules and folders are used");
    auto checkText = addCodePageOption(check);
    check->callback(
        [gameDir, scenario, checkText] { runPediaCheck(*gameDir, *scenario, checkText->page()); });

    auto* roundtrip =
        pedia->add_subcommand("roundtrip", "Read Civilopedia.txt or PediaIcons.txt and write it back");
    roundtrip->footer(kPediaRoundtripHelp);
    auto file = std::make_shared<std::string>();
    roundtrip->add_option("FILE", *file, "Civilopedia.txt or PediaIcons.txt")->required();
    auto roundtripText = addCodePageOption(roundtrip);
    roundtrip->callback([file, roundtripText] { runPediaRoundtrip(*file, roundtripText->page()); });
}

}  // namespace

// 44 is the place of "pedia" in the help listing.
VORN_CLI_COMMAND(44, setupPedia);

}  // namespace vorn::cli

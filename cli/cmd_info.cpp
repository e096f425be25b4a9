// vorn-cli info FILE: what a scenario file holds, section by section.
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/file_texts.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "cli/text_table.h"
#include "core/format_error.h"
#include "scenario/bic2.h"
#include "scenario/section_summary.h"
#include "core/platform.h"

namespace vorn::cli {
namespace {

// The info command shows what a scenario file holds. runInfo hands saved games to the save info
// path. For other files it deserializes with silent diagnostics and, once the version section has
// read, prints through printScenario: header, version and edition, title, map size and tile count,
// civilization names, code page, a table of sections with record counts, and any code-page hint.
// The printing happens even when deserialization failed partway, so a damaged file shows what was
// read before the error is reported.
void printScenario(const BIC2& scenario, const CodePage& cp) {
    std::cout << "header:   " << cp.toUtf8(scenario.header.StringValue()) << '\n';
    FormatVersion v = scenario.formatVersion();
    std::cout << "version:  " << v.text() << " (" << editionName(editionOf(v)) << ")\n";
    if (!scenario.Title().empty()) std::cout << "title:    " << cp.toUtf8(scenario.Title()) << '\n';
    const auto* wmap = static_cast<const BIC_WorldMap*>(scenario.section(SectionId::WMAP));
    if (wmap && wmap->isValid() && wmap->Count() > 0) {
        const BIC_WorldMapStructure& m = wmap->Item(0);
        const BicSection* tiles = scenario.section(SectionId::TILE);
        // Without a valid TILE section the count is width times height halved, computed in 64
        // bits: a 100 x 100 map gives 5000.
        int64_t tileCount = tiles && tiles->isValid() ? tiles->Count() : int64_t(m.Width) * m.Height / 2;
        std::cout << "map:      " << m.Width << " x " << m.Height << ", " << tileCount << " tiles\n";
    }
    // Each civilization's name is converted from the code page, and the names are joined with ",
    // ".
    if (const BicSection* races = scenario.section(SectionId::RACE); races && races->isValid() && races->Count() > 0) {
        std::cout << "civs:     " << races->Count() << " (";
        for (int32_t k = 0; k < races->Count(); ++k)
            std::cout << (k ? ", " : "") << cp.toUtf8(races->recordName(k));
        std::cout << ")\n";
    }
    std::cout << "texts:    code page " << cp.name() << '\n';
    std::cout << "sections:\n";
    // The rows of the copy tool's section order window, which also shows their bytes.
    const TextTable table({{"", 5}, {"", 21}, {"", 7, true}});
    for (const SectionSummary& row : sectionSummaries(scenario))
        std::cout << "  " << table.row({row.tag, row.name, std::to_string(row.records)}) << '\n';
    // The hint line appears only when codePageHint has something to say about the chosen code
    // page.
    if (const std::string hint = codePageHint(scenarioTexts(scenario), cp); !hint.empty())
        std::cout << "note:     " << hint << '\n';
}

void runInfo(const std::string& file, const std::string& rulesDir, const CodePage& cp) {
    const std::filesystem::path path = platform::pathFromUtf8(file);
    if (refusedInput(path)) return;
    // A saved game is handled completely by the save info path, which ends the command here.
    if (runSaveInfoIfSave(file, rulesDir, cp)) return;
    std::string error;
    auto bytes = readScenarioBytes(path, error);
    if (!bytes) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
        return;
    }
    StreamBuffer s;
    s.context.file = file;
    s.setBuffer(std::move(*bytes));
    SilentDiagnostics quiet;
    auto scenario = std::make_unique<BIC2>();
    bool ok = false;
    try {
        // lastError is taken only when deserialize returns normally. A thrown FormatError supplies
        // its message instead, and ok stays false.
        ok = scenario->deserialize(s, quiet);
        error = scenario->lastError;
    } catch (const FormatError& e) {
        error = e.what();
    }
    // Having at least one version record is the test for having enough to print. The code page
    // shown is chosen from the scenario's texts, starting from the requested one.
    if (scenario->Version().Count() > 0) printScenario(*scenario, shownCodePage(scenarioTexts(*scenario), cp));
    // Flushing here makes the partial listing appear before the failure report that may follow.
    std::cout << std::flush;
    if (!ok) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
    }
}

void setupInfo(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "info", "Show the header, version and sections of a scenario file, or what a saved game holds");
    // Both values live in shared strings captured by the callback, because CLI11 fills them during
    // parsing and the callback runs afterwards.
    auto file = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "scenario or rules file (.bic, .bix, .biq) or saved game (.sav)")->required();
    cmd->add_option("--rules-dir", *rulesDir,
                    "saved games: folder of the default rules files (default: the game's folders)");
    auto text = addCodePageOption(cmd);
    cmd->callback([file, rulesDir, text] { runInfo(*file, *rulesDir, text->page()); });
}

}  // namespace

VORN_CLI_COMMAND(10, setupInfo);

}  // namespace vorn::cli

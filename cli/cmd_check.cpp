// vorn-cli check FILE: the integrity of a saved game, one finding a line; exit 1 when there is any,
// 2 when the file cannot be read as a save.
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "savegame/save_check.h"

namespace vorn::cli {
namespace {

void runCheck(const std::string& file, const std::string& rulesDir) {
    SaveSession session(rulesDir);
    std::string error;
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(file, error, isSave, compressed);
    if (!isSave) error = "not a saved game (scenarios cannot be checked yet)";
    auto save = bytes ? session.parse(file, *bytes, error) : nullptr;
    if (!save) {
        reportFailure(file, error);
        exitCode() = 2;
        return;
    }
    const std::vector<Finding> findings = checkSave(*save);
    for (const Finding& f : findings) std::cout << f.text() << '\n';
    if (findings.empty()) std::cout << "no findings\n";
    exitCode() = findings.empty() ? 0 : 1;
}

void setupCheck(CLI::App& app) {
    auto* cmd = app.add_subcommand("check",
                                   "Check the integrity of a saved game: references in range, counts "
                                   "agreeing with what they count");
    auto file = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "saved game")->required();
    cmd->add_option("--rules-dir", *rulesDir,
                    "folder of the default rules files (default: the game's folders)");
    cmd->callback([file, rulesDir] { runCheck(*file, *rulesDir); });
}

}  // namespace

VORN_CLI_COMMAND(25, setupCheck);

}  // namespace vorn::cli

// vorn-cli make-demo DIR: a small game folder made entirely by Vorn, for trying the tools without the game.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "cli/command.h"
#include "cli/documents.h"
#include "demo/demo_folder.h"

namespace vorn::cli {
namespace {

void runMakeDemo(const std::string& folder) {
    try {
        const auto files = demo::writeDemoFolder(folder);
        std::cout << "written " << files.size() << " files to " << folder
                  << " (rules conquests.biq, scenario Scenarios/" << demo::kScenarioTitle
                  << ".biq, texts and art)\n";
    } catch (const std::invalid_argument& e) {
        // A folder that is not new or empty: refused, nothing written.
        std::cerr << "vorn-cli: " << e.what() << '\n';
        exitCode() = kExitBadInput;
    } catch (const std::filesystem::filesystem_error& e) {
        std::cerr << "vorn-cli: " << e.what() << '\n';
        exitCode() = kExitFinding;
    } catch (const std::system_error& e) {
        std::cerr << "vorn-cli: " << folder << ": " << e.what() << '\n';
        exitCode() = kExitFinding;
    }
}

void setupMakeDemo(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "make-demo",
        "Write a small demo game folder (Conquests layout: rules, a scenario, texts, art) made by Vorn");
    auto folder = std::make_shared<std::string>();
    cmd->add_option("DIR", *folder, "folder to write; new, empty, or an earlier demo")->required();
    cmd->callback([folder] { runMakeDemo(*folder); });
}

}  // namespace

VORN_CLI_COMMAND(95, setupMakeDemo);

}  // namespace vorn::cli

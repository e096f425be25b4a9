#include <algorithm>
#include <iostream>
#include <vector>

#include "cli/command.h"
#include "core/platform.h"

namespace vorn::cli {
namespace {
std::vector<std::pair<int, CommandSetup>>& commands() {
    static std::vector<std::pair<int, CommandSetup>> list;
    return list;
}
}  // namespace

int registerCommand(int order, CommandSetup setup) {
    commands().emplace_back(order, std::move(setup));
    return 0;
}

// Scripts pass --rules-dir to every command that reads a file. A command that reads no saved game
// needs no default rules: it takes the option and has no use for it.
void acceptRulesDir(CLI::App& command) {
    const std::vector<CLI::App*> parts = command.get_subcommands([](CLI::App*) { return true; });
    for (CLI::App* part : parts) acceptRulesDir(*part);
    if (!parts.empty() || command.get_option_no_throw("--rules-dir")) return;
    static std::string unused;
    command.add_option(
        "--rules-dir", unused,
        "accepted for scripts; this command reads no saved game, so it needs no default rules");
}

}  // namespace vorn::cli

int main(int argc, char** argv) {
    using namespace vorn::cli;
    CLI::App app{"read, check and convert Civilization III scenario files and saved games", "vorn-cli"};
    app.require_subcommand(1);
    auto& list = commands();
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, setup] : list) setup(app);
    // Every command but those that read no file at all.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        if (command->get_name() != "paths" && command->get_name() != "make-demo") acceptRulesDir(*command);
    if (argc <= 1) {
        std::cout << app.help();
        return 0;
    }
    try {
        // UTF-8 arguments on every system: file names are turned into paths from UTF-8.
        const std::vector<std::string> arguments = vorn::platform::commandLineArguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& a : arguments) pointers.push_back(a.c_str());
        app.parse(int(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        // A command line that does not parse is bad input, as a file that does not read is.
        return app.exit(e) == 0 ? 0 : 2;
    }
    return exitCode();
}

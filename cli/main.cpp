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

}  // namespace vorn::cli

int main(int argc, char** argv) {
    using namespace vorn::cli;
    CLI::App app{"read, check and convert Civilization III scenario files and saved games", "vorn-cli"};
    app.require_subcommand(1);
    auto& list = commands();
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, setup] : list) setup(app);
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

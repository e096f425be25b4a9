// Stands in for the external expander in the tests. What it does is chosen by its own file name, as
// the tests copy it under the names below and the expander is only ever given SOURCE and TARGET.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/platform.h"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    namespace platform = vorn::platform;
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    const std::string name = platform::utf8Of(platform::executablePath().stem());
    if (args.size() != 3) return 3;
    const std::filesystem::path source = platform::pathFromUtf8(args[1]), target = platform::pathFromUtf8(args[2]);
    if (name == "SAVExpnd") {
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(target, std::ios::binary);
        out << in.rdbuf();
        return out ? 0 : 1;
    }
    if (name == "slow") {
        std::ofstream(target, std::ios::binary) << "half";
        std::this_thread::sleep_for(300ms);
        std::ofstream(target, std::ios::binary | std::ios::app) << "done";
        return 0;
    }
    if (name == "hang") {
        std::this_thread::sleep_for(2s);  // far past the 300 ms the test waits; ctest waits for it too
        return 0;
    }
    if (name == "late") {
        std::this_thread::sleep_for(500ms);
        std::ofstream(target, std::ios::binary) << "x";
        return 0;
    }
    return 1;  // "quiet": ends without a file
}

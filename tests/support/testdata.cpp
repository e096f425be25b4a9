/*
 * Finds the folder of sample game files, reads and writes whole files as raw bytes, maps a
 * permission mode to what the platform keeps, and gives tests a uniquely named temporary folder
 * that is deleted with its owner. The folder is looked for first through the environment variable,
 * then through a build-time default, and the first candidate holding a "scenarios" subfolder wins.
 */
#include "tests/support/testdata.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vorn::test {

std::optional<std::filesystem::path> testdataDir() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    // An empty variable is skipped, so it is not taken as the current folder.
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) candidates.emplace_back(env);
#ifdef VORN_TESTDATA_DEFAULT
    candidates.emplace_back(VORN_TESTDATA_DEFAULT);
#endif
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c / "scenarios", ec)) return fs::canonical(c, ec);
    }
    return std::nullopt;
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readFileText(const std::filesystem::path& p) {
    const auto bytes = readFileBytes(p);
    return {bytes.begin(), bytes.end()};
}

void writeFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open also fails here, so this one check covers both opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::filesystem::perms asTheSystemKeepsIt(std::filesystem::perms mode, bool folder) {
    using std::filesystem::perms;
    // On Windows, mode 0644 gives 0666 and 0444 stays 0444; a folder with mode 0755 gives 0777.
    if (std::filesystem::path::preferred_separator == '/') return mode;
    const perms read = folder ? perms::owner_read | perms::group_read | perms::others_read | perms::owner_exec |
                                    perms::group_exec | perms::others_exec
                              : perms::owner_read | perms::group_read | perms::others_read;
    const perms write = perms::owner_write | perms::group_write | perms::others_write;
    return (mode & perms::owner_write) != perms::none ? read | write : read;
}

TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / ("vorn-test-" + std::to_string(rd()));
        // create_directory returns false when the name exists already, so a clash draws another
        // random number, up to 100 tries.
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; anything it cannot remove stays
    // behind.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace vorn::test

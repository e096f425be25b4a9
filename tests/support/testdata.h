#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorn::test {

// The folder of the players' sample files: $VORN_TESTDATA, else ../shared/testdata beside the checkout.
std::optional<std::filesystem::path> testdataDir();

std::vector<uint8_t> readFileBytes(const std::filesystem::path& p);
// The bytes of a text file as they are (no line-end or code-page conversion).
std::string readFileText(const std::filesystem::path& p);
void writeFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

// The permission bits `mode` shows as on this system: all nine on POSIX systems; on Windows only
// whether the file may be written (and a folder is always entered).
std::filesystem::perms asTheSystemKeepsIt(std::filesystem::perms mode, bool folder = false);

// A fresh empty folder under the system temporary folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace vorn::test

// Skips the current test with a clear message when the sample files are not there; otherwise
// declares `testdata` as their folder.
#define VORN_REQUIRE_TESTDATA(testdata)                                                   \
    const auto testdata##_opt = ::vorn::test::testdataDir();                              \
    if (!testdata##_opt) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA"; \
    const std::filesystem::path& testdata = *testdata##_opt

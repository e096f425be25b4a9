#pragma once
// Running the built vorn-cli from a test, as a user runs it: quoting for the shell, the exit status,
// what it printed, and reading back the scenario it wrote.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "core/diagnostics.h"
#include "scenario/bic2.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn::test {

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
inline std::string quote(const std::filesystem::path& p) { return quote(p.string()); }
inline std::string quote(const char* s) { return quote(std::string(s)); }

inline std::string text(const std::filesystem::path& p) {
    const auto b = readFileBytes(p);
    return std::string(b.begin(), b.end());
}

struct CliResult {
    int exit;
    std::string out, err;
};

// vorn-cli with `args` (quoted by the caller); its output goes through files in `tmp`.
inline CliResult vornCli(const std::string& args, const TempDir& tmp) {
    const std::string cmd = quote(std::string(VORN_CLI_PATH)) + " " + args + " >" + quote(tmp / "stdout") + " 2>" +
                            quote(tmp / "stderr");
    const int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), text(tmp / "stdout"), text(tmp / "stderr")};
}

// Whether `pattern` (a regular expression) matches somewhere in `text`.
inline bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

inline std::unique_ptr<BIC2> readScenarioFile(const std::filesystem::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p;
    return scenario;
}

}  // namespace vorn::test

#endif

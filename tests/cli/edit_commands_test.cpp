// vorn-cli edit, diff and check, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "scenario/bic2.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
std::string quote(const fs::path& p) { return quote(p.string()); }

struct CliResult {
    int exit;
    std::string out, err;
};

CliResult vornCli(const std::string& args, const test::TempDir& tmp) {
    const std::string cmd = quote(std::string(VORN_CLI_PATH)) + " " + args + " >" + quote(tmp / "stdout") + " 2>" +
                            quote(tmp / "stderr");
    const int status = std::system(cmd.c_str());
    auto text = [](const fs::path& p) {
        const auto b = test::readFileBytes(p);
        return std::string(b.begin(), b.end());
    };
    return {WEXITSTATUS(status), text(tmp / "stdout"), text(tmp / "stderr")};
}

std::unique_ptr<BIC2> readScenarioFile(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p;
    return scenario;
}

TEST(EditCommand, RunsTheOperationsInOrderAndWritesOnlyTheOutput) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const auto before = test::readFileBytes(rules);
    const fs::path out = tmp / "out.biq";
    const CliResult r = vornCli("edit " + quote(rules) + " --out " + quote(out) +
                              " --set 'TECH[12].Cost=40' --set 'PRTO[Warrior].attack=2' --set 'PRTO[Galley].Name=Trireme'"
                              " --set 'TECH[12].Cost=41'",
                          tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(test::readFileBytes(rules), before);
    auto edited = readScenarioFile(out);
    EXPECT_EQ(edited->TECHS().Item(12).Cost, 41);  // the later --set wins: they run in order

    const CliResult diff = vornCli("diff " + quote(rules) + " " + quote(out), tmp);
    EXPECT_EQ(diff.exit, 1) << diff.err;
    EXPECT_NE(diff.out.find("TECH[12]"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Cost: "), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Name: \"Galley\" -> \"Trireme\""), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("attack: "), std::string::npos) << diff.out;

    const CliResult json = vornCli("diff --json " + quote(rules) + " " + quote(out), tmp);
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_FALSE(doc["identical"].get<bool>());
    EXPECT_EQ(doc["differences"].size(), 3u);
    EXPECT_EQ(doc["differences"][0]["section"], "PRTO");

    const CliResult same = vornCli("diff " + quote(rules) + " " + quote(rules), tmp);
    EXPECT_EQ(same.exit, 0);
    EXPECT_EQ(same.out, "identical\n");
}

TEST(EditCommand, BadInputWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rules = quote(testdata / "rules" / "conquests.biq");
    const fs::path out = tmp / "out.biq";
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"edit " + quote(tmp / "none.biq") + " --out OUT --set 'TECH[1].Cost=1'", "none.biq"},
        {"edit " + rules + " --out OUT --set 'TECH1.Cost=1'", "is not TAG[record].Field"},
        {"edit " + rules + " --out OUT --set 'TECH[1].Cost'", "gives no value"},
        {"edit " + rules + " --out OUT --set 'XXXX[1].Cost=1'", "no section XXXX"},
        {"edit " + rules + " --out OUT --set 'PRTO[Nobody].attack=1'", "PRTO has no record Nobody"},
        {"edit " + rules + " --out OUT --set 'TECH[1].Cost=1' --set 'TECH[1].Cost=x'", "takes a number"},
        {"edit " + rules + " --out OUT --name Trireme", "follows no --copy"},
        {"edit " + rules + " --out OUT", "no operation given"},
        {"edit " + rules + " --set 'TECH[1].Cost=1'", "--out"},
        {"edit " + rules + " --out OUT --set 'TECH[1].Name=\xe4\xb8\xad'", "U+4E2D"},
        {"diff " + rules, "B"},
        {"diff " + rules + " " + quote(tmp / "none.biq"), "none.biq"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        if (size_t at = args.find("OUT"); at != std::string::npos) args.replace(at, 3, quote(out));
        SCOPED_TRACE(args);
        const CliResult r = vornCli(args, tmp);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(EditCommand, TextsInTheChosenCodePage) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const fs::path out = tmp / "out.biq";
    // "Great Wall" in Chinese: two characters of two bytes each in code page 936.
    const std::string wall = "\xe9\x95\xbf\xe5\x9f\x8e";
    CliResult r = vornCli("edit --codepage 936 " + quote(rules) + " --out " + quote(out) + " --set 'BLDG[0].Name=" + wall + "'", tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(readScenarioFile(out)->BLDGS().Item(0).Name.StringValue().size(), 4u);
    r = vornCli("diff --codepage 936 " + quote(rules) + " " + quote(out), tmp);
    EXPECT_NE(r.out.find("Name: \"Palace\" -> \"" + wall + "\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vorn

#endif

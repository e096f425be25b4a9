// vorn-cli convert-civ2, run as a user runs it, on the real maps and rules files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "scenario/bic2.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::readScenarioFile;
using test::vornCli;

// With --rules the file holds those rules and the map in their format, and checks clean; the JSON
// summary tells the map.
TEST(ConvertCiv2Command, WithRulesWritesAScenarioThatChecksClean) {
    // testdata is the folder of sample game files; every input path below is built under it, and
    // the written files go to the temporary folder tmp.
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path map = testdata / "civ2/maps/NOVA_SMALL.MP";
    const fs::path rules = testdata / "civ2/rules/RULES.TXT";
    const fs::path target = testdata / "scenarios/TETurkhan Test of Time (World Map & Cities).bix";
    // The arguments are the Civilization II map, its rules text, the output and then the options.
    // --edition ptw with --rules names the scenario whose rules are carried into the output, and
    // --json makes stdout a single JSON summary that the next lines parse.
    const CliResult r = vornCli("convert-civ2 " + quote(map) + " " + quote(rules) + " " + quote(tmp / "nova.bix") +
                                    " --edition ptw --rules " + quote(target) + " --json",
                                tmp);
    // ASSERT rather than EXPECT, because on a failed run stdout is not JSON and the parse on the
    // next line would throw.
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["width"], 80);
    EXPECT_EQ(j["height"], 50);
    EXPECT_EQ(j["version"], "11.18");
    EXPECT_EQ(j["startingLocations"], 7);
    // Only the sum of land and water is fixed, so the test does not depend on how the conversion
    // splits tiles between land and water.
    EXPECT_EQ(j["landTiles"].get<int>() + j["waterTiles"].get<int>(), 2000);

    auto written = readScenarioFile(tmp / "nova.bix");
    // The terrains are valid because they came in with the --rules target; the map-only case in
    // the next test expects the opposite.
    EXPECT_TRUE(written->TERRS().isValid());
    EXPECT_EQ(written->SLOCS().Count(), 7);
    // A separate check run on the written file; exit 0 there is what "checks clean" means in the
    // test name.
    const CliResult check = vornCli("check " + quote(tmp / "nova.bix"), tmp);
    EXPECT_EQ(check.exit, 0) << check.out << check.err;
}

// Without --rules the edition's default rules come from the game folder and the file is map only.
TEST(ConvertCiv2Command, WithoutRulesWritesAMapOverTheDefaultRules) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    // The variable is saved, then pointed at testdata/rules so that the edition's default rules
    // are read from there, then put back. An unset variable is told apart from an empty one so
    // that it can be unset again rather than set to "".
    const char* before = std::getenv("VORN_C3C_PATH");
    const std::string saved = before ? before : "";
    setenv("VORN_C3C_PATH", (testdata / "rules").c_str(), 1);
    const CliResult r = vornCli("convert-civ2 " + quote(testdata / "civ2/maps/Boudicca.mp") + " " +
                                    quote(testdata / "civ2/rules/RulesToT.txt") + " " + quote(tmp / "b.biq"),
                                tmp);
    // Restored before any assertion. A failing ASSERT_EQ returns from the test, and doing this
    // later would leave the changed environment in place for the tests that follow.
    if (before)
        setenv("VORN_C3C_PATH", saved.c_str(), 1);
    else
        unsetenv("VORN_C3C_PATH");
    ASSERT_EQ(r.exit, 0) << r.err;
    // stdout is plain text here (no --json), so the size and the terrain note are looked for as
    // substrings.
    EXPECT_NE(r.out.find("108 x 180"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("note: 1 tile has an old terrain type past ocean"), std::string::npos) << r.out;
    auto written = readScenarioFile(tmp / "b.biq");
    // No --edition was given, yet the file is expected at format major 12; with no --rules the
    // terrains are not valid, while the map is present.
    EXPECT_EQ(written->formatVersion().major(), 12);
    EXPECT_TRUE(written->hasMap());
    EXPECT_FALSE(written->TERRS().isValid());
}

// Refused inputs: exit 2, stderr names the file and the fault, and OUT is not written.
TEST(ConvertCiv2Command, RefusedInputWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    std::vector<uint8_t> damaged = test::readFileBytes(testdata / "civ2/maps/NOVA_SMALL.MP");
    damaged[4] = 0xFF;  // the tile count
    test::writeFileBytes(tmp / "damaged.mp", damaged);
    const std::string map = quote(testdata / "civ2/maps/NOVA_SMALL.MP");
    const std::string rules = quote(testdata / "civ2/rules/RULES.TXT");
    const std::string conquests = quote(testdata / "rules/conquests.biq");
    // One refused input: what names it in SCOPED_TRACE, args holds an OUT placeholder for the
    // output path, and says is a piece of text stderr must contain.
    struct Case {
        const char* what;
        std::string args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"damaged map", quote(tmp / "damaged.mp") + " " + rules + " OUT --rules " + conquests,
         "damaged.mp: the header counts"},
        {"rules text without its sections", map + " " + conquests + " OUT --rules " + conquests,
         "neither a @TERRAIN nor a @LEADERS"},
        {"target rules of another edition", map + " " + rules + " OUT --edition base --rules " + conquests,
         "is a file of Conquests, not of"},
        {"target without terrains", map + " " + rules + " OUT --rules " +
                                        quote(testdata / "scenarios/Custom Map Only.biq"),
         "holds no terrains"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = c.args;
        // All cases write to the same out.biq, so the exists check also shows that no earlier case
        // left a file behind.
        args.replace(args.find("OUT"), 3, quote(tmp / "out.biq"));
        const CliResult r = vornCli("convert-civ2 " + args, tmp);
        // Exit 2 is the code for refused input, as opposed to 0 for success.
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp / "out.biq"));
    }
}

}  // namespace
}  // namespace vorn

#endif

// vorn-cli on the sample saves: the round trip through every section, the players in "info", and the
// map exported with the save's objects as a scenario that "info" reads back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::matches;
using test::quote;
using test::vornCli;

#if defined(VORN_CLI_PATH)
// One sample save and what the commands must print for it. englandRow and map are regular
// expressions for test::matches, where " +" takes any run of spaces between the columns of info's
// table.
struct SampleSave {
    const char* file;
    const char* englandRow;  // civilization, leader, gold, government, cities, units
    const char* map;         // as "info" shows it for the save and for the exported scenario
    // The counts info shows for the exported scenario; export-map's own summary line names the
    // same cities and units.
    int continents, cities, units;
};

// In both rows the tile count is half of width times height: 60 x 60 is 3600 cells, shown as 1800
// tiles.
const SampleSave kSamples[] = {
    {"unc-test.sav", "England +Elizabeth +4557 +Republic +40 +84", "60 x 60, 1800 tiles", 17, 41, 89},
    {"COTM162.SAV", "England +Elizabeth +930 +Republic +102 +398", "100 x 100, 5000 tiles", 36, 118, 724},
};

// For each sample save the test runs four commands in turn: a roundtrip that must come back byte
// for byte, a check with no findings, info with England's row and the map size, and export-map
// with --parts all. The exported scenario is then read back by info, which must show the same map
// and counts.
TEST(SaveCommands, RoundtripInfoAndExportOfTheSampleSaves) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rules = " --rules-dir " + quote((testdata / "rules").string());
    for (const SampleSave& c : kSamples) {
        SCOPED_TRACE(c.file);
        const std::string save = quote((testdata / "saves" / c.file).string());

        const CliResult roundtrip = vornCli("roundtrip " + save + rules, tmp);
        EXPECT_EQ(roundtrip.exit, 0);
        EXPECT_EQ(roundtrip.out, "identical\n");

        const CliResult check = vornCli("check " + save + rules, tmp);
        EXPECT_EQ(check.exit, 0);
        EXPECT_EQ(check.out, "no findings\n");

        const CliResult info = vornCli("info " + save + rules, tmp);
        EXPECT_EQ(info.exit, 0);
        EXPECT_TRUE(matches(info.out, c.englandRow)) << info.out;
        EXPECT_TRUE(matches(info.out, std::string("map: +") + c.map)) << info.out;
        EXPECT_FALSE(matches(info.out, "own counters")) << info.out;

        const fs::path biq = tmp / (std::string(c.file) + ".biq");
        const CliResult exported =
            vornCli("export-map " + save + " " + quote(biq.string()) + " --parts all" + rules, tmp);
        EXPECT_EQ(exported.exit, 0) << exported.out;
        EXPECT_TRUE(matches(exported.out,
                        ", " + std::to_string(c.cities) + " cities, " + std::to_string(c.units) + " units"))
            << exported.out;
        const CliResult back = vornCli("info " + quote(biq.string()), tmp);
        EXPECT_EQ(back.exit, 0);
        EXPECT_TRUE(matches(back.out, std::string("map: +") + c.map)) << back.out;
        // The "\n" after each count makes it match whole, so 17 continents cannot match a line
        // ending in 170.
        EXPECT_TRUE(matches(back.out, "CONT +Continents +" + std::to_string(c.continents) + "\n")) << back.out;
        EXPECT_TRUE(matches(back.out, "CITY +Cities +" + std::to_string(c.cities) + "\n")) << back.out;
        EXPECT_TRUE(matches(back.out, "UNIT +Units +" + std::to_string(c.units) + "\n")) << back.out;
    }
}

TEST(SaveCommands, CheckNamesEveryFindingAndRefusesWhatIsNoReadableSave) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rules = " --rules-dir " + quote((testdata / "rules").string());
    // A unit of an owner no slot has: one finding a line, exit 1.
    std::vector<uint8_t> bytes = test::readFileBytes(testdata / "saves" / "unc-test.sav");
    const std::string unit = "UNIT";
    // at is the offset of the first "UNIT" bytes in the plain save.
    const auto at = std::search(bytes.begin(), bytes.end(), unit.begin(), unit.end()) - bytes.begin();
    // The byte written lies 28 bytes past that tag. 40 is above 31, the highest player slot the
    // check accepts.
    bytes[size_t(at) + 8 + 5 * 4] = 40;  // OwnerID of the first unit
    const fs::path damaged = tmp / "owner.sav";
    test::writeFileBytes(damaged, bytes);
    const CliResult found = vornCli("check " + quote(damaged.string()) + rules, tmp);
    EXPECT_EQ(found.exit, 1);
    // Brackets and the dot are escaped because matches takes a regular expression.
    EXPECT_TRUE(matches(found.out, "UNIT\\[0\\]\\.OwnerID: player slot 40 is outside 0 to 31\n")) << found.out;
    // A save that cannot be read and a file that is no save at all both exit with 2, which keeps
    // them apart from exit 1, a readable save with findings.
    for (const fs::path& bad : {testdata / "damaged" / "writes-unreadable.sav", testdata / "README.md"})
        EXPECT_EQ(vornCli("check " + quote(bad.string()) + rules, tmp).exit, 2) << bad;
}
#endif

}  // namespace
}  // namespace vorn

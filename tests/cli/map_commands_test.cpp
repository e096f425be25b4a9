// vorn-cli map ..., run as a user runs them, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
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
using test::text;
using test::vornCli;

// Export, then import into the rules file, then remove again: the rules file comes back byte for
// byte, and the check finds nothing on the way.
TEST(MapCommand, ExportImportRemoveRoundTrip) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path scenario = testdata / "scenarios" / "Custom All.biq";
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const CliResult ex = vornCli("map export " + quote(scenario) + " " + quote(tmp / "map.biq"), tmp);
    ASSERT_EQ(ex.exit, 0) << ex.err;

    const CliResult im = vornCli("map import " + quote(rules) + " --from " + quote(tmp / "map.biq") +
                                     " --out " + quote(tmp / "both.biq"),
                                 tmp);
    ASSERT_EQ(im.exit, 0) << im.err;
    auto both = readScenarioFile(tmp / "both.biq");
    auto original = readScenarioFile(scenario);
    EXPECT_TRUE(both->hasMap());
    EXPECT_EQ(both->TILES().Count(), original->TILES().Count());
    const CliResult check = vornCli("check " + quote(tmp / "both.biq"), tmp);
    EXPECT_EQ(check.exit, 0) << check.out << check.err;

    const CliResult rm =
        vornCli("map remove " + quote(tmp / "both.biq") + " --out " + quote(tmp / "rules.biq"), tmp);
    ASSERT_EQ(rm.exit, 0) << rm.err;
    EXPECT_EQ(test::readFileBytes(tmp / "rules.biq"), test::readFileBytes(rules));
}

// Refused inputs: the exit status says so, stderr names the file and why, and nothing is written.
TEST(MapCommand, RefusedInputWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path scenario = testdata / "scenarios" / "Custom Rules and Map.biq";
    const fs::path rules = testdata / "rules" / "conquests.biq";
    struct Case {
        std::string args;
        const char* says;
    };
    const fs::path out = tmp / "out.biq";
    const Case cases[] = {
        {"map import " + quote(scenario) + " --from " + quote(rules) + " --out " + quote(out),
         "holds no map"},
        {"map import " + quote(scenario) + " --from " +
             quote(testdata / "expanded" / "TETurkhan Test of Time (World Map & Cities).bix") + " --out " +
             quote(out),
         "version 11.18"},
        {"map remove " + quote(rules) + " --out " + quote(out), "no map"},
        {"map export " + quote(rules) + " " + quote(out), "no map"},
        {"map cpf " + quote(rules) + " " + quote(tmp / "out.cpf"), "no map"},
        {"map stats " + quote(rules), "no map"},
        {"map stats " + quote(tmp / "missing.biq"), "missing.biq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult r = vornCli(c.args, tmp);
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(tmp / "out.cpf"));
    }
}

TEST(MapCommand, StatsAsTextAndJson) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path file = testdata / "scenarios" / "Manhattan.biq";
    auto scenario = readScenarioFile(file);
    const CliResult json = vornCli("map stats --json " + quote(file), tmp);
    ASSERT_EQ(json.exit, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["allTiles"].get<int64_t>(), scenario->TILES().Count());
    EXPECT_EQ(j["landTiles"].get<int64_t>() + j["waterTiles"].get<int64_t>(), scenario->TILES().Count());
    ASSERT_EQ(int32_t(j["resources"].size()), scenario->GOODS().Count());
    int32_t withResource = 0;
    for (const auto& t : scenario->TILES().items()) withResource += t.Resource >= 0;
    int32_t listed = 0;
    for (const auto& r : j["resources"]) listed += r["tiles"].get<int32_t>();
    EXPECT_EQ(listed, withResource);

    const CliResult text = vornCli("map stats " + quote(file), tmp);
    ASSERT_EQ(text.exit, 0) << text.err;
    EXPECT_NE(text.out.find("All tiles: " + std::to_string(scenario->TILES().Count())), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(" and "), std::string::npos) << text.out;
    // The count is of land: continents of class 1, which the map header counts too.
    int32_t land = 0;
    for (const auto& c : scenario->conts().items()) land += c.Class == 1;
    ASSERT_EQ(scenario->WMAPS().Item(0).numCONT, land);
    EXPECT_NE(text.out.find("\nLand continents: " + std::to_string(land) + "\n"), std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("seas"), std::string::npos) << text.out;
    EXPECT_EQ(j["continents"].get<int32_t>(), land);

    // A map without rules of its own counts the resources of the rules given.
    const CliResult mapOnly =
        vornCli("map stats --json " + quote(testdata / "scenarios" / "Custom Map Only.biq") + " --rules " +
                    quote(testdata / "rules" / "conquests.biq"),
                tmp);
    ASSERT_EQ(mapOnly.exit, 0) << mapOnly.err;
    EXPECT_GT(nlohmann::json::parse(mapOnly.out)["resources"].size(), 0u);
}

// The starting positions of a scenario written to a CPF file and read into the scenario with its
// starts taken away give back the scenario's bytes.
TEST(MapCommand, CpfWrittenAndReadBack) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path file = testdata / "scenarios" / "MEM Europe (Small).biq";
    const CliResult w = vornCli("map cpf " + quote(file) + " " + quote(tmp / "starts.cpf"), tmp);
    ASSERT_EQ(w.exit, 0) << w.err;
    const auto text = test::readFileBytes(tmp / "starts.cpf");
    EXPECT_EQ(std::count(text.begin(), text.end(), '@'), 4 * readScenarioFile(file)->SLOCS().Count());

    // A CIV block without CORDS takes every start away; the written file puts them back.
    const std::string none = "@BEGIN CIV\r\nID=-1\r\n@END CIV\r\n";
    test::writeFileBytes(tmp / "none.cpf", std::vector<uint8_t>(none.begin(), none.end()));
    ASSERT_EQ(vornCli("map read-cpf " + quote(file) + " " + quote(tmp / "none.cpf") + " --out " +
                          quote(tmp / "bare.biq"),
                      tmp)
                  .exit,
              0);
    EXPECT_NE(test::readFileBytes(tmp / "bare.biq"), test::readFileBytes(file));
    const CliResult r = vornCli("map read-cpf " + quote(tmp / "bare.biq") + " " + quote(tmp / "starts.cpf") +
                                    " --out " + quote(tmp / "again.biq"),
                                tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(test::readFileBytes(tmp / "again.biq"), test::readFileBytes(file));

    // A damaged file is refused and nothing is written.
    test::writeFileBytes(tmp / "bad.cpf", {'@', 'E', 'N', 'D', ' ', 'C', 'I', 'V', '\r', '\n'});
    const CliResult bad = vornCli(
        "map read-cpf " + quote(file) + " " + quote(tmp / "bad.cpf") + " --out " + quote(tmp / "no.biq"),
        tmp);
    EXPECT_EQ(bad.exit, 2);
    EXPECT_NE(bad.err.find("line 1"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(tmp / "no.biq"));
}

// A starting-position file cut short or never ended is refused before any start is taken away: the
// scenario, read into itself, keeps its bytes and gets no backup.
TEST(MapCommand, CpfCutShortIsRefused) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path original = testdata / "scenarios" / "MEM Europe (Small).biq";
    const fs::path file = tmp / "europe.biq";
    fs::copy_file(original, file);
    ASSERT_EQ(vornCli("map cpf " + quote(file) + " " + quote(tmp / "starts.cpf"), tmp).exit, 0);
    const auto written = test::readFileBytes(tmp / "starts.cpf");
    const std::string whole(written.begin(), written.end());
    const size_t firstCiv = whole.find("@BEGIN CIV");
    const size_t lastEnd = whole.rfind("@END CIV");
    ASSERT_NE(lastEnd, std::string::npos);

    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"NULs", std::string(4096, '\0'), "no @BEGIN CIV"},
        {"only the header", whole.substr(0, firstCiv), "no @BEGIN CIV"},
        {"cut inside the first CIV block", whole.substr(0, firstCiv + 30), "has no @END CIV"},
        {"the last block never ended", whole.substr(0, lastEnd), "has no @END CIV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFileBytes(tmp / "cut.cpf", std::vector<uint8_t>(c.text.begin(), c.text.end()));
        const CliResult r = vornCli(
            "map read-cpf " + quote(file) + " " + quote(tmp / "cut.cpf") + " --out " + quote(tmp / "out.biq"), tmp);
        EXPECT_EQ(r.exit, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("cut.cpf"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(test::readFileBytes(file) == test::readFileBytes(original)) << "the scenario changed";
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.path())) names.insert(e.path().filename().string());
        // No backup, no temporary file.
        EXPECT_EQ(names, (std::set<std::string>{"cut.cpf", "europe.biq", "starts.cpf", "stderr", "stdout"}));
    }
    // The whole file reads, into the scenario as it is: that changes nothing, which is said.
    const CliResult back = vornCli(
        "map read-cpf " + quote(file) + " " + quote(tmp / "starts.cpf") + " --out " + quote(tmp / "same.biq"),
        tmp);
    EXPECT_EQ(back.exit, 2) << back.err;
    EXPECT_NE(back.err.find("changes nothing"), std::string::npos) << back.err;
    EXPECT_FALSE(fs::exists(tmp / "same.biq"));
}

}  // namespace
}  // namespace vorn

#endif

// vorn-cli cdd and date, run as a user runs them on the sample scenarios.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ops/diplomacy/diplomacy_document.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::vornCli;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A new file for a scenario with a map, filled with a deal and a relation, shown with the names of the
// scenario's races and players and the deal's end as a date of the scenario's time scale.
TEST(CddCommand, NewThenInfoNamesTheScenariosParties) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path scenario = testdata / "scenarios" / "5 Mesoamerica.biq";
    const fs::path file = tmp / "meso.cdd";
    CliResult r = vornCli("cdd new " + quote(scenario) + " " + quote(file), tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(has(r.out, "race 1: Moche")) << r.out;
    EXPECT_TRUE(has(r.out, "player 0: Player 1 (Maya)")) << r.out;

    SilentDiagnostics quiet;
    std::string error;
    auto doc = diplomacy::DiplomacyDocument::open(file, quiet, error);
    ASSERT_TRUE(doc) << error;
    const diplomacy::Party moche{2, 1}, maya{3, 0}, stranger{2, 40};
    const int deal = doc->addDeal(moche, maya);
    doc->setDealEnd(deal, 100);
    doc->setDealItem(deal, doc->addDealItem(deal), diplomacy::DealItem{7, 0, 3});
    doc->setContact(maya, moche, true);
    const int other = doc->addDeal(stranger, maya);
    doc->setDealItem(other, doc->addDealItem(other), diplomacy::DealItem{3, 4, 5});
    ASSERT_TRUE(doc->save()) << doc->lastError();

    const CliResult date = vornCli("date " + quote(scenario) + " 100", tmp);
    ASSERT_EQ(date.exit, 0) << date.err;
    r = vornCli("cdd info " + quote(file) + " --scenario " + quote(scenario), tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(has(r.out, "deal 0: race 1 (Moche) and player 0 (Player 1 (Maya)), 2 items")) << r.out;
    EXPECT_TRUE(has(r.out, "item 0: kind -1 (deal heading), data1 1, data2 100 (" +
                               date.out.substr(0, date.out.size() - 1) + ")"))
        << r.out;
    // Kinds by number and name; one the game's deals never showed says so.
    EXPECT_TRUE(has(r.out, "item 1: kind 7 (gold per turn), data1 0, data2 3")) << r.out;
    EXPECT_TRUE(has(r.out, "item 1: kind 3 (unknown kind 3), data1 4, data2 5")) << r.out;
    EXPECT_TRUE(has(r.out, "deal 1: race 40 (unknown to the scenario) and player 0")) << r.out;
    EXPECT_TRUE(
        has(r.out, "player 0 (Player 1 (Maya)) towards race 1 (Moche): contact yes, refuse contact no"))
        << r.out;
    EXPECT_TRUE(has(r.out, "race 1 (Moche) towards player 0 (Player 1 (Maya)): contact yes")) << r.out;

    r = vornCli("cdd info " + quote(file) + " --json --scenario " + quote(scenario), tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["version"], 2);
    EXPECT_EQ(j["deals"][0]["a"]["name"], "Moche");
    EXPECT_EQ(j["deals"][0]["items"][1],
              (nlohmann::json{{"kind", 7}, {"name", "gold per turn"}, {"data1", 0}, {"data2", 3}}));
    EXPECT_TRUE(j["deals"][1]["a"]["name"].is_null());
    EXPECT_EQ(j["relations"].size(), 2u);
}

TEST(CddCommand, RefusedFilesAndScenariosExitWithStatusTwo) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::vector<uint8_t> damaged = {'V', 'O', 'R', 'N', 'D', 'P', 'L', 'O', 2, 0,
                                          0,   0,   'D', 'E', 'A', 'L', 9,   0,   0, 0};
    test::writeFileBytes(tmp / "damaged.cdd", damaged);
    CliResult r = vornCli("cdd info " + quote(tmp / "damaged.cdd"), tmp);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(has(r.err, "damaged.cdd") && has(r.err, "the number of deals 9")) << r.err;
    EXPECT_EQ(test::readFileBytes(tmp / "damaged.cdd"), damaged);

    r = vornCli(
        "cdd new " + quote(testdata / "scenarios" / "Custom Rules Only.biq") + " " + quote(tmp / "x.cdd"),
        tmp);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(has(r.err, "has no complete map")) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "x.cdd"));
}

// Euro.bic is a base-game file: no time scale of its own, so the standard one, or that of the
// Conquests rules (the same) when they are given.
TEST(DateCommand, TurnsOfTheStandardScale) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string euro = quote(testdata / "scenarios" / "Euro.bic");
    const struct {
        std::string args, date;
    } cases[] = {
        {euro + " 0", "4000 BC\n"},
        {euro + " 240 --rules-dir " + quote(testdata / "rules"), "1250 AD\n"},
        {euro + " 441", "1951 AD\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = vornCli("date " + c.args, tmp);
        EXPECT_EQ(r.exit, 0) << c.args << r.err;
        EXPECT_EQ(r.out, c.date) << c.args;
    }
    EXPECT_NE(vornCli("date " + euro + " -1", tmp).exit, 0);
    EXPECT_EQ(vornCli("date " + quote(tmp / "missing.biq") + " 3", tmp).exit, 2);
}

}  // namespace
}  // namespace vorn

#endif

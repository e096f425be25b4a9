// Turns to game dates over the seven periods of a time scale, in years, months and weeks, checked
// against dates worked out by hand; and where a scenario's time scale comes from.
#include <gtest/gtest.h>

#include <limits>

#include "scenario/bic2.h"
#include "scenario/game_date.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

struct TurnCase {
    int32_t turn;
    GameDate date;
    const char* text;
};

void expectDates(const TimeScale& scale, const std::vector<TurnCase>& cases) {
    for (const TurnCase& c : cases) {
        const GameDate d = scale.dateOfTurn(c.turn);
        EXPECT_EQ(d, c.date) << "turn " << c.turn << ": got month " << d.month << " week " << d.week
                             << " year " << d.year;
        EXPECT_EQ(dateText(d), c.text) << "turn " << c.turn;
    }
}

TEST(GameDate, StandardScaleInYears) {
    auto y = [](int32_t year) { return GameDate{0, 0, 0, year}; };
    expectDates(TimeScale::standard(), {
                                           {0, y(-4000), "4000 BC"},
                                           {1, y(-3950), "3950 BC"},
                                           {25, y(-2750), "2750 BC"},  // 25 x 50
                                           {26, y(-2710), "2710 BC"},  // the second period: 40 a turn
                                           {50, y(-1750), "1750 BC"},
                                           {90, y(-750), "750 BC"},
                                           {139, y(230), "230 AD"},
                                           {140, y(250), "250 AD"},
                                           {240, y(1250), "1250 AD"},
                                           {340, y(1750), "1750 AD"},
                                           {440, y(1950), "1950 AD"},  // the end of the seventh period
                                           {441, y(1951), "1951 AD"},  // then one year a turn
                                           {540, y(2050), "2050 AD"},
                                       });
}

TEST(GameDate, OwnScaleInMonths) {
    TimeScale s;
    s.start = GameDate{1, 3, 0, 1500};  // April 1500
    s.turnLengths = {1, 3, 12, 1, 1, 1, 1};
    s.numTurns = {10, 4, 2, 0, 0, 0, 0};
    auto m = [](int32_t month, int32_t year) { return GameDate{1, month, 0, year}; };
    expectDates(s, {
                       {0, m(3, 1500), "April 1500 AD"},
                       {8, m(11, 1500), "December 1500 AD"},
                       {9, m(0, 1501), "January 1501 AD"},  // the month passes December
                       {12, m(7, 1501), "August 1501 AD"},  // 10 + 2 x 3 months
                       {14, m(1, 1502), "February 1502 AD"},
                       {16, m(1, 1504), "February 1504 AD"},  // 10 + 12 + 24 months
                       {17, m(2, 1504), "March 1504 AD"},     // past the periods: a month a turn
                   });

    TimeScale bc;
    bc.start = GameDate{1, 10, 0, -10};
    bc.turnLengths = {1, 1, 1, 1, 1, 1, 1};
    bc.numTurns = {5, 0, 0, 0, 0, 0, 0};
    expectDates(bc, {{3, m(1, -9), "February 9 BC"}, {14, m(0, -8), "January 8 BC"}});
}

TEST(GameDate, OwnScaleInWeeks) {
    TimeScale s;
    s.start = GameDate{2, 0, 50, 1939};
    s.turnLengths = {1, 2, 52, 1, 1, 1, 1};
    s.numTurns = {5, 10, 1, 0, 0, 0, 0};
    auto w = [](int32_t week, int32_t year) { return GameDate{2, 0, week, year}; };
    expectDates(s, {
                       {0, w(50, 1939), "Week 51, 1939 AD"},
                       {1, w(51, 1939), "Week 52, 1939 AD"},
                       {2, w(0, 1940), "Week 1, 1940 AD"},
                       {5, w(3, 1940), "Week 4, 1940 AD"},
                       {15, w(23, 1940), "Week 24, 1940 AD"},  // 5 + 10 x 2 weeks
                       {16, w(23, 1941), "Week 24, 1941 AD"},  // a year in one turn
                       {18, w(25, 1941), "Week 26, 1941 AD"},  // past the periods: a week a turn
                   });
}

TEST(GameDate, HugeTurnsStayInRange) {
    const GameDate d = TimeScale::standard().dateOfTurn(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(d.year, std::numeric_limits<int32_t>::max());
}

// The Conquests rules carry the standard scale in their GAME record; a base-game scenario has no time
// scale of its own and takes that of its default rules, or the standard one without them.
TEST(GameDate, ScaleOfARealScenario) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto read = [](const std::filesystem::path& p) {
        SilentDiagnostics quiet;
        StreamBuffer s;
        s.setBuffer(test::readFileBytes(p));
        auto b = std::make_shared<BIC2>();
        EXPECT_TRUE(b->deserialize(s, quiet)) << p;
        return b;
    };
    const auto rules = read(testdata / "rules" / "conquests.biq");
    const TimeScale fromRules = scenarioTimeScale(*rules, nullptr);
    const TimeScale standard = TimeScale::standard();
    // The record holds month 1 and week 1 too, unused with a scale in years.
    EXPECT_EQ(fromRules.start.unit, standard.start.unit);
    EXPECT_EQ(fromRules.start.year, standard.start.year);
    EXPECT_EQ(fromRules.turnLengths, standard.turnLengths);
    EXPECT_EQ(fromRules.numTurns, standard.numTurns);

    const auto base = read(testdata / "scenarios" / "Euro.bic");
    ASSERT_LT(base->formatVersion(), kV11_00);
    rules->GAMES().Item(0).StartYear = -3000;
    EXPECT_EQ(scenarioTimeScale(*base, rules.get()).start.year, -3000);
    EXPECT_EQ(scenarioTimeScale(*base, nullptr).start.year, -4000);
}

}  // namespace
}  // namespace vorn

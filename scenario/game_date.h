#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

class BIC2;

// The unit a time scale counts turns in (GAME's BaseTimeUnit, a saved game's DATE BaseUnit).
enum class TimeUnit : int32_t { Years = 0, Months = 1, Weeks = 2 };

// A calendar date of the game. Only the field of the unit counts besides the year.
struct GameDate {
    int32_t unit = 0;   // a TimeUnit; other values count as years
    int32_t month = 0;  // 0 January
    int32_t week = 0;   // 0 the first week of the year
    int32_t year = 0;   // negative: BC
    bool operator==(const GameDate&) const = default;
};

// A start date and seven periods of turns, each period so many turns of so many units.
struct TimeScale {
    GameDate start;
    std::array<int32_t, 7> turnLengths{};
    std::array<int32_t, 7> numTurns{};

    // The scale of a game whose scenario sets none: from 4000 BC in years, 50 years a turn for 25
    // turns, then 40, 25, 20, 10, 5 and 2 years.
    static TimeScale standard();

    // The date of turn `turn` (0: the start). Turns after the seventh period count one unit each.
    GameDate dateOfTurn(int32_t turn) const;
};

// The time scale a scenario plays with: its own GAME record's when it has one that holds a time
// scale, else that of the default rules of its edition (may be nullptr), else the standard one.
TimeScale scenarioTimeScale(const BIC2& scenario, const BIC2* defaultRules);

// How the game shows a date: "4000 BC", "1250 AD", "March 1820 AD", "Week 12, 1944 AD". The month
// names are English; windows that show them translated build the text themselves.
std::string dateText(const GameDate& date);

}  // namespace vorn

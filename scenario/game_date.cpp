/*
 * Turns turn numbers into calendar dates and dates into display text. A TimeScale holds a start
 * date and seven periods, each a turn count and a turn length. dateOfTurn adds up the units
 * elapsed over those periods and carries them into the start's year, month or week, depending on
 * the start's unit. scenarioTimeScale picks the scale from the scenario's own GAME record, then
 * from the default rules' record, and otherwise uses standard(). dateText formats any GameDate.
 * These functions share no state.
 */
#include "scenario/game_date.h"

#include <algorithm>
#include <limits>

#include "scenario/bic2.h"

namespace vorn {

namespace {

// Rounds the quotient toward negative infinity instead of toward zero. For example, floorDiv(-7,
// 12) gives q = 0 with a nonzero remainder and opposite signs, so it returns -1. b must not be
// zero.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Saturates instead of wrapping, so a huge turn count pins the date at the int32 limits.
int32_t clampToInt32(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A year, plus whole units carried into it, with the unit field rolled over at `perYear`.
void addUnits(int32_t& field, int32_t& year, int64_t units, int32_t perYear) {
    // Splits units into whole years (floored) and a remainder in [0, perYear). For example, units
    // -7 with perYear 12 gives year - 1 and a field step of 5. Units 5 on month 10 give 15, which
    // rolls over to 3 of the next year.
    int64_t y = int64_t(year) + floorDiv(units, perYear);
    int64_t f = int64_t(field) + (units - floorDiv(units, perYear) * perYear);
    // When field starts within [0, perYear), f stays below 2 * perYear, so one rollover is enough.
    if (f >= perYear) {
        f -= perYear;
        ++y;
    }
    field = clampToInt32(f);
    year = clampToInt32(y);
}

// The GAME record of a file, when it holds a time scale: Play the World (11.18) and later.
const BIC_GameStructure* timeScaleRecord(const BIC2& file) {
    const auto* games = static_cast<const BIC_Game*>(file.section(SectionId::GAME));
    // A missing, invalid or empty GAME section yields nullptr, so the caller falls back.
    if (!games || !games->isValid() || games->Count() == 0) return nullptr;
    // Files older than kV11_18 give nullptr even when they do have a GAME record.
    if (file.formatVersion() < kV11_18) return nullptr;
    return &games->Item(0);
}

}  // namespace

TimeScale TimeScale::standard() {
    TimeScale s;
    s.start.unit = int32_t(TimeUnit::Years);
    s.start.year = -4000;
    s.turnLengths = {50, 40, 25, 20, 10, 5, 2};
    s.numTurns = {25, 25, 40, 50, 100, 100, 100};
    return s;
}

// For example, standard() at turn 30: 25 turns of 50 give 1250, the remaining 5 turns of 40 give
// 200, so 1450 units. The year is -4000 + 1450 = -2550, which shows as "2550 BC".
GameDate TimeScale::dateOfTurn(int32_t turn) const {
    int64_t units = 0;
    int64_t left = turn;
    for (size_t i = 0; i < numTurns.size(); ++i) {
        // A period longer than the turns left ends the walk. A period with zero turns adds nothing
        // and is passed over.
        if (numTurns[i] > left) {
            units += left * turnLengths[i];
            left = 0;
            break;
        }
        units += int64_t(numTurns[i]) * turnLengths[i];
        left -= numTurns[i];
    }
    units += left;  // past the last period: one unit a turn

    GameDate d = start;
    // Any unit value other than Months or Weeks counts in years.
    switch (TimeUnit(start.unit)) {
        case TimeUnit::Months:
            addUnits(d.month, d.year, units, 12);
            break;
        case TimeUnit::Weeks:
            addUnits(d.week, d.year, units, 52);
            break;
        default:
            d.year = clampToInt32(int64_t(d.year) + units);
            break;
    }
    return d;
}

// Fields are copied as stored in the record, with no check on unit or ranges.
TimeScale scenarioTimeScale(const BIC2& scenario, const BIC2* defaultRules) {
    const BIC_GameStructure* game = timeScaleRecord(scenario);
    if (!game && defaultRules) game = timeScaleRecord(*defaultRules);
    if (!game) return TimeScale::standard();
    TimeScale s;
    s.start.unit = game->BaseTimeUnit;
    s.start.month = game->StartMonth;
    s.start.week = game->StartWeek;
    s.start.year = game->StartYear;
    s.turnLengths = game->TurnLengths;
    s.numTurns = game->NumTurns;
    return s;
}

std::string dateText(const GameDate& date) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    // Negating in int64 keeps INT32_MIN from overflowing. Year 0 shows as "0 AD".
    const std::string year =
        date.year < 0 ? std::to_string(-int64_t(date.year)) + " BC" : std::to_string(date.year) + " AD";
    switch (TimeUnit(date.unit)) {
        case TimeUnit::Months:
            // A month outside 0..11 falls back to a 1-based number, so month 12 gives "Month 13,
            // 2000 AD".
            if (date.month >= 0 && date.month < 12) return std::string(kMonths[date.month]) + " " + year;
            return "Month " + std::to_string(int64_t(date.month) + 1) + ", " + year;
        case TimeUnit::Weeks:
            // Weeks are stored from 0 and shown from 1.
            return "Week " + std::to_string(int64_t(date.week) + 1) + ", " + year;
        default:
            return year;
    }
}

}  // namespace vorn

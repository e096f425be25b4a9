/*
 * Turns a saved game's numbers into the texts the editor's pages show: dates, rule and unit flag
 * bits, diplomacy entries, the histograph summary and a code-page hint. Dates take one of two
 * routes: a DATE record goes straight into a GameDate, while a bare turn number is placed on the
 * time scale of the save's rules, or of its edition's default rules. The save's version decides
 * which route yearNowText and foundedText take. Both kinds of bit name are built by namedBit, so
 * known and unknown bits read alike.
 */
#include "tools/saveeditor/save_names.h"

#include <array>
#include <cmath>

#include "core/code_page_guess.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/save_texts.h"
#include "savegame/file_texts.h"
#include "savegame/save_file.h"
#include "savegame/save_sections_late.h"
#include "scenario/game_date.h"

namespace vorn::sge {

namespace {

// The sign is dropped after widening to int64_t, so even the lowest int32_t negates without
// overflow. For example, -4000 gives "4000 BC" and 1820 gives "1820 AD"; year 0 counts as AD.
std::string yearText(int32_t year) {
    return year < 0 ? std::to_string(-int64_t(year)) + " BC" : std::to_string(year) + " AD";
}

}  // namespace

std::string dateText(const SAVE_Date& date) {
    // The record's fields go into the GameDate as base unit, month, week and year, and the shared
    // formatter picks the wording.
    return vorn::dateText(GameDate{date.BaseUnit, date.lMonth, date.lWeek, date.lYear});
}

std::string turnDateText(const SaveFile& save, int32_t turn) {
    // The scale comes from the save's own rules, with the edition's default rules passed as the
    // fallback.
    const TimeScale scale = scenarioTimeScale(save.BICRules(), save.DefaultBICRules().get());
    return vorn::dateText(scale.dateOfTurn(turn));
}

std::string yearNowText(const SaveFile& save) {
    // Saves at kSaveC3C or later read Date1, and older ones only have a year to show as BC or AD.
    if (save.version() >= kSaveC3C) return dateText(save.Block1().Date1);
    return yearText(save.Game().GameYear);
}

std::string foundedText(const SaveFile& save, int32_t city) {
    // Returns empty when the late sections were not read or the index is outside the city list. A
    // negative index is rejected before the size_t cast, so -1 cannot wrap into a huge index.
    if (!save.Tail().restRead() || city < 0 || size_t(city) >= save.Rest().Cities.size()) return {};
    const SAVE_City& c = save.Rest().Cities[size_t(city)];
    // From kSavePTW on the city keeps a whole DATE record; earlier saves keep only its founding
    // turn.
    if (save.version() >= kSavePTW) return dateText(c.FoundedDate);
    return turnDateText(save, c.Founded());
}

namespace {

// What a bit means where the game's files tell; "bit N (unknown)" elsewhere.
std::string namedBit(int bit, const char* name) {
    // For example, (3, "conquest victory") gives "bit 3: conquest victory" and (20, nullptr) gives
    // "bit 20 (unknown)".
    const std::string number = "bit " + std::to_string(bit);
    return name ? number + ": " + name : number + " (unknown)";
}

}  // namespace

std::string ruleBitName(int bit) {
    // Indexed by bit number; only bits 0 to 15 have a name.
    static const char* const kNames[16] = {"domination victory",
                                           "space race victory",
                                           "diplomatic victory",
                                           "conquest victory",
                                           "cultural victory",
                                           "civilization-specific abilities",
                                           "culturally linked start",
                                           "restart eliminated players",
                                           "preserve random seed",
                                           "accelerated production",
                                           "elimination",
                                           "regicide",
                                           "mass regicide",
                                           "victory locations",
                                           "capture the flag",
                                           "allow cultural conversions"};
    const std::string name = namedBit(bit, bit >= 0 && bit < 16 ? kNames[bit] : nullptr);
    // The victory-point mask is tested for any bit from 0 to 31. The bound matters because
    // shifting a 32-bit value by 32 or more is undefined.
    if (bit >= 0 && bit < 32 && (uint32_t(kRulesVictoryPoints) >> bit & 1u))
        return name + " (a victory kind that scores points)";
    return name;
}

std::string unitFlagName(int bit) {
    // Only bits 2 and 5 are named; every other bit reads as unknown.
    const char* name = bit == 2 ? "attacked this turn" : bit == 5 ? "has generated a leader" : nullptr;
    return namedBit(bit, name);
}

std::optional<DealLine> dealLine(const SaveFile& save, int32_t a, int32_t b, int32_t entry) {
    // Both slots are checked against kSlots before any lookup. Player may still return null, which
    // also gives nullopt.
    const SAVE_Player* pa = a >= 0 && a < SAVE_Player::kSlots ? save.Player(a) : nullptr;
    if (!pa || b < 0 || b >= SAVE_Player::kSlots) return std::nullopt;
    const SAVE_Player_Diplomacy& deals = pa->Deals[size_t(b)];
    // The entry index must lie within this pair's entries.
    if (entry < 0 || entry >= deals.NumberOfEntries()) return std::nullopt;
    const auto& e = deals.Entry(entry);
    // endDate starts empty and is set only for a heading entry that has an end turn.
    DealLine line{e.EntryType, e.Data1, e.Data2, saveeditor::playerLabel(save, b), {}};
    // A heading entry's second value is the turn the deal ends; 0 for a deal without end.
    if (e.EntryType == SAVE_Player_Diplomacy::kHead && e.Data2 > 0)
        line.endDate = turnDateText(save, e.Data2);
    return line;
}

std::string namedHistographSummary(const SaveFile& save) {
    return saveeditor::histographSummary(save, {.playerNames = true, .roundedAverages = true, .lineEnd = "\n"});
}

std::string codePageNote(const SaveFile& save, const CodePage& chosen) {
    // A guess numbered 0 means no other code page fits better, so no note is given.
    const CodePageGuess guess = guessCodePage(saveTexts(save), chosen);
    if (guess.number == 0) return {};
    return "the texts look like code page " + CodePage::findOrDefault(guess.number).name() + ", not " +
           chosen.name();
}

}  // namespace vorn::sge

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/code_page.h"

namespace vorn {

class SaveFile;
class SAVE_Date;

namespace sge {

// What the pages show of a saved game by name rather than by number. Texts are the save's bytes
// (names in the game's code page) around English words.

// A DATE record as the game shows it: "4000 BC", "March 1820 AD".
std::string dateText(const SAVE_Date& date);
// The date of a turn of the save's time scale (its own rules', else its edition's).
std::string turnDateText(const SaveFile& save, int32_t turn);
// The current date: Conquests saves keep it in the first DATE record; older ones count the year in
// the game block.
std::string yearNowText(const SaveFile& save);
// The founding date of city `city`: saves from Play the World on keep it as a DATE record; older ones
// the founding turn alone, shown on the save's time scale.
std::string foundedText(const SaveFile& save, int32_t city);

// A bit of the game block's RulesMask: "bit 0: domination victory"; the two victory kinds that score
// points (they decide whether the histograph keeps victory points) say so; a bit whose meaning is
// not known is "bit N (unknown)".
std::string ruleBitName(int bit);
// A bit of a unit's Flags1, named the same way.
std::string unitFlagName(int bit);

// One entry of the deals player `a` keeps towards player `b`.
struct DealLine {
    int32_t kind = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
    std::string party;    // player b as the pages name players
    std::string endDate;  // a deal's heading entry: the date of the turn it ends; else empty
};
std::optional<DealLine> dealLine(const SaveFile& save, int32_t a, int32_t b, int32_t entry);

// The history page's text by player: per player slot of the histograph's CivsMask its name, the
// averages over the turns rounded to whole numbers, and the last turn's values; lines end in "\n".
std::string namedHistographSummary(const SaveFile& save);

// When the save's names do not read in `chosen` but look like the code page of another edition:
// "the texts look like code page 936 (...), not 1252 (...)". Empty otherwise.
std::string codePageNote(const SaveFile& save, const CodePage& chosen);

}  // namespace sge
}  // namespace vorn

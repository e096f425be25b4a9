#pragma once

#include <array>
#include <cstdint>

namespace vorn {

// The sections of a scenario file in the order they are written.
// clang-format off
enum class SectionId : int {
    VER, BLDG, CTZN, CULT, DIFF, ERAS, ESPN, EXPR, GOOD, GOVT, RULE, PRTO, RACE, TECH, TFRM, TERR, WSIZ, FLAV,
    WCHR, WMAP, TILE, CONT, SLOC, CITY, UNIT, CLNY, GAME, LEAD,
    Count
};
// clang-format on
inline constexpr int kSectionCount = int(SectionId::Count);

// What a reference names when the number is not an index of any section (an owner that is a
// barbarian tribe, say): the field is then walked as a plain number.
inline constexpr SectionId kNoSection = SectionId::Count;

struct SectionInfo {
    const char* tag;
    uint32_t bit;  // in the Sections mask
    bool rules;    // removed by RemoveRules, shared by useRules
    bool map;      // removed by RemoveMap, shared by useMap
    // Its presence alone says the file has rules (or a map). FLAV came after the summary bits, and
    // starting locations, cities, units and colonies are no map without the map itself.
    bool summarised;
};

// clang-format off
inline constexpr std::array<SectionInfo, kSectionCount> kSectionTable = {{
    {"VER#", 0x4, false, false, false},
    {"BLDG", 0x8, true, false, true},        {"CTZN", 0x10, true, false, true},
    {"CULT", 0x20, true, false, true},       {"DIFF", 0x40, true, false, true},
    {"ERAS", 0x80, true, false, true},       {"ESPN", 0x100, true, false, true},
    {"EXPR", 0x200, true, false, true},      {"GOOD", 0x400, true, false, true},
    {"GOVT", 0x800, true, false, true},      {"RULE", 0x1000, true, false, true},
    {"PRTO", 0x2000, true, false, true},     {"RACE", 0x4000, true, false, true},
    {"TECH", 0x8000, true, false, true},     {"TFRM", 0x10000, true, false, true},
    {"TERR", 0x20000, true, false, true},    {"WSIZ", 0x40000, true, false, true},
    {"FLAV", 0x20000000, true, false, false},
    {"WCHR", 0x80000, false, true, true},    {"WMAP", 0x100000, false, true, true},
    {"TILE", 0x200000, false, true, true},   {"CONT", 0x400000, false, true, true},
    {"SLOC", 0x2000000, false, true, false}, {"CITY", 0x4000000, false, true, false},
    {"UNIT", 0x8000000, false, true, false}, {"CLNY", 0x10000000, false, true, false},
    {"GAME", 0x800000, false, false, false}, {"LEAD", 0x1000000, false, false, false},
}};
// clang-format on

constexpr const SectionInfo& sectionInfo(SectionId id) {
    return kSectionTable[size_t(id)];
}
constexpr const char* sectionTag(SectionId id) {
    return id == kNoSection ? "" : sectionInfo(id).tag;
}

// The section of a tag; kNoSection for a tag no section has.
constexpr SectionId sectionIdOf(const char* tag) {
    for (int i = 0; i < kSectionCount; ++i) {
        const char* t = kSectionTable[size_t(i)].tag;
        int k = 0;
        while (k < 4 && tag[k] == t[k] && tag[k] != 0) ++k;
        if (k == 4 && tag[4] == 0) return SectionId(i);
    }
    return kNoSection;
}

// Bits of the Sections mask that summarise the rest.
inline constexpr uint32_t kRulesPresent = 0x1;
inline constexpr uint32_t kMapPresent = 0x2;

// The sections whose presence sets kRulesPresent (kMapPresent).
constexpr uint32_t summarisedSections(bool map) {
    uint32_t mask = 0;
    for (const SectionInfo& s : kSectionTable)
        if (s.summarised && (map ? s.map : s.rules)) mask |= s.bit;
    return mask;
}
inline constexpr uint32_t kRulesSections = summarisedSections(false);
inline constexpr uint32_t kMapSections = summarisedSections(true);

}  // namespace vorn

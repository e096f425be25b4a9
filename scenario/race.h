/*
 * Reads and writes one civilization record through a single io() template, which the reader, the
 * writer and the field walker all walk in the same field order. Counted name lists go through
 * stringList. When reading, stringList checks a list's count against the bytes left before it
 * allocates; when writing, it refuses a list whose length differs from its count. Fields added in
 * later versions are walked only when the file's version has them. BIC_Race rebuilds a mask of
 * taken unique colours each time a section is read, ORing in one bit per record through
 * afterRecordRead.
 */
#pragma once

#include <stdexcept>
#include <utility>

#include "scenario/bic_section.h"

namespace vorn {

// A counted list of fixed-size strings (city names, leader names): `count` strings of `size` bytes.
template <class IO>
void stringList(IO& f, std::vector<ByteString>& values, int32_t count, int32_t size, const char* name) {
    // Reading checks the count before anything is allocated, so a corrupt count fails on the
    // stream instead of asking for a huge list.
    if constexpr (IO::reading) {
        if (count < 0) f.s.fail("negative count " + std::to_string(count));
        // The product is taken in 64 bits because a count near 2^31 times 32 bytes overflows
        // int32. Example: 10 names of 24 bytes need 240 bytes.
        if (int64_t(count) * size > f.s.available())
            f.s.fail("count " + std::to_string(count) + " needs more bytes than the record holds");
        // Each entry gets `size` bytes, so that f(v) reads exactly that many bytes for it.
        values.assign(size_t(count), ByteString(size));
    } else if (count < 0 || values.size() != size_t(count)) {
        throw std::logic_error("a list's length differs from its count field");
    }
    for (ByteString& v : values) f(v, name);
}

// Bit of a unique colour in the used-colours mask: 31 and negative colours share the sign bit, a
// colour above 31 takes every bit.
constexpr uint32_t uniqueColorBit(int32_t color) {
    if (color > 31) return 0xFFFFFFFFu;
    if (color < 0 || color == 31) return 0x80000000u;
    // Only colours 0 to 30 get here, so the shift stays in range. Example: colour 5 gives 0x20.
    return 1u << color;
}

// RACE: civilizations with their leader, names, art and AI preferences.
struct BIC_RaceStructure : BicRecord {
    static constexpr const char* kTag = "RACE";
    static constexpr const char* kDisplayName = "Civilizations";

    int32_t NumCityNames = 0;
    std::vector<ByteString> CityName;  // 24 bytes each
    int32_t NumLeaderNames = 0;
    std::vector<ByteString> Leaders;  // military leader names, 32 bytes each
    ByteString Ruler{32};
    ByteString LeaderTitle{24};
    ByteString ID{32};
    ByteString Adjective{40};
    ByteString Name{40};
    ByteString Noun{40};
    // Each of the four strings is sized to 260 bytes, so the reader takes 260 bytes per era.
    std::array<ByteString, 4> ForwardLeaderAnimation = fixedStrings<4>(260);  // one per era
    std::array<ByteString, 4> ReverseLeaderAnimation = fixedStrings<4>(260);
    int32_t CultureID = 0;
    int32_t LeaderGender = 0;
    int32_t CivGender = 0;
    int32_t AggressionLevel = 0;
    int32_t Counter = 0;
    int32_t ShunnedGovt = 0;
    int32_t FavoriteGovt = 0;
    int32_t DefaultColor = 0;
    int32_t UniqueColor = 0;
    std::array<int32_t, 4> StartTech{};
    int32_t abilities = 0;
    int32_t Guvenorsettings = 0;
    int32_t BuildNever = 0;
    int32_t BuildOften = 0;
    int32_t Plural = 0;
    int32_t KingUnit = 0;
    int32_t Flavors = 0;
    int32_t RACEUnknown2 = 0;
    int32_t DiplomacyTextIndex = 0;
    int32_t numScientificLeaders = 0;
    std::vector<ByteString> szScientificLeaders;  // 32 bytes each

    template <class IO>
    void io(IO& f) {
        f(NumCityNames, "NumCityNames");
        // The count must be walked before its list, because reading sizes the list from
        // NumCityNames.
        stringList(f, CityName, NumCityNames, 24, "CityName");
        f(NumLeaderNames, "NumLeaderNames");
        stringList(f, Leaders, NumLeaderNames, 32, "Leaders");
        f(Ruler, "Ruler");
        f(LeaderTitle, "LeaderTitle");
        f(ID, "ID");
        f(Adjective, "Adjective");
        f(Name, "Name");
        f(Noun, "Noun");
        // With `used` equal to the array's length, PlainReferences walks the whole array as one
        // field.
        f.indexedBy(ForwardLeaderAnimation, 4, SectionId::ERAS, "ForwardLeaderAnimation");
        f.indexedBy(ReverseLeaderAnimation, 4, SectionId::ERAS, "ReverseLeaderAnimation");
        f(CultureID, "CultureID");
        f(LeaderGender, "LeaderGender");
        f(CivGender, "CivGender");
        f(AggressionLevel, "AggressionLevel");
        f(Counter, "Counter");
        f.ref(ShunnedGovt, SectionId::GOVT, "ShunnedGovt");
        f.ref(FavoriteGovt, SectionId::GOVT, "FavoriteGovt");
        f(DefaultColor, "DefaultColor");
        f(UniqueColor, "UniqueColor");
        f.ref(StartTech, SectionId::TECH, "StartTech");
        f(abilities, "abilities");
        f(Guvenorsettings, "Guvenorsettings");
        f(BuildNever, "BuildNever");
        f(BuildOften, "BuildOften");
        f(Plural, "Plural");
        // KingUnit exists only from kV11_10, and the fields below it only from kV12_00. Older
        // files neither read nor write them.
        if (f.version >= kV11_10) {
            f.ref(KingUnit, SectionId::PRTO, "KingUnit");
            if (f.version >= kV12_00) {
                f(Flavors, "Flavors");
                f(RACEUnknown2, "RACEUnknown2");
                f(DiplomacyTextIndex, "DiplomacyTextIndex");
                f(numScientificLeaders, "numScientificLeaders");
                stringList(f, szScientificLeaders, numScientificLeaders, 32, "szScientificLeaders");
            }
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

class BIC_Race : public BicCollection<BIC_RaceStructure> {
public:
    // Unique colours taken by the civilizations read (uniqueColorBit of each UniqueColor); set anew by
    // every read of the section.
    uint32_t UsedUniqueColors = 0;

    bool deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) override {
        // Clearing the mask first makes every read start from zero. The old value is kept so that
        // it can be restored.
        uint32_t before = std::exchange(UsedUniqueColors, 0);
        if (BicCollection::deserialize(s, version, diag)) return true;
        UsedUniqueColors = before;  // not this section: nothing was read
        return false;
    }

protected:
    // Colours 31 and -1 set the same bit, so two such civilizations cannot be told apart in the
    // mask.
    void afterRecordRead(BIC_RaceStructure& r) override { UsedUniqueColors |= uniqueColorBit(r.UniqueColor); }
};

}  // namespace vorn

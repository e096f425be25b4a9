/*
 * Declares the sections of one saved city and how each is read or written through a generic IO
 * object. Each section's io calls f(field, name) in file order, so the order of those calls is the
 * byte layout. SAVE_City::io chains the parts. The citizen list and the building history keep
 * their counts inside their section header and read their records after it. Later save versions
 * append a founding date and then a run of bytes, two "CTPG" sections and a final "CITY".
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/byte_string.h"
#include "savegame/date.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"
#include "scenario/city.h"

namespace vorn {

// What a city is building: ConstructType / BuildType.
inline constexpr int32_t kBuildBuilding = 1;
inline constexpr int32_t kBuildUnit = 2;

// First "CITY" part. Owner alone goes through f.slot rather than f.
struct SAVE_City_CITY1 {
    static constexpr const char* kTag = "CITY";
    int32_t ID = 0;
    int16_t X = 0;
    int16_t Y = 0;
    uint8_t Owner = 0;  // the owning player slot
    // Together with the one-byte Owner these fill four bytes, so Maintenance starts on a four-byte
    // boundary.
    std::array<uint8_t, 3> Filler1{};
    int32_t Maintenance = 0;
    int32_t CityFlags = 0;
    int32_t GovernorSettings = 0;
    std::array<int32_t, 2> Unknown1{};
    int32_t TotalFood = 0;
    int32_t ShieldsCollected = 0;
    int32_t Pollution = 0;
    int32_t ConstructID = 0;
    // Paired with ConstructID, this holds kBuildBuilding or kBuildUnit and says which table
    // ConstructID indexes. info() copies both as BuildType and BuildID.
    int32_t ConstructType = 0;
    int32_t FoundYear = 0;
    int32_t Unknown2 = 0;
    int32_t Influence = 0;
    int32_t MilitaryPolice = 0;
    int32_t LuxConnectedCount = 0;
    int32_t LuxConnectedBits = 0;
    int32_t Unknown3 = 0;
    int32_t DraftUnhappyTurnsLeft = 0;
    std::array<int32_t, 13> Unknown4{};
    // Not listed in io, so it is never one of the named fields, but the defaulted operator== still
    // compares it.
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(ID, "ID");
        f(X, "X");
        f(Y, "Y");
        f.slot(Owner, "Owner");
        f(Filler1, "Filler1");
        f(Maintenance, "Maintenance");
        f(CityFlags, "CityFlags");
        f(GovernorSettings, "GovernorSettings");
        f(Unknown1, "Unknown1");
        f(TotalFood, "TotalFood");
        f(ShieldsCollected, "ShieldsCollected");
        f(Pollution, "Pollution");
        f(ConstructID, "ConstructID");
        f(ConstructType, "ConstructType");
        f(FoundYear, "FoundYear");
        f(Unknown2, "Unknown2");
        f(Influence, "Influence");
        f(MilitaryPolice, "MilitaryPolice");
        f(LuxConnectedCount, "LuxConnectedCount");
        f(LuxConnectedBits, "LuxConnectedBits");
        f(Unknown3, "Unknown3");
        f(DraftUnhappyTurnsLeft, "DraftUnhappyTurnsLeft");
        f(Unknown4, "Unknown4");
    }
    // Member-wise, so two parts differ if even Filler1, an Unknown field or Extra differs.
    bool operator==(const SAVE_City_CITY1&) const = default;
};

// Second "CITY" part: only unnamed values, carried through io as they are.
struct SAVE_City_CITY2 {
    static constexpr const char* kTag = "CITY";
    int32_t Unknown1 = 0;
    int16_t Unknown2 = 0;
    int16_t Unknown3 = 0;
    uint8_t Unknown4 = 0;
    std::array<uint8_t, 7> Unknown5{};
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
        f(Unknown3, "Unknown3");
        f(Unknown4, "Unknown4");
        f(Unknown5, "Unknown5");
    }
    bool operator==(const SAVE_City_CITY2&) const = default;
};

struct SAVE_City_CITY3 {
    static constexpr const char* kTag = "CITY";
    std::array<int32_t, 9> Unknown1{};
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
    }
    bool operator==(const SAVE_City_CITY3&) const = default;
};

struct SAVE_City_CITY4 {
    static constexpr const char* kTag = "CITY";
    int32_t CulturePerTurn = 0;
    // Indexed by Part1.Owner in SAVE_City::info.
    std::array<int32_t, 32> TotalCulture{};  // per player slot
    std::array<int32_t, 2> Unknown1{};
    int32_t FoodPerTurn = 0;
    int32_t ShieldsPerTurn = 0;
    int32_t CommencePerTurn = 0;
    int32_t Unknown2 = 0;
    std::array<int32_t, 2> Unknown3{};  // major 18 on
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(CulturePerTurn, "CulturePerTurn");
        f(TotalCulture, "TotalCulture");
        f(Unknown1, "Unknown1");
        f(FoodPerTurn, "FoodPerTurn");
        f(ShieldsPerTurn, "ShieldsPerTurn");
        f(CommencePerTurn, "CommencePerTurn");
        f(Unknown2, "Unknown2");
        // Present only from kSavePTW on. Reading an older save leaves these at zero and writing
        // one omits them, so the part's length depends on the version.
        if (f.version >= kSavePTW) f(Unknown3, "Unknown3");
    }
    bool operator==(const SAVE_City_CITY4&) const = default;
};

struct SAVE_City_CITY5 {
    static constexpr const char* kTag = "CITY";
    // Fixed 24-byte field; Name() turns it into a std::string through StringValue.
    ByteString Name{24};
    int32_t QueueSlotsUsed = 0;
    std::array<int32_t, 9> QueueBuildID{};
    std::array<int32_t, 9> QueueBuildType{};
    int32_t FoodEatenPerTurn = 0;
    int32_t ShieldsWastedPerTurn = 0;
    int32_t GoldCorruptPerTurn = 0;
    int32_t ExcessFoodPerTurn = 0;
    int32_t UnwastedShieldsPerTurn = 0;
    int32_t CommercePerTurn = 0;
    int32_t LuxuryCommercePerTurn = 0;
    int32_t ScienceCommercePerTurn = 0;
    int32_t TreasuryCommercePerTurn = 0;
    int32_t LuxuryFromSpecialists = 0;
    int32_t ScienceFromSpecialists = 0;
    int32_t GoldFromSpecialists = 0;
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(QueueSlotsUsed, "QueueSlotsUsed");
        // The file interleaves the queue as ID, type, ID, type across all nine slots, whatever
        // QueueSlotsUsed holds, even though memory keeps two separate arrays.
        for (size_t i = 0; i < QueueBuildID.size(); ++i) {
            f(QueueBuildID[i], "QueueBuildID");
            f(QueueBuildType[i], "QueueBuildType");
        }
        f(FoodEatenPerTurn, "FoodEatenPerTurn");
        f(ShieldsWastedPerTurn, "ShieldsWastedPerTurn");
        f(GoldCorruptPerTurn, "GoldCorruptPerTurn");
        f(ExcessFoodPerTurn, "ExcessFoodPerTurn");
        f(UnwastedShieldsPerTurn, "UnwastedShieldsPerTurn");
        f(CommercePerTurn, "CommercePerTurn");
        f(LuxuryCommercePerTurn, "LuxuryCommercePerTurn");
        f(ScienceCommercePerTurn, "ScienceCommercePerTurn");
        f(TreasuryCommercePerTurn, "TreasuryCommercePerTurn");
        f(LuxuryFromSpecialists, "LuxuryFromSpecialists");
        f(ScienceFromSpecialists, "ScienceFromSpecialists");
        f(GoldFromSpecialists, "GoldFromSpecialists");
    }
    bool operator==(const SAVE_City_CITY5&) const = default;
};

// CTZN: one citizen of a city.
struct SAVE_City_Citizens_Citizen {
    static constexpr const char* kTag = "CTZN";
    uint8_t Unknown1 = 0;
    uint8_t CityTileWorked = 0;
    // Fixed 262 bytes, which with the two bytes before and nine int32 fields after makes the 300
    // bytes noted at Extra.
    ByteString Name{262};
    int32_t Group = 0;
    int32_t Gender = 0;
    int32_t BirthDate = 0;
    int32_t CityID = 0;
    int32_t ID = 0;
    int32_t CitizenJob = 0;
    int32_t Nationality = 0;
    int32_t AffectedBy = 0;
    int32_t AffectedSince = 0;
    SectionExtra Extra;  // a new citizen is 300 bytes, which its fields take

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(CityTileWorked, "CityTileWorked");
        f(Name, "Name");
        f(Group, "Group");
        f(Gender, "Gender");
        f(BirthDate, "BirthDate");
        f(CityID, "CityID");
        f(ID, "ID");
        f(CitizenJob, "CitizenJob");
        f(Nationality, "Nationality");
        f(AffectedBy, "AffectedBy");
        f(AffectedSince, "AffectedSince");
    }
    bool operator==(const SAVE_City_Citizens_Citizen&) const = default;
};

// POPD: the citizens; the length covers the two counts, the citizens follow.
class SAVE_City_Citizens {
public:
    static constexpr const char* kTag = "POPD";
    int32_t SpecialistCount = 0;
    std::vector<SAVE_City_Citizens_Citizen> Citizens;  // Count of them
    SectionExtra Extra;

    // Derived from the vector; the stored count exists only as a local inside io.
    int32_t Count() const { return int32_t(Citizens.size()); }
    // Uses at(), so a bad index throws std::out_of_range, where Kill returns false instead.
    SAVE_City_Citizens_Citizen& Citizen(int32_t i) { return Citizens.at(size_t(i)); }
    // Appends a default citizen; the reference is invalidated by the next call that grows the
    // vector.
    SAVE_City_Citizens_Citizen& Add() { return Citizens.emplace_back(); }
    // Removes citizen i; false outside.
    bool Kill(int32_t i);

    // The section, then the citizens. Reading: a citizen that does not read fails the whole section,
    // with the cursor back at "POPD".
    template <class IO>
    bool io(IO& f) {
        // Remembers the position before the section header so a failed citizen record can rewind
        // all the way to the tag.
        size_t at = 0;
        if constexpr (IO::reading) at = f.offset();
        // Seeded from the vector so writing emits the real size; when reading, fields overwrites
        // it with the stored value, which records then uses.
        int32_t count = Count();
        if (!f.section(
                kTag, Extra, [&](auto& g) { fields(g, count); }, "POPD"))
            return false;
        if (f.records(Citizens, count, 8, "CTZN")) return true;
        // Only reading can rewind; a failed write just returns false.
        if constexpr (IO::reading) f.seek(at);
        return false;
    }
    template <class IO>
    void fields(IO& f, int32_t& count) {
        f(SpecialistCount, "SpecialistCount");
        f(count, "Count");
    }
    bool operator==(const SAVE_City_Citizens&) const = default;
};

// BINF: when and by whom each building of the rules was built, and its culture.
class SAVE_City_BuildingInfo {
public:
    static constexpr const char* kTag = "BINF";
    struct Entry {
        int32_t YearBuilt = 0;
        int32_t BuiltBy = 0;
        int32_t Culture = 0;

        template <class IO>
        void io(IO& f) {
            f(YearBuilt, "YearBuilt");
            f(BuiltBy, "BuiltBy");
            f(Culture, "Culture");
        }
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> Entries;  // by building number
    SectionExtra Extra;

    int32_t Count() const { return int32_t(Entries.size()); }
    // Each accessor uses at() and throws for a building number outside Entries.
    int32_t YearBuilt(int32_t b) const { return Entries.at(size_t(b)).YearBuilt; }
    int32_t BuiltBy(int32_t b) const { return Entries.at(size_t(b)).BuiltBy; }
    int32_t Culture(int32_t b) const { return Entries.at(size_t(b)).Culture; }

    // The section, whose length covers the count, then the entries.
    template <class IO>
    bool io(IO& f) {
        // Same count-then-records pattern as SAVE_City_Citizens::io, but nothing rewinds when
        // records fails.
        int32_t count = Count();
        if (!f.section(
                kTag, Extra, [&](auto& g) { g(count, "count"); }, "BINF"))
            return false;
        return f.records(Entries, count, 12, "Entries");
    }
    bool operator==(const SAVE_City_BuildingInfo&) const = default;
};

// BITM: bit i (of byte i / 8, lowest bit first) set when the city has building i.
struct SAVE_City_BuildingBitmask {
    static constexpr const char* kTag = "BITM";
    // 32 bytes times 8 bits give the 256 buildings that Bit and setBit accept.
    std::array<uint8_t, 32> Bits{};
    int32_t Unknown1 = 0;
    int32_t Unknown2 = 0;
    SectionExtra Extra;

    // Out-of-range i yields false without touching Bits; for example, i = 10 reads byte 1 shifted
    // right by 2.
    bool Bit(int32_t i) const { return i >= 0 && i < 256 && (Bits[size_t(i / 8)] >> (i % 8)) & 1; }
    // Ignores i outside 0..255.
    void setBit(int32_t i, bool on);

    template <class IO>
    void io(IO& f) {
        f(Bits, "Bits");
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
    }
    bool operator==(const SAVE_City_BuildingBitmask&) const = default;
};

// Named arrays rather than string literals, because a string literal cannot be a template argument
// to OpaqueSection.
inline constexpr char kCTPGTag[] = "CTPG";
inline constexpr char kCityPartTag[] = "CITY";

// A city: five "CITY" parts, the citizens, the building history and bit mask; from major 18 on its
// founding date; from major 24 on an opaque run up to "CTPG", two "CTPG" sections and one more "CITY".
class SAVE_City {
public:
    // The five parts are declared and read in file order.
    SAVE_City_CITY1 Part1;
    SAVE_City_CITY2 Part2;
    SAVE_City_CITY3 Part3;
    SAVE_City_CITY4 Part4;
    SAVE_City_CITY5 Part5;
    SAVE_City_Citizens Citizens;
    SAVE_City_BuildingInfo BuildingInformation;
    SAVE_City_BuildingBitmask BuildingBuilt;
    SAVE_Date FoundedDate;          // major 18 on
    std::vector<uint8_t> CTPGArea;  // major 24 on, up to the first "CTPG"
    OpaqueSection<kCTPGTag> CTPG1;
    OpaqueSection<kCTPGTag> CTPG2;
    OpaqueSection<kCityPartTag> LastPart;  // the last "CITY"

    int32_t ID() const { return Part1.ID; }
    int32_t X() const { return Part1.X; }
    int32_t Y() const { return Part1.Y; }
    // Widens the one-byte owner slot to int32_t.
    int32_t Owner() const { return Part1.Owner; }
    int32_t Shields() const { return Part1.ShieldsCollected; }
    int32_t Food() const { return Part1.TotalFood; }
    int32_t Founded() const { return Part1.FoundYear; }
    int32_t BuildID() const { return Part1.ConstructID; }
    int32_t BuildType() const { return Part1.ConstructType; }
    int32_t QueuesUsed() const { return Part5.QueueSlotsUsed; }
    std::string Name() const { return Part5.Name.StringValue(); }

    // Reading: false, with the cursor at the section that did not match, when a part is missing.
    template <class IO>
    bool io(IO& f) {
        // The || chain stops at the first failure, leaving every later member with whatever it
        // held before the call.
        if (!f.section(Part1, "CITY1") || !f.section(Part2, "CITY2") || !f.section(Part3, "CITY3") ||
            !f.section(Part4, "CITY4") || !f.section(Part5, "CITY5") || !Citizens.io(f) ||
            !BuildingInformation.io(f) || !f.section(BuildingBuilt, "BITM"))
            return false;
        // Older saves end after the bit mask; FoundedDate and everything after it stay untouched.
        if (f.version < kSavePTW) return true;
        if (!f.section(FoundedDate, "FoundedDate")) return false;
        if (f.version < kSaveC3C) return true;
        // The stop tag is the one CTPG1 expects, so the run ends where that section begins.
        f.area(CTPGArea, {"CTPG"}, "CTPGArea");
        return f.section(CTPG1, "CTPG1") && f.section(CTPG2, "CTPG2") && f.section(LastPart, "LastPart");
    }

    // Flat copy of identity, owner culture, size, built bits and current build; getBICCity builds
    // from it.
    SaveCityInfo info() const;
    // The scenario's record of this city (see SAVE_Map::ExportBIC).
    BIC_CityStructure getBICCity(bool isCapital, int32_t buildingCount,
                                 const std::array<int32_t, 2>& cityLevelPopCap) const;
    bool operator==(const SAVE_City&) const = default;
};

}  // namespace vorn

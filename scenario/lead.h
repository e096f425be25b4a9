/*
 * Declares the LEAD record for a scenario's players and its collection. Each player lists start
 * units (count and prototype pairs) and start techs. io reads and writes them in file order, each
 * list after its count. References to TECH, DIFF, ERAS, GOVT, RACE and PRTO go through f.ref or
 * f.refList, some marked Required or BelongsTo. The last three fields exist only from kV12_00.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// One entry of a player's start units: how many of which unit prototype.
struct LeadStartUnit {
    // Two 32-bit fields, matching the 8-byte entry size passed for StartUnits.
    int32_t StartUnitCount = 0;
    int32_t StartUnitID = 0;

    template <class IO>
    void io(IO& f) {
        f(StartUnitCount, "StartUnitCount");
        // A start unit of a removed type is dropped rather than left naming no unit.
        f.ref(StartUnitID, SectionId::PRTO, "StartUnitID", Ref::BelongsTo);
    }
    // Compares both count and unit type.
    bool operator==(const LeadStartUnit&) const = default;
};

// LEAD: the players of a scenario.
struct BIC_PlayerStructure : BicRecord {
    static constexpr const char* kTag = "LEAD";
    static constexpr const char* kDisplayName = "Players";

    int32_t UseCustomCivData = 0;
    int32_t IsHumanPlayer = 0;
    ByteString LeaderName{32};
    int32_t LEADUnknown1 = 0;
    int32_t LEADUnknown2 = 0;
    // Must equal the number of StartUnits entries; io uses it as the count when reading the list.
    int32_t NumStartUnits = 0;
    std::vector<LeadStartUnit> StartUnits;
    int32_t Gender = 0;
    int32_t NumStartTech = 0;
    std::vector<int32_t> StartTech;
    int32_t Difficulty = 0;
    int32_t InitEra = 0;
    int32_t StartCash = 0;
    int32_t Government = 0;
    int32_t Civ = 0;
    int32_t Color = 0;
    int32_t SkipFirstTurn = 0;
    int32_t LEADUnknown3 = 0;
    // One byte in the file, unlike the 32-bit fields around it.
    uint8_t bStartEmbassies = 0;

    // These accessors throw std::out_of_range for an index past StartUnits.
    int32_t StartUnitCount(int i) const { return StartUnits.at(size_t(i)).StartUnitCount; }
    int32_t StartUnitID(int i) const { return StartUnits.at(size_t(i)).StartUnitID; }

    template <class IO>
    void io(IO& f) {
        f(UseCustomCivData, "UseCustomCivData");
        f(IsHumanPlayer, "IsHumanPlayer");
        f(LeaderName, "LeaderName");
        f(LEADUnknown1, "LEADUnknown1");
        f(LEADUnknown2, "LEADUnknown2");
        f(NumStartUnits, "NumStartUnits");
        // Entries are 8 bytes each, and their number comes from NumStartUnits read just before.
        f.records(StartUnits, NumStartUnits, 8, "StartUnits");
        f(Gender, "Gender");
        f(NumStartTech, "NumStartTech");
        // Each entry is a TECH index, and NumStartTech gives their number.
        f.refList(StartTech, NumStartTech, SectionId::TECH, "StartTech");
        // Negative values are the game's own choices (-2 the default difficulty, -3 any civilization).
        f.ref(Difficulty, SectionId::DIFF, "Difficulty", Ref::Required);
        f.ref(InitEra, SectionId::ERAS, "InitEra", Ref::Required);
        f(StartCash, "StartCash");
        f.ref(Government, SectionId::GOVT, "Government", Ref::Required);
        f.ref(Civ, SectionId::RACE, "Civ", Ref::Required);
        f(Color, "Color");
        // Files before kV12_00 stop at Color.
        if (f.version >= kV12_00) {
            f(SkipFirstTurn, "SkipFirstTurn");
            f(LEADUnknown3, "LEADUnknown3");
            f(bStartEmbassies, "bStartEmbassies");
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

class BIC_Player : public BicCollection<BIC_PlayerStructure> {};

}  // namespace vorn

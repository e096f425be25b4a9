/*
 * Declares the RULE record, the one record of general rules in a scenario, and the order its
 * fields take in the file. The io template hands each member in turn to a visitor `f`, which may
 * read, write or list it. Each count is visited before the list it sizes, and each reference names
 * the section it indexes. Fields after CuntureExpansionRate are visited only from certain format
 * versions on. BIC_Rules is the collection that holds the record.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// The name of one culture level, a 64-byte string of its own in the RULE record.
struct RuleCultureLevel {
    // Built with a width of 64, so each culture level name takes exactly 64 bytes.
    ByteString Name{64};

    template <class IO>
    void io(IO& f) {
        f(Name, "CultureLevel");
    }
    bool operator==(const RuleCultureLevel&) const = default;
};

// RULE: the general rules; a file has one record.
struct BIC_RulesStructure : BicRecord {
    static constexpr const char* kTag = "RULE";
    static constexpr const char* kDisplayName = "Rules";

    // Exactly three names, each a 32-byte string from fixedStrings; the array's size is what fixes
    // the count io visits.
    std::array<ByteString, 3> CityLevelName = fixedStrings<3>(32);
    // Count of SpaceShipPartsNeeded; io visits it first and passes it to f.list, so the two must
    // be kept equal when either is edited.
    int32_t numSpaceShipParts = 0;
    std::vector<int32_t> SpaceShipPartsNeeded;
    int32_t AdvancedBarbarian = 0;
    int32_t BasicBarbarian = 0;
    int32_t BarbarianSea = 0;
    int32_t CitiesPerArmy = 0;
    int32_t DisorderToRiotChance = 0;
    int32_t TurnsMoodAffectedPerDraft = 0;
    int32_t ShiledPerWealthGold = 0;
    int32_t FortressDefenseBonus = 0;
    int32_t CitizensAffectedPerHappyFace = 0;
    int32_t Unknown1 = 0;
    int32_t Unknown2 = 0;
    int32_t ShildsFromForest = 0;
    int32_t ShildCost = 0;
    int32_t ShildsPerPop = 0;
    int32_t DefaultDIFF = 0;
    int32_t BattleCreatedUnit = 0;
    int32_t ArmyUnit = 0;
    int32_t BombardDefenseBuilding = 0;
    int32_t BombardDefenseCitizen = 0;
    int32_t ResourceThatReplacesHuts = 0;
    int32_t ChanceOfSuccessInterceptMission = 0;
    int32_t ChanceOfSuccessInterceptMissionVSStealth = 0;
    int32_t StartGold = 0;
    int32_t Unknown3 = 0;
    int32_t CitizenEat = 0;
    int32_t RiverDefenseBonus = 0;
    int32_t TurnsMoodAffectedPerHurryCitizen = 0;
    int32_t ScoutUnit = 0;
    int32_t CapturedPopUnit = 0;
    int32_t RoadMultiplier = 0;
    // Two PRTO references, handed to f.ref as one array.
    std::array<int32_t, 2> FreeUnit{};
    int32_t MinPopWLTKD = 0;
    std::array<int32_t, 3> CityLevelDefenseBonus{};
    std::array<int32_t, 2> CityLevelPopCap{};
    int32_t Unknown4 = 0;
    int32_t FortifiedDefenseBonus = 0;
    // Count of CultureLevels, visited before indexedBy uses it to size the list.
    int32_t NumCultureLevels = 0;
    std::vector<RuleCultureLevel> CultureLevels;  // the name of each culture level
    int32_t CuntureExpansionRate = 0;
    int32_t BorderFactor = 0;
    int32_t FutureTechCost = 0;
    int32_t GADuration = 0;
    int32_t MaxResearchTime = 0;
    int32_t MinResearchTime = 0;
    int32_t FlagUnit = 0;
    int32_t UpgradeCost = 0;

    // Uses at(), so an index outside the list throws std::out_of_range; a negative `i` becomes a
    // huge size_t and throws as well.
    ByteString& CultureLevel(int i) { return CultureLevels.at(size_t(i)).Name; }
    const ByteString& CultureLevel(int i) const { return CultureLevels.at(size_t(i)).Name; }

    template <class IO>
    void io(IO& f) {
        f(CityLevelName, "CityLevelName");
        f(numSpaceShipParts, "numSpaceShipParts");
        // Comes right after the count because the list's length in the file is that count; the
        // visit order is the file order.
        f.list(SpaceShipPartsNeeded, numSpaceShipParts, "SpaceShipPartsNeeded");
        // f.ref marks the value as a record index into the PRTO section, unlike the plain f calls.
        f.ref(AdvancedBarbarian, SectionId::PRTO, "AdvancedBarbarian");
        f.ref(BasicBarbarian, SectionId::PRTO, "BasicBarbarian");
        f.ref(BarbarianSea, SectionId::PRTO, "BarbarianSea");
        f(CitiesPerArmy, "CitiesPerArmy");
        f(DisorderToRiotChance, "DisorderToRiotChance");
        f(TurnsMoodAffectedPerDraft, "TurnsMoodAffectedPerDraft");
        f(ShiledPerWealthGold, "ShiledPerWealthGold");
        f(FortressDefenseBonus, "FortressDefenseBonus");
        f(CitizensAffectedPerHappyFace, "CitizensAffectedPerHappyFace");
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
        f(ShildsFromForest, "ShildsFromForest");
        f(ShildCost, "ShildCost");
        f(ShildsPerPop, "ShildsPerPop");
        // The only reference in this record marked Ref::Required.
        f.ref(DefaultDIFF, SectionId::DIFF, "DefaultDIFF", Ref::Required);
        f.ref(BattleCreatedUnit, SectionId::PRTO, "BattleCreatedUnit");
        f.ref(ArmyUnit, SectionId::PRTO, "ArmyUnit");
        f(BombardDefenseBuilding, "BombardDefenseBuilding");
        f(BombardDefenseCitizen, "BombardDefenseCitizen");
        f.ref(ResourceThatReplacesHuts, SectionId::GOOD, "ResourceThatReplacesHuts");
        f(ChanceOfSuccessInterceptMission, "ChanceOfSuccessInterceptMission");
        f(ChanceOfSuccessInterceptMissionVSStealth, "ChanceOfSuccessInterceptMissionVSStealth");
        f(StartGold, "StartGold");
        f(Unknown3, "Unknown3");
        f(CitizenEat, "CitizenEat");
        f(RiverDefenseBonus, "RiverDefenseBonus");
        f(TurnsMoodAffectedPerHurryCitizen, "TurnsMoodAffectedPerHurryCitizen");
        f.ref(ScoutUnit, SectionId::PRTO, "ScoutUnit");
        f.ref(CapturedPopUnit, SectionId::PRTO, "CapturedPopUnit");
        f(RoadMultiplier, "RoadMultiplier");
        f.ref(FreeUnit, SectionId::PRTO, "FreeUnit");
        f(MinPopWLTKD, "MinPopWLTKD");
        f(CityLevelDefenseBonus, "CityLevelDefenseBonus");
        f(CityLevelPopCap, "CityLevelPopCap");
        f(Unknown4, "Unknown4");
        f(FortifiedDefenseBonus, "FortifiedDefenseBonus");
        f(NumCultureLevels, "NumCultureLevels");
        // A list of NumCultureLevels names, each 64 bytes wide, whose positions line up with the
        // records of the CULT section.
        f.indexedBy(CultureLevels, NumCultureLevels, 64, SectionId::CULT, "CultureLevel");
        f(CuntureExpansionRate, "CuntureExpansionRate");
        // A file older than kV2_10 ends after CuntureExpansionRate; the fields below are then not
        // visited and keep their current values.
        if (f.version >= kV2_10) {
            f(BorderFactor, "BorderFactor");
            f(FutureTechCost, "FutureTechCost");
            f(GADuration, "GADuration");
            f(MaxResearchTime, "MaxResearchTime");
            f(MinResearchTime, "MinResearchTime");
            if (f.version >= kV11_18) {
                f.ref(FlagUnit, SectionId::PRTO, "FlagUnit");
                // Reached only when all three version checks pass, since each one is nested in the
                // one before.
                if (f.version >= kV12_00) f(UpgradeCost, "UpgradeCost");
            }
        }
    }
    // Logs, with the RULE prefix, the `left` bytes of a record that io did not account for.
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in RULE section: ", left);
    }
};

// Adds nothing to BicCollection; it names the collection of RULE records.
class BIC_Rules : public BicCollection<BIC_RulesStructure> {};

}  // namespace vorn

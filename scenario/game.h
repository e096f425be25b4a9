/*
 * The GAME section: one record of scenario properties and its collection. io grows with the
 * version. Every file has the fields up to Rules, and files from kV11_18 add timing and search
 * folders. After that comes either the large kV12_00 block of victory, alliance, plague and flag
 * settings, with multiplayer times from kV12_07, or a single MapVisible Long from kV11_19.
 * NumPlayableCivs sizes both PlayableCiv and AllianceID.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// GAME: scenario properties: playable civilizations, victory conditions, time scale, search folders,
// alliances, plague and multiplayer timing.
struct BIC_GameStructure : BicRecord {
    static constexpr const char* kTag = "GAME";
    static constexpr const char* kDisplayName = "Scenario Properties";

    int32_t UseDefaultRules = 0;
    int32_t UseDefaultVictoryConditions = 0;
    int32_t NumPlayableCivs = 0;
    std::vector<int32_t> PlayableCiv;  // the civilizations a player may choose
    int32_t Rules = 0;
    int32_t PlaceCaptureUnits = 0;
    int32_t AutoPlaceKings = 0;
    int32_t AutoPlaceVictoryLocations = 0;
    int32_t DebugMode = 0;
    int32_t TimeLimit = 0;
    int32_t BaseTimeUnit = 0;
    int32_t StartMonth = 0;
    int32_t StartWeek = 0;
    int32_t StartYear = 0;
    int32_t MinuteLimit = 0;
    int32_t TurnLimit = 0;
    // Seven fixed entries each, written as whole arrays with no count.
    std::array<int32_t, 7> NumTurns{};
    std::array<int32_t, 7> TurnLengths{};
    // A fixed 5200-byte string, present from kV11_18 on.
    ByteString SearchFolders{5200};
    // Read only from kV12_00, with NumPlayableCivs entries.
    std::vector<int32_t> AllianceID;  // the alliance of each playable civilization
    int32_t lVictoryPointLimit = 0;
    int32_t lCityEliminationCount = 0;
    int32_t lOneCityCulture = 0;
    int32_t lAllCitiesCulture = 0;
    int32_t lDominationTerrain = 0;
    int32_t lDominationPopulation = 0;
    int32_t lWonderCost = 0;
    int32_t lDefeatingOppsinfUnitCost = 0;
    int32_t lAdvancementCost = 0;
    int32_t lCityConquestPopulation = 0;
    int32_t lVPScoring = 0;
    int32_t lCaptureSpecialUnit = 0;
    int32_t GAMEUnknown1 = 0;
    uint8_t GAMEUnknown2 = 0;
    // Five fixed 256-byte strings, matching the five rows of AllianceWarTable.
    std::array<ByteString, 5> AllianceName = fixedStrings<5>(256);
    std::array<int32_t, 25> AllianceWarTable{};  // element (i, j) at j * 5 + i
    int32_t lAllianceVictoryType = 0;
    ByteString PlaugeName{260};
    uint8_t bPermitPlauges = 0;
    int32_t lPlaugeEarliestStart = 0;
    int32_t lPlaugeVariance = 0;
    int32_t lPlaugeDuration = 0;
    int32_t lPlaugeStrength = 0;
    int32_t lPlaugeGracePeriod = 0;
    int32_t lPlaugeMaxOccurance = 0;
    int32_t GAMEUnknown4 = 0;
    ByteString GAMEUnknown5{260};
    int32_t lRespawnFlagUnits = 0;
    uint8_t bCaptureAnyFlag = 0;
    int32_t lGoldCapture = 0;
    // A one-byte flag of the kV12_00 block; MapVisible below is a separate Long read only for
    // kV11_19 files below kV12_00.
    uint8_t bMapVisible = 0;
    uint8_t bRetainCulture = 0;
    int32_t GAMEUnknown6 = 0;
    int32_t lEruptionPeriod = 0;
    int32_t lMPBaseTime = 0;
    int32_t lMPCityTime = 0;
    int32_t lMPUnitTime = 0;
    int32_t MapVisible = 0;

    // Indexes j * 5 + i into the 25-entry table, checked by at(): AllianceWar(2, 3) is element 17,
    // and an index past 24 throws std::out_of_range.
    int32_t& AllianceWar(int i, int j) { return AllianceWarTable.at(size_t(j * 5 + i)); }
    // The const form returns the entry by value, with the same bounds check.
    int32_t AllianceWar(int i, int j) const { return AllianceWarTable.at(size_t(j * 5 + i)); }

    template <class IO>
    void io(IO& f) {
        f(UseDefaultRules, "UseDefaultRules");
        f(UseDefaultVictoryConditions, "UseDefaultVictoryConditions");
        // Must precede PlayableCiv and, in newer files, AllianceID, because both lists take their
        // length from it.
        f(NumPlayableCivs, "NumPlayableCivs");
        // Each entry is an index into RACE.
        f.refList(PlayableCiv, NumPlayableCivs, SectionId::RACE, "PlayableCiv");
        f(Rules, "Rules");
        // Files before kV11_18 end the record at Rules; every field declared after it keeps its
        // default.
        if (f.version < kV11_18) return;
        f(PlaceCaptureUnits, "PlaceCaptureUnits");
        f(AutoPlaceKings, "AutoPlaceKings");
        f(AutoPlaceVictoryLocations, "AutoPlaceVictoryLocations");
        f(DebugMode, "DebugMode");
        f(TimeLimit, "TimeLimit");
        f(BaseTimeUnit, "BaseTimeUnit");
        f(StartMonth, "StartMonth");
        f(StartWeek, "StartWeek");
        f(StartYear, "StartYear");
        f(MinuteLimit, "MinuteLimit");
        f(TurnLimit, "TurnLimit");
        f(NumTurns, "NumTurns");
        f(TurnLengths, "TurnLengths");
        f(SearchFolders, "SearchFolders");
        // Cases by version: kV12_00 and later read this block, kV11_19 up to kV12_00 read only
        // MapVisible, and kV11_18 reads neither and stops after SearchFolders.
        if (f.version >= kV12_00) {
            // Shares its count with PlayableCiv: a civilization that leaves takes its alliance along.
            f.list(AllianceID, NumPlayableCivs, "AllianceID");
            f(lVictoryPointLimit, "lVictoryPointLimit");
            f(lCityEliminationCount, "lCityEliminationCount");
            f(lOneCityCulture, "lOneCityCulture");
            f(lAllCitiesCulture, "lAllCitiesCulture");
            f(lDominationTerrain, "lDominationTerrain");
            f(lDominationPopulation, "lDominationPopulation");
            f(lWonderCost, "lWonderCost");
            f(lDefeatingOppsinfUnitCost, "lDefeatingOppsinfUnitCost");
            f(lAdvancementCost, "lAdvancementCost");
            f(lCityConquestPopulation, "lCityConquestPopulation");
            f(lVPScoring, "lVPScoring");
            f(lCaptureSpecialUnit, "lCaptureSpecialUnit");
            f(GAMEUnknown1, "GAMEUnknown1");
            f(GAMEUnknown2, "GAMEUnknown2");
            f(AllianceName, "AllianceName");
            // Read as 25 Longs, in the j * 5 + i order that AllianceWar uses.
            f(AllianceWarTable, "AllianceWarTable");
            f(lAllianceVictoryType, "lAllianceVictoryType");
            f(PlaugeName, "PlaugeName");
            f(bPermitPlauges, "bPermitPlauges");
            f(lPlaugeEarliestStart, "lPlaugeEarliestStart");
            f(lPlaugeVariance, "lPlaugeVariance");
            f(lPlaugeDuration, "lPlaugeDuration");
            f(lPlaugeStrength, "lPlaugeStrength");
            f(lPlaugeGracePeriod, "lPlaugeGracePeriod");
            f(lPlaugeMaxOccurance, "lPlaugeMaxOccurance");
            f(GAMEUnknown4, "GAMEUnknown4");
            f(GAMEUnknown5, "GAMEUnknown5");
            f(lRespawnFlagUnits, "lRespawnFlagUnits");
            f(bCaptureAnyFlag, "bCaptureAnyFlag");
            f(lGoldCapture, "lGoldCapture");
            f(bMapVisible, "bMapVisible");
            f(bRetainCulture, "bRetainCulture");
            f(GAMEUnknown6, "GAMEUnknown6");
            f(lEruptionPeriod, "lEruptionPeriod");
            // Only files from kV12_07 carry the three multiplayer timings; earlier files leave
            // them at 0.
            if (f.version >= kV12_07) {
                f(lMPBaseTime, "lMPBaseTime");
                f(lMPCityTime, "lMPCityTime");
                f(lMPUnitTime, "lMPUnitTime");
            }
        } else if (f.version >= kV11_19) {
            f(MapVisible, "MapVisible");
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in GAME section: ", left); }
};

class BIC_Game : public BicCollection<BIC_GameStructure> {};

}  // namespace vorn

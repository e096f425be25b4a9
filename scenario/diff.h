/*
 * A difficulty level record of DIFF and its collection. io handles Name and BornContent for every
 * version and appends groups of Longs as the version rises.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// DIFF: difficulty levels.
struct BIC_DifficultyStructure : BicRecord {
    static constexpr const char* kTag = "DIFF";
    static constexpr const char* kDisplayName = "Difficulty Levels";

    ByteString Name{64};
    int32_t BornContent = 0;
    int32_t AIMaxGovtTransitionTime = 0;
    int32_t ExtraAIDefensiveUnits = 0;
    int32_t ExtraAIOffensiveUnits = 0;
    int32_t ExtraAIStartUnit1 = 0;
    int32_t ExtraAIStartUnit2 = 0;
    int32_t AIAdditionalFreeSupport = 0;
    int32_t AIBonusPerCity = 0;
    int32_t AttackBonusAgainstBarbarians = 0;
    int32_t AICostFactor = 0;
    int32_t PercentageOfOptimalCities = 0;
    int32_t AI2AITradeRate = 0;
    int32_t Corruption = 0;
    int32_t MilitaryLAW = 0;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(BornContent, "BornContent");
        // The groups nest, so each needs the one before: kV2_10 adds ten Longs, kV3_07 adds two
        // more and kV11_18 adds MilitaryLAW. A kV3_07 file thus has 12 Longs after BornContent and
        // a kV11_18 file has 13; fields that are skipped keep 0.
        if (f.version >= kV2_10) {
            f(AIMaxGovtTransitionTime, "AIMaxGovtTransitionTime");
            f(ExtraAIDefensiveUnits, "ExtraAIDefensiveUnits");
            f(ExtraAIOffensiveUnits, "ExtraAIOffensiveUnits");
            f(ExtraAIStartUnit1, "ExtraAIStartUnit1");
            f(ExtraAIStartUnit2, "ExtraAIStartUnit2");
            f(AIAdditionalFreeSupport, "AIAdditionalFreeSupport");
            f(AIBonusPerCity, "AIBonusPerCity");
            f(AttackBonusAgainstBarbarians, "AttackBonusAgainstBarbarians");
            f(AICostFactor, "AICostFactor");
            f(PercentageOfOptimalCities, "PercentageOfOptimalCities");
            if (f.version >= kV3_07) {
                f(AI2AITradeRate, "AI2AITradeRate");
                f(Corruption, "Corruption");
                // Inside both earlier checks, so it is reached only when the version is also at
                // least kV3_07.
                if (f.version >= kV11_18) f(MilitaryLAW, "MilitaryLAW");
            }
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in DIFF section: ", left); }
};

class BIC_Difficulty : public BicCollection<BIC_DifficultyStructure> {};

}  // namespace vorn

/*
 * Describes the TERR record and its collection: yields, worker bonuses, placement flags and, from
 * 12.00, landmark values. io walks the fields in file order and nests each later group inside the
 * version test of the group before it. A record of a given version therefore holds every group up
 * to its version and none after it. NumResources is walked before the Resource bits because it
 * gives how many bits follow, and setNumResources keeps the two in step.
 */
#pragma once

#include <algorithm>

#include "scenario/bic_section.h"

namespace vorn {

// TERR: terrain types, their yields and, from Conquests on, their landmark variant.
struct BIC_TerrainStructure : BicRecord {
    static constexpr const char* kTag = "TERR";
    static constexpr const char* kDisplayName = "Terrains";

    int32_t NumResources = 0;  // bits in Resource: one per GOOD record
    BitArray Resource;         // bit i set: resource i may appear on this terrain
    ByteString Name{32};
    ByteString ID{32};
    int32_t irrigationbonus = 0;
    int32_t miningbonus = 0;
    int32_t roadbonus = 0;
    int32_t defensebonus = 0;
    int32_t movecost = 0;
    int32_t Food = 0;
    int32_t Shields = 0;
    int32_t commence = 0;
    int32_t WorkerJob = 0;  // the worker action that changes it (clear forest, ...)
    int32_t pollutioneffect = 0;
    uint8_t AllowCities = 0;
    uint8_t AllowColonies = 0;
    uint8_t Impassable = 0;
    uint8_t ImpassebleByWheeled = 0;
    uint8_t AllowAirfields = 0;
    uint8_t AllowForts = 0;
    uint8_t AllowOutposts = 0;
    uint8_t AllowRadarTowers = 0;
    int32_t TERRUnknown1 = 0;
    uint8_t bLMEnabled = 0;
    int32_t LMFood = 0;
    int32_t LMShields = 0;
    int32_t LMcommence = 0;
    int32_t LMirrigationBonus = 0;
    int32_t LMminingBonus = 0;
    int32_t LMroadBonus = 0;
    int32_t LMmovementCost = 0;
    int32_t LMDefenseBonus = 0;
    ByteString szLMName{32};
    ByteString szLMID{32};
    int32_t TERRUnknown2 = 0;
    int32_t lTerrFlags = 0;
    int32_t lDiseaseStrength = 0;

    // Sets the resource count and resizes the bit list to it; the bits of resources that stay keep
    // their value, new ones are clear.
    void setNumResources(int32_t count) {
        // A negative count becomes 0, so the bit list never gets a negative size;
        // setNumResources(-3) leaves NumResources at 0 and Resource empty.
        NumResources = std::max(count, 0);
        Resource.setSize(NumResources);
    }

    template <class IO>
    void io(IO& f) {
        f(NumResources, "NumResources");
        // The bit count is the NumResources value just walked, and GOOD is named as the section
        // the bits index.
        f.bitsBy(Resource, NumResources, SectionId::GOOD, "Resource");
        f(Name, "Name");
        f(ID, "ID");
        f(irrigationbonus, "irrigationbonus");
        f(miningbonus, "miningbonus");
        f(roadbonus, "roadbonus");
        f(defensebonus, "defensebonus");
        f(movecost, "movecost");
        f(Food, "Food");
        f(Shields, "Shields");
        f(commence, "commence");
        f.ref(WorkerJob, SectionId::TFRM, "WorkerJob");
        f(pollutioneffect, "pollutioneffect");
        // 4.00 itself has neither city nor colony flags; 4.01 has both.
        if (f.version > kV4_00) {
            f(AllowCities, "AllowCities");
            f(AllowColonies, "AllowColonies");
            // Each deeper test holds only when the outer ones hold, so an 11.18 file walks the
            // 4.01, 11.10 and 11.18 groups but none of the landmark fields.
            if (f.version >= kV11_10) {
                f(Impassable, "Impassable");
                f(ImpassebleByWheeled, "ImpassebleByWheeled");
                if (f.version >= kV11_18) {
                    f(AllowAirfields, "AllowAirfields");
                    f(AllowForts, "AllowForts");
                    f(AllowOutposts, "AllowOutposts");
                    f(AllowRadarTowers, "AllowRadarTowers");
                    // Only 12.00 and later carry this group; records of earlier files leave all
                    // these fields at their defaults.
                    if (f.version >= kV12_00) {
                        f(TERRUnknown1, "TERRUnknown1");
                        f(bLMEnabled, "bLMEnabled");
                        f(LMFood, "LMFood");
                        f(LMShields, "LMShields");
                        f(LMcommence, "LMcommence");
                        f(LMirrigationBonus, "LMirrigationBonus");
                        f(LMminingBonus, "LMminingBonus");
                        f(LMroadBonus, "LMroadBonus");
                        f(LMmovementCost, "LMmovementCost");
                        f(LMDefenseBonus, "LMDefenseBonus");
                        f(szLMName, "szLMName");
                        f(szLMID, "szLMID");
                        f(TERRUnknown2, "TERRUnknown2");
                        f(lTerrFlags, "lTerrFlags");
                        f(lDiseaseStrength, "lDiseaseStrength");
                    }
                }
            }
        }
    }
    // Bytes left in a record after its fields go to the shared surplus report under the TERR tag.
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

class BIC_Terrain : public BicCollection<BIC_TerrainStructure> {};

}  // namespace vorn

/*
 * Describes the WMAP map-header record for a generic reader and writer. io hands each field in
 * turn to the visitor f, and that order fixes the field sequence. ResourceOccurence is sized by
 * NumResources, so the count has to be handled before the list. Bytes left after the fields go to
 * reportSurplus. BIC_WorldMap is the collection of these records.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// WMAP: the map header: its size, the resource frequencies and the generator's seed.
struct BIC_WorldMapStructure : BicRecord {
    static constexpr const char* kTag = "WMAP";
    static constexpr const char* kDisplayName = "World Map";

    int32_t NumResources = 0;
    std::vector<int32_t> ResourceOccurence;  // NumResources entries, one per GOOD record
    int32_t numCONT = 0;
    int32_t Height = 0;
    int32_t CivDistance = 0;
    int32_t NumCivs = 0;
    int32_t PercentWater = 0;
    int32_t WMAPUnknown1 = 0;
    int32_t Width = 0;
    std::array<int32_t, 32> WMAPUnknownAreaValue{};
    int32_t MapSeed = 0;
    int32_t flgMapFlags = 0;

    template <class IO>
    void io(IO& f) {
        f(NumResources, "NumResources");
        // The list's length comes from NumResources, which is visited on the line above.
        f.indexedBy(ResourceOccurence, NumResources, SectionId::GOOD, "ResourceOccurence");
        f(numCONT, "numCONT");
        f(Height, "Height");
        f(CivDistance, "CivDistance");
        f(NumCivs, "NumCivs");
        f(PercentWater, "PercentWater");
        f(WMAPUnknown1, "WMAPUnknown1");
        f(Width, "Width");
        f(WMAPUnknownAreaValue, "WMAPUnknownAreaValue");
        f(MapSeed, "MapSeed");
        f(flgMapFlags, "flgMapFlags");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in section: ", left);
    }
};

class BIC_WorldMap : public BicCollection<BIC_WorldMapStructure> {};

}  // namespace vorn

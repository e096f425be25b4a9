#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// CONT: a continent or body of water; tiles name theirs in CONTID.
struct BIC_ContinentStructure : BicRecord {
    static constexpr const char* kTag = "CONT";
    static constexpr const char* kDisplayName = "Continents";
    static constexpr bool kPackedFields = true;

    int32_t Class = 0;  // 0 water, 1 land
    int32_t Size = 0;   // number of tiles

    template <class IO>
    void io(IO& f) {
        f(Class, "Class");
        f(Size, "Size");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in section: ", left);
    }
};

class BIC_Continent : public BicCollection<BIC_ContinentStructure> {
public:
    // Joins the higher of the two continents into the lower: the lower takes both sizes and its
    // tiles, the higher stays in the list with size 0.
    void Merge(int32_t i, int32_t j);
    // Drops the continents from index n on.
    void truncateAt(int32_t n);
    // Orders the continents by Class x m first and Size second, ascending for a positive direction,
    // descending otherwise; the tiles' CONTIDs follow their continents. Made of swaps.
    Edit Sort(int32_t m, int32_t direction = 1);
};

}  // namespace vorn

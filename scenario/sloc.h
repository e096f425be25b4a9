/*
 * Describes the SLOC record, a starting location on the map, and its collection. io walks
 * OwnerType before Starter so that the starter reference can be resolved against the section that
 * owner type names.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// SLOC: a starting location on the map.
struct BIC_StartingLocationStructure : BicRecord {
    static constexpr const char* kTag = "SLOC";
    static constexpr const char* kDisplayName = "Starting Locations";

    int32_t OwnerType = 0;
    int32_t Starter = 0;
    int32_t X = 0;
    int32_t Y = 0;

    template <class IO>
    void io(IO& f) {
        f(OwnerType, "OwnerType");
        // ownerSection turns OwnerType into a section; when it gives kNoSection, Starter is walked
        // as a plain number.
        f.ref(Starter, ownerSection(OwnerType), "Starter", Ref::Required);
        f(X, "X");
        f(Y, "Y");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in SLOC section: ", left);
    }
};

class BIC_StartingLocation : public BicCollection<BIC_StartingLocationStructure> {};

}  // namespace vorn

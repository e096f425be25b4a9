/*
 * An espionage mission record of ESPN and its collection; io visits its strings and Longs in file
 * order.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// ESPN: espionage and diplomatic missions.
struct BIC_EspionageStructure : BicRecord {
    static constexpr const char* kTag = "ESPN";
    static constexpr const char* kDisplayName = "Espionage";

    ByteString Description{128};
    ByteString Name{64};
    ByteString ID{32};
    int32_t PerformedBy = 0;
    int32_t BaseCost = 0;

    template <class IO>
    void io(IO& f) {
        f(Description, "Description");
        f(Name, "Name");
        f(ID, "ID");
        f(PerformedBy, "PerformedBy");
        // Files before kV2_10 end the record after PerformedBy, leaving BaseCost at 0.
        if (f.version >= kV2_10) f(BaseCost, "BaseCost");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in section: ", left); }
};

class BIC_Espionage : public BicCollection<BIC_EspionageStructure> {};

}  // namespace vorn

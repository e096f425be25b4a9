/*
 * Describes the WSIZ world-size record: io passes each field to the visitor f in a fixed order,
 * including two ByteString fields built with sizes 24 and 32, and reportSurplus logs any bytes
 * left over in the section. BIC_WorldSize collects these records.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// WSIZ: world sizes (map dimensions, civilization count, city spacing).
struct BIC_WorldSizeStructure : BicRecord {
    static constexpr const char* kTag = "WSIZ";
    static constexpr const char* kDisplayName = "World Sizes";

    int32_t OptimalCityNumber = 0;
    int32_t TechRate = 0;
    ByteString WSIZUnknown1{24};
    ByteString Name{32};
    int32_t Height = 0;
    int32_t CivDistance = 0;
    int32_t NumCivs = 0;
    int32_t Width = 0;

    template <class IO>
    void io(IO& f) {
        f(OptimalCityNumber, "OptimalCityNumber");
        f(TechRate, "TechRate");
        f(WSIZUnknown1, "WSIZUnknown1");
        f(Name, "Name");
        f(Height, "Height");
        f(CivDistance, "CivDistance");
        f(NumCivs, "NumCivs");
        f(Width, "Width");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in WSIZ section: ", left);
    }
};

class BIC_WorldSize : public BicCollection<BIC_WorldSizeStructure> {};

}  // namespace vorn

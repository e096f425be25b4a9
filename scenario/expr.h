/*
 * An experience level record of EXPR and its collection.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// EXPR: experience levels of units.
struct BIC_ExperienceStructure : BicRecord {
    static constexpr const char* kTag = "EXPR";
    static constexpr const char* kDisplayName = "Experience";

    ByteString Name{32};
    int32_t HitPoints = 0;
    int32_t RetreatBonus = 0;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(HitPoints, "HitPoints");
        // Strictly greater: a file of exactly kV3_07 has no RetreatBonus, unlike the >= checks
        // elsewhere.
        if (f.version > kV3_07) f(RetreatBonus, "RetreatBonus");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in section: ", left); }
};

class BIC_Experience : public BicCollection<BIC_ExperienceStructure> {};

}  // namespace vorn

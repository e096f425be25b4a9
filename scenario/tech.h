/*
 * Describes the TECH record and its collection. io walks the fields in file order. It checks Era
 * against ERAS and all four prerequisite slots against TECH, and walks Flavors and TECHUnknown1
 * only from version 12.00 on.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// TECH: technologies and their place on the science screen.
struct BIC_TechnologyStructure : BicRecord {
    static constexpr const char* kTag = "TECH";
    static constexpr const char* kDisplayName = "Technology";

    ByteString Name{32};
    ByteString ID{32};
    int32_t Cost = 0;
    int32_t Era = 0;
    int32_t icon = 0;
    int32_t X = 0;
    int32_t Y = 0;
    std::array<int32_t, 4> prerequisite{};
    int32_t Bonuses = 0;
    int32_t Flavors = 0;
    int32_t TECHUnknown1 = 0;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(ID, "ID");
        f(Cost, "Cost");
        f.ref(Era, SectionId::ERAS, "Era", Ref::Required);  // -1 in some files: a tech of no era
        f(icon, "icon");
        f(X, "X");
        f(Y, "Y");
        f.ref(prerequisite, SectionId::TECH, "prerequisite");
        f(Bonuses, "Bonuses");
        // Earlier files carry neither field, so such records keep both at their defaults of 0.
        if (f.version >= kV12_00) {
            f(Flavors, "Flavors");
            f(TECHUnknown1, "TECHUnknown1");
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

class BIC_Technology : public BicCollection<BIC_TechnologyStructure> {};

}  // namespace vorn

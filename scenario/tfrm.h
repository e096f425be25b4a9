/*
 * Describes the TFRM record, one worker action, and its collection. io walks name, ID, turn cost,
 * the technology prerequisite, the two required resources and the order string in file order, and
 * no field depends on the version.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// TFRM: worker actions (irrigate, mine, road, ...).
struct BIC_TerraformStructure : BicRecord {
    static constexpr const char* kTag = "TFRM";
    static constexpr const char* kDisplayName = "Worker Actions";

    ByteString Name{32};
    ByteString ID{32};
    int32_t turncost = 0;
    int32_t prerequisite = 0;
    std::array<int32_t, 2> Resource{};  // the two required resources
    ByteString order{32};

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(ID, "ID");
        f(turncost, "turncost");
        f.ref(prerequisite, SectionId::TECH, "prerequisite");
        // Both slots are references into GOOD.
        f.ref(Resource, SectionId::GOOD, "Resource");
        f(order, "order");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in TFRM section: ", left);
    }
};

class BIC_Terraform : public BicCollection<BIC_TerraformStructure> {};

}  // namespace vorn

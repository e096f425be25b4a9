#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// CLNY: a colony placed on the map; from Play the World on, ImpType says which kind of improvement it is.
struct BIC_ColonyStructure : BicRecord {
    static constexpr const char* kTag = "CLNY";
    static constexpr const char* kDisplayName = "Colonies";

    int32_t OwnerType = 0;
    int32_t Owner = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t ImpType = 0;

    template <class IO>
    void io(IO& f) {
        f(OwnerType, "OwnerType");
        f.ref(Owner, ownerSection(OwnerType), "Owner", Ref::Required);
        f(X, "X");
        f(Y, "Y");
        if (f.version >= kV11_10) f(ImpType, "ImpType");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in CLNY section: ", left);
    }
};

class BIC_Colony : public BicCollection<BIC_ColonyStructure> {};

}  // namespace vorn

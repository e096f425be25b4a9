#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// UNIT: a unit placed on the map.
struct BIC_UnitStructure : BicRecord {
    static constexpr const char* kTag = "UNIT";
    static constexpr const char* kDisplayName = "Units";

    ByteString Name{32};
    int32_t OwnerType = 0;
    int32_t ExpLevel = 0;
    int32_t Owner = 0;
    int32_t PRTOID = 0;
    int32_t AIStrategy = 0;
    int32_t X = 0;
    int32_t Y = 0;
    ByteString PTWName{57};
    int32_t UNITUnknown1 = 0;  // meaning unknown; kept as read

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(OwnerType, "OwnerType");
        f.ref(ExpLevel, SectionId::EXPR, "ExpLevel", Ref::Required);
        f.ref(Owner, ownerSection(OwnerType), "Owner", Ref::Required);
        // A unit of a removed type leaves the map: the game has no unit to place for it.
        f.ref(PRTOID, SectionId::PRTO, "PRTOID", Ref::BelongsTo);
        f(AIStrategy, "AIStrategy");
        f(X, "X");
        f(Y, "Y");
        if (f.version >= kV11_10) {
            f(PTWName, "PTWName");
            f(UNITUnknown1, "UNITUnknown1");
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in UNIT section: ", left);
    }
};

class BIC_Unit : public BicCollection<BIC_UnitStructure> {};

}  // namespace vorn

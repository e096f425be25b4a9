/*
 * A citizen record of the CTZN section and its collection, with io visiting the fields in file
 * order and adding two more for newer files.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// CTZN: citizen kinds (entertainer, scientist, ...).
struct BIC_CitizenStructure : BicRecord {
    static constexpr const char* kTag = "CTZN";
    static constexpr const char* kDisplayName = "Citizen";

    int32_t Default = 0;
    ByteString Name{32};
    ByteString ID{32};
    ByteString PluralName{32};
    int32_t prerequisite = 0;
    int32_t luxuries = 0;
    int32_t research = 0;
    int32_t taxes = 0;
    int32_t Corruption = 0;
    int32_t Construction = 0;

    template <class IO>
    void io(IO& f) {
        f(Default, "Default");
        f(Name, "Name");
        f(ID, "ID");
        f(PluralName, "PluralName");
        // An index into TECH; unlike the city's Owner it is passed without Ref::Required.
        f.ref(prerequisite, SectionId::TECH, "prerequisite");
        f(luxuries, "luxuries");
        f(research, "research");
        f(taxes, "taxes");
        // Files before kV12_00 neither hold nor receive these two, so for them both stay 0.
        if (f.version >= kV12_00) {
            f(Corruption, "Corruption");
            f(Construction, "Construction");
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in CTZN section: ", left); }
};

class BIC_Citizen : public BicCollection<BIC_CitizenStructure> {};

}  // namespace vorn

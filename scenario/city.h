/*
 * A city record of the CITY section: its fields in file order and one io template that reads or
 * writes them all through the visitor it is handed, with BIC_City as the collection of such
 * records. No version check changes its layout.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// CITY: a city placed on the map with its buildings.
struct BIC_CityStructure : BicRecord {
    static constexpr const char* kTag = "CITY";
    static constexpr const char* kDisplayName = "Cities";

    uint8_t HasWalls = 0;
    uint8_t IsCapital = 0;
    ByteString Name{24};
    int32_t OwnerType = 0;
    int32_t NumberOfBuildings = 0;
    std::vector<int32_t> Building;  // the buildings it has
    int32_t Culture = 0;
    int32_t Owner = 0;
    int32_t Size = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t CityLevel = 0;
    int32_t BorderLevel = 0;
    int32_t AutoName = 0;

    template <class IO>
    void io(IO& f) {
        f(HasWalls, "HasWalls");
        f(IsCapital, "IsCapital");
        f(Name, "Name");
        // Visited before Owner, because ownerSection(OwnerType) picks the section that Owner
        // indexes.
        f(OwnerType, "OwnerType");
        // Visited before Building, since refList takes this count as the number of BLDG indices to
        // read or write.
        f(NumberOfBuildings, "NumberOfBuildings");
        f.refList(Building, NumberOfBuildings, SectionId::BLDG, "Building");
        f(Culture, "Culture");
        f.ref(Owner, ownerSection(OwnerType), "Owner", Ref::Required);
        f(Size, "Size");
        f(X, "X");
        f(Y, "Y");
        f(CityLevel, "CityLevel");
        f(BorderLevel, "BorderLevel");
        f(AutoName, "AutoName");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in CITY section: ", left);
    }
};

class BIC_City : public BicCollection<BIC_CityStructure> {};

}  // namespace vorn

/*
 * Implements the city record's out-of-line members: removing a citizen, setting one building bit,
 * and copying a city's fields into a SaveCityInfo. getBICCity hands that copy to the free function
 * of the same name.
 */
#include "savegame/city.h"

#include "savegame/map.h"

namespace vorn {
bool SAVE_City_Citizens::Kill(int32_t i) {
    if (i < 0 || i >= Count()) return false;
    Citizens.erase(Citizens.begin() + i);
    return true;
}

void SAVE_City_BuildingBitmask::setBit(int32_t i, bool on) {
    if (i < 0 || i >= 256) return;
    // Bit i lives in byte i / 8 at position i % 8; for example, i = 11 gives mask 0x08 in byte 1.
    const uint8_t m = uint8_t(1u << (i % 8));
    if (on)
        Bits[size_t(i / 8)] |= m;
    else
        Bits[size_t(i / 8)] &= uint8_t(~m);
}

SaveCityInfo SAVE_City::info() const {
    SaveCityInfo c;
    c.Name = Part5.Name;
    c.ID = Part1.ID;
    c.X = Part1.X;
    c.Y = Part1.Y;
    c.Owner = Part1.Owner;
    // TotalCulture has 32 player slots; an Owner of 32 or more gets culture 0 instead of indexing
    // past the array.
    c.OwnerCulture = Part1.Owner < Part4.TotalCulture.size() ? Part4.TotalCulture[Part1.Owner] : 0;
    // Size is the number of citizen records held, not a stored field.
    c.Size = Citizens.Count();
    c.BuildingBuilt = BuildingBuilt.Bits;
    c.BuildType = Part1.ConstructType;
    c.BuildID = Part1.ConstructID;
    return c;
}

BIC_CityStructure SAVE_City::getBICCity(bool isCapital, int32_t buildingCount,
                                        const std::array<int32_t, 2>& cityLevelPopCap) const {
    return vorn::getBICCity(info(), isCapital, buildingCount, cityLevelPopCap);
}

}  // namespace vorn

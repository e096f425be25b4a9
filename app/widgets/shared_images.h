#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

// Images that live from their first use until the end of the program, held by the companion
// library (readPCX handles, 0 when not loaded): unit palettes, terrain graphics and the icon sheets
// of the copy tool. The shutdown sequence frees them through freePCX.
struct SharedImages {
    std::vector<int32_t> palettes;
    std::vector<int32_t> terrain;
    int32_t UnitIconsImage = 0;
    int32_t LargeBuildingIconsImage = 0;
    int32_t SmallBuildingIconsImage = 0;

    void freePalettes();
    void freeTerrain();
    void freeUnitIcons();
    void freeBuildingIcons();
};

}  // namespace vorn

/*
 * Releases the images of SharedImages back to the companion library group by group, emptying the
 * vectors and resetting the single handles to 0.
 */
#include "app/widgets/shared_images.h"

#include "core/vorn/vorn.h"

namespace vorn {

namespace {

void freeImage(int32_t& handle) {
    // A handle of 0 or below was never loaded and is not passed to freePCX; zeroing it makes a
    // second free do nothing.
    if (handle > 0) freePCX(handle);
    handle = 0;
}

}  // namespace

void SharedImages::freePalettes() {
    for (int32_t& h : palettes) freeImage(h);
    palettes.clear();
}

void SharedImages::freeTerrain() {
    for (int32_t& h : terrain) freeImage(h);
    terrain.clear();
}

void SharedImages::freeUnitIcons() {
    freeImage(UnitIconsImage);
}

void SharedImages::freeBuildingIcons() {
    freeImage(LargeBuildingIconsImage);
    freeImage(SmallBuildingIconsImage);
}

}  // namespace vorn

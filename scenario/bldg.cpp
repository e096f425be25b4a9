/*
 * Exchanges buildings i and j, runs the four building-index fields of every building through
 * swapIndex, and, inside a scenario, hands the pair on to it.
 */
#include "scenario/bldg.h"

#include "scenario/bic2.h"

namespace vorn {

void BIC_Building::Swap(int32_t i, int32_t j) {
    if (i == j) return;
    std::swap(records_.at(size_t(i)), records_.at(size_t(j)));
    for (BIC_BuildingStructure& b : records_) {
        swapIndex(b.reqBuilding, i, j);
        swapIndex(b.BLDGAllFree, i, j);
        swapIndex(b.BLDGContinentFree, i, j);
        swapIndex(b.BLDGDoubleHappiness, i, j);
    }
    if (Parent) Parent->swapBuildingReferences(i, j);
}

}  // namespace vorn

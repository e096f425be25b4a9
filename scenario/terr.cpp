/*
 * Exchanges bits i and j of every terrain's Resource list, so each terrain's permissions move with
 * both resources.
 */
#include "scenario/terr.h"

namespace vorn {

void BIC_Terrain::swapResourceBits(int32_t i, int32_t j) {
    if (i == j) return;
    for (BIC_TerrainStructure& t : records_) {
        bool atI = t.Resource.isBitSet(i);
        bool atJ = t.Resource.isBitSet(j);
        t.Resource.setBit(i, atJ);
        t.Resource.setBit(j, atI);
    }
}

}  // namespace vorn

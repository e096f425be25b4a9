/*
 * Keeps terrain resource data in step with the GOOD section whenever records are added or swapped.
 */
#include "scenario/good.h"

#include "scenario/bic2.h"

namespace vorn {

void BIC_Good::Add(BIC_GoodStructure record) {
    BicCollection::Add(std::move(record));
    // Without a Parent file, only the collection changes.
    if (Parent) Parent->TERRS().setNumResources(Count());
}

void BIC_Good::Swap(int32_t i, int32_t j) {
    if (i == j) return;
    // at() throws on a bad index before any references are touched.
    std::swap(records_.at(size_t(i)), records_.at(size_t(j)));
    if (Parent) Parent->swapResourceReferences(i, j);
}

}  // namespace vorn

#include "scenario/cont.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "scenario/bic2.h"

namespace vorn {

void BIC_Continent::Swap(int32_t i, int32_t j) {
    if (i == j) return;
    std::swap(records_.at(size_t(i)), records_.at(size_t(j)));
    if (!Parent) return;
    for (BIC_TileStructure& t : Parent->TILES().items()) {
        int32_t id = t.CONTID;
        swapIndex(id, i, j);
        t.CONTID = int16_t(id);
    }
}

void BIC_Continent::Merge(int32_t i, int32_t j) {
    // Merging a continent with itself would zero its size.
    if (i == j) return;
    const int32_t keep = std::min(i, j);
    const int32_t gone = std::max(i, j);
    BIC_ContinentStructure& kept = records_.at(size_t(keep));
    BIC_ContinentStructure& joined = records_.at(size_t(gone));
    kept.Size += joined.Size;
    joined.Size = 0;
    if (!Parent) return;
    for (BIC_TileStructure& t : Parent->TILES().items())
        if (t.CONTID == gone) t.CONTID = int16_t(keep);
}

void BIC_Continent::truncateAt(int32_t n) {
    if (n < 0) n = 0;
    if (size_t(n) < records_.size()) records_.resize(size_t(n));
}

void BIC_Continent::Sort(int32_t m, int32_t direction) {
    const size_t n = records_.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    auto key = [&](size_t k) {
        return std::pair<int64_t, int64_t>(int64_t(records_[k].Class) * m, records_[k].Size);
    };
    // Stable, so continents of equal class and size keep their order and their tiles.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return direction > 0 ? key(a) < key(b) : key(b) < key(a); });

    std::vector<BIC_ContinentStructure> sorted;
    sorted.reserve(n);
    std::vector<int32_t> newIndex(n);
    for (size_t k = 0; k < n; ++k) {
        sorted.push_back(std::move(records_[order[k]]));
        newIndex[order[k]] = int32_t(k);
    }
    records_ = std::move(sorted);
    if (!Parent) return;
    for (BIC_TileStructure& t : Parent->TILES().items())
        if (t.CONTID >= 0 && size_t(t.CONTID) < n) t.CONTID = int16_t(newIndex[size_t(t.CONTID)]);
}

}  // namespace vorn

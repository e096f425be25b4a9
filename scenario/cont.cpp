#include "scenario/cont.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "scenario/bic2.h"

namespace vorn {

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

Edit BIC_Continent::Sort(int32_t m, int32_t direction) {
    const size_t n = records_.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    auto key = [&](size_t k) {
        return std::pair<int64_t, int64_t>(int64_t(records_[k].Class) * m, records_[k].Size);
    };
    // Stable, so continents of equal class and size keep their order and their tiles.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return direction > 0 ? key(a) < key(b) : key(b) < key(a); });

    // Place by place: the continent that belongs at k is swapped in from where it stands now.
    std::vector<size_t> where(n), at(n);  // where[c]: place of continent c; at[p]: continent at place p
    std::iota(where.begin(), where.end(), size_t(0));
    std::iota(at.begin(), at.end(), size_t(0));
    Edit edit;
    for (size_t k = 0; k < n; ++k) {
        const size_t from = where[order[k]];
        if (from == k) continue;
        for (EditStep& s : Swap(int32_t(k), int32_t(from)).steps) edit.steps.push_back(std::move(s));
        std::swap(at[k], at[from]);
        where[at[k]] = k;
        where[at[from]] = from;
    }
    return edit;
}

}  // namespace vorn

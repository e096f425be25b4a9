#include "scenario/prto.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "scenario/bic2.h"

namespace vorn {

void remapIndexList(std::vector<int32_t>& list, int32_t& count, const PrototypeIndexMap& map) {
    std::vector<int32_t> kept;
    kept.reserve(list.size());
    for (int32_t v : list) {
        int32_t to = map(v);
        if (v >= 0 && to < 0) continue;
        kept.push_back(to);
    }
    list = std::move(kept);
    count = int32_t(list.size());
}

void BIC_PrototypeStructure::UpdatePTWmix() {
    struct Rule {
        int32_t BIC_PrototypeStructure::*field;
        int32_t source;
        uint16_t target;
    };
    static constexpr Rule kRules[] = {
        {&BIC_PrototypeStructure::PTWStandardOrders, 0x40, 0x0001},
        {&BIC_PrototypeStructure::PTWStandardOrders, 0x10, 0x8000},
        {&BIC_PrototypeStructure::PTWSpecialActions, 0x10, 0x0002},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x001, 0x0004},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x004, 0x002C},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x008, 0x0010},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x040, 0x0040},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x080, 0x0080},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x100, 0x0100},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x400, 0x0200},
        {&BIC_PrototypeStructure::PTWWorkerActions, 0x800, 0x4C00},
        {&BIC_PrototypeStructure::PTWAirMissions, 0x01, 0x1000},
        {&BIC_PrototypeStructure::PTWAirMissions, 0x10, 0x2000},
        {&BIC_PrototypeStructure::PTWAirMissions, 0x08, 0x8000},
    };
    uint16_t mix = 0;
    for (const Rule& r : kRules)
        if (this->*r.field & r.source) mix |= r.target;
    PTWActionsMix = int16_t(mix);
}

void BIC_PrototypeStructure::deriveActionsBeforePTW() {
    PTWStandardOrders = Actions & 0x1F;
    PTWSpecialActions = (Actions & 0x3FE0) / 32;
    PTWWorkerActions = (Actions & 0x7FFC000) / 16384;  // bits 14 to 26 of the old orders
    PTWAirMissions = AirMissions & 0x1F;
    UpdatePTWmix();
}

void BIC_PrototypeStructure::remapPrototypeIndices(const PrototypeIndexMap& map) {
    upgradeto = map(upgradeto);
    SameAs = map(SameAs);
    EnslaveResults = map(EnslaveResults);
    remapIndexList(StealthTargets, numStealthTargets, map);
    remapIndexList(PRTOTelepads, numPRTOTelepads, map);
}

bool BIC_Prototype::deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) {
    strategyStart_ = -1;
    return BicCollection::deserialize(s, version, diag);
}

void BIC_Prototype::clear() {
    BicCollection::clear();
    strategyStart_ = -1;
}

void BIC_Prototype::afterRecordRead(BIC_PrototypeStructure& record) {
    if (strategyStart_ == -1 && record.SameAs != -1) strategyStart_ = Count() - 1;
}

void BIC_Prototype::findStrategyStart() {
    strategyStart_ = -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (records_[size_t(i)].SameAs != -1) {
            strategyStart_ = i;
            return;
        }
}

void BIC_Prototype::remapReferences(const PrototypeIndexMap& map) {
    for (BIC_PrototypeStructure& p : records_) p.remapPrototypeIndices(map);
    if (Parent) Parent->remapPrototypeReferences(map);
}

void BIC_Prototype::move(int32_t from, int32_t to) {
    if (from == to) return;
    auto first = records_.begin();
    if (from > to)
        std::rotate(first + to, first + from, first + from + 1);
    else
        std::rotate(first + from, first + from + 1, first + to + 1);
    remapReferences([from, to](int32_t v) {
        if (v < 0) return v;
        if (v == from) return to;
        if (from > to && v >= to && v < from) return v + 1;
        if (from < to && v > from && v <= to) return v - 1;
        return v;
    });
}

int32_t BIC_Prototype::Add(BIC_PrototypeStructure record, int32_t position) {
    const bool primary = record.SameAs == -1;
    BicCollection::Add(std::move(record));
    int32_t at = Count() - 1;
    if (primary && strategyStart_ != -1) {
        move(at, strategyStart_);
        at = strategyStart_++;
    } else if (!primary && strategyStart_ == -1) {
        strategyStart_ = at;
    }
    if (position != -1) {
        // A primary entry stays before the first strategy entry, a strategy entry after the last primary.
        int32_t low = primary ? 0 : strategyStart_;
        int32_t high = primary ? (strategyStart_ == -1 ? Count() : strategyStart_) - 1 : Count() - 1;
        int32_t to = std::clamp(position, low, high);
        move(at, to);
        at = to;
    }
    return at;
}

void BIC_Prototype::Swap(int32_t i, int32_t j) {
    if (i == j) return;
    std::swap(records_.at(size_t(i)), records_.at(size_t(j)));
    remapReferences([i, j](int32_t v) { return v == i ? j : v == j ? i : v; });
}

void BIC_Prototype::Remove(int32_t i) {
    if (i < 0 || i >= Count()) throw std::out_of_range("no prototype " + std::to_string(i));
    records_.erase(records_.begin() + ptrdiff_t(i));
    remapReferences([i](int32_t v) { return v < 0 || v < i ? v : v == i ? -1 : v - 1; });
    if (i < strategyStart_) --strategyStart_;
    if (strategyStart_ >= Count()) strategyStart_ = -1;
}

void BIC_Prototype::Copy(int32_t source, int32_t N, std::string_view name) {
    if (N <= 0) return;
    const int32_t oldCount = Count();
    if (source < 0 || source >= oldCount) throw std::out_of_range("no prototype " + std::to_string(source));

    int32_t start = oldCount;
    std::vector<int32_t> entries;
    for (int32_t i = 0; i < oldCount; ++i) {
        const BIC_PrototypeStructure& p = records_[size_t(i)];
        if (p.SameAs != -1 && start == oldCount) start = i;
        if (p.SameAs == source) entries.push_back(i);
    }
    const int64_t grown = int64_t(oldCount) + int64_t(N) * (1 + int64_t(entries.size()));
    if (grown > std::numeric_limits<int32_t>::max()) throw std::length_error("too many prototype copies");

    auto named = [&name](BIC_PrototypeStructure p) {
        if (!name.empty()) p.Name.setStringValue(name);
        return p;
    };
    std::vector<BIC_PrototypeStructure> result;
    result.reserve(size_t(grown));
    result.insert(result.end(), records_.begin(), records_.begin() + start);
    for (int32_t t = 0; t < N; ++t) result.push_back(named(records_[size_t(source)]));
    result.insert(result.end(), records_.begin() + start, records_.end());
    for (int32_t entry : entries)
        for (int32_t t = 0; t < N; ++t) {
            BIC_PrototypeStructure copy = named(records_[size_t(entry)]);
            copy.SameAs = start + t;
            result.push_back(std::move(copy));
        }
    records_ = std::move(result);
    findStrategyStart();
}

}  // namespace vorn

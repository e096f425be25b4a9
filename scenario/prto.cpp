/*
 * Implements the flag conversions of unit prototypes and the PRTO collection's ordering rule:
 * every primary entry comes before every strategy entry. strategyStart_ caches the first strategy
 * index. It is reset before a load and set by afterRecordRead while reading, recomputed after
 * other changes, and reset on clear. placeFor keeps every insert position on the right side of
 * that boundary, and swapRecords refuses to swap entries of different kinds. Copies that insert
 * several records gather their steps into one Edit and undo all of them if any insert throws.
 */
#include "scenario/prto.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "scenario/bic2.h"

namespace vorn {

// Each rule sets its target bits in the mix when the field shares any bit with its source. Several
// rules may set the same bits, and the result is stored as a 16-bit pattern.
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
    // Bits 0-4 become the standard orders, and bits 5-13, shifted down by dividing by 32, become
    // the special actions.
    PTWStandardOrders = Actions & 0x1F;
    PTWSpecialActions = (Actions & 0x3FE0) / 32;
    PTWWorkerActions = (Actions & 0x7FFC000) / 16384;  // bits 14 to 26 of the old orders
    PTWAirMissions = AirMissions & 0x1F;
    // Runs last because it reads the four words set above.
    UpdatePTWmix();
}

bool BIC_Prototype::deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) {
    // The reset lets afterRecordRead find the first strategy entry of this load only.
    strategyStart_ = -1;
    return BicCollection::deserialize(s, version, diag);
}

void BIC_Prototype::clear() {
    BicCollection::clear();
    strategyStart_ = -1;
}

void BIC_Prototype::afterRecordRead(BIC_PrototypeStructure& record) {
    // Count() - 1 is taken as the index of the record just read, and only the first strategy entry
    // sets it.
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

// For example, with Count 10 and strategyStart_ 7: a primary at -1 or 9 goes to 7, and one at 3
// stays at 3. A strategy entry at -1 goes to 10, and one at 2 goes to 7. Any negative position
// means the default.
int32_t BIC_Prototype::placeFor(bool primary, int32_t position) const {
    const int32_t start = strategyStart_ == -1 ? Count() : strategyStart_;
    if (primary) return position < 0 ? start : std::min(position, start);
    return position < 0 ? Count() : std::clamp(position, start, Count());
}

int32_t BIC_Prototype::Add(BIC_PrototypeStructure record, int32_t position) {
    return insertRecord(position, RecordOf<BIC_PrototypeStructure>(std::move(record))).index;
}

// A record counts as primary exactly when its SameAs is -1.
Edit BIC_Prototype::insertRecord(int32_t at, const AnyRecord& record) {
    return BicCollection::insertRecord(placeFor(recordOf(record).SameAs == -1, at), record);
}

Edit BIC_Prototype::swapRecords(int32_t i, int32_t j) {
    // The refusal applies only when both indices are valid. Out-of-range indices are left to the
    // base class.
    if (i >= 0 && j >= 0 && i < Count() && j < Count() &&
        (records_[size_t(i)].SameAs == -1) != (records_[size_t(j)].SameAs == -1))
        throw EditRefused("cannot swap PRTO[" + std::to_string(i) + "] and PRTO[" + std::to_string(j) +
                          "]: strategy entries stay after every primary entry");
    return BicCollection::swapRecords(i, j);
}

namespace {

void append(Edit& edit, Edit&& more) {
    for (EditStep& s : more.steps) edit.steps.push_back(std::move(s));
}

}  // namespace

Edit BIC_Prototype::copyRecord(int32_t source, int32_t at) {
    if (source < 0 || source >= Count()) throw std::out_of_range("no prototype " + std::to_string(source));
    // The record is copied by value because the inserts below change records_.
    const BIC_PrototypeStructure original = records_[size_t(source)];
    if (original.SameAs != -1) return BicCollection::insertRecord(placeFor(false, at), RecordOf(original));
    std::vector<BIC_PrototypeStructure> entries;
    for (const BIC_PrototypeStructure& p : records_)
        if (p.SameAs == source) entries.push_back(p);
    // By default the copy goes right after its source, pulled back before the strategy entries if
    // needed.
    Edit edit = BicCollection::insertRecord(placeFor(true, at < 0 ? source + 1 : at), RecordOf(original));
    const int32_t copy = edit.index;
    try {
        for (BIC_PrototypeStructure& e : entries) {
            e.SameAs = copy;
            append(edit, BicCollection::insertRecord(Count(), RecordOf(std::move(e))));
        }
    } catch (...) {
        // Rolls back every insert made so far, so no partial copy remains.
        undoEdit(editScope(), edit);
        throw;
    }
    edit.index = copy;
    return edit;
}

Edit BIC_Prototype::Copy(int32_t source, int32_t N, std::string_view name) {
    Edit edit;
    if (N <= 0) return edit;
    const int32_t oldCount = Count();
    if (source < 0 || source >= oldCount) throw std::out_of_range("no prototype " + std::to_string(source));
    std::vector<BIC_PrototypeStructure> entries;
    for (const BIC_PrototypeStructure& p : records_)
        if (p.SameAs == source) entries.push_back(p);
    // For example, 100 records, N = 3 and 2 strategy entries give 100 + 3 * 3 = 109 records.
    const int64_t grown = int64_t(oldCount) + int64_t(N) * (1 + int64_t(entries.size()));
    if (grown > std::numeric_limits<int32_t>::max()) throw std::length_error("too many prototype copies");

    auto named = [&name](BIC_PrototypeStructure p) {
        if (!name.empty()) p.Name.setStringValue(name);
        return p;
    };
    const BIC_PrototypeStructure copy = named(records_[size_t(source)]);
    // A strategy entry copied alone stays a strategy entry of its unit.
    const bool primary = copy.SameAs == -1;
    // Primary copies take consecutive slots from start. Any other copy is appended at the end.
    const int32_t start = placeFor(primary, -1);
    try {
        for (int32_t t = 0; t < N; ++t)
            append(edit, BicCollection::insertRecord(primary ? start + t : Count(), RecordOf(copy)));
        for (const BIC_PrototypeStructure& entry : entries)
            for (int32_t t = 0; t < N; ++t) {
                BIC_PrototypeStructure e = named(entry);
                // The t-th strategy copy links to the t-th new primary.
                e.SameAs = start + t;
                append(edit, BicCollection::insertRecord(Count(), RecordOf(std::move(e))));
            }
    } catch (...) {
        undoEdit(editScope(), edit);
        throw;
    }
    // The index names the first new copy.
    edit.index = start;
    return edit;
}


}  // namespace vorn

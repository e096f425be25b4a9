/*
 * Keeps the indices that records of one section store into other sections pointing at the same
 * records when records are swapped, inserted or removed, and checks that they are in range. Each
 * section's walkReferences drives a RefWalk: beginRecord per record, then the record's io() calls
 * ref, refList, bitsBy, maskBy and indexedBy, which act by mode. Plan gathers refusals, records to
 * snapshot and records to remove first; Apply rewrites values; Check gathers findings; Visit
 * reports each reference. An edit plans, snapshots the touched records, makes the raw section
 * change, then applies the renumbering; undoEdit reverses its steps.
 */
#include "scenario/references.h"

#include <algorithm>

#include "scenario/bic_section.h"

namespace vorn {

// Resets all per-record state. dropped_ is cleared too, so only lists of the same record can share
// dropped entries through a count.
void RefWalk::beginRecord(SectionId section, int32_t index) {
    section_ = section;
    record_ = index;
    skipping_ = section == skip_.first && index == skip_.second;
    touched_ = false;
    belongs_ = false;
    levels_.clear();
    dropped_.clear();
}

// Builds the field path from the enclosing list entries, e.g. level ("StartUnits", 1) and name
// "StartUnitID" give "StartUnits[1].StartUnitID"; a level without a list name gives "[1].".
std::string RefWalk::path(const char* name) const {
    std::string p;
    for (const Level& l : levels_) {
        if (l.list) p += l.list;
        p += '[';
        p += std::to_string(l.index);
        p += "].";
    }
    if (name) p += name;
    return p;
}

// Adds the current record at most once per beginRecord, so the snapshot list gets no duplicates
// from one walk.
void RefWalk::touch() {
    if (touched_) return;
    touched_ = true;
    touched.emplace_back(section_, record_);
}

// Plan collects every refusal; the caller reports the first and counts the rest.
void RefWalk::refuse(const std::string& why) {
    refusals.push_back({section_, record_, why});
}

// Example: value 50, records 44, noneAllowed gives "names X record 50; X records are 0 to 43, or
// -1 for none"; records -1 says the section is absent.
std::string outOfRange(SectionId to, int32_t value, int32_t records, bool noneAllowed) {
    std::string range = records < 0    ? std::string("the file has no ") + sectionTag(to) + " section"
                        : records == 0 ? std::string("there are no ") + sectionTag(to) + " records"
                                       : std::string(sectionTag(to)) + " records are 0 to " +
                                             std::to_string(records - 1);
    if (noneAllowed) range += ", or -1 for none";
    return "names " + std::string(sectionTag(to)) + " record " + std::to_string(value) + "; " + range;
}

void RefWalk::finding(const char* name, std::string message) {
    findings.push_back({sectionTag(section_), record_, path(name), std::move(message)});
}

// Only in Check mode; a negative count is always a finding.
void RefWalk::checkCount(size_t have, int32_t count, const char* name) {
    if (mode_ == Mode::Check && (count < 0 || have != size_t(count)))
        finding(name, "holds " + std::to_string(have) + " entries, its count says " + std::to_string(count));
}

// Skipped when section `by` is absent (count -1); a finding if either the declared count or the
// actual size differs from its record count.
void RefWalk::checkPerRecord(size_t have, int32_t count, SectionId by, const char* name) {
    const int32_t records = countOf(by);
    if (mode_ == Mode::Check && records >= 0 && (count != records || have != size_t(records)))
        finding(name, "has " + std::to_string(count) + " entries for " + std::to_string(records) + " " +
                          sectionTag(by) + " records");
}

void RefWalk::scalar(int32_t& v, SectionId to, const char* name, Ref kind, int32_t max) {
    if (to == kNoSection || skipping_) return;
    if (mode_ == Mode::Visit) {
        if (visitor_) visitor_(to, v, path(name));
        return;
    }
    if (mode_ == Mode::Check) {
        // -1 is "none" where the field may name nothing; any other value below 0 names nothing
        // the game could look up, whether the file holds the section or not.
        const bool none = v == -1 && (kind == Ref::Optional || kind == Ref::PartOf);
        const int32_t records = countOf(to);
        // With 44 records, 44 and -2 are flagged, and so is -1 on a Required field; with an absent
        // section only negative values can be flagged.
        if (!none && (v < 0 || (records >= 0 && v >= records)))
            finding(name, outOfRange(to, v, records, kind == Ref::Optional || kind == Ref::PartOf));
        return;
    }
    // Plan and Apply only touch references into the renumbered section; negative values are never
    // renumbered.
    if (to != change_.section || v < 0) return;
    const int32_t moved = change_(v);
    // The value named the removed record; the reference kind decides what happens.
    if (moved == Renumbering::kGone) {
        switch (kind) {
            // Plan only marks the record for a snapshot; Apply sets "none" and logs the old value.
            case Ref::Optional:
                if (planning()) {
                    touch();
                } else {
                    changes.push_back({section_, record_, path(name), v, -1});
                    v = -1;
                }
                return;
            // Plan refuses the whole edit; in Apply this case means the plan was not honoured.
            case Ref::Required:
                if (planning()) {
                    refuse("names it in " + path(name));
                    return;
                }
                throw std::logic_error("a required reference to a removed record was not refused");
            // Inside a list entry the entry is marked gone so walkElements erases it; at record
            // level Plan lists the whole record for removeOne to remove first.
            case Ref::BelongsTo:
            case Ref::PartOf:
                if (!levels_.empty()) {
                    levels_.back().gone = true;
                    if (applying())
                        changes.push_back({section_, record_, path(name), v, ReferenceChange::kLeftItsList});
                } else if (planning()) {
                    if (!belongs_) belonging.emplace_back(section_, record_);
                    belongs_ = true;
                } else {
                    throw std::logic_error("a record that belongs to a removed record was not removed first");
                }
                return;
        }
    }
    // A field too narrow for the new index, e.g. a nibble (max 15) when an insert moves 15 to 16,
    // is refused in Plan and left unchanged in Apply.
    if (moved > max) {
        if (planning()) refuse("has no room for index " + std::to_string(moved) + " in " + path(name));
        return;
    }
    // Only Apply writes; Plan never changes a value.
    if (applying()) v = moved;
}

void RefWalk::refList(std::vector<int32_t>& values, int32_t& count, SectionId to, const char* name) {
    // The count is checked before the skip test, so even the skipped record's lists are compared
    // with their counts.
    checkCount(values.size(), count, name);
    if (to == kNoSection || skipping_) return;
    auto entry = [&](size_t k) { return path(name) + "[" + std::to_string(k) + "]"; };
    if (mode_ == Mode::Visit) {
        if (visitor_)
            for (size_t k = 0; k < values.size(); ++k) visitor_(to, values[k], entry(k));
        return;
    }
    if (mode_ == Mode::Check) {
        const int32_t records = countOf(to);
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k] < 0 || (records >= 0 && values[k] >= records))
                findings.push_back(
                    {sectionTag(section_), record_, entry(k), outOfRange(to, values[k], records, false)});
        return;
    }
    if (to != change_.section) return;
    // Positions are found from the old values, before any entry is rewritten.
    std::vector<size_t> gone;
    for (size_t k = 0; k < values.size(); ++k)
        if (change_(values[k]) == Renumbering::kGone) gone.push_back(k);
    if (planning()) {
        if (!gone.empty()) touch();
        return;
    }
    // Gone entries keep their old value here so the change log can name it.
    for (int32_t& v : values)
        if (int32_t moved = change_(v); moved != Renumbering::kGone) v = moved;
    if (gone.empty()) return;
    // Erasing from the highest position down keeps the lower positions valid: gone {1,3} erases 3,
    // then 1.
    for (size_t k = gone.size(); k-- > 0;) {
        changes.push_back(
            {section_, record_, entry(gone[k]), values[gone[k]], ReferenceChange::kLeftItsList});
        values.erase(values.begin() + std::ptrdiff_t(gone[k]));
    }
    count = int32_t(values.size());
    // Keyed by the address of the count, so a later list() sharing that count drops the same
    // positions.
    dropped_.emplace_back(&count, std::move(gone));
}

void RefWalk::bitsBy(BitArray& b, int32_t& count, SectionId by, const char* name) {
    checkCount(size_t(b.Size()), count, name);
    checkPerRecord(size_t(b.Size()), count, by, name);
    if (!follows(by)) return;
    if (planning()) {
        // Only Insert and Remove change the list's length, so only they mark the record for a
        // snapshot that undo restores.
        if (changesShape()) touch();
        return;
    }
    if (!applying()) return;
    // The bits are copied to a vector because permute inserts and erases entries.
    std::vector<uint8_t> bits(size_t(b.Size()));
    for (int32_t i = 0; i < b.Size(); ++i) bits[size_t(i)] = b.isBitSet(i);
    permute(bits);
    b.setSize(int32_t(bits.size()));
    for (size_t i = 0; i < bits.size(); ++i) b.setBit(int32_t(i), bits[i] != 0);
    count = int32_t(bits.size());
}

void RefWalk::maskBy(int32_t& mask, SectionId by, const char* name) {
    const int32_t records = countOf(by);
    // Bit n stands for record n, so a section with more than 32 records cannot fit.
    if (mode_ == Mode::Check && records > 32)
        finding(name, "has room for 32 " + std::string(sectionTag(by)) + " records, the file has " +
                          std::to_string(records));
    if (!follows(by)) return;
    if (planning()) {
        // An insert that would make a 33rd record is refused.
        if (change_.kind == Renumbering::Kind::Insert && records + 1 > 32)
            refuse("has room for 32 " + std::string(sectionTag(by)) + " records in " + name);
        if (changesShape()) touch();
        return;
    }
    if (!applying()) return;
    std::vector<uint8_t> bits(32);
    // Bit i moves with record i: swapping records 0 and 2 turns mask 0b001 into 0b100.
    for (size_t i = 0; i < 32; ++i) bits[i] = (uint32_t(mask) >> i) & 1;
    permute(bits);
    uint32_t out = 0;
    for (size_t i = 0; i < 32; ++i)
        if (bits[i]) out |= 1u << i;
    mask = int32_t(out);
}

// ---- the operations

void walkAll(const SectionSet& set, RefWalk& w) {
    // Null sections are skipped; the walk order is the order of set.at.
    for (BicSection* s : set.at)
        if (s) s->walkReferences(w);
}

namespace {

std::array<int32_t, kSectionCount> countsOf(const SectionSet& set) {
    std::array<int32_t, kSectionCount> counts{};
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection* s = set.at[size_t(i)];
        // -1 for a missing or invalid section turns off range checks against it.
        counts[size_t(i)] = s && s->isValid() ? s->Count() : -1;
    }
    return counts;
}

BicSection& sectionOf(const SectionSet& set, SectionId id) {
    BicSection* s = set[id];
    // Throws logic_error for a missing section instead of returning null.
    if (!s) throw std::logic_error(std::string("no ") + sectionTag(id) + " section to edit");
    return *s;
}

std::string recordText(const SectionSet& set, SectionId id, int32_t index) {
    // E.g. `TAG[3] "name"`; the quoted name is added only when it is non-empty.
    std::string text = std::string(sectionTag(id)) + "[" + std::to_string(index) + "]";
    if (const BicSection* s = set[id]) {
        std::string name = s->recordName(index);
        if (!name.empty()) text += " \"" + name + "\"";
    }
    return text;
}

// The refusals of a plan as one message: what cannot be done and which records stand in the way.
[[noreturn]] void refuse(const SectionSet& set, const std::string& what,
                         const std::vector<RefWalk::Refusal>& why) {
    // Callers pass a non-empty list, since front() is read unchecked.
    const RefWalk::Refusal& first = why.front();
    std::string message = what + ": " + recordText(set, first.section, first.record) + " " + first.why;
    if (why.size() > 1) message += " (and " + std::to_string(why.size() - 1) + " more)";
    throw EditRefused(message);
}

RefWalk plan(const SectionSet& set, const Renumbering& r,
             std::pair<SectionId, int32_t> skip = {kNoSection, -1}) {
    // Counts are taken before the edit; the skipped record (the one being removed) cannot refuse
    // its own removal.
    RefWalk w(RefWalk::Mode::Plan, set.version);
    w.setRenumbering(r);
    w.setCounts(countsOf(set));
    w.skip(skip.first, skip.second);
    walkAll(set, w);
    return w;
}

std::vector<ReferenceChange> apply(const SectionSet& set, const Renumbering& r,
                                   std::pair<SectionId, int32_t> skip = {kNoSection, -1}) {
    // Runs after the raw section change, so counts are those after it; only the change log is
    // kept.
    RefWalk w(RefWalk::Mode::Apply, set.version);
    w.setRenumbering(r);
    w.setCounts(countsOf(set));
    w.skip(skip.first, skip.second);
    walkAll(set, w);
    return std::move(w.changes);
}

std::vector<RecordSnapshot> snapshots(const SectionSet& set,
                                      const std::vector<std::pair<SectionId, int32_t>>& which) {
    std::vector<RecordSnapshot> out;
    out.reserve(which.size());
    // Copies are taken before the step, in the old numbering.
    for (auto [id, index] : which) out.push_back({id, index, sectionOf(set, id).recordCopy(index)});
    return out;
}

void restore(const SectionSet& set, const std::vector<RecordSnapshot>& before) {
    for (const RecordSnapshot& s : before) sectionOf(set, s.section).replaceRecord(s.index, *s.record);
}

void checkIndex(const BicSection& s, int32_t i, int32_t end) {
    // `end` is exclusive; insertRecord passes Count() + 1 so that appending is allowed.
    if (i < 0 || i >= end)
        throw std::out_of_range(std::string("no ") + s.tag() + " record " + std::to_string(i) +
                                " (the section has " + std::to_string(s.Count()) + ")");
}

Edit removeOne(const SectionSet& set, SectionId id, int32_t at, int depth);

}  // namespace

Edit swapRecords(const SectionSet& set, SectionId id, int32_t i, int32_t j) {
    BicSection& s = sectionOf(set, id);
    checkIndex(s, i, s.Count());
    checkIndex(s, j, s.Count());
    Edit edit;
    edit.index = j;
    // Record i ends at j; equal indices give an edit with no steps.
    if (i == j) return edit;
    const Renumbering r{Renumbering::Kind::Swap, id, i, j};
    EditStep step;
    step.change = r;
    // A swap needs no plan or snapshots: undo swaps the same pair again.
    s.swapRecordsRaw(i, j);
    apply(set, r);
    edit.steps.push_back(std::move(step));
    return edit;
}

Edit insertRecord(const SectionSet& set, SectionId id, int32_t at, const AnyRecord& record,
                  int32_t entriesOf) {
    BicSection& s = sectionOf(set, id);
    checkIndex(s, at, s.Count() + 1);
    // An entriesOf past the last record becomes -1, so per-record lists get blank entries.
    if (entriesOf >= s.Count()) entriesOf = -1;
    const Renumbering r{Renumbering::Kind::Insert, id, at, entriesOf, s.Count()};
    // Refusals throw before anything has changed.
    RefWalk p = plan(set, r);
    if (!p.refusals.empty())
        refuse(set, "cannot insert a " + std::string(s.tag()) + " record at " + std::to_string(at),
               p.refusals);
    EditStep step;
    step.change = r;
    // Snapshots precede the raw insert; apply also walks the new record, so its references to its
    // own section shift too.
    step.before = snapshots(set, p.touched);
    s.insertRecordRaw(at, record);
    step.changed = apply(set, r);
    Edit edit;
    edit.index = at;
    edit.steps.push_back(std::move(step));
    return edit;
}

namespace {

Edit removeOne(const SectionSet& set, SectionId id, int32_t at, int depth) {
    BicSection& s = sectionOf(set, id);
    checkIndex(s, at, s.Count());
    const std::string what = "cannot remove " + recordText(set, id, at);
    Edit edit;
    try {
        // First what belongs to the record (a unit type's strategy entries and map units), highest
        // index first so that the others keep theirs; then look again, their removal may have
        // renumbered or freed something.
        for (;;) {
            const Renumbering r{Renumbering::Kind::Remove, id, at};
            // Skipping the record itself keeps its own references out of the plan.
            RefWalk p = plan(set, r, {id, at});
            if (!p.refusals.empty()) refuse(set, what, p.refusals);
            if (p.belonging.empty()) {
                EditStep step;
                step.change = r;
                step.before = snapshots(set, p.touched);
                step.removed = s.recordCopy(at);
                s.eraseRecordRaw(at);
                step.changed = apply(set, r);
                edit.steps.push_back(std::move(step));
                return edit;
            }
            // Depth 8 bounds the recursion when records belong to each other in a cycle.
            if (depth >= 8) throw EditRefused(what + ": its records belong to each other in a circle");
            std::vector<std::pair<SectionId, int32_t>> along = std::move(p.belonging);
            // Grouped by section, highest index first: indices 2, 5, 7 are removed 7, 5, 2 so the
            // pending ones stay valid.
            std::sort(along.begin(), along.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second > b.second;
            });
            for (auto [other, index] : along) {
                Edit sub = removeOne(set, other, index, depth + 1);
                for (EditStep& st : sub.steps) edit.steps.push_back(std::move(st));
                // Removing a lower record of the same section shifts this one down: at 6, removing
                // 2 makes it 5.
                if (other == id && index < at) --at;
            }
        }
    } catch (...) {
        // Takes back every step done so far, sub-removals included, before rethrowing, so the set
        // is left as before.
        undoEdit(set, edit);
        throw;
    }
}

}  // namespace

Edit removeRecord(const SectionSet& set, SectionId id, int32_t at) {
    return removeOne(set, id, at, 0);
}

void undoEdit(const SectionSet& set, const Edit& edit) {
    // Steps are undone newest first, each against the numbering its successors left.
    for (size_t k = edit.steps.size(); k-- > 0;) {
        const EditStep& step = edit.steps[k];
        const Renumbering& r = step.change;
        BicSection& s = sectionOf(set, r.section);
        switch (r.kind) {
            case Renumbering::Kind::Swap:
                s.swapRecordsRaw(r.at, r.other);
                apply(set, r);
                break;
            case Renumbering::Kind::Insert:
                // Undone by erasing it and renumbering as a removal.
                s.eraseRecordRaw(r.at);
                apply(set, {Renumbering::Kind::Remove, r.section, r.at});
                break;
            case Renumbering::Kind::Remove:
                // The record comes back as it was: its own references are already in the old numbering.
                s.insertRecordRaw(r.at, *step.removed);
                // Renumbered with end -1 so every index at or past `at` shifts, skipping the
                // restored record.
                apply(set, {Renumbering::Kind::Insert, r.section, r.at}, {r.section, r.at});
                break;
        }
        // Snapshots are restored after renumbering, since they already hold the numbering from
        // before the step.
        restore(set, step.before);
    }
}

std::vector<Finding> checkRecordReferences(const SectionSet& set, SectionId id, int32_t index) {
    RefWalk w(RefWalk::Mode::Check, set.version);
    w.setCounts(countsOf(set));
    // Walks only section `id`, then keeps the findings of record `index`; an absent or invalid
    // section gives none.
    if (BicSection* s = set[id]; s && s->isValid()) s->walkReferences(w);
    std::erase_if(w.findings, [index](const Finding& f) { return f.record != index; });
    return std::move(w.findings);
}

std::vector<Finding> checkReferences(const SectionSet& set) {
    RefWalk w(RefWalk::Mode::Check, set.version);
    w.setCounts(countsOf(set));
    walkAll(set, w);
    return std::move(w.findings);
}

}  // namespace vorn

#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/byte_string.h"
#include "core/finding.h"
#include "core/versions.h"
#include "scenario/record_io.h"
#include "scenario/section_id.h"

namespace vorn {

class BicSection;

// A copy of one record of any section, as an edit keeps it to put it back.
class AnyRecord {
public:
    virtual ~AnyRecord() = default;
};

template <class R>
class RecordOf final : public AnyRecord {
public:
    explicit RecordOf(R r) : value(std::move(r)) {}
    R value;
};

// How the records of one section are renumbered by an edit, and where a stored index goes.
struct Renumbering {
    enum class Kind { Swap, Insert, Remove };
    static constexpr int32_t kGone = INT32_MIN;  // the index of the removed record

    Kind kind = Kind::Swap;
    SectionId section = kNoSection;
    int32_t at = -1;     // Insert, Remove: the position; Swap: one of the two records
    int32_t other = -1;  // Swap: the other record; Insert: the record whose entries the new one copies, or -1
    int32_t end = -1;    // Insert: the record count before it, -1 when unknown

    // Values below 0 ("none" and the like) stay as they are.
    int32_t operator()(int32_t v) const {
        if (v < 0) return v;
        switch (kind) {
            case Kind::Swap: return v == at ? other : v == other ? at : v;
            // Appending renumbers nothing: an index at or past the end names no record yet (a
            // file built references first, records after).
            case Kind::Insert: return v >= at && (end < 0 || at < end) ? v + 1 : v;
            case Kind::Remove: return v == at ? kGone : v > at ? v - 1 : v;
        }
        return v;
    }
};

// A stored index an edit could not just renumber: it became "none" (-1), or its list entry left with
// the record it named (`newValue` kLeftItsList).
struct ReferenceChange {
    static constexpr int32_t kLeftItsList = INT32_MIN;
    SectionId section;
    int32_t record;
    std::string field;  // "StartUnits[1].StartUnitID"
    int32_t oldValue;
    int32_t newValue;
};

// One record of a section as it was before an edit changed it beyond renumbering.
struct RecordSnapshot {
    SectionId section;
    int32_t index;
    std::shared_ptr<const AnyRecord> record;
};

// One structural change of one section. Indices are those before the step.
struct EditStep {
    Renumbering change;
    // Remove: the record taken out, as it was.
    std::shared_ptr<const AnyRecord> removed;
    // Records (of any section) whose content the step changed beyond renumbering, as they were.
    std::vector<RecordSnapshot> before;
    // What became "none" or left a list, for telling the user.
    std::vector<ReferenceChange> changed;
};

// What an edit did, step by step, enough to take it back exactly (undoEdit). Removing a unit type
// first removes what belongs to it (its strategy entries, its units on the map): those are steps too.
struct Edit {
    std::vector<EditStep> steps;
    int32_t index = -1;  // where an inserted or copied record ended
};

// An edit refused because a record that must keep naming the removed one still does, or because a
// list has no room for another record. The message names the referring record.
class EditRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};


// The sections an edit keeps consistent: those of a scenario, or a lone collection.
struct SectionSet {
    std::array<BicSection*, kSectionCount> at{};
    ScenarioVersion version;
    BicSection* operator[](SectionId id) const { return id == kNoSection ? nullptr : at[size_t(id)]; }
};

// Walks the references that records declare in their io() (`f.ref`, `f.refList`, `f.indexedBy`, ...):
// to plan an edit (what it would refuse, remove along, change beyond renumbering), to apply its
// renumbering, to check that every reference is in range, or to visit every reference.
class RefWalk {
public:
    enum class Mode { Plan, Apply, Check, Visit };
    // Told each reference: the section it names, the value and the field's path in its record.
    using Visitor = std::function<void(SectionId to, int32_t value, const std::string& field)>;

    static constexpr bool reading = false;

    RefWalk(Mode mode, ScenarioVersion v) : version(v), mode_(mode) {}

    void setRenumbering(const Renumbering& r) { change_ = r; }
    // Record counts of every section; -1 for a section the file does not hold (nothing to check).
    void setCounts(const std::array<int32_t, kSectionCount>& counts) { counts_ = counts; }
    // A record whose references are not walked: the one being removed or put back.
    void skip(SectionId section, int32_t record) { skip_ = {section, record}; }
    void setVisitor(Visitor v) { visitor_ = std::move(v); }

    void beginRecord(SectionId section, int32_t index);
    // True when the record may be walked; false for the skipped one.
    bool walking() const { return !skipping_; }
    // The record being walked.
    SectionId section() const { return section_; }
    int32_t record() const { return record_; }

    // Plan: why the edit cannot be made; records that go with the removed one; records changed
    // beyond renumbering. Apply: the references changed beyond renumbering. Check: the findings.
    struct Refusal {
        SectionId section;
        int32_t record;
        std::string why;  // "names it in Era"
    };
    std::vector<Refusal> refusals;
    std::vector<std::pair<SectionId, int32_t>> belonging;
    std::vector<std::pair<SectionId, int32_t>> touched;
    std::vector<ReferenceChange> changes;
    std::vector<Finding> findings;

    ScenarioVersion version;

    // ---- the io() interface: plain fields are not references
    template <class T>
    void operator()(T&, const char* = nullptr) {}

    void ref(int32_t& v, SectionId to, const char* name, Ref kind = Ref::Optional) {
        scalar(v, to, name, kind, INT32_MAX);
    }
    void ref(int16_t& v, SectionId to, const char* name, Ref kind = Ref::Optional) {
        int32_t x = v;
        scalar(x, to, name, kind, INT16_MAX);
        v = int16_t(x);
    }
    // Each entry by its own path, "prerequisite[2]", as findings and the field editor name it.
    template <size_t N>
    void ref(std::array<int32_t, N>& a, SectionId to, const char* name, Ref kind = Ref::Optional) {
        for (size_t k = 0; k < N; ++k) {
            const std::string entry = std::string(name) + "[" + std::to_string(k) + "]";
            ref(a[k], to, entry.c_str(), kind);
        }
    }
    // A byte of two indices, one in each half (a tile's real and base terrain).
    void nibbleRefs(uint8_t& v, SectionId to, const char* name) {
        int32_t high = v >> 4, low = v & 0x0F;
        scalar(high, to, name, Ref::Required, 15);
        scalar(low, to, name, Ref::Required, 15);
        v = uint8_t(high << 4 | low);
    }
    void refList(std::vector<int32_t>& values, int32_t& count, SectionId to, const char* name);

    template <class T>
    void list(std::vector<T>& values, const int32_t& count, const char* name = nullptr) {
        checkCount(values.size(), count, name);
        if (mode_ == Mode::Apply) followDroppedEntries(values, &count);
    }
    template <class T>
    void records(std::vector<T>& values, int32_t& count, int64_t, const char* name = nullptr) {
        checkCount(values.size(), count, name);
        walkElements(values, count, name);
    }
    void bits(BitArray& b, const int32_t& count, const char* name = nullptr) {
        checkCount(size_t(b.Size()), count, name);
    }
    // Counted lists with one entry per record of section `by`.
    void bitsBy(BitArray& b, int32_t& count, SectionId by, const char* name);
    template <class T>
    void indexedBy(std::vector<T>& values, int32_t& count, SectionId by, const char* name) {
        perRecordList(values, count, by, name);
    }
    template <class T>
    void indexedBy(std::vector<T>& values, int32_t& count, int64_t, SectionId by, const char* name) {
        perRecordList(values, count, by, name);
        walkElements(values, count, name);
    }
    // A fixed array with one entry per record of `by`; `used` entries are in the file.
    template <class T, size_t N>
    void indexedBy(std::array<T, N>& a, size_t used, SectionId by, const char* name);
    // A flag word with bit n for record n of `by`.
    void maskBy(int32_t& mask, SectionId by, const char* name);
    // A counted list of texts (city names): only its count is checked.
    void checkCount(size_t have, int32_t count, const char* name);

private:
    struct Level {
        const char* list;
        size_t index;
        bool gone;  // an entry that names a removed record it belongs to
    };

    bool planning() const { return mode_ == Mode::Plan; }
    bool applying() const { return mode_ == Mode::Apply; }
    void scalar(int32_t& v, SectionId to, const char* name, Ref kind, int32_t max);
    std::string path(const char* name) const;
    void touch();
    void refuse(const std::string& why);
    void finding(const char* name, std::string message);
    // Whether an entry per record of `by` follows this edit, and how many records `by` has.
    bool follows(SectionId by) const { return !skipping_ && by != kNoSection && by == change_.section; }
    int32_t countOf(SectionId s) const { return s == kNoSection ? -1 : counts_[size_t(s)]; }
    void checkPerRecord(size_t have, int32_t count, SectionId by, const char* name);
    bool changesShape() const { return change_.kind != Renumbering::Kind::Swap; }

    template <class T>
    static T blankLike(const T& x) {
        if constexpr (std::is_same_v<T, ByteString>)
            return ByteString(x.Size());
        else
            return T{};
    }

    // Entries per record of the renumbered section move with their records.
    template <class Seq>
    void permute(Seq& seq) {
        const size_t n = seq.size();
        const int32_t at = change_.at;
        switch (change_.kind) {
            case Renumbering::Kind::Swap:
                if (size_t(at) < n && size_t(change_.other) < n)
                    std::swap(seq[size_t(at)], seq[size_t(change_.other)]);
                break;
            case Renumbering::Kind::Insert:
                if (size_t(at) <= n) {
                    auto entry = size_t(change_.other) < n
                                     ? seq[size_t(change_.other)]
                                     : blankLike(n ? seq[0] : typename Seq::value_type{});
                    seq.insert(seq.begin() + at, std::move(entry));
                }
                break;
            case Renumbering::Kind::Remove:
                if (size_t(at) < n) seq.erase(seq.begin() + at);
                break;
        }
    }

    template <class T>
    void perRecordList(std::vector<T>& values, int32_t& count, SectionId by, const char* name) {
        checkCount(values.size(), count, name);
        checkPerRecord(values.size(), count, by, name);
        if (!follows(by)) return;
        if (planning()) {
            if (changesShape()) touch();
        } else if (applying()) {
            permute(values);
            count = int32_t(values.size());
        }
    }

    template <class T>
    void walkElements(std::vector<T>& values, int32_t& count, const char* name) {
        if (skipping_) return;
        std::vector<size_t> gone;
        for (size_t k = 0; k < values.size(); ++k) {
            levels_.push_back({name, k, false});
            values[k].io(*this);
            if (levels_.back().gone) gone.push_back(k);
            levels_.pop_back();
        }
        if (gone.empty()) return;
        if (planning()) touch();
        if (!applying()) return;
        for (size_t k = gone.size(); k-- > 0;) values.erase(values.begin() + std::ptrdiff_t(gone[k]));
        count = int32_t(values.size());
    }

    template <class T>
    void followDroppedEntries(std::vector<T>& values, const int32_t* count) {
        for (const auto& [c, positions] : dropped_)
            if (c == count)
                for (size_t k = positions.size(); k-- > 0;)
                    if (positions[k] < values.size())
                        values.erase(values.begin() + std::ptrdiff_t(positions[k]));
    }

    Mode mode_;
    Renumbering change_;
    std::array<int32_t, kSectionCount> counts_{};
    std::pair<SectionId, int32_t> skip_{kNoSection, -1};
    Visitor visitor_;

    SectionId section_ = kNoSection;
    int32_t record_ = -1;
    bool skipping_ = false;
    bool touched_ = false;
    bool belongs_ = false;
    std::vector<Level> levels_;
    // Entries that left a reference list, by the address of the list's count: lists that share the
    // count (a playable civilization's alliance) lose the same entries.
    std::vector<std::pair<const int32_t*, std::vector<size_t>>> dropped_;
};

template <class T, size_t N>
void RefWalk::indexedBy(std::array<T, N>& a, size_t used, SectionId by, const char* name) {
    const int32_t records = countOf(by);
    if (mode_ == Mode::Check && records > int32_t(used))
        finding(name, "has room for " + std::to_string(used) + " " + sectionTag(by) +
                          " records, the file has " + std::to_string(records));
    if (!follows(by)) return;
    if (planning()) {
        if (change_.kind == Renumbering::Kind::Insert && records + 1 > int32_t(used))
            refuse("has room for " + std::to_string(used) + " " + sectionTag(by) + " records in " + name);
        if (changesShape()) touch();
        return;
    }
    if (!applying()) return;
    std::vector<T> seq(a.begin(), a.end());
    permute(seq);
    seq.resize(N, blankLike(a[0]));
    std::move(seq.begin(), seq.end(), a.begin());
}

// The counted text lists of a record (city names) are only checked against their counts.
inline void stringList(RefWalk& f, std::vector<ByteString>& values, int32_t count, int32_t,
                       const char* name) {
    f.checkCount(values.size(), count, name);
}

// "names PRTO record -5; PRTO records are 0 to 43": the finding of a reference out of range, with
// the range it must keep to (`records` -1: the file has no such section).
std::string outOfRange(SectionId to, int32_t value, int32_t records, bool noneAllowed);

// Walks every record of every section in `set` with `w`.
void walkAll(const SectionSet& set, RefWalk& w);

// The editing operations; each keeps every reference of `set` on its record (see RefWalk).
Edit swapRecords(const SectionSet& set, SectionId section, int32_t i, int32_t j);
// `record` is in the numbering before the insert; its references to its own section follow too.
// `entriesOf` (or -1): the record whose entries in per-record lists the new one copies.
Edit insertRecord(const SectionSet& set, SectionId section, int32_t at, const AnyRecord& record,
                  int32_t entriesOf = -1);
Edit removeRecord(const SectionSet& set, SectionId section, int32_t at);
// Takes an edit back: the steps in reverse order, records put back as they were.
void undoEdit(const SectionSet& set, const Edit& edit);

// Every declared reference in range and every list as long as its count.
std::vector<Finding> checkReferences(const SectionSet& set);
// The same for one record of section `id`.
std::vector<Finding> checkRecordReferences(const SectionSet& set, SectionId id, int32_t index);

}  // namespace vorn

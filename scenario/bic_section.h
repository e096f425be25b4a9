#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "core/versions.h"
#include "scenario/record_io.h"
#include "scenario/references.h"
#include "scenario/section_id.h"

namespace vorn {

class BIC2;

// One section of a scenario file: a 4-byte tag, a Long record count, the records. Present when it was
// read, cleared or given a record; only present sections are written.
class BicSection {
public:
    virtual ~BicSection() = default;

    virtual const char* tag() const = 0;
    virtual const char* displayName() const = 0;
    virtual int32_t Count() const = 0;
    // Reads the section at the cursor. False, with the stream back at the tag, when the tag is not
    // this section's. Damaged data throws FormatError.
    virtual bool deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) = 0;
    virtual void serialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) const = 0;
    // Removes every record and makes the section present (it is written with count 0).
    virtual void clear() = 0;
    // Index of the last record whose civilopedia key `ID` is `key` (exact), or -1; -1 for sections
    // without keys.
    virtual int32_t findID(std::string_view) const { return -1; }

    bool isValid() const { return present_; }
    void makePresent() { present_ = true; }
    void makeAbsent() {
        clear();
        present_ = false;
    }

    // The scenario the section belongs to: its edits keep the references of every section of it.
    BIC2* Parent = nullptr;

    // ---- editing: every stored index of the scenario follows its record (scenario/references.h).
    // Each returns what undoEdit needs to take it back exactly; a refused edit throws EditRefused and
    // changes nothing.
    virtual Edit swapRecords(int32_t i, int32_t j);
    // `record` names records in today's numbering; its references follow the insert like all others.
    // `at` -1 appends.
    virtual Edit insertRecord(int32_t at, const AnyRecord& record);
    virtual Edit removeRecord(int32_t at);
    // A copy of record `source` at `at` (-1: right after the source); in lists with an entry per
    // record (a terrain's resources) it takes the source's entry.
    virtual Edit copyRecord(int32_t source, int32_t at = -1);
    // The sections an edit of this one keeps consistent: the scenario's, or this one alone.
    SectionSet editScope();

    // ---- what the edits work with
    virtual SectionId id() const = 0;
    virtual void walkReferences(RefWalk& w) = 0;
    virtual std::shared_ptr<const AnyRecord> recordCopy(int32_t i) const = 0;
    virtual void replaceRecord(int32_t i, const AnyRecord& record) = 0;
    // Insert, erase and swap without renumbering anything.
    virtual void insertRecordRaw(int32_t at, const AnyRecord& record) = 0;
    virtual void eraseRecordRaw(int32_t at) = 0;
    virtual void swapRecordsRaw(int32_t i, int32_t j) = 0;
    // The record's name for messages; empty for records without one.
    virtual std::string recordName(int32_t) const { return {}; }

protected:
    bool present_ = false;
};

// Whose a city, unit, colony or starting location is: OwnerType 2 names a civilization, 3 a player;
// the others (nobody, the barbarians and their tribe) name no record.
constexpr SectionId ownerSection(int32_t ownerType) {
    return ownerType == 2 ? SectionId::RACE : ownerType == 3 ? SectionId::LEAD : kNoSection;
}

// Session-log surplus line: text followed by the number of bytes the record holds beyond its layout.
void reportSurplusLog(Diagnostics& diag, std::string_view text, int64_t bytesLeft);
// Surplus reported through the language file's error message, with the tag and the bytes left.
void reportSurplusMessage(Diagnostics& diag, std::string_view tag, int64_t bytesLeft);

// Reads one record: its length Long, then its fields within that length. Bytes beyond the known
// fields are kept in `surplus` and written back after them. A record shorter than its fields (an
// older layout, a file cut by its editor) keeps its length: the fields end at the first that does
// not fit, the bytes of that one are kept in `surplus` and `truncatedAt` says where the cut is.
template <class R>
void readRecord(R& rec, StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) {
    int32_t length = s.getLong(-1);
    if (length < 0) s.fail("negative record length " + std::to_string(length));
    if (length > s.available())
        s.fail("record length " + std::to_string(length) + " runs past the end of the " +
               (s.MaxLength() >= 0 ? "section" : "file"));
    auto keepRest = [&](int64_t cutAt, const uint8_t* rest, int64_t left) {
        rec.truncatedAt = int32_t(cutAt);
        if (cutAt < 0 && left > 0) rec.reportSurplus(diag, left);
        rec.surplus.assign(rest, rest + left);
    };
    if constexpr (PackedRecord<R>) {
        // The fields straight from the record's bytes; a field trace needs the stream's cursor at
        // every field, so it takes the general way.
        if (!s.fieldTrace) {
            if (const uint8_t* bytes = s.takeBytes(length)) {
                auto walk = [&](auto reader) {
                    rec.io(reader);
                    keepRest(reader.cutAt(), reader.rest(), reader.left());
                };
                PackedFieldSizer sizer(version);
                rec.io(sizer);
                if (sizer.size <= length)
                    walk(PackedFieldReader<false>(bytes, length, version));
                else
                    walk(PackedFieldReader<true>(bytes, length, version));
                return;
            }
        }
    }
    s.Mark();
    s.setMaxLength(length);
    CutFieldReader reader(s, version);
    rec.io(reader);
    int64_t left = s.MaxLength();
    rec.truncatedAt = int32_t(reader.cutAt());
    rec.surplus.clear();
    if (left > 0) {
        if (reader.cutAt() < 0) rec.reportSurplus(diag, left);
        s.getByteArray(rec.surplus, left);
    }
    s.unMark();
}

// Whether every byte written from `offset` on is 0.
bool zerosFrom(const StreamBuffer& s, int64_t offset);

// Writes one record; its length is what was written, never the length that was read. A record read
// short is written at its length again as long as its fields past the cut are still 0, as they read.
template <class R>
void writeRecord(const R& rec, StreamBuffer& s, ScenarioVersion version) {
    int64_t at = s.Tell();
    s.putLong(0);
    FieldWriter writer(s, version);
    const_cast<R&>(rec).io(writer);
    if (rec.truncatedAt < 0) {
        s.putByteArray(rec.surplus);
    } else if (const int64_t cut = at + 4 + rec.truncatedAt; s.Tell() > cut && zerosFrom(s, cut)) {
        s.truncateAt(cut);
        s.putByteArray(rec.surplus);
    }
    // Otherwise an edit gave the missing fields values: the record is written whole.
    s.patchLong(at, int32_t(s.Tell() - at - 4));
}

// The record pattern every scenario record follows: `io()` lists the fields, `surplus` keeps the
// bytes past them, and a copy is a clone.
struct BicRecord {
    std::vector<uint8_t> surplus;
    // For a record shorter than its fields: how many bytes of whole fields it held (its surplus is
    // the start of the next field); -1 for a record that holds all its fields.
    int32_t truncatedAt = -1;
};

// A section whose records are of class R. R provides kTag, kDisplayName, io() and reportSurplus().
template <class R>
class BicCollection : public BicSection {
public:
    using Record = R;

    const char* tag() const override { return R::kTag; }
    const char* displayName() const override { return R::kDisplayName; }
    int32_t Count() const override { return int32_t(records_.size()); }

    R& Item(int32_t index) { return records_.at(size_t(index)); }
    const R& Item(int32_t index) const { return records_.at(size_t(index)); }
    std::vector<R>& items() { return records_; }
    const std::vector<R>& items() const { return records_; }

    // Appends a record as it is: nothing else is renumbered. For building a scenario; edits use
    // Insert.
    void Add(R record) {
        records_.push_back(std::move(record));
        present_ = true;
        onRecordsChanged();
    }
    Edit Insert(int32_t at, R record) { return insertRecord(at, RecordOf<R>(std::move(record))); }
    Edit Remove(int32_t index) { return removeRecord(index); }
    Edit Swap(int32_t i, int32_t j) { return swapRecords(i, j); }
    Edit Copy(int32_t source, int32_t at = -1) { return copyRecord(source, at); }
    void clear() override {
        records_.clear();
        present_ = true;
        onRecordsChanged();
    }

    static constexpr SectionId kId = sectionIdOf(R::kTag);
    SectionId id() const override { return kId; }
    void walkReferences(RefWalk& w) override {
        for (size_t i = 0; i < records_.size(); ++i) {
            w.beginRecord(kId, int32_t(i));
            if (w.walking()) records_[i].io(w);
        }
    }
    std::shared_ptr<const AnyRecord> recordCopy(int32_t i) const override {
        return std::make_shared<RecordOf<R>>(records_.at(size_t(i)));
    }
    void replaceRecord(int32_t i, const AnyRecord& record) override {
        records_.at(size_t(i)) = recordOf(record);
        onRecordsChanged();
    }
    void insertRecordRaw(int32_t at, const AnyRecord& record) override {
        records_.insert(records_.begin() + at, recordOf(record));
        present_ = true;
        onRecordsChanged();
    }
    void eraseRecordRaw(int32_t at) override {
        records_.erase(records_.begin() + at);
        onRecordsChanged();
    }
    void swapRecordsRaw(int32_t i, int32_t j) override {
        std::swap(records_.at(size_t(i)), records_.at(size_t(j)));
        onRecordsChanged();
    }
    std::string recordName(int32_t i) const override {
        if constexpr (requires(const R& r) { r.Name.StringValue(); }) {
            if (i >= 0 && size_t(i) < records_.size()) return records_[size_t(i)].Name.StringValue();
        }
        return {};
    }

    bool deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) override {
        s.Mark();
        int64_t n = 4;
        std::string tagRead = s.getString(n);
        if (tagRead != R::kTag) {
            present_ = false;
            s.rewind();
            return false;
        }
        present_ = true;
        diag.sessionLog(LogCategory::BicGet, std::string("Loading ") + R::kDisplayName + " (" + R::kTag + ")");
        std::string outerSection = std::exchange(s.context.section, R::kTag);
        readHeaderExtra(s, version);
        int32_t count = s.getLong(-1);
        if (count < 0) s.fail("negative record count " + std::to_string(count));
        if (int64_t(count) * 4 > s.available())
            s.fail("record count " + std::to_string(count) + " is larger than the data that follows");
        records_.clear();
        records_.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            s.context.record = i;
            records_.emplace_back();
            readRecord(records_.back(), s, version, diag);
            afterRecordRead(records_.back());
        }
        s.context.record = -1;
        s.context.section = std::move(outerSection);
        s.unMark();
        return true;
    }

    void serialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) const override {
        if (!present_) return;
        diag.sessionLog(LogCategory::BicPut, std::string("Writing ") + R::kDisplayName + "(" + R::kTag + ")");
        s.putString(R::kTag);
        writeHeaderExtra(s, version);
        s.putLong(int32_t(records_.size()));
        for (const R& r : records_) writeRecord(r, s, version);
    }

    // Index of the last record whose ID is `key` (exact, case-sensitive), or -1.
    int32_t findID(std::string_view key) const override {
        if constexpr (requires(const R& r) { r.ID; }) {
            for (size_t i = records_.size(); i-- > 0;)
                if (records_[i].ID.StringValue() == key) return int32_t(i);
        }
        return -1;
    }

protected:
    static const R& recordOf(const AnyRecord& record) {
        const auto* r = dynamic_cast<const RecordOf<R>*>(&record);
        if (!r) throw std::logic_error(std::string("not a record of the ") + R::kTag + " section");
        return r->value;
    }
    // After records were added, removed or moved.
    virtual void onRecordsChanged() {}
    virtual void readHeaderExtra(StreamBuffer&, ScenarioVersion) {}
    virtual void writeHeaderExtra(StreamBuffer&, ScenarioVersion) const {}
    virtual void afterRecordRead(R&) {}

    std::vector<R> records_;
};

}  // namespace vorn

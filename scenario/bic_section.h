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

protected:
    bool present_ = false;
};

// Session-log surplus line: text followed by the number of bytes the record holds beyond its layout.
void reportSurplusLog(Diagnostics& diag, std::string_view text, int64_t bytesLeft);
// Surplus reported through the language file's error message, with the tag and the bytes left.
void reportSurplusMessage(Diagnostics& diag, std::string_view tag, int64_t bytesLeft);

// Reads one record: its length Long, then its fields within that length. Bytes beyond the known
// fields are kept in `surplus` and written back after them.
template <class R>
void readRecord(R& rec, StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) {
    int32_t length = s.getLong(-1);
    if (length < 0) s.fail("negative record length " + std::to_string(length));
    if (length > s.available())
        s.fail("record length " + std::to_string(length) + " runs past the end of the " +
               (s.MaxLength() >= 0 ? "section" : "file"));
    if constexpr (PackedRecord<R>) {
        // The fields straight from the record's bytes; a field trace needs the stream's cursor at
        // every field, so it takes the general way.
        if (!s.fieldTrace) {
            if (const uint8_t* bytes = s.takeBytes(length)) {
                auto walk = [&](auto reader) {
                    rec.io(reader);
                    rec.surplus.clear();
                    if (reader.left() > 0) {
                        rec.reportSurplus(diag, reader.left());
                        rec.surplus.assign(reader.rest(), reader.rest() + reader.left());
                    }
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
    FieldReader reader(s, version);
    rec.io(reader);
    int64_t left = s.MaxLength();
    rec.surplus.clear();
    if (left > 0) {
        rec.reportSurplus(diag, left);
        s.getByteArray(rec.surplus, left);
    }
    s.unMark();
}

// Writes one record; its length is what was written, never the length that was read.
template <class R>
void writeRecord(const R& rec, StreamBuffer& s, ScenarioVersion version) {
    int64_t at = s.Tell();
    s.putLong(0);
    FieldWriter writer(s, version);
    const_cast<R&>(rec).io(writer);
    s.putByteArray(rec.surplus);
    s.patchLong(at, int32_t(s.Tell() - at - 4));
}

// The record pattern every scenario record follows: `io()` lists the fields, `surplus` keeps the
// bytes of an over-long record, and a copy is a clone.
struct BicRecord {
    std::vector<uint8_t> surplus;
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

    void Add(R record) {
        records_.push_back(std::move(record));
        present_ = true;
    }
    void Remove(int32_t index) { records_.erase(records_.begin() + index); }
    void clear() override {
        records_.clear();
        present_ = true;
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
    virtual void readHeaderExtra(StreamBuffer&, ScenarioVersion) {}
    virtual void writeHeaderExtra(StreamBuffer&, ScenarioVersion) const {}
    virtual void afterRecordRead(R&) {}

    std::vector<R> records_;
};

// Rewrites stored indices after two records of a section swapped places: i becomes j and j becomes i.
inline void swapIndex(int32_t& value, int32_t i, int32_t j) {
    if (value == i) value = j;
    else if (value == j) value = i;
}

}  // namespace vorn

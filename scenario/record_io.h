#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/byte_string.h"
#include "core/stream_buffer.h"
#include "core/versions.h"
#include "scenario/section_id.h"

namespace vorn {

// Every record lists its fields once, in a member template `template <class IO> void io(IO& f)`,
// which both FieldReader and FieldWriter walk. Version conditions are written there once, as
// `if (f.version >= kV12_00) { ... }`, so reading and writing can never disagree.
//
// Each field is walked with its name, `f(Cost, "Cost")`, so that a trace can say which field a byte
// offset falls in (vorn-cli roundtrip names the first differing field).
//
// Counted lists: the count field is walked first like any other field, then
// `f.list(values, count, "name")`. Reading checks the count against the bytes the record still has
// before anything is allocated.

// References: a field that holds the index of a record of another section (or of its own) is walked
// as such, `f.ref(reqtech, SectionId::TECH, "reqtech")`, so that an edit that inserts, removes or
// reorders records keeps it on its record (scenario/references.h). Lists of indices are walked with
// `f.refList`, lists with one entry per record of a section (a terrain's resource bits) with
// `f.indexedBy` / `f.bitsBy` / `f.maskBy`. To the readers and the writer a reference is the number
// it holds.

// The walkers' field calls are as small as the stream's and run as often (VORN_ALWAYS_INLINE).

// What becomes of a reference when the record it names is removed.
enum class Ref : uint8_t {
    Optional,   // it becomes -1, "none"
    Required,   // the removal is refused while it names the record
    BelongsTo,  // the record (or list entry) that holds it goes with the record it names
    PartOf,     // as BelongsTo, but -1 names none (a unit type's primary entry names no other)
};

// The reference declarations for a walker to which a reference is just the number it holds.
template <class Self>
class PlainReferences {
public:
    template <class V>
    VORN_ALWAYS_INLINE void ref(V& v, SectionId, const char* name, Ref = Ref::Optional) {
        self()(v, name);
    }
    VORN_ALWAYS_INLINE void nibbleRefs(uint8_t& v, SectionId, const char* name) { self()(v, name); }
    VORN_ALWAYS_INLINE void refList(std::vector<int32_t>& values, int32_t& count, SectionId, const char* name) {
        self().list(values, count, name);
    }
    VORN_ALWAYS_INLINE void bitsBy(BitArray& b, int32_t& count, SectionId, const char* name) { self().bits(b, count, name); }
    template <class T>
    VORN_ALWAYS_INLINE void indexedBy(std::vector<T>& values, int32_t& count, SectionId, const char* name) {
        self().list(values, count, name);
    }
    template <class T>
    VORN_ALWAYS_INLINE void indexedBy(std::vector<T>& values, int32_t& count, int64_t minBytes, SectionId, const char* name) {
        self().records(values, count, minBytes, name);
    }
    template <class T, size_t N>
    VORN_ALWAYS_INLINE void indexedBy(std::array<T, N>& a, size_t used, SectionId, const char* name) {
        if (used >= N)
            self()(a, name);
        else
            for (size_t k = 0; k < used; ++k) self()(a[k], name);
    }
    VORN_ALWAYS_INLINE void maskBy(int32_t& v, SectionId, const char* name) { self()(v, name); }

private:
    VORN_ALWAYS_INLINE Self& self() { return static_cast<Self&>(*this); }
};

// Told the offset of every field as it is read; see StreamBuffer::fieldTrace.
class FieldTrace {
public:
    virtual ~FieldTrace() = default;
    virtual void field(const StreamBuffer& s, const char* name) = 0;
};

// Reads the fields of a record. `StopAtCut` is for a record that may be shorter than its fields (a
// scenario record): its fields end at the first one that does not fit whole; that one and every later
// one read as 0 (or stay as they are) and take no bytes, and `cutAt()` says how many bytes the whole
// fields took, so that the record can be written back at its length. Without it, a number that does
// not fit reads as 0 and the next field reads on.
template <bool StopAtCut>
class FieldReaderT : public PlainReferences<FieldReaderT<StopAtCut>> {
public:
    static constexpr bool reading = true;
    FieldReaderT(StreamBuffer& stream, ScenarioVersion v) : s(stream), version(v), start_(stream.Tell()) {}

    VORN_ALWAYS_INLINE void operator()(int32_t& v, const char* name = nullptr) {
        note(name);
        v = fits(4) ? s.getLong(0) : 0;
    }
    VORN_ALWAYS_INLINE void operator()(int16_t& v, const char* name = nullptr) {
        note(name);
        v = fits(2) ? s.getInt(0) : int16_t(0);
    }
    VORN_ALWAYS_INLINE void operator()(uint8_t& v, const char* name = nullptr) {
        note(name);
        v = fits(1) ? s.getByte(0) : uint8_t(0);
    }
    VORN_ALWAYS_INLINE void operator()(float& v, const char* name = nullptr) {
        note(name);
        v = fits(4) ? s.getSingle(0) : 0.0f;
    }
    VORN_ALWAYS_INLINE void operator()(ByteString& v, const char* name = nullptr) {
        note(name);
        if (fits(v.Size())) v.deserialize(s);
    }
    void operator()(BitArray& v, const char* name = nullptr) {
        note(name);
        if (fits(v.Length())) v.deserialize(s);
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        for (T& x : a) (*this)(x, name);
    }

    // `count` values of a counted list.
    void list(std::vector<int32_t>& values, int32_t count, const char* name = nullptr) {
        note(name);
        checkCount(count, 4);
        values.assign(size_t(count), 0);
        for (int32_t& v : values) v = s.getLong(0);
    }
    void list(std::vector<uint8_t>& values, int32_t count, const char* name = nullptr) {
        note(name);
        checkCount(count, 1);
        values.assign(size_t(count), 0);
        s.getByteArray(values, -1);
    }
    // `count` nested records, each with its own io(); `minBytes` is the least one of them takes.
    template <class T>
    void records(std::vector<T>& values, int32_t count, int64_t minBytes, const char* name = nullptr) {
        note(name);
        checkCount(count, minBytes);
        values.assign(size_t(count), T{});
        for (T& v : values) v.io(*this);
    }
    // A bit list of `bits` bits stored in whole bytes.
    void bits(BitArray& b, int32_t bitCount, const char* name = nullptr) {
        note(name);
        checkCount(bitCount, 0);
        checkCount((int64_t(bitCount) + 7) / 8, 1);
        b.setSize(bitCount);
        b.deserialize(s);
    }

    // Bytes of whole fields read before the first field that did not fit; -1 when every field fitted.
    int64_t cutAt() const { return cutAt_; }

    StreamBuffer& s;
    ScenarioVersion version;

private:
    VORN_ALWAYS_INLINE bool fits(int64_t n) {
        if constexpr (!StopAtCut) {
            return true;
        } else {
            if (cutAt_ >= 0) return false;
            if (s.canTake(n)) return true;
            cutAt_ = s.Tell() - start_;
            return false;
        }
    }
    VORN_ALWAYS_INLINE void note(const char* name) {
        if (s.fieldTrace && name) [[unlikely]] s.fieldTrace->field(s, name);
    }
    void checkCount(int64_t count, int64_t elementBytes) {
        if (count < 0) s.fail("negative count " + std::to_string(count));
        if (count * elementBytes > s.available())
            s.fail("count " + std::to_string(count) + " needs more bytes than the record holds");
    }

    int64_t start_;
    int64_t cutAt_ = -1;
};
using FieldReader = FieldReaderT<false>;
using CutFieldReader = FieldReaderT<true>;

// A record whose io() lists only numbers (and arrays of numbers) says so with
// `static constexpr bool kPackedFields = true;`. Its fields can then be read straight from the bytes
// of the record in place, which is what makes the tens of thousands of tiles of a map quick to load.
template <class R>
concept PackedRecord = R::kPackedFields;

// The bytes the fields of a PackedRecord take in a version.
class PackedFieldSizer : public PlainReferences<PackedFieldSizer> {
public:
    static constexpr bool reading = false;
    explicit PackedFieldSizer(ScenarioVersion v) : version(v) {}

    template <class T>
    requires std::is_arithmetic_v<T>
    void operator()(const T&, const char* = nullptr) { size += int64_t(sizeof(T)); }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, const char* = nullptr) {
        for (const T& x : a) (*this)(x);
    }

    ScenarioVersion version;
    int64_t size = 0;
};

// Walks the io() of a PackedRecord over the bytes of one record. Reads as CutFieldReader does within
// a record's length: the fields end at the first number that does not fit what is left of the
// record; it and the later ones read as 0 and take nothing. It has no stream, so an io() that needs
// one does not compile with it. `Checked` false is for a record known to hold all its fields.
template <bool Checked>
class PackedFieldReader : public PlainReferences<PackedFieldReader<Checked>> {
public:
    static constexpr bool reading = true;
    PackedFieldReader(const uint8_t* bytes, int64_t length, ScenarioVersion v)
        : begin_(bytes), cur_(bytes), end_(bytes + length), version(v) {}

    void operator()(int32_t& v, const char* = nullptr) { v = int32_t(take<uint32_t>()); }
    void operator()(int16_t& v, const char* = nullptr) { v = int16_t(take<uint16_t>()); }
    void operator()(uint8_t& v, const char* = nullptr) { v = take<uint8_t>(); }
    void operator()(float& v, const char* = nullptr) {
        uint32_t u = take<uint32_t>();
        std::memcpy(&v, &u, 4);
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        for (T& x : a) (*this)(x, name);
    }

    // The bytes of the record past the fields read.
    const uint8_t* rest() const { return cur_; }
    int64_t left() const { return end_ - cur_; }
    // Bytes of whole fields before the first that did not fit; -1 when every field fitted.
    int64_t cutAt() const { return cut_ ? int64_t(cur_ - begin_) : -1; }

private:
    template <class U>
    U take() {
        if constexpr (Checked) {
            if (cut_) return 0;
            if (end_ - cur_ < int64_t(sizeof(U))) {
                cut_ = true;
                return 0;
            }
        }
        uint32_t u = 0;
        for (size_t i = sizeof(U); i-- > 0;) u = (u << 8) | cur_[i];
        cur_ += sizeof(U);
        return U(u);
    }

    const uint8_t* begin_;
    const uint8_t* cur_;
    const uint8_t* end_;
    bool cut_ = false;

public:
    ScenarioVersion version;
};

class FieldWriter : public PlainReferences<FieldWriter> {
public:
    static constexpr bool reading = false;
    FieldWriter(StreamBuffer& stream, ScenarioVersion v) : s(stream), version(v) {}

    VORN_ALWAYS_INLINE void operator()(const int32_t& v, const char* = nullptr) { s.putLong(v); }
    VORN_ALWAYS_INLINE void operator()(const int16_t& v, const char* = nullptr) { s.putInt(v); }
    VORN_ALWAYS_INLINE void operator()(const uint8_t& v, const char* = nullptr) { s.putByte(v); }
    VORN_ALWAYS_INLINE void operator()(const float& v, const char* = nullptr) { s.putSingle(v); }
    void operator()(const ByteString& v, const char* = nullptr) { v.serialize(s); }
    void operator()(const BitArray& v, const char* = nullptr) { v.serialize(s); }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, const char* = nullptr) {
        for (const T& x : a) (*this)(x);
    }

    void list(const std::vector<int32_t>& values, int32_t count, const char* = nullptr) {
        checkCount(values.size(), count);
        s.putLongArray(values);
    }
    void list(const std::vector<uint8_t>& values, int32_t count, const char* = nullptr) {
        checkCount(values.size(), count);
        s.putByteArray(values);
    }
    template <class T>
    void records(const std::vector<T>& values, int32_t count, int64_t, const char* = nullptr) {
        checkCount(values.size(), count);
        for (const T& v : values) const_cast<T&>(v).io(*this);
    }
    void bits(const BitArray& b, int32_t bitCount, const char* = nullptr) {
        if (b.Size() != bitCount) throw std::logic_error("bit list size differs from its count");
        b.serialize(s);
    }

    StreamBuffer& s;
    ScenarioVersion version;

private:
    static void checkCount(size_t have, int32_t count) {
        // A list and its count field disagreeing is a bug of the editing code, not of the file.
        if (count < 0 || have != size_t(count)) throw std::logic_error("a list's length differs from its count field");
    }
};

// N fixed strings of one size, for indexed string fields.
template <size_t N>
std::array<ByteString, N> fixedStrings(int32_t size) {
    std::array<ByteString, N> a;
    for (ByteString& b : a) b.setSize(size);
    return a;
}

}  // namespace vorn

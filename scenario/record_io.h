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

// Told the offset of every field as it is read; see StreamBuffer::fieldTrace.
class FieldTrace {
public:
    virtual ~FieldTrace() = default;
    virtual void field(const StreamBuffer& s, const char* name) = 0;
};

class FieldReader {
public:
    static constexpr bool reading = true;
    FieldReader(StreamBuffer& stream, ScenarioVersion v) : s(stream), version(v) {}

    void operator()(int32_t& v, const char* name = nullptr) {
        note(name);
        v = s.getLong(0);
    }
    void operator()(int16_t& v, const char* name = nullptr) {
        note(name);
        v = s.getInt(0);
    }
    void operator()(uint8_t& v, const char* name = nullptr) {
        note(name);
        v = s.getByte(0);
    }
    void operator()(float& v, const char* name = nullptr) {
        note(name);
        v = s.getSingle(0);
    }
    void operator()(ByteString& v, const char* name = nullptr) {
        note(name);
        v.deserialize(s);
    }
    void operator()(BitArray& v, const char* name = nullptr) {
        note(name);
        v.deserialize(s);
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

    StreamBuffer& s;
    ScenarioVersion version;

private:
    void note(const char* name) {
        if (s.fieldTrace && name) s.fieldTrace->field(s, name);
    }
    void checkCount(int64_t count, int64_t elementBytes) {
        if (count < 0) s.fail("negative count " + std::to_string(count));
        if (count * elementBytes > s.available())
            s.fail("count " + std::to_string(count) + " needs more bytes than the record holds");
    }
};

// A record whose io() lists only numbers (and arrays of numbers) says so with
// `static constexpr bool kPackedFields = true;`. Its fields can then be read straight from the bytes
// of the record in place, which is what makes the tens of thousands of tiles of a map quick to load.
template <class R>
concept PackedRecord = R::kPackedFields;

// The bytes the fields of a PackedRecord take in a version.
class PackedFieldSizer {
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

// Walks the io() of a PackedRecord over the bytes of one record. Reads as FieldReader does within a
// record's length: a number that does not fit what is left of the record reads as 0 and takes
// nothing. It has no stream, so an io() that needs one does not compile with it. `Checked` false
// is for a record known to hold all its fields.
template <bool Checked>
class PackedFieldReader {
public:
    static constexpr bool reading = true;
    PackedFieldReader(const uint8_t* bytes, int64_t length, ScenarioVersion v)
        : cur_(bytes), end_(bytes + length), version(v) {}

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

private:
    template <class U>
    U take() {
        if constexpr (Checked)
            if (end_ - cur_ < int64_t(sizeof(U))) return 0;
        uint32_t u = 0;
        for (size_t i = sizeof(U); i-- > 0;) u = (u << 8) | cur_[i];
        cur_ += sizeof(U);
        return U(u);
    }

    const uint8_t* cur_;
    const uint8_t* end_;

public:
    ScenarioVersion version;
};

class FieldWriter {
public:
    static constexpr bool reading = false;
    FieldWriter(StreamBuffer& stream, ScenarioVersion v) : s(stream), version(v) {}

    void operator()(const int32_t& v, const char* = nullptr) { s.putLong(v); }
    void operator()(const int16_t& v, const char* = nullptr) { s.putInt(v); }
    void operator()(const uint8_t& v, const char* = nullptr) { s.putByte(v); }
    void operator()(const float& v, const char* = nullptr) { s.putSingle(v); }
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
        if (have != size_t(std::max(count, 0))) throw std::logic_error("a list's length differs from its count field");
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

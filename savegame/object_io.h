#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/byte_string.h"
#include "core/format_error.h"
#include "core/versions.h"

namespace vorn {

// The sections after the players (units, cities, replay, ...) are read from the save's bytes in
// memory and written into a byte vector. A save holds thousands of them; going through the stream
// for every field, with its limit stack and file window, is what would make a load slow. The two
// classes walk the same io() lists as the stream's FieldReader and FieldWriter do.

// What a length-prefixed section holds besides its fields. A section longer than its fields keeps
// the bytes after them; one shorter than its fields (the game writes PEER with 24 bytes) keeps how
// many bytes of its fields were there, so that exactly those are written back.
struct SectionExtra {
    std::vector<uint8_t> Surplus;
    int32_t TruncatedAt = -1;  // -1: every field was there

    bool operator==(const SectionExtra&) const = default;
};

class ObjectReader {
public:
    static constexpr bool reading = true;

    // `baseOffset` is the file offset of data[0], for fault messages.
    ObjectReader(std::span<const uint8_t> data, FormatVersion v, int64_t baseOffset = 0,
                 FormatContext where = {})
        : version(v),
          context(std::move(where)),
          begin_(data.data()),
          p_(data.data()),
          end_(data.data() + data.size()),
          dataEnd_(end_),
          base_(baseOffset) {}

    FormatVersion version;
    FormatContext context;  // section and record for fault messages

    size_t offset() const { return size_t(p_ - begin_); }
    int64_t fileOffset() const { return base_ + int64_t(offset()); }
    // Back to an offset read before (a section that did not match is left unread).
    void seek(size_t offset) { p_ = begin_ + offset; }
    // Bytes the current section (or the data) still holds.
    size_t left() const { return size_t(end_ - p_); }
    // Bytes to the end of the data, whatever section the cursor is in.
    size_t dataLeft() const { return size_t(dataEnd_ - p_); }
    bool atEnd() const { return p_ >= end_; }
    // A field of the current section did not fit its length.
    bool truncated() const { return truncated_; }

    // Fields. A field that does not fit the section is absent: it reads as 0, and so does every field
    // after it in the section (see SectionExtra).
    void operator()(int32_t& v, const char* = nullptr) {
        if (!fits(4)) {
            v = 0;
            return;
        }
        v = int32_t(uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24);
        p_ += 4;
    }
    void operator()(int16_t& v, const char* = nullptr) {
        if (!fits(2)) {
            v = 0;
            return;
        }
        v = int16_t(uint16_t(p_[0] | p_[1] << 8));
        p_ += 2;
    }
    void operator()(uint8_t& v, const char* = nullptr) {
        if (!fits(1)) {
            v = 0;
            return;
        }
        v = *p_++;
    }
    // A fixed text: every stored byte kept, also those after the terminator.
    void operator()(ByteString& v, const char* = nullptr) {
        const size_t n = size_t(v.Size());
        if (n == 0) return;
        if (!fits(n)) {
            v.setSize(int32_t(n));
            return;
        }
        v.setStringValue(std::string_view(reinterpret_cast<const char*>(p_), n));
        p_ += n;
    }
    template <size_t N>
    void operator()(std::array<uint8_t, N>& a, const char* = nullptr) {
        if (!fits(N)) {
            a.fill(0);
            return;
        }
        std::memcpy(a.data(), p_, N);
        p_ += N;
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        for (T& x : a) (*this)(x, name);
    }
    // `n` bytes, which the data must hold.
    void bytes(std::vector<uint8_t>& out, size_t n, const char* what = "bytes") {
        if (n > left())
            fail(std::string(what) + ": " + std::to_string(n) + " bytes needed, " + std::to_string(left()) +
                 " left");
        out.assign(p_, p_ + n);
        p_ += n;
    }
    void skip(size_t n) { p_ += std::min(n, left()); }
    // A text that ends with a 0 byte, which is read but not kept.
    void terminatedText(std::string& out, const char* what) {
        const void* nul = std::memchr(p_, 0, left());
        if (!nul) fail(std::string(what) + " without its terminating 0 byte");
        const uint8_t* end = static_cast<const uint8_t*>(nul);
        out.assign(reinterpret_cast<const char*>(p_), size_t(end - p_));
        p_ = end + 1;
    }

    // A count read from the file: each of its entries takes at least `leastBytes` of what follows.
    void checkCount(int64_t count, int64_t leastBytes, const char* what) const {
        if (count < 0) fail(std::string("negative ") + what + " " + std::to_string(count));
        if (leastBytes > 0 && count > int64_t(dataLeft()) / leastBytes)
            fail(std::string(what) + " " + std::to_string(count) + " needs more bytes than the save holds");
    }

    // Tags.
    bool nextTagIs(std::string_view tag) const { return left() >= 4 && std::memcmp(p_, tag.data(), 4) == 0; }
    // The next four bytes (fewer at the end).
    std::string peekTag() const {
        return std::string(reinterpret_cast<const char*>(p_), std::min<size_t>(4, left()));
    }
    // Offset from the cursor to the next `marker` within the current section, or -1.
    int64_t locate(std::string_view marker) const {
        std::string_view hay(reinterpret_cast<const char*>(p_), left());
        size_t at = hay.find(marker);
        return at == std::string_view::npos ? -1 : int64_t(at);
    }

    // A Long length after the tag: checked against what is left; the section's fields are then bounded
    // by it. Returns what closeLength needs to restore the outer bound.
    struct Bound {
        const uint8_t* end;
        bool truncated;
        bool inSection;
        int32_t length;
    };
    Bound openLength() {
        int32_t length = 0;
        (*this)(length);
        if (truncated_) fail("section length cut off");
        if (length < 0) fail("negative section length " + std::to_string(length));
        if (size_t(length) > left())
            fail("section length " + std::to_string(length) + " runs past the end of the save");
        Bound outer{end_, truncated_, inSection_, length};
        end_ = p_ + length;
        inSection_ = true;
        return outer;
    }
    // The fields read: what the section holds beyond them goes to `extra`, and the bound is restored.
    void closeLength(const Bound& outer, SectionExtra& extra) {
        closeLength(outer, extra.Surplus, extra.TruncatedAt);
    }
    void closeLength(const Bound& outer, std::vector<uint8_t>& surplus, int32_t& truncatedAt) {
        truncatedAt = truncated_ ? outer.length - int32_t(left()) : -1;
        surplus.assign(p_, end_);
        p_ = end_;
        end_ = outer.end;
        truncated_ = outer.truncated;
        inSection_ = outer.inSection;
    }

    [[noreturn]] void fail(std::string reason) const;

private:
    bool fits(size_t n) {
        // Outside a section nothing bounds the fields but the data: running out of it is a fault.
        if (!inSection_ && left() < n)
            fail("unexpected end of the save: " + std::to_string(n) + " bytes needed, " +
                 std::to_string(left()) + " left");
        if (truncated_ || left() < n) {
            truncated_ = true;
            return false;
        }
        return true;
    }

    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;      // current bound
    const uint8_t* dataEnd_;  // end of the data
    int64_t base_;
    bool truncated_ = false;
    bool inSection_ = false;
};

class ObjectWriter {
public:
    static constexpr bool reading = false;

    ObjectWriter(std::vector<uint8_t>& out, FormatVersion v) : version(v), out_(out) {}

    FormatVersion version;

    void operator()(const int32_t& v, const char* = nullptr) {
        const uint32_t u = uint32_t(v);
        uint8_t* d = grow(4);
        d[0] = uint8_t(u);
        d[1] = uint8_t(u >> 8);
        d[2] = uint8_t(u >> 16);
        d[3] = uint8_t(u >> 24);
    }
    void operator()(const int16_t& v, const char* = nullptr) {
        const uint16_t u = uint16_t(v);
        uint8_t* d = grow(2);
        d[0] = uint8_t(u);
        d[1] = uint8_t(u >> 8);
    }
    void operator()(const uint8_t& v, const char* = nullptr) { out_.push_back(v); }
    void operator()(const ByteString& v, const char* = nullptr) {
        if (v.Size() > 0) raw(v.Pointer(), size_t(v.Size()));
    }
    template <size_t N>
    void operator()(const std::array<uint8_t, N>& a, const char* = nullptr) {
        raw(a.data(), N);
    }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, const char* = nullptr) {
        for (const T& x : a) (*this)(x);
    }
    void bytes(std::span<const uint8_t> b) { raw(b.data(), b.size()); }
    void tag(std::string_view t) { raw(t.data(), 4); }

    size_t openLength() {
        const size_t at = out_.size();
        grow(4);
        return at;
    }
    void closeLength(size_t at, const SectionExtra& extra) {
        closeLength(at, extra.Surplus, extra.TruncatedAt);
    }
    void closeLength(size_t at, std::span<const uint8_t> surplus, int32_t truncatedAt) {
        if (truncatedAt >= 0 && out_.size() - at - 4 > size_t(truncatedAt))
            out_.resize(at + 4 + size_t(truncatedAt));
        bytes(surplus);
        patchLong(at, int32_t(out_.size() - at - 4));
    }
    void patchLong(size_t at, int32_t v) {
        const uint32_t u = uint32_t(v);
        out_[at] = uint8_t(u);
        out_[at + 1] = uint8_t(u >> 8);
        out_[at + 2] = uint8_t(u >> 16);
        out_[at + 3] = uint8_t(u >> 24);
    }
    size_t size() const { return out_.size(); }

private:
    uint8_t* grow(size_t n) {
        const size_t at = out_.size();
        out_.resize(at + n);
        return out_.data() + at;
    }
    void raw(const void* src, size_t n) {
        if (n) std::memcpy(grow(n), src, n);
    }

    std::vector<uint8_t>& out_;
};

// A tagged section with a Long length whose fields `fields(io)` walks. Reading: false, with the cursor
// left at the tag, when the tag does not match.
template <class Fields>
bool readSection(ObjectReader& r, std::string_view tag, std::vector<uint8_t>& surplus, int32_t& truncatedAt,
                 Fields&& fields) {
    if (!r.nextTagIs(tag)) return false;
    const std::string outer = std::exchange(r.context.section, std::string(tag));
    r.skip(4);
    const ObjectReader::Bound bound = r.openLength();
    fields(r);
    r.closeLength(bound, surplus, truncatedAt);
    r.context.section = outer;
    return true;
}
template <class Fields>
bool readSection(ObjectReader& r, std::string_view tag, SectionExtra& extra, Fields&& fields) {
    return readSection(r, tag, extra.Surplus, extra.TruncatedAt, std::forward<Fields>(fields));
}

template <class Fields>
void writeSection(ObjectWriter& w, std::string_view tag, std::span<const uint8_t> surplus,
                  int32_t truncatedAt, Fields&& fields) {
    w.tag(tag);
    const size_t at = w.openLength();
    fields(w);
    w.closeLength(at, surplus, truncatedAt);
}
template <class Fields>
void writeSection(ObjectWriter& w, std::string_view tag, const SectionExtra& extra, Fields&& fields) {
    writeSection(w, tag, extra.Surplus, extra.TruncatedAt, std::forward<Fields>(fields));
}

// A record R with kTag, io(IO&) and a SectionExtra `Extra`, read and written as one tagged section.
template <class R>
bool readRecordSection(ObjectReader& r, R& rec) {
    return readSection(r, R::kTag, rec.Extra, [&](ObjectReader& f) { rec.io(f); });
}
template <class R>
void writeRecordSection(ObjectWriter& w, const R& rec) {
    R& m = const_cast<R&>(rec);  // io() lists the fields once for both directions
    writeSection(w, R::kTag, rec.Extra, [&](ObjectWriter& f) { m.io(f); });
}

// A section the model keeps as bytes: tag, Long length, that many bytes.
struct OpaqueSection {
    std::vector<uint8_t> Data;

    bool deserialize(ObjectReader& r, std::string_view tag) {
        if (!r.nextTagIs(tag)) return false;
        r.skip(4);
        const ObjectReader::Bound bound = r.openLength();
        int32_t truncatedAt = -1;
        r.closeLength(bound, Data, truncatedAt);
        return true;
    }
    void serialize(ObjectWriter& w, std::string_view tag) const {
        w.tag(tag);
        w(int32_t(Data.size()));
        w.bytes(Data);
    }
    bool operator==(const OpaqueSection&) const = default;
};

}  // namespace vorn

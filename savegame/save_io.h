#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/byte_string.h"
#include "core/format_error.h"
#include "savegame/save_version.h"
#include "scenario/record_io.h"

namespace vorn {

// A saved game is read from its bytes in memory and written into a byte vector by walkers of the
// records' `io()`: SaveReader, SaveWriter and SaveSizer (which counts what the writer would write).
// A save holds tens of thousands of sections; the walkers take each field straight from or to the
// bytes, which is what keeps a load fast.
//
// What an io() may ask of its walker `f`:
//   f.version                              the save's SaveVersion; f.reading tells the direction
//   f(x, "Name")                           a Long, Int, Byte, Single, fixed text, or std::array of them
//                                          or of records (each walked by its io())
//   f.list(v, count, "Name")               `count` numbers; count is another field or the rules
//   f.records(v, count, least, "Name")     `count` records, each taking at least `least` bytes: a
//                                          record that is one tagged section framed as f.section does,
//                                          any other walked by its io()
//   f.section(rec, "Name")                 a tagged section: rec's kTag, a Long length, the fields of
//                                          rec.io() within it; bytes beyond them or a cut go to rec.Extra
//   f.section(tag, extra, fields, "Name")  the same with the fields walked by `fields(f)`
//   f.tag("TAG")                           a tag without a length
//   f.bytes(v, n, "Name")                  n opaque bytes (written as held)
//   f.area(v, {"TAG", ...}, "Name")        opaque bytes up to the first of the tags
//   f.text(s, "Name")                      a text ended by a 0 byte
//   f.rulesBlock(block, diag)              the save's embedded scenario (all but the reader)
//   f.ref(v, SectionId::PRTO, "Name")      a number that is the index of a record of the rules
//   f.slot(v, "Name")                      a number that is a player's slot (its LEAD)
// A record whose io() returns bool walks tagged sections of its own; false means, when reading, that
// one of them did not begin with its tag, and the cursor is at that one.
//
// Writing, a section's length is what a SaveSizer walk of its fields gives; the writer checks that it
// wrote exactly that.

// Bytes of a section kept as read. Most sections hold none or a few beyond their fields (a tile's
// first and last parts 7 and 10): up to 15 stay in place, without a heap block of their own, which a
// map of thousands of tiles would feel.
class SectionBytes {
public:
    using value_type = uint8_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    SectionBytes() = default;
    SectionBytes(std::initializer_list<uint8_t> b) : s_(b.begin(), b.end()) {}
    explicit SectionBytes(std::span<const uint8_t> b)
        : s_(reinterpret_cast<const char*>(b.data()), b.size()) {}
    SectionBytes& operator=(std::initializer_list<uint8_t> b) {
        s_.assign(b.begin(), b.end());
        return *this;
    }

    void assign(const uint8_t* first, const uint8_t* last) {
        s_.assign(reinterpret_cast<const char*>(first), size_t(last - first));
    }
    void assign(size_t n, uint8_t value) { s_.assign(n, char(value)); }
    void resize(size_t n, uint8_t value = 0) { s_.resize(n, char(value)); }
    void clear() { s_.clear(); }

    size_t size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(s_.data()); }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(s_.data()); }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size(); }
    uint8_t operator[](size_t i) const { return data()[i]; }
    operator std::span<const uint8_t>() const { return {data(), size()}; }
    std::vector<uint8_t> vector() const { return {begin(), end()}; }

    bool operator==(const SectionBytes&) const = default;
    friend bool operator==(const SectionBytes& a, const std::vector<uint8_t>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::string s_;
};

// What a tagged section holds besides its fields. A section longer than its fields keeps the bytes
// after them (Surplus); one shorter than its fields (the game writes PEER with 24 bytes) keeps how
// many bytes of its fields were there (TruncatedAt), so that exactly those are written back. Fields
// past the cut read as 0.
struct SectionExtra {
    SectionBytes Surplus;
    int32_t TruncatedAt = -1;  // -1: every field was there

    bool operator==(const SectionExtra&) const = default;
};

// A section the model keeps as its bytes: a tag, a Long length, that many bytes (all of them are
// the section's surplus: it has no fields).
template <const char* Tag>
struct OpaqueSection {
    static constexpr const char* kTag = Tag;
    SectionExtra Extra;

    template <class IO>
    void io(IO&) {}
    SectionBytes& Data() { return Extra.Surplus; }
    const SectionBytes& Data() const { return Extra.Surplus; }
    bool operator==(const OpaqueSection&) const = default;
};

// Told the offset of every field as it is read (naming the first difference of a rewrite).
class SaveFieldTrace {
public:
    virtual ~SaveFieldTrace() = default;
    virtual void field(int64_t offset, const FormatContext& where, const char* name) = 0;
};

// A save whose file ends inside `what` (the section that begins at `at`): the reason a reader gives.
inline std::string cutShortText(int64_t end, const std::string& what, int64_t at) {
    return "the save is cut short: its data ends at byte " + std::to_string(end) + ", inside " + what +
           " that begins at offset " + std::to_string(at);
}

namespace save_io {

// A record that is one tagged section: its kTag, its Extra, and an io() that lists its fields.
template <class T, class IO>
concept LeafSection = requires(T& r, IO& f) {
    T::kTag;
    r.Extra;
    { r.io(f) } -> std::same_as<void>;
};

// One record of a list: a leaf section framed by its tag and length; a record whose io() walks
// sections of its own (and returns bool) by that io(); any other by its io().
template <class T, class IO>
bool walk(T& record, IO& f) {
    if constexpr (std::is_same_v<decltype(record.io(f)), bool>) {
        return record.io(f);
    } else if constexpr (LeafSection<T, IO>) {
        return f.section(record);
    } else {
        record.io(f);
        return true;
    }
}

template <class T>
constexpr bool isNumber = std::is_arithmetic_v<T>;

inline uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void store32(uint8_t* d, uint32_t u) {
    d[0] = uint8_t(u);
    d[1] = uint8_t(u >> 8);
    d[2] = uint8_t(u >> 16);
    d[3] = uint8_t(u >> 24);
}

}  // namespace save_io

// References of a save's records: to a record of the rules, `f.ref(PrototypeID, SectionId::PRTO,
// "PrototypeID")`, and to a player by the slot of its LEAD, `f.slot(OwnerID, "OwnerID")`. The reader,
// writer and sizer walk them as the numbers they hold; the walks that describe a save name what
// they point at.
template <class Self>
class SaveReferences : public PlainReferences<Self> {
public:
    template <class V>
    VORN_ALWAYS_INLINE void slot(V& v, const char* name) {
        static_cast<Self&>(*this)(v, name);
    }
};

template <bool Traced>
class BasicSaveReader : public SaveReferences<BasicSaveReader<Traced>> {
public:
    static constexpr bool reading = true;

    // `baseOffset` is the file offset of data[0], for fault messages.
    BasicSaveReader(std::span<const uint8_t> data, SaveVersion v, int64_t baseOffset = 0,
                    FormatContext where = {}, SaveFieldTrace* trace = nullptr)
        : version(v),
          where_(std::move(where)),
          begin_(data.data()),
          p_(data.data()),
          end_(data.data() + data.size()),
          base_(baseOffset),
          trace_(trace) {}

    SaveVersion version;

    // ---- cursor
    size_t offset() const { return size_t(p_ - begin_); }
    int64_t fileOffset() const { return base_ + int64_t(offset()); }
    // Back to an offset read before (a part that did not match is left unread).
    void seek(size_t offset) { p_ = begin_ + offset; }
    // Bytes the current section (or the data) still holds.
    size_t left() const { return size_t(end_ - p_); }
    bool atEnd() const { return p_ >= end_; }
    // A field of the current section did not fit its length.
    bool truncated() const { return truncated_; }
    bool inSection() const { return inSection_; }
    bool nextTagIs(std::string_view tag) const { return left() >= 4 && std::memcmp(p_, tag.data(), 4) == 0; }
    // The next four bytes (fewer at the end).
    std::string peekTag() const {
        return std::string(reinterpret_cast<const char*>(p_), std::min<size_t>(4, left()));
    }

    // Where the reader stands, to go back to after a part that did not read.
    struct State {
        const uint8_t* p;
        const uint8_t* end;
        const char* section;
        int64_t record;
        bool truncated, inSection;
    };
    State state() const { return {p_, end_, section_, record_, truncated_, inSection_}; }
    void restore(const State& s) {
        p_ = s.p;
        end_ = s.end;
        section_ = s.section;
        record_ = s.record;
        truncated_ = s.truncated;
        inSection_ = s.inSection;
    }

    // ---- where faults are said to be
    const char* sectionName() const { return section_; }
    void setSection(const char* tag) { section_ = tag; }
    int64_t record() const { return record_; }
    void setRecord(int64_t i) { record_ = i; }
    FormatContext context() const {
        FormatContext c = where_;
        if (section_) c.section = section_;
        c.record = record_;
        c.offset = fileOffset();
        return c;
    }
    [[noreturn]] void fail(std::string reason) const { throw FormatError(std::move(reason), context()); }
    SaveFieldTrace* trace() const { return Traced ? trace_ : nullptr; }
    // The last section that did not begin with its tag, as "no "TAG" section at offset N (there:
    // "XXXX")"; empty when none.
    std::string missingSection() const {
        if (!missingTag_) return {};
        const size_t at = size_t(missingAt_ - base_);
        const size_t n = std::min<size_t>(4, size_t(end_ - begin_) > at ? size_t(end_ - begin_) - at : 0);
        return std::string("no \"") + missingTag_ + "\" section at offset " + std::to_string(missingAt_) +
               " (there: \"" + std::string(reinterpret_cast<const char*>(begin_) + at, n) + "\")";
    }

    // The last section that did not begin with its tag stood where the data ends, too near it for a
    // whole tag: the save is cut short. Asked outside any section.
    bool missingAtEnd() const { return missingTag_ && missingAt_ + 4 > fileEnd(); }
    int64_t fileEnd() const { return base_ + int64_t(end_ - begin_); }

    // A count read from the file: each of its entries takes at least `leastBytes` of what is left.
    void checkCount(int64_t count, int64_t leastBytes, const char* what) const {
        if (count < 0) fail(std::string("negative ") + what + " count " + std::to_string(count));
        if (leastBytes > 0 && count > int64_t(left()) / leastBytes)
            fail(std::string(what) + " count " + std::to_string(count) + " needs more bytes than the " +
                 (inSection_ ? "section" : "save") + " holds");
    }

    // ---- fields. A field that does not fit its section is absent: it reads as 0, and so does every
    // field after it in the section (see SectionExtra). Outside a section the data must hold it.
    void operator()(int32_t& v, const char* name = nullptr) {
        note(name);
        if (!fits(4)) {
            v = 0;
            return;
        }
        v = int32_t(save_io::load32(p_));
        p_ += 4;
    }
    void operator()(int16_t& v, const char* name = nullptr) {
        note(name);
        if (!fits(2)) {
            v = 0;
            return;
        }
        v = int16_t(uint16_t(p_[0] | p_[1] << 8));
        p_ += 2;
    }
    void operator()(uint8_t& v, const char* name = nullptr) {
        note(name);
        if (!fits(1)) {
            v = 0;
            return;
        }
        v = *p_++;
    }
    void operator()(float& v, const char* name = nullptr) {
        int32_t bits = 0;
        (*this)(bits, name);
        std::memcpy(&v, &bits, 4);
    }
    // A fixed text: every stored byte kept, also those after the terminator.
    void operator()(ByteString& v, const char* name = nullptr) {
        note(name);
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
    void operator()(std::array<uint8_t, N>& a, const char* name = nullptr) {
        note(name);
        if (!fits(N)) {
            a.fill(0);
            return;
        }
        std::memcpy(a.data(), p_, N);
        p_ += N;
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        if constexpr (save_io::isNumber<T> || std::is_same_v<T, ByteString>) {
            for (T& x : a) (*this)(x, name);
        } else {
            for (T& x : a) x.io(*this);
        }
    }

    template <class T>
    void list(std::vector<T>& values, int32_t count, const char* name = nullptr) {
        static_assert(save_io::isNumber<T>);
        note(name);
        checkCount(count, int64_t(sizeof(T)), name ? name : "list");
        values.resize(size_t(count));
        if constexpr (sizeof(T) == 1) {
            if (fits(size_t(count))) {
                if (count) std::memcpy(values.data(), p_, size_t(count));
                p_ += count;
                return;
            }
        }
        for (T& v : values) (*this)(v);
    }
    template <class T>
    bool records(std::vector<T>& values, int32_t count, int64_t leastBytes, const char* name = nullptr) {
        note(name);
        checkCount(count, leastBytes, name ? name : "record");
        values.assign(size_t(count), T{});
        const int64_t outer = record_;
        for (size_t i = 0; i < values.size(); ++i) {
            record_ = int64_t(i);
            if (!save_io::walk(values[i], *this)) {
                // Only what was read stays: a list never holds records the file did not have.
                values.resize(i);
                record_ = outer;
                return false;
            }
        }
        record_ = outer;
        return true;
    }
    // ---- tagged sections
    template <class Fields>
    bool section(const char* tag, SectionExtra& extra, Fields&& fields, const char* name = nullptr) {
        if (!nextTagIs(tag)) return missing(tag);
        note(name);
        const char* outerSection = std::exchange(section_, tag);
        p_ += 4;
        if (left() < 4) fail("section length cut off");
        const int32_t length = int32_t(save_io::load32(p_));
        p_ += 4;
        if (length < 0) fail("negative section length " + std::to_string(length));
        if (size_t(length) > left())
            fail("section length " + std::to_string(length) + " runs past the end of the " +
                 (inSection_ ? "enclosing section" : "save"));
        const uint8_t* outerEnd = std::exchange(end_, p_ + length);
        const bool outerTruncated = std::exchange(truncated_, false);
        const bool outerIn = std::exchange(inSection_, true);
        fields(*this);
        extra.TruncatedAt = truncated_ ? length - int32_t(left()) : -1;
        extra.Surplus.assign(p_, end_);
        p_ = end_;
        end_ = outerEnd;
        truncated_ = outerTruncated;
        inSection_ = outerIn;
        section_ = outerSection;
        return true;
    }
    template <class R>
    bool section(R& rec, const char* name = nullptr) {
        return section(
            R::kTag, rec.Extra, [&](auto& f) { rec.io(f); }, name);
    }
    // A tag without a length; the cursor moves past it when it comes next.
    bool tag(const char* t) {
        if (!nextTagIs(t)) return missing(t);
        section_ = t;
        p_ += 4;
        return true;
    }

    // ---- opaque bytes
    void bytes(std::vector<uint8_t>& out, size_t n, const char* name = nullptr) {
        note(name);
        if (n > left())
            fail(std::string(name ? name : "bytes") + ": " + std::to_string(n) + " bytes needed, " +
                 std::to_string(left()) + " left");
        out.assign(p_, p_ + n);
        p_ += n;
    }
    // Bytes up to the first of `markers` ahead (the cursor ends on it); without one, none.
    void area(std::vector<uint8_t>& out, std::initializer_list<std::string_view> markers,
              const char* name = nullptr) {
        note(name);
        const std::string_view hay(reinterpret_cast<const char*>(p_), left());
        size_t at = std::string_view::npos;
        for (std::string_view m : markers) {
            // A later marker only matters when it begins before the earliest found so far.
            const size_t limit =
                at == std::string_view::npos ? hay.size() : std::min(hay.size(), at + m.size() - 1);
            at = std::min(at, hay.substr(0, limit).find(m));
        }
        if (at == std::string_view::npos) at = 0;
        out.assign(p_, p_ + at);
        p_ += at;
    }
    // A text that ends with a 0 byte, which is read but not kept.
    void text(std::string& out, const char* name = nullptr) {
        note(name);
        const void* nul = std::memchr(p_, 0, left());
        if (!nul) fail(std::string(name ? name : "text") + " without its terminating 0 byte");
        const uint8_t* end = static_cast<const uint8_t*>(nul);
        out.assign(reinterpret_cast<const char*>(p_), size_t(end - p_));
        p_ = end + 1;
    }
    // The rest of the data (or of the section) as it stands.
    std::span<const uint8_t> rest() const { return {p_, left()}; }
    void skip(size_t n) { p_ += std::min(n, left()); }

private:
    bool missing(const char* tag) {
        missingTag_ = tag;
        missingAt_ = fileOffset();
        return false;
    }
    bool fits(size_t n) {
        if (!truncated_ && size_t(end_ - p_) >= n) [[likely]]
            return true;
        return cut(n);
    }
    // A field that does not fit: outside a section nothing bounds the fields but the data, and running
    // out of it is a fault; inside one the section is cut there.
    [[gnu::noinline]] bool cut(size_t n) {
        if (truncated_) return false;
        if (!inSection_)
            fail("unexpected end of the save: " + std::to_string(n) + " bytes needed, " +
                 std::to_string(left()) + " left");
        truncated_ = true;
        return false;
    }
    void note(const char* name) {
        if constexpr (Traced) {
            if (name && trace_) trace_->field(fileOffset(), context(), name);
        } else {
            (void)name;
        }
    }

    FormatContext where_;
    const char* section_ = nullptr;
    int64_t record_ = -1;
    const char* missingTag_ = nullptr;
    int64_t missingAt_ = -1;
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;  // current bound
    int64_t base_;
    SaveFieldTrace* trace_;
    bool truncated_ = false;
    bool inSection_ = false;
};

using SaveReader = BasicSaveReader<false>;
using TracedSaveReader = BasicSaveReader<true>;

// Counts the bytes a SaveWriter would write for the same walk.
class SaveSizer : public SaveReferences<SaveSizer> {
public:
    static constexpr bool reading = false;
    explicit SaveSizer(SaveVersion v) : version(v) {}

    SaveVersion version;
    int64_t size = 0;

    template <class T>
    requires save_io::isNumber<T>
    void operator()(const T&, const char* = nullptr) { size += int64_t(sizeof(T)); }
    void operator()(const ByteString& v, const char* = nullptr) { size += std::max(v.Size(), 0); }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, const char* = nullptr) {
        if constexpr (save_io::isNumber<T>) {
            size += int64_t(sizeof(T) * N);
        } else if constexpr (std::is_same_v<T, ByteString>) {
            for (const T& x : a) (*this)(x);
        } else {
            for (const T& x : a) const_cast<T&>(x).io(*this);
        }
    }
    template <class T>
    void list(const std::vector<T>& values, int32_t, const char* = nullptr) {
        size += int64_t(sizeof(T) * values.size());
    }
    template <class T>
    bool records(const std::vector<T>& values, int32_t, int64_t, const char* = nullptr) {
        for (const T& v : values) save_io::walk(const_cast<T&>(v), *this);
        return true;
    }
    template <class Fields>
    bool section(const char*, const SectionExtra& extra, Fields&& fields, const char* = nullptr) {
        size += 8 + sectionLength(extra, fields);
        return true;
    }
    template <class R>
    bool section(const R& rec, const char* name = nullptr) {
        R& r = const_cast<R&>(rec);
        return section(
            R::kTag, rec.Extra, [&](auto& f) { r.io(f); }, name);
    }
    bool tag(const char*) {
        size += 4;
        return true;
    }
    void bytes(const std::vector<uint8_t>& b, size_t = 0, const char* = nullptr) {
        size += int64_t(b.size());
    }
    void area(const std::vector<uint8_t>& b, std::initializer_list<std::string_view>, const char* = nullptr) {
        size += int64_t(b.size());
    }
    void text(const std::string& s, const char* = nullptr) { size += int64_t(s.size()) + 1; }
    // The save's rules block: its tag, two lengths, header data and the scenario as it is written.
    template <class Bic, class Diag>
    void rulesBlock(const Bic& block, Diag& diag) {
        size += 12 + std::max(block.BlockHeaderData.Size(), 0) + int64_t(block.scenarioBytes(diag).size());
    }

    // The length a section with these fields and `extra` stores.
    template <class Fields>
    int64_t sectionLength(const SectionExtra& extra, Fields&& fields) const {
        SaveSizer inner(version);
        fields(inner);
        int64_t kept = inner.size;
        if (extra.TruncatedAt >= 0 && kept > extra.TruncatedAt) kept = extra.TruncatedAt;
        return kept + int64_t(extra.Surplus.size());
    }
};

class SaveWriter : public SaveReferences<SaveWriter> {
public:
    static constexpr bool reading = false;

    // `expected`: about how many bytes will be written, to grow the buffer once.
    explicit SaveWriter(SaveVersion v, size_t expected = 0) : version(v) {
        out_.resize(std::max<size_t>(expected, 4096));
    }

    SaveVersion version;

    void operator()(const int32_t& v, const char* = nullptr) { save_io::store32(grow(4), uint32_t(v)); }
    void operator()(const int16_t& v, const char* = nullptr) {
        uint8_t* d = grow(2);
        d[0] = uint8_t(uint16_t(v));
        d[1] = uint8_t(uint16_t(v) >> 8);
    }
    void operator()(const uint8_t& v, const char* = nullptr) { *grow(1) = v; }
    void operator()(const float& v, const char* = nullptr) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        save_io::store32(grow(4), u);
    }
    void operator()(const ByteString& v, const char* = nullptr) {
        if (v.Size() > 0) raw(v.Pointer(), size_t(v.Size()));
    }
    template <size_t N>
    void operator()(const std::array<uint8_t, N>& a, const char* = nullptr) {
        raw(a.data(), N);
    }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, const char* = nullptr) {
        if constexpr (save_io::isNumber<T> || std::is_same_v<T, ByteString>) {
            for (const T& x : a) (*this)(x);
        } else {
            for (const T& x : a) const_cast<T&>(x).io(*this);
        }
    }

    // The count of a list is another field or comes from the rules: a list that disagrees with a
    // count field of the save would be read back with another length. `count` -1 writes it as held.
    template <class T>
    void list(const std::vector<T>& values, int32_t count, const char* name = nullptr) {
        checkCount(values.size(), count, name);
        if constexpr (sizeof(T) == 1) {
            raw(values.data(), values.size());
        } else {
            for (const T& v : values) (*this)(v);
        }
    }
    template <class T>
    bool records(const std::vector<T>& values, int32_t count, int64_t, const char* name = nullptr) {
        checkCount(values.size(), count, name);
        for (const T& v : values) save_io::walk(const_cast<T&>(v), *this);
        return true;
    }
    template <class Fields>
    bool section(const char* tag, const SectionExtra& extra, Fields&& fields, const char* = nullptr) {
        SaveSizer sizer(version);
        fields(sizer);
        const int64_t fieldBytes = sizer.size;
        const int64_t kept = extra.TruncatedAt >= 0 && fieldBytes > extra.TruncatedAt
                                 ? int64_t(extra.TruncatedAt)
                                 : fieldBytes;
        raw(tag, 4);
        save_io::store32(grow(4), uint32_t(kept + int64_t(extra.Surplus.size())));
        const size_t at = size_;
        fields(*this);
        if (int64_t(size_ - at) != fieldBytes)
            throw std::logic_error(std::string("section ") + tag +
                                   ": the sizing walk and the write disagree");
        size_ = at + size_t(kept);
        raw(extra.Surplus.data(), extra.Surplus.size());
        return true;
    }
    template <class R>
    bool section(const R& rec, const char* name = nullptr) {
        R& r = const_cast<R&>(rec);  // io() lists the fields once for both directions
        return section(
            R::kTag, rec.Extra, [&](auto& f) { r.io(f); }, name);
    }
    bool tag(const char* t) {
        raw(t, 4);
        return true;
    }

    void bytes(const std::vector<uint8_t>& b, size_t = 0, const char* = nullptr) { raw(b.data(), b.size()); }
    void bytes(std::span<const uint8_t> b) { raw(b.data(), b.size()); }
    void area(const std::vector<uint8_t>& b, std::initializer_list<std::string_view>, const char* = nullptr) {
        raw(b.data(), b.size());
    }
    void text(const std::string& s, const char* = nullptr) {
        raw(s.data(), s.size());
        *grow(1) = 0;
    }
    template <class Bic, class Diag>
    void rulesBlock(const Bic& block, Diag& diag) {
        block.write(*this, diag);
    }

    // What was written so far.
    size_t size() const { return size_; }
    std::span<const uint8_t> written() const { return {out_.data(), size_}; }
    // The bytes written; the writer is empty afterwards.
    std::vector<uint8_t> take() {
        out_.resize(size_);
        size_ = 0;
        return std::move(out_);
    }

private:
    static void checkCount(size_t have, int32_t count, const char* name) {
        // A list and its count disagreeing is a fault of the editing code, not of the file.
        if (count >= 0 && have != size_t(count))
            throw std::logic_error(std::string(name ? name : "a list") + " holds " + std::to_string(have) +
                                   " entries where its count says " + std::to_string(count));
    }
    // Room for n bytes at the end of what was written; the buffer grows by doubling.
    uint8_t* grow(size_t n) {
        if (size_ + n > out_.size()) [[unlikely]]
            out_.resize(std::max(size_ + n, out_.size() * 2));
        uint8_t* p = out_.data() + size_;
        size_ += n;
        return p;
    }
    void raw(const void* src, size_t n) {
        if (n) std::memcpy(grow(n), src, n);
    }

    std::vector<uint8_t> out_;  // what was written, then spare room
    size_t size_ = 0;
};

// Fields that belong together beyond one tagged section (a player's LEAD and what follows it, the
// histograph after its tag): one part for a walker that names fields (see SaveLayoutWalker::group),
// walked as they are by the others.
template <class IO, class Walk>
bool walkGroup(IO& f, const char* name, Walk&& walk) {
    if constexpr (requires { f.group(name, [](IO&) {}); }) {
        bool ok = true;
        f.group(name, [&](IO& g) { ok = walk(g); });
        return ok;
    } else {
        return walk(f);
    }
}

// The number of entries a list has for a walk: what was read (`readCount`) when reading, what it
// holds when writing.
template <class IO, class L>
int32_t countOf(const L& values, int32_t readCount) {
    if constexpr (IO::reading)
        return readCount;
    else
        return int32_t(values.size());
}

}  // namespace vorn

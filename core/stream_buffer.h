#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format_error.h"

// For the few-byte reads and writes that run for every field of every record: they must stay in
// their callers however large those grow.
#if defined(__GNUC__)
#define VORN_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define VORN_ALWAYS_INLINE inline
#endif

namespace vorn {

class BinaryFile;
class ByteString;
class FieldTrace;

// The byte stream under every file model: typed little-endian reads and writes at a cursor, a stack
// of nested read limits (marks) so that a record cannot read past its declared length, and a file
// mode in which reads come from an open file through a read-ahead window.
//
// Bounded reads: a fixed-size read (getLong ...) that does not fit the current limit yields the
// caller's default and does not move; variable-size reads are shortened to the limit. Reading past
// the end of the data is a fault: it throws FormatError with the byte offset.
class StreamBuffer {
public:
    StreamBuffer();
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // --- limits and modes
    int64_t MaxLength() const { return end_ == kNoLimit ? -1 : end_ - consumed_; }
    void setMaxLength(int64_t value);
    bool TrackLines() const { return trackLines_; }
    void setTrackLines(bool on) { trackLines_ = on; }
    // File mode: reads and writes go to `file` from its seek position on. The stream does not own it.
    void attachFile(BinaryFile* file);
    // Back to memory mode, with an empty buffer.
    void detachFile();
    bool fileMode() const { return file_ != nullptr; }

    // --- writing (memory mode grows the buffer; new bytes are 0)
    VORN_ALWAYS_INLINE void putLong(int32_t value) {
        const uint32_t u = uint32_t(value);
        if (uint8_t* p = fastWrite(4)) {
            p[0] = uint8_t(u);
            p[1] = uint8_t(u >> 8);
            p[2] = uint8_t(u >> 16);
            p[3] = uint8_t(u >> 24);
            return;
        }
        const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        writeBytes(b, 4);
    }
    VORN_ALWAYS_INLINE void putInt(int16_t value) {
        const uint16_t u = uint16_t(value);
        if (uint8_t* p = fastWrite(2)) {
            p[0] = uint8_t(u);
            p[1] = uint8_t(u >> 8);
            return;
        }
        const uint8_t b[2] = {uint8_t(u), uint8_t(u >> 8)};
        writeBytes(b, 2);
    }
    VORN_ALWAYS_INLINE void putByte(uint8_t value) {
        if (uint8_t* p = fastWrite(1)) {
            p[0] = value;
            return;
        }
        writeBytes(&value, 1);
    }
    VORN_ALWAYS_INLINE void putSingle(float value) {
        uint32_t u;
        std::memcpy(&u, &value, 4);
        putLong(int32_t(u));
    }
    void putString(std::string_view bytes);  // 8-bit text, one byte per character
    void putStringB(std::string_view bytes) { putString(bytes); }
    void putByteArray(std::span<const uint8_t> bytes);
    void putIntegerArray(std::span<const int16_t> values);
    void putLongArray(std::span<const int32_t> values);
    void putRaw(const void* src, int64_t count);
    // Appends `count` bytes read from `file` at its seek position, in blocks of 32768.
    void putFile(BinaryFile& file, int64_t count);
    // Copies the rest of the current mark to `file`, then closes the mark.
    void putRemaining(BinaryFile& file);
    // Overwrites a Long already written (a length field), cursor unchanged.
    void patchLong(int64_t offset, int32_t value);

    // --- reading
    VORN_ALWAYS_INLINE int32_t getLong(int32_t def = 0) {
        if (const uint8_t* p = fastRead(4)) return int32_t(load32(p));
        return getLongSlow(def);
    }
    void getLong2(int32_t& target, int32_t def = 0) { target = getLong(def); }
    VORN_ALWAYS_INLINE int16_t getInt(int16_t def = 0) {
        if (const uint8_t* p = fastRead(2)) return int16_t(uint16_t(p[0] | p[1] << 8));
        return getIntSlow(def);
    }
    VORN_ALWAYS_INLINE uint8_t getByte(uint8_t def = 0) {
        if (const uint8_t* p = fastRead(1)) return p[0];
        return getByteSlow(def);
    }
    VORN_ALWAYS_INLINE float getSingle(float def = 0) {
        if (const uint8_t* p = fastRead(4)) {
            uint32_t u = load32(p);
            float f;
            std::memcpy(&f, &u, 4);
            return f;
        }
        return getSingleSlow(def);
    }
    // `count` is lowered to a smaller bounded limit; the caller sees the new value.
    std::string getString(int64_t& count);
    std::string getStringB(int64_t& count) { return getString(count); }
    // count 0 reads nothing; count > 0 resizes to count and fills; count < 0 fills the existing size.
    void getByteArray(std::vector<uint8_t>& array, int64_t count);
    void getIntegerArray(std::vector<int16_t>& array, int64_t& count);
    void getLongArray(std::vector<int32_t>& array, int64_t& count);
    void getRaw(void* dst, int64_t& count);
    // Moves past the next n bytes and returns them in place, valid until the stream is next used;
    // nullptr, with nothing moved, when the limit or the data hold fewer than n bytes.
    const uint8_t* takeBytes(int64_t n);
    // The rest of the current mark as a binary fixed string (nothing when the limit is not positive),
    // then the mark is closed.
    std::optional<ByteString> getRemaining();
    void ignoreRemaining();
    // One text line without its CR LF / LF.
    std::string ReadLine();
    // Offset from the cursor to the earliest occurrence of any marker, or -1; the cursor stays.
    int64_t Locate(const std::vector<std::string>& markers);

    // --- whole buffer
    const std::vector<uint8_t>& data() const {
        trimBuffer();
        return buffer_;
    }
    // What was written so far in memory mode, spare room kept: for checks made while writing, which
    // data() would make pay for the buffer's growth again.
    std::span<const uint8_t> written() const {
        return file_ ? std::span<const uint8_t>() : std::span<const uint8_t>(buffer_.data(), size_t(length_));
    }
    void getBuffer(std::vector<uint8_t>& out) const { out = data(); }
    std::vector<uint8_t> takeBuffer();
    std::string getBufferString() const { return std::string(data().begin(), data().end()); }
    void setBuffer(std::span<const uint8_t> bytes);
    void setBuffer(std::vector<uint8_t>&& bytes);
    void setBufferString(std::string_view bytes);

    // --- cursor and marks
    void reset();
    void Mark();
    void unMark();
    void rewind();
    void truncate();
    // Drops what was written from `offset` on (memory mode); the cursor goes there.
    void truncateAt(int64_t offset);
    bool EOS() const { return MaxLength() == 0 || position_ >= length_; }
    int64_t Tell() const { return position_; }
    int64_t Length() const { return length_; }
    int markDepth() const { return int(marks_.size()) - 1; }
    // Bytes a read may take from here: the current limit, or what is left of the data when unbounded.
    int64_t available() const;
    // Whether a read of n bytes fits both the current limit and the data.
    VORN_ALWAYS_INLINE bool canTake(int64_t n) const { return end_ - consumed_ >= n && position_ + n <= length_; }
    int64_t lineCount() const { return lineCount_; }

    // --- faults
    FormatContext context;  // file, section and record the caller is in; the offset is added by fail
    FieldTrace* fieldTrace = nullptr;  // told each record field as it is read, when set
    [[noreturn]] void fail(std::string reason) const;

private:
    // An open limit is kept as the value of consumed_ at which it runs out, so that a read moves one
    // counter instead of every enclosing limit. kNoLimit stands for "unbounded".
    static constexpr int64_t kNoLimit = int64_t(1) << 62;

    static uint32_t load32(const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // The n bytes at the cursor when the limit allows them and they are at hand (the memory buffer or
    // the read-ahead window); the cursor and the limits move past them. nullptr otherwise, nothing
    // moved: the slow path decides between the default, a window refill and a fault.
    VORN_ALWAYS_INLINE const uint8_t* fastRead(int64_t n) {
        if (end_ - consumed_ < n) return nullptr;
        const uint8_t* p;
        if (!file_) {
            if (position_ + n > length_) return nullptr;
            p = buffer_.data() + position_;
        } else {
            if (position_ < windowStart_ || position_ + n > windowStart_ + windowLength_) return nullptr;
            p = window_.data() + (position_ - windowStart_);
        }
        position_ += n;
        consumed_ += n;
        return p;
    }
    // Room for n bytes at the cursor in memory mode, already inside the buffer's spare room; the
    // cursor moves past them. nullptr otherwise.
    VORN_ALWAYS_INLINE uint8_t* fastWrite(int64_t n) {
        if (file_ || position_ + n > int64_t(buffer_.size())) return nullptr;
        uint8_t* p = buffer_.data() + position_;
        position_ += n;
        if (position_ > length_) length_ = position_;
        return p;
    }
    int32_t getLongSlow(int32_t def);
    int16_t getIntSlow(int16_t def);
    uint8_t getByteSlow(uint8_t def);
    float getSingleSlow(float def);
    void consume(int64_t n) { consumed_ += n; }
    void giveBack(int64_t n) { consumed_ -= n; }
    void readBytes(void* dst, int64_t n);  // exactly n bytes from the data, or a fault
    void writeBytes(const void* src, int64_t n);
    // Memory mode writes into spare room past length_; observers see the buffer cut to length_.
    void trimBuffer() const {
        if (!file_ && int64_t(buffer_.size()) != length_) buffer_.resize(size_t(length_));
    }
    void fillWindow(int64_t pos, int64_t need);
    void buildLineIndex();
    template <class T>
    bool fixedRead(T& out);

    mutable std::vector<uint8_t> buffer_;  // memory mode: the data, then spare room up to its size
    int64_t position_ = 0;
    int64_t length_ = 0;
    std::vector<int64_t> marks_;   // saved cursor per open mark
    std::vector<int64_t> limits_;  // ends of the enclosing limits, outermost first; end_ is the current
    int64_t end_ = kNoLimit;       // consumed_ at which the current limit runs out
    int64_t consumed_ = 0;         // bytes taken by bounded reads (less those given back by rewind)
    bool trackLines_ = false;
    int64_t lineCount_ = -1;
    std::vector<int64_t> lineEnds_;

    BinaryFile* file_ = nullptr;
    std::vector<uint8_t> window_;  // file-mode read-ahead
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
};

}  // namespace vorn

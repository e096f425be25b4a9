#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format_error.h"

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
    int64_t MaxLength() const { return limits_.back(); }
    void setMaxLength(int64_t value);
    bool TrackLines() const { return trackLines_; }
    void setTrackLines(bool on) { trackLines_ = on; }
    // File mode: reads and writes go to `file` from its seek position on. The stream does not own it.
    void attachFile(BinaryFile* file);
    // Back to memory mode, with an empty buffer.
    void detachFile();
    bool fileMode() const { return file_ != nullptr; }

    // --- writing (memory mode grows the buffer; new bytes are 0)
    void putLong(int32_t value);
    void putInt(int16_t value);
    void putByte(uint8_t value);
    void putSingle(float value);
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
    int32_t getLong(int32_t def = 0);
    void getLong2(int32_t& target, int32_t def = 0) { target = getLong(def); }
    int16_t getInt(int16_t def = 0);
    uint8_t getByte(uint8_t def = 0);
    float getSingle(float def = 0);
    // `count` is lowered to a smaller bounded limit; the caller sees the new value.
    std::string getString(int64_t& count);
    std::string getStringB(int64_t& count) { return getString(count); }
    // count 0 reads nothing; count > 0 resizes to count and fills; count < 0 fills the existing size.
    void getByteArray(std::vector<uint8_t>& array, int64_t count);
    void getIntegerArray(std::vector<int16_t>& array, int64_t& count);
    void getLongArray(std::vector<int32_t>& array, int64_t& count);
    void getRaw(void* dst, int64_t& count);
    // The rest of the current mark as a binary fixed string (nothing when the limit is not positive),
    // then the mark is closed.
    std::optional<ByteString> getRemaining();
    void ignoreRemaining();
    // One text line without its CR LF / LF.
    std::string ReadLine();
    // Offset from the cursor to the earliest occurrence of any marker, or -1; the cursor stays.
    int64_t Locate(const std::vector<std::string>& markers);

    // --- whole buffer
    const std::vector<uint8_t>& data() const { return buffer_; }
    void getBuffer(std::vector<uint8_t>& out) const { out = buffer_; }
    std::vector<uint8_t> takeBuffer();
    std::string getBufferString() const { return std::string(buffer_.begin(), buffer_.end()); }
    void setBuffer(std::span<const uint8_t> bytes);
    void setBuffer(std::vector<uint8_t>&& bytes);
    void setBufferString(std::string_view bytes);

    // --- cursor and marks
    void reset();
    void Mark();
    void unMark();
    void rewind();
    void truncate();
    bool EOS() const { return MaxLength() == 0 || position_ >= length_; }
    int64_t Tell() const { return position_; }
    int64_t Length() const { return length_; }
    int markDepth() const { return int(marks_.size()) - 1; }
    // Bytes a read may take from here: the current limit, or what is left of the data when unbounded.
    int64_t available() const;
    int64_t lineCount() const { return lineCount_; }

    // --- faults
    FormatContext context;  // file, section and record the caller is in; the offset is added by fail
    FieldTrace* fieldTrace = nullptr;  // told each record field as it is read, when set
    [[noreturn]] void fail(std::string reason) const;

private:
    void consume(int64_t n);
    void giveBack(int64_t n);
    void readBytes(void* dst, int64_t n);  // exactly n bytes from the data, or a fault
    void writeBytes(const void* src, int64_t n);
    void fillWindow(int64_t pos, int64_t need);
    void buildLineIndex();
    template <class T>
    bool fixedRead(T& out);

    std::vector<uint8_t> buffer_;
    int64_t position_ = 0;
    int64_t length_ = 0;
    std::vector<int64_t> marks_;   // saved cursor per open mark
    std::vector<int64_t> limits_;  // limits_[0] with no mark open, limits_[d + 1] at depth d
    bool trackLines_ = false;
    int64_t lineCount_ = -1;
    std::vector<int64_t> lineEnds_;

    BinaryFile* file_ = nullptr;
    std::vector<uint8_t> window_;  // file-mode read-ahead
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
};

}  // namespace vorn

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class StreamBuffer;

// An 8-bit text field of the game's files: fixed size (NUL padded, every stored byte kept, also
// those after the terminator) or variable (NUL terminated), optionally binary (every byte is data).
// Texts are bytes in the file's code page; convert them with its CodePage at the user interface.
class ByteString {
public:
    ByteString() : data_(1, 0) {}
    explicit ByteString(int32_t fixedSize) : ByteString() { setSize(fixedSize); }

    int32_t Size() const { return size_; }
    // -1 makes the string variable; anything else fixed of that size, cleared.
    void setSize(int32_t size);
    bool Binary() const { return binary_; }
    void setBinary(bool on);
    bool Variable() const { return variable_; }
    int32_t Length() const { return length_; }

    std::string StringValue() const { return std::string(reinterpret_cast<const char*>(data_.data()), size_t(length_)); }
    void setStringValue(std::string_view text);

    std::string MidPart(int32_t start, int32_t count = -1) const;
    void setMidPart(int32_t start, int32_t count, std::string_view value);
    std::string LeftPart(int32_t count) const { return MidPart(0, count); }
    void setLeftPart(int32_t count, std::string_view value) { setMidPart(0, count, value); }
    std::string RightPart(int32_t count) const;
    void setRightPart(int32_t count, std::string_view value);

    uint8_t Char(int32_t index) const;
    void setChar(int32_t index, uint8_t value);

    void deserialize(StreamBuffer& s);
    void serialize(StreamBuffer& s) const;
    // Serializing a variable string first fits its storage to length + 1; this does that step alone.
    void fitVariable();

    const uint8_t* Pointer() const { return data_.data(); }
    // All stored bytes (size of them), including those after the terminator.
    const std::vector<uint8_t>& bytes() const { return data_; }

    bool operator==(const ByteString& o) const {
        return size_ == o.size_ && variable_ == o.variable_ && binary_ == o.binary_ && length_ == o.length_ &&
               data_ == o.data_;
    }

private:
    int32_t firstNul(int32_t from) const;

    std::vector<uint8_t> data_;  // size_ bytes, at least one element
    int32_t size_ = 0;
    bool variable_ = false;
    bool binary_ = false;
    int32_t length_ = 0;
};

// A packed set of bits, bit i in byte i / 8 at value 1 << (i % 8).
class BitArray {
public:
    int32_t Size() const { return size_; }
    void setSize(int32_t bits);
    int32_t Length() const { return int32_t(data_.size()); }
    bool isBitSet(int32_t i) const;
    void setBit(int32_t i, bool value);
    bool Bit(int32_t i) const { return isBitSet(i); }
    const std::vector<uint8_t>& bytes() const { return data_; }

    void deserialize(StreamBuffer& s);
    void serialize(StreamBuffer& s) const;
    bool operator==(const BitArray&) const = default;

private:
    int32_t size_ = 0;
    std::vector<uint8_t> data_;
};

// Bytes whose length the file does not store: they run up to the tag that follows them.
class UnkownLengthArea {
public:
    // Reads up to the next occurrence of `marker`; the cursor ends on the marker. Without a marker
    // ahead, the area is empty.
    void read(StreamBuffer& s, std::string_view marker);
    void serialize(StreamBuffer& s) const;
    int32_t Length() const { return int32_t(data_.size()); }
    const std::vector<uint8_t>& bytes() const { return data_; }
    std::string StringValue() const { return std::string(data_.begin(), data_.end()); }
    bool operator==(const UnkownLengthArea&) const = default;

private:
    std::vector<uint8_t> data_;
};

}  // namespace vorn

/*
 * Keeps the game's text fields as raw bytes, with a text length apart from the stored size.
 * ByteString holds size_ stored bytes and length_, which counts the bytes before the first NUL, or
 * all of them when binary; the setters update length_ so the part accessors stay inside it. A
 * fixed string needs setSize before deserialize reads its bytes. A variable one reads up to a NUL
 * and is written fitted to length + 1. BitArray packs flags into bytes, and UnkownLengthArea takes
 * the bytes up to a marker.
 */
#include "byte_string.h"

#include <algorithm>
#include <cstring>

#include "format_error.h"
#include "stream_buffer.h"

namespace vorn {
namespace {
[[noreturn]] void binaryOnlyFixed() {
    throw VornError(kFirstObjectError, "ByteString", "Only Fixed length Strings can be Binary");
}
}  // namespace

// Index of the first NUL at or after `from` (a negative start counts as 0) within the size_ stored
// bytes, or -1 when there is none.
int32_t ByteString::firstNul(int32_t from) const {
    for (int32_t i = std::max(from, 0); i < size_; ++i)
        if (data_[size_t(i)] == 0) return i;
    return -1;
}

void ByteString::setSize(int32_t size) {
    // Going variable keeps the current bytes and size; they change on the next setStringValue or
    // deserialize.
    if (size == -1) {
        variable_ = true;
        if (binary_) binaryOnlyFixed();
        return;
    }
    variable_ = false;
    size_ = std::max(size, 0);
    // At least one zero byte is stored even for size 0, so Pointer() never points at empty
    // storage.
    data_.assign(size_t(std::max(size_, 1)), 0);
    length_ = binary_ ? size_ : 0;
}

void ByteString::setBinary(bool on) {
    if (on && variable_) binaryOnlyFixed();
    binary_ = on;
    if (on) {
        length_ = size_;
    } else {
        int32_t nul = firstNul(0);
        if (nul >= 0) length_ = nul;
    }
}

void ByteString::setStringValue(std::string_view text) {
    int32_t len = int32_t(text.size());
    if (variable_) {
        size_ = len + 1;
        data_.assign(size_t(size_), 0);
    } else if (len > size_) {
        len = size_;
    }
    std::memcpy(data_.data(), text.data(), size_t(len));
    if (binary_) return;
    const void* nul = std::memchr(text.data(), 0, size_t(len));
    if (nul) {
        length_ = int32_t(static_cast<const char*>(nul) - text.data());
    } else {
        length_ = len;
        if (size_ > len) data_[size_t(len)] = 0;
    }
}

std::string ByteString::MidPart(int32_t start, int32_t count) const {
    if (start < 0 || start >= length_) return {};
    // A negative or oversized count runs to the end of the text: with length 5, MidPart(3, -1) and
    // MidPart(3, 9) both give bytes 3 and 4.
    int32_t end = (count < 0 || count > length_ - start) ? length_ : start + count;
    return std::string(reinterpret_cast<const char*>(data_.data()) + start, size_t(end - start));
}

void ByteString::setMidPart(int32_t start, int32_t count, std::string_view value) {
    if (start < 0 || start >= length_) return;
    // Writes at most value's bytes and never past the current length, so the text never grows
    // here; a written NUL shortens a non-binary text.
    if (count < 0 || count > int32_t(value.size())) count = int32_t(value.size());
    count = std::min(count, length_ - start);
    int32_t oldLength = length_;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t b = uint8_t(value[size_t(i)]);
        data_[size_t(start + i)] = b;
        if (!binary_ && b == 0 && start + i < length_) length_ = start + i;
    }
    (void)oldLength;
}

std::string ByteString::RightPart(int32_t count) const {
    if (count < 0 || count > length_) count = length_;
    return MidPart(length_ - count, count);
}

void ByteString::setRightPart(int32_t count, std::string_view value) {
    if (count < 0 || count > int32_t(value.size())) count = int32_t(value.size());
    count = std::min(count, length_);
    setMidPart(length_ - count, count, value);
}

uint8_t ByteString::Char(int32_t index) const {
    if (index < 0 || index >= size_) return 0;
    return data_[size_t(index)];
}

void ByteString::setChar(int32_t index, uint8_t value) {
    if (index < 0 || index >= size_) return;
    // Overwriting the terminator at length_ extends the text to the next NUL or to size: size 8
    // holding "ab", NUL, "cd", NUL, then setChar(2, 'x') gives length 5.
    if (!binary_ && data_[size_t(index)] == 0) {
        int32_t next = firstNul(index + 1);
        length_ = next >= 0 ? next : size_;
    }
    data_[size_t(index)] = value;
    if (!binary_ && value == 0 && index < length_) length_ = index;
}

void ByteString::deserialize(StreamBuffer& s) {
    if (variable_) {
        data_.clear();
        data_.reserve(16);
        for (;;) {
            if (s.EOS()) break;
            uint8_t b = s.getByte();
            data_.push_back(b);
            if (b == 0) break;
        }
        size_ = int32_t(data_.size());
        // The terminator is stored but not counted; when the stream ends without one, every read
        // byte is text.
        length_ = (size_ > 0 && data_.back() == 0) ? size_ - 1 : size_;
        if (data_.empty()) data_.push_back(0);
        return;
    }
    if (size_ == 0) {
        // Storage keeps one terminator byte even then; it is not part of the file.
        data_.assign(1, 0);
        length_ = 0;
        return;
    }
    s.getByteArray(data_, -1);  // exactly size bytes, fewer when the limit is smaller
    if (binary_) {
        length_ = size_;
    } else {
        int32_t nul = firstNul(0);
        length_ = nul >= 0 ? nul : size_;
    }
}

void ByteString::fitVariable() {
    if (!variable_ || size_ == length_ + 1) return;
    data_.resize(size_t(length_ + 1), 0);
    data_[size_t(length_)] = 0;
    size_ = length_ + 1;
}

void ByteString::serialize(StreamBuffer& s) const {
    // A variable string is written through a fitted copy, so exactly length + 1 bytes, the last a
    // NUL, reach the file while this string stays unchanged.
    if (variable_ && size_ != length_ + 1) {
        ByteString fitted = *this;
        fitted.fitVariable();
        fitted.serialize(s);
        return;
    }
    s.putByteArray(std::span<const uint8_t>(data_.data(), size_t(size_)));
}

void BitArray::setSize(int32_t bits) {
    size_ = std::max(bits, 0);
    int32_t length = (size_ + 7) / 8;
    if (length > 0) data_.resize(size_t(length), 0);
    else data_.clear();
}

bool BitArray::isBitSet(int32_t i) const {
    // Bounds come from the stored bytes, not size_: with 10 bits, bits 10 to 15 can still be read
    // and written.
    if (i < 0 || i / 8 >= int32_t(data_.size())) return false;
    return (data_[size_t(i / 8)] >> (i % 8)) & 1;
}

void BitArray::setBit(int32_t i, bool value) {
    if (i < 0 || i / 8 >= int32_t(data_.size())) return;
    uint8_t m = uint8_t(1u << (i % 8));
    if (value) data_[size_t(i / 8)] |= m;
    else data_[size_t(i / 8)] &= uint8_t(~m);
}

void BitArray::deserialize(StreamBuffer& s) { s.getByteArray(data_, -1); }

void BitArray::serialize(StreamBuffer& s) const {
    if (!data_.empty()) s.putByteArray(data_);
}

void UnkownLengthArea::read(StreamBuffer& s, std::string_view marker) {
    int64_t n = s.Locate({std::string(marker)});
    data_.clear();
    // Only a positive count from Locate is read; otherwise the area stays empty.
    if (n > 0) s.getByteArray(data_, n);
}

void UnkownLengthArea::serialize(StreamBuffer& s) const { s.putByteArray(data_); }

}  // namespace vorn

/*
 * Implements a little-endian byte stream over either an in-memory vector or an attached
 * BinaryFile, which is read through a read-ahead window of at least 64 KiB. Bounded reading
 * follows one order: Mark saves the cursor and the current limit, setMaxLength sets a new limit
 * that cannot pass the enclosing one, reads move consumed_ toward end_, and unMark, rewind,
 * getRemaining, ignoreRemaining or putRemaining close the mark. Reads check the limit and the data
 * separately. A shortfall against the limit yields a default or a shortened count, while a
 * shortfall against the data throws FormatError through fail, which adds the cursor offset.
 */
#include "stream_buffer.h"

#include <algorithm>
#include <cstring>

#include "binary_file.h"
#include "byte_string.h"

namespace vorn {
namespace {
// Smallest read-ahead window in file mode; a single read larger than this makes the window that
// large.
constexpr int64_t kWindow = 64 * 1024;
// Block size for the copies in putFile and putRemaining.
constexpr int64_t kBlock = 32768;
}  // namespace

StreamBuffer::StreamBuffer() { reset(); }
StreamBuffer::~StreamBuffer() = default;

// Works on a copy, so the caller's context keeps no offset from one failure to the next.
void StreamBuffer::fail(std::string reason) const {
    FormatContext where = context;
    where.offset = position_;
    throw FormatError(std::move(reason), std::move(where));
}

// Only the cursor and the limits return to the start; buffer_ and length_ keep the data.
void StreamBuffer::reset() {
    position_ = 0;
    marks_.clear();
    limits_.clear();
    end_ = kNoLimit;
    consumed_ = 0;
}

// Inside a mark the new limit is cut to what is left of the enclosing one. For example, with the
// enclosing end at consumed_ 100 and consumed_ at 40, the outer room is 60. setMaxLength(80)
// becomes 60, and so does -1, so "unbounded" inside a record means the rest of its parent. Outside
// any mark, values below -1 become -1.
void StreamBuffer::setMaxLength(int64_t value) {
    if (!limits_.empty()) {
        int64_t outer = limits_.back() == kNoLimit ? -1 : limits_.back() - consumed_;
        if (outer != -1 && (value < 0 || value > outer)) value = outer;
    } else if (value < -1) {
        value = -1;
    }
    end_ = value == -1 ? kNoLimit : consumed_ + value;
}

// The new mark inherits the enclosing limit until setMaxLength narrows it.
void StreamBuffer::Mark() {
    marks_.push_back(position_);
    limits_.push_back(end_);
}

// Leaves the cursor and consumed_ where they are, so bytes read inside the mark still count
// against the enclosing limit.
void StreamBuffer::unMark() {
    if (marks_.empty()) return;
    marks_.pop_back();
    end_ = limits_.back();
    limits_.pop_back();
}

// Both the cursor and consumed_ go back. For example, a mark at 10 with the cursor at 18 returns 8
// bytes to the enclosing limit.
void StreamBuffer::rewind() {
    if (marks_.empty()) return;
    int64_t back = position_ - marks_.back();
    position_ = marks_.back();
    marks_.pop_back();
    end_ = limits_.back();
    limits_.pop_back();
    giveBack(back);
}

// For example, with length 100, cursor 90 and limit 20 this gives 10; with no limit it also gives
// 10.
int64_t StreamBuffer::available() const {
    int64_t left = std::max<int64_t>(0, length_ - position_);
    int64_t limit = MaxLength();
    return limit < 0 ? left : std::min(limit, left);
}

void StreamBuffer::truncate() {
    // The cut bytes become spare room again (which is always 0); the room itself stays, so that a
    // writer cutting every record back does not make the buffer grow anew each time.
    if (!file_ && position_ < length_)
        std::memset(buffer_.data() + position_, 0, size_t(length_ - position_));
    // In file mode only the recorded length shrinks; nothing here touches the file.
    length_ = position_;
}

void StreamBuffer::truncateAt(int64_t offset) {
    // An offset past the data only moves the cursor to the end and cuts nothing.
    position_ = std::clamp<int64_t>(offset, 0, length_);
    truncate();
}

// ---- file mode

void StreamBuffer::attachFile(BinaryFile* file) {
    // The cursor and length come from the file. A window length of 0 makes the first read fill the
    // window. No line index exists in file mode.
    file_ = file;
    buffer_.clear();
    buffer_.shrink_to_fit();
    windowLength_ = 0;
    windowStart_ = 0;
    position_ = file->position();
    length_ = file->size();
    marks_.clear();
    limits_.clear();
    end_ = kNoLimit;
    consumed_ = 0;
    lineCount_ = -1;
}

void StreamBuffer::detachFile() {
    if (!file_) return;
    // Leaves the file positioned where the stream stopped, so the file's own reads and writes
    // continue from there.
    file_->seek(position_);
    file_ = nullptr;
    window_.clear();
    windowLength_ = 0;
    buffer_.clear();
    length_ = 0;
    reset();
}

void StreamBuffer::fillWindow(int64_t pos, int64_t need) {
    int64_t size = std::max(kWindow, need);
    if (int64_t(window_.size()) < size) window_.resize(size_t(size));
    windowStart_ = pos;
    // Near the end of the file readAt may return fewer bytes than asked; the callers compare
    // against windowLength_.
    windowLength_ = file_->readAt(pos, window_.data(), size);
}

void StreamBuffer::readBytes(void* dst, int64_t n) {
    if (n <= 0) return;
    // Only the data is checked here. Callers apply the limit and call consume themselves, so
    // Locate can read without spending the limit.
    if (position_ + n > length_) fail("unexpected end of data: " + std::to_string(n) + " bytes needed, " +
                                      std::to_string(std::max<int64_t>(0, length_ - position_)) + " left");
    if (!file_) {
        std::memcpy(dst, buffer_.data() + position_, size_t(n));
    } else {
        if (position_ < windowStart_ || position_ + n > windowStart_ + windowLength_) fillWindow(position_, n);
        // length_ was taken from the file at attach time, so a window still short after a refill
        // means the file got shorter.
        if (position_ + n > windowStart_ + windowLength_) fail("file shrank while being read");
        std::memcpy(dst, window_.data() + (position_ - windowStart_), size_t(n));
    }
    position_ += n;
}

void StreamBuffer::writeBytes(const void* src, int64_t n) {
    if (n <= 0) return;
    if (file_) {
        file_->seek(position_);
        file_->write(src, n);
        // The window may hold old bytes of the written range, so it is dropped. Writes never move
        // consumed_.
        windowLength_ = 0;
    } else {
        // Grow geometrically so that appending field by field stays linear; the spare room past
        // length_ is cut off before anyone sees the buffer.
        if (position_ + n > int64_t(buffer_.size()))
            buffer_.resize(std::max<size_t>({size_t(position_ + n), buffer_.size() * 2, size_t(4096)}));
        std::memcpy(buffer_.data() + position_, src, size_t(n));
    }
    position_ += n;
    length_ = std::max(length_, position_);
}

// ---- writing

void StreamBuffer::putString(std::string_view bytes) { writeBytes(bytes.data(), int64_t(bytes.size())); }
void StreamBuffer::putByteArray(std::span<const uint8_t> bytes) { writeBytes(bytes.data(), int64_t(bytes.size())); }

void StreamBuffer::putIntegerArray(std::span<const int16_t> values) {
    for (int16_t v : values) putInt(v);
}

void StreamBuffer::putLongArray(std::span<const int32_t> values) {
    for (int32_t v : values) putLong(v);
}

void StreamBuffer::putRaw(const void* src, int64_t count) { writeBytes(src, count); }

void StreamBuffer::putFile(BinaryFile& file, int64_t count) {
    std::vector<uint8_t> block;
    while (count > 0) {
        int64_t n = std::min(count, kBlock);
        block.resize(size_t(n));
        int64_t got = file.read(block.data(), n);
        // A read that returns nothing ends the copy, so fewer than count bytes may be appended,
        // with no error.
        if (got <= 0) break;
        writeBytes(block.data(), got);
        count -= got;
    }
}

void StreamBuffer::putRemaining(BinaryFile& file) {
    // Copies the limit, or the rest of the data when unbounded. readBytes throws if the limit runs
    // past the data, and consume charges the enclosing limits.
    int64_t left = MaxLength() < 0 ? std::max<int64_t>(0, length_ - position_) : MaxLength();
    std::vector<uint8_t> block;
    while (left > 0) {
        int64_t n = std::min(left, kBlock);
        block.resize(size_t(n));
        readBytes(block.data(), n);
        consume(n);
        file.write(block.data(), n);
        left -= n;
    }
    unMark();
}

void StreamBuffer::patchLong(int64_t offset, int32_t value) {
    int64_t keep = position_;
    position_ = offset;
    // If offset+4 lies past what was written, length_ grows to cover it.
    putLong(value);
    position_ = keep;
}

// ---- reading

template <class T>
bool StreamBuffer::fixedRead(T& out) {
    int64_t limit = MaxLength();
    // If the limit is too small, this returns false with nothing moved so the caller's default is
    // used. If the limit allows the read but the data does not, readBytes throws.
    if (limit != -1 && limit < int64_t(sizeof(T))) return false;
    uint8_t b[sizeof(T)];
    readBytes(b, sizeof(T));
    consume(sizeof(T));
    std::make_unsigned_t<T> u = 0;
    // The bytes are assembled from the highest down. For example, b = {0x34, 0x12} gives 0x1234.
    for (size_t i = sizeof(T); i-- > 0;) u = (u << 8) | b[i];
    out = T(u);
    return true;
}

// Reached when fastRead declined. The cause is either a limit that is too small (default), bytes
// outside the file window (refilled by readBytes), or the end of the data (fault).
int32_t StreamBuffer::getLongSlow(int32_t def) {
    int32_t v;
    return fixedRead(v) ? v : def;
}

int16_t StreamBuffer::getIntSlow(int16_t def) {
    int16_t v;
    return fixedRead(v) ? v : def;
}

uint8_t StreamBuffer::getByteSlow(uint8_t def) {
    uint8_t v;
    return fixedRead(v) ? v : def;
}

float StreamBuffer::getSingleSlow(float def) {
    int32_t v;
    if (!fixedRead(v)) return def;
    float f;
    // The four bytes are reinterpreted as IEEE bits and not converted.
    std::memcpy(&f, &v, 4);
    return f;
}

std::string StreamBuffer::getString(int64_t& count) {
    // count is clamped to 0..limit and written back. For example, with limit 5 and count 8, 5
    // bytes are read and count becomes 5.
    if (count < 0) count = 0;
    if (MaxLength() != -1 && count > MaxLength()) count = MaxLength();
    std::string s(size_t(count), '\0');
    readBytes(s.data(), count);
    consume(count);
    return s;
}

void StreamBuffer::getByteArray(std::vector<uint8_t>& array, int64_t count) {
    if (count == 0) return;
    if (count > 0) array.assign(size_t(count), 0);
    int64_t n = int64_t(array.size());
    // A limit shorter than the array leaves the array's tail untouched, which is zeros when it was
    // freshly assigned; the caller is not told the shortened count.
    if (MaxLength() != -1 && n > MaxLength()) n = MaxLength();
    readBytes(array.data(), n);
    consume(n);
}

void StreamBuffer::getIntegerArray(std::vector<int16_t>& array, int64_t& count) {
    if (count == 0) return;
    if (count > 0) array.assign(size_t(count), 0);
    count = int64_t(array.size());
    // count becomes the number of elements read. For example, with limit 7 and 5 requested, 3
    // elements are read and the odd byte is left.
    if (MaxLength() != -1 && count * 2 > MaxLength()) count = MaxLength() / 2;
    for (int64_t i = 0; i < count; ++i) fixedRead(array[size_t(i)]);
}

void StreamBuffer::getLongArray(std::vector<int32_t>& array, int64_t& count) {
    if (count == 0) return;
    if (count > 0) array.assign(size_t(count), 0);
    count = int64_t(array.size());
    // For example, with limit 10 and 3 requested, 2 values are read, as one block decoded
    // afterwards.
    if (MaxLength() != -1 && count * 4 > MaxLength()) count = MaxLength() / 4;
    std::vector<uint8_t> bytes(size_t(count) * 4);
    readBytes(bytes.data(), count * 4);
    consume(count * 4);
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* b = &bytes[size_t(i) * 4];
        array[size_t(i)] = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
}

void StreamBuffer::getRaw(void* dst, int64_t& count) {
    if (count < 0) count = 0;
    if (MaxLength() != -1 && count > MaxLength()) count = MaxLength();
    readBytes(dst, count);
    consume(count);
}

const uint8_t* StreamBuffer::takeBytes(int64_t n) {
    // Unlike readBytes, a data shortfall returns nullptr instead of throwing. The pointer aims
    // into buffer_ or window_, which a later write, buffer growth or window refill can move.
    if (n < 0 || end_ - consumed_ < n || position_ + n > length_) return nullptr;
    const uint8_t* p;
    if (!file_) {
        p = buffer_.data() + position_;
    } else {
        if (position_ < windowStart_ || position_ + n > windowStart_ + windowLength_)
            fillWindow(position_, n);
        if (position_ + n > windowStart_ + windowLength_) fail("file shrank while being read");
        p = window_.data() + (position_ - windowStart_);
    }
    position_ += n;
    consumed_ += n;
    return p;
}

std::optional<ByteString> StreamBuffer::getRemaining() {
    std::optional<ByteString> out;
    if (MaxLength() > 0) {
        ByteString s;
        // The size is capped at INT32_MAX, the largest size a ByteString takes. The mark is closed
        // whether or not anything was read.
        s.setSize(int32_t(std::min<int64_t>(MaxLength(), INT32_MAX)));
        s.setBinary(true);
        s.deserialize(*this);
        out = std::move(s);
    }
    unMark();
    return out;
}

void StreamBuffer::ignoreRemaining() {
    int64_t n = MaxLength();
    if (n > 0) {
        // The bytes are skipped without being read, so file mode does no file access here.
        if (position_ + n > length_) fail("a length runs past the end of the data");
        position_ += n;
        consume(n);  // the enclosing limits lose the skipped bytes too
    }
    unMark();
}

std::string StreamBuffer::ReadLine() {
    int64_t avail = available();
    int64_t end = -1;  // offset of the LF
    if (!file_ && lineCount_ >= 0) {
        // lineEnds_ is sorted, so the first LF at or after the cursor is the first entry above
        // position_-1. It counts only if it lies within what may be read.
        auto it = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), position_ - 1);
        if (it != lineEnds_.end() && *it < position_ + avail) end = *it;
    } else if (!file_) {
        const uint8_t* p = buffer_.data() + position_;
        const void* hit = std::memchr(p, 10, size_t(avail));
        if (hit) end = position_ + (static_cast<const uint8_t*>(hit) - p);
    } else {
        // File mode scans byte by byte, refilling the window whenever the scan leaves it.
        for (int64_t at = position_; at < position_ + avail; ++at) {
            if (at < windowStart_ || at >= windowStart_ + windowLength_) fillWindow(at, 1);
            if (window_[size_t(at - windowStart_)] == 10) {
                end = at;
                break;
            }
        }
    }
    if (end < 0) {
        // The last line has no terminator: it is the rest of what may be read.
        int64_t n = avail;
        return getString(n);
    }
    // An LF beyond the limit is not seen, so a line longer than the limit comes back as the
    // limit's rest, like an unterminated line.
    int64_t n = end - position_;
    std::string line = getString(n);
    // Consumes the LF so the next call starts on the following line.
    getByte();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int64_t StreamBuffer::Locate(const std::vector<std::string>& markers) {
    size_t longest = 0;
    for (const std::string& m : markers) longest = std::max(longest, m.size());
    // An all-empty marker list matches at once at offset 0; an empty list finds nothing.
    if (longest == 0) return markers.empty() ? -1 : 0;
    const int64_t start = position_;
    const int64_t avail = available();
    int64_t best = -1;
    std::string hay;
    int64_t hayStart = start;  // offset of hay[0]
    int64_t next = start;
    while (next < start + avail) {
        int64_t n = std::min<int64_t>(kWindow, start + avail - next);
        std::string chunk(size_t(n), '\0');
        position_ = next;
        // readBytes does not charge consumed_, so searching leaves the limits as they were.
        readBytes(chunk.data(), n);
        next += n;
        hay += chunk;
        for (const std::string& m : markers) {
            if (m.empty()) continue;
            size_t at = hay.find(m);
            if (at != std::string::npos && (best < 0 || hayStart + int64_t(at) - start < best))
                best = hayStart + int64_t(at) - start;
        }
        if (best >= 0) break;
        // Keep the tail so that a marker spanning two chunks is found.
        if (hay.size() > longest - 1) {
            size_t drop = hay.size() - (longest - 1);
            hay.erase(0, drop);
            hayStart += int64_t(drop);
        }
    }
    position_ = start;
    return best;
}

// ---- whole buffer

std::vector<uint8_t> StreamBuffer::takeBuffer() {
    // The spare room is cut first, so the vector holds exactly length_ bytes; the stream is left
    // empty.
    trimBuffer();
    std::vector<uint8_t> out = std::move(buffer_);
    buffer_.clear();
    length_ = 0;
    reset();
    return out;
}

void StreamBuffer::setBuffer(std::span<const uint8_t> bytes) { setBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end())); }

void StreamBuffer::setBuffer(std::vector<uint8_t>&& bytes) {
    // An attached file is first seeked to the cursor and released.
    if (file_) detachFile();
    reset();
    buffer_ = std::move(bytes);
    length_ = int64_t(buffer_.size());
    if (trackLines_) buildLineIndex();
    else lineCount_ = -1;
}

void StreamBuffer::setBufferString(std::string_view bytes) {
    setBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The index is dropped even when tracking is on, so ReadLine falls back to memchr.
    lineCount_ = -1;
}

void StreamBuffer::buildLineIndex() {
    // Records the offset of each LF in ascending order, as ReadLine's binary search needs. For
    // example, "a\nbc\n" gives {1, 4} and a count of 2.
    lineEnds_.clear();
    for (int64_t i = 0; i < length_; ++i)
        if (buffer_[size_t(i)] == 10) lineEnds_.push_back(i);
    lineCount_ = int64_t(lineEnds_.size());
}

}  // namespace vorn

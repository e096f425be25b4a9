#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stream_buffer.h"
#include "core/versions.h"
#include "scenario/record_io.h"

namespace vorn {

// The save's format version as the sections see it: the header's MajorVersion and MinorVersion.
// Conditions test `f.version.major()` and `f.version.minor()` directly.
inline constexpr int32_t kSaveMajorMinorField = 17;  // the header carries MinorVersion from here on
inline constexpr int32_t kSaveMajorPTW = 18;         // Play the World: counts of map objects, PEER
inline constexpr int32_t kSaveMajorConquests = 19;   // first major of Conquests
inline constexpr int32_t kSaveMajorC3C = 24;         // dates, PLGI and the extra tile parts
inline constexpr int32_t kSaveMajorMap = 12;         // saves below this carry no map of their own
inline constexpr int32_t kSaveMinorMapFirst = 10;    // from here on the map is written before the players

inline FormatVersion saveVersion(int32_t major, int32_t minor) {
    return FormatVersion(major, minor);
}

// The next four bytes, the cursor unchanged. Fewer than four bytes left give a shorter text.
inline std::string peekSaveTag(StreamBuffer& s) {
    s.Mark();
    int64_t n = std::min<int64_t>(4, s.available());
    std::string tag = s.getString(n);
    s.rewind();
    return tag;
}

// Reads `tag` when it comes next and leaves the cursor after it; otherwise the cursor stays.
inline bool takeSaveTag(StreamBuffer& s, std::string_view tag) {
    if (s.available() < 4) return false;
    s.Mark();
    int64_t n = 4;
    if (s.getString(n) != tag) {
        s.rewind();
        return false;
    }
    s.unMark();
    return true;
}

// Bytes up to the earliest of `markers` (the cursor ends on it). Without a marker ahead nothing is
// read and the area is empty.
inline void readUpToMarker(StreamBuffer& s, const std::vector<std::string>& markers,
                           std::vector<uint8_t>& out) {
    out.clear();
    int64_t n = s.Locate(markers);
    if (n > 0) s.getByteArray(out, n);
}

// All bytes that are left, up to the current limit.
inline void readToEnd(StreamBuffer& s, std::vector<uint8_t>& out) {
    out.clear();
    int64_t n = s.available();
    if (n > 0) s.getByteArray(out, n);
}

// A tagged section of a save: the 4-byte tag, a Long length, then the fields that io() lists, within
// that length. Bytes the length holds beyond the fields are kept in restBytes() and written back.
// R provides kTag, io() and restBytes().
template <class R>
bool readSaveSection(StreamBuffer& s, R& rec, FormatVersion version) {
    if (!takeSaveTag(s, R::kTag)) return false;
    std::string outer = std::exchange(s.context.section, R::kTag);
    int32_t length = s.getLong(-1);
    if (length < 0) s.fail("negative section length " + std::to_string(length));
    if (length > s.available())
        s.fail("section length " + std::to_string(length) + " runs past the end of the " +
               (s.MaxLength() >= 0 ? "enclosing block" : "file"));
    s.Mark();
    s.setMaxLength(length);
    FieldReader reader(s, version);
    rec.io(reader);
    readToEnd(s, rec.restBytes());
    s.unMark();
    s.context.section = std::move(outer);
    return true;
}

// Writes a tagged section; its length is what was written, which is the length read for any section
// read from a file.
template <class R>
void writeSaveSection(StreamBuffer& s, const R& rec, FormatVersion version) {
    R& r = const_cast<R&>(rec);
    s.putString(R::kTag);
    int64_t at = s.Tell();
    s.putLong(0);
    FieldWriter writer(s, version);
    r.io(writer);
    s.putByteArray(r.restBytes());
    s.patchLong(at, int32_t(s.Tell() - at - 4));
}

// A section the model keeps as bytes: tag, Long length, that many bytes.
template <const char* Tag>
struct SaveOpaqueSection {
    static constexpr const char* kTag = Tag;
    std::vector<uint8_t> Data;

    template <class IO>
    void io(IO&) {}
    std::vector<uint8_t>& restBytes() { return Data; }

    bool deserialize(StreamBuffer& s, FormatVersion v) { return readSaveSection(s, *this, v); }
    void serialize(StreamBuffer& s, FormatVersion v) const { writeSaveSection(s, *this, v); }
    bool operator==(const SaveOpaqueSection&) const = default;
};

}  // namespace vorn

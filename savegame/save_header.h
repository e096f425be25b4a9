#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/byte_string.h"
#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "scenario/bic2.h"

namespace vorn {

// The first bytes of a decompressed save: "CIV3", the format mark and the versions.
class SaveHeader {
public:
    static constexpr int16_t kFormatMark = 6656;  // bytes 00 1A

    SaveHeader();

    ByteString magic{4};
    int16_t FormatMark = kFormatMark;
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;  // in the file from major 17 on
    ByteString HeaderExtra;    // 16 opaque bytes when major > 17 and minor >= 7

    static bool hasMinor(int32_t major) { return major >= 17; }
    static bool hasExtra(int32_t major, int32_t minor) { return major > 17 && minor >= 7; }

    // False, having read no further, when the magic or the format mark is wrong.
    bool deserialize(StreamBuffer& s);
    void serialize(StreamBuffer& s) const;
};

// The rules the save was played with: a scenario file in its own block after the header.
class SaveBic {
public:
    SaveBic();

    ByteString tag{4};  // "BIC "
    int32_t BlockLength = 4;
    int32_t RulesLength = 0;  // as read; written as the length of the scenario written
    ByteString BlockHeaderData;

    BIC2& Rules() { return *rules_; }
    const BIC2& Rules() const { return *rules_; }

    // False when the tag is not "BIC " or the scenario inside does not read (its reason is in
    // Rules().lastError). Damaged data throws FormatError.
    bool deserialize(StreamBuffer& s, Diagnostics& diag);
    void serialize(StreamBuffer& s, Diagnostics& diag) const;

private:
    std::unique_ptr<BIC2> rules_;
};

// A scenario as the game stores it inside a save: its header, VER#, and the sections in the order
// the game writes them there, which puts FLAV right after EXPR.
void serializeEmbeddedScenario(const BIC2& scenario, StreamBuffer& s, Diagnostics& diag);

}  // namespace vorn

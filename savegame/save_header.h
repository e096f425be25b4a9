#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_string.h"
#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "savegame/save_io.h"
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

    SaveVersion version() const { return SaveVersion(MajorVersion, MinorVersion); }

    // Reading: false, having read no further, when the magic or the format mark is wrong.
    template <class IO>
    bool io(IO& f) {
        f(magic, "magic");
        if (IO::reading && magic.StringValue() != "CIV3") return false;
        f(FormatMark, "FormatMark");
        if (IO::reading && FormatMark != kFormatMark) return false;
        f(MajorVersion, "MajorVersion");
        if (saveHasMinorField(MajorVersion))
            f(MinorVersion, "MinorVersion");
        else if (IO::reading)
            MinorVersion = 0;
        if (saveHasHeaderExtra(version())) f(HeaderExtra, "HeaderExtra");
        return true;
    }
};

// The rules the save was played with: a scenario file in its own block after the header.
class SaveBic {
public:
    static constexpr const char* kTag = "BIC ";

    SaveBic();

    int32_t BlockLength = 4;  // 4 + the bytes of BlockHeaderData
    int32_t RulesLength = 0;  // as read; written as the length of the scenario written
    ByteString BlockHeaderData;

    BIC2& Rules() { return *rules_; }
    const BIC2& Rules() const { return *rules_; }

    // Reading: false when the tag is not "BIC "; false as well, with the reason in `why`, when the
    // scenario inside does not read, or would not be written back as it was read. Damaged data
    // throws FormatError.
    bool read(SaveReader& f, Diagnostics& diag, std::string& why) { return readAny(f, diag, why); }
    bool read(TracedSaveReader& f, Diagnostics& diag, std::string& why) { return readAny(f, diag, why); }
    void write(SaveWriter& f, Diagnostics& diag) const;

    // The embedded scenario as the block holds it.
    std::vector<uint8_t> scenarioBytes(Diagnostics& diag) const;

private:
    template <class Reader>
    bool readAny(Reader& f, Diagnostics& diag, std::string& why);
    bool readScenario(std::span<const uint8_t> bytes, int64_t fileOffset, const FormatContext& where,
                      SaveFieldTrace* trace, Diagnostics& diag, std::string& why);

    std::unique_ptr<BIC2> rules_;
};

// The order the game writes the sections of the scenario inside a save: FLAV right after EXPR.
inline constexpr std::array<SectionId, kSectionCount> kEmbeddedSectionOrder = {
    SectionId::VER,  SectionId::BLDG, SectionId::CTZN, SectionId::CULT, SectionId::DIFF, SectionId::ERAS,
    SectionId::ESPN, SectionId::EXPR, SectionId::FLAV, SectionId::GOOD, SectionId::GOVT, SectionId::RULE,
    SectionId::PRTO, SectionId::RACE, SectionId::TECH, SectionId::TFRM, SectionId::TERR, SectionId::WSIZ,
    SectionId::WCHR, SectionId::WMAP, SectionId::TILE, SectionId::CONT, SectionId::SLOC, SectionId::CITY,
    SectionId::UNIT, SectionId::CLNY, SectionId::GAME, SectionId::LEAD,
};

// A scenario as the game stores it inside a save: its header, VER#, and the sections in the order
// of kEmbeddedSectionOrder.
void serializeEmbeddedScenario(const BIC2& scenario, StreamBuffer& s, Diagnostics& diag);

template <class Reader>
bool SaveBic::readAny(Reader& f, Diagnostics& diag, std::string& why) {
    if (f.left() < 4) f.fail("file ends before the rules block");
    if (!f.tag(kTag)) return false;
    f(BlockLength, "BlockLength");
    f(RulesLength, "RulesLength");
    if (BlockLength < 4 || size_t(BlockLength - 4) > f.left())
        f.fail("rules block length " + std::to_string(BlockLength) + " does not fit the file");
    BlockHeaderData.setSize(BlockLength - 4);
    BlockHeaderData.setBinary(true);
    f(BlockHeaderData, "BlockHeaderData");
    if (RulesLength < 0 || size_t(RulesLength) > f.left())
        f.fail("rules length " + std::to_string(RulesLength) + " does not fit the file");
    const std::span<const uint8_t> scenario = f.rest().first(size_t(RulesLength));
    const bool ok = readScenario(scenario, f.fileOffset(), f.context(), f.trace(), diag, why);
    f.skip(scenario.size());
    return ok;
}

}  // namespace vorn

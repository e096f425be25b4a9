#include "savegame/save_header.h"

#include <string>

namespace vorn {

SaveHeader::SaveHeader() {
    magic.setStringValue("CIV3");
    HeaderExtra.setSize(16);
    HeaderExtra.setBinary(true);
}

bool SaveHeader::deserialize(StreamBuffer& s) {
    if (s.available() < 6) s.fail("file too short for a saved-game header");
    magic.deserialize(s);
    if (magic.StringValue() != "CIV3") return false;
    FormatMark = s.getInt(0);
    if (FormatMark != kFormatMark) return false;
    MajorVersion = s.getLong(0);
    MinorVersion = hasMinor(MajorVersion) ? s.getLong(0) : 0;
    HeaderExtra.setSize(16);
    HeaderExtra.setBinary(true);
    if (hasExtra(MajorVersion, MinorVersion)) HeaderExtra.deserialize(s);
    return true;
}

void SaveHeader::serialize(StreamBuffer& s) const {
    magic.serialize(s);
    s.putInt(FormatMark);
    s.putLong(MajorVersion);
    if (hasMinor(MajorVersion)) s.putLong(MinorVersion);
    if (hasExtra(MajorVersion, MinorVersion)) HeaderExtra.serialize(s);
}

SaveBic::SaveBic() : rules_(std::make_unique<BIC2>()) {
    tag.setStringValue("BIC ");
    BlockHeaderData.setSize(0);
    BlockHeaderData.setBinary(true);
}

bool SaveBic::deserialize(StreamBuffer& s, Diagnostics& diag) {
    if (s.available() < 4) s.fail("file ends before the rules block");
    s.Mark();
    tag.deserialize(s);
    if (tag.StringValue() != "BIC ") {
        s.rewind();
        return false;
    }
    s.unMark();
    std::string outer = std::exchange(s.context.section, "BIC ");
    BlockLength = s.getLong(-1);
    RulesLength = s.getLong(-1);
    if (BlockLength < 4 || BlockLength - 4 > s.available())
        s.fail("rules block length " + std::to_string(BlockLength) + " does not fit the file");
    BlockHeaderData.setSize(BlockLength - 4);
    BlockHeaderData.setBinary(true);
    BlockHeaderData.deserialize(s);
    if (RulesLength < 0 || RulesLength > s.available())
        s.fail("rules length " + std::to_string(RulesLength) + " does not fit the file");

    rules_ = std::make_unique<BIC2>();
    s.Mark();
    s.setMaxLength(RulesLength);
    bool ok = rules_->deserialize(s, diag);
    // The scenario must end exactly where the block says it does.
    if (ok && s.MaxLength() != 0)
        s.fail("the embedded scenario ends " + std::to_string(s.MaxLength()) + " bytes before its block");
    s.unMark();
    s.context.section = std::move(outer);
    return ok;
}

void SaveBic::serialize(StreamBuffer& s, Diagnostics& diag) const {
    StreamBuffer scenario;
    serializeEmbeddedScenario(*rules_, scenario, diag);
    tag.serialize(s);
    s.putLong(BlockLength);
    s.putLong(int32_t(scenario.Length()));
    BlockHeaderData.serialize(s);
    s.putByteArray(scenario.data());
}

void serializeEmbeddedScenario(const BIC2& scenario, StreamBuffer& s, Diagnostics& diag) {
    static constexpr SectionId kOrder[] = {
        SectionId::VER,  SectionId::BLDG, SectionId::CTZN, SectionId::CULT, SectionId::DIFF, SectionId::ERAS,
        SectionId::ESPN, SectionId::EXPR, SectionId::FLAV, SectionId::GOOD, SectionId::GOVT, SectionId::RULE,
        SectionId::PRTO, SectionId::RACE, SectionId::TECH, SectionId::TFRM, SectionId::TERR, SectionId::WSIZ,
        SectionId::WCHR, SectionId::WMAP, SectionId::TILE, SectionId::CONT, SectionId::SLOC, SectionId::CITY,
        SectionId::UNIT, SectionId::CLNY, SectionId::GAME, SectionId::LEAD,
    };
    static_assert(std::size(kOrder) == size_t(kSectionCount));
    // A scenario read without a header holds the bytes of "VER#" there: they are not a header.
    if (scenario.hasHeader()) scenario.header.serialize(s);
    const FormatVersion v = scenario.formatVersion();
    for (SectionId id : kOrder) {
        const BicSection* sec = scenario.section(id);
        if (sec) sec->serialize(s, id == SectionId::VER ? kV12_07 : v, diag);
    }
}

}  // namespace vorn

#include "scenario/bic2.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr std::array<SectionInfo, kSectionCount> kSections = {{
    {"VER#", 0x4, false, false},        {"BLDG", 0x8, true, false},        {"CTZN", 0x10, true, false},
    {"CULT", 0x20, true, false},        {"DIFF", 0x40, true, false},       {"ERAS", 0x80, true, false},
    {"ESPN", 0x100, true, false},       {"EXPR", 0x200, true, false},      {"GOOD", 0x400, true, false},
    {"GOVT", 0x800, true, false},       {"RULE", 0x1000, true, false},     {"PRTO", 0x2000, true, false},
    {"RACE", 0x4000, true, false},      {"TECH", 0x8000, true, false},     {"TFRM", 0x10000, true, false},
    {"TERR", 0x20000, true, false},     {"WSIZ", 0x40000, true, false},    {"FLAV", 0x20000000, true, false},
    {"WCHR", 0x80000, false, true},     {"WMAP", 0x100000, false, true},   {"TILE", 0x200000, false, true},
    {"CONT", 0x400000, false, true},    {"SLOC", 0x2000000, false, true},  {"CITY", 0x4000000, false, true},
    {"UNIT", 0x8000000, false, true},   {"CLNY", 0x10000000, false, true}, {"GAME", 0x800000, false, false},
    {"LEAD", 0x1000000, false, false},
}};

// The newest minor version the game knows for each major; minors below `lowest` are unknown.
struct KnownMajor {
    int32_t major, lowest, newest;
};
constexpr KnownMajor kKnownMajors[] = {{2, 0, 10}, {3, 0, 8}, {4, 0, 1}, {11, 10, 19}, {12, 6, 8}};

std::string peekTag(StreamBuffer& s) {
    s.Mark();
    int64_t n = 4;
    std::string tag = s.getString(n);
    s.rewind();
    return tag;
}

}  // namespace

const SectionInfo& sectionInfo(SectionId id) { return kSections[size_t(id)]; }

BIC2::BIC2() {
    auto put = [this](SectionId id, std::shared_ptr<BicSection> c) { slots_[size_t(id)] = std::move(c); };
    put(SectionId::VER, std::make_shared<BIC_Version>());
    auto bldg = std::make_shared<BIC_Building>();
    bldg->Parent = this;
    put(SectionId::BLDG, bldg);
    put(SectionId::CTZN, std::make_shared<BIC_Citizen>());
    put(SectionId::CULT, std::make_shared<BIC_Culture>());
    put(SectionId::DIFF, std::make_shared<BIC_Difficulty>());
    put(SectionId::ERAS, std::make_shared<BIC_Eras>());
    put(SectionId::ESPN, std::make_shared<BIC_Espionage>());
    put(SectionId::EXPR, std::make_shared<BIC_Experience>());
    put(SectionId::GAME, std::make_shared<BIC_Game>());
    put(SectionId::LEAD, std::make_shared<BIC_Player>());
}

BicSection* BIC2::section(std::string_view tag) const {
    for (int i = 0; i < kSectionCount; ++i)
        if (tag == kSections[size_t(i)].tag) return slots_[size_t(i)].get();
    return nullptr;
}

void BIC2::setTitle(std::string_view text) {
    if (Version().Count() > 0) Version().Item(0).Title.setStringValue(text);
}

void BIC2::setDescription(std::string_view text) {
    if (Version().Count() > 0) Version().Item(0).Description.setStringValue(text);
}

bool BIC2::checkVersion(Diagnostics& diag) {
    FormatVersion v = formatVersion();
    const KnownMajor* known = nullptr;
    for (const KnownMajor& k : kKnownMajors)
        if (k.major == v.major()) known = &k;
    if (known && v.minor() > known->newest) {
        std::string newest = FormatVersion(known->major, known->newest).text();
        diag.popup(popup::kVersionTooNew, {newest});
        lastError = "version " + v.text() + " is newer than the newest known version " + newest;
    } else if (!known || v.minor() < known->lowest) {
        diag.popup(popup::kUnknownVersion, {v.text()});
        lastError = "unknown version " + v.text();
    } else {
        return true;
    }
    diag.sessionLog(LogCategory::BicGet, "ABORTING: Unknown version");
    return false;
}

bool BIC2::deserialize(StreamBuffer& s, Diagnostics& diag) {
    lastError.clear();
    if (s.available() < 4) s.fail("file too short: no header or VER# section");
    s.Mark();  // where the scenario began
    s.Mark();
    header.deserialize(s);
    std::string h = header.StringValue();
    if (header.bytes() != std::vector<uint8_t>{'B', 'I', 'C', ' '} && h != "BICX" && h != "BICQ") s.rewind();
    else s.unMark();

    if (s.available() < 4 || peekTag(s) != "VER#") {
        diag.message("Missing Required Section: VER#");
        lastError = "missing required section VER#";
        s.rewind();
        return false;
    }
    Version().deserialize(s, kV12_07, diag);
    if (!checkVersion(diag)) {
        s.rewind();
        return false;
    }
    const FormatVersion v = formatVersion();
    std::string previous = "VER#";
    while (!s.EOS()) {
        if (s.available() < 4) s.fail("truncated section tag");
        std::string tag = peekTag(s);
        diag.sessionLog(LogCategory::BicGet, "Found BIC Section: " + tag);
        BicSection* sec = section(tag);
        if (!sec || tag == "VER#") {
            diag.sessionLog(LogCategory::BicGet, "Unknown Section occured");
            diag.popup(popup::kUnknownSection, {tag, previous});
            diag.toolLog(ToolLogKind::UnexpectedSection, {tag, previous});
            lastError = "unknown section \"" + tag + "\" after \"" + previous + "\"";
            s.rewind();
            return false;
        }
        sec->deserialize(s, v, diag);
        previous = tag;
    }
    s.unMark();
    return true;
}

void BIC2::serialize(StreamBuffer& s, Diagnostics& diag) const {
    header.serialize(s);
    const FormatVersion v = formatVersion();
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection* sec = slots_[size_t(i)].get();
        if (!sec) continue;
        sec->serialize(s, i == int(SectionId::VER) ? kV12_07 : v, diag);
    }
}

uint32_t BIC2::Sections() const {
    uint32_t mask = 0;
    for (int i = 0; i < kSectionCount; ++i)
        if (slots_[size_t(i)] && slots_[size_t(i)]->isValid()) mask |= kSections[size_t(i)].bit;
    if (mask & 0x7FFF9) mask |= kRulesPresent;
    if (mask & 0x780002) mask |= kMapPresent;
    return mask;
}

bool BIC2::hasMap() const {
    for (SectionId id : {SectionId::VER, SectionId::WCHR, SectionId::WMAP, SectionId::TILE, SectionId::CONT}) {
        const BicSection* sec = section(id);
        if (!sec || !sec->isValid()) return false;
    }
    return true;
}

void BIC2::RemoveMap() {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSections[size_t(i)].map && slots_[size_t(i)]) slots_[size_t(i)]->makeAbsent();
}

void BIC2::RemoveRules() {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSections[size_t(i)].rules && slots_[size_t(i)]) slots_[size_t(i)]->makeAbsent();
}

void BIC2::useMap(BIC2& other) {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSections[size_t(i)].map) slots_[size_t(i)] = other.slots_[size_t(i)];
}

void BIC2::useRules(BIC2& other) {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSections[size_t(i)].rules) slots_[size_t(i)] = other.slots_[size_t(i)];
}

int32_t BIC2::findID(std::string_view key) const {
    for (SectionId id : {SectionId::BLDG, SectionId::PRTO, SectionId::TECH, SectionId::CTZN, SectionId::ERAS,
                         SectionId::ESPN, SectionId::GOOD, SectionId::GOVT, SectionId::RACE, SectionId::TFRM,
                         SectionId::TERR}) {
        const BicSection* sec = section(id);
        if (!sec) continue;
        int32_t at = sec->findID(key);
        if (at >= 0) return at;
    }
    return -1;
}

void BIC2::swapBuildingReferences(int32_t, int32_t) {
    // Unit prototypes' telepads and cities' building lists join here as their sections are modelled.
}

void BIC2::swapResourceReferences(int32_t i, int32_t j) {
    for (BIC_BuildingStructure& b : BLDGS().items())
        for (int32_t& r : b.Resource) swapIndex(r, i, j);
}

void BIC2::swapPrototypeReferences(int32_t, int32_t) {}

}  // namespace vorn

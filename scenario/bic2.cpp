/*
 * Reads and writes a scenario as a fixed table of sections, with one shared BicSection slot for
 * each SectionId, all filled in the constructor. deserialize reads an optional header and requires
 * VER# next. It checks that section's version, then hands each following tag to its slot, refusing
 * unknown tags and any tag seen twice. On a refusal the stream rewinds to where the scenario
 * began. serialize writes the header when one was recognised, then every non-null slot in
 * SectionId order. The map and rules slots can be emptied, or taken over from another BIC2 by
 * sharing its section objects.
 */
#include "scenario/bic2.h"

#include <algorithm>

namespace vorn {
namespace {

// The caller's position is unchanged: Mark and rewind pair up like a stack here, since deserialize
// keeps its own marks underneath this one.
std::string peekTag(StreamBuffer& s) {
    s.Mark();
    int64_t n = 4;
    std::string tag = s.getString(n);
    s.rewind();
    return tag;
}

}  // namespace

BIC2::BIC2() {
    // Slots are indexed by SectionId, so the order of the calls below has no effect on the order
    // in which sections are written.
    auto put = [this](SectionId id, std::shared_ptr<BicSection> c) {
        c->Parent = this;
        slots_[size_t(id)] = std::move(c);
    };
    put(SectionId::VER, std::make_shared<BIC_Version>());
    put(SectionId::BLDG, std::make_shared<BIC_Building>());
    put(SectionId::CTZN, std::make_shared<BIC_Citizen>());
    put(SectionId::CULT, std::make_shared<BIC_Culture>());
    put(SectionId::DIFF, std::make_shared<BIC_Difficulty>());
    put(SectionId::ERAS, std::make_shared<BIC_Eras>());
    put(SectionId::ESPN, std::make_shared<BIC_Espionage>());
    put(SectionId::EXPR, std::make_shared<BIC_Experience>());
    put(SectionId::GOOD, std::make_shared<BIC_Good>());
    put(SectionId::GOVT, std::make_shared<BIC_Government>());
    put(SectionId::RULE, std::make_shared<BIC_Rules>());
    put(SectionId::PRTO, std::make_shared<BIC_Prototype>());
    put(SectionId::RACE, std::make_shared<BIC_Race>());
    put(SectionId::TECH, std::make_shared<BIC_Technology>());
    put(SectionId::TFRM, std::make_shared<BIC_Terraform>());
    put(SectionId::TERR, std::make_shared<BIC_Terrain>());
    put(SectionId::WSIZ, std::make_shared<BIC_WorldSize>());
    put(SectionId::FLAV, std::make_shared<BIC_Flavor>());
    put(SectionId::WCHR, std::make_shared<BIC_WorldCharacteristics>());
    put(SectionId::WMAP, std::make_shared<BIC_WorldMap>());
    put(SectionId::TILE, std::make_shared<BIC_Tile>());
    put(SectionId::CONT, std::make_shared<BIC_Continent>());
    put(SectionId::SLOC, std::make_shared<BIC_StartingLocation>());
    put(SectionId::CITY, std::make_shared<BIC_City>());
    put(SectionId::UNIT, std::make_shared<BIC_Unit>());
    put(SectionId::CLNY, std::make_shared<BIC_Colony>());
    put(SectionId::GAME, std::make_shared<BIC_Game>());
    put(SectionId::LEAD, std::make_shared<BIC_Player>());
}

BicSection* BIC2::section(std::string_view tag) const {
    // This is a linear search over kSectionTable. A tag with no entry gives nullptr, which
    // deserialize reports as an unknown section.
    for (int i = 0; i < kSectionCount; ++i)
        if (tag == kSectionTable[size_t(i)].tag) return slots_[size_t(i)].get();
    return nullptr;
}

void BIC2::setTitle(std::string_view text) {
    // The title and description live on the first VER# item; with no items, these setters do
    // nothing.
    if (Version().Count() > 0) Version().Item(0).Title.setStringValue(text);
}

void BIC2::setDescription(std::string_view text) {
    if (Version().Count() > 0) Version().Item(0).Description.setStringValue(text);
}

bool BIC2::checkVersion(Diagnostics& diag) {
    ScenarioVersion v = formatVersion();
    const KnownScenarioMajor* known = nullptr;
    // The loop does not stop at a match, so if a major is listed twice, the last entry wins.
    for (const KnownScenarioMajor& k : kKnownScenarioMajors)
        if (k.major == v.major()) known = &k;
    // There are three outcomes. A known major with a minor above its newest is reported as too
    // new. An unknown major, or a minor below the lowest, is reported as unknown. Anything else
    // passes. With lowest 5 and newest 8, minor 9 is too new, minor 4 is unknown and minor 6
    // passes.
    if (known && v.minor() > known->newest) {
        std::string newest = ScenarioVersion(known->major, known->newest).text();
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
    // The outer mark is where every refusal below rewinds to. The inner mark is used up at once by
    // the header check.
    s.Mark();  // where the scenario began
    s.Mark();
    header.deserialize(s);
    // Without a recognised header, the bytes read as one are given back, and VER# is looked for at
    // the very start.
    if (!hasHeader()) s.rewind();
    else s.unMark();

    if (s.available() < 4 || peekTag(s) != "VER#") {
        diag.message("Missing Required Section: VER#");
        lastError = "missing required section VER#";
        s.rewind();
        return false;
    }
    const int64_t versionAt = s.Tell();
    // VER# is always read in the kV12_07 layout, because the version it holds is what sets the
    // layout for every later section.
    Version().deserialize(s, kV12_07, diag);
    if (!checkVersion(diag)) {
        s.rewind();
        return false;
    }
    const ScenarioVersion v = formatVersion();
    std::string previous = "VER#";
    // Where each section began: a second one of a tag would replace the first, and the bytes of the
    // first would be gone at the next save.
    std::array<int64_t, kSectionCount> readAt;
    readAt.fill(-1);
    readAt[size_t(SectionId::VER)] = versionAt;
    while (!s.EOS()) {
        if (s.available() < 4) s.fail("truncated section tag");
        const int64_t at = s.Tell();
        std::string tag = peekTag(s);
        diag.sessionLog(LogCategory::BicGet, "Found BIC Section: " + tag);
        BicSection* sec = section(tag);
        // A VER# tag met here is a second one, since the first was read before the loop. It is
        // refused as unknown before the duplicate check is reached.
        if (!sec || tag == "VER#") {
            diag.sessionLog(LogCategory::BicGet, "Unknown Section occured");
            diag.popup(popup::kUnknownSection, {tag, previous});
            diag.toolLog(ToolLogKind::UnexpectedSection, {tag, previous});
            lastError = "unknown section \"" + tag + "\" after \"" + previous + "\"";
            s.rewind();
            return false;
        }
        if (const int64_t first = readAt[size_t(sec->id())]; first >= 0) {
            diag.sessionLog(LogCategory::BicGet, "Section occurs twice: " + tag);
            lastError = "section " + tag + " occurs twice, at offset " + std::to_string(first) +
                        " and again at offset " + std::to_string(at) + "; a file can hold each section once";
            diag.message("The file holds the section " + tag + " twice (at offsets " + std::to_string(first) +
                         " and " + std::to_string(at) + "). It is not read, so that neither is lost.");
            s.rewind();
            return false;
        }
        readAt[size_t(sec->id())] = at;
        sec->deserialize(s, v, diag);
        previous = tag;
    }
    // On success the outer mark is dropped, not rewound to, so the stream stays after the last
    // section.
    s.unMark();
    return true;
}

bool isScenarioHeader(std::string_view h) {
    return h == "BIC " || h == "BICX" || h == "BICQ";
}

bool BIC2::hasHeader() const {
    const std::vector<uint8_t>& b = header.bytes();
    return b.size() >= 4 && isScenarioHeader(std::string_view(reinterpret_cast<const char*>(b.data()), 4));
}

void BIC2::serialize(StreamBuffer& s, Diagnostics& diag) const {
    // The header is written only when its first four bytes are a recognised tag, so a file read
    // without a header is also written without one.
    if (hasHeader()) header.serialize(s);
    const ScenarioVersion v = formatVersion();
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection* sec = slots_[size_t(i)].get();
        if (!sec) continue;
        sec->serialize(s, i == int(SectionId::VER) ? kV12_07 : v, diag);
    }
}

uint32_t BIC2::Sections() const {
    uint32_t mask = 0;
    for (int i = 0; i < kSectionCount; ++i)
        if (slots_[size_t(i)] && slots_[size_t(i)]->isValid()) mask |= kSectionTable[size_t(i)].bit;
    if (mask & kRulesSections) mask |= kRulesPresent;
    if (mask & kMapSections) mask |= kMapPresent;
    return mask;
}

bool BIC2::hasMap() const {
    // The check needs VER# and every map section: one missing map section means there is no map.
    const uint32_t needed = sectionInfo(SectionId::VER).bit | kMapSections;
    return (Sections() & needed) == needed;
}

void BIC2::RemoveMap() {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSectionTable[size_t(i)].map && slots_[size_t(i)]) slots_[size_t(i)]->makeAbsent();
}

void BIC2::RemoveRules() {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSectionTable[size_t(i)].rules && slots_[size_t(i)]) slots_[size_t(i)]->makeAbsent();
}

void BIC2::useMap(BIC2& other) {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSectionTable[size_t(i)].map) slots_[size_t(i)] = other.slots_[size_t(i)];
}

void BIC2::useRules(BIC2& other) {
    for (int i = 0; i < kSectionCount; ++i)
        if (kSectionTable[size_t(i)].rules) slots_[size_t(i)] = other.slots_[size_t(i)];
}

int32_t BIC2::findID(std::string_view key) const {
    // Sections are searched in this order and the first hit wins. A key found in both BLDG and
    // PRTO gives the BLDG index; -1 is returned when no section has the key.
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

SectionSet BIC2::editScope() const {
    SectionSet set;
    // These are raw pointers into the shared slots. useMap or useRules on this object can release
    // the sections they point to.
    for (int i = 0; i < kSectionCount; ++i) set.at[size_t(i)] = slots_[size_t(i)].get();
    set.version = formatVersion();
    return set;
}

}  // namespace vorn

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "scenario/bic2.h"

namespace vorn::test {

// A scenario with a header and a VER# record of the given version, nothing else.
inline std::unique_ptr<BIC2> makeScenario(int32_t major, int32_t minor, const char* header = "BICX") {
    auto s = std::make_unique<BIC2>();
    s->header.setStringValue(header);
    BIC_VersionStructure v;
    v.Unknown1 = 1;
    v.MajorVersion = major;
    v.MinorVersion = minor;
    s->Version().Add(v);
    return s;
}

inline std::vector<uint8_t> bytesOf(const BIC2& scenario) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    scenario.serialize(s, quiet);
    return s.takeBuffer();
}

// Reads `bytes` into a new scenario; `ok` says whether deserialize succeeded.
inline std::unique_ptr<BIC2> readScenario(const std::vector<uint8_t>& bytes, Diagnostics& diag, bool& ok) {
    StreamBuffer s;
    s.setBuffer(bytes);
    auto scenario = std::make_unique<BIC2>();
    ok = scenario->deserialize(s, diag);
    return scenario;
}

// The length field of the first record of section `tag` in `bytes`.
inline int32_t firstRecordLength(const std::vector<uint8_t>& bytes, const std::string& tag) {
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find(tag);
    if (at == std::string::npos) return -1;
    size_t p = at + 8;
    return int32_t(uint32_t(bytes[p]) | uint32_t(bytes[p + 1]) << 8 | uint32_t(bytes[p + 2]) << 16 |
                   uint32_t(bytes[p + 3]) << 24);
}

// Serializes one record alone and returns its bytes (length field first).
template <class R>
std::vector<uint8_t> recordBytes(const R& record, ScenarioVersion v) {
    StreamBuffer s;
    writeRecord(record, s, v);
    return s.takeBuffer();
}

inline int32_t longAt(const std::vector<uint8_t>& b, size_t p) {
    return int32_t(uint32_t(b.at(p)) | uint32_t(b.at(p + 1)) << 8 | uint32_t(b.at(p + 2)) << 16 |
                   uint32_t(b.at(p + 3)) << 24);
}

// An overlong record is reported either as a session-log line (`logLine`) or, when that is null, as
// the one surplus language error naming the section and the number of bytes.
inline void expectSurplusReport(const RecordingDiagnostics& diag, const std::string& tag, int bytes,
                                const char* logLine) {
    using Entry = RecordingDiagnostics::Entry;
    if (logLine) {
        EXPECT_TRUE(diag.logged(logLine));
        EXPECT_EQ(diag.count(Entry::LanguageError), 0);
        return;
    }
    ASSERT_EQ(diag.count(Entry::LanguageError), 1);
    for (const Entry& e : diag.entries)
        if (e.kind == Entry::LanguageError) {
            EXPECT_EQ(e.number, errmsg::kRecordSurplus);
            EXPECT_EQ(e.category, int(LogCategory::BicGet));
            EXPECT_EQ(e.args, (std::vector<std::string>{tag, std::to_string(bytes)}));
        }
}

// The table of structural edits run on real files: each op in each section kind that references
// can name.
struct EditRow {
    SectionId section;
    enum Op { Swap, Copy, Insert, Remove } op;
};

inline std::vector<EditRow> editTableRows() {
    std::vector<EditRow> rows;
    for (SectionId id : {SectionId::BLDG, SectionId::CTZN, SectionId::CULT, SectionId::DIFF, SectionId::ERAS,
                         SectionId::ESPN, SectionId::EXPR, SectionId::GOOD, SectionId::GOVT, SectionId::PRTO,
                         SectionId::RACE, SectionId::TECH, SectionId::TFRM, SectionId::TERR, SectionId::WSIZ,
                         SectionId::CONT, SectionId::SLOC, SectionId::CITY, SectionId::UNIT, SectionId::CLNY,
                         SectionId::LEAD})
        for (auto op : {EditRow::Swap, EditRow::Copy, EditRow::Insert, EditRow::Remove}) rows.push_back({id, op});
    return rows;
}

inline std::string editRowName(const EditRow& r) {
    static const char* ops[] = {"swap", "copy", "insert", "remove"};
    return std::string(sectionTag(r.section)) + " " + ops[r.op];
}

// A free land tile (no city, no colony, not coast, sea or ocean) as (x, y) and its index: where a new
// city or colony can stand.
struct FreeTile {
    int32_t x, y, tile;
};
inline FreeTile freeTile(BIC2& s) {
    const int32_t half = s.WMAPS().Item(0).Width / 2;
    const bool conquests = s.formatVersion() >= kV12_00;
    for (int32_t t = s.TILES().Count() - 1; t >= 0; --t) {
        const BIC_TileStructure& tile = s.TILES().Item(t);
        if (tile.CityID != -1 || tile.CLNYID != -1) continue;
        const int real = ((conquests ? tile.ConquestsTerrain : tile.Terrain) >> 4) & 15;
        if (real >= (conquests ? 11 : 9) && real <= (conquests ? 13 : 11)) continue;
        const int32_t y = t / half;
        return {(t % half) * 2 + (y % 2), y, t};
    }
    return {-1, -1, -1};
}

// Writes a Long, low byte first, over four bytes at `p`.
inline void putLongAt(std::vector<uint8_t>& b, size_t p, int32_t value) {
    for (int k = 0; k < 4; ++k) b.at(p + size_t(k)) = uint8_t(uint32_t(value) >> (8 * k));
}

// The offset of the first `tag` in the bytes; a test failure when there is none.
inline size_t tagAt(const std::vector<uint8_t>& b, const char* tag) {
    size_t at = std::string(b.begin(), b.end()).find(tag);
    EXPECT_NE(at, std::string::npos) << tag;
    return at;
}

}  // namespace vorn::test

/*
 * Checks the byte layout of single scenario records per file version and how a whole scenario
 * reads back. recordBytes writes one record as a little-endian length long followed by that many
 * bytes, and longAt reads a long at an offset, so expected lengths and field offsets can be
 * checked directly. Whole-scenario cases build a BIC2 with makeScenario, serialize it with
 * bytesOf, read it with readScenario into RecordingDiagnostics and require the rewritten bytes to
 * equal the input. Overlong records keep and report their surplus, short ones read their missing
 * tail as zeros, and swapping buildings rewrites building indices.
 */
#include <gtest/gtest.h>

#include "scenario/bic2.h"
#include "tests/scenario/fixtures.h"

namespace vorn {
namespace {

using test::longAt;
using test::recordBytes;

// Each case serializes one record at one version and states its expected length, which grows with
// the version and with list counts. For example, the LEAD case is 84 bytes plus 3 start units × 8
// bytes plus 2 techs × 4 bytes = 116, with 9 more bytes at 12.08.
TEST(RecordLengths, FollowTheVersionOfTheFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t length;
    };
    // The civ count and both per-civ lists are set to 31 together, so the record's variable parts
    // agree with their count.
    BIC_GameStructure game31;
    game31.NumPlayableCivs = 31;
    game31.PlayableCiv.assign(31, 0);
    game31.AllianceID.assign(31, 0);
    // Counts and lists are kept equal here too; the three start units are default entries because
    // only their number affects the length.
    BIC_PlayerStructure lead;
    lead.NumStartUnits = 3;
    lead.StartUnits.resize(3);
    lead.NumStartTech = 2;
    lead.StartTech = {4, 5};
    const Case cases[] = {
        {"BLDG 2.05", recordBytes(BIC_BuildingStructure{}, {2, 5}), 248},
        {"BLDG 3.08", recordBytes(BIC_BuildingStructure{}, {3, 8}), 252},
        {"BLDG 12.08", recordBytes(BIC_BuildingStructure{}, kV12_08), 268},
        {"CTZN 11.19", recordBytes(BIC_CitizenStructure{}, kV11_19), 116},
        {"CTZN 12.08", recordBytes(BIC_CitizenStructure{}, kV12_08), 124},
        {"CULT", recordBytes(BIC_CultureStructure{}, kV12_08), 88},
        {"DIFF 2.05", recordBytes(BIC_DifficultyStructure{}, {2, 5}), 68},
        {"DIFF 3.06", recordBytes(BIC_DifficultyStructure{}, {3, 6}), 108},
        {"DIFF 3.07", recordBytes(BIC_DifficultyStructure{}, kV3_07), 116},
        {"DIFF 11.18", recordBytes(BIC_DifficultyStructure{}, kV11_18), 120},
        {"ERAS 12.08", recordBytes(BIC_ErasStructure{}, kV12_08), 264},
        {"ESPN 2.05", recordBytes(BIC_EspionageStructure{}, {2, 5}), 228},
        {"ESPN 12.08", recordBytes(BIC_EspionageStructure{}, kV12_08), 232},
        {"EXPR 3.07", recordBytes(BIC_ExperienceStructure{}, kV3_07), 36},
        {"EXPR 3.08", recordBytes(BIC_ExperienceStructure{}, kV3_08), 40},
        {"GAME 31 civs 3.08", recordBytes(game31, kV3_08), 140},
        {"GAME 31 civs 11.18", recordBytes(game31, kV11_18), 5440},
        {"GAME 31 civs 11.19", recordBytes(game31, kV11_19), 5444},
        {"GAME 31 civs 12.00", recordBytes(game31, kV12_00), 7569},
        {"GAME 31 civs 12.08", recordBytes(game31, kV12_08), 7581},
        {"LEAD 3 units 2 techs 11.19", recordBytes(lead, kV11_19), 84 + 24 + 8},
        {"LEAD 3 units 2 techs 12.08", recordBytes(lead, kV12_08), 84 + 24 + 8 + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first long of each record is its length, which leaves out the length field itself;
        // that is why the whole buffer must be length + 4.
        EXPECT_EQ(longAt(c.bytes, 0), c.length);
        EXPECT_EQ(c.bytes.size(), size_t(c.length) + 4);
    }
}

TEST(RecordLengths, FieldsOfAVersionAreWrittenInTheirPlace) {
    BIC_ExperienceStructure e;
    e.HitPoints = 3;
    e.RetreatBonus = 77;
    // At 3.08 the record is 40 bytes, so the long at offset 40 is the last four bytes of the
    // 44-byte buffer. RetreatBonus lands there, while the 36-byte 3.07 layout in the table above
    // has no room for it.
    EXPECT_EQ(longAt(recordBytes(e, kV3_08), 40), 77);

    BIC_GameStructure g;
    // AllianceWar(a, b) refers into the flat AllianceWarTable at index a + 5 × b, as the two
    // writes show: (1, 0) lands at 1 and (0, 1) at 5.
    g.AllianceWar(1, 0) = 11;
    g.AllianceWar(0, 1) = 22;
    EXPECT_EQ(g.AllianceWarTable[1], 11);
    EXPECT_EQ(g.AllianceWarTable[5], 22);

    // A repeated byte pattern makes the field easy to spot. At 11.19 it must be the record's last
    // long, and at 12.08 the four-byte run must appear nowhere in the record.
    g.MapVisible = 0x5A5A5A5A;
    std::vector<uint8_t> at1119 = recordBytes(g, kV11_19);
    EXPECT_EQ(longAt(at1119, at1119.size() - 4), 0x5A5A5A5A) << "MapVisible is the last field at 11.19";
    std::vector<uint8_t> at1208 = recordBytes(g, kV12_08);
    EXPECT_EQ(std::string(at1208.begin(), at1208.end()).find(std::string(4, '\x5A')), std::string::npos)
        << "MapVisible is not written at 12.08";
}

TEST(RecordLengths, CultureCarriesTwoLongsBeforeTheCountBeforeVersionFour) {
    // 3.08 and 4.01 sit on either side of the 4.00 cut-off that decides whether the section header
    // carries the two extra longs.
    for (ScenarioVersion v : {ScenarioVersion{3, 8}, kV4_01}) {
        SCOPED_TRACE(v.text());
        auto s = test::makeScenario(v.major(), v.minor(), "BIC ");
        s->CULTS().headerLongs = {0x1111, 0x2222};
        s->CULTS().Add(BIC_CultureStructure{});
        std::vector<uint8_t> bytes = test::bytesOf(*s);
        // The first "CULT" in the bytes is taken as the section tag, so the long right after it is
        // either the first header long (older layout) or the record count 1.
        size_t at = std::string(bytes.begin(), bytes.end()).find("CULT");
        bool old = v < kV4_00;
        EXPECT_EQ(longAt(bytes, at + 4), old ? 0x1111 : 1);
        RecordingDiagnostics diag;
        bool ok = false;
        auto back = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(back->CULTS().Count(), 1);
        // Reading an older file restores both header longs, while a newer file has none, so the
        // second stays 0. Either way, writing back must reproduce the input exactly.
        EXPECT_EQ(back->CULTS().headerLongs[1], old ? 0x2222 : 0);
        EXPECT_EQ(test::bytesOf(*back), bytes);
    }
}

// The espionage record carries 6 bytes beyond its known fields. The reader logs the surplus size,
// keeps the bytes on the record and goes on to the next section, and writing puts them back.
TEST(Records, AnOverlongRecordKeepsItsSurplusAndIsReported) {
    auto s = test::makeScenario(12, 8);
    BIC_EspionageStructure spy;
    spy.Name.setStringValue("Steal Plans");
    spy.surplus = {1, 2, 3, 4, 5, 6};
    s->ESPNS().Add(spy);
    BIC_ExperienceStructure vet;
    vet.Name.setStringValue("Veteran");
    s->EXPRS().Add(vet);
    std::vector<uint8_t> bytes = test::bytesOf(*s);

    RecordingDiagnostics diag;
    bool ok = false;
    auto back = test::readScenario(bytes, diag, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(diag.logged("BICGET: UNKNOWN LENGTH in section: 6"));
    EXPECT_EQ(back->ESPNS().Item(0).surplus, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(back->EXPRS().Item(0).Name.StringValue(), "Veteran") << "the next section is read in its place";
    EXPECT_EQ(test::bytesOf(*back), bytes);
}

// LEAD gives no BICGET log text for surplus (nullptr), so the report goes through the
// language-file message that expectSurplusReport checks, here for 2 extra bytes.
TEST(Records, PlayersReportSurplusThroughTheLanguageFile) {
    auto s = test::makeScenario(12, 8);
    BIC_PlayerStructure p;
    p.surplus = {9, 9};
    s->LEADS().Add(p);
    RecordingDiagnostics diag;
    bool ok = false;
    test::readScenario(test::bytesOf(*s), diag, ok);
    ASSERT_TRUE(ok);
    test::expectSurplusReport(diag, "LEAD", 2, nullptr);
}

TEST(Records, AShortRecordReadsItsMissingTailAsZerosAndKeepsItsLength) {
    // A 12.08 building whose record stops after `Cost`: the rest reads as 0, the section goes on, and
    // the file is written back as it was, not padded to the layout.
    auto s = test::makeScenario(12, 8);
    BIC_BuildingStructure b;
    b.Cost = 200;
    b.wonder_effects = 5;
    s->BLDGS().Add(b);
    s->CTZNS().Add(BIC_CitizenStructure{});
    std::vector<uint8_t> bytes = test::bytesOf(*s);
    // Skips the 4-byte tag and the 4-byte record count to reach the first record's length field.
    size_t rec = std::string(bytes.begin(), bytes.end()).find("BLDG") + 8;
    // 64 + 32 + 32 + 4 × 5 = 148 bytes. The bytes from 148 up to the full 12.08 length of 268 are
    // cut out, 120 in all.
    const int32_t shortLength = 64 + 32 + 32 + 4 * 5;
    bytes.erase(bytes.begin() + long(rec + 4 + shortLength), bytes.begin() + long(rec + 4 + 268));
    // Rewrites the length field low byte first with the shortened value, so the record claims 148
    // bytes.
    for (int k = 0; k < 4; ++k) bytes[rec + k] = uint8_t(uint32_t(shortLength) >> (8 * k));

    RecordingDiagnostics diag;
    bool ok = false;
    auto back = test::readScenario(bytes, diag, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->BLDGS().Item(0).Cost, 200);
    EXPECT_EQ(back->BLDGS().Item(0).wonder_effects, 0);
    EXPECT_EQ(back->CTZNS().Count(), 1);
    EXPECT_EQ(test::bytesOf(*back), bytes);
    // A record shorter than its layout must not trigger the overlong-record message, since no
    // bytes are left over.
    for (const std::string& line : diag.logLines())
        EXPECT_EQ(line.find("UNKNOWN LENGTH"), std::string::npos) << "a short record is not an overlong one";
}

TEST(Records, CloneIsAnIndependentCopy) {
    BIC_ErasStructure era;
    era.Researcher[2].setStringValue("Hypatia");
    // Plain copy-assignment must duplicate the string fields as well, so changing the copy's
    // Researcher leaves the source untouched.
    BIC_ErasStructure copy = era;
    copy.Researcher[2].setStringValue("Newton");
    EXPECT_EQ(era.Researcher[2].StringValue(), "Hypatia");
    // 268 bytes is the 264-byte 12.08 ERAS length from the table plus its 4-byte length field.
    EXPECT_EQ(recordBytes(era, kV12_08).size(), 268u);
}

TEST(BuildingSwap, RewritesEveryBuildingIndexInTheBuildings) {
    auto s = test::makeScenario(12, 8);
    for (int i = 0; i < 6; ++i) {
        BIC_BuildingStructure b;
        b.Name.setStringValue("B" + std::to_string(i));
        b.reqBuilding = 5;
        b.BLDGAllFree = 3;
        b.BLDGContinentFree = 1;
        b.BLDGDoubleHappiness = -1;
        s->BLDGS().Add(b);
    }
    // Swap exchanges the two records and rewrites each building index the buildings hold:
    // reqBuilding 5 becomes 3 and BLDGAllFree 3 becomes 5. The values 1 and -1 name neither
    // swapped building and stay as they are.
    s->BLDGS().Swap(3, 5);
    EXPECT_EQ(s->BLDGS().Item(3).Name.StringValue(), "B5");
    EXPECT_EQ(s->BLDGS().Item(5).Name.StringValue(), "B3");
    for (const auto& b : s->BLDGS().items()) {
        EXPECT_EQ(b.reqBuilding, 3);
        EXPECT_EQ(b.BLDGAllFree, 5);
        EXPECT_EQ(b.BLDGContinentFree, 1);
        EXPECT_EQ(b.BLDGDoubleHappiness, -1);
    }
}

}  // namespace
}  // namespace vorn

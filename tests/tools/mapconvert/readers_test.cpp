/*
 * Tests the readers of the older game's map and rules files and the tables that carry old terrain
 * types into the target numbering. Map tests read real files from test data, and also headers
 * built in memory by mapBytes with one field damaged at a time; each refusal must name the file
 * and the fault. Rules tests read real files and one small inline text. Table tests renumber
 * between the two numberings and clamp stored values that are out of range, adding a note.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/mapconvert/civ2_map.h"
#include "ops/mapconvert/civ2_rules.h"
#include "ops/mapconvert/terrain_table.h"
#include "tests/support/testdata.h"

namespace vorn::mapconvert {
namespace {

// Little-endian: 0x1234 becomes 0x34 at `at` and 0x12 at `at + 1`. The vector must already hold
// both bytes.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A map file of `width` x `height` whose header says what the arguments say.
std::vector<uint8_t> mapBytes(uint16_t width, uint16_t height, uint16_t tiles, size_t tileRecords) {
    // All bytes start at zero and only the size fields and start slots are set. For example,
    // mapBytes(20, 10, 100, 100) is kHeaderBytes + 600 bytes, six per tile record.
    std::vector<uint8_t> b(size_t(kHeaderBytes) + 6 * tileRecords, 0);
    put16(b, 0, width);
    put16(b, 2, height);
    put16(b, 4, tiles);
    // Every slot of both start arrays (offsets 14 and 56) is marked empty, so a built map never
    // carries a start position.
    for (int i = 0; i < kStartPositions; ++i) {
        put16(b, 14 + 2 * size_t(i), kNoPosition);
        put16(b, 56 + 2 * size_t(i), kNoPosition);
    }
    return b;
}

TEST(Civ2MapTest, RealMapsReadWithTheirHeaderValues) {
    VORN_REQUIRE_TESTDATA(testdata);
    const Civ2Map nova = readCiv2MapFile(testdata / "civ2/maps/NOVA_SMALL.MP");
    EXPECT_EQ(nova.width, 80);
    EXPECT_EQ(nova.height, 50);
    EXPECT_EQ(nova.tileCount, 2000);
    EXPECT_TRUE(nova.flat);
    int starts = 0;
    // hasStart gives a bool, so the sum counts the filled slots.
    for (int i = 0; i < kStartPositions; ++i) starts += nova.hasStart(i);
    EXPECT_EQ(starts, 7);
    EXPECT_EQ(nova.startX[0], 45);
    EXPECT_EQ(nova.startY[0], 15);

    const Civ2Map boudicca = readCiv2MapFile(testdata / "civ2/maps/Boudicca.mp");
    EXPECT_EQ(boudicca.width, 108);
    EXPECT_EQ(boudicca.height, 180);
    // Old type 10 is the eleventh terrain line, which is "Ocean" in both rules files.
    int rivers = 0, ocean = 0;
    for (size_t i = 0; i < boudicca.terrain.size(); ++i)
        rivers += boudicca.river(i), ocean += boudicca.oldType(i) == 10;
    EXPECT_EQ(rivers, 434);
    EXPECT_EQ(ocean, 5103);
}

TEST(Civ2MapTest, DamagedHeadersAreRefusedNamingFileAndFault) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // These two differ from a good file by one byte each way, and both fail the same size check.
    std::vector<uint8_t> cut = mapBytes(20, 10, 100, 100);
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> longer = mapBytes(20, 10, 100, 100);
    longer.push_back(0);
    // A 20 x 10 map holds 20 / 2 * 10 = 100 tiles, so a header saying 90 is refused.
    const std::vector<Case> cases = {
        {"shorter than a header", std::vector<uint8_t>(50, 0), "too few"},
        {"tile count against the size", mapBytes(20, 10, 90, 90), "counts 90 tiles"},
        {"odd width", mapBytes(21, 10, 100, 100), "even"},
        {"zero height", mapBytes(20, 0, 0, 0), "positive"},
        {"larger than the game's largest", mapBytes(400, 10, 2000, 2000), "larger than the largest"},
        {"cut short", cut, "bytes; a map of 20 x 10 has"},
        {"bytes past the tiles", longer, "bytes; a map of 20 x 10 has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readCiv2Map(c.bytes, "broken.mp");
            ADD_FAILURE() << "read";
        } catch (const MapFileError& e) {
            const std::string m = e.what();
            // rfind from position 0 is a starts-with test: the message must open with the file
            // name.
            EXPECT_EQ(m.rfind("broken.mp: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.says), std::string::npos) << m;
        }
    }
    // The undamaged header is read without error, so each refusal above comes from its one changed
    // field.
    EXPECT_NO_THROW(readCiv2Map(mapBytes(20, 10, 100, 100), "good.mp"));
}

TEST(Civ2RulesTest, BothRealRulesFilesGiveTerrainsAndLeaders) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* file : {"RULES.TXT", "RulesToT.txt"}) {
        SCOPED_TRACE(file);
        const Civ2Rules rules = readCiv2RulesFile(testdata / "civ2/rules" / file);
        // The base lines only: not the special resources after them, nor the later edition's
        // @TERRAIN1 to @TERRAIN3 of its other worlds.
        ASSERT_EQ(rules.terrainNames.size(), 11u);
        EXPECT_EQ(rules.terrainNames.front(), "Desert");
        EXPECT_EQ(rules.terrainNames[7], "Glacier");
        EXPECT_EQ(rules.terrainNames.back(), "Ocean");
        // @LEADERS, not the later edition's @LEADERS2.
        ASSERT_EQ(rules.leaders.size(), 21u);
        EXPECT_EQ(rules.leaders[0].noun, "Romans");
        EXPECT_EQ(rules.leaders[0].adjective, "Roman");
        EXPECT_EQ(rules.leaders[20].noun, "Sioux");
    }
}

TEST(Civ2RulesTest, CommentsLineEndsAndShortLines) {
    // The parser must drop text after ';', split on CRLF, skip blank lines, keep only the first
    // comma field as the terrain name, and ignore sections it does not read. The leader line too
    // short for a noun gives an empty noun.
    const Civ2Rules rules = readCiv2Rules(
        "; a comment line\r\n@TERRAIN ; names\r\nDesert, 1,2 ; Drt\r\n\r\nPlains,1\r\n@LEADERS\r\n"
        "Caesar, Livia, 0, 1, 1, Romans, Roman, 0\r\nShort, line\r\n@OTHER\r\nNotATerrain,1\r\n",
        "r.txt");
    EXPECT_EQ(rules.terrainNames, (std::vector<std::string>{"Desert", "Plains"}));
    ASSERT_EQ(rules.leaders.size(), 2u);
    EXPECT_EQ(rules.leaders[0].adjective, "Roman");
    EXPECT_EQ(rules.leaders[1].noun, "");
    // This text has neither section and must throw std::runtime_error.
    EXPECT_THROW(readCiv2Rules("@COSMIC\n3\n", "r.txt"), std::runtime_error);
}

TEST(TerrainTableTest, DefaultTableMovesWaterToTheConquestsNumbering) {
    std::vector<std::string> notes;
    const TerrainTable base = defaultTerrainTable();
    EXPECT_EQ(base[8], 8) << "swamp: jungle where there is no marsh";
    // The usual table in Conquests: swamp is marsh; back again it is jungle, without a word.
    const TerrainTable conquests = renumber(base, {false}, {true}, notes);
    // The index is the old type and the value is the real terrain: swamp 8 goes to 9 and ocean 10
    // goes to 13.
    EXPECT_EQ(conquests, (TerrainTable{0, 1, 2, 7, 5, 6, 3, 3, 9, 8, 13}));
    EXPECT_EQ(conquests, defaultTerrainTable({true}));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(renumber(conquests, {true}, {false}, notes), base);
    EXPECT_TRUE(notes.empty());
    // A table of the user's own keeps swamp where it was put.
    TerrainTable own = base;
    own[0] = 1;
    EXPECT_EQ(renumber(own, {false}, {true}, notes)[8], 8);

    // Marsh and volcano have no place before Conquests.
    TerrainTable withMarsh = renumber(own, {false}, {true}, notes);
    withMarsh[8] = 9;
    withMarsh[5] = 10;
    // Neither 9 nor 10 exists before Conquests, so they come back as 2 and 6. The shared notes
    // gain exactly one note each; the earlier calls added none.
    const TerrainTable old = renumber(withMarsh, {true}, {false}, notes);
    EXPECT_EQ(old[8], 2);
    EXPECT_EQ(old[5], 6);
    EXPECT_EQ(notes.size(), 2u);
}

TEST(TerrainTableTest, StoredTableOutOfRangeIsClampedAndSaid) {
    TerrainTable t = defaultTerrainTable();
    t[0] = 200;
    // A stored round trip keeps the out-of-range 200 and the numbering flag. Five zero bytes are
    // refused.
    const auto stored = tableFromStored(storedTable(t, {true}));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->table, t);
    EXPECT_TRUE(stored->numbering.conquests);
    EXPECT_FALSE(tableFromStored(std::vector<uint8_t>(5, 0)));

    std::vector<std::string> notes;
    // With 14 terrains the highest index is 13, so 200 is clamped to 13. The note names the
    // terrain and the stored value.
    const TerrainTable fitted = fitTable(stored->table, 14, notes, {"Desert"});
    EXPECT_EQ(fitted[0], 13);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Desert"), std::string::npos);
    EXPECT_NE(notes[0].find("200"), std::string::npos);
}

}  // namespace
}  // namespace vorn::mapconvert

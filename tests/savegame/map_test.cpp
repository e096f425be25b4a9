// Map coordinates, the game block's continent counters and shared map knowledge.
#include <gtest/gtest.h>

#include "savegame/save_file.h"
#include "tests/savegame/fixtures.h"

namespace vorn {
namespace {

SAVE_Map mapOf(int32_t width, int32_t height) {
    SAVE_Map m;
    m.World.Width = width;
    m.World.Height = height;
    m.Tiles.assign(size_t(m.World.TileCount()), {});
    return m;
}

// With width 100 each row holds 50 tiles, one for every second x, so a tile's index is y*50 + x/2
// once x is wrapped into 0..99. So -1 wraps to 99 and gives 49, the same as 98, and (1,1) is the
// first tile of row 1, index 50. A map of zero size answers -1.
TEST(SaveMap, TileAtWrapsAroundHorizontally) {
    SAVE_Map m = mapOf(100, 100);
    EXPECT_EQ(m.TileAt(-1, 0), 49);
    EXPECT_EQ(m.TileAt(100, 0), 0);
    EXPECT_EQ(m.TileAt(98, 0), 49);
    EXPECT_EQ(m.TileAt(1, 1), 50);
    EXPECT_EQ(m.TileAt(-101, 1), m.TileAt(99, 1));
    EXPECT_EQ(mapOf(0, 0).TileAt(3, 3), -1);
}

TEST(SaveMap, TileXAndTileYInvertTileAt) {
    SAVE_Map m = mapOf(100, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = y % 2; x < 100; x += 2) {
            const int64_t i = m.TileAt(x, y);
            ASSERT_EQ(m.TileX(i), x) << x << "," << y;
            ASSERT_EQ(m.TileY(i), y) << x << "," << y;
        }
    // Half of the 100*6 cells.
    EXPECT_EQ(m.World.TileCount(), 300);
}

// The tile count is width*height/2 with halves rounded to even: 5 cells give 2 tiles and 15 give
// 8.
TEST(SaveMap, TileCountRoundsHalfToEven) {
    SAVE_Map_World w;
    w.Width = 5;
    w.Height = 1;  // 2.5
    EXPECT_EQ(w.TileCount(), 2);
    w.Height = 3;  // 7.5
    EXPECT_EQ(w.TileCount(), 8);
}

TEST(SaveGame, UpdateCountersCountsCitiesPerContinent) {
    auto rules = test::makeRules(1, 1, 1);
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    test::SaveShape shape;
    shape.width = 8;
    shape.height = 4;
    shape.continents = 3;
    test::fillSave(save, shape);
    SAVE_Map& m = save.Map();
    // Every tile is continent 1 except the three city tiles: (0,0) and (2,0) lie on continent 0,
    // and (3,1) on continent 2.
    for (auto& t : m.Tiles) t.Part1.CONTID = 1;
    m.getTileAt(0, 0)->Part1.CONTID = 0;
    m.getTileAt(2, 0)->Part1.CONTID = 0;
    m.getTileAt(3, 1)->Part1.CONTID = 2;
    // These stale values must be replaced by the recount, not added to.
    save.Game().ContinentCount = 1;
    save.Game().CitiesPerContinent = {9};

    std::vector<SaveCityInfo> cities(3);
    cities[0].X = 0, cities[0].Y = 0;
    cities[1].X = 2, cities[1].Y = 0;
    cities[2].X = 3, cities[2].Y = 1;
    save.Game().UpdateCounters(cities);
    // The 3 comes from the world's continent count, not from the stale 1 or from the single stale
    // entry.
    EXPECT_EQ(save.Game().ContinentCount, 3);
    EXPECT_EQ(save.Game().CitiesPerContinent, (std::vector<int32_t>{2, 0, 1}));
    // A second call counts again from zero, so the counts do not double.
    save.Game().UpdateCounters(cities);
    EXPECT_EQ(save.Game().CitiesPerContinent, (std::vector<int32_t>{2, 0, 1}));

    // Without city records the counts stay; only the number of continents is followed.
    m.World.ContinentCount = 4;
    save.UpdateCounters();
    EXPECT_EQ(save.Game().CitiesPerContinent, (std::vector<int32_t>{2, 0, 1, 0}));
    EXPECT_EQ(save.Game().ContinentCount, 4);
}

TEST(SaveGame, PlayerMasks) {
    SAVE_GAME g;
    g.HumanPlayers = 0b0110;
    g.RemainingPlayers = int32_t(0x80000000u | 0b0011);
    g.RemainingRaces = 0b1;
    g.NumPlayers = 5;
    // Bits 1 and 2 mark humans, so the AI count is NumPlayers minus the humans, 5-2=3. The alive
    // bits 0, 1 and 31 give one living human (player 1) and two living AIs (players 0 and 31).
    EXPECT_TRUE(g.isHuman(1));
    EXPECT_TRUE(g.isAI(0));
    EXPECT_TRUE(g.isPlayerAlive(31));
    // Bit 31 counts as alive, while player 32 lies outside the 32-bit mask.
    EXPECT_FALSE(g.isPlayerAlive(32));
    EXPECT_EQ(g.HumansCount(), 2);
    EXPECT_EQ(g.AIsCount(), 3);
    EXPECT_EQ(g.AliveHumansCount(), 1);
    EXPECT_EQ(g.AliveAIsCount(), 2);
    EXPECT_EQ(g.AlivePlayersCount(), 3);
    EXPECT_EQ(g.AliveRacesCount(), 1);
    // Setting and then clearing bit 0 leaves only bit 31, the sign bit, in RulesMask.
    g.setRuleBit(31, true);
    g.setRuleBit(0, true);
    g.setRuleBit(0, false);
    EXPECT_EQ(uint32_t(g.RulesMask), 0x80000000u);
    EXPECT_TRUE(g.getRuleBit(31));
}

TEST(SaveMap, CombineMaps) {
    struct Case {
        int32_t a, b;
        std::vector<int32_t> before, after;
    };
    // In the first case slots 0 and 2 are the bits 0b001 and 0b100, so tile 3, which starts as
    // 0b010, gains both and becomes 0b111. In the last case slot 31 is the sign bit, so a tile of
    // 0 becomes 0x80000001.
    const Case cases[] = {
        // Slots 0 and 2: every tile not known to both becomes known to both.
        {0, 2, {0, 0b001, 0b101, 0b010, -1}, {0b101, 0b101, 0b101, 0b111, -1}},
        // With -1 every tile known to anyone becomes known to all; unknown and sign-bit tiles stay.
        {-1, 3, {0, 0b1000, int32_t(0x80000000u), 7}, {0, -1, int32_t(0x80000000u), -1}},
        {31, 0, {0}, {int32_t(0x80000001u)}},
    };
    for (const Case& c : cases) {
        // A width of 2 gives one tile per row, so the height equals the number of tiles under
        // test.
        SAVE_Map m = mapOf(2, int32_t(c.before.size()));
        for (size_t i = 0; i < c.before.size(); ++i) m.Tiles[i].Part4.KnownByMask = c.before[i];
        m.CombineMaps(c.a, c.b);
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(m.Tiles[i].Part4.KnownByMask, c.after[i]) << c.a << "/" << c.b << " tile " << i;
    }
}

TEST(SaveMap, TilePartWithAnotherTagFailsTheMapWhereItStands) {
    auto rules = test::makeRules(1, 1, 2);
    std::vector<uint8_t> bytes = test::saveBytes({}, rules);
    // The third part of the second tile.
    int64_t at = test::findTag(bytes, "TILE");
    // Each tile has four TILE parts, so the seventh occurrence, the first plus six more, is the
    // third part of the second tile. The +4 moves the search past the tag just found.
    for (int k = 0; k < 6; ++k) at = test::findTag(bytes, "TILE", size_t(at) + 4);
    // Changes the tag's fourth letter so the tag no longer matches.
    bytes[size_t(at) + 3] = 'X';

    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    test::fillSave(save, {});
    // Straight to the map.
    const int64_t world = test::findTag(bytes, "WRLD");
    // The reader starts at WRLD but is given WRLD's absolute position, so fileOffset reports
    // offsets in the whole file.
    SaveReader r(std::span<const uint8_t>(bytes).subspan(size_t(world)), save.version(), world);
    EXPECT_FALSE(save.Map().io(r, save.BICRules().formatVersion(), 2));
    // The reader stops on the damaged tag rather than moving past it.
    EXPECT_EQ(r.fileOffset(), at);

    // The container refuses the whole map rather than write back part of it, and says where.
    RecordingDiagnostics diag;
    SaveFile whole(diag);
    whole.setDefaultBICRules(rules);
    StreamBuffer all;
    all.setBuffer(bytes);
    EXPECT_FALSE(whole.deserialize(all));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 1);
    EXPECT_NE(whole.lastError.find("the map (\"WRLD\") at offset " + std::to_string(world) +
                                   " does not read: no \"TILE\" section at offset " + std::to_string(at)),
              std::string::npos)
        << whole.lastError;
    EXPECT_FALSE(whole.Map().wasRead());
}

TEST(SaveMap, UnitSightMarksTheTileForItsOwner) {
    SAVE_Map m = mapOf(10, 4);
    // Owner 3 is bit 3, value 8, and the tile becomes both seen and known to that owner.
    m.markSeenByUnit(4, 2, 3);
    const SAVE_Map_Tile* t = m.getTileAt(4, 2);
    EXPECT_EQ(t->Part4.SeenByUnitsMask, 8);
    EXPECT_EQ(t->Part4.KnownByMask, 8);
    // Row 9 lies beyond the map's height of 4.
    m.markSeenByUnit(4, 9, 3);  // off the map: nothing
    int32_t marked = 0;
    for (const auto& tile : m.Tiles) marked += tile.Part4.KnownByMask != 0;
    EXPECT_EQ(marked, 1);
}

}  // namespace
}  // namespace vorn

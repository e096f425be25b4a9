// Terrain, overlays, resources and rivers of a save's tiles: one undoable edit whose written save
// reads back clean and differs only in the tiles it meant to change.
#include <set>

#include "ops/saveedit/terrain_edit.h"
#include "scenario/tile.h"
#include "tests/tools/saveeditor/save_fixture.h"

namespace vorn::saveeditor::test {
namespace {

// Terrain numbers are indices into the rules' list of 14 terrains; in these tests anything from
// kCoast up counts as water.
constexpr int kPlains = 1, kGrassland = 2, kHills = 5, kForest = 7, kCoast = 11, kSea = 12;

// The terrain a tile shows is the upper four bits of Part2.Terrain and its base is the lower four:
// 0x72 is forest (7) over grassland (2).
int realTerrain(const SAVE_Map_Tile& t) {
    return t.Part2.Terrain >> 4;
}

// The first tile of `terrain` away from the map's edges whose eight neighbours are all water or not
// (`waterAround`), either when not given.
std::optional<std::pair<int32_t, int32_t>> inlandTile(const SaveFile& save, int terrain,
                                                      std::optional<bool> waterAround = std::nullopt) {
    const SAVE_Map& m = save.Map();
    for (size_t i = 0; i < m.Tiles.size(); ++i) {
        const int32_t x = m.TileX(int64_t(i)), y = m.TileY(int64_t(i));
        // A margin of four keeps every neighbour looked at, at most two tiles out, on the map.
        if (realTerrain(m.Tiles[i]) != terrain || x < 4 || y < 4 || x >= m.Width() - 4 || y >= m.Height() - 4)
            continue;
        bool all = true, none = true;
        // Tiles sit where x + y is even, so the eight neighbours are the four diagonal ones and
        // the ones two apart along a row or a column.
        for (auto [dx, dy] : {std::pair{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
            const bool water = realTerrain(*m.getTileAt(x + dx, y + dy)) >= kCoast;
            all = all && water;
            none = none && !water;
        }
        // waterAround false asks for a shore, with some neighbours water and some land, not merely
        // a tile that is not all water.
        if (!waterAround || (*waterAround ? all : !all && !none)) return std::pair{x, y};
    }
    return std::nullopt;
}

// "TILE[i].Part.Field" of every difference, other sections as "SECTION.field".
std::set<std::string> differences(const SaveFile& a, const SaveFile& b) {
    std::set<std::string> out;
    const CodePage& cp = CodePage::findOrDefault(CodePage::kDefault);
    // d.record is the tile's index, as TileAt gives it, so these names match the ones tileField
    // builds.
    for (const edit::Difference& d : cli::compareSaves(a, b, cp))
        out.insert(d.section == "TILE" ? "TILE[" + std::to_string(d.record) + "]." + d.field
                                       : d.section + "." + d.field);
    return out;
}

std::string tileField(const SAVE_Map& m, int32_t x, int32_t y, const char* field) {
    return "TILE[" + std::to_string(m.TileAt(x, y)) + "]." + field;
}

// Tiles drawn from the six terrain files the edit picks from, and how many of them show another
// picture than their corners' base terrains make.
std::pair<int, int> picturesAgainstCorners(const SAVE_Map& m) {
    int checked = 0, differ = 0;
    for (size_t i = 0; i < m.Tiles.size(); ++i) {
        const SAVE_Map_Tile& t = m.Tiles[i];
        // Files 5 and above 6 are skipped; the other six are the ones the edit picks from.
        if (t.Part1.File == 5 || t.Part1.File > 6) continue;
        const int32_t x = m.TileX(int64_t(i)), y = m.TileY(int64_t(i));
        // Gives the base terrain of a corner; above the top row, or where getTileAt finds no tile,
        // the corner counts as coast.
        const auto base = [&](int32_t cx, int32_t cy) {
            const SAVE_Map_Tile* c = cy >= 0 ? m.getTileAt(cx, cy) : nullptr;
            return c ? c->Part2.Terrain & 15 : kCoast;
        };
        // The four corners of the picture at (x, y) are the tile two rows up, the two tiles of the
        // row above beside it, and the tile itself.
        const auto p =
            tilePicture({base(x, y - 2), base(x - 1, y - 1), base(x + 1, y - 1), base(x, y)}, true, t.Part1.File);
        ++checked;
        // A picture differs when tilePicture finds none, or finds a different file or image.
        if (!p || p->file != t.Part1.File || p->image != t.Part1.image) ++differ;
    }
    return {checked, differ};
}

TEST_F(RealSave, TerrainEditsChangeOnlyTheirTilesAndUndoAsOne) {
    struct Case {
        const char* name;
        int terrainAt;  // the kind of tile the edit starts from
        std::optional<bool> waterAround;
        TileArea (*area)(int32_t x, int32_t y);
        TerrainChange change;
        // The differences the edit may make, for the tile at (x, y) of the map before.
        std::function<std::set<std::string>(const SAVE_Map&, int32_t, int32_t)> expected;
    };
    // Either one tile, or the five by five rectangle centred on it.
    const auto one = [](int32_t x, int32_t y) { return TileArea::tile(x, y); };
    const auto square = [](int32_t x, int32_t y) { return TileArea::between(x - 2, y - 2, x + 2, y + 2); };
    // A new base under a tile redraws the four pictures it is a corner of.
    const auto withPictures = [](const SAVE_Map& m, int32_t x, int32_t y, std::set<std::string> s) {
        // These are the tile itself, the tile two rows down and the two tiles below it on the
        // diagonals. By the corner rule of picturesAgainstCorners, these are the pictures that
        // take (x, y) as a corner.
        for (auto [px, py] : {std::pair{x, y}, {x, y + 2}, {x + 1, y + 1}, {x - 1, y + 1}}) {
            s.insert(tileField(m, px, py, "Part1.image"));
            s.insert(tileField(m, px, py, "Part1.File"));
        }
        return s;
    };
    const Case cases[] = {
        {"grassland to plains, a new base", kGrassland, {}, one, {.terrain = kPlains},
         [&](const SAVE_Map& m, int32_t x, int32_t y) {
             // Plains takes a new base, so the four pictures around the tile may be redrawn, and
             // the tile's bonuses may change.
             return withPictures(m, x, y,
                                 {tileField(m, x, y, "Part2.Terrain"), tileField(m, x, y, "Part2.Bonuses")});
         }},
        {"grassland to forest keeps its base", kGrassland, {}, one, {.terrain = kForest},
         [](const SAVE_Map& m, int32_t x, int32_t y) {
             // Forest keeps the grassland base, so no picture changes.
             return std::set<std::string>{tileField(m, x, y, "Part2.Terrain"), tileField(m, x, y, "Part2.Bonuses")};
         }},
        {"sea to coast", kSea, {}, one, {.terrain = kCoast},
         [&](const SAVE_Map& m, int32_t x, int32_t y) {
             // The base under four pictures changes, but the tile's bonuses must not.
             return withPictures(m, x, y, {tileField(m, x, y, "Part2.Terrain")});
         }},
        {"roads and mines on a rectangle", kGrassland, {}, square, {.overlaysOn = 0x1 | 0x4},
         [](const SAVE_Map& m, int32_t x, int32_t y) {
             // Only cells with dx + dy even are tiles, since x + y of the centre is even: 13 of
             // the 25.
             std::set<std::string> s;
             for (int dy = -2; dy <= 2; ++dy)
                 for (int dx = -2; dx <= 2; ++dx)
                     if ((dx + dy) % 2 == 0) s.insert(tileField(m, x + dx, y + dy, "Part2.Overlays"));
             return s;
         }},
        {"a river on the north-east edge is its neighbour's south-west edge", kGrassland, {}, one, {.riversOn = 0x2},
         [](const SAVE_Map& m, int32_t x, int32_t y) {
             // Bit 0x2 of this tile and bit 0x20 of the tile up and to the right describe the same
             // edge.
             return std::set<std::string>{tileField(m, x, y, "Part1.RiverCrossings"),
                                          tileField(m, x + 1, y - 1, "Part1.RiverCrossings")};
         }},
        {"a resource, counted", kGrassland, {}, one, {.resource = 0},
         [](const SAVE_Map& m, int32_t x, int32_t y) {
             // Resource 0 on the tile, and the map's count of tiles with resource 0.
             return std::set<std::string>{tileField(m, x, y, "Part1.Resource"), "ResourceOccurence.[0]"};
         }},
    };
    for (const char* name : kSamples) {
        // Each case ends with its undo, which must give back the original bytes: the next case starts
        // from the same save, read and checked once.
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        // Each case is measured against these bytes and against the save read from them once.
        const std::vector<uint8_t> original = doc->bytes();
        const auto before = readBack(original);
        ASSERT_NE(before, nullptr);
        const auto findingsBefore = findings(*before);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            // The tile is looked up in the document's model, which the undo at the end of the
            // previous case put back as it was.
            const auto tile = inlandTile(doc->model(), c.terrainAt, c.waterAround);
            ASSERT_TRUE(tile) << "no such tile in the sample";
            const auto [x, y] = *tile;
            const SAVE_Map_Tile old = *before->Map().getTileAt(x, y);
            // A tile that already holds this resource would leave the edit nothing to change.
            if (c.change.resource) ASSERT_NE(old.Part1.Resource, *c.change.resource);

            // A positive result and a single command: the whole change is one undoable edit.
            EXPECT_GT(editTerrain(*doc, c.area(x, y), c.change), 0);
            EXPECT_EQ(doc->undoStack().count(), 1);
            const auto after = readBack(doc->bytes());
            ASSERT_NE(after, nullptr);
            // The findings must match the ones from before the edit; they need not be empty.
            EXPECT_EQ(findings(*after), findingsBefore);
            const std::set<std::string> changed = differences(*before, *after);
            const std::set<std::string> allowed = c.expected(before->Map(), x, y);
            // The check runs one way only: every difference must be allowed, but an allowed field
            // need not change.
            for (const std::string& d : changed) EXPECT_TRUE(allowed.contains(d)) << d;
            const SAVE_Map_Tile& now = *after->Map().getTileAt(x, y);
            if (c.change.terrain) {
                EXPECT_EQ(realTerrain(now), *c.change.terrain);
                // The edit writes the new terrain to Part2 and leaves Part1.Terrain as it was.
                EXPECT_EQ(now.Part1.Terrain, old.Part1.Terrain) << "the older field stays as the save keeps it";
                if (*c.change.terrain == kForest) EXPECT_EQ(now.Part2.Terrain & 15, old.Part2.Terrain & 15);
                EXPECT_TRUE(changed.contains(tileField(before->Map(), x, y, "Part2.Terrain")));
                // After any change of terrain, every picture of the map agrees with its corners
                // again, not only the pictures near the tile.
                EXPECT_EQ(picturesAgainstCorners(after->Map()).second, 0) << "pictures redrawn";
            }
            if (c.change.overlaysOn) EXPECT_EQ(uint32_t(now.Part2.Overlays) & c.change.overlaysOn, c.change.overlaysOn);
            if (c.change.resource) {
                EXPECT_EQ(now.Part1.Resource, *c.change.resource);
                // The count of resource 0 goes up by exactly one.
                EXPECT_EQ(after->Map().ResourceOccurence[0], before->Map().ResourceOccurence[0] + 1);
            }
            if (c.change.riversOn) {
                EXPECT_TRUE(now.Part1.RiverCrossings & 0x2);
                EXPECT_TRUE(after->Map().getTileAt(x + 1, y - 1)->Part1.RiverCrossings & 0x20);
            }

            doc->undo();
            // Byte-for-byte equality, so the next case starts from the same save.
            ASSERT_TRUE(doc->bytes() == original) << "one undo gives back every tile";
            EXPECT_FALSE(doc->undoStack().canUndo());
        }
    }
}

TEST_F(RealSave, ARectangleOverTheShoreTakesLandTerrainOnItsLandAlone) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const auto before = readBack(doc->bytes());
        // A coast tile with both land and water among its neighbours, so the rectangle around it
        // covers both.
        const auto shore = inlandTile(doc->model(), kCoast, false);
        ASSERT_TRUE(shore);
        const auto [x, y] = *shore;
        const TileArea area = TileArea::between(x - 2, y - 2, x + 2, y + 2);
        ASSERT_GT(editTerrain(*doc, area, {.terrain = kHills}), 0);
        const auto after = readBack(doc->bytes());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(findings(*after), findings(*before));
        int land = 0;
        // tilesIn gives the map indices of the area's tiles, and these index both maps alike.
        for (const int64_t i : tilesIn(before->Map(), area)) {
            const SAVE_Map_Tile& was = before->Map().Tiles[size_t(i)];
            const SAVE_Map_Tile& now = after->Map().Tiles[size_t(i)];
            // Water tiles are left whole: their Part2.Terrain, base included, does not change.
            if (realTerrain(was) >= kCoast) {
                EXPECT_EQ(now.Part2.Terrain, was.Part2.Terrain) << i;
                continue;
            }
            ++land;
            EXPECT_EQ(realTerrain(now), kHills) << i;
            // Bonus grassland, snow caps and pine belong to other terrains.
            EXPECT_EQ(now.Part2.Bonuses & 0x31, 0) << i;
        }
        // The shore must have put some land in the area, or the loop would have checked only
        // water.
        EXPECT_GT(land, 0);
    }
}

TEST_F(RealSave, RedrawnPicturesAgreeWithTheGame) {
    // The game's own pictures are drawn as their corners say, so the pictures a terrain edit
    // redraws are the ones the game would have.
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const auto [checked, differ] = picturesAgainstCorners(doc->model().Map());
        // More than 100 tiles are checked, so the test cannot pass by checking almost nothing.
        EXPECT_GT(checked, 100);
        EXPECT_EQ(differ, 0) << "of " << checked;
    }
}

TEST_F(RealSave, TerrainEditsRefusedChangeNothing) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    const auto land = inlandTile(doc->model(), kGrassland);
    ASSERT_TRUE(land);
    const auto [x, y] = *land;
    const auto shore = inlandTile(doc->model(), kCoast, false);
    ASSERT_TRUE(shore);
    struct Case {
        const char* name;
        TileArea area;
        TerrainChange change;
        const char* says;
    };
    // Each case is built from tiles found above. x + 1 makes x + y odd, y up to 1000 runs off the
    // map, 14 is one past the last terrain index, and 1000 lies outside the rules' resources.
    const Case cases[] = {
        {"odd position", TileArea::tile(x + 1, y), {.terrain = kPlains}, "x + y must be even"},
        {"rectangle past the edge", TileArea::between(x, y, x, 1000), {.terrain = kPlains}, "not all on the"},
        {"land to water", TileArea::tile(x, y), {.terrain = kCoast}, "cannot become"},
        {"sea beside land", TileArea::tile(shore->first, shore->second), {.terrain = kSea}, "only coast"},
        {"road on water", TileArea::tile(shore->first, shore->second), {.overlaysOn = 1}, "is water"},
        {"terrain outside the rules", TileArea::tile(x, y), {.terrain = 14}, "not one of the 14 terrains"},
        {"resource outside the rules", TileArea::tile(x, y), {.resource = 1000}, "resources of the rules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal throws EditRefused, and its message must hold the case's fragment. The refusal
        // leaves no command and leaves the bytes as they were.
        try {
            editTerrain(*doc, c.area, c.change);
            ADD_FAILURE() << "not refused";
        } catch (const edit::EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_FALSE(doc->undoStack().canUndo());
        EXPECT_TRUE(doc->bytes() == original);
    }
    // A change that finds every tile as it asks makes no command.
    const int real = realTerrain(*doc->model().Map().getTileAt(x, y));
    EXPECT_EQ(editTerrain(*doc, TileArea::tile(x, y), {.terrain = real}), 0);
    EXPECT_FALSE(doc->undoStack().canUndo());
}

TEST(TerrainNames, OverlaysAndTerrainsByName) {
    // The result is the bit's position, not a mask like overlaysOn: Railroad is bit 1, which is
    // mask 0x2. An unknown name gives nullopt.
    EXPECT_EQ(overlayBitNamed("Railroad"), 1);
    EXPECT_EQ(overlayBitNamed("hut"), 5);
    EXPECT_EQ(overlayBitNamed("outpost"), 31);
    EXPECT_EQ(overlayBitNamed("canal"), std::nullopt);
}

TEST_F(RealSave, TerrainsGoByTheRulesNamesOrNumbers) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    // One name for each of the 14 terrains, indexed by terrain number.
    const std::vector<std::string> names = terrainNames(doc->model());
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(terrainNamed(doc->model(), names[kForest]), kForest);
    // terrainNamed matches a name written in upper case and takes "12" as terrain 12. It gives
    // nullopt for "14", one past the last, and for an unknown name.
    std::string upper = names[kCoast];
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(terrainNamed(doc->model(), upper), kCoast);
    EXPECT_EQ(terrainNamed(doc->model(), "12"), 12);
    EXPECT_EQ(terrainNamed(doc->model(), "14"), std::nullopt);
    EXPECT_EQ(terrainNamed(doc->model(), "Lava"), std::nullopt);
}

}  // namespace
}  // namespace vorn::saveeditor::test

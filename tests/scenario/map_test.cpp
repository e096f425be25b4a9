/*
 * Checks the map sections of a scenario: record lengths per file version, where tile fields sit,
 * surplus bytes in overlong records, tile numbering, tile setup, picture choice, continent
 * reordering, reference updates when rule lists change, damaged files, and the sample maps under
 * the test data directory. Small builders (makeMap, setBase, fill, mapWithContinents) make
 * scenarios in memory. Round trips write with bytesOf and read with readScenario, and each expects
 * the rewritten bytes to match the input exactly. The conformance tests at the end run only
 * through VORN_REQUIRE_TESTDATA and read every file mapFiles picks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>

#include "scenario/bic2.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

using test::bytesOf;
using test::longAt;
using test::makeScenario;
using test::readScenario;
using test::recordBytes;

// A scenario with a map of the given size: WCHR, WMAP, zeroed tiles and one continent.
std::unique_ptr<BIC2> makeMap(int32_t major, int32_t minor, int32_t width, int32_t height) {
    // The map header must be added before TILES().setup(), because setup sizes the tile list from
    // it; without a header setup changes nothing (see TileSetup). A width of w and height of h
    // gives w * h / 2 tiles.
    auto sc = makeScenario(major, minor);
    sc->WCHRS().Add(BIC_WorldCharacteristicsStructure{});
    BIC_WorldMapStructure wmap;
    wmap.Width = width;
    wmap.Height = height;
    sc->WMAPS().Add(wmap);
    sc->TILES().setup();
    sc->conts().Add(BIC_ContinentStructure{});
    return sc;
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& p) {
    return test::readFileBytes(p);
}

// ---- layouts

TEST(MapRecordLengths, FollowTheVersionOfTheFile) {
    // One version and the expected body lengths of its tile, unit and colony records.
    struct Case {
        ScenarioVersion v;
        int32_t tile, unit, clny;
    };
    // Tiles grow from 22 to 23 at 3.7, to 29 by 11.19 and to 45 at 12.8; units grow from 60 to 121
    // and colonies from 16 to 20 by 11.19.
    const Case cases[] = {
        {{2, 7}, 22, 60, 16}, {{3, 0}, 22, 60, 16},    {{3, 7}, 23, 60, 16},
        {{4, 1}, 23, 60, 16}, {{11, 19}, 29, 121, 20}, {{12, 8}, 45, 121, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.text());
        // The Long at offset 0 is the record's length, counting only the body after it; 45 for a
        // 12.8 tile means 49 bytes on disk.
        EXPECT_EQ(longAt(recordBytes(BIC_TileStructure{}, c.v), 0), c.tile);
        EXPECT_EQ(longAt(recordBytes(BIC_UnitStructure{}, c.v), 0), c.unit);
        EXPECT_EQ(longAt(recordBytes(BIC_ColonyStructure{}, c.v), 0), c.clny);
        EXPECT_EQ(longAt(recordBytes(BIC_WorldCharacteristicsStructure{}, c.v), 0), 52);
        EXPECT_EQ(longAt(recordBytes(BIC_ContinentStructure{}, c.v), 0), 8);
        EXPECT_EQ(longAt(recordBytes(BIC_StartingLocationStructure{}, c.v), 0), 16);
        EXPECT_EQ(longAt(recordBytes(BIC_WorldMapStructure{}, c.v), 0), 168);
        EXPECT_EQ(longAt(recordBytes(BIC_CityStructure{}, c.v), 0), 66)
            << "a city without buildings has no list";
    }
    // The city's list of three buildings adds 12 bytes (66 + 3 * 4 = 78), so each entry is a Long.
    BIC_CityStructure city;
    city.NumberOfBuildings = 3;
    city.Building = {4, 7, 9};
    EXPECT_EQ(longAt(recordBytes(city, kV12_08), 0), 78);
    // Likewise 26 resource occurrences add 26 * 4 bytes to the map header: 168 + 104 = 272.
    BIC_WorldMapStructure wmap;
    wmap.NumResources = 26;
    wmap.ResourceOccurence.assign(26, 1);
    EXPECT_EQ(longAt(recordBytes(wmap, kV12_08), 0), 272);
}

// Every field of a tile holds a different value; each version keeps exactly its own fields.
BIC_TileStructure distinctTile() {
    // Field n in order gets a value whose bytes all equal n (Resource is field 3, so 0x03030303),
    // so any single byte of the record shows which field it belongs to.
    BIC_TileStructure t;
    t.RiverCrossings = 1;
    t.Border = 2;
    t.Resource = 0x03030303;
    t.image = 4;
    t.File = 5;
    t.TILEUnknown1 = 0x0606;
    t.Overlays = 7;
    t.Terrain = 8;
    t.Bonuses = 9;
    t.RiverData = 10;
    t.BarbarianTribeID = 0x0B0B;
    t.CityID = 0x0C0C;
    t.CLNYID = 0x0D0D;
    t.CONTID = 0x0E0E;
    t.TILEUnknown4 = 15;
    t.VictoryPoint = 0x1010;
    t.Ruin = 0x11111111;
    t.C3COverlays = 0x12121212;
    t.TILEUnknown5 = 19;
    t.ConquestsTerrain = 20;
    t.TILEUnknown6 = 0x1515;
    t.FOW = 0x1616;
    t.C3CBonuses = 0x17171717;
    t.TILEUnknown8 = 0x1818;
    return t;
}

TEST(MapRecordLayout, TileFieldsSitWhereTheGameExpectsThemAndOnlyFromTheirVersionOn) {
    const BIC_TileStructure t = distinctTile();
    // Only the 12.8 layout is checked byte by byte; the earlier versions are checked by reading
    // back.
    std::vector<uint8_t> b = recordBytes(t, kV12_08);
    // Offsets count the length Long.
    const std::map<size_t, uint8_t> at = {{4, 1},   {5, 2},   {6, 3},   {10, 4},  {11, 5},  {12, 6},
                                          {14, 7},  {15, 8},  {16, 9},  {17, 10}, {18, 11}, {20, 12},
                                          {22, 13}, {24, 14}, {26, 15}, {27, 16}, {29, 17}, {33, 18},
                                          {37, 19}, {38, 20}, {39, 21}, {41, 22}, {43, 23}, {47, 24}};
    // Only the first byte of each field is compared; the gap between two offsets gives that
    // field's width. For example, Resource starts at 6 and image at 10, so Resource is four bytes.
    for (auto [offset, value] : at) EXPECT_EQ(b.at(offset), value) << "offset " << offset;

    // Reading each version's own bytes must fill only that version's fields. Later fields stay 0,
    // and an empty surplus shows that the record length matched the fields read.
    for (ScenarioVersion v : {ScenarioVersion{3, 0}, kV3_07, kV11_19, kV12_08}) {
        SCOPED_TRACE(v.text());
        StreamBuffer s;
        s.setBuffer(recordBytes(t, v));
        SilentDiagnostics quiet;
        BIC_TileStructure back;
        readRecord(back, s, v, quiet);
        EXPECT_EQ(back.CONTID, t.CONTID);
        // The thresholds here give when each field entered the tile record: TILEUnknown4 at 3.07,
        // Ruin at 11.10, ConquestsTerrain and TILEUnknown8 at 12.00.
        EXPECT_EQ(back.TILEUnknown4, v >= kV3_07 ? t.TILEUnknown4 : 0);
        EXPECT_EQ(back.Ruin, v >= kV11_10 ? t.Ruin : 0);
        EXPECT_EQ(back.ConquestsTerrain, v >= kV12_00 ? t.ConquestsTerrain : 0);
        EXPECT_EQ(back.TILEUnknown8, v >= kV12_00 ? t.TILEUnknown8 : 0);
        EXPECT_TRUE(back.surplus.empty());
    }
}

TEST(MapRecordLayout, UnitsCarryTheirPlayTheWorldNameOnlyFromPlayTheWorldOn) {
    BIC_UnitStructure u;
    u.Name.setStringValue("Hannibal");
    u.PRTOID = 6;
    u.Y = 44;
    u.PTWName.setStringValue("Elephant of Carthage");
    u.UNITUnknown1 = -7;
    for (ScenarioVersion v : {kV4_01, kV11_19}) {
        SCOPED_TRACE(v.text());
        std::vector<uint8_t> b = recordBytes(u, v);
        // The body starts at 4, after the length, and Name takes 32 bytes; PRTOID and Y are at the
        // same offsets in both versions, so the longer record adds its fields after them.
        EXPECT_EQ(longAt(b, 4 + 32 + 12), 6) << "PRTOID";
        EXPECT_EQ(longAt(b, 4 + 32 + 24), 44) << "Y";
        StreamBuffer s;
        s.setBuffer(b);
        SilentDiagnostics quiet;
        BIC_UnitStructure back;
        readRecord(back, s, v, quiet);
        EXPECT_EQ(back.Name.StringValue(), "Hannibal");
        EXPECT_EQ(back.PTWName.StringValue(), v >= kV11_10 ? "Elephant of Carthage" : "");
        EXPECT_EQ(back.UNITUnknown1, v >= kV11_10 ? -7 : 0);
    }
}

TEST(MapRecords, EachSectionReportsAnOverlongRecordItsOwnWayAndKeepsTheBytes) {
    // The generic lambda runs the same surplus check on every record type. Three extra bytes are
    // appended on write, must come back as surplus on read, and must be written again unchanged.
    // The diagnostics must report three bytes with the given log line.
    auto check = [](auto record, const char* tag, const char* logLine) {
        SCOPED_TRACE(tag);
        record.surplus = {0xAA, 0xBB, 0xCC};
        std::vector<uint8_t> b = recordBytes(record, kV12_08);
        StreamBuffer s;
        s.setBuffer(b);
        RecordingDiagnostics diag;
        decltype(record) back;
        readRecord(back, s, kV12_08, diag);
        EXPECT_EQ(back.surplus, record.surplus);
        EXPECT_EQ(recordBytes(back, kV12_08), b);
        test::expectSurplusReport(diag, tag, 3, logLine);
    };
    check(BIC_WorldCharacteristicsStructure{}, "WCHR", "BICGET: UNKNOWN LENGTH in WCHR section: 3");
    check(BIC_WorldMapStructure{}, "WMAP", "BICGET: UNKNOWN LENGTH in section: 3");
    // A null log line is expected for TILE, while the WMAP and CONT lines do not name their
    // section.
    check(BIC_TileStructure{}, "TILE", nullptr);
    check(BIC_ContinentStructure{}, "CONT", "BICGET: UNKNOWN LENGTH in section: 3");
    check(BIC_StartingLocationStructure{}, "SLOC", "BICGET: UNKNOWN LENGTH in SLOC section: 3");
    check(BIC_CityStructure{}, "CITY", "BICGET: UNKNOWN LENGTH in CITY section: 3");
    check(BIC_UnitStructure{}, "UNIT", "BICGET: UNKNOWN LENGTH in UNIT section: 3");
    check(BIC_ColonyStructure{}, "CLNY", "BICGET: UNKNOWN LENGTH in CLNY section: 3");
}

// ---- tile numbering

TEST(TileNumbering, RowsHoldHalfTheWidthAndXWrapsAround) {
    // Each row holds width / 2 = 50 tiles, and a tile's ID is y * 50 + x / 2 after x is wrapped
    // into 0..99. So (1,1) is 50, and (-2,0) wraps to x = 98 and becomes 49. (-1,99) wraps to 99
    // and becomes 99 * 50 + 49 = 4999.
    auto sc = makeMap(12, 8, 100, 100);
    const BIC_Tile& tiles = sc->TILES();
    EXPECT_EQ(tiles.GetTileID(0, 0), 0);
    EXPECT_EQ(tiles.GetTileID(2, 0), 1);
    EXPECT_EQ(tiles.GetTileID(1, 1), 50);
    EXPECT_EQ(tiles.GetTileID(-2, 0), 49);
    EXPECT_EQ(tiles.GetTileID(100, 0), 0);
    EXPECT_EQ(tiles.GetTileID(-102, 0), 49) << "more than one width to the left still wraps";
    EXPECT_EQ(tiles.GetTileID(-1, 99), 4999);

    // With no map header, GetTileID returns -1 rather than an index.
    auto noMap = makeScenario(12, 8);
    EXPECT_EQ(noMap->TILES().GetTileID(0, 0), -1);
}

// The game's largest maps: 362 x 362. Rows past 32767 / 362 = 90 are where a 16-bit product wraps.
TEST(TileNumbering, TheLargestMapNumbersEveryTileOnceAndRoundTrips) {
    auto sc = makeMap(12, 8, 362, 362);
    BIC_Tile& tiles = sc->TILES();
    // 362 * 362 / 2 = 65522 tiles with 181 per row. (0,200) is 200 * 181 = 36200, and (361,361) is
    // 361 * 181 + 180 = 65521, the last tile.
    ASSERT_EQ(tiles.Count(), 65522);
    EXPECT_EQ(tiles.GetTileID(0, 200), 36200);
    EXPECT_EQ(tiles.GetTileID(361, 361), 65521);

    // Tiles exist only where x and y have the same parity. Marking each ID shows that no two
    // positions share an ID and that no ID is left out.
    std::vector<bool> seen(size_t(tiles.Count()), false);
    for (int32_t y = 0; y < 362; ++y)
        for (int32_t x = y % 2; x < 362; x += 2) {
            int32_t id = tiles.GetTileID(x, y);
            ASSERT_GE(id, 0) << x << "," << y;
            ASSERT_LT(id, tiles.Count()) << x << "," << y;
            ASSERT_FALSE(seen[size_t(id)]) << "tile " << id << " numbered twice, at " << x << "," << y;
            seen[size_t(id)] = true;
            // Storing each tile's own x and y in it lets the sampled check after the round trip
            // find a misplaced tile. CONTID is kept below 32000 so it fits its 16 bits.
            BIC_TileStructure& t = tiles.Item(id);
            t.Resource = x;
            t.Ruin = y;
            t.CONTID = int16_t((x * 7 + y) % 32000);
        }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));

    std::vector<uint8_t> bytes = bytesOf(*sc);
    EXPECT_EQ(test::firstRecordLength(bytes, "TILE"), 45);
    RecordingDiagnostics diag;
    bool ok = false;
    auto back = readScenario(bytes, diag, ok);
    ASSERT_TRUE(ok);
    // The whole scenario, 65522 tiles included, must be written back byte for byte.
    EXPECT_EQ(bytesOf(*back), bytes);
    // Every 19th row is sampled to keep the check short while still passing row 90.
    for (int32_t y = 0; y < 362; y += 19)
        for (int32_t x = y % 2; x < 362; x += 2) {
            const BIC_TileStructure& t = back->TILES().Item(back->TILES().GetTileID(x, y));
            ASSERT_EQ(t.Resource, x);
            ASSERT_EQ(t.Ruin, y);
        }
}

TEST(TileSetup, MakesHalfTheSquaresOfTheMapHeaderAsZeroedTiles) {
    // A 60 x 120 header gives 3600 tiles. Running setup again replaces the tiles with zeroed ones,
    // so the Resource set before is lost.
    auto sc = makeMap(12, 8, 60, 120);
    sc->TILES().Item(5).Resource = 3;
    sc->TILES().setup();
    EXPECT_EQ(sc->TILES().Count(), 3600);
    EXPECT_EQ(sc->TILES().Item(5).Resource, 0);
    EXPECT_TRUE(sc->TILES().isValid());

    auto noHeader = makeScenario(12, 8);
    noHeader->TILES().Add(BIC_TileStructure{});
    noHeader->TILES().setup();
    EXPECT_EQ(noHeader->TILES().Count(), 1) << "without a map header nothing changes";

    // A negative width, and a size whose product does not fit in 32 bits, must throw FormatError
    // before the tile list is touched. The 10 x 10 map keeps its 50 tiles.
    for (auto [w, h] : {std::pair{-2, 10}, std::pair{100000, 100000}}) {
        auto bad = makeMap(12, 8, 10, 10);
        bad->WMAPS().Item(0).Width = w;
        bad->WMAPS().Item(0).Height = h;
        EXPECT_THROW(bad->TILES().setup(), FormatError) << w << " x " << h;
        EXPECT_EQ(bad->TILES().Count(), 50) << "the old tiles stay";
    }
}

// ---- tile pictures

void setBase(BIC2& sc, int32_t x, int32_t y, uint8_t terrain) {
    // From major version 12 on, the base terrain is read from ConquestsTerrain; before that, from
    // Terrain.
    BIC_TileStructure& t = sc.TILES().Item(sc.TILES().GetTileID(x, y));
    if (sc.Version().MajorVersion() >= 12)
        t.ConquestsTerrain = terrain;
    else
        t.Terrain = terrain;
}

void fill(BIC2& sc, uint8_t terrain) {
    // Visits every tile of the map, only at positions where x and y share parity.
    const BIC_WorldMapStructure& m = sc.WMAPS().Item(0);
    for (int32_t y = 0; y < m.Height; ++y)
        for (int32_t x = y % 2; x < m.Width; x += 2) setBase(sc, x, y, terrain);
}

const BIC_TileStructure& tileAt(BIC2& sc, int32_t x, int32_t y) {
    return sc.TILES().Item(sc.TILES().GetTileID(x, y));
}

TEST(TileImages, OneTerrainAllAroundPicksItsFileAndDigits) {
    // One version and one terrain for the whole map, with the file and image expected for it.
    struct Case {
        int32_t major, minor;
        uint8_t terrain;
        uint8_t file, image;
    };
    const Case cases[] = {
        {12, 8, 11, 6, 0}, {12, 8, 12, 6, 40},   {12, 8, 13, 6, 80},  // coast, sea, ocean
        {11, 19, 9, 6, 0}, {11, 19, 10, 6, 40},  {11, 19, 11, 6, 80},
        {3, 8, 11, 6, 80},                                           // before Conquests too
        {12, 8, 0, 4, 0},  {12, 8, 1, 4, 80},    {12, 8, 2, 4, 40},  // desert, plains, grassland
        {12, 8, 3, 0, 0},  {12, 8, 0x52, 4, 40},                     // tundra; hills on grassland
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " terrain " +
                     std::to_string(c.terrain));
        auto sc = makeMap(c.major, c.minor, 6, 6);
        fill(*sc, c.terrain);
        // The byte of the other edition is not looked at.
        for (BIC_TileStructure& t : sc->TILES().items()) (c.major >= 12 ? t.Terrain : t.ConquestsTerrain) = 3;
        // The return value counts the tiles no file could draw (2 in the test below), so an
        // all-one-terrain map must give 0.
        EXPECT_EQ(sc->TILES().CalculateImages(), 0);
        // (1,5) and (5,3) lie on the bottom row and right edge, so the pick must not depend on
        // being inside the map.
        for (auto [x, y] : {std::pair{2, 2}, std::pair{1, 5}, std::pair{5, 3}}) {
            EXPECT_EQ(tileAt(*sc, x, y).File, c.file) << x << "," << y;
            EXPECT_EQ(tileAt(*sc, x, y).image, c.image) << x << "," << y;
        }
    }
}

// The corners are the tile two rows up, its upper left and upper right neighbours, and the tile
// itself. Each gives a digit within the chosen file, weighted by 1, 3, 9 and 27 in that order.
TEST(TileImages, CornersAreTheTileTwoRowsUpItsUpperNeighboursAndItself) {
    auto sc = makeMap(12, 8, 6, 6);
    fill(*sc, 11);
    setBase(*sc, 2, 2, 0);  // two rows up: desert
    setBase(*sc, 1, 3, 2);  // upper left: grassland, upper right stays coast
    setBase(*sc, 2, 4, 2);  // the tile itself: grassland
    sc->TILES().CalculateImages();
    // desert, grassland and coast: file 2 with digits 0, 1, 2, 1.
    EXPECT_EQ(tileAt(*sc, 2, 4).File, 2);
    EXPECT_EQ(tileAt(*sc, 2, 4).image, 0 + 1 * 3 + 2 * 9 + 1 * 27);

    // The upper left neighbour of a tile on the left edge is on the right edge.
    auto wrap = makeMap(12, 8, 6, 6);
    fill(*wrap, 11);
    setBase(*wrap, 5, 1, 0);
    wrap->TILES().CalculateImages();
    EXPECT_EQ(tileAt(*wrap, 0, 2).File, 2);
    EXPECT_EQ(tileAt(*wrap, 0, 2).image, 2 + 0 * 3 + 2 * 9 + 2 * 27);
}

TEST(TileImages, TheTopRowShowsItsOwnTerrainBelowAnOffMapCoast) {
    // Corners above row 0 are taken as coast. In file 0, grassland is digit 1 and coast is digit
    // 2, so (0,0) gives 2 + 6 + 18 + 27.
    auto sc = makeMap(12, 8, 4, 4);
    fill(*sc, 2);
    sc->TILES().CalculateImages();
    // Row 0: three corners off the map (coast), the tile itself grassland: tundra/grassland/coast file.
    EXPECT_EQ(tileAt(*sc, 0, 0).File, 0);
    EXPECT_EQ(tileAt(*sc, 0, 0).image, 2 + 2 * 3 + 2 * 9 + 1 * 27);
    // Row 1: only the corner two rows up is off the map.
    EXPECT_EQ(tileAt(*sc, 1, 1).File, 0);
    EXPECT_EQ(tileAt(*sc, 1, 1).image, 2 + 1 * 3 + 1 * 9 + 1 * 27);
}

TEST(TileImages, ATileNoFileDrawsKeepsItsOwnPictureNotThePreviousTiles) {
    // Tundra at (2,2) and desert at (1,3) both end up among the corners of (1,3) and of (2,4), and
    // no file holds both. The marked values 7 and 77 must survive, and the pass must count two
    // such tiles.
    auto sc = makeMap(12, 8, 6, 6);
    fill(*sc, 11);
    setBase(*sc, 2, 2, 3);  // tundra
    setBase(*sc, 1, 3, 0);  // desert: no file has both
    for (auto [x, y] : {std::pair{2, 4}, std::pair{1, 3}}) {
        BIC_TileStructure& t = sc->TILES().Item(sc->TILES().GetTileID(x, y));
        t.File = 7;
        t.image = 77;
    }
    EXPECT_EQ(sc->TILES().CalculateImages(), 2);
    for (auto [x, y] : {std::pair{2, 4}, std::pair{1, 3}}) {
        EXPECT_EQ(tileAt(*sc, x, y).File, 7) << x << "," << y;
        EXPECT_EQ(tileAt(*sc, x, y).image, 77) << x << "," << y;
    }
    // Their neighbours in the pass were worked out as usual.
    EXPECT_EQ(tileAt(*sc, 0, 4).File, 2);
    EXPECT_EQ(tileAt(*sc, 5, 3).File, 6);
}

TEST(TileImages, ReportsEveryTileOnceAndRefusesAMapWithTooFewTiles) {
    // 10 x 8 gives 40 tiles. The callback must get each ID 0..39 exactly once, in whatever order,
    // which is why the list is sorted first.
    auto sc = makeMap(12, 8, 10, 8);
    std::vector<int32_t> told;
    sc->TILES().CalculateImages([&](int32_t id) { told.push_back(id); });
    std::sort(told.begin(), told.end());
    std::vector<int32_t> all(40);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(told, all);

    // One tile short of width * height / 2 makes the pass throw FormatError rather than read past
    // the list.
    sc->TILES().Remove(39);
    EXPECT_THROW(sc->TILES().CalculateImages(), FormatError);

    auto noMap = makeScenario(12, 8);
    EXPECT_EQ(noMap->TILES().CalculateImages([](int32_t) { FAIL() << "no map, no tiles"; }), 0);
}

// ---- continents

// Tiles named after continents by their size, so that each tile's continent can be followed.
std::unique_ptr<BIC2> mapWithContinents(const std::vector<std::pair<int32_t, int32_t>>& classAndSize) {
    // A 20 x 20 map has 200 tiles. Tile i gets continent i % n, and tile 0 gets -1 to test a tile
    // with no continent.
    auto sc = makeMap(12, 8, 20, 20);
    sc->conts().clear();
    for (auto [cls, size] : classAndSize) {
        BIC_ContinentStructure c;
        c.Class = cls;
        c.Size = size;
        sc->conts().Add(c);
    }
    int32_t n = int32_t(classAndSize.size());
    for (int32_t i = 0; i < sc->TILES().Count(); ++i) sc->TILES().Item(i).CONTID = int16_t(i % n);
    sc->TILES().Item(0).CONTID = -1;  // no continent
    return sc;
}

// The sizes in these tests are all different, so each tile's continent size tells its continent
// apart. An unchanged result after a reorder shows the tiles' CONTIDs followed their continents.
std::vector<int32_t> continentSizeOfEachTile(BIC2& sc) {
    std::vector<int32_t> out;
    for (const BIC_TileStructure& t : sc.TILES().items())
        out.push_back(t.CONTID < 0 ? -1 : sc.conts().Item(t.CONTID).Size);
    return out;
}

TEST(Continents, SwapAndSortCarryTheTilesAlong) {
    auto sc = mapWithContinents({{1, 30}, {0, 50}, {1, 10}, {0, 20}, {1, 40}});
    const std::vector<int32_t> before = continentSizeOfEachTile(*sc);

    sc->conts().Swap(1, 3);
    EXPECT_EQ(sc->conts().Item(1).Size, 20);
    EXPECT_EQ(sc->conts().Item(3).Size, 50);
    EXPECT_EQ(continentSizeOfEachTile(*sc), before);

    auto sizes = [&] {
        std::vector<int32_t> s;
        for (const auto& c : sc->conts().items()) s.push_back(c.Size);
        return s;
    };
    // Classes {1,0,1,0,1} with sizes {30,50,10,20,40}. Sort(1) puts class 0 first with sizes
    // ascending (20, 50), then the land (10, 30, 40). Sort(1, -1) gives that order reversed, and
    // Sort(-1) puts the land first, each class ascending.
    sc->conts().Sort(1);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{20, 50, 10, 30, 40})) << "water first, then by size";
    EXPECT_EQ(continentSizeOfEachTile(*sc), before);

    sc->conts().Sort(1, -1);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{40, 30, 10, 50, 20}));
    EXPECT_EQ(continentSizeOfEachTile(*sc), before);

    sc->conts().Sort(-1);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{10, 30, 40, 20, 50})) << "a negative factor puts land first";
    EXPECT_EQ(continentSizeOfEachTile(*sc), before);
    EXPECT_EQ(sc->TILES().Item(0).CONTID, -1);
}

TEST(Continents, MergeJoinsTheHigherIntoTheLowerAndKeepsItListed) {
    // Six land continents with sizes 1 to 6, so continent k has size k + 1.
    auto sc = mapWithContinents({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}});
    std::vector<int16_t> ids;
    for (const auto& t : sc->TILES().items()) ids.push_back(t.CONTID);

    // Merging 5 into 2 adds the sizes (3 + 6 = 9), leaves 5 in the list with size 0, and moves
    // every tile of 5 to 2; the count stays 6.
    sc->conts().Merge(5, 2);
    EXPECT_EQ(sc->conts().Count(), 6);
    EXPECT_EQ(sc->conts().Item(2).Size, 9);
    EXPECT_EQ(sc->conts().Item(5).Size, 0);
    for (int32_t i = 0; i < sc->TILES().Count(); ++i)
        EXPECT_EQ(sc->TILES().Item(i).CONTID, ids[size_t(i)] == 5 ? 2 : ids[size_t(i)]) << "tile " << i;

    sc->conts().Merge(3, 3);
    EXPECT_EQ(sc->conts().Item(3).Size, 4) << "a continent merged with itself keeps its size";

    // truncateAt drops continents from the given index on; an index past the end leaves the list
    // as it is.
    sc->conts().truncateAt(4);
    EXPECT_EQ(sc->conts().Count(), 4);
    sc->conts().truncateAt(10);
    EXPECT_EQ(sc->conts().Count(), 4);
}

// ---- references from the rules

TEST(MapReferences, BuildingResourceAndPrototypeSwapsReachCitiesTilesAndUnits) {
    // Enough buildings, goods and prototypes exist for every index the city, tiles and units use.
    auto sc = makeMap(12, 8, 10, 10);
    for (int i = 0; i < 6; ++i) sc->BLDGS().Add(BIC_BuildingStructure{});
    for (int i = 0; i < 4; ++i) sc->GOODS().Add(BIC_GoodStructure{});
    for (int i = 0; i < 4; ++i) sc->PRTOS().Add(BIC_PrototypeStructure{});
    BIC_CityStructure city;
    city.NumberOfBuildings = 3;
    city.Building = {5, 1, 3};
    sc->CITIES().Add(city);
    sc->TILES().Item(7).Resource = 1;
    sc->TILES().Item(8).Resource = 2;
    // A tile with Resource -1 has no resource, and the goods swap must leave it so.
    sc->TILES().Item(9).Resource = -1;
    for (int32_t p : {0, 2, 3}) {
        BIC_UnitStructure u;
        u.PRTOID = p;
        sc->Units().Add(u);
    }

    sc->BLDGS().Swap(3, 5);
    EXPECT_EQ(sc->CITIES().Item(0).Building, (std::vector<int32_t>{3, 1, 5}));

    sc->GOODS().Swap(1, 2);
    EXPECT_EQ(sc->TILES().Item(7).Resource, 2);
    EXPECT_EQ(sc->TILES().Item(8).Resource, 1);
    EXPECT_EQ(sc->TILES().Item(9).Resource, -1);

    // Units with prototypes {0,2,3} become {3,2,0}.
    sc->PRTOS().Swap(0, 3);
    EXPECT_EQ(sc->Units().Item(0).PRTOID, 3);
    EXPECT_EQ(sc->Units().Item(2).PRTOID, 0);

    // Removing a unit type takes its units off the map; later types move down.
    sc->PRTOS().Remove(2);
    ASSERT_EQ(sc->Units().Count(), 2);
    EXPECT_EQ(sc->Units().Item(0).PRTOID, 2);
    EXPECT_EQ(sc->Units().Item(1).PRTOID, 0);
}

// ---- damaged files

TEST(MapDamage, BadCountsAndLengthsAreFormatErrorsNeverACrash) {
    auto sc = makeMap(12, 8, 10, 10);
    // A resource list and a city with buildings make sure both counts in the cases below have real
    // bytes to corrupt.
    sc->WMAPS().Item(0).NumResources = 2;
    sc->WMAPS().Item(0).ResourceOccurence = {3, 4};
    BIC_CityStructure city;
    city.NumberOfBuildings = 2;
    city.Building = {1, 2};
    sc->CITIES().Add(city);
    sc->Units().Add(BIC_UnitStructure{});
    const std::vector<uint8_t> good = bytesOf(*sc);
    const std::string text(good.begin(), good.end());
    // Finds the first place a section tag appears in the written bytes; the case offsets count
    // from there.
    auto at = [&](const char* tag) { return text.find(tag); };

    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // After a tag come the section's record count (+4) and its first record's length (+8), so +12
    // is the first field of the first record. The city's building count sits 30 bytes into its
    // body.
    const Case cases[] = {
        {"huge resource count", at("WMAP") + 12, 0x7FFFFFFF},
        {"negative resource count", at("WMAP") + 12, -5},
        {"huge building count", at("CITY") + 12 + 30, 1 << 28},
        {"negative building count", at("CITY") + 12 + 30, -1},
        {"tile count beyond the file", at("TILE") + 4, 100000000},
        {"negative tile count", at("TILE") + 4, -3},
        {"tile length beyond the file", at("TILE") + 8, 1 << 24},
        {"negative unit length", at("UNIT") + 8, -121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        // Writes the Long little-endian, lowest byte first.
        for (int k = 0; k < 4; ++k) bad.at(c.offset + size_t(k)) = uint8_t(uint32_t(c.value) >> (8 * k));
        SilentDiagnostics quiet;
        bool ok = false;
        EXPECT_THROW(readScenario(bad, quiet, ok), FormatError);
    }
    // Cut in the middle of the tiles.
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(at("TILE") + 8 + 20 * 49 + 11));
    SilentDiagnostics quiet;
    bool ok = false;
    EXPECT_THROW(readScenario(cut, quiet, ok), FormatError);
}

// ---- the players' files

std::vector<std::filesystem::path> mapFiles(const std::filesystem::path& testdata) {
    std::vector<std::filesystem::path> out;
    // Only files that start with one of the three uncompressed headers and contain a WCHR tag
    // count as maps.
    for (const char* dir : {"scenarios", "expanded"})
        for (const auto& e : std::filesystem::directory_iterator(testdata / dir)) {
            std::vector<uint8_t> b = fileBytes(e.path());
            std::string head(b.begin(), b.begin() + std::min<size_t>(4, b.size()));
            if (head != "BIC " && head != "BICX" && head != "BICQ") continue;  // compressed: see expanded/
            if (std::string(b.begin(), b.end()).find("WCHR") == std::string::npos) continue;
            out.push_back(e.path());
        }
    // Sorting fixes the order, since directory_iterator gives none.
    std::sort(out.begin(), out.end());
    return out;
}

// Every sample must read, have a map and log no language error or unknown length. It must have
// width * height / 2 tiles and be written back byte for byte. At least ten samples are expected.
TEST(MapConformance, EveryMapReadsCleanlyAndRoundTripsByteForByte) {
    VORN_REQUIRE_TESTDATA(testdata);
    const auto files = mapFiles(testdata);
    EXPECT_GE(files.size(), 10u);
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        std::vector<uint8_t> bytes = fileBytes(p);
        RecordingDiagnostics diag;
        bool ok = false;
        auto sc = readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok) << sc->lastError;
        EXPECT_TRUE(sc->hasMap());
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::LanguageError), 0);
        for (const std::string& line : diag.logLines())
            EXPECT_EQ(line.find("UNKNOWN LENGTH"), std::string::npos) << line;
        const BIC_WorldMapStructure& m = sc->WMAPS().Item(0);
        EXPECT_EQ(sc->TILES().Count(), m.Width * m.Height / 2);
        EXPECT_TRUE(bytesOf(*sc) == bytes) << "written bytes differ";
    }
}

// Where the fields sit is checked against what the game wrote: continents of class 0 are water, a
// city's tile names the city, a picture matches the terrains at its corners.
TEST(MapConformance, TilesAgreeWithTheirContinentsCitiesAndPictures) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const auto& p : mapFiles(testdata)) {
        SCOPED_TRACE(p.filename().string());
        SilentDiagnostics quiet;
        bool ok = false;
        auto sc = readScenario(fileBytes(p), quiet, ok);
        ASSERT_TRUE(ok);
        const bool conquests = sc->Version().MajorVersion() >= 12;
        // Water starts at terrain 11 from major version 12 on and at 9 before; only the low four
        // bits of the terrain byte are compared.
        const int firstWater = conquests ? 11 : 9;
        BIC_Tile& tiles = sc->TILES();
        for (int32_t i = 0; i < tiles.Count(); ++i) {
            const BIC_TileStructure& t = tiles.Item(i);
            ASSERT_GE(t.CONTID, 0);
            ASSERT_LT(t.CONTID, sc->conts().Count());
            bool water = ((conquests ? t.ConquestsTerrain : t.Terrain) & 0x0F) >= firstWater;
            ASSERT_EQ(sc->conts().Item(t.CONTID).Class == 0, water) << "tile " << i;
        }
        // The tile under each city must carry that city's index as its CityID.
        for (int32_t c = 0; c < sc->CITIES().Count(); ++c) {
            const BIC_CityStructure& city = sc->CITIES().Item(c);
            int32_t id = tiles.GetTileID(city.X, city.Y);
            ASSERT_GE(id, 0);
            ASSERT_LT(id, tiles.Count());
            EXPECT_EQ(tiles.Item(id).CityID, c) << "city at " << city.X << "," << city.Y;
        }
    }
}

TEST(MapConformance, RecomputedPicturesMatchTheGamesWhereTheyPickTheSameFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    // Maps whose pictures the game brought up to date after the last edit.
    for (const char* name :
         {"scenarios/Earth (Standard).bic", "scenarios/Euro.bic", "scenarios/Custom Map Only with Units.biq",
          "expanded/TETurkhan Test of Time (World Map & Cities).bix"}) {
        SCOPED_TRACE(name);
        SilentDiagnostics quiet;
        bool ok = false;
        auto sc = readScenario(fileBytes(testdata / name), quiet, ok);
        ASSERT_TRUE(ok);
        // The stored tiles are copied before CalculateImages overwrites their file and image.
        const std::vector<BIC_TileStructure> stored = sc->TILES().items();
        EXPECT_EQ(sc->TILES().CalculateImages(), 0);
        int32_t sameFile = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            const BIC_TileStructure& now = sc->TILES().Item(int32_t(i));
            if (now.File != stored[i].File) continue;  // the game has more files and chooses among them
            ++sameFile;
            ASSERT_EQ(now.image, stored[i].image) << "tile " << i;
        }
        // More than a quarter of the tiles must have picked the same file as the stored map, so
        // the image check above covers much of each map.
        EXPECT_GT(sameFile, sc->TILES().Count() / 4);
    }
}

TEST(MapConformance, TheLargestSampleMapIsNumberedPastTheSixteenBitRows) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    bool ok = false;
    auto sc = readScenario(fileBytes(testdata / "expanded/TETurkhan Test of Time (World Map & Cities).bix"),
                           quiet, ok);
    ASSERT_TRUE(ok);
    // 256 x 256 gives 32768 tiles. From row 128 on, y times the width is at least 32768, past a
    // signed 16-bit value, so cities there test the wider arithmetic.
    EXPECT_EQ(sc->WMAPS().Item(0).Width, 256);
    EXPECT_EQ(sc->WMAPS().Item(0).Height, 256);
    EXPECT_EQ(sc->TILES().Count(), 32768);
    EXPECT_EQ(sc->CITIES().Count(), 242);
    EXPECT_EQ(sc->Units().Count(), 841);
    int32_t southern = 0;
    for (const BIC_CityStructure& c : sc->CITIES().items())
        if (c.Y >= 128) ++southern;
    EXPECT_GT(southern, 0) << "cities in rows whose index needs more than 16 bits";
}

}  // namespace
}  // namespace vorn

// Image to map and back on the real Conquests rules: the terrain palette, the checks an image must
// pass, both image layouts, and the round trips in each direction.
#include <gtest/gtest.h>

#include <map>

#include "scenario/check.h"
#include "scenario/cont.h"
#include "scenario/tile.h"
#include "scenario/wmap.h"
#include "tests/support/testdata.h"
#include "ops/imagemap/image_map.h"

namespace vorn::imagemap {
namespace {

using companion::PcxImage;

// Reads the whole file and deserializes it with diagnostics silenced; a failed read records a test
// failure but still returns the object, so the calling test goes on and fails on its own checks.
std::unique_ptr<BIC2> readScenario(const std::filesystem::path& path) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(path));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << scenario->lastError;
    return scenario;
}

// Builds the default palette from the rules; when that fails the test is failed with the error
// text and an empty palette is returned, so later size checks fail instead of dereferencing
// nothing.
TerrainPalette paletteOf(const BIC2& rules) {
    std::string error;
    auto p = defaultPalette(rules, error);
    EXPECT_TRUE(p) << error;
    return p ? *p : TerrainPalette{};
}

// An image painted with `palette`: terrain `fill` everywhere, pixels set by `paint`.
template <class Paint>
PcxImage paintedImage(const TerrainPalette& palette, int w, int h, Paint paint) {
    // The colour table comes from pcxPalette, so index i shows entry i's colour; paint returns
    // entry indexes, cut to a byte, for every pixel, tile or not.
    PcxImage image(w, h, pcxPalette(palette));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, uint8_t(paint(x, y)));
    return image;
}

// Serializes into a fresh buffer; comparing these bytes is how two scenarios are judged equal.
std::vector<uint8_t> bytesOf(const BIC2& scenario) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    scenario.serialize(s, quiet);
    return s.takeBuffer();
}

struct ImageMapTest : ::testing::Test {
    void SetUp() override {
        // The test is skipped, not failed, when the variable is unset or the rules file is missing
        // under it.
        const char* dir = std::getenv("VORN_TESTDATA");
        if (!dir || !std::filesystem::exists(std::filesystem::path(dir) / "rules" / "conquests.biq"))
            GTEST_SKIP() << "VORN_TESTDATA not set";
        testdata = dir;
        // The palette is built once per test, before any test body runs.
        palette = paletteOf(*rules());
    }
    // Each call reads the file again and returns a new object, so every imageToMap call below is
    // handed its own rules.
    std::unique_ptr<BIC2> rules() const { return readScenario(testdata / "rules" / "conquests.biq"); }
    std::filesystem::path testdata;
    TerrainPalette palette;
};

TEST_F(ImageMapTest, ThePaletteNamesEveryTerrainThenTheMixedEntries) {
    // The 14 real terrains come first, at indexes 0 to 13, then the six mixed entries at 14 to 19.
    ASSERT_EQ(palette.size(), 14 + 6);
    EXPECT_EQ(palette.edition, Edition::Conquests);
    auto r = rules();
    EXPECT_EQ(palette.entries[9].name, r->TERRS().Item(9).Name.StringValue());
    // Water in the Conquests numbering, marsh and volcano on grassland, flood plain on desert.
    EXPECT_EQ(palette.entries[11].terrain, 0xBB);
    EXPECT_EQ(palette.entries[13].terrain, 0xDD);
    EXPECT_EQ(palette.entries[9].terrain, 0x92);
    EXPECT_EQ(palette.entries[4].terrain, 0x40);
    EXPECT_EQ(palette.entries[11].colour, (Rgb{24, 158, 156}));
    const PaletteEntry& snowy = palette.entries[14 + 5];
    // Entry 19 (14 + 5) stands for real terrain 6 and carries the snow bonus; its name is that
    // terrain's name with "Snowy " in front.
    EXPECT_EQ(snowy.real(), 6);
    EXPECT_EQ(snowy.bonus, kSnowBonus);
    EXPECT_EQ(snowy.name, "Snowy " + r->TERRS().Item(6).Name.StringValue());
    EXPECT_EQ(palette.entries[14 + 3].terrain, 0x71);
    EXPECT_EQ(palette.entries[14 + 3].bonus, kPineBonus);

    // The mark is read back from the PCX colour table alone, so it tells the edition and the entry
    // count without the palette itself.
    const PaletteMark mark = paletteMark(pcxPalette(palette));
    EXPECT_TRUE(mark.checked);
    EXPECT_EQ(mark.edition, Edition::Conquests);
    EXPECT_EQ(mark.entries, 20);
    // A table of only three bytes carries no mark, so no edition is found.
    EXPECT_FALSE(paletteMark(companion::Palette{1, 2, 3}).edition);
}

TEST_F(ImageMapTest, ASavedPaletteGivesBackItsColoursAndOnlyToItsOwnEdition) {
    TerrainPalette changed = palette;
    changed.entries[2].colour = {1, 2, 3};
    const PcxImage image = paletteImage(changed);
    PcxImage reread;
    ASSERT_EQ(PcxImage::decode(image.encode(), reread), companion::PcxResult::Ok);
    // Starting from the default colours proves that entry 2's new colour can only have come from
    // the reread image.
    TerrainPalette taken = palette;
    std::string error;
    ASSERT_TRUE(takeColours(taken, reread, error)) << error;
    EXPECT_EQ(taken.entries[2].colour, (Rgb{1, 2, 3}));
    // Every swatch shows its entry's colour.
    std::vector<int> swatchPixels(256);
    for (uint8_t v : reread.pixels()) ++swatchPixels[v];
    for (int i = 0; i < palette.size(); ++i) EXPECT_GT(swatchPixels[size_t(i)], 100) << i;
    TerrainPalette older = palette;
    older.edition = Edition::PlayTheWorld;
    // A Play the World palette has 12 terrains plus the 6 mixed entries; the image saved for
    // Conquests is refused for it, with an error that names Conquests.
    older.entries.resize(12 + 6);
    EXPECT_FALSE(takeColours(older, reread, error));
    EXPECT_NE(error.find("Conquests"), std::string::npos) << error;
    // An image whose colour table is all zero gives no colours back.
    EXPECT_FALSE(takeColours(taken, PcxImage(16, 16, companion::Palette{}), error));

    // The saved palette is known as one, whatever its colours; a map painted with it, or the palette
    // of another edition, is not.
    EXPECT_TRUE(isPaletteImage(palette, reread));
    EXPECT_FALSE(isPaletteImage(older, reread));
    // Painted with the same colours, an image of terrain indexes 0 to 13 is still not taken for
    // the saved palette.
    EXPECT_FALSE(isPaletteImage(
        palette, paintedImage(palette, reread.width(), reread.height(), [](int x, int) { return x % 14; })));
    // It cannot be made a map: its frame and paper are past the terrain colours.
    EXPECT_EQ(imageToMap(reread, rules(), palette, "palette.pcx").refusal, Refusal::UnknownColour);
}

TEST_F(ImageMapTest, ABlankImageIsAllOceanOfItsSize) {
    // 40 x 30 pixels give 600 tiles, as only pixels with x + y even are tiles.
    const PcxImage blank = blankImage(palette, 40, 30);
    ASSERT_EQ(blank.width(), 40);
    ASSERT_EQ(blank.height(), 30);
    ImageToMapResult r = imageToMap(blank, rules(), palette, "new.pcx");
    ASSERT_TRUE(r.scenario) << r.error;
    // No tile is land, so no water is turned to coast and no change is told.
    EXPECT_TRUE(r.changes.empty());
    ASSERT_EQ(r.scenario->TILES().Count(), 40 * 30 / 2);
    // The high four bits of the terrain byte give the real terrain; 13 is ocean, the blank image's
    // fill.
    for (const auto& t : r.scenario->TILES().items()) EXPECT_EQ(t.ConquestsTerrain >> 4, 13);
    EXPECT_TRUE(checkScenario(*r.scenario).empty());
}

TEST_F(ImageMapTest, ImagesTheMapCannotComeFromAreRefusedWithTheirReason) {
    const auto grass = [](int, int) { return 2; };
    struct Case {
        const char* what;
        PcxImage image;
        Refusal refusal;
        const char* says;
    };
    companion::Palette plainColours{};
    // Only the check index is given a colour here; the image is still refused as having no check
    // colour.
    plainColours[3 * kCheckIndex] = 10, plainColours[3 * kCheckIndex + 1] = 20, plainColours[3 * kCheckIndex + 2] = 40;
    PcxImage unmarked(32, 32, plainColours);
    PcxImage stray = paintedImage(palette, 32, 32, grass);
    // Index 20, the palette's size, is the first one past its entries; (7, 5) is a tile pixel, so
    // it is read and named in the error.
    stray.setPixel(7, 5, uint8_t(palette.size()));  // x + y even: a tile's pixel
    TerrainPalette ptw = palette;
    ptw.edition = Edition::PlayTheWorld;
    // Eighteen entries, as a Play the World palette has.
    ptw.entries.resize(18);
    const Case cases[] = {
        {"no check colour", unmarked, Refusal::PaletteDamaged, "check colour"},
        {"odd width", paintedImage(palette, 33, 32, grass), Refusal::OddWidth, "33 pixels wide"},
        {"14 x 16", paintedImage(palette, 14, 16, grass), Refusal::TooSmall, "14 x 16"},
        {"16 x 14", paintedImage(palette, 16, 14, grass), Refusal::TooSmall, "16 x 14"},
        {"too many tiles", paintedImage(palette, 400, 400, grass), Refusal::TooManyTiles, "80000 tiles"},
        {"colour past the palette", stray, Refusal::UnknownColour, "(7, 5) has colour 20"},
        {"another edition's palette", paintedImage(ptw, 32, 32, grass), Refusal::OtherEdition, "Play the World"},
    };
    // Every refusal comes with no scenario and an error holding the expected words.
    for (const Case& c : cases) {
        const ImageToMapResult r = imageToMap(c.image, rules(), palette, "x.pcx");
        EXPECT_EQ(r.refusal, c.refusal) << c.what;
        EXPECT_FALSE(r.scenario) << c.what;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    }
    // A stray index between tiles is never read.
    PcxImage between = paintedImage(palette, 32, 32, grass);
    // (6, 5) has x + y odd, so it lies between tiles and its value 200 never counts.
    between.setPixel(6, 5, 200);
    EXPECT_EQ(imageToMap(between, rules(), palette, "x.pcx").refusal, Refusal::None);
    EXPECT_EQ(imageToMap(paintedImage(palette, 16, 16, grass), rules(), palette, "x.pcx").refusal, Refusal::None);
}

TEST_F(ImageMapTest, NormalAndCompactImagesGiveMapsOfTheirSize) {
    struct Case {
        int w, h;
        bool compact;
        int mapHeight;
        int tiles;
    };
    // An even height gives the normal layout: 100 x 100 makes 5000 tiles on a map 100 high. An odd
    // height is read compactly, every pixel a tile: 100 x 101 makes 10100 tiles on a map 2 * 101 =
    // 202 high.
    for (const Case c : {Case{100, 100, false, 100, 5000}, Case{100, 101, true, 202, 10100}}) {
        // Checks of 10 pixels square, grassland (2) and ocean (13).
        const PcxImage image = paintedImage(palette, c.w, c.h, [](int x, int y) { return (x / 10 + y / 10) % 2 ? 2 : 13; });
        ImageToMapResult r = imageToMap(image, rules(), palette, "islands.pcx");
        ASSERT_TRUE(r.scenario) << r.error;
        EXPECT_EQ(r.compact, c.compact);
        BIC2& sc = *r.scenario;
        EXPECT_EQ(sc.WMAPS().Item(0).Width, c.w);
        EXPECT_EQ(sc.WMAPS().Item(0).Height, c.mapHeight);
        EXPECT_EQ(sc.TILES().Count(), c.tiles);
        EXPECT_EQ(sc.Description(), "Converted from islands.pcx");
        EXPECT_EQ(sc.Title(), "VORN - Converted Map");
        // Each finding of the scenario check is reported as its own failure, tagged with the image
        // height.
        for (const Finding& f : checkScenario(sc)) ADD_FAILURE() << c.h << ": " << f.text();
        // It reads back as written.
        SilentDiagnostics quiet;
        StreamBuffer s;
        // Written, read back and written again, the bytes must match.
        s.setBuffer(bytesOf(sc));
        BIC2 back;
        ASSERT_TRUE(back.deserialize(s, quiet)) << back.lastError;
        EXPECT_EQ(bytesOf(back), bytesOf(sc));
    }
}

TEST_F(ImageMapTest, ImageToMapToImageGivesBackTheImage) {
    // Land blobs in ocean, with every land entry and the mixed ones; water next to land is coast as the
    // map will make it, and pixels between tiles repeat the tile on their left.
    const int w = 64, h = 48;
    // Cells of 8 pixels; cells with (cx + cy) divisible by 3 are ocean, the rest take one of 17
    // entries: each land terrain 0 to 10 and each mixed entry 14 to 19, chosen by (cx * 5 + cy) %
    // 17.
    const auto tileValue = [&](int x, int y) {
        const int cx = x / 8, cy = y / 8;
        if ((cx + cy) % 3 == 0) return 13;                       // ocean
        return std::array{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19}[size_t((cx * 5 + cy) % 17)];
    };
    // Entries 11 to 13 are the water ones.
    const auto isWaterEntry = [](int v) { return v >= 11 && v <= 13; };
    std::vector<int> tiles(size_t(w * h));
    // Only tile pixels are filled, starting at x = y % 2; the rest of the vector stays 0.
    for (int y = 0; y < h; ++y)
        for (int x = y % 2; x < w; x += 2) tiles[size_t(y * w + x)] = tileValue(x, y);
    // Ocean next to land becomes coast (neighbours at distance one diamond step).
    for (int y = 0; y < h; ++y)
        for (int x = y % 2; x < w; x += 2) {
            if (!isWaterEntry(tiles[size_t(y * w + x)])) continue;
            bool nearLand = false;
            // The eight diamond neighbours: the same column two rows away, the four diagonals one
            // step away and two columns across. x wraps round the map's width; rows past the top
            // or bottom are skipped.
            for (auto [dx, dy] : {std::pair{0, -2}, {0, 2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}}) {
                const int ny = y + dy, nx = (x + dx + w) % w;
                if (ny >= 0 && ny < h && !isWaterEntry(tiles[size_t(ny * w + nx)])) nearLand = true;
            }
            // Coast is still water, so turning tiles to coast in place cannot change what later
            // tiles find next to them.
            if (nearLand) tiles[size_t(y * w + x)] = 11;
        }
    const PcxImage image = paintedImage(palette, w, h, [&](int x, int y) {
        // A between-tiles pixel copies the tile to its left; on odd rows x = 0 takes x = w - 1
        // through the wrap.
        return (x + y) % 2 == 0 ? tiles[size_t(y * w + x)] : tiles[size_t(y * w + (x + w - 1) % w)];
    });
    ImageToMapResult r = imageToMap(image, rules(), palette, "x.pcx");
    ASSERT_TRUE(r.scenario) << r.error;
    const MapToImageResult back = mapToImage(*r.scenario, palette);
    ASSERT_EQ(back.refusal, Refusal::None) << back.error;
    // Both pixels and colour table must come back exactly.
    EXPECT_EQ(back.image.pixels(), image.pixels());
    EXPECT_EQ(back.image.palette(), image.palette());

    // The snowy entry gives snow-capped mountains.
    bool sawSnow = false;
    for (int i = 0; i < r.scenario->TILES().Count(); ++i) {
        const auto& tile = r.scenario->TILES().Item(i);
        if (tile.C3CBonuses & kSnowBonus) {
            // Every tile with the snow bonus has terrain 0x62, whose high four bits give 6, the
            // snowy entry's real terrain.
            EXPECT_EQ(tile.ConquestsTerrain, 0x62);
            sawSnow = true;
        }
    }
    EXPECT_TRUE(sawSnow);

    // The compact layout as well: every pixel a tile.
    const PcxImage compact = paintedImage(palette, w, 17, [&](int x, int y) { return tiles[size_t(y * w + x)] == 13 ? 12 : tiles[size_t(y * w + x)]; });
    ImageToMapResult rc = imageToMap(compact, rules(), palette, "c.pcx");
    ASSERT_TRUE(rc.scenario) << rc.error;
    ASSERT_TRUE(rc.compact);
    // The last argument asks for the compact layout back.
    const MapToImageResult backCompact = mapToImage(*rc.scenario, palette, true);
    ASSERT_EQ(backCompact.refusal, Refusal::None) << backCompact.error;
    int differ = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < w; ++x) {
            const int was = compact.pixel(x, y), now = backCompact.image.pixel(x, y);
            // Sea next to land turns to coast; nothing else changes.
            if (was != now) {
                // The only change allowed is painted sea becoming coast, and there must be at
                // least one.
                EXPECT_EQ(was, 12) << x << "," << y;
                EXPECT_EQ(now, 11) << x << "," << y;
                ++differ;
            }
        }
    EXPECT_GT(differ, 0);
}

TEST_F(ImageMapTest, MapToImageToMapGivesBackTheTerrainOfARealMap) {
    auto sc = readScenario(testdata / "expanded" / "5 Mesoamerica.biq");
    ASSERT_TRUE(sc->hasMap());
    // The map's own terrain list is used when it has one, otherwise the Conquests rules.
    const TerrainPalette own = paletteOf(sc->TERRS().isValid() ? *sc : *rules());
    const MapToImageResult image = mapToImage(*sc, own);
    ASSERT_EQ(image.refusal, Refusal::None) << image.error;
    // The image is always turned back with the Conquests rules, but read with the palette it was
    // painted with.
    ImageToMapResult r = imageToMap(image.image, rules(), own, "meso.pcx");
    ASSERT_TRUE(r.scenario) << r.error;
    EXPECT_TRUE(checkScenario(*r.scenario).empty());
    ASSERT_EQ(r.scenario->TILES().Count(), sc->TILES().Count());
    // The tiles whose painted terrain the map changed, counted here by painted entry and new terrain,
    // are those the result tells; on this map painted sea next to land becomes coast.
    std::map<std::pair<int, int>, int32_t> changed;
    const BIC_Tile& made = r.scenario->TILES();
    // Tiles per image row; tile i sits at y = i / row, x = 2 * (i % row) + y % 2. With width 100,
    // row is 50 and tile 75 sits at (51, 1).
    const int row = image.image.width() / 2;
    for (int i = 0; i < made.Count(); ++i) {
        const int y = i / row, x = 2 * (i % row) + y % 2;
        const int entry = image.image.pixel(x, y);
        const int now = made.Item(i).ConquestsTerrain >> 4;
        // A change is counted under its painted entry and new terrain only where the entry's real
        // terrain differs from the made one.
        if (own.entries[size_t(entry)].real() != now) ++changed[{entry, now}];
    }
    ASSERT_FALSE(changed.empty());
    std::map<std::pair<int, int>, int32_t> told;
    // The result's changes must give the same counts, pair for pair.
    for (const TerrainChange& c : r.changes) told[{c.entry, c.terrain}] = c.tiles;
    EXPECT_EQ(told, changed);
    for (const auto& [what, tiles] : told) {
        EXPECT_EQ(what.second, 11) << "only coast is made";
        EXPECT_GE(own.entries[size_t(what.first)].real(), 12) << "from sea or ocean";
    }
    int landBefore = 0, landAfter = 0;
    for (int i = 0; i < sc->TILES().Count(); ++i) {
        const auto& a = sc->TILES().Item(i);
        const auto& b = r.scenario->TILES().Item(i);
        // Land comes back as it was; water may change its kind where the coast is worked out anew.
        if ((a.ConquestsTerrain >> 4) < 11)
            EXPECT_EQ(a.ConquestsTerrain >> 4, b.ConquestsTerrain >> 4) << i;
        else
            EXPECT_GE(b.ConquestsTerrain >> 4, 11) << i;
        // Pine and snow bonuses must come back on every tile.
        EXPECT_EQ(a.C3CBonuses & (kPineBonus | kSnowBonus), b.C3CBonuses & (kPineBonus | kSnowBonus)) << i;
        landBefore += (a.ConquestsTerrain >> 4) < 11;
        landAfter += (b.ConquestsTerrain >> 4) < 11;
    }
    EXPECT_EQ(landBefore, landAfter);
}

}  // namespace
}  // namespace vorn::imagemap

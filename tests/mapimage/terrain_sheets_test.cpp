// Terrain sheets: which picture draws the diamond around a tile's top corner, each quarter of a tile
// taken from the right one of the four pictures around it, and the sheets a game folder lacks or
// holds in the wrong size named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/diagnostics.h"
#include "mapimage/map_picture.h"
#include "mapimage/terrain_sheets.h"
#include "scenario/bic2.h"
#include "tests/support/testdata.h"

namespace vorn::mapimage {
namespace {

namespace fs = std::filesystem;
using companion::PcxImage;

enum : uint8_t {
    kDesert = 0,
    kPlains = 1,
    kGrassland = 2,
    kTundra = 3,
    kHills = 5,
    kCoast = 11,
    kSea = 12,
    kOcean = 13
};
constexpr uint16_t kAll = 0x1FF;

TEST(TerrainSheets, PictureFromTheCornersBaseTerrains) {
    using Corners = std::array<uint8_t, 4>;  // north, west, east, south
    struct Case {
        const char* what;
        Corners corners;
        uint16_t available;
        std::optional<SheetPicture> stored;
        std::optional<SheetPicture> expected;
    };
    const Case cases[] = {
        {"grassland alone is xggc's",
         {kGrassland, kGrassland, kGrassland, kGrassland},
         kAll,
         {},
         SheetPicture{5, 0}},
        // Digits 0 2 1 0 of (desert, grassland, coast): 0 + 3*1 + 9*2 + 27*0.
        {"first fitting sheet", {kDesert, kGrassland, kCoast, kDesert}, kAll, {}, SheetPicture{2, 21}},
        {"the file's own fitting sheet is kept",
         {kDesert, kDesert, kDesert, kDesert},
         kAll,
         SheetPicture{3, 0},
         SheetPicture{3, 0}},
        {"a stored picture of other corners is not",
         {kDesert, kDesert, kDesert, kDesert},
         kAll,
         SheetPicture{3, 1},
         SheetPicture{2, 0}},
        {"an all-sea variant is kept",
         {kSea, kSea, kSea, kSea},
         kAll,
         SheetPicture{7, 42},
         SheetPicture{7, 42}},
        {"ocean without wooo takes wcso",
         {kOcean, kOcean, kOcean, kOcean},
         kAll & ~(1u << 8),
         {},
         SheetPicture{6, 80}},
        {"a feature counts as its base",
         {kHills, kHills, kGrassland, kGrassland},
         kAll,
         {},
         SheetPicture{5, 0}},
        // No sheet holds tundra and desert: xtgc holds three corners, desert takes tundra's digit.
        {"corners no sheet holds", {kTundra, kGrassland, kGrassland, kDesert}, kAll, {}, SheetPicture{0, 12}},
        {"off the map a stored picture may show land",
         {kNoTerrain, kGrassland, kGrassland, kGrassland},
         kAll,
         SheetPicture{5, 30},
         SheetPicture{5, 30}},
        {"computed, off the map is coast",
         {kNoTerrain, kGrassland, kGrassland, kGrassland},
         kAll,
         {},
         SheetPicture{5, 2}},
        {"no sheets", {kDesert, kDesert, kDesert, kDesert}, 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = choosePicture(c.corners, uint16_t(c.available), c.stored);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->sheet, c.expected->sheet);
            EXPECT_EQ(got->image, c.expected->image);
        }
    }
}

// The pictures the players' maps keep are those their corners give: the sheets' terrains, the order
// of the corners and the digits as the files have them.
TEST(TerrainSheets, RealMapsKeepThePicturesTheirCornersGive) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* file :
         {"expanded/TETurkhan Test of Time (World Map & Cities).bix", "scenarios/MEM Europe (Small).biq",
          "scenarios/Manhattan.biq", "scenarios/Earth (Standard).bic"}) {
        SCOPED_TRACE(file);
        BIC2 sc;
        StreamBuffer s;
        s.setBuffer(test::readFileBytes(testdata / file));
        SilentDiagnostics quiet;
        ASSERT_TRUE(sc.deserialize(s, quiet)) << sc.lastError;
        const MapSource map = MapSource::fromScenario(sc);
        int tiles = 0, kept = 0;
        for (int y = 0; y < map.height(); ++y)
            for (int x = y % 2; x < map.width(); x += 2) {
                auto base = [&](int bx, int by) {
                    const MapCell* c = map.cellAt(bx, by);
                    return c ? c->base : kNoTerrain;
                };
                const MapCell& c = *map.cellAt(x, y);
                const SheetPicture stored{c.sheet, c.image};
                const auto p = choosePicture({base(x, y - 2), base(x - 1, y - 1), base(x + 1, y - 1), c.base},
                                             kAll, stored);
                ++tiles;
                kept += p == stored;
            }
        EXPECT_EQ(kept, tiles);
    }
}

// A sheet whose picture i is of one colour, (i, 25 * sheet, 100), so that a pixel tells where it
// came from.
PcxImage numberedSheet(int sheet) {
    companion::Palette palette{};
    palette[255 * 3] = 255, palette[255 * 3 + 2] = 255;
    for (int i = 0; i < kSheetPictures; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(25 * sheet);
        palette[size_t(i) * 3 + 2] = 100;
    }
    PcxImage image(kSheetWidth, kSheetHeight, palette);
    for (int i = 0; i < kSheetPictures; ++i) {
        const int left = i % kSheetColumns * kSheetPictureWidth,
                  top = i / kSheetColumns * kSheetPictureHeight;
        image.fillRect({left, top, left + kSheetPictureWidth, top + kSheetPictureHeight}, uint8_t(i));
    }
    return image;
}

Rgba fromPicture(int sheet, int image) {
    return {uint8_t(image), uint8_t(25 * sheet), 100, 255};
}

TEST(TerrainSheets, EachQuarterOfATileComesFromThePictureOnThatCorner) {
    TerrainSheets sheets;
    for (int s = 0; s < kSheetCount; ++s) ASSERT_TRUE(sheets.set(s, numberedSheet(s)));
    ASSERT_TRUE(sheets.problems().empty());

    MapSource map(6, 6, false, false);
    for (int y = 0; y < 6; ++y)
        for (int x = y % 2; x < 6; x += 2) map.cellAt(x, y)->terrain = map.cellAt(x, y)->base = kOcean;
    auto set = [&](int x, int y, uint8_t base) { map.cellAt(x, y)->terrain = map.cellAt(x, y)->base = base; };
    set(2, 0, kDesert);
    set(1, 1, kGrassland);
    set(3, 1, kCoast);
    set(0, 2, kGrassland);
    set(2, 2, kDesert);
    set(4, 2, kCoast);
    set(1, 3, kGrassland);
    set(3, 3, kGrassland);
    set(2, 4, kGrassland);
    // Hills over desert: the sheets draw the desert, the hills stand in the middle.
    map.cellAt(2, 2)->terrain = kHills;

    const MapPicture picture(map, 4, 0, &sheets);
    ASSERT_TRUE(picture.drawsSheets());
    const RgbaImage image = picture.render();
    // Tile (2, 2) is 16 x 8 pixels around (24, 12). Its pictures, all of xdgc (desert, grassland,
    // coast), by the corners north, west, east, south of each:
    struct Case {
        const char* quarter;
        int x, y;
        Rgba expected;
    };
    const Case cases[] = {
        {"upper: desert, grassland, coast, desert", 24, 9, fromPicture(2, 0 + 3 * 1 + 9 * 2 + 27 * 0)},
        {"left: grassland, grassland, desert, grassland", 18, 12, fromPicture(2, 1 + 3 * 1 + 9 * 0 + 27 * 1)},
        {"right: coast, desert, coast, grassland", 29, 11, fromPicture(2, 2 + 3 * 0 + 9 * 2 + 27 * 1)},
        {"lower: desert, grassland, grassland, grassland", 24, 14,
         fromPicture(2, 0 + 3 * 1 + 9 * 1 + 27 * 1)},
        {"middle: the hills", 24, 12, terrainColour(kHills)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter);
        EXPECT_EQ(image.pixel(c.x, c.y), c.expected);
    }

    // Out of the player's sight the pictures are darker; unknown tiles black, as without sheets.
    map.cellAt(2, 2)->sight = Sight::Known;
    map.cellAt(2, 4)->sight = Sight::Unknown;
    const RgbaImage fogged = MapPicture(map, 4, 0, &sheets).render();
    const Rgba upper = fromPicture(2, 21);
    EXPECT_EQ(fogged.pixel(24, 9), (Rgba{uint8_t(upper[0] / 2), uint8_t(upper[1] / 2), 50, 255}));
    EXPECT_EQ(fogged.pixel(24, 20), (Rgba{0, 0, 0, 255}));  // tile (2, 4)
}

TEST(TerrainSheets, FolderLoadNamesWhatIsMissingOrOfTheWrongSize) {
    test::TempDir tmp;
    // Names in another case than the game's, as copied from Windows.
    fs::create_directories(tmp / "ART" / "terrain");
    ASSERT_GT(numberedSheet(0).write(tmp / "ART" / "terrain" / "XTGC.PCX"), 0);
    ASSERT_GT(PcxImage(1024, 512, companion::greyPalette()).write(tmp / "ART" / "terrain" / "wcso.pcx"), 0);
    std::ofstream(tmp / "ART" / "terrain" / "xggc.pcx") << "no picture";

    const TerrainSheets sheets = TerrainSheets::load({tmp / "elsewhere", tmp.path()});
    EXPECT_TRUE(sheets.usable());
    EXPECT_EQ(sheets.available(), 1u);
    const std::string text = sheets.problemText();
    EXPECT_NE(text.find("lacks xpgc.pcx, xdgc.pcx, xdpc.pcx, xdgp.pcx, wsss.pcx, wooo.pcx"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("wcso.pcx is 1024 x 512, not 1152 x 576"), std::string::npos) << text;
    EXPECT_NE(text.find("xggc.pcx does not read"), std::string::npos) << text;

    EXPECT_FALSE(TerrainSheets::load({tmp / "elsewhere"}).usable());
    // Without sheets the picture is the plain one.
    MapSource map(4, 4, false, false);
    EXPECT_TRUE(MapPicture(map, 2, 0, &sheets).drawsSheets());
    const TerrainSheets none;
    EXPECT_FALSE(MapPicture(map, 2, 0, &none).drawsSheets());
}

}  // namespace
}  // namespace vorn::mapimage

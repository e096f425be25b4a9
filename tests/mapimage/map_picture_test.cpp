// The map picture's geometry on small maps built in the test: every pixel belongs to the tile the
// picture says is under it, drawing part of the picture gives the same pixels as drawing all of it,
// and wrapping maps come round on their wrapping axes only.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "mapimage/map_picture.h"
#include "mapimage/png_file.h"
#include "tests/support/testdata.h"

namespace vorn::mapimage {
namespace {

constexpr Rgba kClear = {0, 0, 0, 0};

// A map whose terrain changes from tile to tile, so that a pixel of the wrong tile shows.
MapSource patchwork(int width, int height, bool wrapX, bool wrapY) {
    MapSource m(width, height, wrapX, wrapY);
    for (int y = 0; y < height; ++y)
        for (int x = y % 2; x < width; x += 2) m.cellAt(x, y)->terrain = uint8_t((x + 3 * y) % kTerrainCount);
    return m;
}

// The patchwork with something of every overlay somewhere, rivers and roads running over the
// edges of the map.
MapSource busy(int width, int height, bool wrapX, bool wrapY) {
    MapSource m = patchwork(width, height, wrapX, wrapY);
    int i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = y % 2; x < width; x += 2, ++i) {
            MapCell& c = *m.cellAt(x, y);
            c.rivers = uint8_t(i % 3 == 0 ? 0xAA : i % 3 == 1 ? 0x22 : 0);
            c.marks = uint8_t(i % 4 == 0 ? kMarkRoad : i % 4 == 1 ? kMarkRailroad | kMarkHut : 0);
            c.resource = ResourceKind(i % 4);
            if (i % 5 == 0) c.city = uint8_t(i % 32);
            if (i % 3 == 0) c.unit = uint8_t((i + 7) % 32);
            if (i % 7 == 0) c.start = kNeutralOwner;
            if (i % 11 == 0) c.sight = Sight::Known;
            if (i % 13 == 0) c.sight = Sight::Unknown;
        }
    return m;
}

bool samePixels(const RgbaImage& image, int left, int top, const std::vector<uint8_t>& area, int w, int h,
                std::string& where) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = left + x, py = top + y;
            const Rgba expected =
                px >= 0 && py >= 0 && px < image.width && py < image.height ? image.pixel(px, py) : kClear;
            const uint8_t* got = area.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (!std::equal(expected.begin(), expected.end(), got)) {
                where = "pixel " + std::to_string(px) + "," + std::to_string(py);
                return false;
            }
        }
    return true;
}

std::vector<uint8_t> drawArea(const MapPicture& picture, PixelRect area) {
    std::vector<uint8_t> pixels(size_t(area.width) * size_t(area.height) * 4, 0xEE);
    picture.renderArea(area, {pixels.data(), area.width, area.height, area.width * 4});
    return pixels;
}

TEST(MapPicture, EveryPixelShowsTheTileUnderIt) {
    for (int scale : {1, 2, 3, 5})
        for (auto [wrapX, wrapY] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true},
                                    std::pair{true, true}}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " wrap " + std::to_string(wrapX) +
                         std::to_string(wrapY));
            const MapSource map = patchwork(10, 8, wrapX, wrapY);
            const MapPicture picture(map, scale, 0);
            ASSERT_EQ(picture.width(), (10 + !wrapX) * 4 * scale / 2);
            ASSERT_EQ(picture.height(), (8 + !wrapY) * scale);
            const RgbaImage image = picture.render();
            int covered = 0;
            for (int py = 0; py < image.height; ++py)
                for (int px = 0; px < image.width; ++px) {
                    const auto tile = picture.tileAt(px, py);
                    const Rgba expected =
                        tile ? terrainColour(map.cellAt(tile->x, tile->y)->terrain) : kClear;
                    ASSERT_EQ(image.pixel(px, py), expected) << px << "," << py;
                    covered += tile.has_value();
                }
            // Each tile is a diamond of 4 n^2 pixels; they neither overlap nor leave gaps.
            EXPECT_EQ(covered, 10 / 2 * 8 * 4 * scale * scale);
            for (int y = 0; y < 8; ++y)
                for (int x = y % 2; x < 10; x += 2) {
                    const TilePos c = picture.tileCentre({x, y});
                    for (auto [dx, dy] :
                         {std::pair{-1, -1}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 0}})
                        EXPECT_EQ(picture.tileAt(c.x + dx, c.y + dy), (TilePos{x, y}));
                }
        }
}

TEST(MapPicture, TileDiamondAtScaleTwo) {
    const MapSource map = patchwork(4, 2, false, false);
    const RgbaImage image = MapPicture(map, 2, 0).render();
    const Rgba t00 = terrainColour(0), t11 = terrainColour(4);
    // Tile (0, 0) is centred on (4, 2): rows of 2, 6, 6 and 2 pixels.
    EXPECT_EQ(image.pixel(3, 0), t00);
    EXPECT_EQ(image.pixel(4, 0), t00);
    EXPECT_EQ(image.pixel(2, 0), kClear);
    EXPECT_EQ(image.pixel(5, 0), kClear);
    EXPECT_EQ(image.pixel(1, 1), t00);
    EXPECT_EQ(image.pixel(6, 2), t00);
    EXPECT_EQ(image.pixel(0, 2), kClear);
    // Tile (1, 1) below and to the right, centred on (8, 4), takes the gap.
    EXPECT_EQ(image.pixel(7, 2), t11);
    EXPECT_EQ(image.pixel(8, 3), t11);
    EXPECT_EQ(image.pixel(5, 4), t11);
}

TEST(MapPicture, WrappingMapsComeRoundOnTheirWrappingAxisOnly) {
    // Tile (7, 1) is the last of its row; on a map that wraps east to west its right half shows at
    // the picture's left edge, else nothing is there.
    for (bool wrapX : {false, true}) {
        const MapSource map = patchwork(8, 6, wrapX, false);
        const MapPicture picture(map, 3, 0);
        const RgbaImage image = picture.render();
        const TilePos centre = picture.tileCentre({7, 1});
        const Rgba colour = terrainColour(map.cellAt(7, 1)->terrain);
        EXPECT_EQ(image.pixel(centre.x - 1, centre.y), colour);
        EXPECT_EQ(image.pixel(0, centre.y), wrapX ? colour : kClear) << "wrapX " << wrapX;
        EXPECT_EQ(picture.tileAt(0, centre.y), wrapX ? std::optional<TilePos>(TilePos{7, 1}) : std::nullopt);
    }
    // North to south: row 5's tiles reach over the bottom edge into the top.
    for (bool wrapY : {false, true}) {
        const MapSource map = patchwork(8, 6, false, wrapY);
        const MapPicture picture(map, 3, 0);
        const RgbaImage image = picture.render();
        const TilePos centre = picture.tileCentre({3, 5});
        EXPECT_EQ(image.pixel(centre.x, 0), wrapY ? terrainColour(map.cellAt(3, 5)->terrain) : kClear)
            << wrapY;
    }
}

TEST(MapPicture, AnAreaDrawsWhatTheWholePictureHolds) {
    for (auto [wrapX, wrapY] : {std::pair{false, false}, std::pair{true, true}})
        for (int scale : {1, 2, 6}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " wrap " + std::to_string(wrapX));
            const MapSource map = busy(12, 10, wrapX, wrapY);
            const MapPicture picture(map, scale, kAllOverlays);
            const RgbaImage image = picture.render();
            const int w = picture.width(), h = picture.height();
            // Areas within the picture; what lies beyond it is checked below.
            for (const PixelRect r :
                 {PixelRect{0, 0, w, h}, PixelRect{5, 3, std::min(17, w - 5), std::min(11, h - 3)},
                  PixelRect{w / 3, h / 2, w / 2, h / 3}, PixelRect{w - 9, h - 7, 9, 7},
                  PixelRect{1, 0, 1, h}}) {
                std::string where;
                EXPECT_TRUE(samePixels(image, r.left, r.top, drawArea(picture, r), r.width, r.height, where))
                    << where;
            }
            const PixelRect past{-6, -5, w / 2, h / 2};
            const auto pixels = drawArea(picture, past);
            if (!wrapX) {
                // Off the picture of a map that does not wrap: nothing.
                std::string where;
                EXPECT_TRUE(samePixels(image, past.left, past.top, pixels, past.width, past.height, where))
                    << where;
            } else {
                // One turn further round the same pixels come back.
                EXPECT_EQ(pixels, drawArea(picture, {past.left + w, past.top + h, past.width, past.height}));
                EXPECT_EQ(pixels,
                          drawArea(picture, {past.left - 2 * w, past.top + 3 * h, past.width, past.height}));
            }
        }
}

TEST(MapPicture, FogHidesWhatThePlayerCannotSee) {
    MapSource map = patchwork(4, 2, false, false);
    for (TilePos t : {TilePos{0, 0}, TilePos{2, 0}, TilePos{1, 1}}) {
        map.cellAt(t.x, t.y)->city = 3;
        map.cellAt(t.x, t.y)->terrain = 2;
    }
    map.cellAt(2, 0)->sight = Sight::Known;
    map.cellAt(1, 1)->sight = Sight::Unknown;
    const MapPicture picture(map, 8, kCities);
    const RgbaImage image = picture.render();
    auto at = [&](TilePos t, int dy) {
        const TilePos c = picture.tileCentre(t);
        return image.pixel(c.x, c.y + dy);
    };
    Rgba dim = terrainColour(2);
    for (int i = 0; i < 3; ++i) dim[size_t(i)] = uint8_t(dim[size_t(i)] / 2);
    EXPECT_EQ(at({0, 0}, 0), ownerColour(3));
    EXPECT_EQ(at({0, 0}, 7), terrainColour(2));
    // Known from earlier: dimmed, with the city as last seen.
    EXPECT_EQ(at({2, 0}, 0), ownerColour(3));
    EXPECT_EQ(at({2, 0}, 7), dim);
    // Never seen: black, and no city.
    EXPECT_EQ(at({1, 1}, 0), (Rgba{0, 0, 0, 255}));
}

TEST(MapPicture, RefusesScalesAndSizesItCannotDraw) {
    const MapSource map = patchwork(8, 8, false, false);
    EXPECT_THROW(MapPicture(map, 0), std::invalid_argument);
    EXPECT_THROW(MapPicture(map, MapPicture::kMaxScale + 1), std::invalid_argument);
    // Refused before a byte is allocated for it.
    const MapSource large(400, 400, false, false);
    EXPECT_THROW(MapPicture(large, MapPicture::kMaxScale).render(), std::invalid_argument);
    EXPECT_THROW(MapSource(7, 8, false, false), std::invalid_argument);
    EXPECT_THROW(MapSource(0, 8, false, false), std::invalid_argument);
}

TEST(MapPicture, OverlayListsAreReadByName) {
    const std::tuple<const char*, std::optional<Overlays>> cases[] = {
        {"rivers,roads", kRivers | kRoads},
        {" Cities , UNITS ", kCities | kUnits},
        {"all", kAllOverlays},
        {"default", kDefaultOverlays},
        {"none", 0u},
        {"", 0u},
        {"grid,default", kAllOverlays},
        {"rivers,lakes", std::nullopt},
    };
    for (const auto& [list, expected] : cases) {
        std::string error;
        EXPECT_EQ(parseOverlays(list, error), expected) << list;
        EXPECT_EQ(error.empty(), expected.has_value()) << list;
    }
    std::string error;
    parseOverlays("lakes", error);
    EXPECT_NE(error.find("\"lakes\""), std::string::npos) << error;
}

TEST(MapPicture, PngFailsWithoutTouchingAnything) {
    test::TempDir dir;
    const RgbaImage image = MapPicture(patchwork(4, 2, false, false), 1).render();
    std::string error;
    EXPECT_FALSE(writePng(image, dir / "no such folder" / "map.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(writePng(image, dir / "map.png", &error)) << error;
    const auto bytes = test::readFileBytes(dir / "map.png");
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    // IHDR: width and height big-endian at 16 and 20.
    EXPECT_EQ(bytes[19], image.width);
    EXPECT_EQ(bytes[23], image.height);
}

}  // namespace
}  // namespace vorn::mapimage

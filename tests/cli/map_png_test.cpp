// vorn-cli map-png: pictures of a real scenario, a real save and a map of the game's largest size that
// ImageMagick opens with the size the scale gives; and the refusals, which write nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/binary_file.h"
#include "core/diagnostics.h"
#include "demo/demo_folder.h"
#include "demo/demo_map.h"
#include "demo/demo_rules.h"
#include "mapimage/map_picture.h"
#include "mapimage/png_file.h"
#include "scenario/bic2.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
#if defined(VORN_CLI_PATH)
using test::CliResult;
using test::quote;

std::string slurp(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) return {};
    const auto bytes = test::readFileBytes(p);
    return std::string(bytes.begin(), bytes.end());
}

CliResult runCommand(const std::string& command, const test::TempDir& tmp) {
    const fs::path out = tmp / "stdout", err = tmp / "stderr";
    const std::string cmd = command + " >" + quote(out.string()) + " 2>" + quote(err.string());
    const int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), slurp(out), slurp(err)};
}

CliResult cli(const std::string& args, const test::TempDir& tmp) {
    return runCommand(quote(VORN_CLI_PATH) + " " + args, tmp);
}

bool haveIdentify() {
    return ::access("/usr/bin/identify", X_OK) == 0 || ::access("/usr/local/bin/identify", X_OK) == 0;
}

// A map of the game's largest size, 362 x 362, written by the scenario writer.
fs::path largestMap(const test::TempDir& tmp) {
    BIC2 sc;
    demo::addRules(sc, "Largest", "A generated map of the largest size");
    demo::generateMap(sc, {362, 362, 8, 11, false, 0.3});
    demo::placeCivilizations(sc, demo::kPlayableCivs);
    StreamBuffer s;
    SilentDiagnostics quiet;
    sc.serialize(s, quiet);
    const fs::path path = tmp / "largest map.biq";
    writeFileAtomically(path, s.takeBuffer());
    return path;
}

TEST(MapPng, PicturesOpenInImageMagickWithTheSizeOfTheMap) {
    VORN_REQUIRE_TESTDATA(testdata);
    if (!haveIdentify()) GTEST_SKIP() << "ImageMagick identify not installed";
    test::TempDir tmp;
    const std::string rules = " --rules-dir " + quote((testdata / "rules").string());
    struct Case {
        std::string file, options;
        int width, height;  // of the picture
    };
    const Case cases[] = {
        // 100 x 100, not wrapping: half a tile of margin on each side.
        {(testdata / "scenarios/Manhattan.biq").string(), "--scale 2", 101 * 4, 101 * 2},
        // 60 x 60, wrapping east to west: exactly one turn wide.
        {(testdata / "saves/unc-test.sav").string(), "--scale 3 --player 1" + rules, 60 * 6, 61 * 3},
        {largestMap(tmp).string(), "--overlays all", 363 * 4, 363 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path png = tmp / "map.png";
        fs::remove(png);
        const CliResult r =
            cli("map-png " + quote(c.file) + " " + quote(png.string()) + " " + c.options, tmp);
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_NE(r.out.find(std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels"),
                  std::string::npos)
            << r.out;
        const CliResult id = runCommand("identify -format '%w %h %m' " + quote(png.string()), tmp);
        EXPECT_EQ(id.exit, 0) << id.err;
        EXPECT_EQ(id.out, std::to_string(c.width) + " " + std::to_string(c.height) + " PNG");
    }
}

mapimage::Rgba sheetPixel(const fs::path& sheet, int image, int x, int y) {
    const companion::PcxImage pcx = companion::PcxImage::load(sheet);
    const uint8_t i = pcx.pixel(image % 9 * 128 + x, image / 9 * 64 + y);
    const auto& p = pcx.palette();
    return {p[size_t(i) * 3], p[size_t(i) * 3 + 1], p[size_t(i) * 3 + 2], 255};
}

// The demo folder's map drawn with its terrain sheets at the sheets' own size: a tile's upper quarter
// is the picture its record names, its lower quarter that of the tile two rows down. Without
// sheets, or with one of the wrong size, the note says which and the picture is still written.
TEST(MapPng, GameStyleDrawsTheTilesFromTheTerrainSheets) {
    test::TempDir tmp;
    const fs::path demo = tmp / "demo";
    demo::writeDemoFolder(demo);
    const fs::path scenario = demo / "Scenarios" / (std::string(demo::kScenarioTitle) + ".biq");
    const auto sc = test::readScenarioFile(scenario);
    const auto& tiles = sc->TILES();
    const int width = sc->WMAPS().Item(0).Width;
    // A grassland tile with no feature on it, inland of the top row, whose picture's row and column
    // in the sheet differ.
    int tx = -1, ty = -1;
    for (int32_t i = 0; i < tiles.Count() && tx < 0; ++i) {
        const int y = 2 * i / width, x = 2 * i % width + y % 2;
        const BIC_TileStructure& t = tiles.Item(i);
        if (y >= 2 && y < 50 && t.ConquestsTerrain == 0x22 && t.image % 9 != t.image / 9) tx = x, ty = y;
    }
    ASSERT_GE(tx, 0);
    const BIC_TileStructure& tile = tiles.Item(tiles.GetTileID(tx, ty));
    const BIC_TileStructure& below = tiles.Item(tiles.GetTileID(tx, ty + 2));
    const fs::path terrain = demo / "Art" / "Terrain";
    const char* names[] = {"xtgc", "xpgc", "xdgc", "xdpc", "xdgp", "xggc", "wcso", "wsss", "wooo"};

    const fs::path png = tmp / "game.png";
    auto draw = [&](const fs::path& gameDir) {
        return cli("map-png " + quote(scenario) + " " + quote(png) +
                       " --style game --scale 32 --overlays none" + " --game-dir " + quote(gameDir),
                   tmp);
    };
    auto pixel = [&](int x, int y) {
        const auto image = mapimage::decodePng(test::readFileBytes(png));
        EXPECT_TRUE(image);
        return image ? image->pixel(x, y) : mapimage::Rgba{};
    };
    // Tile (x, y) at scale 32 is 128 x 64 pixels around ((x + 1) * 64, (y + 1) * 32).
    const int cx = (tx + 1) * 64, cy = (ty + 1) * 32;

    CliResult r = draw(demo);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("drawn with the terrain sheets"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(pixel(cx, cy - 20),
              sheetPixel(terrain / (std::string(names[tile.File]) + ".pcx"), tile.image, 64, 44));
    EXPECT_EQ(pixel(cx, cy + 20),
              sheetPixel(terrain / (std::string(names[below.File]) + ".pcx"), below.image, 64, 20));

    fs::create_directories(tmp / "empty");
    r = draw(tmp / "empty");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("lacks xtgc.pcx, xpgc.pcx"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("terrain sheets"), std::string::npos) << r.out;
    EXPECT_EQ(pixel(cx, cy - 20), mapimage::terrainColour(2));

    ASSERT_GT(companion::PcxImage(10, 10, companion::greyPalette()).write(terrain / "xggc.pcx"), 0);
    r = draw(demo);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("xggc.pcx is 10 x 10, not 1152 x 576"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("drawn with the terrain sheets"), std::string::npos) << r.out;

    r = draw(tmp / "no such folder");
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("is no folder"), std::string::npos) << r.err;
}

TEST(MapPng, RefusalsSayWhyAndWriteNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rules = " --rules-dir " + quote((testdata / "rules").string());
    const std::string save = quote((testdata / "saves/unc-test.sav").string());
    const std::string scenario = quote((testdata / "scenarios/Manhattan.biq").string());
    struct Case {
        std::string args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {scenario + " OUT --player 1", 2, "--player needs a saved game"},
        {save + " OUT --player 7" + rules, 2, "player slot 7 is not in use"},
        {save + " OUT --player 40" + rules, 2, "not a slot from 0 to 31"},
        {scenario + " OUT --overlays rivers,lakes", 2, "unknown overlay \"lakes\""},
        {quote((testdata / "scenarios/Custom Rules Only.biq").string()) + " OUT", 2, "has no map"},
        {quote((tmp / "missing.biq").string()) + " OUT", 2, "missing.biq"},
    };
    const fs::path png = tmp / "refused.png";
    for (Case c : cases) {
        SCOPED_TRACE(c.args);
        c.args.replace(c.args.find("OUT"), 3, quote(png.string()));
        const CliResult r = cli("map-png " + c.args, tmp);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(png));
    }
}
#endif

}  // namespace
}  // namespace vorn

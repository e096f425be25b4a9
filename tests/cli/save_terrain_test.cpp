// vorn-cli edit --set-terrain and --set-overlay on a real save: the written save checks clean and its
// map picture shows the change at the tile; refusals name the file and the item and write nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/install_paths.h"
#include "mapimage/map_picture.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/scenario_files.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::vornCli;

// The members are built in SetUp in a fixed order. Files take the paths pointer, and the rules
// take both the files and the paths. Declaration order (paths, files, rules) destroys the rules
// first and the paths last.
class SaveTerrain : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = test::testdataDir();
        // Skipping inside SetUp skips the test body too, so machines without the sample files pass
        // quietly.
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        save = *dir / "saves" / "unc-test.sav";
        rulesDir = " --rules-dir " + quote(*dir / "rules");
        paths = std::make_unique<FixedInstallPaths>(*dir / "rules");
        files = std::make_unique<ScenarioFiles>(quiet, paths.get());
        rules = std::make_unique<CachedDefaultRules>(*files, paths.get());
        original = read(save);
        // A grassland tile away from the edges.
        const SAVE_Map& m = original->Map();
        // The loop stops at the first match because x leaves -1 there. The terrain kind is the
        // high nibble of Terrain. The margin of 4 on the left, top and bottom keeps tile(1, 0) on
        // the map.
        for (size_t i = 0; i < m.Tiles.size() && x < 0; ++i)
            if (m.Tiles[i].Part2.Terrain >> 4 == 2 && m.TileX(int64_t(i)) > 4 && m.TileY(int64_t(i)) > 4 &&
                m.TileY(int64_t(i)) < m.Height() - 4) {
                x = m.TileX(int64_t(i));
                y = m.TileY(int64_t(i));
            }
        // A failed assertion in SetUp ends the test before its body runs. The body therefore
        // always has a real tile.
        ASSERT_GE(x, 0);
    }
    std::unique_ptr<SaveFile> read(const fs::path& p) {
        auto s = std::make_unique<SaveFile>(quiet, rules.get());
        // EXPECT rather than ASSERT lets a failed read still return the object, with lastError
        // shown in the message.
        EXPECT_TRUE(s->deserialize(test::readFileBytes(p), p.string())) << s->lastError;
        return s;
    }
    CliResult edit(const std::string& ops, const fs::path& out) {
        // ops is appended as given, so each caller quotes its own option values.
        return vornCli("edit " + quote(save) + " --out " + quote(out) + rulesDir + " " + ops, tmp);
    }
    // Offsets give neighbours of the chosen tile. For x=10, y=6, tile(1, 0) gives "11,6", whose
    // odd sum the refusal case relies on.
    std::string tile(int32_t dx = 0, int32_t dy = 0) const {
        return std::to_string(x + dx) + "," + std::to_string(y + dy);
    }

    fs::path save;
    std::string rulesDir;
    test::TempDir tmp;
    SilentDiagnostics quiet;
    std::unique_ptr<FixedInstallPaths> paths;
    std::unique_ptr<ScenarioFiles> files;
    std::unique_ptr<CachedDefaultRules> rules;
    std::unique_ptr<SaveFile> original;
    int32_t x = -1, y = -1;
};

TEST_F(SaveTerrain, WrittenSaveChecksCleanAndItsPictureShowsTheTile) {
    const fs::path out = tmp / "terrain.sav";
    // One edit run changes the terrain and sets both overlays. Each option names the same tile, in
    // mixed case.
    const CliResult r = edit("--set-terrain '" + tile() + ",plains' --set-overlay '" + tile() +
                                 ",Mine=1' --set-overlay '" + tile() + ",irrigation=1'",
                             out);
    ASSERT_EQ(r.exit, 0) << r.err;
    const CliResult check = vornCli("check " + quote(out) + rulesDir, tmp);
    EXPECT_EQ(check.exit, 0) << check.out << check.err;

    const auto written = read(out);
    EXPECT_EQ(written->Map().getTileAt(x, y)->Part2.Terrain >> 4, 1);
    // Masking with 0xC and comparing to 0xC requires both overlay bits to be set.
    EXPECT_EQ(written->Map().getTileAt(x, y)->Part2.Overlays & 0xC, 0xC) << "mine and irrigation";

    // What map-png draws: the changed tile's colour, every other tile's as it was.
    const mapimage::MapSource before = mapimage::MapSource::fromSave(*original);
    const mapimage::MapSource after = mapimage::MapSource::fromSave(*written);
    // Both pictures use the same arguments, so their pixels line up one to one.
    const mapimage::MapPicture a(before, 4, 0), b(after, 4, 0);
    const mapimage::RgbaImage pa = a.render(), pb = b.render();
    ASSERT_EQ(pa.width, pb.width);
    const mapimage::TilePos at = a.tileCentre({x, y});
    EXPECT_NE(pa.pixel(at.x, at.y), pb.pixel(at.x, at.y));
    int differ = 0;
    // Each pixel that differs must map back to the edited tile. A pixel outside any tile gives no
    // TilePos, and the assertion fails there too.
    for (int py = 0; py < pa.height; ++py)
        for (int px = 0; px < pa.width; ++px)
            if (pa.pixel(px, py) != pb.pixel(px, py)) {
                ++differ;
                const auto t = a.tileAt(px, py);
                ASSERT_TRUE(t && *t == (mapimage::TilePos{x, y})) << px << ", " << py;
            }
    EXPECT_GT(differ, 0);
    // And map-png itself draws another picture of the written save.
    ASSERT_EQ(vornCli("map-png " + quote(save) + " " + quote(tmp / "a.png") + rulesDir, tmp).exit, 0);
    ASSERT_EQ(vornCli("map-png " + quote(out) + " " + quote(tmp / "b.png") + rulesDir, tmp).exit, 0);
    EXPECT_NE(test::readFileBytes(tmp / "a.png"), test::readFileBytes(tmp / "b.png"));
}

TEST_F(SaveTerrain, RefusalsNameTheFileAndTheItemAndWriteNothing) {
    struct Case {
        std::string ops;
        const char* says;
    };
    const Case cases[] = {
        {"--set-terrain '" + tile() + ",Lava'", "no terrain \"Lava\""},
        {"--set-terrain '" + tile() + ",14'", "no terrain \"14\""},
        {"--set-terrain '" + tile(1, 0) + ",Plains'", "x + y must be even"},
        {"--set-terrain '" + tile() + ",Coast'", "cannot become"},
        {"--set-terrain '" + tile() + "'", "X,Y,TERRAIN"},
        {"--set-overlay '" + tile() + ",canal=1'", "no overlay \"canal\""},
        {"--set-overlay '" + tile() + ",road=2'", "NAME=0 or"},
        {"--set-overlay '9999,1,road=1'", "no tile"},
    };
    const fs::path out = tmp / "never.sav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        const CliResult r = edit(c.ops, out);
        // Exit code 2 marks a refused edit. The message must also name the input save.
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("unc-test.sav"), std::string::npos) << r.err;
        // One output path serves every case. A single stray write would fail this case and every
        // later one.
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace vorn

#endif

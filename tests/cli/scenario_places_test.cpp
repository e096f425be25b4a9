// vorn-cli edit on what stands on a scenario's map: cities, colonies, units and starting locations
// move by X and Y together onto a tile, a city or colony with its tile's link; anything else is
// refused and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "scenario/bic2.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::readScenarioFile;
using test::vornCli;

// The model of a real scenario; a compressed one is read from its expanded bytes.
std::unique_ptr<BIC2> realScenario(const fs::path& testdata, const std::string& name) {
    // An expanded copy is preferred when present. The command-line runs in the tests still get the
    // original path in scenarios.
    const fs::path expanded = testdata / "expanded" / name;
    return readScenarioFile(fs::exists(expanded) ? expanded : testdata / "scenarios" / name);
}

// A map row holds Width/2 tiles, and odd rows shift one column right. With Width 100 (half 50),
// tile 175 gives y = 3 and x = 2*25 + 1 = 51.
std::pair<int32_t, int32_t> placeOf(BIC2& s, int32_t tile) {
    const int32_t half = s.WMAPS().Item(0).Width / 2;
    const int32_t y = tile / half;
    return {2 * (tile % half) + y % 2, y};
}

bool isWater(BIC2& s, const BIC_TileStructure& t) {
    // Scenarios at kV12_00 or later keep the terrain in ConquestsTerrain. Earlier ones keep it in
    // Terrain.
    const bool conquests = s.formatVersion() >= kV12_00;
    const int real = ((conquests ? t.ConquestsTerrain : t.Terrain) >> 4) & 15;
    // The high nibble is matched against the water range this test uses: 11 to 13 at kV12_00 or
    // later, 9 to 11 before.
    return real >= (conquests ? 11 : 9) && real <= (conquests ? 13 : 11);
}

bool unitAt(BIC2& s, std::pair<int32_t, int32_t> at) {
    // A scenario without a unit section has no unit on any tile.
    if (!s.Units().isValid()) return false;
    for (const auto& u : s.Units().items())
        if (u.X == at.first && u.Y == at.second) return true;
    return false;
}

// The first tile of the kind asked with no city, colony or unit on it.
std::pair<int32_t, int32_t> freeTile(BIC2& s, bool water) {
    // The scan goes in tile order, so the same scenario always yields the same tile. Without a
    // match, ADD_FAILURE marks the test failed but still returns {0, 0}.
    for (int32_t i = 0; i < s.TILES().Count(); ++i) {
        const BIC_TileStructure& t = s.TILES().Item(i);
        if (t.CityID == -1 && t.CLNYID == -1 && isWater(s, t) == water && !unitAt(s, placeOf(s, i)))
            return placeOf(s, i);
    }
    ADD_FAILURE() << "no free tile";
    return {0, 0};
}

std::pair<int32_t, int32_t> placeOf(BIC2& s, const std::string& tag, int32_t i) {
    // Any tag other than CITY, CLNY or UNIT is read as a starting location.
    if (tag == "CITY") return {s.CITIES().Item(i).X, s.CITIES().Item(i).Y};
    if (tag == "CLNY") return {s.CLNYS().Item(i).X, s.CLNYS().Item(i).Y};
    if (tag == "UNIT") return {s.Units().Item(i).X, s.Units().Item(i).Y};
    return {s.SLOCS().Item(i).X, s.SLOCS().Item(i).Y};
}

std::string moveText(const std::string& record, std::pair<int32_t, int32_t> to) {
    // For "CITY[0]" and {51, 3} this gives "CITY[0].X=51,Y=3".
    return record + ".X=" + std::to_string(to.first) + ",Y=" + std::to_string(to.second);
}

TEST(ScenarioPlaces, MoveByXAndYTogetherKeepingTheTileLinks) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const struct {
        const char* file;
        std::string tag;
        int32_t index;
    } cases[] = {
        {"Manhattan.biq", "CITY", 0},
        {"5 Mesoamerica.biq", "CITY", 1},                                // compressed
        {"TETurkhan Test of Time (World Map & Cities).bix", "CITY", 0},  // water numbered before Conquests
        {"Manhattan.biq", "CLNY", 0},
        {"Manhattan.biq", "UNIT", 0},
        {"Custom Map Only with Units.biq", "UNIT", 0},
        {"MEM Europe (Small).biq", "SLOC", 3},
    };
    for (const auto& c : cases) {
        const std::string record = c.tag + "[" + std::to_string(c.index) + "]";
        SCOPED_TRACE(std::string(c.file) + " " + record);
        // The before model gives the record's old place and a free land tile to move it to.
        auto before = realScenario(testdata, c.file);
        const auto from = placeOf(*before, c.tag, c.index);
        const auto to = freeTile(*before, false);
        const fs::path out = tmp / "moved.biq", reversed = tmp / "reversed.biq";
        const std::string file = quote(testdata / "scenarios" / c.file);
        CliResult r =
            vornCli("edit " + file + " --out " + quote(out) + " --set " + quote(moveText(record, to)), tmp);
        ASSERT_EQ(r.exit, 0) << r.err;
        // Y first names the same move.
        r = vornCli("edit " + file + " --out " + quote(reversed) + " --set " +
                        quote(record + ".Y=" + std::to_string(to.second) + ",X=" + std::to_string(to.first)),
                    tmp);
        ASSERT_EQ(r.exit, 0) << r.err;
        // Naming Y first must give byte-identical output. This shows the order within the pair
        // does not matter.
        EXPECT_EQ(test::readFileBytes(out), test::readFileBytes(reversed));
        r = vornCli("check " + quote(out), tmp);
        EXPECT_EQ(r.exit, 0) << r.out;

        auto after = readScenarioFile(out);
        EXPECT_EQ(placeOf(*after, c.tag, c.index), to);
        if (c.tag == "CITY" || c.tag == "CLNY") {
            // The link read is the tile's CityID for a city and its CLNYID for a colony.
            auto link = [&](BIC2& s, std::pair<int32_t, int32_t> at) {
                const BIC_TileStructure& t = s.TILES().Item(s.TILES().GetTileID(at.first, at.second));
                return c.tag == "CITY" ? t.CityID : t.CLNYID;
            };
            // The old tile must name the record before the move and name no record after it. The
            // new tile must name it after the move.
            EXPECT_EQ(link(*before, from), c.index);
            EXPECT_EQ(link(*after, from), -1);
            EXPECT_EQ(link(*after, to), c.index);
        }
        if (c.tag == "SLOC") {
            // The tile a start stands on carries the start bonus; the mark moves with it.
            auto marked = [](BIC2& s, std::pair<int32_t, int32_t> at) {
                // Bit 0x8 of C3CBonuses is the start mark this test checks.
                return (s.TILES().Item(s.TILES().GetTileID(at.first, at.second)).C3CBonuses & 0x8) != 0;
            };
            EXPECT_TRUE(marked(*before, from));
            EXPECT_FALSE(marked(*after, from));
            EXPECT_TRUE(marked(*after, to));
        }
        // Both outputs are removed so the next case starts from paths that do not exist.
        fs::remove(out);
        fs::remove(reversed);
    }
}

TEST(ScenarioPlaces, RefusedMovesWriteNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    auto manhattan = realScenario(testdata, "Manhattan.biq");
    auto turkhan = realScenario(testdata, "TETurkhan Test of Time (World Map & Cities).bix");
    auto europe = realScenario(testdata, "MEM Europe (Small).biq");
    // These free tiles come from the Manhattan model and serve as targets that are otherwise
    // valid.
    const auto land = freeTile(*manhattan, false);
    const auto water = freeTile(*manhattan, true);
    const int32_t width = manhattan->WMAPS().Item(0).Width;
    int32_t landUnit = 0;
    while (manhattan->PRTOS().Item(manhattan->Units().Item(landUnit).PRTOID).Class != 0) ++landUnit;
    // A tile that names city 0 though the city stands elsewhere.
    const int32_t otherTile = manhattan->TILES().GetTileID(land.first, land.second);
    const struct {
        std::string file, set, says;
    } cases[] = {
        {"5 Mesoamerica.biq", "CITY[0].X=42", "X and Y are set together"},
        {"Manhattan.biq", "CITY[0].X=44", "X and Y are set together"},
        {"Manhattan.biq", "CITY[0].X=41", "X and Y are set together"},
        {"MEM Europe (Small).biq", "UNIT[0].X=38", "X and Y are set together"},
        {"Manhattan.biq", "CLNY[0].Y=3", "X and Y are set together"},
        {"Manhattan.biq", "SLOC[0].X=2", "X and Y are set together"},
        {"TETurkhan Test of Time (World Map & Cities).bix", "CITY[0].Y=4", "X and Y are set together"},
        {"Manhattan.biq", "CITY[0].X=2,Y=3", "no tile"},
        {"Manhattan.biq", moveText("CITY[0]", {land.first + 1, land.second}), "no tile"},
        {"Manhattan.biq", moveText("UNIT[0]", {-2, 0}), "no tile"},
        {"Manhattan.biq", moveText("SLOC[0]", {width, 0}), "no tile"},
        {"Manhattan.biq", moveText("CITY[0]", water), "water"},
        {"Manhattan.biq", moveText("CLNY[0]", water), "water"},
        {"Manhattan.biq", moveText("UNIT[" + std::to_string(landUnit) + "]", water), "water"},
        {"MEM Europe (Small).biq", moveText("SLOC[0]", freeTile(*europe, true)), "water"},
        {"Manhattan.biq", moveText("CITY[0]", placeOf(*manhattan, "CLNY", 0)), "CLNY[0] stands there"},
        {"Manhattan.biq", moveText("CLNY[1]", placeOf(*manhattan, "CITY", 0)), "CITY[0] stands there"},
        {"TETurkhan Test of Time (World Map & Cities).bix", moveText("CITY[0]", placeOf(*turkhan, "CITY", 1)),
         "CITY[1] stands there"},
        {"Manhattan.biq", "CITY[0].X=2,Z=4", "after the comma comes Y="},
        {"Manhattan.biq", "TILE[" + std::to_string(otherTile) + "].CityID=0", "stands elsewhere"},
    };
    // No case may create this file. The single path lets a write from any case show up.
    const fs::path out = tmp / "out.biq";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.set);
        const CliResult r = vornCli("edit " + quote(testdata / "scenarios" / c.file) + " --out " +
                                        quote(out) + " --set " + quote(c.set),
                                    tmp);
        // Each refusal must exit with 2 and include its expected fragment in stderr.
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace vorn

#endif

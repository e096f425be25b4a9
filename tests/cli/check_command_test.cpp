// vorn-cli check and the refusals of edit --set that keep a file true, run as a user runs them: a
// reference outside its section or a position off the map is refused at the set and found by check
// when it is in the bytes all the same; a city or unit moves with its tile's links; errors and notes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/install_paths.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "savegame/save_links.h"
#include "scenario/scenario_fields.h"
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

class CheckAndRefusals : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        rulesDir = " --rules-dir " + quote(testdata / "rules");
    }
    CliResult check(const fs::path& file, const std::string& more = {}) {
        return vornCli("check " + quote(file) + rulesDir + more, tmp);
    }
    CliResult edit(const fs::path& file, const fs::path& out, const std::string& set) {
        return vornCli("edit " + quote(file) + " --out " + quote(out) + rulesDir + " --set " + quote(set),
                       tmp);
    }
    std::unique_ptr<SaveFile> readSave(const fs::path& p) {
        FixedInstallPaths paths(testdata / "rules");
        ScenarioFiles files(quiet, &paths);
        CachedDefaultRules rules(files, &paths);
        auto save = std::make_unique<SaveFile>(quiet, &rules);
        EXPECT_TRUE(save->deserialize(test::readFileBytes(p), p.string())) << save->lastError;
        return save;
    }
    // The scenario with `change` made to its model, bypassing the edit's refusals, written to `name`.
    fs::path written(const fs::path& from, const std::string& name,
                     const std::function<void(BIC2&)>& change) {
        auto s = test::readScenarioFile(from);
        change(*s);
        StreamBuffer out;
        s->serialize(out, quiet);
        const fs::path path = tmp / name;
        test::writeFileBytes(path, out.data());
        return path;
    }

    fs::path testdata;
    std::string rulesDir;
    test::TempDir tmp;
    SilentDiagnostics quiet;
};

// 'UNIT[0].PRTOID=-5' as the model takes it: the field set to the value's text.
void setDirectly(BIC2& s, const std::string& op) {
    const size_t open = op.find('['), close = op.find("]."), eq = op.find('=');
    const auto id = sectionIdOfTag(op.substr(0, open));
    ASSERT_TRUE(id) << op;
    std::vector<Field> fields =
        scenarioRecordFields(s, *id, std::stoi(op.substr(open + 1, close - open - 1)));
    Field* f = findField(fields, op.substr(close + 2, eq - close - 2));
    ASSERT_NE(f, nullptr) << op;
    f->setText(op.substr(eq + 1));
}

// Each set that would name a record that is not there, or put a unit or a start off the map: the
// edit refuses it (exit 2, nothing written, the field, value and range said), and the same value
// in the bytes is an error of check at that field.
TEST_F(CheckAndRefusals, OutOfRangeScenarioSetsAreRefusedAndFoundInTheBytes) {
    // Rules, a map, units, starting locations and players.
    const fs::path file = testdata / "scenarios" / "MEM Europe (Small).biq";
    struct Case {
        std::string set;
        std::string finding;               // where check finds it
        std::vector<std::string> message;  // what the refusal says besides the field and value
    };
    const Case cases[] = {
        {"UNIT[0].PRTOID=-5", "UNIT[0].PRTOID", {"PRTO records are 0 to "}},
        {"UNIT[0].PRTOID=-1", "UNIT[0].PRTOID", {"PRTO records are 0 to "}},  // a unit of no type
        {"TECH[5].Era=-3", "TECH[5].Era", {"ERAS records are 0 to "}},        // -1 there: a note
        {"LEAD[0].Government=-9", "LEAD[0].Government", {"GOVT records are 0 to "}},
        {"BLDG[0].reqtech=-7", "BLDG[0].reqtech", {"TECH records are 0 to ", "or -1 for none"}},
        {"PRTO[0].upgradeto=9999", "PRTO[0].upgradeto", {"PRTO records are 0 to "}},
        {"UNIT[0].X=500", "UNIT[0].X", {"no tile of the "}},
        {"SLOC[0].X=1000", "SLOC[0].X", {"no tile of the "}},
        // Its units are the barbarians' (owner type 1, the owner a tribe); its starts civilizations'.
        {"SLOC[0].Starter=99", "SLOC[0].Starter", {"RACE records are 0 to "}},
        {"UNIT[0].OwnerType=7", "UNIT[0].OwnerType", {"no owner type"}},
    };
    ASSERT_EQ(check(file).exit, 0) << check(file).out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const fs::path out = tmp / "out.biq";
        fs::remove(out);
        const CliResult r = edit(file, out, c.set);
        EXPECT_EQ(r.exit, 2) << r.out;
        EXPECT_FALSE(fs::exists(out));
        const std::string value = c.set.substr(c.set.find('='));
        EXPECT_NE(r.err.find(c.set.substr(0, c.set.find('=')) + value), std::string::npos) << r.err;
        for (const std::string& part : c.message) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;

        const fs::path damaged = written(file, "damaged.biq", [&](BIC2& s) { setDirectly(s, c.set); });
        const CliResult found = check(damaged);
        EXPECT_EQ(found.exit, 1) << found.out;
        EXPECT_NE(found.out.find(c.finding + ": "), std::string::npos) << found.out;
    }
    // In range, and -1 where a field names none, the sets go through.
    const fs::path out = tmp / "fine.biq";
    const CliResult fine =
        vornCli("edit " + quote(file) + " --out " + quote(out) +
                    " --set 'BLDG[0].reqtech=-1' --set 'UNIT[0].PRTOID=1' --set 'SLOC[0].X=22,Y=0'",
                tmp);
    ASSERT_EQ(fine.exit, 0) << fine.err;
    EXPECT_EQ(check(out).exit, 0) << check(out).out;
}

TEST_F(CheckAndRefusals, EveryRealFileHasNoErrors) {
    size_t files = 0;
    for (const char* folder : {"scenarios", "saves", "rules", "expanded"})
        for (const auto& e : fs::directory_iterator(testdata / folder)) {
            SCOPED_TRACE(e.path().string());
            const CliResult r = check(e.path());
            EXPECT_EQ(r.exit, 0) << r.out << r.err;
            ++files;
        }
    EXPECT_GE(files, 20u);
}

// A value real files carry is a note: listed with --strict (and counted by its exit), marked in JSON.
// A missing GAME section of a Conquests map is an error.
TEST_F(CheckAndRefusals, NotesAndErrorsAreTold) {
    const fs::path file = testdata / "scenarios" / "Manhattan.biq";
    const fs::path noted = written(file, "noted.biq", [](BIC2& s) { s.WMAPS().Item(0).numCONT = -1; });
    const CliResult plain = check(noted);
    EXPECT_EQ(plain.exit, 0) << plain.out;
    EXPECT_EQ(plain.out.find("numCONT"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("1 note (--strict lists them)"), std::string::npos) << plain.out;
    const CliResult strict = check(noted, " --strict");
    EXPECT_EQ(strict.exit, 1);
    EXPECT_NE(strict.out.find("note: WMAP[0].numCONT: says -1"), std::string::npos) << strict.out;

    const fs::path broken = written(file, "broken.biq", [](BIC2& s) {
        s.WMAPS().Item(0).numCONT = -1;
        s.GAMES().makeAbsent();
    });
    const CliResult json = check(broken, " --json");
    EXPECT_EQ(json.exit, 1);
    const auto doc = nlohmann::json::parse(json.out);
    std::set<std::string> seen;
    for (const auto& f : doc["findings"])
        seen.insert(f["section"].get<std::string>() + " " + f["severity"].get<std::string>());
    EXPECT_EQ(seen, (std::set<std::string>{"GAME error", "WMAP note"})) << json.out;
}

// Saves: a reference out of range is refused at --set, a position only moves with X and Y together.
TEST_F(CheckAndRefusals, OutOfRangeSaveSetsAreRefused) {
    const fs::path file = testdata / "saves" / "unc-test.sav";
    const char* cases[][2] = {
        {"UNIT[0].PrototypeID=9999", "names no unit prototype (0 to "},
        {"UNIT[0].OwnerID=40", "player slot 40 is outside 0 to 31"},
        {"UNIT[0].ExperienceID=-2", "names no experience level (0 to "},
        {"LEAD[1].Government=-3", "names no government (0 to "},
        {"CITY[0].X=3", "X and Y are set together"},
        {"UNIT[0].Y=3", "X and Y are set together"},
    };
    for (const auto& [set, message] : cases) {
        SCOPED_TRACE(set);
        const fs::path out = tmp / "out.sav";
        const CliResult r = edit(file, out, set);
        EXPECT_EQ(r.exit, 2) << r.out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST_F(CheckAndRefusals, ACityMovesWithItsTileLinks) {
    const fs::path file = testdata / "saves" / "unc-test.sav";
    auto save = readSave(file);
    const SAVE_Map& map = save->Map();
    const auto& cities = save->Rest().Cities;
    ASSERT_GE(cities.size(), 2u);
    const int32_t x0 = cities[0].X(), y0 = cities[0].Y();
    // A free land tile and a water tile of the map.
    int32_t fx = -1, fy = -1, wx = -1, wy = -1;
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = y % 2; x < map.Width(); x += 2) {
            const SAVE_Map_Tile* t = map.getTileAt(x, y);
            if (isWaterTile(*save, x, y)) {
                wx = x, wy = y;
            } else if (fx < 0 && t->Part1.CITYonTILE == -1 && t->Part1.CLNYonTILE == -1) {
                fx = x, fy = y;
            }
        }
    ASSERT_GE(fx, 0);
    ASSERT_GE(wx, 0);

    const fs::path out = tmp / "moved.sav";
    const std::string to = "CITY[0].X=" + std::to_string(fx) + ",Y=" + std::to_string(fy);
    const CliResult r = edit(file, out, to);
    ASSERT_EQ(r.exit, 0) << r.err;
    auto moved = readSave(out);
    EXPECT_EQ(moved->City(0).X(), fx);
    EXPECT_EQ(moved->City(0).Y(), fy);
    EXPECT_EQ(moved->Map().getTileAt(x0, y0)->Part1.CITYonTILE, -1);
    EXPECT_EQ(moved->Map().getTileAt(fx, fy)->Part1.CITYonTILE, 0);
    const CliResult checked = check(out);
    EXPECT_EQ(checked.exit, 0) << checked.out;

    const std::string refused[][2] = {
        {"CITY[0].X=" + std::to_string(cities[1].X()) + ",Y=" + std::to_string(cities[1].Y()), "stands at"},
        {"CITY[0].X=" + std::to_string(fx + 1) + ",Y=" + std::to_string(fy), "x + y must be even"},
        {"CITY[0].Y=" + std::to_string(wy) + ",X=" + std::to_string(wx), "water"},
        {"CITY[0].X=" + std::to_string(map.Width() + 2) + ",Y=0", "is no tile of the"},
    };
    for (const auto& [set, message] : refused) {
        SCOPED_TRACE(set);
        const fs::path none = tmp / "none.sav";
        const CliResult no = edit(file, none, set);
        EXPECT_EQ(no.exit, 2);
        EXPECT_FALSE(fs::exists(none));
        EXPECT_NE(no.err.find(message), std::string::npos) << no.err;
    }
}

// One set of X and Y reaches an odd/odd tile from an even/even one; a land unit stays off water.
TEST_F(CheckAndRefusals, AUnitMovesByXAndYTogether) {
    const fs::path file = testdata / "saves" / "unc-test.sav";
    auto save = readSave(file);
    const SAVE_Map& map = save->Map();
    int32_t unit = -1, tx = -1, ty = -1, wx = -1, wy = -1;
    for (size_t i = 0; i < save->Rest().Units.size() && unit < 0; ++i) {
        const SAVE_Unit& u = save->Rest().Units[i];
        if (u.X % 2 == 0 && u.Y % 2 == 0 && u.LoadedOnUnit == -1 && isLandUnit(*save, u.PrototypeID))
            unit = int32_t(i);
    }
    ASSERT_GE(unit, 0);
    for (int32_t y = 1; y < map.Height(); y += 2)
        for (int32_t x = 1; x < map.Width(); x += 2) {
            if (!isWaterTile(*save, x, y) && tx < 0) tx = x, ty = y;
            if (isWaterTile(*save, x, y)) wx = x, wy = y;
        }
    ASSERT_GE(tx, 0);
    ASSERT_GE(wx, 0);
    const std::string u = "UNIT[" + std::to_string(unit) + "]";

    const fs::path out = tmp / "moved.sav";
    const CliResult r = edit(file, out, u + ".X=" + std::to_string(tx) + ",Y=" + std::to_string(ty));
    ASSERT_EQ(r.exit, 0) << r.err;
    auto moved = readSave(out);
    EXPECT_EQ(moved->Unit(unit).X, tx);
    EXPECT_EQ(moved->Unit(unit).Y, ty);
    EXPECT_EQ(check(out).exit, 0) << check(out).out;

    const fs::path none = tmp / "none.sav";
    const CliResult wet = edit(file, none, u + ".X=" + std::to_string(wx) + ",Y=" + std::to_string(wy));
    EXPECT_EQ(wet.exit, 2);
    EXPECT_FALSE(fs::exists(none));
    EXPECT_NE(wet.err.find("water"), std::string::npos) << wet.err;
}

}  // namespace
}  // namespace vorn

#endif

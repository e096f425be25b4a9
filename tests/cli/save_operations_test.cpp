// vorn-cli edit's operations on saved games beyond --set, run as a user runs them: units added,
// deleted and changed in batch, cities deleted, the map revealed, its fog reset, its huts removed,
// unit sight recalculated, a scenario's map imported; each result checks clean, a refused operation
// writes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/install_paths.h"
#include "ops/saveedit/save_edits.h"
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

// Every test here edits unc-test.sav by default through the real command and reads the result back
// in this process. The rules objects are built once per test, in SetUp.
class SaveOperations : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        // This is the file edit() reads. The huts test points it at other saves.
        save = *dir / "saves" / "unc-test.sav";
        rulesDir = " --rules-dir " + quote(*dir / "rules");
        // These are built in this order because each one takes the ones before it. The members are
        // declared in the same order, so rules is destroyed first.
        paths = std::make_unique<FixedInstallPaths>(*dir / "rules");
        files = std::make_unique<ScenarioFiles>(quiet, paths.get());
        rules = std::make_unique<CachedDefaultRules>(*files, paths.get());
    }
    // A failed parse is recorded as a test failure, but the SaveFile is still returned to the
    // caller.
    std::unique_ptr<SaveFile> read(const fs::path& p) {
        auto s = std::make_unique<SaveFile>(quiet, rules.get());
        EXPECT_TRUE(s->deserialize(test::readFileBytes(p), p.string())) << s->lastError;
        return s;
    }
    // The operations are appended as they are, so each caller quotes its own arguments, as the
    // shell would see them.
    CliResult edit(const std::string& ops, const fs::path& out) {
        return vornCli("edit " + quote(save) + " --out " + quote(out) + rulesDir + " " + ops, tmp);
    }
    // Runs `ops` into a new file, which must show what `shows` expects and check clean.
    void run(const std::string& name, const std::string& ops,
             const std::function<void(const SaveFile&)>& shows);

    fs::path save;
    std::string rulesDir;
    test::TempDir tmp;
    SilentDiagnostics quiet;
    std::unique_ptr<FixedInstallPaths> paths;
    std::unique_ptr<ScenarioFiles> files;
    std::unique_ptr<CachedDefaultRules> rules;
};

// Each case runs through run(): the edit must exit 0, the written save must satisfy the case's
// lambda, and check must find nothing.
TEST_F(SaveOperations, EachOperationWritesASaveThatChecksClean) {
    const auto original = read(save);
    const auto& units = original->Rest().Units;
    struct Case {
        const char* name;
        std::string ops;
        std::function<void(const SaveFile&)> shows;
    };
    const Case cases[] = {
        {"add unit", "--add-unit '1,3,10,12'",
         [&](const SaveFile& s) {
             // The added unit is appended after every existing unit, with the OWNER,PRTO,X,Y order
             // of '1,3,10,12'.
             ASSERT_EQ(s.Rest().Units.size(), units.size() + 1);
             const SAVE_Unit& u = s.Rest().Units.back();
             EXPECT_EQ(u.OwnerID, 1);
             EXPECT_EQ(u.PrototypeID, 3);
             EXPECT_EQ(u.X, 10);
             EXPECT_EQ(u.Y, 12);
             // The unit's race is not given on the command line; it is taken from its owner's
             // player.
             EXPECT_EQ(u.RaceID, original->Player(1)->RaceID);
         }},
        {"delete unit", "--delete-unit 5",
         [&](const SaveFile& s) {
             ASSERT_EQ(s.Rest().Units.size() + 1, units.size());
             // Deleting index 5 moves every later unit down by one, so the new [5] is the old [6].
             EXPECT_EQ(s.Rest().Units[5].ID, units[6].ID);
         }},
        {"delete city", "--delete-city 0",
         [&](const SaveFile& s) {
             ASSERT_EQ(s.Rest().Cities.size() + 1, original->Rest().Cities.size());
             EXPECT_EQ(s.Rest().Cities[0].ID(), original->Rest().Cities[1].ID());
         }},
        {"reveal map", "--reveal-map",
         [&](const SaveFile& s) {
             // Known to every player in the game; the bits of empty slots stay as they were.
             const uint32_t players = uint32_t(saveeditor::playerSlotsMask(*original));
             // An empty mask would make both checks below pass whatever the tiles hold.
             ASSERT_NE(players, 0u);
             ASSERT_EQ(s.Map().Tiles.size(), original->Map().Tiles.size());
             for (size_t i = 0; i < s.Map().Tiles.size(); ++i) {
                 const uint32_t now = uint32_t(s.Map().Tiles[i].Part4.KnownByMask);
                 ASSERT_EQ(now & players, players) << "tile " << i;
                 // With players = 0b0111 and an original tile mask of 0b1000, the tile must now
                 // hold 0b1111: every player bit is set and the other bits are kept.
                 ASSERT_EQ(now & ~players, uint32_t(original->Map().Tiles[i].Part4.KnownByMask) & ~players)
                     << "tile " << i;
             }
         }},
        {"reset fog", "--reveal-map --reset-fow",
         [](const SaveFile& s) {
             // The two operations run together, and afterwards SeenByRecconMask is zero on every
             // tile.
             for (const SAVE_Map_Tile& t : s.Map().Tiles) ASSERT_EQ(t.Part4.SeenByRecconMask, 0);
         }},
        {"unit given to another player", "--set 'UNIT[0].OwnerID=2'",
         [&](const SaveFile& s) {
             EXPECT_EQ(s.Rest().Units[0].OwnerID, 2);
             // The counters follow the list the check recounts.
             EXPECT_EQ(s.Player(2)->NumUnits, original->Player(2)->NumUnits + (units[0].OwnerID != 2));
         }},
        {"recalculate sight", "--recalculate-sight",
         [](const SaveFile& s) {
             // After the recalculation, each unit's own tile carries its owner's bit in
             // SeenByUnitsMask.
             for (const SAVE_Unit& u : s.Rest().Units)
                 ASSERT_TRUE((s.Map().getTileAt(u.X, u.Y)->SeenByUnitsMask() >> u.OwnerID) & 1) << u.ID;
         }},
        {"batch", "--batch 'OwnerID=1,Damage=0|1' 'Damage=2,Flags1.3=1' --batch '' 'ExperienceID=2'",
         [&](const SaveFile& s) {
             // Each --batch takes a filter and then settings. The first batch picks owner 1's
             // units with Damage 0 or 1, sets Damage 2 and sets bit 3 of Flags1, which is the
             // value 8. The empty filter of the second batch picks every unit. For example, an
             // owner-1 unit with Damage 1 and Flags1 0x01 ends with Damage 2, Flags1 0x09 and
             // ExperienceID 2.
             ASSERT_EQ(s.Rest().Units.size(), units.size());
             for (size_t i = 0; i < units.size(); ++i) {
                 const SAVE_Unit& u = s.Rest().Units[i];
                 const bool chosen = units[i].OwnerID == 1 && (units[i].Damage == 0 || units[i].Damage == 1);
                 ASSERT_EQ(u.Damage, chosen ? 2 : units[i].Damage) << i;
                 ASSERT_EQ(u.Flags1, chosen ? units[i].Flags1 | 8 : units[i].Flags1) << i;
                 ASSERT_EQ(u.ExperienceID, 2) << i;
             }
         }},
    };
    for (const Case& c : cases) run(c.name, c.ops, c.shows);
}

TEST_F(SaveOperations, NamedEditsOfPlayersCitiesAndTheGameTakeIndexesOrNames) {
    const auto original = read(save);
    // The lookup searches the save's effective section, so names come from the save's own rules.
    // If none matches, the test fails and -1 is returned.
    const auto index = [&](SectionId id, const std::string& name) {
        const BicSection* s = original->effectiveSection(id);
        for (int32_t i = 0; s && i < s->Count(); ++i)
            if (s->recordName(i) == name) return i;
        ADD_FAILURE() << "the rules have no " << name;
        return -1;
    };
    const auto slot = [&](const std::string& name) {
        // Player(i) is null for an empty slot, so all 32 slots can be scanned.
        for (int32_t i = 0; i < 32; ++i)
            if (original->Player(i) && original->Player(i)->GetName(0) == name) return i;
        ADD_FAILURE() << "no player " << name;
        return -1;
    };
    const int32_t england = slot("England"), celts = slot("Celts");
    const int32_t chivalry = index(SectionId::TECH, "Chivalry"),
                  bronze = index(SectionId::TECH, "Bronze Working");
    const int32_t palace = index(SectionId::BLDG, "Palace");
    const uint32_t bit = 1u << england;
    // The technologies known differ from the save's in `tech` alone, which `england` now knows or not.
    const auto onlyTech = [&](const SaveFile& s, int32_t tech, bool known) {
        // KnownTech holds one player mask per technology. The expected vector copies the original
        // and flips only England's bit in the one entry.
        std::vector<int32_t> expected = original->Game().KnownTech;
        const uint32_t mask = uint32_t(expected[size_t(tech)]);
        expected[size_t(tech)] = int32_t(known ? mask | bit : mask & ~bit);
        EXPECT_EQ(s.Game().KnownTech, expected);
    };
    // These preconditions make both edits real changes. An edit that changes nothing is refused
    // with exit 2, and run() would then fail.
    ASSERT_EQ(original->Game().KnownTech[size_t(chivalry)] & int32_t(bit), 0);
    ASSERT_NE(original->Game().KnownTech[size_t(bronze)] & int32_t(bit), 0);
    const std::string e = std::to_string(england), c = std::to_string(celts);
    // The technology is given by names and taken by indexes, so both forms are tried.
    run("give tech", "--give-tech 'England,Chivalry'",
        [&](const SaveFile& s) { onlyTech(s, chivalry, true); });
    run("take tech", "--take-tech '" + e + "," + std::to_string(bronze) + "'",
        [&](const SaveFile& s) { onlyTech(s, bronze, false); });
    // The same mix is used here. City 0 is London, and comparing every city to expected proves
    // that nothing else moved.
    run("building year and culture",
        "--building-year 'London,Palace,-2000' --building-culture '0," + std::to_string(palace) + ",55'",
        [&](const SaveFile& s) {
            std::vector<SAVE_City> expected = original->Rest().Cities;
            auto& entry = expected[0].BuildingInformation.Entries[size_t(palace)];
            entry.YearBuilt = -2000;
            entry.Culture = 55;
            EXPECT_TRUE(s.Rest().Cities == expected);
        });
    // The new war value is the opposite of the current one, so setting it always changes the save.
    const int war = original->Player(england)->WarStatus[size_t(celts)] ? 0 : 1;
    run("relations",
        "--set-relation 'England,Celts,war=" + std::to_string(war) + "' --set-relation '" + e + "," + c +
            ",WarWeariness=7'",
        [&](const SaveFile& s) {
            EXPECT_EQ(s.Player(england)->WarStatus[size_t(celts)], war);
            EXPECT_EQ(s.Player(england)->WarWeariness[size_t(celts)], 7);
            // Only England's side of the relation changes; the Celts' whole WarWeariness array
            // stays as it was.
            EXPECT_EQ(s.Player(celts)->WarWeariness, original->Player(celts)->WarWeariness);
        });
    run("game block", "--rule 19=1 --rule 0=0 --game-year -3000 --vp-limit 1234", [&](const SaveFile& s) {
        // Bit 19 is set and bit 0 cleared. For example, an original mask of 0x1 becomes 0x80000.
        EXPECT_EQ(uint32_t(s.Game().RulesMask), (uint32_t(original->Game().RulesMask) | (1u << 19)) & ~1u);
        EXPECT_EQ(s.Game().GameYear, -3000);
        EXPECT_EQ(s.Game().VictoryPointLimit, 1234);
    });
}

void SaveOperations::run(const std::string& name, const std::string& ops,
                         const std::function<void(const SaveFile&)>& shows) {
    SCOPED_TRACE(name);
    const fs::path out = tmp / "out.sav";
    // The file is removed first so that an earlier case's output cannot be read as this case's
    // result.
    fs::remove(out);
    const CliResult r = edit(ops, out);
    // A failed ASSERT returns from run() only; the calling test goes on to its next case.
    ASSERT_EQ(r.exit, 0) << r.err;
    shows(*read(out));
    const CliResult check = vornCli("check " + quote(out) + rulesDir, tmp);
    EXPECT_EQ(check.exit, 0) << check.out << check.err;
}

TEST_F(SaveOperations, RemovingHutsSaysHowManyAndNeverClaimsWhatItDidNotDo) {
    struct Case {
        const char* save;
        const char* says;
        bool changes;
    };
    // The Chinese edition's save, at its first turn, has 14; unc-test none, on the map or remembered.
    for (const Case& c : {Case{"20111102-005808.SAV", "removed 14 goody huts\n", true},
                          Case{"unc-test.sav", "no goody huts on the map\n", false}}) {
        SCOPED_TRACE(c.save);
        // The fixture's save is reassigned, and edit() and the diff below both use the new path.
        save = save.parent_path() / c.save;
        const fs::path out = tmp / "huts.sav";
        fs::remove(out);
        const CliResult r = edit("--remove-huts", out);
        // The message is printed even when the edit is refused.
        EXPECT_TRUE(r.out.starts_with(c.says)) << r.out;
        if (!c.changes) {
            // Nothing to do is said, and no file claims to be the result.
            EXPECT_EQ(r.exit, 2);
            EXPECT_NE(r.err.find("the operation changes nothing"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        ASSERT_EQ(r.exit, 0) << r.err;
        const auto written = read(out);
        // The written save must hold no goody hut on any tile.
        for (const SAVE_Map_Tile& t : written->Map().Tiles) ASSERT_FALSE(t.hasGoodyHut());
        const CliResult diff = vornCli("diff " + quote(save) + " " + quote(out) + rulesDir, tmp);
        EXPECT_NE(diff.out, "identical\n");
        EXPECT_EQ(vornCli("check " + quote(out) + rulesDir, tmp).exit, 0);
    }
}

TEST_F(SaveOperations, OnlyAnExplicitRecalculationChangesWhatUnitsSee) {
    const auto original = read(save);
    const fs::path out = tmp / "set.sav";
    ASSERT_EQ(edit("--set 'UNIT[0].OwnerID=2'", out).exit, 0);
    const auto written = read(out);
    for (size_t i = 0; i < written->Map().Tiles.size(); ++i)
        ASSERT_EQ(written->Map().Tiles[i].Part4, original->Map().Tiles[i].Part4) << "tile " << i;
    const CliResult r = edit("--recalculate-sight", tmp / "sight.sav");
    ASSERT_EQ(r.exit, 0) << r.err;
    // The pattern requires a nonzero count without a leading zero.
    EXPECT_TRUE(test::matches(r.out, "^unit sight recalculated: [1-9][0-9]* tiles changed\n")) << r.out;
}

TEST_F(SaveOperations, OperationsRunInTheOrderGiven) {
    // The unit added is the one deleted: the save would come out as it went in, which is said and
    // not written.
    const size_t count = read(save)->Rest().Units.size();
    const fs::path out = tmp / "same.sav";
    // The delete names the unit the add just created, so the two operations cancel out only when
    // they run in the order given.
    const CliResult r = edit("--add-unit '1,3,10,12' --delete-unit " + std::to_string(count), out);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("the operations change nothing"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // Added alone, it is there.
    ASSERT_EQ(edit("--add-unit '1,3,10,12'", out).exit, 0);
    EXPECT_EQ(read(out)->Rest().Units.size(), count + 1);
}

TEST_F(SaveOperations, ImportedMapOfTheSavesOwnExportLeavesItAsItWas) {
    const fs::path map = tmp / "map.biq";
    ASSERT_EQ(vornCli("export-map " + quote(save) + " " + quote(map) + rulesDir, tmp).exit, 0);
    const fs::path out = tmp / "imported.sav";
    const CliResult r = edit("--import-map " + quote(map), out);
    // Importing the save's own export changes nothing, so the edit is refused.
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("the operation changes nothing"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // The exported map carries no rules to take.
    const CliResult withRules = edit("--import-map " + quote(map) + " --with-rules", tmp / "rules.sav");
    EXPECT_EQ(withRules.exit, 2);
    EXPECT_NE(withRules.err.find("no complete rules"), std::string::npos) << withRules.err;
    EXPECT_FALSE(fs::exists(tmp / "rules.sav"));
}

TEST_F(SaveOperations, RefusedOperationsWriteNothingAndSayWhy) {
    struct Case {
        std::string ops;
        const char* says;
    };
    // Each of these must exit 2, give its reason, and write no file. One pairs a valid
    // --reveal-map with a bad delete, so a valid operation before a refused one still writes
    // nothing.
    const Case cases[] = {
        {"--add-unit '1,3'", "OWNER,PRTO,X,Y"},
        {"--add-unit '1,3,11,12'", "no tile"},
        {"--add-unit '30,3,10,12'", "not used"},
        {"--delete-unit 99999", "no unit 99999"},
        {"--delete-city x", "not a whole number"},
        {"--batch 'Owner=1' 'Damage=0'", "no field of the unit filter"},
        {"--batch 'OwnerID=1' ''", "no setting"},
        {"--batch 'OwnerID=1' 'X=9999'", "no tile"},
        {"--import-map " + quote(tmp / "none.biq"), "none.biq"},
        {"--reveal-map --delete-unit -1", "no unit -1"},
        {"--give-tech 'England'", "PLAYER,TECH"},
        {"--give-tech 'England,Warp Drive'", "no TECH named \"Warp Drive\""},
        {"--take-tech 'Atlantis,0'", "no player named \"Atlantis\""},
        {"--give-tech '40,0'", "no player slot 40"},
        {"--building-culture 'London,Palace,-1'", "cannot be -1"},
        {"--building-year 'London,Palace'", "CITY,BLDG,YEAR"},
        {"--set-relation 'England,Celts,Love=1'", "none of Contact"},
        {"--set-relation 'England,Celts,Spy=2'", "0 or 1"},
        {"--rule 19", "BIT=1"},
        {"--rule 40=1", "bits 0 to 31"},
        {"--game-year soon", "not a whole number"},
        {"--start-year 5", "base game"},
    };
    // Every case writes to the same path. It is never created, so each exists check holds for that
    // case alone.
    const fs::path out = tmp / "never.sav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        const CliResult r = edit(c.ops, out);
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace vorn

#endif

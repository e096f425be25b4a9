// The integrity check of a saved game: the players' real saves are sound, and a damage to any kind of
// reference or counter is found where it is.
#include <gtest/gtest.h>

#include <functional>

#include "savegame/save_check.h"
#include "savegame/save_file.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

// Each test starts with SetUp, which skips the test when the sample data directory is not found.
// Otherwise it builds the install paths, then the scenario files, then the cached default rules,
// in that order, because each later object is given a pointer or reference to the earlier ones.
// The members are declared in the same order, so they are destroyed in reverse and no object
// outlives what it points to.
class SaveCheck : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        paths = std::make_unique<FixedInstallPaths>(testdata / "rules");
        files = std::make_unique<ScenarioFiles>(quiet, paths.get());
        rules = std::make_unique<CachedDefaultRules>(*files, paths.get());
    }
    // Returns the save even when deserialize fails, reporting lastError through a non-fatal
    // expectation, so the test goes on and can report further failures.
    std::unique_ptr<SaveFile> read(const char* relative) {
        auto save = std::make_unique<SaveFile>(quiet, rules.get());
        StreamBuffer s;
        s.setBuffer(test::readFileBytes(testdata / relative));
        EXPECT_TRUE(save->deserialize(s)) << save->lastError;
        return save;
    }
    // Joins every finding's text, one per line, so a failed expectation shows the whole list
    // rather than just the fact that it was not empty.
    static std::string listed(const std::vector<Finding>& findings) {
        std::string text;
        for (const Finding& f : findings) text += f.text() + "\n";
        return text;
    }

    std::filesystem::path testdata;
    SilentDiagnostics quiet;
    std::unique_ptr<FixedInstallPaths> paths;
    std::unique_ptr<ScenarioFiles> files;
    std::unique_ptr<CachedDefaultRules> rules;
};

// Each sample save must give no finding at all, whether its rules are embedded or taken from the
// default rules.
TEST_F(SaveCheck, TheRealSavesAreSound) {
    // The Chinese edition's save brings its own rules; the others lean on the default ones in part.
    for (const char* file : {"saves/unc-test.sav", "expanded/COTM162.SAV", "saves/20111102-005808.SAV"}) {
        SCOPED_TRACE(file);
        auto save = read(file);
        const std::vector<Finding> findings = checkSave(*save);
        EXPECT_TRUE(findings.empty()) << listed(findings);
    }
}

TEST_F(SaveCheck, EachDamageIsFoundWhereItIs) {
    // change edits a freshly read save in place. expected is matched only as a prefix, so entries
    // ending in ": " pin down the field but not the wording of the finding.
    struct Damage {
        std::function<void(SaveFile&)> change;
        std::string expected;  // the start of the finding's text
    };
    // Several damages set an index to effectiveCount of its section, which is one past the last
    // valid index: with N prototypes, PrototypeID becomes N. CONTID is set to Continents.size()
    // and X to Width()+2 for the same reason. unc-test.sav holds 89 units, so raising UnitCount
    // expects "says 90".
    const Damage damages[] = {
        {[](SaveFile& s) { s.Unit(3).OwnerID = 40; }, "UNIT[3].OwnerID: player slot 40 is outside 0 to 31"},
        {[](SaveFile& s) { s.Unit(5).PrototypeID = s.effectiveCount(SectionId::PRTO); },
         "UNIT[5].PrototypeID: "},
        {[](SaveFile& s) { s.Unit(0).X = s.Map().Width() + 2; }, "UNIT[0].X, Y: "},
        {[](SaveFile& s) { s.Unit(1).LoadedOnUnit = 9999; }, "UNIT[1].LoadedOnUnit: unit ID 9999 is no unit"},
        {[](SaveFile& s) { s.Unit(2).ID = s.Unit(1).ID; }, "UNIT[2].ID: "},
        {[](SaveFile& s) { s.City(2).Part1.Owner = 20; }, "CITY[2].Owner: player slot 20 is not in use"},
        {[](SaveFile& s) { s.City(0).BuildingBuilt.setBit(s.effectiveCount(SectionId::BLDG), true); },
         "CITY[0].BuildingBuilt: "},
        {[](SaveFile& s) {
             // ConstructType is set first so that ConstructID is read as a building index, which
             // is then set one past the last building.
             s.City(1).Part1.ConstructType = kBuildBuilding;
             s.City(1).Part1.ConstructID = s.effectiveCount(SectionId::BLDG);
         },
         "CITY[1].ConstructID: "},
        {[](SaveFile& s) { s.City(0).Citizens.Citizen(0).Nationality = -2; },
         "CITY[0].Citizens.Nationality: "},
        {[](SaveFile& s) { s.Player(1)->Government = s.effectiveCount(SectionId::GOVT); },
         "LEAD[1].Government: "},
        {[](SaveFile& s) { s.Player(2)->Researching = s.effectiveCount(SectionId::TECH); },
         "LEAD[2].Researching: "},
        {[](SaveFile& s) { ++s.Player(1)->NumCities; }, "LEAD[1].NumCities: says "},
        {[](SaveFile& s) { s.Player(3)->PrototypeCount.pop_back(); }, "LEAD[3].PrototypeCount: holds "},
        {[](SaveFile& s) { ++s.Game().UnitCount; }, "GAME.UnitCount: says 90, the save holds 89 units"},
        {[](SaveFile& s) { s.Game().KnownTech.pop_back(); }, "GAME.KnownTech: holds "},
        {[](SaveFile& s) { s.Game().HumanPlayers |= 1 << 9; }, "GAME.HumanPlayers: names player slot 9"},
        {[](SaveFile& s) { s.Map().Tile(10).Part1.CONTID = int16_t(s.Map().Continents.size()); },
         "TILE[10].CONTID: "},
        {[](SaveFile& s) { s.Map().Tile(10).Part1.Resource = s.effectiveCount(SectionId::GOOD); },
         "TILE[10].Resource: "},
        {[](SaveFile& s) { s.Map().Tile(10).Part1.Border = 20; },
         "TILE[10].Border: player slot 20 is not in use"},
        {[](SaveFile& s) { s.Map().getTileAt(s.City(4).X(), s.City(4).Y())->Part1.CITYonTILE = -1; },
         "CITY[4].X, Y: its tile names city -1"},
        {[](SaveFile& s) { ++s.Map().Continent(0).Size; }, "CONT[0].Size: "},
        {[](SaveFile& s) { s.Colony(0).ControllingLeadID = 33; }, "CLNY[0].ControllingLeadID: "},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.expected);
        // The save is read anew for each damage, so damages never add up and each finding can be
        // traced to a single change.
        auto save = read("saves/unc-test.sav");
        d.change(*save);
        const std::vector<Finding> findings = checkSave(*save);
        bool found = false;
        // rfind(expected, 0) == 0 is true only when the text starts with expected. found stays
        // true once any finding matches, so other findings caused by the same damage are allowed.
        for (const Finding& f : findings) found |= f.text().rfind(d.expected, 0) == 0;
        EXPECT_TRUE(found) << listed(findings);
    }
}

}  // namespace
}  // namespace vorn

// Real saves of the players: read completely, written back byte for byte, and their maps exported as
// scenarios that the scenario reader reads back.
#include <gtest/gtest.h>

#include "savegame/save_handler.h"
#include "savegame/save_rest.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Facts expected of one sample save. ownRules tells whether the save embeds its own rules,
// usedSlots counts player slots with RaceID >= 0, and englandGold is the gold of slot 1.
struct RealSave {
    const char* name;
    const char* plainPath;  // the save's uncompressed bytes
    int32_t turn;
    int32_t width, height;
    size_t continents;
    int32_t units, cities;
    bool ownRules;
    int32_t usedSlots;
    int32_t englandGold;  // slot 1
};

// For example, unc-test is turn 258 with a 60 by 60 map, 17 continents, 89 units, 41 cities, no
// rules of its own, 5 used slots and 4557 gold.
const RealSave kSaves[] = {
    {"unc-test", "saves/unc-test.sav", 258, 60, 60, 17, 89, 41, false, 5, 4557},
    {"COTM162", "expanded/COTM162.SAV", 238, 100, 100, 36, 724, 118, true, 10, 930},
};

class RealSaves : public ::testing::TestWithParam<RealSave> {
protected:
    void SetUp() override {
        auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        paths = std::make_unique<FixedInstallPaths>(testdata / "rules");
        files = std::make_unique<ScenarioFiles>(quiet, paths.get());
        rules = std::make_unique<CachedDefaultRules>(*files, paths.get());
    }

    // Takes bytes rather than a path, so tests can also read back what they wrote. EOS checks that
    // parsing used every byte, so nothing after the last section goes unread.
    std::unique_ptr<SaveFile> read(const std::vector<uint8_t>& bytes) {
        auto save = std::make_unique<SaveFile>(quiet, rules.get());
        StreamBuffer s;
        s.setBuffer(bytes);
        EXPECT_TRUE(save->deserialize(s)) << save->lastError;
        EXPECT_TRUE(s.EOS());
        return save;
    }

    fs::path testdata;
    SilentDiagnostics quiet;
    std::unique_ptr<FixedInstallPaths> paths;
    std::unique_ptr<ScenarioFiles> files;
    std::unique_ptr<CachedDefaultRules> rules;
};

TEST_P(RealSaves, ReadCompletelyAndWriteBackIdentical) {
    const RealSave& r = GetParam();
    const std::vector<uint8_t> bytes = test::readFileBytes(testdata / r.plainPath);
    auto save = read(bytes);
    EXPECT_EQ(save->MajorVersion(), 24);
    EXPECT_EQ(save->MinorVersion(), 10);
    EXPECT_EQ(save->Game().TurnID, r.turn);
    EXPECT_EQ(save->Game().UnitCount, r.units);
    EXPECT_EQ(save->Game().CityCount, r.cities);
    EXPECT_EQ(save->Map().Width(), r.width);
    EXPECT_EQ(save->Map().Height(), r.height);
    // The tile count is width/2 times height: 60 by 60 gives 30*60 = 1800 tiles, and 100 by 100
    // gives 5000.
    EXPECT_EQ(save->Map().Tiles.size(), size_t(r.width / 2 * r.height));
    EXPECT_EQ(save->Map().Continents.size(), r.continents);
    EXPECT_EQ(save->Game().CitiesPerContinent.size(), r.continents);
    EXPECT_EQ(save->BICRules().TECHS().isValid(), r.ownRules);
    // The resource array follows the effective GOOD count, whether the save's own rules or the
    // default ones supply it.
    EXPECT_EQ(save->Map().ResourceOccurence.size(), size_t(save->effectiveCount(SectionId::GOOD)));
    // This is an ASSERT so that the checks on Rest do not run on a save whose players were not
    // read as records.
    ASSERT_TRUE(save->Tail().playersModelled()) << save->Tail().playersNotModelledReason();
    // Every section after the players is a record of the model: nothing is carried as bytes but the
    // area the game keeps before the palace views.
    ASSERT_TRUE(save->Tail().restRead());
    const SaveRest& rest = save->Rest();
    EXPECT_EQ(rest.Units.size(), size_t(r.units));
    EXPECT_EQ(rest.Cities.size(), size_t(r.cities));
    EXPECT_EQ(rest.PalaceViews.size(), 32u);
    EXPECT_GT(rest.Histograph.TurnCount(), 0);
    EXPECT_GT(rest.Replay.TurnCount(), 0);
    EXPECT_TRUE(rest.PEER.has_value());
    // The decisive check: writing the unchanged model reproduces the file byte for byte.
    EXPECT_EQ(save->bytes(), bytes);
}

TEST_P(RealSaves, PlayersAreRecordsThatAgreeWithTheGameBlock) {
    const RealSave& r = GetParam();
    auto save = read(test::readFileBytes(testdata / r.plainPath));
    ASSERT_TRUE(save->Tail().playersModelled()) << save->Tail().playersNotModelledReason();
    ASSERT_EQ(save->Tail().playerRecords().size(), 32u);
    int32_t used = 0, cities = 0, units = 0;
    for (int32_t slot = 0; slot < 32; ++slot) {
        const SAVE_Player& p = *save->Player(slot);
        EXPECT_EQ(p.ID, slot);
        // Each player record's header leaves exactly 688 bytes beyond the modelled fields.
        EXPECT_TRUE(p.RemainingHeader().size() == 688) << "slot " << slot;
        // A negative RaceID marks an unused slot. It must have no building counts, and it is left
        // out of every sum below.
        if (p.RaceID < 0) {
            EXPECT_TRUE(p.BuildingCount.empty());
            continue;
        }
        ++used;
        cities += p.NumCities;
        units += p.NumUnits;
        // The per-player arrays are sized by the effective rules counts, not by a fixed number.
        EXPECT_EQ(p.BuildingCount.size(), size_t(save->effectiveCount(SectionId::BLDG)));
        EXPECT_EQ(p.PrototypeCount.size(), size_t(save->effectiveCount(SectionId::PRTO)));
        EXPECT_EQ(p.TradeNetworkdata.size(), size_t(save->effectiveCount(SectionId::GOOD)));
        EXPECT_EQ(p.CitiesPerContinent.size(), size_t(p.NumContinents));
        EXPECT_EQ(p.UnitsPerStrategyOwned.size(), 32u);
    }
    // The players' own counts must add up to the game block's totals recorded in kSaves.
    EXPECT_EQ(used, r.usedSlots);
    EXPECT_EQ(cities, r.cities);
    EXPECT_EQ(units, r.units);
    const SAVE_Player& england = *save->Player(1);
    EXPECT_EQ(england.GetName(0), "England");
    EXPECT_EQ(england.GetName(4), "Elizabeth");
    EXPECT_EQ(england.Gold(), r.englandGold);
    ASSERT_TRUE(save->objects().players);
    EXPECT_EQ((*save->objects().players)[1].Gold, r.englandGold);
}

// The recount before writing gives back the counters the game wrote: the deal groups' sizes always,
// and units, cities, buildings, prototypes, strategies and armies wherever units and cities are
// records.
TEST_P(RealSaves, RecountBeforeWritingKeepsTheGamesOwnCounters) {
    // The first recount must leave the bytes unchanged, because the file already holds the game's
    // counters. The second shows that a recount of a recounted save changes nothing either.
    const RealSave& r = GetParam();
    const std::vector<uint8_t> bytes = test::readFileBytes(testdata / r.plainPath);
    auto save = read(bytes);
    save->UpdateCounters();
    EXPECT_EQ(save->bytes(), bytes);
    save->UpdateCounters();
    EXPECT_EQ(save->bytes(), bytes);
}

TEST_P(RealSaves, ChangedGoldIsWrittenAndReadBack) {
    const RealSave& r = GetParam();
    const std::vector<uint8_t> bytes = test::readFileBytes(testdata / r.plainPath);
    auto save = read(bytes);
    ASSERT_NE(save->Player(1), nullptr);
    // Only Gold1 is changed. Gold() is then expected to read back 1000 higher, for example 4557 +
    // 1000 = 5557 for unc-test.
    save->Player(1)->Gold1 += 1000;
    const std::vector<uint8_t> changed = save->bytes();
    ASSERT_EQ(changed.size(), bytes.size());
    size_t differing = 0;
    // Each differing byte adds true, that is 1. A change to one 4-byte Long can differ in one to
    // four bytes.
    for (size_t i = 0; i < bytes.size(); ++i) differing += bytes[i] != changed[i];
    EXPECT_GE(differing, 1u);
    EXPECT_LE(differing, 4u);  // the one Long, nothing else

    auto back = read(changed);
    ASSERT_NE(back->Player(1), nullptr);
    EXPECT_EQ(back->Player(1)->Gold(), r.englandGold + 1000);
    // Player 2 is compared with the edited save to show that the edit did not spill into a
    // neighbouring record.
    EXPECT_EQ(back->Player(2)->Gold(), save->Player(2)->Gold());
    EXPECT_EQ(back->bytes(), changed);
}

// The editor's way: add a unit, delete a city, change a player's gold, recount, write and read back.
TEST_P(RealSaves, EditsReadBackWithConsistentCounters) {
    const RealSave& r = GetParam();
    auto save = read(test::readFileBytes(testdata / r.plainPath));
    ASSERT_NE(save->Player(1), nullptr);
    // A copy of the last city, taken before DeleteCity(-1) removes it, so its ID and owner can
    // still be read afterwards.
    const SAVE_City deleted = save->City(r.cities - 1);
    const int32_t cityOwner = deleted.Owner();
    const int32_t ownerCities = save->Player(cityOwner)->NumCities;
    const int32_t englandUnits = save->Player(1)->NumUnits;

    // The new unit copies unit 0, which gives it a valid prototype. It is then moved to slot 1 and
    // onto city 0's tile.
    SAVE_Unit unit = save->Unit(0);
    unit.OwnerID = 1;
    unit.X = save->City(0).X();
    unit.Y = save->City(0).Y();
    // AddUnit must give the ID one past the last unit's ID and raise both the game count and the
    // owner's count at once, before any recount.
    const int32_t lastId = save->Unit(r.units - 1).ID;
    SAVE_Unit& added = save->AddUnit(unit);
    EXPECT_EQ(added.ID, lastId + 1);
    EXPECT_EQ(save->Game().UnitCount, r.units + 1);
    EXPECT_EQ(save->Player(1)->NumUnits, englandUnits + 1);
    ASSERT_TRUE(save->DeleteCity(-1));
    EXPECT_EQ(save->Game().CityCount, r.cities - 1);
    EXPECT_EQ(save->findCity(deleted.ID()), nullptr);
    save->Player(1)->Gold1 += 500;

    save->UpdateCounters();
    const std::vector<uint8_t> once = save->bytes();
    save->UpdateCounters();
    EXPECT_EQ(save->bytes(), once) << "a second recount changed the save";

    // The added unit comes back last, at index r.units, with the fields it was given.
    auto back = read(once);
    EXPECT_EQ(back->Game().UnitCount, r.units + 1);
    EXPECT_EQ(back->Game().CityCount, r.cities - 1);
    ASSERT_EQ(back->Rest().Units.size(), size_t(r.units + 1));
    const SAVE_Unit& readUnit = back->Unit(r.units);
    EXPECT_EQ(readUnit.ID, lastId + 1);
    EXPECT_EQ(readUnit.OwnerID, 1);
    EXPECT_EQ(readUnit.X, unit.X);
    EXPECT_EQ(readUnit.PrototypeID, unit.PrototypeID);
    EXPECT_EQ(back->findCity(deleted.ID()), nullptr);
    EXPECT_EQ(back->Player(1)->Gold(), r.englandGold + 500);
    EXPECT_EQ(back->Player(1)->NumUnits, englandUnits + 1);
    EXPECT_EQ(back->Player(cityOwner)->NumCities, ownerCities - 1);
    // Units and cities of the players add up to the game block's counts.
    int32_t units = 0, cities = 0;
    // Only used slots are summed, as in the players test.
    for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot) {
        if (back->Player(slot)->RaceID < 0) continue;
        units += back->Player(slot)->NumUnits;
        cities += back->Player(slot)->NumCities;
    }
    EXPECT_EQ(units, r.units + 1);
    EXPECT_EQ(cities, r.cities - 1);
    // Read back, the counters are what a recount gives.
    back->UpdateCounters();
    EXPECT_EQ(back->bytes(), once);
}

TEST_P(RealSaves, MapExportReadsBackAsAScenario) {
    const RealSave& r = GetParam();
    auto save = read(test::readFileBytes(testdata / r.plainPath));
    // The export is checked both without and with rules, and always with cities.
    for (bool withRules : {false, true}) {
        MapExportOptions o;
        o.withRules = withRules;
        o.cities = true;
        auto scenario = save->Map().ExportBIC(o);
        StreamBuffer written;
        scenario->serialize(written, quiet);
        StreamBuffer in;
        in.setBuffer(written.takeBuffer());
        BIC2 back;
        ASSERT_TRUE(back.deserialize(in, quiet)) << back.lastError;
        EXPECT_TRUE(back.hasMap());
        EXPECT_EQ(back.WMAPS().Item(0).Width, r.width);
        EXPECT_EQ(back.WMAPS().Item(0).Height, r.height);
        EXPECT_EQ(back.TILES().Count(), r.width / 2 * r.height);
        EXPECT_EQ(back.conts().Count(), int32_t(r.continents));
        for (int32_t i = 0; i < back.conts().Count(); ++i)
            EXPECT_EQ(back.conts().Item(i).Size, save->Map().Continent(i).Size);
        int64_t land = 0;
        for (int32_t i = 0; i < back.TILES().Count(); ++i) {
            EXPECT_EQ(back.TILES().Item(i).CONTID, save->Map().Tile(i).Part1.CONTID);
            // CONTID is used as an index into the exported continents, so each tile's value must
            // be in range. land counts the tiles whose continent has Class 1, and at least one
            // such tile must exist.
            land += back.conts().Item(back.TILES().Item(i).CONTID).Class == 1;
        }
        EXPECT_GT(land, 0);
        // The exported scenario carries buildings only when rules were asked for and the save has
        // rules of its own.
        EXPECT_EQ(back.BLDGS().isValid(), withRules && r.ownRules);
        // The cities come from the save's city records.
        ASSERT_EQ(back.CITIES().Count(), r.cities);
        for (int32_t i = 0; i < r.cities; ++i) {
            EXPECT_EQ(back.CITIES().Item(i).X, save->City(i).X());
            EXPECT_EQ(back.CITIES().Item(i).Name.StringValue(), save->City(i).Name());
        }
    }
}

TEST_P(RealSaves, LoadThroughTheHandlerFromTheFile) {
    const RealSave& r = GetParam();
    // The compressed original where there is one, read through decompression.
    fs::path path = testdata / (std::string(r.plainPath).find("expanded/") == 0
                                    ? "saves/" + fs::path(r.plainPath).filename().string()
                                    : std::string(r.plainPath));
    SaveHandler h(quiet, rules.get());
    // compressed is true exactly when the path was remapped. It is marked maybe_unused because,
    // when VORN_TEST_WITH_COMPANION is defined, nothing reads it.
    [[maybe_unused]] const bool compressed = path != testdata / r.plainPath;
#ifndef VORN_TEST_WITH_COMPANION
    if (compressed) GTEST_SKIP() << "this build does not decompress saves";
#endif
    ASSERT_TRUE(h.LoadSavedGame(path)) << h.lastError;
    // Whether or not the file was decompressed first, the loaded save must write back the bytes of
    // the plain file.
    EXPECT_EQ(h.CurrentSave->bytes(), test::readFileBytes(testdata / r.plainPath));
}

// Names each instance after its save. "unc-test" becomes UncTest because test names cannot hold a
// hyphen, and every other save is named COTM162.
INSTANTIATE_TEST_SUITE_P(Testdata, RealSaves, ::testing::ValuesIn(kSaves), [](const auto& info) {
    return std::string(info.param.name == std::string("unc-test") ? "UncTest" : "COTM162");
});

// Two saves read through one CachedDefaultRules must get the same default rules pointer, so the
// rules file is read once and shared between them.
TEST(RealSavesShareRules, DefaultRulesAreReadOncePerRun) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules rules(files, &paths);
    const std::vector<uint8_t> bytes = test::readFileBytes(testdata / "saves/unc-test.sav");
    SaveFile a(quiet, &rules), b(quiet, &rules);
    for (SaveFile* save : {&a, &b}) {
        StreamBuffer s;
        s.setBuffer(bytes);
        ASSERT_TRUE(save->deserialize(s));
    }
    ASSERT_NE(a.DefaultBICRules(), nullptr);
    EXPECT_EQ(a.DefaultBICRules(), b.DefaultBICRules());
}

}  // namespace
}  // namespace vorn

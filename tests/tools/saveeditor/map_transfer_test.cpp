// Map import into a real save from its own exported map (changed), map and scenario export, and the
// rollback of an edit that fails halfway.
#include <map>

#include "scenario/bic2.h"
#include "tests/tools/saveeditor/save_fixture.h"
#include "ops/saveedit/map_transfer.h"
#include "ops/saveedit/snapshot_edit.h"

namespace vorn::saveeditor::test {
namespace {

// The save's map as a scenario, with a few tiles changed: terrain of three land tiles, a resource
// taken from one tile and given to another.
std::unique_ptr<BIC2> changedExport(const SaveFile& save, bool withRules = false) {
    // Exports with empty SaveObjects, so the scenario carries only the map, plus the rules when
    // withRules is set.
    std::unique_ptr<BIC2> s = save.Map().ExportBIC(mapExportOptions(withRules), SaveObjects{});
    BIC_Tile& tiles = s->TILES();
    int changed = 0;
    // Stops after the third tile it changes, or at the end of the tiles if fewer than three
    // qualify.
    for (int32_t i = 0; i < tiles.Count() && changed < 3; ++i) {
        BIC_TileStructure& t = tiles.Item(i);
        // Only tiles whose continent has Class 1 are changed; every other tile keeps its exported
        // terrain.
        if (s->conts().Item(t.CONTID).Class != 1) continue;
        // A tile holding 0x22 becomes 0x11 and any other value becomes 0x22, so each chosen tile
        // always ends up different from the save.
        t.Terrain = uint8_t(t.Terrain == 0x22 ? 0x11 : 0x22);
        // Both terrain fields are set to the same byte because the test compares the save's Part1
        // and Part2 terrain against these two fields separately.
        t.ConquestsTerrain = t.Terrain;
        ++changed;
    }
    return s;
}

// A continent split off: the last land tile of continent `from` becomes a continent of its own.
void splitContinent(BIC2& s, int32_t from) {
    BIC_Tile& tiles = s.TILES();
    // Walks backwards, so it takes the tile with the highest index that lies on `from`.
    for (int32_t i = tiles.Count() - 1; i >= 0; --i)
        if (tiles.Item(i).CONTID == from) {
            // The new ID is the current continent count, which is the index the continent appended
            // below will get; with 5 continents the tile gets ID 5.
            tiles.Item(i).CONTID = int16_t(s.conts().Count());
            break;
        }
    BIC_ContinentStructure c;
    c.Class = s.conts().Item(from).Class;
    c.Size = 1;
    // One tile moves from `from` to the new continent, so the total of all sizes stays equal to
    // the tile count.
    s.conts().Item(from).Size -= 1;
    s.conts().Add(c);
    // The map's continent count in WMAPS is raised too, so it stays equal to the length of conts.
    s.WMAPS().Item(0).numCONT += 1;
}

// The last continent merged into the first one of its class.
void mergeLastContinent(BIC2& s) {
    const int32_t last = s.conts().Count() - 1;
    int32_t into = 0;
    while (s.conts().Item(into).Class != s.conts().Item(last).Class) ++into;
    ASSERT_LT(into, last);
    for (int32_t i = 0; i < s.TILES().Count(); ++i)
        if (s.TILES().Item(i).CONTID == last) s.TILES().Item(i).CONTID = int16_t(into);
    s.conts().Item(into).Size += s.conts().Item(last).Size;
    // Removing the final entry shifts no other index, so the remaining tiles' CONTIDs stay valid.
    s.conts().Remove(last);
}

TEST_F(RealSave, OwnMapImportedWithOtherContinentsReadsBackSound) {
    struct Case {
        const char* name;
        std::function<void(BIC2&)> change;
        // How much the continent count of the imported map differs from the save's own.
        int32_t continentsBy;
    };
    const Case cases[] = {
        {"one continent more", [](BIC2& s) { splitContinent(s, 1); }, 1},
        {"one continent less", [](BIC2& s) { mergeLastContinent(s); }, -1},
        {"same continents", [](BIC2&) {}, 0},
    };
    // Each case runs on every sample save, with the save opened anew for each pair.
    for (const char* name : kSamples)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            auto doc = open(name);
            ASSERT_NE(doc, nullptr);
            // A byte copy taken before the edit, so the undo at the end can be checked to give
            // back exactly these bytes.
            const std::vector<uint8_t> original = doc->bytes();
            std::unique_ptr<BIC2> scenario = changedExport(doc->model());
            c.change(*scenario);
            // For example, a save with 7 continents and the split case expects 8 after import.
            const int32_t continents = int32_t(doc->model().Map().Continents.size()) + c.continentsBy;
            ASSERT_EQ(scenario->conts().Count(), continents);
            // An empty refusal means the check accepts the scenario, which must hold before the
            // import is done.
            EXPECT_EQ(checkMapImport(doc->model(), *scenario).refusal, "");
            importMap(*doc, *scenario, {});
            // The edited bytes are parsed again from scratch, so the checks below see what the
            // file holds and not the in-memory model.
            const auto after = readBack(doc->bytes());
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(findings(*after), std::vector<std::string>{});
            EXPECT_EQ(int32_t(after->Map().Continents.size()), continents);
            EXPECT_EQ(after->Game().ContinentCount, continents);
            // Every used player slot of the 32 must carry a continent count and per-continent data
            // sized to the new count.
            for (int32_t slot = 0; slot < 32; ++slot)
                if (const SAVE_Player* p = after->Player(slot); p && p->used()) {
                    EXPECT_EQ(p->NumContinents, continents) << slot;
                    EXPECT_EQ(int32_t(p->CONTUnknownData1.size()), continents) << slot;
                }
            // Each tile's two terrains and its continent must match the scenario tile of the same
            // index.
            for (size_t i = 0; i < after->Map().Tiles.size(); ++i) {
                const BIC_TileStructure& from = scenario->TILES().Item(int32_t(i));
                const SAVE_Map_Tile& t = after->Map().Tiles[i];
                ASSERT_EQ(t.Part1.Terrain, from.Terrain) << i;
                ASSERT_EQ(t.Part2.Terrain, from.ConquestsTerrain) << i;
                ASSERT_EQ(t.Part1.CONTID, from.CONTID) << i;
            }
            // A single undo must undo the whole import, returning the bytes to the copy taken
            // above.
            doc->undo();
            EXPECT_TRUE(doc->bytes() == original);
        }
}

// Three tiles of the scenario differ from the save in their resource: one gives another resource
// where the save has one, one gives a resource where the save has none, one has none where the save
// has one. The answers to the three questions decide which of them the save takes; the map's counts
// of each resource follow its tiles.
TEST_F(RealSave, TheThreeResourceAnswersDecideWhichTilesTakeTheScenariosResource) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    const std::vector<SAVE_Map_Tile> tiles = doc->model().Map().Tiles;
    const std::vector<int32_t> occurrence = doc->model().Map().ResourceOccurence;
    const int32_t goods = doc->model().effectiveCount(SectionId::GOOD);
    ASSERT_GT(goods, 2);
    // own is the first tile with a resource, missing the second such tile, none the first tile
    // without one.
    int32_t own = -1, none = -1, missing = -1;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int32_t r = tiles[i].Part1.Resource;
        if (r >= 0 && own < 0)
            own = int32_t(i);
        else if (r >= 0 && missing < 0)
            missing = int32_t(i);
        else if (r < 0 && none < 0)
            none = int32_t(i);
    }
    ASSERT_TRUE(own >= 0 && none >= 0 && missing >= 0);
    const int32_t ownWas = tiles[size_t(own)].Part1.Resource,
                  missingWas = tiles[size_t(missing)].Part1.Resource;
    // other always differs from ownWas when there are at least two goods; with 5 goods and ownWas
    // 4, other is 0.
    const int32_t other = (ownWas + 1) % goods, given = 0;
    std::unique_ptr<BIC2> scenario = doc->model().Map().ExportBIC(mapExportOptions(false), SaveObjects{});
    // own gets a different resource, none gets resource 0, and missing loses its resource in the
    // scenario.
    scenario->TILES().Item(own).Resource = other;
    scenario->TILES().Item(none).Resource = given;
    scenario->TILES().Item(missing).Resource = -1;

    // Each case pairs the three answers with the resource the three tiles must hold afterwards.
    const struct {
        ResourceImport answers;
        int32_t own, none, missing;
    } cases[] = {
        {{false, false, false}, ownWas, -1, missingWas}, {{true, false, false}, ownWas, given, missingWas},
        {{true, true, false}, other, given, missingWas}, {{true, true, true}, other, given, -1},
        {{false, false, true}, ownWas, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answers.take) + std::to_string(c.answers.overOwn) +
                     std::to_string(c.answers.removeMissing));
        // Every case imports into the save as opened, since the undo at the end of the previous
        // case restored its bytes.
        importMap(*doc, *scenario, {.resources = c.answers});
        const auto after = readBack(doc->bytes());
        ASSERT_NE(after, nullptr);
        const auto& now = after->Map().Tiles;
        EXPECT_EQ(now[size_t(own)].Part1.Resource, c.own);
        EXPECT_EQ(now[size_t(none)].Part1.Resource, c.none);
        EXPECT_EQ(now[size_t(missing)].Part1.Resource, c.missing);
        // Each count moves by what its tiles gained and lost.
        std::vector<int32_t> moved = after->Map().ResourceOccurence;
        ASSERT_EQ(moved.size(), occurrence.size());
        // moved becomes the change of each count between the save as opened and after the import.
        for (size_t g = 0; g < moved.size(); ++g) moved[g] -= occurrence[g];
        std::vector<int32_t> expected(moved.size(), 0);
        // expected adds one for each resource a tile holds now and takes one for each it held
        // before; with all answers true, ownWas and missingWas drop by one while other and given
        // rise by one.
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i].Part1.Resource >= 0) ++expected[size_t(now[i].Part1.Resource)];
            if (tiles[i].Part1.Resource >= 0) --expected[size_t(tiles[i].Part1.Resource)];
        }
        EXPECT_EQ(moved, expected);
        EXPECT_EQ(findings(*after), std::vector<std::string>{});
        doc->undo();
        ASSERT_TRUE(doc->bytes() == original);
    }
}

// Each refused import must throw, leave no undo entry and keep the bytes unchanged.
TEST_F(RealSave, MapImportRefusesWhatDoesNotFitAndChangesNothing) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    struct Case {
        const char* name;
        std::function<void(BIC2&)> spoil;
        const char* says;
    };
    const Case cases[] = {
        {"other width", [](BIC2& s) { s.WMAPS().Item(0).Width += 2; }, "same size"},
        {"no map", [](BIC2& s) { s.RemoveMap(); }, "no map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BIC2> scenario = changedExport(doc->model());
        c.spoil(*scenario);
        // The refusal text only has to contain the given phrase; the full text is printed if it
        // does not.
        EXPECT_NE(checkMapImport(doc->model(), *scenario).refusal.find(c.says), std::string::npos)
            << checkMapImport(doc->model(), *scenario).refusal;
        EXPECT_THROW(importMap(*doc, *scenario, {}), edit::EditRefused);
        EXPECT_EQ(doc->undoStack().count(), 0u);
        EXPECT_TRUE(doc->bytes() == original);
    }
    // Rules asked for from a scenario that has none.
    std::unique_ptr<BIC2> scenario = changedExport(doc->model());
    // The scenario was exported without rules, so asking for rules must be refused.
    EXPECT_FALSE(checkMapImport(doc->model(), *scenario).hasRules);
    EXPECT_THROW(importMap(*doc, *scenario, {.withRules = true}), edit::EditRefused);
    EXPECT_TRUE(doc->bytes() == original);
}

TEST_F(RealSave, MapImportWithTheScenariosRulesReadsBackAndUndoes) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    // The true argument makes the export carry the rules, which the import then takes over.
    std::unique_ptr<BIC2> scenario = changedExport(doc->model(), true);
    ASSERT_TRUE(checkMapImport(doc->model(), *scenario).hasRules);
    importMap(*doc, *scenario, {.withRules = true});
    const auto after = readBack(doc->bytes());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(findings(*after), std::vector<std::string>{});
    doc->undo();
    EXPECT_TRUE(doc->bytes() == original);
}

// A scenario from before Conquests has no Conquests tile fields: the save's are derived from the
// base fields instead of being zeroed.
TEST_F(RealSave, MapFromAnOlderScenarioKeepsTheConquestsTerrain) {
    // Each sample's map is rewritten as a pre-Conquests scenario and imported.
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        std::unique_ptr<BIC2> scenario = changedExport(doc->model());
        // Version 3.8 marks the scenario as older than Conquests.
        scenario->Version().Item(0).MajorVersion = 3;
        scenario->Version().Item(0).MinorVersion = 8;
        // The older file has no marsh (9) or volcano (10), and numbers its water 9 to 11 (coast, sea,
        // ocean), two below Conquests: its tiles are the save's, marsh as grassland and volcano as
        // mountains.
        auto kept = [](int n) { return n == 9 ? 2 : n == 10 ? 6 : n; };
        auto older = [](int n) { return n >= 11 ? n - 2 : n; };
        std::vector<uint8_t> conquestsTerrain;
        int water = 0;
        for (int32_t i = 0; i < scenario->TILES().Count(); ++i) {
            BIC_TileStructure& t = scenario->TILES().Item(i);
            // The high nibble is the real terrain and the low nibble the base; 0xA1 gives real 6
            // and base 1, stored as 0x61 in both fields.
            const int real = kept(t.ConquestsTerrain >> 4), base = kept(t.ConquestsTerrain & 0x0F);
            conquestsTerrain.push_back(uint8_t(real << 4 | base));
            // For a tile 0xD0, real 13 is numbered 11 in the older file, so Terrain becomes 0xB0
            // while the expected Conquests terrain stays 0xD0.
            t.Terrain = uint8_t(older(real) << 4 | older(base));
            // Counts water tiles, so the run proves that the renumbering of water was actually
            // met.
            water += real >= 11;
            // All Conquests-only fields are zeroed, as an older file would have them.
            t.C3CBonuses = t.C3COverlays = 0;
            t.ConquestsTerrain = t.TILEUnknown5 = 0;
            t.TILEUnknown6 = 0;
        }
        ASSERT_GT(water, 0);
        // The save's tiles before the import, for the fields the import must leave as they were.
        const std::vector<SAVE_Map_Tile> was = doc->model().Map().Tiles;
        importMap(*doc, *scenario, {});
        const auto after = readBack(doc->bytes());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(findings(*after), std::vector<std::string>{});
        for (size_t i = 0; i < was.size(); ++i) {
            const SAVE_Map_Tile& t = after->Map().Tiles[i];
            const BIC_TileStructure& from = scenario->TILES().Item(int32_t(i));
            // The real terrain of the older file (both nibbles) in the Conquests numbering, where a
            // zeroing import would leave the save's tiles all desert and a copied one its sea marsh.
            ASSERT_EQ(t.Part2.Terrain, conquestsTerrain[i]) << i;
            // Conquests bonuses and overlays must come from the scenario's base fields, which were
            // left as exported.
            ASSERT_EQ(t.Part2.Bonuses, from.Bonuses) << i;
            ASSERT_EQ(t.Part2.Overlays, from.Overlays) << i;
            // The two unknown fields have no source in the scenario, so they must keep the save's
            // values.
            ASSERT_EQ(t.Part2.Unknown1, was[i].Part2.Unknown1) << i;
            ASSERT_EQ(t.Part2.Unknown2, was[i].Part2.Unknown2) << i;
        }
    }
}

TEST_F(RealSave, AnEditThatFailsHalfwayLeavesTheSaveAsItWas) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    // The edit covers the map, units and rules, changes one value in each of three areas, then
    // throws; all three changes must be rolled back.
    EXPECT_THROW(applyEdit(*doc, "half", kPartMap | kPartUnits | kPartRules,
                           [](SaveFile& s) {
                               s.Game().TurnLimit += 7;
                               s.Map().Tiles[0].Part1.Overlay ^= 1;
                               s.Rest().Units.pop_back();
                               throw edit::EditRefused("the rules cannot be taken over");
                           }),
                 edit::EditRefused);
    // A failed edit leaves no undo entry and does not mark the document dirty.
    EXPECT_EQ(doc->undoStack().count(), 0u);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_TRUE(doc->bytes() == original);
}

TEST_F(RealSave, StartingPositionsOfAFileReplaceThoseOfTheMap) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    std::string error;
    // Three CIV blocks: two give coordinates, the third gives none and is counted as without a
    // place.
    const auto cpf = readCpf(
        "@BEGIN CIV\r\nID=1\r\nCORDS=10,12\r\n@END CIV\r\n@BEGIN CIV\r\nID=2\r\nCORDS=31,7\r\n"
        "@END CIV\r\n@BEGIN CIV\r\nID=3\r\n@END CIV\r\n",
        quiet, error);
    ASSERT_TRUE(cpf) << error;
    const StartsLoaded loaded = loadStartPositions(*doc, *cpf);
    EXPECT_EQ(loaded.placed, 2);
    EXPECT_EQ(loaded.withoutPlace, 1);
    const SAVE_Map& m = doc->model().Map();
    for (size_t i = 0; i < m.Tiles.size(); ++i) {
        const int64_t at = int64_t(i);
        const bool start = at == m.TileAt(10, 12) || at == m.TileAt(31, 7);
        // Bit value 8 of Bonuses marks a starting position; it must be set in both tile parts on
        // exactly the two given tiles and nowhere else.
        ASSERT_EQ((m.Tiles[i].Part1.Bonuses & 8) != 0, start) << i;
        ASSERT_EQ((m.Tiles[i].Part2.Bonuses & 8) != 0, start) << i;
    }
    const auto after = readBack(doc->bytes());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(findings(*after), std::vector<std::string>{});
    // Loaded again with one of the two starts: the other one is taken off, and said so.
    const auto one = readCpf("@BEGIN CIV\r\nID=1\r\nCORDS=10,12\r\n@END CIV\r\n", quiet, error);
    ASSERT_TRUE(one) << error;
    // Loading a file again replaces the starts; the one at 31,7 is no longer listed, so it is
    // removed and counted.
    const StartsLoaded again = loadStartPositions(*doc, *one);
    EXPECT_EQ(again.placed, 1);
    EXPECT_EQ(again.removed, 1);
    EXPECT_EQ(again.withoutPlace, 0);
    // Each load was one undoable edit, so two undos restore the original bytes.
    doc->undo();
    doc->undo();
    EXPECT_TRUE(doc->bytes() == original);

    const auto off = readCpf("@BEGIN CIV\r\nID=1\r\nCORDS=11,12\r\n@END CIV\r\n", quiet, error);
    ASSERT_TRUE(off) << error;
    // A start at 11,12 is refused and the bytes stay unchanged.
    EXPECT_THROW(loadStartPositions(*doc, *off), edit::EditRefused);
    EXPECT_TRUE(doc->bytes() == original);
}

TEST(ScenarioExportOptions, UnchosenBoxesClearTheirBitsAndMissingBoxesCountAsChosen) {
    // The first argument of scenarioExportOptions is the set of boxes offered, the second those
    // chosen.
    const std::set<std::string> all = {"TFRM_ROAD",     "TFRM_RAILROAD",
                                       "TFRM_MINES",    "TFRM_IRRIGATION",
                                       "TFRM_FORTRESS", "TFRM_GOODYHUTS",
                                       "POLLUTION",     "TFRM_BARBCAMPS",
                                       "SLOC",          "BIC",
                                       "CITY",          "CLNY",
                                       "PTW_AIBS",      "PTW_RADT",
                                       "PTW_OUTP",      "PTW_VLOC",
                                       "LEAD",          "UNIT"};
    std::set<std::string> allButRoad = all;
    allButRoad.erase("TFRM_ROAD");
    const MapExportOptions noRoad = scenarioExportOptions(all, allButRoad);
    // Leaving out the road box clears only bit value 1 of the overlay mask.
    EXPECT_EQ(noRoad.overlayMask, int32_t(~1u));
    EXPECT_EQ(noRoad.bonusMask, -1);
    EXPECT_TRUE(noRoad.withRules && noRoad.cities && noRoad.units && noRoad.players);

    const MapExportOptions none = scenarioExportOptions(all, {});
    EXPECT_EQ(none.overlayMask, int32_t(0xFFFFFF00u));
    // With nothing chosen the low eight overlay bits are cleared and the bonus mask drops bit
    // value 8, the starting-position bit.
    EXPECT_EQ(none.bonusMask, int32_t(~8u));
    EXPECT_FALSE(none.withRules || none.cities || none.colonies || none.airbases || none.radarTowers ||
                 none.outposts || none.victoryLocations || none.players || none.units);

    // A window that offers only the unit box: everything else counts as chosen.
    const MapExportOptions onlyUnitBox = scenarioExportOptions({"UNIT"}, {});
    EXPECT_EQ(onlyUnitBox.overlayMask, -1);
    EXPECT_TRUE(onlyUnitBox.cities && onlyUnitBox.withRules);
    EXPECT_FALSE(onlyUnitBox.units);

    // A plain map export keeps every overlay and bonus bit but includes no rules, cities, units or
    // players.
    const MapExportOptions map = mapExportOptions(false);
    EXPECT_EQ(map.overlayMask, -1);
    EXPECT_EQ(map.bonusMask, -1);
    EXPECT_FALSE(map.withRules || map.cities || map.units || map.players);
}

TEST_F(RealSave, ExportWritesAScenarioAtomicallyAndKeepsTheReplacedFile) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(exportExtension(doc->model()), "BIQ");
    vorn::test::TempDir tmp;
    const fs::path target = tmp / "map.biq";
    // A file already at the target, whose bytes must be found in the backup afterwards.
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    vorn::test::writeFileBytes(target, old);
    std::string error;
    ASSERT_TRUE(
        exportScenario(doc->model(), scenarioExportOptions({"SLOC"}, {}), target, false, quiet, error))
        << error;
    bool ok = false;
    std::shared_ptr<BIC2> read = vorn::test::readScenario(vorn::test::readFileBytes(target), quiet, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(read->hasMap());
    EXPECT_EQ(read->TILES().Count(), int32_t(doc->model().Map().Tiles.size()));
    // Without starting locations chosen none is written and no tile keeps the bit.
    EXPECT_EQ(read->SLOCS().Count(), 0);
    // The starting-position bit (value 8) must be cleared on every written tile, not only the SLOC
    // entries dropped.
    for (int32_t i = 0; i < read->TILES().Count(); ++i) ASSERT_FALSE(read->TILES().Item(i).Bonuses & 8) << i;
    // The replaced file is kept beside the target with .BAK appended to its full name.
    EXPECT_EQ(vorn::test::readFileBytes(tmp / "map.biq.BAK"), old);

    // A target in a directory that does not exist makes the export return false and fill in the
    // error text.
    EXPECT_FALSE(exportScenario(doc->model(), mapExportOptions(false), tmp / "no" / "such" / "dir.biq", false,
                                quiet, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorn::saveeditor::test

// The map of a save as a scenario: tiles and masks, starting locations, cities, colonies, players,
// units, and that the result reads back as a scenario.
#include <gtest/gtest.h>

#include "savegame/save_file.h"
#include "tests/savegame/fixtures.h"

namespace vorn {
namespace {

class MapExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Twelve buildings are what the city test relies on: its third building byte covers
        // buildings 16 to 23, all past the end, so none of them may be exported.
        rules = test::makeRules(2, 12, 3);
        // The default rules are set before fillSave, which sizes the game's tech and wonder arrays
        // and the resource occurrences through effectiveCount; the three resources here give the
        // three occurrences expected later.
        save.setDefaultBICRules(rules);
        test::SaveShape shape;
        shape.width = 8;
        shape.height = 4;
        shape.continents = 2;
        test::fillSave(save, shape);
        // Two civilizations, so the players test expects two LEADS even though it passes four
        // players.
        save.Map().World.NumCivs = 2;
        // numCONT follows this count (1), while the exported continent list follows the two
        // Continents entries.
        save.Map().World.LandContinentCount = 1;
        save.Map().Continents[1].Class = 1;
        save.Map().Continents[1].Size = 7;
        for (SAVE_Map_Tile& t : save.Map().Tiles) {
            // Every tile gets the same bits, so one loop can check the masks: 0xFF with
            // overlayMask ~1 becomes 0xFE, 0x3FF becomes 0x3FE, and bonuses 0x7 with bonusMask 0x5
            // become 0x5.
            t.Part1.Overlay = 0xFF;
            // Border 5 reaches the scenario only when cities are exported; the first test expects
            // 0 and the cities test expects 5.
            t.Part1.Border = 5;
            t.Part2.Overlays = 0x3FF;
            t.Part2.Bonuses = 0x7;
        }
    }

    // Declared before save, which is built with it; members are initialized in declaration order.
    SilentDiagnostics quiet;
    std::shared_ptr<BIC2> rules;
    SaveFile save{quiet};
};

TEST_F(MapExport, MasksAndBordersOfTheTiles) {
    MapExportOptions o;
    o.overlayMask = ~1;
    o.bonusMask = 0x5;
    // Empty objects and no flags set, so every tile's city, colony and victory point stays -1.
    auto out = save.Map().ExportBIC(o, {});
    // An 8 by 4 map gives 16 tiles.
    ASSERT_EQ(out->TILES().Count(), 16);
    for (const BIC_TileStructure& t : out->TILES().items()) {
        EXPECT_EQ(t.Overlays, 0xFE);
        EXPECT_EQ(t.C3COverlays, 0x3FE);
        EXPECT_EQ(t.C3CBonuses, 0x5);
        EXPECT_EQ(t.Border, 0);  // no cities asked for
        EXPECT_EQ(t.CityID, -1);
        EXPECT_EQ(t.CLNYID, -1);
        EXPECT_EQ(t.VictoryPoint, -1);
    }
    // fillSave sets each tile's terrain to its own index, so tile 3 has terrain 3.
    EXPECT_EQ(out->TILES().Item(3).Terrain, 3);
    EXPECT_EQ(out->conts().Count(), 2);
    EXPECT_EQ(out->conts().Item(1).Size, 7);
    const BIC_WorldMapStructure& w = out->WMAPS().Item(0);
    EXPECT_EQ(w.Width, 8);
    EXPECT_EQ(w.Height, 4);
    EXPECT_EQ(w.numCONT, 1);
    EXPECT_EQ(w.NumResources, 3);
    // One occurrence per resource of the default rules, each the 3 that fillSave stores.
    EXPECT_EQ(w.ResourceOccurence, (std::vector<int32_t>{3, 3, 3}));
    EXPECT_EQ(out->header.StringValue(), "BICX");  // the default rules' magic
    // Without withRules no buildings section is carried over; compare the last test.
    EXPECT_FALSE(out->BLDGS().isValid());
}

TEST_F(MapExport, StartingLocationMarksBecomeStartingLocations) {
    // Bonus bit 8 in either tile part marks a starting location; the fixture's 0x7 never sets it,
    // so only these two tiles count.
    save.Map().getTileAt(5, 1)->Part1.Bonuses = 8;
    save.Map().getTileAt(2, 2)->Part2.Bonuses = 8;
    MapExportOptions o;
    auto out = save.Map().ExportBIC(o, {});
    ASSERT_EQ(out->SLOCS().Count(), 2);
    EXPECT_EQ(out->SLOCS().Item(0).X, 5);
    EXPECT_EQ(out->SLOCS().Item(0).Y, 1);
    EXPECT_EQ(out->SLOCS().Item(1).X, 2);
    EXPECT_EQ(out->SLOCS().Item(1).Y, 2);
    // With the mark masked away there is none.
    o.bonusMask = ~8;
    EXPECT_EQ(save.Map().ExportBIC(o, {})->SLOCS().Count(), 0);
}

TEST_F(MapExport, CitiesColoniesAndVictoryLocations) {
    SaveObjects objects;
    objects.players = std::vector<SavePlayerInfo>(3);
    (*objects.players)[1].CapitalCity = 11;
    objects.cities = std::vector<SaveCityInfo>(2);
    SaveCityInfo& a = (*objects.cities)[0];
    a.Name.setStringValue("Avalon");
    // Culture 150 is expected at border level 2 and size 9 at city level 1.
    a.ID = 11, a.Owner = 1, a.X = 2, a.Y = 2, a.OwnerCulture = 150, a.Size = 9;
    // Each entry holds 8 buildings: 0b101 gives buildings 0 and 2, and 0b10 in entry 1 gives
    // building 9, hence {0, 2, 9}.
    a.BuildingBuilt[0] = 0b101;
    a.BuildingBuilt[1] = 0b10;  // building 9
    a.BuildingBuilt[2] = 0xFF;  // beyond the rules' 12 buildings from 16 on
    SaveCityInfo& b = (*objects.cities)[1];
    b.ID = 12, b.Owner = 2, b.X = 5, b.Y = 3, b.Size = 2;
    objects.colonies = std::vector<SaveSiteInfo>{{0, 1, 1, 2}};
    // An airbase becomes a second colony with ImpType 1, on tile (3,1).
    objects.airbases = std::vector<SaveSiteInfo>{{0, 3, 1, 1}};
    objects.victoryLocations = std::vector<SaveSiteInfo>{{0, 6, 0, 0}};

    MapExportOptions o;
    o.cities = o.colonies = o.airbases = o.victoryLocations = true;
    auto out = save.Map().ExportBIC(o, objects);
    ASSERT_EQ(out->CITIES().Count(), 2);
    const BIC_CityStructure& c = out->CITIES().Item(0);
    EXPECT_EQ(c.Name.StringValue(), "Avalon");
    EXPECT_EQ(c.IsCapital, 1);
    EXPECT_EQ(out->CITIES().Item(1).IsCapital, 0);
    EXPECT_EQ(c.OwnerType, 3);
    EXPECT_EQ(c.Building, (std::vector<int32_t>{0, 2, 9}));
    EXPECT_EQ(c.NumberOfBuildings, 3);
    EXPECT_EQ(c.BorderLevel, 2);
    EXPECT_EQ(c.CityLevel, 1);
    // Each city's tile records the city's index in CITIES, not its save ID.
    EXPECT_EQ(out->TILES().Item(int32_t(save.Map().TileAt(2, 2))).CityID, 0);
    EXPECT_EQ(out->TILES().Item(int32_t(save.Map().TileAt(5, 3))).CityID, 1);
    EXPECT_EQ(out->TILES().Item(0).Border, 5);  // borders come with the cities

    ASSERT_EQ(out->CLNYS().Count(), 2);
    EXPECT_EQ(out->CLNYS().Item(0).ImpType, 0);
    EXPECT_EQ(out->CLNYS().Item(0).Owner, 2);
    EXPECT_EQ(out->CLNYS().Item(1).ImpType, 1);
    EXPECT_EQ(out->TILES().Item(int32_t(save.Map().TileAt(3, 1))).CLNYID, 1);
    EXPECT_EQ(out->TILES().Item(int32_t(save.Map().TileAt(6, 0))).VictoryPoint, 0);
}

TEST(CityExport, BorderAndCityLevels) {
    const std::array<int32_t, 2> caps = {6, 12};
    const std::pair<int32_t, int32_t> sizes[] = {{1, 0}, {6, 0}, {7, 1}, {12, 1}, {13, 2}};
    // With caps {6, 12}, sizes up to 6 give level 0, 7 to 12 give 1, and 13 gives 2.
    for (auto [size, level] : sizes) EXPECT_EQ(cityLevelFor(size, caps), level) << size;
    // Caps of zero give level 0 for any size.
    EXPECT_EQ(cityLevelFor(30, {0, 0}), 0);
    const std::pair<int32_t, int32_t> cultures[] = {{0, 0}, {9, 0}, {10, 1}, {999, 2}, {1000, 3}, {20000, 5}};
    // Levels step up at culture 10, somewhere from 10 to 999, and at 1000; 20000 reaches 5.
    for (auto [culture, level] : cultures) EXPECT_EQ(borderLevelFor(culture), level) << culture;
}

TEST_F(MapExport, PlayersAndUnits) {
    BIC2& own = save.BICRules();
    for (int i = 0; i < 3; ++i) own.PRTOS().Add({});
    own.PRTOS().Item(0).AIstrat = 0b100;
    own.PRTOS().Item(2).AIstrat = 0b1000;
    // A unit of prototype 2 is expected to export as PRTOID 0, the SameAs, with AIStrategy 3, the
    // index of the one bit set in 0b1000.
    own.PRTOS().Item(2).SameAs = 0;  // a strategy entry of prototype 0

    SaveObjects objects;
    objects.players = std::vector<SavePlayerInfo>(4);
    (*objects.players)[0].LeaderName.setStringValue("Barbarians");
    (*objects.players)[1].RaceID = 7;
    (*objects.players)[1].Gold = 250;
    objects.units = std::vector<SaveUnitInfo>{{1, 2, 2, 1, 2, 3}, {2, 4, 0, 1, 1, 0}};

    MapExportOptions o;
    o.players = o.units = true;
    auto out = save.Map().ExportBIC(o, objects);
    ASSERT_EQ(out->LEADS().Count(), 2);  // one per civilization of the map
    EXPECT_EQ(out->LEADS().Item(0).LeaderName.StringValue(), "Barbarians");
    EXPECT_EQ(out->LEADS().Item(1).Civ, 7);
    EXPECT_EQ(out->LEADS().Item(1).StartCash, 250);
    EXPECT_EQ(out->LEADS().Item(1).UseCustomCivData, 1);

    ASSERT_EQ(out->Units().Count(), 2);
    const BIC_UnitStructure& u = out->Units().Item(0);
    EXPECT_EQ(u.PRTOID, 0);
    EXPECT_EQ(u.AIStrategy, 3);
    EXPECT_EQ(u.ExpLevel, 3);
    EXPECT_EQ(u.Owner, 1);
    EXPECT_EQ(u.UNITUnknown1, 1);
    EXPECT_EQ(out->Units().Item(1).PRTOID, 1);
    // Prototype 1 has no strategy bits and exports as itself with strategy 0.
    EXPECT_EQ(out->Units().Item(1).AIStrategy, 0);
}

TEST_F(MapExport, WithRulesStartsFromTheSavesScenarioAndReadsBack) {
    // The save's own rules get one tech against the default rules' two, so a count of 1 shows the
    // export started from the save's scenario.
    save.BICRules().TECHS().Add({});
    save.BICRules().GAMES().Add({});
    // The game's rules mask is copied into the GAMES entry.
    save.Game().RulesMask = 0x1234;
    MapExportOptions o;
    o.withRules = true;
    auto out = save.Map().ExportBIC(o, {});
    EXPECT_EQ(out->TECHS().Count(), 1);
    ASSERT_EQ(out->GAMES().Count(), 1);
    EXPECT_EQ(out->GAMES().Item(0).Rules, 0x1234);

    StreamBuffer written;
    // Writes the scenario and parses it again, so the result must be a complete file and not just
    // filled-in structures.
    out->serialize(written, quiet);
    StreamBuffer in;
    in.setBuffer(written.takeBuffer());
    BIC2 back;
    ASSERT_TRUE(back.deserialize(in, quiet)) << back.lastError;
    EXPECT_EQ(back.WMAPS().Item(0).Width, 8);
    EXPECT_EQ(back.TILES().Count(), 16);
    EXPECT_EQ(back.conts().Count(), 2);
    EXPECT_TRUE(back.hasMap());
}

}  // namespace
}  // namespace vorn

// Maps of scenarios and saved games drawn where their tiles, owners and fog say: small scenarios built
// in the test for the owner rules and the older terrain numbering, the players' files for the rest.
#include <gtest/gtest.h>

#include <memory>

#include "mapimage/map_picture.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/bic2.h"
#include "tests/support/testdata.h"

namespace vorn::mapimage {
namespace {

namespace fs = std::filesystem;

// Returns the scenario even when deserialize fails. The failure is recorded with the reader's
// lastError, and the calling test goes on.
std::unique_ptr<BIC2> readScenario(const fs::path& path) {
    auto sc = std::make_unique<BIC2>();
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(path));
    // Reports go to SilentDiagnostics; only the return value and lastError are checked.
    SilentDiagnostics quiet;
    EXPECT_TRUE(sc->deserialize(s, quiet)) << path << ": " << sc->lastError;
    return sc;
}

// The pixel at a tile's centre and the one at the top of its diamond, clear of every marker.
struct TilePixels {
    Rgba centre, top;
};
TilePixels pixelsOf(const MapPicture& picture, const RgbaImage& image, int x, int y) {
    const TilePos c = picture.tileCentre({x, y});
    // The top pixel lies one left of centre and one scale up. For a tile centred on (4, 2) at
    // scale 2, that is (3, 0), in the diamond's two-pixel top row and clear of markers drawn at
    // the centre.
    return {image.pixel(c.x, c.y), image.pixel(c.x - 1, c.y - picture.scale())};
}

// A map of 8 x 4 with two civilizations, a player for each and cities of every owner type.
std::unique_ptr<BIC2> ownersScenario(FormatVersion version) {
    auto sc = std::make_unique<BIC2>();
    BIC_VersionStructure v;
    v.MajorVersion = version.major();
    v.MinorVersion = version.minor();
    // The version chosen decides where the terrain test writes its byte and which numbering is
    // read.
    sc->Version().Add(v);
    for (int colour : {5, 9}) {
        BIC_RaceStructure r;
        r.DefaultColor = colour;
        sc->RACES().Add(r);
    }
    // Both players belong to civilization 1 and have colour 17, but only custom sets
    // UseCustomCivData. The owner-type-3 cases therefore tell the player's own colour 17 from
    // civilization 1's colour 9.
    BIC_PlayerStructure custom, plain;
    custom.UseCustomCivData = 1;
    custom.Civ = 1;
    custom.Color = 17;
    plain.Civ = 1;
    plain.Color = 17;
    sc->LEADS().Add(custom);
    sc->LEADS().Add(plain);
    BIC_WorldMapStructure m;
    m.Width = 8;
    m.Height = 4;
    sc->WMAPS().Add(m);
    // setup() is called after the world map is added; the terrain test then relies on
    // TILES().Item(0) existing.
    sc->TILES().setup();
    return sc;
}

TEST(MapSource, OwnersColoursFollowTheOwnerType) {
    struct Case {
        int32_t ownerType, owner;
        uint8_t colour;
    };
    const Case cases[] = {
        {1, 40, 5},             // barbarians: the first civilization's colour, whatever the tribe
        {2, 1, 9},              // a civilization
        {3, 0, 17},             // a player with a colour of its own
        {3, 1, 9},              // a player with its civilization's colour
        {2, 7, kNeutralOwner},  // no such civilization
        {0, 0, kNeutralOwner},
    };
    auto sc = ownersScenario(kV12_08);
    // Case i is placed at (i % 4 * 2, i / 4 * 2), so case 5 lands at (2, 2). Every spot has x + y
    // even, which makes it a real tile.
    for (size_t i = 0; i < std::size(cases); ++i) {
        BIC_CityStructure c;
        c.OwnerType = cases[i].ownerType;
        c.Owner = cases[i].owner;
        c.X = int32_t(i % 4) * 2;
        c.Y = int32_t(i / 4) * 2;
        sc->CITIES().Add(c);
    }
    const MapSource map = MapSource::fromScenario(*sc);
    const MapPicture picture(map, 4, kCities);
    const RgbaImage image = picture.render();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const int x = int(i % 4) * 2, y = int(i / 4) * 2;
        EXPECT_EQ(map.cellAt(x, y)->city, cases[i].colour);
        // The cell's owner colour and the drawn centre pixel are both checked, so a mismatch shows
        // whether the map source or the picture is at fault.
        EXPECT_EQ(pixelsOf(picture, image, x, y).centre, ownerColour(cases[i].colour));
    }
}

TEST(MapSource, TerrainNumberingOfEveryEdition) {
    // Before Conquests the three waters were 9 to 11; the picture shows them as Conquests' 11 to 13.
    struct Case {
        FormatVersion version;
        uint8_t terrainByte;
        uint8_t shown;
    };
    const Case cases[] = {
        {kV3_08, 0x99, 11}, {kV11_18, 0xBB, 13}, {kV11_18, 0x72, 7},
        {kV12_08, 0x99, 9}, {kV12_08, 0xDD, 13}, {kV12_08, 0xF2, kNoTerrain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.text() + " " + std::to_string(c.terrainByte));
        auto sc = ownersScenario(c.version);
        BIC_TileStructure& t = sc->TILES().Item(0);
        (c.version >= kV12_00 ? t.ConquestsTerrain : t.Terrain) = c.terrainByte;
        const MapSource map = MapSource::fromScenario(*sc);
        EXPECT_EQ(map.cellAt(0, 0)->terrain, c.shown);
        const MapPicture picture(map, 2, 0);
        // No overlays are drawn, so the top pixel is the terrain colour of the number the map
        // source settled on.
        EXPECT_EQ(pixelsOf(picture, picture.render(), 0, 0).top, terrainColour(c.shown));
    }
}

TEST(MapSource, TheLargestScenarioShowsItsTerrainAndCities) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto sc = readScenario(testdata / "expanded/TETurkhan Test of Time (World Map & Cities).bix");
    const MapSource map = MapSource::fromScenario(*sc);
    ASSERT_EQ(map.width(), 256);
    EXPECT_TRUE(map.wrapsX());
    EXPECT_FALSE(map.wrapsY());
    const MapPicture picture(map, 3, kCities);
    const RgbaImage image = picture.render();
    // On the wrapping x axis the width is 256 * 2 * 3 with no extra half tile. The y axis does not
    // wrap, so the height is (height + 1) * 3, and 257 * 3 means the map is 256 tiles tall.
    EXPECT_EQ(image.width, 256 * 6);
    EXPECT_EQ(image.height, 257 * 3);
    // Known tiles: ocean in the corner (the file's old ocean, 11), forest at (17, 39).
    EXPECT_EQ(pixelsOf(picture, image, 0, 0).top, terrainColour(13));
    EXPECT_EQ(pixelsOf(picture, image, 17, 39).top, terrainColour(7));
    // Suez, the first city, belongs to Egypt, whose colour is 3; every city shows its owner's.
    EXPECT_EQ(pixelsOf(picture, image, 151, 87).centre, ownerColour(3));
    const BIC_Race& races = sc->RACES();
    for (const BIC_CityStructure& c : sc->CITIES().items()) {
        // Every city in this file has owner type 2, so its colour is that race's DefaultColor.
        ASSERT_EQ(c.OwnerType, 2);
        EXPECT_EQ(pixelsOf(picture, image, c.X, c.Y).centre,
                  ownerColour(uint8_t(races.Item(c.Owner).DefaultColor)))
            << c.Name.StringValue();
    }
}

TEST(MapSource, AMapWithoutRulesTakesOwnersFromTheDefaultRules) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto sc = readScenario(testdata / "scenarios/Custom Map Only with Units.biq");
    auto rules = readScenario(testdata / "rules/conquests.biq");
    ASSERT_EQ(sc->Units().Count(), 1);
    const BIC_UnitStructure& u = sc->Units().Item(0);
    ASSERT_EQ(u.OwnerType, 2);
    const uint8_t colour = uint8_t(rules->RACES().Item(u.Owner).DefaultColor);
    EXPECT_EQ(MapSource::fromScenario(*sc, rules.get()).cellAt(u.X, u.Y)->unit, colour);
    // Without the rules the unit's owner gets no colour and falls back to kNeutralOwner.
    EXPECT_EQ(MapSource::fromScenario(*sc).cellAt(u.X, u.Y)->unit, kNeutralOwner);
    // Resources take their kind from the rules too.
    const MapSource withRules = MapSource::fromScenario(*sc, rules.get());
    int luxuries = 0;
    for (const BIC_TileStructure& t : sc->TILES().items())
        luxuries += t.Resource >= 0 && rules->GOODS().Item(t.Resource).ResourceType == 1;
    int drawnLuxuries = 0;
    // Only real tiles are visited: on each row x starts at y % 2 and steps by 2.
    for (int y = 0; y < withRules.height(); ++y)
        for (int x = y % 2; x < withRules.width(); x += 2)
            drawnLuxuries += withRules.cellAt(x, y)->resource == ResourceKind::Luxury;
    // A count above zero keeps the equality below from passing with no luxuries at all.
    EXPECT_GT(luxuries, 0);
    EXPECT_EQ(drawnLuxuries, luxuries);
}

TEST(MapSource, SavesShowCitiesAndTheFogOfTheChosenPlayer) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    // Install paths are fixed to the test data's rules folder, and the default rules the save
    // needs are read through them.
    CachedDefaultRules rules(files, &paths);
    SaveFile save(quiet, &rules);
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(testdata / "saves/unc-test.sav"));
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;
    const SaveObjects objects = save.objects();
    ASSERT_TRUE(objects.players && objects.cities);

    constexpr int kEngland = 1;
    const MapSource all = MapSource::fromSave(save);
    // Without a player every tile is drawn as seen; with player 1, that player's fog applies.
    const MapSource fogged = MapSource::fromSave(save, kEngland);
    const MapPicture open(all, 4, kCities), fog(fogged, 4, kCities);
    const RgbaImage openImage = open.render(), fogImage = fog.render();
    int unknown = 0, known = 0, seen = 0;
    for (int64_t i = 0; i < int64_t(save.Map().Tiles.size()); ++i) {
        const int x = save.Map().TileX(i), y = save.Map().TileY(i);
        const SAVE_Map_Tile& t = save.Map().Tiles[size_t(i)];
        // A player's knowledge is one bit of each mask: 1u << 1 = 2 for player 1.
        const uint32_t bit = 1u << kEngland;
        // The terrain number is the high four bits of Part2.Terrain; for example, 0x2B gives 2.
        const Rgba colour = terrainColour(uint8_t(t.Part2.Terrain >> 4));
        Rgba expected = colour;
        if (!(uint32_t(t.KnownByMask()) & bit)) {
            expected = {0, 0, 0, 255};
            ++unknown;
        } else if (!(uint32_t(t.SeenByUnitsMask() | t.SeenByRecconMask() | t.SeenByCitiesMask()) & bit)) {
            for (int k = 0; k < 3; ++k) expected[size_t(k)] = uint8_t(expected[size_t(k)] / 2);
            ++known;
        } else {
            ++seen;
        }
        // The unfogged picture always shows the plain terrain colour at the top pixel.
        ASSERT_EQ(pixelsOf(open, openImage, x, y).top, colour) << x << "," << y;
        ASSERT_EQ(pixelsOf(fog, fogImage, x, y).top, expected) << x << "," << y;
    }
    // All three fog states must occur, or the comparisons above would not reach every branch.
    EXPECT_GT(unknown, 0);
    EXPECT_GT(known, 0);
    EXPECT_GT(seen, 0);
    // A city's colour is its owning player's Color in the save, indexed by c.Owner.
    for (const SaveCityInfo& c : *objects.cities)
        EXPECT_EQ(pixelsOf(open, openImage, c.X, c.Y).centre,
                  ownerColour(uint8_t((*objects.players)[size_t(c.Owner)].Color)))
            << c.Name.StringValue();

    EXPECT_THROW(MapSource::fromSave(save, 7), std::invalid_argument);  // an empty slot
    // Player 32 lies beyond the 32 bits of the masks used above and is refused as well.
    EXPECT_THROW(MapSource::fromSave(save, 32), std::invalid_argument);
}

}  // namespace
}  // namespace vorn::mapimage

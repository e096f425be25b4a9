#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scenario/check.h"
#include "tests/support/testdata.h"
#include "ops/mapconvert/map_converter.h"

namespace vorn::mapconvert {
namespace {

const char* const kBaseRules = "scenarios/Long Winded Changes v0.01 (BIC 2.05).bic";
const char* const kPtwRules = "expanded/TETurkhan Test of Time (World Map & Cities).bix";
const char* const kConquestsRules = "rules/conquests.biq";

// Old terrain types by letter; upper case carries a river.
int oldTypeOf(char c) {
    const std::string letters = "dpgfhmtisjo";  // desert .. ocean
    return int(letters.find(char(std::tolower(static_cast<unsigned char>(c)))));
}

// A map drawn as rows: the letter at (x, y) with x + y even is that tile; other places are ignored.
Civ2Map drawnMap(const std::vector<std::string>& rows, bool flat = true) {
    Civ2Map m;
    m.width = int32_t(rows[0].size());
    m.height = int32_t(rows.size());
    m.tileCount = m.width / 2 * m.height;
    m.flat = flat;
    m.startX.fill(kNoPosition);
    m.startY.fill(kNoPosition);
    for (int y = 0; y < m.height; ++y)
        for (int x = y % 2; x < m.width; x += 2) {
            const char c = rows[size_t(y)][size_t(x)];
            m.terrain.push_back(uint8_t(oldTypeOf(c) | (std::isupper(static_cast<unsigned char>(c)) ? 0x80 : 0)));
        }
    return m;
}

bool conquestsFile(const BIC2& s) {
    return s.formatVersion().major() >= 12;
}
int realOf(const BIC2& s, const BIC_TileStructure& t) {
    return (conquestsFile(s) ? t.ConquestsTerrain : t.Terrain) >> 4;
}
bool waterOf(const BIC2& s, int real) {
    return real >= (conquestsFile(s) ? 11 : 9);
}
const BIC_TileStructure& tileAt(BIC2& s, int x, int y) {
    return s.TILES().Item(y * (s.WMAPS().Item(0).Width / 2) + x / 2);
}

// The land and water bodies counted here by position: land joins all eight neighbours, water only
// the four diagonal ones. Sizes sorted, largest first, land and water apart.
struct BodyCount {
    std::vector<int> land, water;
};
BodyCount countBodies(BIC2& s) {
    const int w = s.WMAPS().Item(0).Width, h = s.WMAPS().Item(0).Height;
    const bool wrap = s.WMAPS().Item(0).flgMapFlags & 1;
    std::map<std::pair<int, int>, bool> seen;
    BodyCount out;
    for (int y = 0; y < h; ++y)
        for (int x = y % 2; x < w; x += 2) {
            if (seen[{x, y}]) continue;
            const bool land = !waterOf(s, realOf(s, tileAt(s, x, y)));
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[{x, y}] = true;
            int size = 0;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                ++size;
                std::vector<std::pair<int, int>> next = {{px + 1, py + 1}, {px - 1, py + 1}, {px + 1, py - 1}, {px - 1, py - 1}};
                if (land) next.insert(next.end(), {{px + 2, py}, {px - 2, py}, {px, py + 2}, {px, py - 2}});
                for (auto [nx, ny] : next) {
                    if (ny < 0 || ny >= h) continue;
                    if (wrap) nx = (nx + w) % w;
                    if (nx < 0 || nx >= w || seen[{nx, ny}]) continue;
                    if (!waterOf(s, realOf(s, tileAt(s, nx, ny))) != land) continue;
                    seen[{nx, ny}] = true;
                    todo.push_back({nx, ny});
                }
            }
            (land ? out.land : out.water).push_back(size);
        }
    std::sort(out.land.rbegin(), out.land.rend());
    std::sort(out.water.rbegin(), out.water.rend());
    return out;
}

// The continents as the file lists them, by class.
BodyCount listedBodies(BIC2& s) {
    BodyCount out;
    for (const BIC_ContinentStructure& c : s.conts().items()) (c.Class == 1 ? out.land : out.water).push_back(c.Size);
    return out;
}

std::vector<uint8_t> bytesOf(const BIC2& s) {
    SilentDiagnostics quiet;
    StreamBuffer b;
    s.serialize(b, quiet);
    return b.takeBuffer();
}

// The file as written, read back, and written again unchanged.
std::unique_ptr<BIC2> writtenAndReadBack(const BIC2& s) {
    const std::vector<uint8_t> bytes = bytesOf(s);
    SilentDiagnostics quiet;
    StreamBuffer b;
    b.setBuffer(bytes);
    auto back = std::make_unique<BIC2>();
    EXPECT_TRUE(back->deserialize(b, quiet));
    EXPECT_EQ(bytesOf(*back), bytes);
    return back;
}

ConversionOptions plainOptions() {
    ConversionOptions o;
    o.coastSize = 1;
    o.seaSize = 0;
    o.minSeaTiles = 0;
    o.minOceanTiles = 0;
    return o;
}

// An island with a one-tile island touching it only at a corner ((5,5) and (5,7)), and a second
// island holding two lakes that touch only at a corner ((11,9) and (11,11)).
const std::vector<std::string> kDrawn = {
    "o.o.o.o.o.o.o.o.o.o.",  // 0
    ".o.o.o.o.o.o.o.o.o.o",  // 1
    "o.o.d.p.g.o.o.o.o.o.",  // 2
    ".o.F.H.m.o.o.o.o.o.o",  // 3
    "o.o.t.I.s.o.o.o.o.o.",  // 4
    ".o.o.j.o.o.o.o.o.o.o",  // 5
    "o.o.o.o.o.o.o.o.o.o.",  // 6
    ".o.o.g.o.o.o.o.o.o.o",  // 7
    "o.o.o.o.g.g.g.g.g.o.",  // 8
    ".o.o.o.g.g.o.g.g.o.o",  // 9
    "o.o.o.o.g.g.g.g.g.o.",  // 10
    ".o.o.o.g.g.o.g.g.o.o",  // 11
    "o.o.o.o.g.g.g.g.g.o.",  // 12
    ".o.o.o.o.o.o.o.o.o.o",  // 13
    "o.o.o.o.o.o.o.o.o.o.",  // 14
    ".o.o.o.o.o.o.o.o.o.o",  // 15
};

struct Rules {
    TargetRules base, conquests;
};
const Rules& realRules(const std::filesystem::path& testdata) {
    static const Rules rules{readTargetRules(testdata / kBaseRules), readTargetRules(testdata / kConquestsRules)};
    return rules;
}

TEST(MapConverterTest, DrawnMapTerrainsRiversContinentsInBothNumberings) {
    VORN_REQUIRE_TESTDATA(testdata);
    const Civ2Map map = drawnMap(kDrawn);
    for (const TargetRules* target : {&realRules(testdata).base, &realRules(testdata).conquests}) {
        const bool conquests = target->rules->formatVersion().major() >= 12;
        SCOPED_TRACE(conquests ? "Conquests" : "base game");
        ConversionResult r = convertMap(map, nullptr, *target, false, plainOptions(), "drawn");
        BIC2& s = *r.scenario;
        EXPECT_TRUE(r.notes.empty());
        EXPECT_FALSE(s.TERRS().isValid()) << "a map-only file";
        EXPECT_EQ(s.WMAPS().Item(0).flgMapFlags & 1, 0) << "flat";

        // Old type -> terrain byte (real terrain high, base terrain low).
        const std::vector<std::tuple<int, int, uint8_t>> land = {
            {4, 2, 0x00}, {6, 2, 0x11}, {8, 2, 0x22},  // desert, plains, grassland
            {3, 3, 0x72}, {5, 3, 0x52}, {7, 3, 0x62},  // forest -> forest, hills, mountains
            {4, 4, 0x33}, {6, 4, 0x33},                // tundra and glacier -> tundra
            {8, 4, uint8_t(conquests ? 0x92 : 0x82)},  // swamp -> marsh, jungle before Conquests
            {5, 5, 0x82},                              // jungle
        };
        for (auto [x, y, byte] : land) {
            const BIC_TileStructure& t = tileAt(s, x, y);
            EXPECT_EQ(conquests ? t.ConquestsTerrain : t.Terrain, byte) << x << "," << y;
            if (conquests) {
                EXPECT_EQ(t.Terrain, 0);
            }
        }
        const uint8_t coast = conquests ? 0xBB : 0x99, ocean = conquests ? 0xDD : 0xBB;
        auto byteAt = [&](int x, int y) { return conquests ? tileAt(s, x, y).ConquestsTerrain : tileAt(s, x, y).Terrain; };
        EXPECT_EQ(byteAt(2, 2), coast) << "beside land";
        EXPECT_EQ(byteAt(10, 2), coast);
        EXPECT_EQ(byteAt(0, 0), ocean) << "far from land";
        EXPECT_EQ(byteAt(16, 4), ocean);
        EXPECT_EQ(byteAt(11, 9), coast) << "a lake";

        // Rivers join diagonal neighbours only: hills (5,3) and glacier (6,4) share an edge.
        EXPECT_EQ(r.riverTiles, 3);
        EXPECT_EQ(r.riverSystems, 2);
        EXPECT_EQ(tileAt(s, 5, 3).RiverCrossings, 0x08) << "hills: its south-east edge";
        EXPECT_EQ(tileAt(s, 6, 4).RiverCrossings, 0x80) << "glacier: its north-west edge";
        EXPECT_EQ(tileAt(s, 3, 3).RiverCrossings, 0) << "a river tile alone";

        // The two land areas touching at a corner are one; the two lakes touching at a corner are two.
        const BodyCount counted = countBodies(s);
        const BodyCount listed = listedBodies(s);
        EXPECT_EQ(listed.land, counted.land);
        EXPECT_EQ(listed.water, counted.water);
        EXPECT_EQ(counted.land, (std::vector<int>{23, 11}));
        EXPECT_EQ(counted.water.size(), 3u);
        EXPECT_EQ(s.WMAPS().Item(0).numCONT, 2);
        for (const BIC_TileStructure& t : s.TILES().items())
            EXPECT_EQ(waterOf(s, realOf(s, t)), s.conts().Item(t.CONTID).Class == 0);
        EXPECT_TRUE(checkScenario(s).empty());
        writtenAndReadBack(s);
    }
}

TEST(MapConverterTest, StartPositionsTakeTheCivilizationOfTheirLeadersLine) {
    VORN_REQUIRE_TESTDATA(testdata);
    Civ2Map map = drawnMap(kDrawn, false);
    map.startX[0] = 4, map.startY[0] = 2;    // Romans
    map.startX[1] = 8, map.startY[1] = 10;   // a people the target does not have
    map.startX[2] = 40, map.startY[2] = 2;   // off the map
    map.startX[3] = 3, map.startY[3] = kNoPosition;
    Civ2Rules old;
    old.leaders = {{"ROMANS", "Roman"}, {"Nobodies", "Nobody"}, {"Greeks", "Greek"}, {"Zulus", "Zulu"}};
    const TargetRules& target = realRules(testdata).conquests;
    ConversionResult r = convertMap(map, &old, target, true, plainOptions(), "starts");
    BIC2& s = *r.scenario;
    EXPECT_EQ(s.WMAPS().Item(0).flgMapFlags & 1, 1) << "a shape value of 0 is a round world";
    ASSERT_EQ(s.SLOCS().Count(), 2);
    const BIC_StartingLocationStructure& roman = s.SLOCS().Item(0);
    EXPECT_EQ(roman.X, 4);
    EXPECT_EQ(roman.Y, 2);
    ASSERT_EQ(roman.OwnerType, 2);
    EXPECT_EQ(s.RACES().Item(roman.Starter).Noun.StringValue(), "Romans");
    EXPECT_EQ(s.SLOCS().Item(1).OwnerType, 0);
    EXPECT_EQ(tileAt(s, 4, 2).C3CBonuses & 8, 8);
    EXPECT_EQ(r.startsWithCivilization, 1);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("(40, 2)"), std::string::npos);
    EXPECT_TRUE(checkScenario(s).empty());
    // Every people of the old rules but the Romans is told, with why it got no start.
    EXPECT_EQ(
        r.civilizationsWithoutStart,
        (std::vector<std::string>{
            "Nobodies: no civilization of the rules is named so; their start position belongs to no one",
            "Greeks: their start position is no tile of the map",
            "Zulus: the map has no start position for them"}));
}

TEST(MapConverterTest, WaterBodiesBySizeAndDistance) {
    VORN_REQUIRE_TESTDATA(testdata);
    // One land tile in an ocean: coast around it, then sea, then ocean.
    std::vector<std::string> rows(16, std::string(24, 'o'));
    rows[8][12] = 'g';
    const Civ2Map map = drawnMap(rows);
    const TargetRules& target = realRules(testdata).conquests;
    auto count = [](BIC2& s, int real) {
        return std::count_if(s.TILES().items().begin(), s.TILES().items().end(),
                             [&](const BIC_TileStructure& t) { return t.ConquestsTerrain >> 4 == real; });
    };
    struct Case {
        const char* what;
        int32_t coastSize, seaSize, minSea, minOcean;
        long coast, sea;  // the rest is ocean
    };
    // The diamond of radius 1 holds 4 + 2 + 2 tiles, of radius 2 the 24 within |dx| + |dy| <= 4.
    const std::vector<Case> cases = {
        {"coast only", 1, 0, 0, 0, 8, 0},
        {"wider coast", 2, 0, 0, 0, 24, 0},
        {"sea around the coast", 1, 1, 0, 0, 8, 16},
        {"too small for a sea: all coast", 1, 1, 500, 0, 191, 0},
        {"too small for an ocean: sea", 1, 0, 0, 500, 8, 183},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConversionOptions o = plainOptions();
        o.coastSize = c.coastSize, o.seaSize = c.seaSize, o.minSeaTiles = c.minSea, o.minOceanTiles = c.minOcean;
        ConversionResult r = convertMap(map, nullptr, target, false, o, "water");
        EXPECT_EQ(count(*r.scenario, 11), c.coast);
        EXPECT_EQ(count(*r.scenario, 12), c.sea);
        EXPECT_EQ(count(*r.scenario, 13), 191 - c.coast - c.sea);
    }
}

TEST(MapConverterTest, MoreBodiesThanTheContinentFieldHoldsAreRefused) {
    VORN_REQUIRE_TESTDATA(testdata);
    // Land on even rows, water on odd rows: every water tile is a body of its own. Larger than any
    // real map, so the guard is reached.
    Civ2Map map;
    map.width = 1000, map.height = 140, map.tileCount = 500 * 140, map.flat = true;
    map.startX.fill(kNoPosition);
    map.startY.fill(kNoPosition);
    for (int y = 0; y < map.height; ++y)
        for (int i = 0; i < 500; ++i) map.terrain.push_back(y % 2 ? 10 : 2);
    ConversionOptions o = plainOptions();
    o.coastSize = 0;
    try {
        convertMap(map, nullptr, realRules(testdata).conquests, false, o, "many");
        ADD_FAILURE() << "converted";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 32768"), std::string::npos) << e.what();
    }
}

TEST(MapConverterTest, StoredTableNamingMissingTerrainIsClampedWithANote) {
    VORN_REQUIRE_TESTDATA(testdata);
    ConversionOptions o = plainOptions();
    o.coastSize = 0;  // the desert's ocean stays ocean
    o.table[0] = 40;
    Civ2Rules old;
    old.terrainNames = {"Desert"};
    ConversionResult r = convertMap(drawnMap(kDrawn), &old, realRules(testdata).base, false, o, "clamped");
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("Desert"), std::string::npos);
    EXPECT_EQ(tileAt(*r.scenario, 4, 2).Terrain >> 4, 11) << "the last terrain of the base game";
}

// The first civilization whose adjective or noun is the leader line's adjective or noun, any case.
int firstCivilizationNamed(BIC2& s, const Civ2Leader& leader) {
    auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::vector<std::string> wanted = {lower(leader.noun), lower(leader.adjective)};
    for (int32_t c = 0; c < s.RACES().Count(); ++c)
        for (const std::string& name : {s.RACES().Item(c).Noun.StringValue(), s.RACES().Item(c).Adjective.StringValue()})
            if (!name.empty() && std::find(wanted.begin(), wanted.end(), lower(name)) != wanted.end()) return c;
    return -1;
}

// Every real map with every real rules file into each edition.
TEST(MapConverterTest, RealMapsIntoEachEdition) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::vector<std::pair<const char*, Edition>> targets = {
        {kBaseRules, Edition::BaseGame}, {kPtwRules, Edition::PlayTheWorld}, {kConquestsRules, Edition::Conquests}};
    for (const char* mapFile : {"NOVA_SMALL.MP", "Boudicca.mp"}) {
        const Civ2Map map = readCiv2MapFile(testdata / "civ2/maps" / mapFile);
        for (const char* rulesFile : {"RULES.TXT", "RulesToT.txt"}) {
            const Civ2Rules old = readCiv2RulesFile(testdata / "civ2/rules" / rulesFile);
            for (auto [targetFile, edition] : targets) {
                SCOPED_TRACE(std::string(mapFile) + " " + rulesFile + " " + editionName(edition));
                const TargetRules target = readTargetRules(testdata / targetFile);
                ASSERT_EQ(editionOf(target.rules->formatVersion()), edition);
                ConversionResult r = convertMap(map, &old, target, true, ConversionOptions{}, mapFile);
                EXPECT_TRUE(checkScenario(*r.scenario).empty());
                std::unique_ptr<BIC2> back = writtenAndReadBack(*r.scenario);
                BIC2& s = *back;
                EXPECT_EQ(s.formatVersion(), target.rules->formatVersion());
                EXPECT_EQ(s.WMAPS().Item(0).Width, map.width);
                EXPECT_EQ(s.WMAPS().Item(0).Height, map.height);
                EXPECT_EQ(s.TILES().Count(), map.tileCount);

                // Land keeps its old tiles one for one through the table; all water is the old ocean
                // (and the one unknown type of one map).
                const TerrainTable table = renumber(defaultTerrainTable(), {false}, numberingOf(s.formatVersion()),
                                                    r.notes);
                std::map<int, int> expected, got;
                int oldWater = 0, water = 0;
                for (size_t i = 0; i < map.terrain.size(); ++i) {
                    const int type = map.oldType(i);
                    if (type >= 10)
                        ++oldWater;
                    else
                        ++expected[table[size_t(type)]];
                    const int real = realOf(s, s.TILES().Item(int32_t(i)));
                    if (waterOf(s, real)) ++water; else ++got[real];
                }
                EXPECT_EQ(got, expected);
                EXPECT_EQ(water, oldWater);

                const BodyCount counted = countBodies(s);
                const BodyCount listed = listedBodies(s);
                EXPECT_EQ(listed.land, counted.land);
                EXPECT_EQ(listed.water, counted.water);
                EXPECT_EQ(s.WMAPS().Item(0).numCONT, int32_t(counted.land.size()));

                // Start positions where the map has them, each with its civilization.
                int starts = 0, matched = 0;
                for (int i = 0; i < kStartPositions; ++i) {
                    if (!map.hasStart(i)) continue;
                    ASSERT_LT(starts, s.SLOCS().Count());
                    const BIC_StartingLocationStructure& sl = s.SLOCS().Item(starts++);
                    EXPECT_EQ(sl.X, map.startX[size_t(i)]);
                    EXPECT_EQ(sl.Y, map.startY[size_t(i)]);
                    const int civ = firstCivilizationNamed(s, old.leaders[size_t(i)]);
                    EXPECT_EQ(sl.OwnerType, civ >= 0 ? 2 : 0) << "position " << i;
                    if (civ >= 0) {
                        EXPECT_EQ(sl.Starter, civ);
                    }
                    matched += civ >= 0;
                }
                EXPECT_EQ(s.SLOCS().Count(), starts);
                // Of the seven peoples with start positions the Babylonians and the Americans are
                // missing from the Play the World scenario's rules.
                if (map.hasStart(0)) {
                    EXPECT_EQ(matched, edition == Edition::PlayTheWorld ? 5 : 7);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorn::mapconvert

namespace vorn::mapconvert {
namespace {

// The summary counts tiles by terrain and continent class, names the world size from the rules a
// map-only file goes with, and says "Error" for one the rules lack.
TEST(MapSummaryTest, CountsAndNamesFromTheRulesOfAMapOnlyFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    const TargetRules target = readTargetRules(testdata / kConquestsRules);
    ConversionResult r = convertMap(drawnMap(kDrawn), nullptr, target, false, plainOptions(), "summary");
    BIC2& s = *r.scenario;
    MapSummary m = summarizeMap(s, target.rules.get());
    EXPECT_EQ(m.landTiles, 34);
    EXPECT_EQ(m.waterTiles, 160 - 34);
    EXPECT_EQ(m.continents, 2);
    ASSERT_EQ(m.terrains.size(), 14u);
    EXPECT_EQ(m.terrains[3].second, 2) << "tundra: tundra and glacier";
    EXPECT_EQ(m.terrains[8].second, 1) << "jungle";
    EXPECT_EQ(m.terrains[9].second, 1) << "marsh: swamp";
    EXPECT_EQ(m.resources.size(), size_t(target.rules->GOODS().Count()));
    EXPECT_EQ(summaryText(m, {"$1+$2=$3 $$ $9 [$6]", "", "$1 $2;"}).substr(0, 12), "34+126=160 $");
    EXPECT_NE(summaryText(m, {"[$6]", "", "$1 $2;"}).find("Tundra 2;"), std::string::npos);

    // One resource or terrain a line, whether its text ends the line or not (the language file
    // drops a trailing line break).
    for (const std::string entry : {"$1: $2", "$1: $2\n"}) {
        const std::string text = summaryText(m, {"$5|$6", entry, entry});
        const std::string terrains = text.substr(text.find('|') + 1);
        size_t lines = 0;
        for (size_t at = 0, end; (end = terrains.find('\n', at)) != std::string::npos;
             at = end + 1, ++lines) {
            ASSERT_LT(lines, m.terrains.size()) << entry;
            EXPECT_EQ(terrains.substr(at, end - at),
                      m.terrains[lines].first + ": " + std::to_string(m.terrains[lines].second))
                << entry;
        }
        EXPECT_EQ(lines, m.terrains.size()) << entry;
        EXPECT_NE(text.find("\n" + m.resources[1].first + ": "), std::string::npos) << entry;
    }

    s.WCHRS().Item(0).lWorldSize = target.rules->WSIZES().Count();
    EXPECT_EQ(summarizeMap(s, target.rules.get()).worldSize, "Error");
}

}  // namespace
}  // namespace vorn::mapconvert

// Civilizations, technologies, worker actions, terrains, world sizes and flavors.
#include <gtest/gtest.h>

#include <functional>

#include "scenario/bic2.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

using test::longAt;
using test::recordBytes;
using Entry = RecordingDiagnostics::Entry;

using test::putLongAt;
using test::tagAt;

// Builds a fixed-width text field of `size` bytes holding `value`, as the record name lists store
// it; for example, `text(24, "City0")` yields one 24-byte city-name slot.
ByteString text(int32_t size, const std::string& value) {
    ByteString b(size);
    b.setStringValue(value);
    return b;
}

// Sets each count next to its list so that the two agree: `makeRace(10, 5, 2)` gives 10 city names
// of 24 bytes, 5 leader names of 32 and 2 scientist names of 32. The remaining fields get distinct
// nonzero values so that a field lost or shifted on a round trip shows up.
BIC_RaceStructure makeRace(int cities, int leaders, int scientists) {
    BIC_RaceStructure r;
    r.NumCityNames = cities;
    for (int i = 0; i < cities; ++i) r.CityName.push_back(text(24, "City" + std::to_string(i)));
    r.NumLeaderNames = leaders;
    for (int i = 0; i < leaders; ++i) r.Leaders.push_back(text(32, "General" + std::to_string(i)));
    r.numScientificLeaders = scientists;
    for (int i = 0; i < scientists; ++i)
        r.szScientificLeaders.push_back(text(32, "Sage" + std::to_string(i)));
    r.Name.setStringValue("Rome");
    r.ID.setStringValue("RACE_ROMANS");
    r.ForwardLeaderAnimation[3].setStringValue("Art\\Flics\\Ce_D01.flc");
    r.ReverseLeaderAnimation[0].setStringValue("Art\\Flics\\Ce_02.flc");
    r.UniqueColor = 4;
    r.StartTech = {1, 2, -1, -1};
    r.Plural = 1;
    r.KingUnit = 7;
    r.Flavors = 0x22;
    r.DiplomacyTextIndex = 82;
    return r;
}

// Sizes the resource bit list first and then sets every fifth bit, so `makeTerrain(26)` sets bits
// 0, 5, 10, 15, 20 and 25, and `makeTerrain(10)` sets bits 0 and 5.
BIC_TerrainStructure makeTerrain(int resources) {
    BIC_TerrainStructure t;
    t.setNumResources(resources);
    for (int i = 0; i < resources; i += 5) t.Resource.setBit(i, true);
    t.Name.setStringValue("Grassland");
    t.ID.setStringValue("TERR_Grassland");
    t.Food = 2;
    t.pollutioneffect = 9;
    t.AllowCities = 1;
    t.AllowColonies = 1;
    t.Impassable = 2;
    t.AllowRadarTowers = 1;
    t.LMFood = 3;
    t.szLMName.setStringValue("Landmark");
    t.lDiseaseStrength = 40;
    return t;
}

// Keeps FlavorCount equal to the length of Relations, the count that the damage test later
// corrupts.
BIC_FlavorStructure makeFlavor(const std::string& name, std::vector<int32_t> relations) {
    BIC_FlavorStructure f;
    f.FlavorUnknown1 = 1;
    f.Name.setStringValue(name);
    f.FlavorCount = int32_t(relations.size());
    f.Relations = std::move(relations);
    return f;
}

// Gives flavor i one relation per flavor in the group, all equal to 7 * i; for example, in a group
// of 3, flavor 2 holds {14, 14, 14}.
BIC_FLAVStructure makeGroup(int flavors) {
    BIC_FLAVStructure g;
    for (int i = 0; i < flavors; ++i)
        g.Add(makeFlavor("Flavor" + std::to_string(i), std::vector<int32_t>(size_t(flavors), 7 * i)));
    return g;
}

// A scenario of the given version with one record or group in each of the six sections.
std::unique_ptr<BIC2> makeRules3(ScenarioVersion v) {
    // Scientific leaders and TECHUnknown1 are filled only from 12.00 on, matching what the round
    // trip expects to read back at older versions. The second flavor group is left empty to cover
    // a zero count.
    auto s = test::makeScenario(v.major(), v.minor());
    s->RACES().Add(makeRace(10, 5, v >= kV12_00 ? 2 : 0));
    BIC_TechnologyStructure tech;
    tech.Name.setStringValue("Bronze Working");
    tech.Cost = 8;
    tech.prerequisite = {3, -1, -1, -1};
    tech.TECHUnknown1 = v >= kV12_00 ? 5 : 0;
    s->TECHS().Add(tech);
    BIC_TerraformStructure work;
    work.Name.setStringValue("Mine");
    work.Resource = {1, 3};
    work.order.setStringValue("Build Mine");
    s->TFRMS().Add(work);
    s->TERRS().Add(makeTerrain(26));
    BIC_WorldSizeStructure size;
    size.Name.setStringValue("Huge");
    size.Width = 160;
    size.NumCivs = 16;
    s->WSIZES().Add(size);
    s->FLAVS().Add(makeGroup(3));
    s->FLAVS().Add(makeGroup(0));
    return s;
}

// Each expected length is the record's length field, which excludes its own 4 bytes, hence the `+
// 4` check on the vector size below.
TEST(Rules3Lengths, FollowTheListsAndTheVersion) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t length;
    };
    const BIC_RaceStructure race = makeRace(10, 5, 2);
    const BIC_RaceStructure oldRace = makeRace(10, 5, 0);
    // Race: 2368 fixed bytes, plus 24 per city name and 32 per leader name, plus 4 more at 11.19.
    // Terrain: 108 bytes plus the bit list rounded up to whole bytes, so 26 bits take 4 bytes and
    // 24 take 3, plus bytes that grow with the version.
    const Case cases[] = {
        {"RACE 12.08, 10 cities, 5 leaders, 2 scientists", recordBytes(race, kV12_08), 2852},
        {"RACE 11.19", recordBytes(oldRace, kV11_19), 2368 + 240 + 160 + 4},
        {"RACE 3.08", recordBytes(oldRace, kV3_08), 2368 + 240 + 160},
        {"RACE without names 2.05", recordBytes(BIC_RaceStructure{}, {2, 5}), 2368},
        {"TECH 11.19", recordBytes(BIC_TechnologyStructure{}, kV11_19), 104},
        {"TECH 12.08", recordBytes(BIC_TechnologyStructure{}, kV12_08), 112},
        {"TFRM", recordBytes(BIC_TerraformStructure{}, kV12_08), 112},
        {"TERR 26 resources 4.00", recordBytes(makeTerrain(26), kV4_00), 108 + 4},
        {"TERR 26 resources 4.01", recordBytes(makeTerrain(26), kV4_01), 108 + 4 + 2},
        {"TERR 26 resources 11.10", recordBytes(makeTerrain(26), kV11_10), 108 + 4 + 4},
        {"TERR 26 resources 11.18", recordBytes(makeTerrain(26), kV11_18), 108 + 4 + 8},
        {"TERR 26 resources 12.08", recordBytes(makeTerrain(26), kV12_08), 108 + 4 + 2 + 2 + 4 + 113},
        {"TERR 24 resources 12.08", recordBytes(makeTerrain(24), kV12_08), 108 + 3 + 121},
        {"TERR no resources 3.08", recordBytes(BIC_TerrainStructure{}, kV3_08), 108},
        {"WSIZ", recordBytes(BIC_WorldSizeStructure{}, kV12_08), 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(longAt(c.bytes, 0), c.length);
        EXPECT_EQ(c.bytes.size(), size_t(c.length) + 4);
    }
}

// Offsets count from the start of the record bytes, where the length field takes bytes 0 to 3.
TEST(Rules3Layout, ListsAndVersionFieldsSitWhereTheGameExpectsThem) {
    std::vector<uint8_t> race = recordBytes(makeRace(2, 1, 1), kV12_08);
    // The city-name count follows the length field, and the names start at byte 8, so City1 begins
    // 24 bytes later.
    EXPECT_EQ(longAt(race, 4), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&race[8 + 24])), "City1");
    // With 2 cities of 24 bytes the leader count sits at 8 + 48, and the leader names start 4
    // bytes further on.
    EXPECT_EQ(longAt(race, 8 + 48), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&race[12 + 48])), "General0");
    // The animations: four forward, then four reverse, 260 bytes each, after the six name fields.
    size_t anim = 12 + 48 + 32 + 32 + 24 + 32 + 40 * 3;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&race[anim + 3 * 260])), "Art\\Flics\\Ce_D01.flc");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&race[anim + 4 * 260])), "Art\\Flics\\Ce_02.flc");
    // At 12.08 the record ends with the scientist count and then the names, so with one scientist
    // the last 32 bytes are Sage0, the count is 4 bytes before them and DiplomacyTextIndex is 4
    // bytes before that.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&race[race.size() - 32])), "Sage0");
    EXPECT_EQ(longAt(race, race.size() - 36), 1) << "numScientificLeaders";
    EXPECT_EQ(longAt(race, race.size() - 40), 82) << "DiplomacyTextIndex";

    // The resource bit list: bit i in byte i / 8, least significant first, right after the count.
    std::vector<uint8_t> terr = recordBytes(makeTerrain(26), kV4_01);
    // The resource count sits right after the length, and the 26 bits packed 8 per byte fill the
    // next 4 bytes.
    EXPECT_EQ(longAt(terr, 4), 26);
    EXPECT_EQ(std::vector<uint8_t>(terr.begin() + 8, terr.begin() + 12),
              (std::vector<uint8_t>{0x21, 0x84, 0x10, 0x02}));
    // At 4.01 the record ends with pollutioneffect followed by two single bytes, the first of
    // which reads 1.
    EXPECT_EQ(longAt(terr, terr.size() - 6), 9) << "pollutioneffect, then the two 4.01 bytes";
    EXPECT_EQ(terr[terr.size() - 2], 1);
    // LMFood only exists in the 12.x layout; the offset walks from the length field past the
    // leading fields of a 26-resource terrain.
    EXPECT_EQ(longAt(recordBytes(makeTerrain(26), kV12_08), 4 + 4 + 4 + 64 + 40 + 8 + 4 + 1), 3) << "LMFood";
}

TEST(Rules3RoundTrip, EverySectionReadsBackAsWritten) {
    // The versions span the layout changes checked below: no extras at 2.05, the 4.01 terrain
    // bytes, the 11.x race and terrain fields and the 12.x lists.
    for (ScenarioVersion v : {ScenarioVersion{2, 5}, kV3_08, kV4_01, kV11_19, kV12_08}) {
        SCOPED_TRACE(v.text());
        const std::vector<uint8_t> bytes = test::bytesOf(*makeRules3(v));
        RecordingDiagnostics diag;
        bool ok = false;
        auto back = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok) << back->lastError;
        EXPECT_EQ(diag.count(Entry::LanguageError), 0);
        // The whole file must come back byte for byte, not just the fields checked afterwards.
        EXPECT_EQ(test::bytesOf(*back), bytes);

        const BIC_RaceStructure& race = back->RACES().Item(0);
        ASSERT_EQ(race.CityName.size(), 10u);
        EXPECT_EQ(race.CityName[9].StringValue(), "City9");
        EXPECT_EQ(race.Leaders.at(4).StringValue(), "General4");
        EXPECT_EQ(race.StartTech[1], 2);
        // Fields absent from an older layout are neither written nor read, so they come back as 0
        // or empty even though makeRules3 set them.
        EXPECT_EQ(race.KingUnit, v >= kV11_10 ? 7 : 0);
        EXPECT_EQ(race.DiplomacyTextIndex, v >= kV12_00 ? 82 : 0);
        EXPECT_EQ(race.szScientificLeaders.size(), v >= kV12_00 ? 2u : 0u);
        EXPECT_EQ(back->RACES().findID("RACE_ROMANS"), 0);

        EXPECT_EQ(back->TECHS().Item(0).prerequisite[0], 3);
        EXPECT_EQ(back->TFRMS().Item(0).order.StringValue(), "Build Mine");
        EXPECT_EQ(back->WSIZES().Item(0).Width, 160);

        const BIC_TerrainStructure& terr = back->TERRS().Item(0);
        EXPECT_EQ(terr.NumResources, 26);
        // Bit 25 was set by makeTerrain's step of 5 and bit 24 was not, so this checks the last
        // partial bit byte.
        EXPECT_TRUE(terr.Resource.isBitSet(25));
        EXPECT_FALSE(terr.Resource.isBitSet(24));
        EXPECT_EQ(terr.AllowCities, v > kV4_00 ? 1 : 0);
        EXPECT_EQ(terr.AllowRadarTowers, v >= kV11_18 ? 1 : 0);
        EXPECT_EQ(terr.szLMName.StringValue(), v >= kV12_00 ? "Landmark" : "");

        ASSERT_EQ(back->FLAVS().Count(), 2);
        // The empty second group must keep its count of 0 and not swallow bytes from anything
        // after it.
        EXPECT_EQ(back->FLAVS().Item(0).Count(), 3);
        EXPECT_EQ(back->FLAVS().Item(1).Count(), 0);
        if (v >= kV12_00) {
            // Flavor 2 was built with relations 7 * 2 = 14, one per flavor in its 3-flavor group.
            EXPECT_EQ(back->FLAVS().Item(0).Item(2).Relations, (std::vector<int32_t>{14, 14, 14}));
        }
    }
}

// Before 12.00 each group writes only its count, so two groups with flavors shrink to 4 + 4 + 4
// bytes after the tag.
TEST(Rules3Flavors, GroupsCarryNoLengthAndFlavorsExistOnlyFromConquestsOn) {
    for (ScenarioVersion v : {kV11_19, kV12_08}) {
        SCOPED_TRACE(v.text());
        auto s = test::makeScenario(v.major(), v.minor());
        BIC_FLAVStructure group;
        group.Add(makeFlavor("Science", {0, 10}));
        group.Add(makeFlavor("War", {10, 0}));
        s->FLAVS().Add(group);
        s->FLAVS().Add(BIC_FLAVStructure{});
        std::vector<uint8_t> bytes = test::bytesOf(*s);
        size_t at = tagAt(bytes, "FLAV");
        // At 12.08 each flavor is 272 bytes: 4 for FlavorUnknown1, 256 for the name, 4 for
        // FlavorCount and 4 per relation, here 2.
        bool conquests = v >= kV12_00;
        // Section: tag, 2 groups; group 1: count 2 and (from 12.0) two flavors of 4 + 256 + 4 + 2 x 4; group
        // 2: count 0.
        size_t sectionBytes = 8 + 4 + (conquests ? 2 * 272 : 0) + 4;
        EXPECT_EQ(bytes.size() - at, sectionBytes) << "FLAV is the last section written here";
        // The section's group count at at + 4, then the first group's flavor count at at + 8.
        EXPECT_EQ(longAt(bytes, at + 4), 2);
        EXPECT_EQ(longAt(bytes, at + 8), 2);
        if (conquests) {
            EXPECT_EQ(longAt(bytes, at + 12), 1) << "FlavorUnknown1 right after the group count";
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at + 16])), "Science");
            EXPECT_EQ(longAt(bytes, at + 16 + 256), 2) << "FlavorCount";
            // Science's relations are {0, 10}; the first relation sits at +4 past FlavorCount and
            // reads 0, and the second at +8 reads 10.
            EXPECT_EQ(longAt(bytes, at + 16 + 256 + 8), 10);
        }

        RecordingDiagnostics diag;
        bool ok = false;
        auto back = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(back->FLAVS().Count(), 2);
        const BIC_FLAVStructure& g = back->FLAVS().Item(0);
        EXPECT_EQ(g.Count(), 2) << "the group's count survives even where its flavors take no bytes";
        EXPECT_EQ(g.Flavors.size(), conquests ? 2u : 0u);
        if (conquests) {
            EXPECT_EQ(g.Item(1).Name.StringValue(), "War");
        }
        // Writing back must reproduce the bare count at 11.19 too, even with no flavors held.
        EXPECT_EQ(test::bytesOf(*back), bytes);
    }
}

TEST(Rules3Flavors, AddAndRemoveKeepTheGroupsCountInStep) {
    // The group starts as Flavor0, Flavor1, Flavor2; removing index 1 shifts Flavor2 down to index
    // 1.
    BIC_FLAVStructure g = makeGroup(3);
    g.Remove(1);
    EXPECT_EQ(g.Count(), 2);
    EXPECT_EQ(g.Item(1).Name.StringValue(), "Flavor2");
    // Only indexes 0 and 1 remain, so index 2 is out of range and the count stays 2.
    EXPECT_THROW(g.Remove(2), std::out_of_range);
    // An empty relation list is still a valid flavor, and it must survive writing and reading at
    // 12.08.
    g.Add(makeFlavor("Growth", {}));
    EXPECT_EQ(g.Count(), 3);
    auto s = test::makeScenario(12, 8);
    s->FLAVS().Add(g);
    bool ok = false;
    SilentDiagnostics quiet;
    auto back = test::readScenario(test::bytesOf(*s), quiet, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->FLAVS().Item(0).Item(2).Name.StringValue(), "Growth");
}

TEST(Rules3Race, ReadingCollectsTheUniqueColoursInUse) {
    struct Bit {
        int32_t color;
        uint32_t bit;
    };
    // Colors 0 to 31 map to 1 << color, a negative color maps to bit 31, and 32 or more maps to
    // every bit.
    for (Bit b : {Bit{0, 0x1}, Bit{5, 0x20}, Bit{30, 0x40000000}, Bit{31, 0x80000000}, Bit{-1, 0x80000000},
                  Bit{-7, 0x80000000}, Bit{32, 0xFFFFFFFF}, Bit{1000, 0xFFFFFFFF}})
        EXPECT_EQ(uniqueColorBit(b.color), b.bit) << b.color;

    auto s = test::makeScenario(12, 8);
    // The duplicate 3 must set its bit once, and -1 lands on bit 31 like color 31 would.
    for (int32_t color : {0, 3, 3, 30, -1}) {
        BIC_RaceStructure r;
        r.UniqueColor = color;
        s->RACES().Add(r);
    }
    EXPECT_EQ(s->RACES().UsedUniqueColors, 0u) << "only reading fills the mask";
    const std::vector<uint8_t> bytes = test::bytesOf(*s);
    SilentDiagnostics quiet;
    bool ok = false;
    auto back = test::readScenario(bytes, quiet, ok);
    ASSERT_TRUE(ok);
    // 0x1 | 0x8 | 0x40000000 | 0x80000000 gives 0xC0000009 for colors 0, 3, 30 and -1.
    EXPECT_EQ(back->RACES().UsedUniqueColors, 0xC0000009u);

    // A second read starts afresh.
    auto one = test::makeScenario(12, 8);
    BIC_RaceStructure r;
    r.UniqueColor = 2;
    one->RACES().Add(r);
    StreamBuffer again;
    again.setBuffer(test::bytesOf(*one));
    // Reading again into the same scenario must replace the mask, not OR into it: color 2 alone
    // gives 0x4.
    ASSERT_TRUE(back->deserialize(again, quiet));
    EXPECT_EQ(back->RACES().UsedUniqueColors, 0x4u);
}

TEST(Rules3Surplus, EachSectionReportsAnOverlongRecordItsOwnWay) {
    struct Case {
        const char* tag;
        std::function<void(BIC2&)> add;
        const char* logText;  // nullptr: through the language file's message
    };
    // Three extra bytes are appended to one record in each case; each case must report them as a
    // surplus of 3.
    std::vector<uint8_t> extra = {1, 2, 3};
    // RACE, TECH and TERR report through the language file's message, while TFRM and WSIZ log a
    // fixed text, so the cases carry either nullptr or that text.
    const Case cases[] = {
        {"RACE",
         [&](BIC2& s) {
             auto r = makeRace(1, 1, 1);
             r.surplus = extra;
             s.RACES().Add(r);
         },
         nullptr},
        {"TECH",
         [&](BIC2& s) {
             BIC_TechnologyStructure t;
             t.surplus = extra;
             s.TECHS().Add(t);
         },
         nullptr},
        {"TERR",
         [&](BIC2& s) {
             auto t = makeTerrain(9);
             t.surplus = extra;
             s.TERRS().Add(t);
         },
         nullptr},
        {"TFRM",
         [&](BIC2& s) {
             BIC_TerraformStructure t;
             t.surplus = extra;
             s.TFRMS().Add(t);
         },
         "BICGET: UNKNOWN LENGTH in TFRM section: 3"},
        {"WSIZ",
         [&](BIC2& s) {
             BIC_WorldSizeStructure w;
             w.surplus = extra;
             s.WSIZES().Add(w);
         },
         "BICGET: UNKNOWN LENGTH in WSIZ section: 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto s = test::makeScenario(12, 8);
        c.add(*s);
        s->FLAVS().Add(makeGroup(1));  // the next section is still found
        const std::vector<uint8_t> bytes = test::bytesOf(*s);
        RecordingDiagnostics diag;
        bool ok = false;
        auto back = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok);
        // The FLAV group appended after the damaged section must still be read, which shows the
        // reader skipped the surplus and stayed aligned.
        EXPECT_EQ(back->FLAVS().Count(), 1);
        EXPECT_EQ(test::bytesOf(*back), bytes) << "the surplus is written back";
        test::expectSurplusReport(diag, c.tag, 3, c.logText);
    }
}

// Adding goods grows every terrain's bit list, and swapping goods must update both the worker
// action's resource indexes and each terrain's bits.
TEST(Rules3References, ResourceSwapMovesWorkerActionResourcesAndTerrainBits) {
    auto s = test::makeScenario(12, 8);
    s->TERRS().Add(makeTerrain(0));
    for (int i = 0; i < 4; ++i) {
        BIC_GoodStructure g;
        g.Name.setStringValue("Good" + std::to_string(i));
        s->GOODS().Add(g);
    }
    BIC_TerrainStructure& terr = s->TERRS().Item(0);
    // makeTerrain(0) started with no bits; the four goods added afterwards give it four.
    ASSERT_EQ(terr.NumResources, 4) << "adding resources gives every terrain a bit for each";
    terr.Resource.setBit(1, true);
    BIC_TerraformStructure work;
    work.Resource = {1, 2};
    s->TFRMS().Add(work);

    // Swapping goods 1 and 3 turns the worker action's {1, 2} into {3, 2} and moves terrain bit 1
    // to bit 3; good 2 is untouched.
    s->GOODS().Swap(1, 3);
    EXPECT_EQ(s->TFRMS().Item(0).Resource, (std::array<int32_t, 2>{3, 2}));
    EXPECT_FALSE(terr.Resource.isBitSet(1));
    EXPECT_TRUE(terr.Resource.isBitSet(3));
}

TEST(Rules3References, TerrainResourceCountResizesAndKeepsTheBits) {
    // Growing from 10 to 17 bits keeps the old bits; 17 bits need 3 bytes, hence the 108 + 3 + 121
    // length.
    BIC_TerrainStructure t = makeTerrain(10);  // bits 0 and 5
    t.setNumResources(17);
    EXPECT_EQ(t.Resource.Size(), 17);
    EXPECT_TRUE(t.Resource.isBitSet(5));
    EXPECT_FALSE(t.Resource.isBitSet(16));
    EXPECT_EQ(longAt(recordBytes(t, kV12_08), 0), 108 + 3 + 121);
    // A negative count is clamped to 0, which drops the bit bytes from the record altogether.
    t.setNumResources(-4);
    EXPECT_EQ(t.NumResources, 0);
    EXPECT_EQ(longAt(recordBytes(t, kV12_08), 0), 108 + 121);
}

TEST(Rules3References, PrototypeSwapMovesTheKingUnit) {
    auto s = test::makeScenario(12, 8);
    for (int i = 0; i < 3; ++i) s->PRTOS().Add(BIC_PrototypeStructure{});
    // The kings point at prototypes 0, 2 and none, so swapping 0 and 2 exchanges the first two and
    // leaves -1 alone.
    for (int32_t king : {0, 2, -1}) {
        BIC_RaceStructure r;
        r.KingUnit = king;
        s->RACES().Add(r);
    }
    s->PRTOS().Swap(0, 2);
    EXPECT_EQ(s->RACES().Item(0).KingUnit, 2);
    EXPECT_EQ(s->RACES().Item(1).KingUnit, 0);
    EXPECT_EQ(s->RACES().Item(2).KingUnit, -1);
}

TEST(Rules3Damage, BadCountsAreFormatErrorsNeverACrash) {
    auto source = makeRules3(kV12_08);
    const std::vector<uint8_t> good = test::bytesOf(*source);
    // The section tag and record count take 8 bytes, so this points at the first race's length
    // field.
    const size_t race = tagAt(good, "RACE") + 8;  // the record's length field
    // The length, the city count and 10 city names of 24 bytes lead to the leader count.
    const size_t leaders = race + 8 + 10 * 24;
    // From the record's end, back over 2 scientist names of 32 bytes and their 4-byte count, gives
    // the scientist count.
    const size_t scientists = race + 4 + longAt(good, race) - 2 * 32 - 4;
    const size_t terr = tagAt(good, "TERR") + 8;
    const size_t flav = tagAt(good, "FLAV") + 8;  // the first group's count
    // Past the group count, FlavorUnknown1 and the 256-byte name lies the first flavor's
    // FlavorCount.
    const size_t relations = flav + 4 + 4 + 256;  // FlavorCount of its first flavor

    struct Damage {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Each case writes a count that is negative or larger than the bytes left, and the read must
    // throw FormatError rather than allocate or run past the buffer.
    const Damage damages[] = {
        {"RACE city names beyond the record", race + 4, 1000000},
        {"RACE negative city-name count", race + 4, -1},
        {"RACE leader names beyond the record", leaders, 0x7FFFFFFF},
        {"RACE scientific leaders beyond the record", scientists, 3},
        {"RACE negative scientific-leader count", scientists, -2},
        {"TERR resource bits beyond the record", terr + 4, 0x7FFFFFFF},
        {"TERR negative resource count", terr + 4, -8},
        {"FLAV group count beyond the file", flav, 50000},
        {"FLAV negative flavor count", flav, -1},
        {"FLAV relations beyond the file", relations, 0x40000000},
        {"FLAV negative relation count", relations, -3},
        {"FLAV section count beyond the file", flav - 4, 1000000},
        {"TECH record length beyond the section", tagAt(good, "TECH") + 8, 0x7FFFFFF0},
        {"WSIZ negative record count", tagAt(good, "WSIZ") + 4, -1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        // Only one 4-byte field changes per case, so everything else in the file stays valid.
        putLongAt(bytes, d.offset, d.value);
        StreamBuffer s;
        s.setBuffer(bytes);
        SilentDiagnostics quiet;
        BIC2 scenario;
        EXPECT_THROW(scenario.deserialize(s, quiet), FormatError);
    }

    std::vector<uint8_t> cut = good;
    // Cutting 6 bytes removes the end of a flavor group; with no length field, only the running
    // byte count can catch it.
    cut.resize(cut.size() - 6);  // inside the last flavor group, which has no length to bound it
    StreamBuffer s;
    s.setBuffer(cut);
    SilentDiagnostics quiet;
    BIC2 scenario;
    EXPECT_THROW(scenario.deserialize(s, quiet), FormatError);
}

// The players' files: every section of this kind reads without surplus and writes back byte for byte.
TEST(Rules3Conformance, RulesFilesReadCleanlyAndRoundTrip) {
    // The file is skipped when the test data is not available.
    VORN_REQUIRE_TESTDATA(testdata);
    struct File {
        std::filesystem::path path;
        int races, techs, tfrms, terrs, flavGroups;
    };
    // Each file gives the expected number of civilizations, technologies, worker actions, terrains
    // and flavor groups; the 2.05 file and the last one carry no flavor groups.
    const File files[] = {
        {testdata / "rules" / "conquests.biq", 32, 83, 13, 14, 1},
        {testdata / "scenarios" / "Custom Rules Only.biq", 32, 83, 13, 14, 1},
        {testdata / "scenarios" / "Custom Rules and Plyr Data.biq", 32, 83, 13, 14, 1},
        {testdata / "scenarios" / "Long Winded Changes v0.01 (BIC 2.05).bic", 17, 82, 9, 12, 0},
        {testdata / "expanded" / "James's Mod.biq", 32, 91, 13, 14, 1},
        {testdata / "expanded" / "TETurkhan Test of Time (World Map & Cities).bix", 32, 84, 12, 12, 0},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.path.filename().string());
        const std::vector<uint8_t> bytes = test::readFileBytes(f.path);
        RecordingDiagnostics diag;
        bool ok = false;
        auto s = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok) << s->lastError;
        EXPECT_EQ(diag.count(Entry::LanguageError), 0);
        // Any log line mentioning UNKNOWN LENGTH would mean a record with a surplus, which these
        // files must not have.
        for (const std::string& line : diag.logLines())
            EXPECT_EQ(line.find("UNKNOWN LENGTH"), std::string::npos) << line;
        EXPECT_EQ(s->RACES().Count(), f.races);
        EXPECT_EQ(s->TECHS().Count(), f.techs);
        EXPECT_EQ(s->TFRMS().Count(), f.tfrms);
        EXPECT_EQ(s->TERRS().Count(), f.terrs);
        EXPECT_EQ(s->WSIZES().Count(), 5);
        EXPECT_EQ(s->FLAVS().Count(), f.flavGroups);
        // The flavor section counts as valid only when it holds at least one group.
        EXPECT_EQ(s->FLAVS().isValid(), f.flavGroups > 0);
        // Each terrain's bit list must match the number of goods, the same rule the resource-swap
        // test relies on.
        for (const BIC_TerrainStructure& t : s->TERRS().items())
            EXPECT_EQ(t.NumResources, s->GOODS().Count()) << t.Name.StringValue();
        EXPECT_NE(s->RACES().UsedUniqueColors, 0u);
        EXPECT_EQ(test::bytesOf(*s), bytes);
    }
}

TEST(Rules3Conformance, ConquestsRulesHoldTheKnownCivilizationsAndFlavors) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::vector<uint8_t> bytes = test::readFileBytes(testdata / "rules" / "conquests.biq");
    SilentDiagnostics quiet;
    bool ok = false;
    auto s = test::readScenario(bytes, quiet, ok);
    ASSERT_TRUE(ok);
    // Index 1 is checked by name, and findID checks that RACE_EGYPTIANS resolves to index 2.
    const BIC_RaceStructure& romans = s->RACES().Item(1);
    EXPECT_EQ(romans.Name.StringValue(), "Rome");
    EXPECT_EQ(romans.Ruler.StringValue(), "Caesar");
    EXPECT_EQ(romans.CityName.size(), 44u);
    EXPECT_EQ(romans.Leaders.size(), 8u);
    ASSERT_EQ(romans.szScientificLeaders.size(), 5u);
    EXPECT_EQ(romans.szScientificLeaders[0].StringValue(), "Leonardo da Vinci");
    EXPECT_EQ(romans.ForwardLeaderAnimation[1].StringValue(), "Art\\Flics\\Ce_B01.flc");
    EXPECT_EQ(romans.ReverseLeaderAnimation[0].StringValue(), "Art\\Flics\\Ce_02.flc");
    EXPECT_EQ(s->findID("RACE_EGYPTIANS"), 2);

    const BIC_FLAVStructure& flavors = s->FLAVS().Item(0);
    ASSERT_EQ(flavors.Count(), 7);
    // Every flavor in the 7-flavor group holds FlavorCount 7, the same shape makeGroup builds.
    for (const BIC_FlavorStructure& f : flavors.Flavors) EXPECT_EQ(f.FlavorCount, 7) << f.Name.StringValue();
}

}  // namespace
}  // namespace vorn

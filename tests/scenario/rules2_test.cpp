// Resources, governments, general rules and unit prototypes.
#include <gtest/gtest.h>

#include <functional>
#include <map>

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

// Reads the NUL-terminated text starting at byte p; at() checks p, but the text must also end
// inside the buffer.
std::string textAt(const std::vector<uint8_t>& b, size_t p) {
    return std::string(reinterpret_cast<const char*>(&b.at(p)));
}

BIC_GoodStructure makeGood(const std::string& name) {
    BIC_GoodStructure g;
    g.Name.setStringValue(name);
    g.ID.setStringValue("GOOD_" + name);
    g.ResourceType = 2;
    g.prerequisite = 5;
    g.CommenceBonus = 1;
    return g;
}

// Relation i is {i % 2, 10 × i, -i}, so relation 1 is {1, 10, -1}, the values the layout test
// looks for. NumRelations is set from the same argument as the list, so the record length agrees
// with it.
BIC_GovernmentStructure makeGovt(int relations) {
    BIC_GovernmentStructure g;
    g.Name.setStringValue("Monarchy");
    g.ID.setStringValue("GOVT_MONARCHY");
    const char* male[] = {"Chief", "King", "Emperor", "Sovereign"};
    const char* female[] = {"Chieftess", "Queen", "Empress", "Sovereign Lady"};
    for (size_t i = 0; i < 4; ++i) {
        g.MaleTitle[i].setStringValue(male[i]);
        g.FemaleTitle[i].setStringValue(female[i]);
    }
    g.SpyLevel = 3;
    g.NumRelations = relations;
    for (int i = 0; i < relations; ++i) g.Relations.push_back({i % 2, 10 * i, -i});
    g.WarWeariness = 2;
    g.xenophobic = 1;
    g.forceResettle = 1;
    return g;
}

// Space-ship parts are 1..parts and culture levels are named "Level 0", "Level 1" and so on. Both
// counts come from the same arguments as their lists.
BIC_RulesStructure makeRules(int parts, int levels) {
    BIC_RulesStructure r;
    r.CityLevelName[2].setStringValue("Metropolis");
    r.numSpaceShipParts = parts;
    for (int i = 0; i < parts; ++i) r.SpaceShipPartsNeeded.push_back(i + 1);
    r.AdvancedBarbarian = 5;
    r.ResourceThatReplacesHuts = 3;
    r.FreeUnit = {1, 2};
    r.FortifiedDefenseBonus = 25;
    r.NumCultureLevels = levels;
    for (int i = 0; i < levels; ++i) {
        RuleCultureLevel level;
        level.Name.setStringValue("Level " + std::to_string(i));
        r.CultureLevels.push_back(level);
    }
    r.CuntureExpansionRate = 7;
    r.BorderFactor = 4;
    r.MinResearchTime = 4;
    r.FlagUnit = 3;
    r.UpgradeCost = 3;
    return r;
}

// -1 marks an unused unit or resource reference. A sameAs of -1 makes a primary entry; any other
// value makes a strategy entry of that unit.
BIC_PrototypeStructure makeUnit(const std::string& name, int32_t sameAs = -1) {
    BIC_PrototypeStructure p;
    p.Name.setStringValue(name);
    p.ID.setStringValue("PRTO_" + name);
    p.SameAs = sameAs;
    p.upgradeto = -1;
    p.EnslaveResults = -1;
    p.Resource = {-1, -1, -1};
    p.attack = 3;
    p.HPBonus = 1;
    return p;
}

// Each count is taken from its list's size, so the lists and their counts agree.
BIC_PrototypeStructure withLists(BIC_PrototypeStructure p, std::vector<int32_t> prto,
                                 std::vector<int32_t> stealth, std::vector<int32_t> bldg) {
    p.numPRTOTelepads = int32_t(prto.size());
    p.PRTOTelepads = std::move(prto);
    p.numStealthTargets = int32_t(stealth.size());
    p.StealthTargets = std::move(stealth);
    p.numBLDGTelepads = int32_t(bldg.size());
    p.BLDGTelepads = std::move(bldg);
    return p;
}

// A scenario of the given version with records in the four sections, lists filled as the version has them.
std::unique_ptr<BIC2> makeRules2(ScenarioVersion v) {
    auto s = test::makeScenario(v.major(), v.minor());
    s->GOODS().Add(makeGood("Horses"));
    s->GOODS().Add(makeGood("Iron"));
    // Two governments with two relations each give one relation per government, the agreement the
    // real-file test also expects.
    s->GOVTS().Add(makeGovt(2));
    s->GOVTS().Add(makeGovt(2));
    BIC_PrototypeStructure settler = makeUnit("Settler");
    settler.FreeTerrain[11] = 1;
    settler.FreeTerrain[13] = 1;
    settler.workerStrength = 1.5f;
    settler.bCreateCraters = 1;
    settler.AirDefense = 9;
    settler.PTWWorkerActions = 0x44;
    // The mix is recomputed after the PTW fields are set, so it is derived from their final
    // values.
    settler.UpdatePTWmix();
    // The three unit lists are given only to 12.x scenarios, whose layout stores them.
    const bool conquests = v >= kV12_00;
    s->PRTOS().Add(conquests ? withLists(settler, {1, 2}, {2}, {0, 1, 2}) : settler);
    s->PRTOS().Add(makeUnit("Warrior"));
    // Before 3.00 the layout has no SameAs, so the third unit becomes a strategy entry of unit 1
    // only from 3.00 on. That makes FirstStrategyIndex 2 after reading.
    s->PRTOS().Add(makeUnit("Warrior-defend", v >= kV3_00 ? 1 : -1));
    // After the units: adding a unit renumbers the unit indices the rules hold.
    s->Rules().Add(makeRules(3, 2));
    return s;
}

// Lengths leave out the 4-byte length field and grow with the lists: 8 relations add 8 × 12 = 96
// bytes, 4 space-ship parts add 16, and 5 culture-level names add 5 × 64 = 320. Each version step
// adds its own fixed bytes, for example 20, 24 and then 28 for RULE.
TEST(Rules2Lengths, FollowTheListsAndTheVersion) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t length;
    };
    // At 12.08 this unit is 267 bytes against 255 with no lists, which is one long for each of its
    // three entries. At 11.19 the lists are not written, so its length does not depend on them.
    const BIC_PrototypeStructure lists = withLists(makeUnit("Engineer"), {4, 5}, {}, {7});
    const Case cases[] = {
        {"GOOD 2.05", recordBytes(makeGood("Wine"), {2, 5}), 88},
        {"GOOD 12.08", recordBytes(makeGood("Wine"), kV12_08), 88},
        {"GOVT no relations 11.19", recordBytes(makeGovt(0), kV11_19), 464},
        {"GOVT 8 relations 11.19", recordBytes(makeGovt(8), kV11_19), 464 + 96},
        {"GOVT 8 relations 12.08", recordBytes(makeGovt(8), kV12_08), 464 + 96 + 8},
        {"RULE 4 parts 5 levels 2.05", recordBytes(makeRules(4, 5), {2, 5}), 268 + 16 + 320},
        {"RULE 4 parts 5 levels 3.08", recordBytes(makeRules(4, 5), kV3_08), 268 + 16 + 320 + 20},
        {"RULE 4 parts 5 levels 11.18", recordBytes(makeRules(4, 5), kV11_18), 268 + 16 + 320 + 24},
        {"RULE 4 parts 5 levels 12.08", recordBytes(makeRules(4, 5), kV12_08), 268 + 16 + 320 + 28},
        {"RULE no parts no levels 12.08", recordBytes(makeRules(0, 0), kV12_08), 268 + 28},
        {"PRTO 2.05", recordBytes(lists, {2, 5}), 156},
        {"PRTO 3.00", recordBytes(lists, kV3_00), 160},
        {"PRTO 3.07", recordBytes(lists, kV3_07), 164},
        {"PRTO 11.10", recordBytes(lists, kV11_10), 200},
        {"PRTO 11.19, lists not written", recordBytes(lists, kV11_19), 204},
        {"PRTO 12.08 no lists", recordBytes(makeUnit("Warrior"), kV12_08), 255},
        {"PRTO 12.08 two telepads one building", recordBytes(lists, kV12_08), 267},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(longAt(c.bytes, 0), c.length);
        EXPECT_EQ(c.bytes.size(), size_t(c.length) + 4);
    }
}

TEST(Rules2Layout, FieldsSitWhereTheGameExpectsThem) {
    // Government titles come in pairs, male first; relations are three Longs each.
    const std::vector<uint8_t> govt = recordBytes(makeGovt(2), kV12_08);
    // Skips the 4-byte length, six longs and text fields of 64 and 32 bytes. From there the eight
    // 32-byte titles alternate male and female, so King (male 1) is at +64 and Sovereign Lady
    // (female 3) at +7 × 32.
    const size_t titles = 4 + 6 * 4 + 64 + 32;
    EXPECT_EQ(textAt(govt, titles), "Chief");
    EXPECT_EQ(textAt(govt, titles + 32), "Chieftess");
    EXPECT_EQ(textAt(govt, titles + 64), "King");
    EXPECT_EQ(textAt(govt, titles + 7 * 32), "Sovereign Lady");
    // After the 8 × 32 = 256 title bytes and four more longs comes the relation count, then 12
    // bytes per relation. Relation 1 starts at count + 4 + 12 and holds makeGovt's {1, 10, -1}.
    const size_t relations = titles + 256 + 16;
    EXPECT_EQ(longAt(govt, relations), 2);
    EXPECT_EQ(longAt(govt, relations + 4 + 12), 1);   // CanBribe(1)
    EXPECT_EQ(longAt(govt, relations + 4 + 16), 10);  // BribertyModifier(1)
    EXPECT_EQ(longAt(govt, relations + 4 + 20), -1);  // ResistanceModifier(1)
    EXPECT_EQ(longAt(govt, govt.size() - 4), 1);      // forceResettle

    // Rules: culture level names follow their count; the Conquests upgrade cost is last.
    const std::vector<uint8_t> rule = recordBytes(makeRules(3, 2), kV12_08);
    // The length field, 96 bytes, the part count, three 4-byte parts and 40 longs ending with
    // FortifiedDefenseBonus put the culture-level count at offset 276.
    const size_t levels = 4 + 96 + 4 + 12 + 40 * 4;
    EXPECT_EQ(longAt(rule, 4 + 96 + 4), 1);   // SpaceShipPartsNeeded(0)
    EXPECT_EQ(longAt(rule, levels - 4), 25);  // FortifiedDefenseBonus
    EXPECT_EQ(longAt(rule, levels), 2);
    // Each level name takes 64 bytes, so with two levels the second name is at count + 4 + 64, and
    // CuntureExpansionRate follows the 128 name bytes.
    EXPECT_EQ(textAt(rule, levels + 4 + 64), "Level 1");
    EXPECT_EQ(longAt(rule, levels + 4 + 128), 7);  // CuntureExpansionRate
    // FlagUnit is the second-to-last long; the last is the upgrade cost.
    EXPECT_EQ(longAt(rule, rule.size() - 8), 3);   // FlagUnit

    // Prototypes: free-terrain bytes are 12 in Play the World and 14 in Conquests.
    BIC_PrototypeStructure unit = withLists(makeUnit("Engineer"), {4}, {6}, {7});
    // Distinct byte values show which of the 14 bytes each layout writes: 0xAB is byte 11 and 0xAD
    // is byte 13.
    for (size_t k = 0; k < 14; ++k) unit.FreeTerrain[k] = uint8_t(0xA0 + k);
    unit.ReqSupport = 0x11111111;
    unit.AirDefense = 42;
    // The length field, 164 bytes, four longs and 2 + 2 + 4 more bytes lead to the free-terrain
    // bytes, 192 bytes from the start.
    const size_t freeTerrain = 4 + 164 + 4 * 4 + 2 + 2 + 4;
    // At 11.19 only 12 terrain bytes are written, so ReqSupport follows at +12. At 12.08 there are
    // 14, and it moves to +14.
    const std::vector<uint8_t> ptw = recordBytes(unit, kV11_19);
    EXPECT_EQ(ptw.at(freeTerrain + 11), 0xAB);
    EXPECT_EQ(longAt(ptw, freeTerrain + 12), 0x11111111);
    const std::vector<uint8_t> c3c = recordBytes(unit, kV12_08);
    EXPECT_EQ(c3c.at(freeTerrain + 13), 0xAD);
    EXPECT_EQ(longAt(c3c, freeTerrain + 14), 0x11111111);
    // 12 bytes past ReqSupport's long come the telepad count (1) and its single entry (4).
    // EnslaveResults, the stealth list and the building telepads follow at the offsets below.
    const size_t telepads = freeTerrain + 14 + 4 + 12;
    EXPECT_EQ(longAt(c3c, telepads), 1);
    EXPECT_EQ(longAt(c3c, telepads + 4), 4);
    EXPECT_EQ(longAt(c3c, telepads + 8), -1);    // EnslaveResults
    EXPECT_EQ(longAt(c3c, telepads + 16), 1);    // numStealthTargets
    EXPECT_EQ(longAt(c3c, telepads + 20), 6);    // StealthTargets(0)
    EXPECT_EQ(longAt(c3c, telepads + 32), 7);    // BLDGTelepads(0)
    EXPECT_EQ(longAt(c3c, c3c.size() - 4), 42);  // AirDefense
}

TEST(Rules2RoundTrip, EverySectionReadsBackAsWritten) {
    // The versions span the layout steps. A field that a version lacks reads back as 0 or empty,
    // so each expectation depends on the version that first stores the field.
    for (ScenarioVersion v : {ScenarioVersion{2, 5}, kV3_08, kV11_19, kV12_08}) {
        SCOPED_TRACE(v.text());
        const std::vector<uint8_t> bytes = test::bytesOf(*makeRules2(v));
        RecordingDiagnostics diag;
        bool ok = false;
        auto back = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(test::bytesOf(*back), bytes);
        EXPECT_EQ(diag.count(Entry::LanguageError), 0);

        EXPECT_EQ(back->GOODS().Item(1).ID.StringValue(), "GOOD_Iron");
        const BIC_GovernmentStructure& govt = back->GOVTS().Item(1);
        EXPECT_EQ(govt.FemaleTitle[3].StringValue(), "Sovereign Lady");
        EXPECT_EQ(govt.BribertyModifier(1), 10);
        EXPECT_EQ(govt.forceResettle, v >= kV12_00 ? 1 : 0);
        const BIC_RulesStructure& rules = back->Rules().Item(0);
        EXPECT_EQ(rules.SpaceShipPartsNeeded, (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(rules.CultureLevel(1).StringValue(), "Level 1");
        EXPECT_EQ(rules.CuntureExpansionRate, 7);
        EXPECT_EQ(rules.MinResearchTime, v >= kV2_10 ? 4 : 0);
        EXPECT_EQ(rules.FlagUnit, v >= kV11_18 ? 3 : 0);
        const BIC_PrototypeStructure& settler = back->PRTOS().Item(0);
        EXPECT_EQ(settler.Name.StringValue(), "Settler");
        EXPECT_EQ(settler.HPBonus, v >= kV3_07 ? 1 : 0);
        EXPECT_EQ(settler.FreeTerrain[11], v >= kV11_10 ? 1 : 0);
        EXPECT_EQ(settler.FreeTerrain[13], v >= kV12_00 ? 1 : 0);
        EXPECT_EQ(settler.workerStrength, v >= kV12_00 ? 1.5f : 0.0f);
        EXPECT_EQ(settler.BLDGTelepads,
                  (v >= kV12_00 ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{}));
        EXPECT_EQ(back->PRTOS().FirstStrategyIndex(), v >= kV3_00 ? 2 : -1);
    }
}

// A 3.07 record has no PTW fields, so reading derives them from Actions, abilities and
// AirMissions. The values set on the unit beforehand are not in the 164 bytes, so they cannot
// survive reading.
TEST(Rules2Prototype, OlderFilesDeriveThePlayTheWorldActions) {
    BIC_PrototypeStructure old = makeUnit("Worker");
    old.Actions = 0x0400C021;  // fortify, load, build colony, build city, join city
    old.abilities = 0x0800C001;  // worker orders are not kept here
    old.AirMissions = 0x39;
    // Values a 3.07 file cannot hold; reading must not keep them.
    old.PTWStandardOrders = 0x7F;
    old.PTWActionsMix = 0x7777;
    const std::vector<uint8_t> bytes = recordBytes(old, kV3_07);
    ASSERT_EQ(longAt(bytes, 0), 164) << "nothing of the Play the World fields is in the file";

    StreamBuffer s;
    s.setBuffer(bytes);
    RecordingDiagnostics diag;
    BIC_PrototypeStructure read;
    // readRecord reads one record straight from the stream, with no section around it; the version
    // chooses the layout.
    readRecord(read, s, kV3_07, diag);
    EXPECT_TRUE(diag.entries.empty());
    EXPECT_EQ(read.PTWStandardOrders, 1);
    EXPECT_EQ(read.PTWSpecialActions, 1);
    EXPECT_EQ(read.PTWWorkerActions, 0x1003);
    EXPECT_EQ(read.PTWAirMissions, 0x19);
    // The mix follows UpdatePTWmix's table. Worker bit 0x001 gives 0x0004, and AirMissions 0x19
    // holds 0x01, 0x08 and 0x10, giving 0x1000, 0x8000 and 0x2000. Standard-orders bit 0x01 and
    // worker bit 0x002 add nothing.
    EXPECT_EQ(uint16_t(read.PTWActionsMix), 0x0004 | 0x1000 | 0x2000 | 0x8000);

    // From Play the World on the fields come from the file as they are.
    BIC_PrototypeStructure ptw = old;
    ptw.PTWSpecialActions = 0;
    StreamBuffer s2;
    s2.setBuffer(recordBytes(ptw, kV11_19));
    // Reusing `read` shows the 11.19 reader overwrites the PTW fields from the file instead of
    // deriving them, so 0x7F and 0x7777 come back unchanged.
    readRecord(read, s2, kV11_19, diag);
    EXPECT_EQ(read.PTWStandardOrders, 0x7F);
    EXPECT_EQ(read.PTWSpecialActions, 0);
    EXPECT_EQ(read.PTWActionsMix, 0x7777);
}

// Each case sets one bit in one PTW field and expects the mix bits UpdatePTWmix derives from it.
// Some bits set several mix bits (0x004 gives 0x002C), two sources share 0x8000, and some give
// none.
TEST(Rules2Prototype, UpdatePTWmixSetsTheCombinedFlagsOfEachSourceBit) {
    struct Case {
        int32_t BIC_PrototypeStructure::*field;
        int32_t bit;
        uint16_t mix;
    };
    using P = BIC_PrototypeStructure;
    const Case cases[] = {
        {&P::PTWStandardOrders, 0x40, 0x0001}, {&P::PTWStandardOrders, 0x10, 0x8000},
        {&P::PTWSpecialActions, 0x10, 0x0002}, {&P::PTWWorkerActions, 0x001, 0x0004},
        {&P::PTWWorkerActions, 0x004, 0x002C}, {&P::PTWWorkerActions, 0x008, 0x0010},
        {&P::PTWWorkerActions, 0x040, 0x0040}, {&P::PTWWorkerActions, 0x080, 0x0080},
        {&P::PTWWorkerActions, 0x100, 0x0100}, {&P::PTWWorkerActions, 0x400, 0x0200},
        {&P::PTWWorkerActions, 0x800, 0x4C00}, {&P::PTWAirMissions, 0x01, 0x1000},
        {&P::PTWAirMissions, 0x10, 0x2000},    {&P::PTWAirMissions, 0x08, 0x8000},
        {&P::PTWWorkerActions, 0x002, 0x0000}, {&P::PTWStandardOrders, 0x01, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        P p;
        p.PTWActionsMix = 0x0100;  // recomputed from scratch
        p.*c.field = c.bit;
        p.UpdatePTWmix();
        EXPECT_EQ(uint16_t(p.PTWActionsMix), c.mix);
    }
    // Combined bits are ORed: 0x50 gives 0x0001 and 0x8000, and 0x00C gives 0x002C and 0x0010.
    // AirMissions 0x08 adds 0x8000 again, which leaves the result unchanged.
    P all;
    all.PTWStandardOrders = 0x50;
    all.PTWWorkerActions = 0x00C;
    all.PTWAirMissions = 0x08;
    all.UpdatePTWmix();
    EXPECT_EQ(uint16_t(all.PTWActionsMix), 0x0001 | 0x8000 | 0x002C | 0x0010);
}

// GOOD and GOVT report surplus only through the language-file message. RULE and PRTO log a BICGET
// line with the 3 surplus bytes; PRTO puts the unit's name in parentheses before the count.
TEST(Rules2Surplus, EachSectionReportsAnOverlongRecordItsOwnWay) {
    struct Case {
        const char* tag;
        std::function<void(BIC2&)> add;
        const char* logText;  // nullptr: through the language file's message
    };
    const std::vector<uint8_t> extra = {9, 8, 7};
    const Case cases[] = {
        {"GOOD",
         [&](BIC2& s) {
             auto g = makeGood("Gems");
             g.surplus = extra;
             s.GOODS().Add(g);
         },
         nullptr},
        {"GOVT",
         [&](BIC2& s) {
             auto g = makeGovt(3);
             g.surplus = extra;
             s.GOVTS().Add(g);
         },
         nullptr},
        {"RULE",
         [&](BIC2& s) {
             auto r = makeRules(2, 2);
             r.surplus = extra;
             s.Rules().Add(r);
         },
         "BICGET: UNKNOWN LENGTH in RULE section: 3"},
        {"PRTO",
         [&](BIC2& s) {
             auto p = makeUnit("Galley");
             p.surplus = extra;
             s.PRTOS().Add(p);
         },
         "BICGET: UNKNOWN LENGTH in PRTO section: (Galley)3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto s = test::makeScenario(12, 8);
        c.add(*s);
        s->RACES().Add(BIC_RaceStructure{});  // the next section is still found
        const std::vector<uint8_t> bytes = test::bytesOf(*s);
        RecordingDiagnostics diag;
        bool ok = false;
        auto back = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(back->RACES().Count(), 1);
        EXPECT_EQ(test::bytesOf(*back), bytes) << "the surplus is written back";
        test::expectSurplusReport(diag, c.tag, 3, c.logText);
    }
}

// Each damaged count or length must end the read with FormatError. The offsets reuse the layout
// arithmetic on a 12.08 scenario from makeRules2.
TEST(Rules2Damage, BadCountsAreFormatErrorsNeverACrash) {
    const std::vector<uint8_t> good = test::bytesOf(*makeRules2(kV12_08));
    // The tag plus the record count is 8 bytes, which reaches the first GOVT record's length
    // field. The relation count then sits at the offset the layout test found.
    const size_t govt = tagAt(good, "GOVT") + 8;  // the first record's length field
    const size_t relations = govt + 4 + 6 * 4 + 64 + 32 + 256 + 16;
    const size_t rule = tagAt(good, "RULE") + 8;
    const size_t parts = rule + 4 + 96;
    // parts is the space-ship part count. The culture-level count follows three parts and 40
    // longs.
    const size_t levels = parts + 4 + 3 * 4 + 40 * 4;
    const size_t prto = tagAt(good, "PRTO") + 8;
    const size_t telepads = prto + 4 + 164 + 24 + 14 + 4 + 12;
    // After the telepad count, the settler's two telepads and two more longs lies the stealth
    // count. One target and one more long later comes the building-telepad count.
    const size_t stealth = telepads + 4 + 2 * 4 + 8;
    const size_t buildings = stealth + 4 + 4 + 4;

    struct Damage {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Each damage overwrites one long with a negative count, a count whose list would run past the
    // record, a record length past the end of the section, or a negative record count.
    const Damage damages[] = {
        {"GOVT relations beyond the record", relations, 1000000},
        {"GOVT relations just beyond the record", relations, 9},
        {"GOVT negative relation count", relations, -1},
        {"RULE space-ship parts beyond the record", parts, 0x7FFFFFFF},
        {"RULE negative space-ship parts", parts, -5},
        {"RULE culture levels beyond the record", levels, 60},
        {"RULE negative culture levels", levels, -1},
        {"PRTO telepads beyond the record", telepads, 0x40000000},
        {"PRTO negative stealth targets", stealth, -2},
        {"PRTO stealth targets beyond the record", stealth, 100},
        {"PRTO building telepads beyond the record", buildings, 1000000},
        {"PRTO record length beyond the section", prto, 0x7FFFFFF0},
        {"GOOD negative record count", tagAt(good, "GOOD") + 4, -1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        putLongAt(bytes, d.offset, d.value);
        RecordingDiagnostics diag;
        StreamBuffer s;
        s.setBuffer(bytes);
        BIC2 scenario;
        EXPECT_THROW(scenario.deserialize(s, diag), FormatError);
    }
    // The offsets above name the counts they mean to damage.
    EXPECT_EQ(longAt(good, relations), 2);
    EXPECT_EQ(longAt(good, parts), 3);
    EXPECT_EQ(longAt(good, levels), 2);
    EXPECT_EQ(longAt(good, telepads), 2);
    EXPECT_EQ(longAt(good, stealth), 1);
    EXPECT_EQ(longAt(good, buildings), 3);
}

// --- prototype order and references

std::vector<std::string> names(const BIC_Prototype& units) {
    std::vector<std::string> out;
    for (const BIC_PrototypeStructure& p : units.items()) out.push_back(p.Name.StringValue());
    return out;
}

TEST(Rules2PrototypeCopy, CopiesAUnitWithItsStrategyEntries) {
    // Ten units; 8 and 9 are strategy entries, 9 belongs to unit 3.
    BIC_Prototype units;
    for (int i = 0; i < 8; ++i) units.Add(makeUnit("U" + std::to_string(i)));
    units.Add(makeUnit("S8", 5));
    units.Add(makeUnit("S9", 3));
    ASSERT_EQ(units.FirstStrategyIndex(), 8);
    units.Item(3).attack = 77;

    // Inserts two clones of unit 3 at the end of the primaries (8 and 9) and appends clones of
    // unit 3's strategy entry S9 that point at those copies. The old strategy entries shift by
    // two.
    units.Copy(3, 2, "Copy");
    ASSERT_EQ(units.Count(), 14);
    EXPECT_EQ(names(units), (std::vector<std::string>{"U0", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "Copy",
                                                      "Copy", "S8", "S9", "Copy", "Copy"}));
    for (int32_t i : {8, 9}) {
        EXPECT_EQ(units.Item(i).attack, 77) << "a clone of the source";
        EXPECT_EQ(units.Item(i).SameAs, -1);
    }
    EXPECT_EQ(units.Item(10).SameAs, 5) << "strategy entries move without their links changing";
    EXPECT_EQ(units.Item(11).SameAs, 3);
    EXPECT_EQ(units.Item(12).SameAs, 8);
    EXPECT_EQ(units.Item(13).SameAs, 9);
    // The strategy-entry clones take the new name but keep S9's ID.
    EXPECT_EQ(units.Item(12).ID.StringValue(), "PRTO_S9");
    EXPECT_EQ(units.FirstStrategyIndex(), 10);
}

TEST(Rules2PrototypeCopy, NamesCountsAndUnitsWithoutStrategies) {
    BIC_Prototype units;
    for (const char* n : {"A", "B", "C"}) units.Add(makeUnit(n));
    units.Add(makeUnit("B-1", 1));
    units.Add(makeUnit("B-2", 1));

    // Counts of 0 and below copy nothing.
    units.Copy(1, 0, "None");
    units.Copy(1, -3, "None");
    EXPECT_EQ(names(units), (std::vector<std::string>{"A", "B", "C", "B-1", "B-2"}));

    // An empty name keeps the source's name. The copy at 3 pushes B-1 and B-2 to 4 and 5, and
    // their clones at 6 and 7 point at the copy at 3.
    units.Copy(1, 1, "");
    EXPECT_EQ(names(units), (std::vector<std::string>{"A", "B", "C", "B", "B-1", "B-2", "B-1", "B-2"}));
    EXPECT_EQ(units.Item(6).SameAs, 3);
    EXPECT_EQ(units.Item(7).SameAs, 3);

    BIC_Prototype plain;
    for (const char* n : {"A", "B"}) plain.Add(makeUnit(n));
    // With no strategy entries, the copies are appended and no strategy start appears.
    plain.Copy(0, 2, "Z");
    EXPECT_EQ(names(plain), (std::vector<std::string>{"A", "B", "Z", "Z"}));
    EXPECT_EQ(plain.FirstStrategyIndex(), -1);
    // Source index 4 is past the two units.
    EXPECT_THROW(plain.Copy(4, 1, "Z"), std::out_of_range);
}

// Every prototype reference of a scenario, by what it names, so that a test can check they still name
// the same units after prototypes moved.
using References = std::map<std::string, std::vector<std::string>>;

// Negative indices read as "none". An index past the unit list shows as "?n", so a dangling
// reference appears in the failure message.
std::string nameOf(BIC2& s, int32_t index) {
    if (index < 0) return "none";
    if (index >= s.PRTOS().Count()) return "?" + std::to_string(index);
    return s.PRTOS().Item(index).Name.StringValue();
}

// Collects each unit reference under a label naming its place and turns indices into unit names.
// List references also check that their stored count still equals the list length. Only the first
// RULE record is looked at.
References references(BIC2& s) {
    References r;
    auto one = [&](const std::string& label, int32_t index) { r[label] = {nameOf(s, index)}; };
    auto many = [&](const std::string& label, const std::vector<int32_t>& list, int32_t count) {
        EXPECT_EQ(int32_t(list.size()), count) << label;
        std::vector<std::string>& named = r[label];
        for (int32_t index : list) named.push_back(nameOf(s, index));
    };
    const BIC_RulesStructure& rule = s.Rules().Item(0);
    one("RULE FreeUnit0", rule.FreeUnit[0]);
    one("RULE FreeUnit1", rule.FreeUnit[1]);
    one("RULE ArmyUnit", rule.ArmyUnit);
    one("RULE BarbarianSea", rule.BarbarianSea);
    one("RULE BasicBarbarian", rule.BasicBarbarian);
    one("RULE AdvancedBarbarian", rule.AdvancedBarbarian);
    one("RULE ScoutUnit", rule.ScoutUnit);
    one("RULE BattleCreatedUnit", rule.BattleCreatedUnit);
    one("RULE CapturedPopUnit", rule.CapturedPopUnit);
    one("RULE FlagUnit", rule.FlagUnit);
    for (const BIC_PrototypeStructure& p : s.PRTOS().items()) {
        const std::string unit = "PRTO " + p.Name.StringValue() + " ";
        one(unit + "upgradeto", p.upgradeto);
        one(unit + "SameAs", p.SameAs);
        one(unit + "EnslaveResults", p.EnslaveResults);
        many(unit + "StealthTargets", p.StealthTargets, p.numStealthTargets);
        many(unit + "PRTOTelepads", p.PRTOTelepads, p.numPRTOTelepads);
    }
    for (int32_t i = 0; i < s.RACES().Count(); ++i)
        one("RACE " + std::to_string(i), s.RACES().Item(i).KingUnit);
    for (int32_t i = 0; i < s.BLDGS().Count(); ++i)
        one("BLDG " + std::to_string(i), s.BLDGS().Item(i).ProducePRTOID);
    for (int32_t i = 0; i < s.LEADS().Count(); ++i) {
        std::vector<int32_t> ids;
        for (const LeadStartUnit& u : s.LEADS().Item(i).StartUnits) ids.push_back(u.StartUnitID);
        many("LEAD " + std::to_string(i), ids, s.LEADS().Item(i).NumStartUnits);
    }
    std::vector<int32_t> placed;  // map units leave the map with their type
    for (const BIC_UnitStructure& u : s.Units().items()) placed.push_back(u.PRTOID);
    many("UNIT", placed, s.Units().Count());
    return r;
}

// Compares reference by reference, so that a failure names the place.
void expectSameReferences(const References& actual, const References& expected) {
    // Checks both ways, so a reference that vanished and one that appeared are each reported by
    // label.
    for (const auto& [label, named] : expected) {
        auto it = actual.find(label);
        if (it == actual.end())
            ADD_FAILURE() << "missing " << label;
        else
            EXPECT_EQ(it->second, named) << label;
    }
    for (const auto& [label, named] : actual)
        if (!expected.contains(label)) ADD_FAILURE() << "unexpected " << label;
}

// Units A, B, C, D, E and strategy entries B-1 and D-1, named from every place that names a unit.
std::unique_ptr<BIC2> makeReferenceScenario() {
    auto s = test::makeScenario(12, 8);
    for (const char* n : {"A", "B", "C", "D", "E"}) s->PRTOS().Add(makeUnit(n));
    s->PRTOS().Add(makeUnit("B-1", 1));
    s->PRTOS().Add(makeUnit("D-1", 3));
    BIC_Prototype& u = s->PRTOS();
    u.Item(0).upgradeto = 2;
    // Unit C (index 2) is named from the rules, races, a building, B's lists and the map units, so
    // removing it touches each of those kinds of reference.
    u.Item(1) = withLists(u.Item(1), {3, 2}, {0, 2, 4}, {1});
    u.Item(2).EnslaveResults = 4;
    u.Item(3).upgradeto = 3;
    u.Item(5).EnslaveResults = 2;
    u.Item(6) = withLists(u.Item(6), {6}, {2}, {});

    BIC_RulesStructure rule = makeRules(0, 0);
    rule.FreeUnit = {2, 4};
    rule.ArmyUnit = 3;
    rule.BarbarianSea = 1;
    rule.BasicBarbarian = 0;
    rule.AdvancedBarbarian = 2;
    rule.ScoutUnit = 4;
    rule.BattleCreatedUnit = 6;
    rule.CapturedPopUnit = 2;
    rule.FlagUnit = 3;
    s->Rules().Add(rule);
    for (int32_t king : {2, 0, 4}) {
        BIC_RaceStructure r;
        r.KingUnit = king;
        s->RACES().Add(r);
    }
    for (int32_t produced : {-1, 2, 3}) {
        BIC_BuildingStructure b;
        b.ProducePRTOID = produced;
        s->BLDGS().Add(b);
    }
    BIC_PlayerStructure player;
    player.NumStartUnits = 3;
    player.StartUnits = {{2, 0}, {1, 2}, {1, 4}};
    s->LEADS().Add(player);
    for (int32_t type : {2, 4, 0}) {
        BIC_UnitStructure unit;
        unit.PRTOID = type;
        s->Units().Add(unit);
    }
    return s;
}

TEST(Rules2PrototypeReferences, SwapKeepsEveryReferenceOnItsUnit) {
    for (auto [i, j] :
         {std::pair{0, 2}, std::pair{2, 4}, std::pair{1, 3}, std::pair{5, 6}, std::pair{2, 2}}) {
        SCOPED_TRACE(std::to_string(i) + " <-> " + std::to_string(j));
        auto s = makeReferenceScenario();
        const References before = references(*s);
        const std::string atI = nameOf(*s, i);
        s->PRTOS().Swap(i, j);
        expectSameReferences(references(*s), before);
        EXPECT_EQ(nameOf(*s, j), atI);
    }
}

TEST(Rules2PrototypeReferences, RemoveKeepsTheOthersAndDropsTheRemovedUnit) {
    auto s = makeReferenceScenario();
    References expected = references(*s);
    // The expected state: C's own entries vanish, single references to C become "none", and list
    // entries naming C drop out, so the counts shrink.
    std::erase_if(expected, [](const auto& e) { return e.first.starts_with("PRTO C "); });
    for (auto& [label, named] : expected) {
        const bool list = label.ends_with("Targets") || label.ends_with("Telepads") ||
                          label.starts_with("LEAD") || label == "UNIT";
        if (list)
            std::erase(named, std::string("C"));
        else
            std::replace(named.begin(), named.end(), std::string("C"), std::string("none"));
    }
    // Removing C leaves 6 units and moves the first strategy entry from 5 to 4. The player's
    // start-unit count falls from 3 to 2 when the entry naming C is dropped.
    s->PRTOS().Remove(2);
    expectSameReferences(references(*s), expected);
    EXPECT_EQ(s->PRTOS().Count(), 6);
    EXPECT_EQ(s->PRTOS().FirstStrategyIndex(), 4);
    EXPECT_EQ(s->LEADS().Item(0).NumStartUnits, 2);

    s->PRTOS().Remove(5);  // a strategy entry: the first one stays where it is
    EXPECT_EQ(s->PRTOS().FirstStrategyIndex(), 4);
    s->PRTOS().Remove(4);
    EXPECT_EQ(s->PRTOS().FirstStrategyIndex(), -1) << "no strategy entry is left";
    // Only 4 units remain, so index 4 is out of range.
    EXPECT_THROW(s->PRTOS().Remove(4), std::out_of_range);
}

// The base scenario has primaries 0–4 and strategy entries 5 and 6. Add keeps a position inside
// its kind's block (0..5 for a primary, 5..7 for a strategy entry) and returns where the unit
// ended.
TEST(Rules2PrototypeAdd, PrimaryEntriesGoBeforeTheStrategyEntries) {
    struct Case {
        const char* what;
        int32_t sameAs;
        int32_t position;
        int32_t at;             // where the new unit ends
        int32_t strategyStart;  // afterwards
    };
    const Case cases[] = {
        {"primary, no position", -1, -1, 5, 6},
        {"primary, first", -1, 0, 0, 6},
        {"primary, after the second", -1, 2, 2, 6},
        {"primary, among the strategy entries", -1, 6, 5, 6},
        {"strategy entry, no position", 0, -1, 7, 5},
        {"strategy entry, first of them", 0, 5, 5, 5},
        {"strategy entry, among the primaries", 0, 1, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = makeReferenceScenario();
        const References before = references(*s);
        const int32_t at = s->PRTOS().Add(makeUnit("New", c.sameAs), c.position);
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(nameOf(*s, at), "New");
        EXPECT_EQ(s->PRTOS().FirstStrategyIndex(), c.strategyStart);
        References after = references(*s);
        std::erase_if(after, [](const auto& e) { return e.first.starts_with("PRTO New "); });
        // Apart from the new unit's own labels, inserting it must leave every reference naming the
        // same unit.
        expectSameReferences(after, before);
        // Afterwards the primaries still all come before the strategy entries.
        for (int32_t i = 0; i < s->PRTOS().Count(); ++i)
            EXPECT_EQ(s->PRTOS().Item(i).SameAs != -1, i >= c.strategyStart) << i;
    }

    BIC_Prototype plain;
    EXPECT_EQ(plain.Add(makeUnit("A")), 0);
    EXPECT_EQ(plain.Add(makeUnit("A-1", 0)), 1);
    EXPECT_EQ(plain.FirstStrategyIndex(), 1) << "the first strategy entry starts them";
    // A primary added later goes before A-1 and pushes it to 2. Its SameAs still names unit 0.
    EXPECT_EQ(plain.Add(makeUnit("B")), 1);
    EXPECT_EQ(plain.Item(2).SameAs, 0);
}

TEST(Rules2PrototypeOrder, TheFirstStrategyEntryIsRememberedOnReading) {
    auto s = makeReferenceScenario();
    const std::vector<uint8_t> bytes = test::bytesOf(*s);
    SilentDiagnostics quiet;
    bool ok = false;
    auto back = test::readScenario(bytes, quiet, ok);
    ASSERT_TRUE(ok);
    // Reading recomputes the first strategy index from SameAs: the first of B-1 and D-1 sits at 5.
    EXPECT_EQ(back->PRTOS().FirstStrategyIndex(), 5);
    // clear() empties the list and resets the index.
    back->PRTOS().clear();
    EXPECT_EQ(back->PRTOS().FirstStrategyIndex(), -1);

    // Files before 3.0 have no SameAs: every unit read from them is a primary one.
    auto old = test::makeScenario(2, 5);
    for (const char* n : {"A", "B"}) old->PRTOS().Add(makeUnit(n));
    auto oldBack = test::readScenario(test::bytesOf(*old), quiet, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(oldBack->PRTOS().Item(1).SameAs, -1);
    EXPECT_EQ(oldBack->PRTOS().FirstStrategyIndex(), -1);
    // With no strategy entries, the copy is appended after B.
    oldBack->PRTOS().Copy(0, 1, "");
    EXPECT_EQ(names(oldBack->PRTOS()), (std::vector<std::string>{"A", "B", "A"}));
}

// --- resources and buildings

TEST(Rules2GoodReferences, AddGrowsEveryTerrainsResourceBits) {
    auto s = test::makeScenario(12, 8);
    for (int i = 0; i < 9; ++i) s->GOODS().Add(makeGood("G" + std::to_string(i)));
    BIC_TerrainStructure terr;
    // setNumResources sizes the bit set to the resource count, matching the 9 goods.
    terr.setNumResources(9);
    terr.Resource.setBit(8, true);
    s->TERRS().Add(terr);
    s->TERRS().Add(terr);
    // Adding a tenth good widens every terrain to 10 bits, keeps bit 8 and leaves the new bit 9
    // clear.
    s->GOODS().Add(makeGood("Spices"));
    for (const BIC_TerrainStructure& t : s->TERRS().items()) {
        EXPECT_EQ(t.NumResources, 10);
        EXPECT_EQ(t.Resource.Size(), 10);
        EXPECT_TRUE(t.Resource.isBitSet(8));
        EXPECT_FALSE(t.Resource.isBitSet(9));
    }
    // The 2 in the expected length is the 10 resource bits rounded up to whole bytes.
    EXPECT_EQ(longAt(recordBytes(s->TERRS().Item(0), kV12_08), 0), 108 + 2 + 121);
    EXPECT_EQ(s->TERRS().Item(0).NumResources, s->GOODS().Count());
}

TEST(Rules2GoodReferences, SwapRewritesEveryResourceIndex) {
    auto s = test::makeScenario(12, 8);
    for (const char* n : {"Horses", "Iron", "Coal", "Oil"}) s->GOODS().Add(makeGood(n));
    s->TERRS().Add(BIC_TerrainStructure{});
    s->TERRS().Item(0).setNumResources(4);
    s->TERRS().Item(0).Resource.setBit(0, true);
    BIC_RulesStructure rule = makeRules(0, 0);
    rule.ResourceThatReplacesHuts = 2;
    s->Rules().Add(rule);
    s->Rules().Add(makeRules(0, 0));  // only the first record counts
    BIC_PrototypeStructure unit = makeUnit("Tank");
    unit.Resource = {3, 2, -1};
    s->PRTOS().Add(unit);
    BIC_BuildingStructure plant;
    plant.Resource = {2, 1};
    s->BLDGS().Add(plant);
    BIC_TileStructure tile;
    tile.Resource = 0;
    s->TILES().Add(tile);

    // Swapping goods 0 and 2 rewrites each index that names either one. ResourceThatReplacesHuts
    // goes from 2 to 0, the unit resources from {3, 2, -1} to {3, 0, -1}, the building's from {2,
    // 1} to {0, 1}, and the tile from 0 to 2. Terrain bit 0 moves to bit 2.
    s->GOODS().Swap(0, 2);
    EXPECT_EQ(s->GOODS().Item(2).Name.StringValue(), "Horses");
    EXPECT_EQ(s->Rules().Item(0).ResourceThatReplacesHuts, 0);
    EXPECT_EQ(s->Rules().Item(1).ResourceThatReplacesHuts, 3);
    EXPECT_EQ(s->PRTOS().Item(0).Resource, (std::array<int32_t, 3>{3, 0, -1}));
    EXPECT_EQ(s->BLDGS().Item(0).Resource, (std::array<int32_t, 2>{0, 1}));
    EXPECT_EQ(s->TILES().Item(0).Resource, 2);
    EXPECT_FALSE(s->TERRS().Item(0).Resource.isBitSet(0));
    EXPECT_TRUE(s->TERRS().Item(0).Resource.isBitSet(2));
}

TEST(Rules2BuildingReferences, SwapRewritesTelepadsAndCityBuildings) {
    auto s = test::makeScenario(12, 8);
    for (int i = 0; i < 4; ++i) s->BLDGS().Add(BIC_BuildingStructure{});
    s->PRTOS().Add(withLists(makeUnit("Transporter"), {}, {}, {3, 0, 1}));
    BIC_CityStructure city;
    city.NumberOfBuildings = 2;
    city.Building = {1, 3};
    s->CITIES().Add(city);
    // Swapping buildings 3 and 1 maps 3 to 1 and 1 to 3 in the telepad list and in the city's
    // building list, leaving 0 as it was.
    s->BLDGS().Swap(3, 1);
    EXPECT_EQ(s->PRTOS().Item(0).BLDGTelepads, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(s->CITIES().Item(0).Building, (std::vector<int32_t>{3, 1}));
}

// --- real files

TEST(Rules2Conformance, RulesFilesOfEveryEditionRoundTripAndHoldTogether) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::filesystem::path files[] = {
        testdata / "rules" / "conquests.biq",
        testdata / "scenarios" / "Custom Rules Only.biq",
        testdata / "scenarios" / "Custom Rules and Plyr Data.biq",
        testdata / "scenarios" / "Long Winded Changes v0.01 (BIC 2.05).bic",
        testdata / "expanded" / "James's Mod.biq",
        testdata / "expanded" / "TETurkhan Test of Time (World Map & Cities).bix",
    };
    // Each file must write back byte for byte, with no language errors and no overlong records.
    // This shows each list was read at the right place.
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = test::readFileBytes(path);
        RecordingDiagnostics diag;
        bool ok = false;
        auto s = test::readScenario(bytes, diag, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(test::bytesOf(*s), bytes);
        EXPECT_EQ(diag.count(Entry::LanguageError), 0);
        for (const std::string& line : diag.logLines())
            EXPECT_EQ(line.find("UNKNOWN LENGTH"), std::string::npos) << line;

        // Lists read at the right places give counts that agree with the other sections.
        ASSERT_GT(s->GOODS().Count(), 0);
        ASSERT_EQ(s->Rules().Count(), 1);
        // Cross-section checks: one culture-level name per CULT record and one relation per
        // government.
        EXPECT_EQ(s->Rules().Item(0).NumCultureLevels, s->CULTS().Count());
        for (const BIC_GovernmentStructure& g : s->GOVTS().items())
            EXPECT_EQ(g.NumRelations, s->GOVTS().Count());
        const int32_t units = s->PRTOS().Count();
        int32_t firstStrategy = -1;
        for (int32_t i = 0; i < units; ++i) {
            const BIC_PrototypeStructure& p = s->PRTOS().Item(i);
            SCOPED_TRACE(p.Name.StringValue());
            // firstStrategy latches on the first entry with a SameAs, and every later unit must
            // have one too, so the primaries come first.
            if (p.SameAs != -1 && firstStrategy == -1) firstStrategy = i;
            EXPECT_EQ(p.SameAs == -1, firstStrategy == -1) << "primary entries come first";
            EXPECT_LT(p.SameAs, units);
            // Only an upper bound is checked, since -1 marks unused resource slots.
            for (int32_t r : p.Resource) EXPECT_LT(r, s->GOODS().Count());
            for (int32_t t : p.StealthTargets) EXPECT_TRUE(t >= 0 && t < units);
            for (int32_t t : p.PRTOTelepads) EXPECT_TRUE(t >= 0 && t < units);
            for (int32_t b : p.BLDGTelepads) EXPECT_TRUE(b >= 0 && b < s->BLDGS().Count());
        }
        EXPECT_EQ(s->PRTOS().FirstStrategyIndex(), firstStrategy);
    }
}

// Base-game units have no PTW fields, so these expectations check the values derived from Actions
// on reading.
TEST(Rules2Conformance, BaseGameWorkersAndSettlersGetTheirWorkerOrders) {
    VORN_REQUIRE_TESTDATA(testdata);
    // The only base-game file with unit types; the 2.07 and 3.08 files hold maps alone.
    const std::vector<uint8_t> bytes =
        test::readFileBytes(testdata / "scenarios" / "Long Winded Changes v0.01 (BIC 2.05).bic");
    SilentDiagnostics quiet;
    bool ok = false;
    auto s = test::readScenario(bytes, quiet, ok);
    ASSERT_TRUE(ok);
    struct Case {
        const char* id;
        int32_t actions, standard, special, worker;
        uint16_t mix;
    };
    const Case cases[] = {
        // Colony (0) and city (1) are the settler's, everything but the city the worker's.
        {"PRTO_Settler", 0x0400803F, 0x1F, 0x01, 0x1002, 0x8000},
        {"PRTO_Worker", 0x07FF403F, 0x1F, 0x01, 0x1FFD, 0xCFFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // findID looks a unit up by its ID text; a negative result means the unit is missing.
        const int32_t at = s->PRTOS().findID(c.id);
        ASSERT_GE(at, 0);
        const BIC_PrototypeStructure& p = s->PRTOS().Item(at);
        ASSERT_EQ(p.Actions, c.actions);
        EXPECT_EQ(p.abilities, 0) << "the orders are in Actions, not in abilities";
        EXPECT_EQ(p.PTWStandardOrders, c.standard);
        EXPECT_EQ(p.PTWSpecialActions, c.special);
        EXPECT_EQ(p.PTWWorkerActions, c.worker);
        EXPECT_EQ(uint16_t(p.PTWActionsMix), c.mix);
    }
}

TEST(Rules2Conformance, TheConquestsRulesReadAsTheGameHasThem) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::vector<uint8_t> bytes = test::readFileBytes(testdata / "rules" / "conquests.biq");
    SilentDiagnostics quiet;
    bool ok = false;
    auto s = test::readScenario(bytes, quiet, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s->GOODS().Count(), 26);
    EXPECT_EQ(s->GOVTS().Count(), 8);
    EXPECT_EQ(s->Rules().Item(0).numSpaceShipParts, 10);
    EXPECT_EQ(s->PRTOS().Item(0).Name.StringValue(), "Settler");
    const int32_t stealth = s->PRTOS().findID("PRTO_Stealth_Fighter");
    ASSERT_GE(stealth, 0);
    EXPECT_GT(s->PRTOS().Item(stealth).numStealthTargets, 0);
    // ScoutUnit is a unit index, so it must land on the Scout prototype.
    EXPECT_EQ(s->PRTOS().Item(s->Rules().Item(0).ScoutUnit).Name.StringValue(), "Scout");
}

}  // namespace
}  // namespace vorn

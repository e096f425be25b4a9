// Player records: the fields of each save version, unused slots, the arrays the rules size, names,
// trade, the recount before writing, new rules, and damaged records.
#include <gtest/gtest.h>

#include "savegame/save_file.h"
#include "scenario/prto.h"
#include "scenario/race.h"
#include "scenario/rule.h"
#include "tests/savegame/fixtures.h"

namespace vorn {
namespace {

using test::findTag;

// Default rules with everything a used player slot is sized by.
std::shared_ptr<BIC2> playerRules(int buildings, int prototypes, int resources, int spaceshipParts) {
    // The rules get one prototype record per requested prototype, and a rules record whose
    // spaceship part count and per-part list both have spaceshipParts entries. The three
    // civilizations are added in order, so race index 2 is Greece, which the name test relies on.
    auto rules = test::makeRules(2, buildings, resources);
    for (int i = 0; i < prototypes; ++i) rules->PRTOS().Add({});
    BIC_RulesStructure r;
    r.numSpaceShipParts = spaceshipParts;
    r.SpaceShipPartsNeeded.assign(size_t(spaceshipParts), 1);
    rules->Rules().Add(r);
    for (const char* civ : {"Barbarians", "Rome", "Greece"}) {
        BIC_RaceStructure race;
        race.Name.setStringValue(civ);
        race.Noun.setStringValue(std::string(civ) + "-noun");
        race.Adjective.setStringValue(std::string(civ) + "-adj");
        race.LeaderTitle.setStringValue("Title");
        race.Ruler.setStringValue(std::string(civ) + "-ruler");
        rules->RACES().Add(race);
    }
    return rules;
}

// A used slot shaped for `counts` and the version, with some of everything.
SAVE_Player usedSlot(int32_t slot, int32_t race, SaveVersion v, const PlayerRulesCounts& c) {
    // Starts from the version's unused slot, so any field not set here keeps that default. It then
    // sizes every rules-dependent array to c so io writes a used-slot layout. Gold1 is 100 plus
    // the slot, so slot 1 reads back as Gold() 101.
    SAVE_Player p = SAVE_Player::unusedSlot(slot, v);
    p.RaceID = race;
    p.Gold1 = 100 + slot;
    p.Name.setStringValue("Player " + std::to_string(slot));
    p.BuildingCount.assign(size_t(c.buildings), 0);
    p.BuildingsInConstruction.assign(size_t(c.buildings), 0);
    // Filled with 7 rather than 0, so the rules-resize test can tell kept entries from new ones,
    // which come out as {7, 7, 7, 0, 0}.
    p.UnknownBuildingData.assign(size_t(c.buildings), 7);
    p.SmallWonderCity.assign(size_t(c.buildings), -1);
    p.SmallWonderBuilt.assign(size_t(c.buildings), 0);
    p.PrototypeCount.assign(size_t(c.prototypes), 0);
    p.PrototypeInConstruction.assign(size_t(c.prototypes), 0);
    p.UnknownPrototypeData.assign(size_t(c.prototypes), 3);
    p.SpaceShipPartsData.assign(size_t(c.spaceshipParts), 1);
    // One trade network entry per resource. With c.resources of 0, this array and
    // ResourcesAvailable are both empty.
    p.TradeNetworkdata.assign(size_t(c.resources), {});
    p.ResourcesAvailable.assign(size_t(c.resources), 1);
    // NumContinents must match the length of the five per-continent arrays assigned just below.
    p.NumContinents = 2;
    for (auto* v : {&p.CONTUnknownData1, &p.CONTUnknownData2, &p.CONTUnknownData3, &p.CONTUnknownData4,
                    &p.CitiesPerContinent})
        v->assign(2, 5);
    // A group entry of type -1 followed by one deal. Tests compare the whole Deals[3] list after a
    // round trip.
    p.Deals[3].Add({-1, 0, 0});
    p.Deals[3].Add({4, 1, 2});
    p.ScienceQueue = {9, 8};
    p.Espionage[1].Data() = {1, 2, 3};
    return p;
}

// The writer walks the same io method as the reader. The const_cast is needed because io takes the
// record by non-const reference for both directions.
std::vector<uint8_t> written(const SAVE_Player& p, SaveVersion v) {
    SaveWriter w(v);
    const_cast<SAVE_Player&>(p).io(w);
    return w.take();
}

// Reads with the given counts and requires every byte to be consumed. Counts that disagree with
// the written layout show up as leftover bytes instead of passing silently.
SAVE_Player readBack(const std::vector<uint8_t>& bytes, SaveVersion v, const PlayerRulesCounts& c) {
    SaveReader r(bytes, v);
    SAVE_Player p;
    EXPECT_TRUE(p.io(r, c));
    EXPECT_TRUE(r.atEnd()) << "left " << r.left() << " bytes";
    return p;
}

// findTag returns a negative value when the pattern is absent.
bool contains(const std::vector<uint8_t>& bytes, const std::string& pattern) {
    return findTag(bytes, pattern) >= 0;
}

// Little-endian bytes of v. Going through uint32_t makes negatives well defined: -5 gives FB FF FF
// FF.
std::string longBytes(int32_t v) {
    const auto u = uint32_t(v);
    return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// One row per save version. leadLength is the expected LEAD section length, strategies is the
// expected size of UnitsPerStrategyOwned, and the flags say which marker-carrying fields that
// version writes.
struct VersionCase {
    int32_t major, minor;
    int32_t leadLength;  // of a record whose section holds exactly its fields
    size_t strategies;
    bool victoryPoints, passwordBlock, part3, contData4;
};

TEST(PlayerRecord, EachVersionReadsAndWritesItsOwnFields) {
    const VersionCase cases[] = {
        {14, 0, 4468, 18, false, false, false, false}, {17, 3, 4468, 18, false, false, false, true},
        {18, 5, 4580, 32, true, false, false, true},   {18, 6, 4844, 32, true, true, false, true},
        {19, 0, 4844, 32, true, true, false, true},    {24, 10, 4844, 32, true, true, true, true},
    };
    // Counts in the order buildings, prototypes, resources, spaceship parts. This matches the
    // TradeNetworkdata size of 1 checked below.
    const PlayerRulesCounts counts{3, 2, 1, 2};
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        const SaveVersion v = SaveVersion(c.major, c.minor);
        SAVE_Player p = usedSlot(1, 1, v, counts);
        p.VictoryPointTotal = 0x51515151;
        p.Password.setStringValue("pw-of-slot");
        p.FoundedCities = 0x52525252;
        p.UnknownPart1[0].Add({0x53535353, 0, 0});
        p.UnknownPart2[0].Add({0x54545454, 0, 0});
        p.UnknownPart3[8] = 0x55555555;
        p.CONTUnknownData4 = {0x56565656, 0x56565656};
        // Every marker is set whatever the version. Searching the bytes then shows exactly which
        // fields the version writes.
        const std::vector<uint8_t> bytes = written(p, v);

        EXPECT_EQ(SAVE_Player::headerBytes(v), c.leadLength);
        // Bytes 4 and 5 are the low half of the length that follows the four-byte LEAD tag. The
        // expected lengths are all below 65536, so two bytes are enough.
        EXPECT_EQ(bytes[4] | bytes[5] << 8, c.leadLength);
        // The victory point total and UnknownPart1 appear together. The password, founded cities
        // and UnknownPart2 markers share the password-block flag instead.
        EXPECT_EQ(contains(bytes, longBytes(0x51515151)), c.victoryPoints);
        EXPECT_EQ(contains(bytes, longBytes(0x53535353)), c.victoryPoints);
        EXPECT_EQ(contains(bytes, "pw-of-slot"), c.passwordBlock);
        EXPECT_EQ(contains(bytes, longBytes(0x52525252)), c.passwordBlock);
        EXPECT_EQ(contains(bytes, longBytes(0x54545454)), c.passwordBlock);
        EXPECT_EQ(contains(bytes, longBytes(0x55555555)), c.part3);
        // Always written: a record that has the array writes it, whatever the version.
        EXPECT_TRUE(contains(bytes, longBytes(0x56565656)));

        // A version without the array reads it back empty. Clearing it first keeps the comparison
        // of written(back) with again valid for those versions.
        if (!c.contData4) p.CONTUnknownData4.clear();  // what a reader of that version takes
        const std::vector<uint8_t> again = written(p, v);
        SAVE_Player back = readBack(again, v, counts);
        EXPECT_EQ(back.UnitsPerStrategyOwned.size(), c.strategies);
        EXPECT_EQ(back.CONTUnknownData4.size(), c.contData4 ? 2u : 0u);
        EXPECT_EQ(back.Password.StringValue(), c.passwordBlock ? "pw-of-slot" : "");
        EXPECT_EQ(back.UnknownPart2[0].NumberOfEntries(), c.passwordBlock ? 1 : 0);
        EXPECT_EQ(back.Deals[3], p.Deals[3]);
        EXPECT_EQ(back.Gold(), 101);
        EXPECT_EQ(back.SpaceShipPartsData, p.SpaceShipPartsData);
        EXPECT_EQ(back.TradeNetworkdata.size(), 1u);
        EXPECT_EQ(back.ScienceQueue, p.ScienceQueue);
        EXPECT_EQ(back.Espionage[1].Data(), p.Espionage[1].Data());
        // Writing the record just read must reproduce the same bytes. This shows read and write
        // stay symmetric for every version in the table.
        EXPECT_EQ(written(back, v), again);
    }
}

// Three bytes of RemainingHeader lengthen the 24.10 LEAD from 4844 to 4847. Both the header
// surplus and Culture's Rest must come back unchanged.
TEST(PlayerRecord, SurplusOfTheSectionIsKeptAndWrittenBack) {
    const SaveVersion v = SaveVersion(24, 10);
    SAVE_Player p = usedSlot(2, 2, v, {1, 1, 1, 0});
    p.RemainingHeader() = {0xAA, 0xBB, 0xCC};
    p.Culture.Rest() = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> bytes = written(p, v);
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 4844 + 3);
    SAVE_Player back = readBack(bytes, v, {1, 1, 1, 0});
    EXPECT_EQ(back.RemainingHeader(), p.RemainingHeader());
    EXPECT_EQ(back.Culture.Rest(), p.Culture.Rest());
    EXPECT_EQ(written(back, v), bytes);
}

TEST(PlayerRecord, UnusedSlotNeedsNoRulesAndKeepsDealsCultureAndEspionage) {
    SilentDiagnostics quiet;
    // With no default rules, playerRulesCounts has no sizes to give. It names the missing
    // sections, BLDG among them, in missing.
    SaveFile save(quiet);  // no default rules at all
    test::fillSave(save, {});
    const SaveVersion v = save.version();
    SAVE_Player unused = SAVE_Player::unusedSlot(5, v);
    unused.Deals[0].Add({-1, 1, 0});
    unused.Deals[0].Add({2, 3, 4});
    unused.Culture.Unknown1 = 6;
    unused.Espionage[0].Data() = {0, 0, 0, 0, 1};
    // An unused slot is written without per-continent arrays even when NumContinents is nonzero.
    // The arrays therefore come back empty.
    unused.NumContinents = 3;  // no per-continent arrays in an unused slot all the same
    const std::vector<uint8_t> bytes = written(unused, v);

    std::string missing;
    const PlayerRulesCounts none = playerRulesCounts(save, missing);
    EXPECT_NE(missing.find("BLDG"), std::string::npos) << missing;
    SaveReader r(bytes, v);
    SAVE_Player back;
    // Reading succeeds with empty counts because an unused slot has no arrays sized by the rules.
    ASSERT_TRUE(back.io(r, none, missing));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back.Deals[0], unused.Deals[0]);
    EXPECT_EQ(back.Culture, unused.Culture);
    EXPECT_EQ(back.Espionage[0], unused.Espionage[0]);
    EXPECT_TRUE(back.BuildingCount.empty());
    EXPECT_TRUE(back.CitiesPerContinent.empty());
    EXPECT_EQ(written(back, v), bytes);

    // A used slot needs the rules: without them the read fails clearly instead of guessing.
    SAVE_Player used = usedSlot(1, 1, v, {1, 1, 0, 0});
    const std::vector<uint8_t> usedBytes = written(used, v);
    SaveReader u(usedBytes, v);
    SAVE_Player p;
    // The used slot has rules-sized arrays, so a read without counts must throw. The message must
    // name the missing BLDG section.
    try {
        p.io(u, none, missing);
        ADD_FAILURE() << "a used slot read without rules";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("BLDG"), std::string::npos) << e.what();
    }
}

TEST(PlayerRecord, NoResourcesLeaveOutTradeNetworksAndAvailability) {
    const SaveVersion v = SaveVersion(24, 10);
    const std::vector<uint8_t> none = written(usedSlot(1, 1, v, {2, 2, 0, 1}), v);
    const std::vector<uint8_t> two = written(usedSlot(1, 1, v, {2, 2, 2, 1}), v);
    // Two resources add 2 * 96 + 2 bytes, that is 97 per resource. With zero resources, neither
    // the trade networks nor the availability list is written.
    EXPECT_EQ(two.size() - none.size(), size_t(2 * 96 + 2));
    EXPECT_TRUE(readBack(none, v, {2, 2, 0, 1}).TradeNetworkdata.empty());
}

TEST(PlayerRecord, NamesFallBackToTheCivilizationOfTheRules) {
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(playerRules(1, 1, 1, 0));
    SAVE_Player p;
    // GetName reaches the save's default rules through Parent. With RaceID 2 it uses Greece.
    p.Parent = &save;
    p.RaceID = 2;
    // Kinds 0 to 4 select the civilization's name, noun, adjective, leader title and ruler. The
    // record's own Name and LeaderName take precedence for kinds 0 and 4 once they are set.
    const std::pair<int32_t, const char*> fromRules[] = {
        {0, "Greece"}, {1, "Greece-noun"}, {2, "Greece-adj"}, {3, "Title"}, {4, "Greece-ruler"}};
    for (const auto& [kind, text] : fromRules) EXPECT_EQ(p.GetName(kind), text) << kind;
    p.Name.setStringValue("Hellas");
    p.LeaderName.setStringValue("Pericles");
    EXPECT_EQ(p.GetName(0), "Hellas");
    EXPECT_EQ(p.GetName(4), "Pericles");
    // A race outside the rules gives an empty string, not a failure.
    p.RaceID = 9;  // not in the rules
    EXPECT_EQ(p.GetName(1), "");
}

TEST(PlayerRecord, TradeStopsAtWarAndUnderEmbargo) {
    SAVE_Player p;
    EXPECT_TRUE(p.canTrade(3));
    // A nonzero WarStatus entry for a slot blocks trade with that slot only.
    p.WarStatus[3] = 1;
    EXPECT_FALSE(p.canTrade(3));
    EXPECT_TRUE(p.canTrade(4));
    p.WarStatus[3] = 0;
    // Embargos[7] is read as a bitmask over slots: bit 3 blocks slot 3. Bit 31, the sign bit,
    // blocks slot 31. Slot 32 lies outside the 32 bits and is refused.
    p.Embargos[7] = 1 << 3;
    EXPECT_FALSE(p.canTrade(3));
    EXPECT_TRUE(p.canTrade(2));
    p.Embargos[7] = int32_t(0x80000000u);  // slot 31 is the sign bit
    EXPECT_FALSE(p.canTrade(31));
    EXPECT_FALSE(p.canTrade(32));
}

TEST(PlayerRecord, DealGroupsAreCountedEveryOne) {
    SAVE_Player_Diplomacy d;
    // Each -1 entry opens a group, and countGroups sets its Data1 to the number of entries before
    // the next -1. Here that gives 2 at index 0, 1 at index 3 and 3 at index 5. Other entries keep
    // Data1 99.
    for (int32_t type : {-1, 5, 5, -1, 2, -1, 1, 1, 1}) d.Add({type, 99, 0});
    d.countGroups();
    EXPECT_EQ(d.Entry(0).Data1, 2);
    EXPECT_EQ(d.Entry(3).Data1, 1);
    EXPECT_EQ(d.Entry(5).Data1, 3);  // the last group too, as the game's files have it
    EXPECT_EQ(d.Entry(1).Data1, 99);
    // Removing index 8 leaves eight entries, so a second Remove(8) is out of range and fails.
    // Recounting then gives the last group 2.
    EXPECT_TRUE(d.Remove(8));
    EXPECT_FALSE(d.Remove(8));
    d.countGroups();
    EXPECT_EQ(d.Entry(5).Data1, 2);
}

class PlayerCounters : public ::testing::Test {
protected:
    void SetUp() override {
        // Three buildings, three prototypes, one resource and no spaceship parts. These match the
        // counts c used for the three used slots below.
        rules = playerRules(3, 3, 1, 0);
        // Prototype 0 serves strategies 0 and 2; prototype 1 is an army (ability bit 18).
        rules->PRTOS().Item(0).AIstrat = 0b101;
        rules->PRTOS().Item(1).abilities = 1 << 18;
        // Bit 31 makes the recount fill the last strategy entry, UnitsPerStrategyOwned[31].
        rules->PRTOS().Item(2).AIstrat = 1 << 31;
        save.setDefaultBICRules(rules);
        test::fillSave(save, {});
        const SaveVersion v = save.version();
        const PlayerRulesCounts c = {3, 3, 1, 0};
        std::vector<SAVE_Player> players;
        // Slots 0 to 2 are used, with race equal to slot. All other slots up to kSlots are unused.
        for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot)
            players.push_back(slot < 3 ? usedSlot(slot, slot, v, c) : SAVE_Player::unusedSlot(slot, v));
        // Stale values that a recount from objects must replace. Without objects they must
        // survive.
        players[1].NumUnits = 77;
        players[1].PrototypeCount = {9, 9, 9};
        // A group header with Data1 42 and one deal after it. Recounting sets the header to 1.
        players[1].Deals[0].Add({-1, 42, 0});
        players[1].Deals[0].Add({3, 0, 0});
        save.Tail().setPlayers(std::move(players));

        // Five of these units have 1 as their fourth value, and the expected counts treat that as
        // owner player 1. Their fifth values, 0, 0, 1, 2 and 55, act as prototypes: 55 counts
        // toward NumUnits but no prototype.
        objects.units = std::vector<SaveUnitInfo>{
            {0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}, {2, 0, 0, 1, 1, 0}, {3, 0, 0, 2, 0, 0},
            {4, 0, 0, 1, 2, 0}, {5, 0, 0, 1, 55, 0}};  // the last one's prototype is not in the rules
        SaveCityInfo a, b, other;
        a.Owner = b.Owner = 1;
        other.Owner = 2;
        // BuildType 1 builds a building, here building 2, and BuildType 2 a unit of prototype
        // BuildID. The other city belongs to player 2 and must not count for player 1.
        a.BuildType = 1, a.BuildID = 2;  // a building
        b.BuildType = 2, b.BuildID = 0;  // a unit
        other.BuildType = 2, other.BuildID = 1;
        // BuildingBuilt[0] acts as a bitmask: city a has buildings 0 and 1, city b has building 1.
        // That gives BuildingCount {1, 2, 0}.
        a.BuildingBuilt[0] = 0b011;
        b.BuildingBuilt[0] = 0b010;
        objects.cities = std::vector<SaveCityInfo>{a, b, other};
    }

    SilentDiagnostics quiet;
    SaveFile save{quiet};
    std::shared_ptr<BIC2> rules;
    SaveObjects objects;
};

TEST_F(PlayerCounters, RecountFromUnitsAndCitiesTwiceGivesWhatOnceGave) {
    SAVE_Player& p = *save.Player(1);
    // Worked through: prototype 0 twice adds 2 to strategies 0 and 2, and prototype 2 adds 1 to
    // strategy 31. The army prototype 1 gives NumArmies 1. City b building prototype 0 adds 1 to
    // strategies 0 and 2 in construction.
    p.UpdateCounters(objects);
    EXPECT_EQ(p.NumUnits, 5);
    EXPECT_EQ(p.NumCities, 2);
    EXPECT_EQ(p.PrototypeCount, (std::vector<int16_t>{2, 1, 1}));
    EXPECT_EQ(p.PrototypeInConstruction, (std::vector<int16_t>{1, 0, 0}));
    EXPECT_EQ(p.BuildingsInConstruction, (std::vector<int16_t>{0, 0, 1}));
    EXPECT_EQ(p.BuildingCount, (std::vector<int16_t>{1, 2, 0}));
    EXPECT_EQ(p.NumArmies, 1);
    EXPECT_EQ(p.UnitsPerStrategyOwned[0], 2);
    EXPECT_EQ(p.UnitsPerStrategyOwned[1], 0);
    EXPECT_EQ(p.UnitsPerStrategyOwned[2], 2);
    EXPECT_EQ(p.UnitsPerStrategyOwned[31], 1);
    EXPECT_EQ(p.UnitsPerStrategyInConstruction[0], 1);
    EXPECT_EQ(p.UnitsPerStrategyInConstruction[2], 1);
    EXPECT_EQ(p.Deals[0].Entry(0).Data1, 1);

    for (SAVE_Player& q : save.Tail().playerRecords()) q.UpdateCounters(objects);
    const std::vector<uint8_t> once = save.bytes();
    // A second recount must leave the bytes unchanged. The counters are therefore rebuilt from
    // scratch, not added to.
    for (SAVE_Player& q : save.Tail().playerRecords()) q.UpdateCounters(objects);
    EXPECT_EQ(save.bytes(), once);
}

TEST_F(PlayerCounters, WithoutUnitAndCityRecordsTheCountersStay) {
    SAVE_Player& p = *save.Player(1);
    // With no unit or city records, the object-based counters keep their old values. The deal
    // groups are still recounted.
    p.UpdateCounters(SaveObjects{});
    EXPECT_EQ(p.NumUnits, 77);
    EXPECT_EQ(p.PrototypeCount, (std::vector<int16_t>{9, 9, 9}));
    EXPECT_EQ(p.Deals[0].Entry(0).Data1, 1);  // the deal groups need nothing else
    // Unused slots are left alone.
    SAVE_Player& unused = *save.Player(9);
    // Slot 9 is unused, so save.UpdateCounters must leave its group header at 42.
    unused.Deals[0].Add({-1, 42, 0});
    save.UpdateCounters();
    EXPECT_EQ(unused.Deals[0].Entry(0).Data1, 42);
}

TEST_F(PlayerCounters, SaveWithPlayerRecordsReadsBackAndNewRulesResizeEveryRulesArray) {
    const std::vector<uint8_t> bytes = save.bytes();
    SilentDiagnostics quiet2;
    SaveFile back(quiet2);
    back.setDefaultBICRules(rules);
    StreamBuffer s;
    s.setBuffer(bytes);
    ASSERT_TRUE(back.deserialize(s)) << back.lastError;
    // playersModelled means the player area was parsed into records rather than kept as bytes.
    ASSERT_TRUE(back.Tail().playersModelled()) << back.Tail().playersNotModelledReason();
    ASSERT_EQ(back.Tail().playerRecords().size(), 32u);
    EXPECT_EQ(back.Player(2)->Gold(), 102);
    ASSERT_TRUE(back.objects().players);
    EXPECT_EQ((*back.objects().players)[1].Gold, 101);
    EXPECT_EQ(back.bytes(), bytes);

    auto bigger = playerRules(5, 4, 3, 2);
    // The larger rules have 5 buildings, 4 prototypes, 3 resources and 2 spaceship parts. Used
    // slots keep their old entries and gain zeroed ones, while unused slot 9 stays without arrays.
    ASSERT_TRUE(back.setRules(*bigger)) << back.lastError;
    const SAVE_Player& p = *back.Player(1);
    EXPECT_EQ(p.BuildingCount.size(), 5u);
    EXPECT_EQ(p.SmallWonderBuilt.size(), 5u);
    EXPECT_EQ(p.UnknownBuildingData, (std::vector<int16_t>{7, 7, 7, 0, 0}));
    EXPECT_EQ(p.PrototypeInConstruction.size(), 4u);
    EXPECT_EQ(p.SpaceShipPartsData.size(), 2u);
    EXPECT_EQ(p.TradeNetworkdata.size(), 3u);
    EXPECT_EQ(p.ResourcesAvailable.size(), 3u);
    EXPECT_TRUE(back.Player(9)->BuildingCount.empty());

    // The save carries the new rules itself now and reads back with them.
    const std::vector<uint8_t> resized = back.bytes();
    SaveFile again(quiet2);
    // The defaults given here are the old, smaller rules. The resized arrays reading back, with no
    // bytes left over, shows that the counts come from the rules written into the save.
    again.setDefaultBICRules(rules);
    StreamBuffer s2;
    s2.setBuffer(resized);
    ASSERT_TRUE(again.deserialize(s2)) << again.lastError;
    ASSERT_TRUE(again.Tail().playersModelled()) << again.Tail().playersNotModelledReason();
    EXPECT_EQ(again.Player(1)->UnknownBuildingData, p.UnknownBuildingData);
    EXPECT_EQ(again.bytes(), resized);
}

TEST_F(PlayerCounters, DamagedPlayerAreaIsKeptAsReadAndSaysWhy) {
    const std::vector<uint8_t> good = save.bytes();
    const int64_t lead = findTag(good, "LEAD");
    ASSERT_GT(lead, 0);
    struct Damage {
        const char* what;
        int64_t offset;  // from the first LEAD
        int32_t value;
        const char* reason;
    };
    // The first deal count is taken to follow the 8 bytes of tag and length and the 4844 header
    // bytes of the first LEAD.
    const int64_t firstDeals = 8 + 4844;
    const Damage cases[] = {
        {"huge deal count", firstDeals, 0x7FFFFFFF, "count"},
        {"negative deal count", firstDeals, -5, "negative"},
        {"short LEAD", 4, 100, "LEAD length"},
        {"LEAD past the end", 4, 0x7FFFFFF0, "LEAD length"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        const std::string v = longBytes(d.value);
        // The value is written little-endian over the four bytes at that offset.
        std::copy(v.begin(), v.end(), bytes.begin() + lead + d.offset);
        RecordingDiagnostics diag;
        SaveFile damaged(diag);
        damaged.setDefaultBICRules(rules);
        StreamBuffer s;
        s.setBuffer(bytes);
        // Damage confined to the player area does not fail the load. The area is kept as read: no
        // player records, no player objects, identical bytes and a logged reason.
        ASSERT_TRUE(damaged.deserialize(s)) << damaged.lastError;
        EXPECT_FALSE(damaged.Tail().playersModelled());
        EXPECT_NE(damaged.Tail().playersNotModelledReason().find(d.reason), std::string::npos)
            << damaged.Tail().playersNotModelledReason();
        EXPECT_EQ(damaged.Player(0), nullptr);
        EXPECT_FALSE(damaged.objects().players);
        EXPECT_EQ(damaged.bytes(), bytes);
        bool logged = false;
        for (const std::string& line : diag.logLines())
            logged |= line.find("Player Info kept as read") != std::string::npos;
        EXPECT_TRUE(logged);
        // Kept as bytes, the players cannot follow new counts: refused, nothing changed.
        auto bigger = playerRules(5, 3, 1, 0);
        // The kept bytes cannot be resized to new rules, so setRules is refused and leaves the
        // bytes untouched.
        EXPECT_FALSE(damaged.setRules(*bigger));
        EXPECT_EQ(damaged.bytes(), bytes);
    }
}

}  // namespace
}  // namespace vorn

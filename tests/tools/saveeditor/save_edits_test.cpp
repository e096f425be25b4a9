// The editor's page edits on real saves: each reads back with its change, checks as sound as the save
// was, changes only the fields it touches and the counters, and undo gives back the original bytes.
#include <algorithm>
#include <bit>
#include <cctype>
#include <tuple>

#include "ops/saveedit/save_edits.h"
#include "scenario/prto.h"
#include "tests/tools/saveeditor/save_fixture.h"

namespace vorn::saveeditor::test {
namespace {

// Counters every edit may recount.
const std::vector<std::string> kCounters = {"GAME.UnitCount",       "GAME.CityCount",
                                            "CitiesPerContinent.",  "LEAD.NumUnits",
                                            "LEAD.NumCities",       "LEAD.NumArmies",
                                            "LEAD.PrototypeCount",  "LEAD.PrototypeInConstruction",
                                            "LEAD.BuildingCount",   "LEAD.BuildingsInConstruction",
                                            "LEAD.UnitsPerStrategy"};

// Returns the lowest slot above `after` that holds a used player, or -1 if none up to slot 31
// does. The default of -1 starts the scan at slot 0. The tests pass 0 to skip slot 0, and pass a
// slot to find the next player after it. For example, with slots 0, 1 and 3 used, firstUsedSlot(s,
// 0) gives 1 and firstUsedSlot(s, 1) gives 3.
int32_t firstUsedSlot(const SaveFile& save, int32_t after = -1) {
    for (int32_t s = after + 1; s < 32; ++s)
        if (const SAVE_Player* p = save.Player(s); p && p->used()) return s;
    return -1;
}

// Bit n for each slot n that holds a player of the game.
uint32_t playersInGame(const SaveFile& save) {
    // Built by OR-ing one bit per used slot, so slots 0, 1 and 3 give 0b1011 = 11. A save with no
    // used slot gives 0.
    uint32_t mask = 0;
    for (int32_t s = 0; s < 32; ++s)
        if (const SAVE_Player* p = save.Player(s); p && p->used()) mask |= 1u << s;
    return mask;
}

// A tile two columns east of (x, y) (x + y stays even), wrapping inside the map.
std::pair<int32_t, int32_t> nextTile(const SaveFile& save, int32_t x, int32_t y) {
    // Only x moves and it wraps by the map width. On a map 100 wide, x = 99 gives column 1. Adding
    // 2 keeps the parity of x + y, which the test relies on for a valid tile.
    return {(x + 2) % save.Map().Width(), y};
}

// The first building a city has: city and building number.
std::pair<int32_t, int32_t> builtBuilding(const SaveFile& save) {
    // Cities are scanned in save order, and each city's buildings by index below its
    // BuildingInformation count. The first set BuildingBuilt bit wins.
    const auto& cities = save.Rest().Cities;
    for (size_t c = 0; c < cities.size(); ++c)
        for (int32_t b = 0; b < cities[c].BuildingInformation.Count(); ++b)
            if (cities[c].BuildingBuilt.Bit(b)) return {int32_t(c), b};
    // Neither value is an index when no city has any building built.
    return {-1, -1};
}

// The first technology `slot` knows (or does not know).
int32_t techOf(const SaveFile& save, int32_t slot, bool known) {
    // Each KnownTech entry is read as a mask with one bit per player slot. The first technology
    // whose bit for `slot` matches `known` is returned, or -1 if none matches. For slot 3 and an
    // entry of 0b1000, that entry counts as known.
    const auto& techs = save.Game().KnownTech;
    for (size_t t = 0; t < techs.size(); ++t)
        if (bool((uint32_t(techs[t]) >> slot) & 1u) == known) return int32_t(t);
    return -1;
}

// The save's cities with one value of one building's entry changed.
std::vector<SAVE_City> withBuildingValue(const SaveFile& save, int32_t SAVE_City_BuildingInfo::Entry::*value,
                                         int32_t to) {
    // The copy is edited through the member pointer, so one helper serves both the year and the
    // culture cases. It goes through builtBuilding, so the expectation picks the same city and
    // building that the edit case picked.
    std::vector<SAVE_City> cities = save.Rest().Cities;
    const auto [c, b] = builtBuilding(save);
    cities[size_t(c)].BuildingInformation.Entries[size_t(b)].*value = to;
    return cities;
}

// The first building and the first unit city 0 can queue.
std::pair<QueueEntry, QueueEntry> firstChoices(const SaveFile& save) {
    // The loop treats an id below 0 as not yet found. It therefore keeps the first building and
    // the first unit in the order that queueChoices lists them.
    QueueEntry building, unit;
    for (const QueueEntry& e : queueChoices(save, 0)) {
        if (e.type == kBuildBuilding && building.id < 0) building = e;
        if (e.type == kBuildUnit && unit.id < 0) unit = e;
    }
    return {building, unit};
}

// The nine queue slots of a city as the save keeps them: (ID, type) pairs.
std::vector<std::pair<int32_t, int32_t>> queueSlots(const SAVE_City& c) {
    std::vector<std::pair<int32_t, int32_t>> slots;
    // Each slot pairs QueueBuildID[q] with QueueBuildType[q], so a whole queue can be compared at
    // once against an expected list.
    for (size_t q = 0; q < 9; ++q) slots.emplace_back(c.Part5.QueueBuildID[q], c.Part5.QueueBuildType[q]);
    return slots;
}

// A slot no player uses: its deal lists of the others hold the game's filler deal.
constexpr int32_t kEmptySlot = 31;

// One page edit under test. It holds a name that shows in traces and test names, the edit applied
// to a document, a check of the read-back result against the original, and the change-name
// prefixes the edit may produce besides the counters.
struct EditCase {
    const char* name;
    // Works only through the document's edit functions and d.model(), so any case can run after
    // other cases on the same document.
    std::function<void(edit::SaveDocument&)> edit;
    // What the save read back must show; gets the original and the result.
    std::function<void(const SaveFile& before, const SaveFile& after)> shows;
    // An empty list admits only the counters in kCounters.
    std::vector<std::string> touches;  // prefixes of "SECTION.field" the edit may change
};

// Built afresh on each call. The parameterised test, its name generator and the all-edits test
// each call it, and they rely on the same order and names every time.
std::vector<EditCase> editCases() {
    return {
        {"unit moved",
         [](edit::SaveDocument& d) {
             // Unit 0 is moved to the tile nextTile gives, so the check can recompute that column
             // from the original save.
             const SAVE_Unit& u = d.model().Unit(0);
             const auto [x, y] = nextTile(d.model(), u.X, u.Y);
             moveUnit(d, 0, x, y);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const SAVE_Unit& u = b.Rest().Units[0];
             // Recomputed from the original unit with the same +2 wrap that nextTile uses.
             EXPECT_EQ(a.Rest().Units[0].X, (u.X + 2) % b.Map().Width());
             EXPECT_EQ(a.Rest().Units[0].Y, u.Y);
         },
         {"UNIT.X"}},
        {"unit added",
         [](edit::SaveDocument& d) {
             // Taken by value, so the values passed to addUnit do not depend on the unit list that
             // addUnit changes.
             const SAVE_Unit u = d.model().Unit(0);
             // Prototype 3 is placed on the first unit's tile, for its owner. The returned index
             // must be the new last position in the unit list.
             const int32_t at = addUnit(d, u.OwnerID, 3, u.X, u.Y);
             EXPECT_EQ(at, int32_t(d.model().Rest().Units.size()) - 1);
         },
         [](const SaveFile& b, const SaveFile& a) {
             ASSERT_EQ(a.Rest().Units.size(), b.Rest().Units.size() + 1);
             const SAVE_Unit& added = a.Rest().Units.back();
             const SAVE_Unit& first = b.Rest().Units[0];
             EXPECT_EQ(added.OwnerID, first.OwnerID);
             // The new unit takes its race from its owner's player record, not from the first
             // unit.
             EXPECT_EQ(added.RaceID, b.Player(first.OwnerID)->RaceID);
             EXPECT_EQ(added.PrototypeID, 3);
             EXPECT_EQ(added.X, first.X);
             // The new ID must exceed the last ID in the original list, so it collides with no
             // existing unit.
             EXPECT_GT(added.ID, b.Rest().Units.back().ID);
         },
         {"+UNIT"}},
        {"unit deleted",
         [](edit::SaveDocument& d) { deleteUnit(d, int32_t(d.model().Rest().Units.size()) / 2); },
         [](const SaveFile& b, const SaveFile& a) {
             // The units after it move down, unchanged but for what it carried.
             std::vector<SAVE_Unit> expected = b.Rest().Units;
             // The same middle index as the edit, taken from the original list.
             const size_t gone = expected.size() / 2;
             const int32_t id = expected[gone].ID;
             expected.erase(expected.begin() + std::ptrdiff_t(gone));
             // Any unit loaded on the deleted one is expected to be unloaded to -1. Every other
             // field of the remaining units stays the same.
             for (SAVE_Unit& u : expected)
                 if (u.LoadedOnUnit == id) u.LoadedOnUnit = -1;
             EXPECT_TRUE(a.Rest().Units == expected);
         },
         {"UNIT", "-UNIT"}},
        {"city deleted",
         [](edit::SaveDocument& d) { deleteCity(d, 1); },
         [](const SaveFile& b, const SaveFile& a) {
             std::vector<SAVE_City> expected = b.Rest().Cities;
             expected.erase(expected.begin() + 1);
             EXPECT_TRUE(a.Rest().Cities == expected);
             const SAVE_City& gone = b.Rest().Cities[1];
             // The deleted city's tile must no longer point at any city.
             EXPECT_EQ(a.Map().getTileAt(gone.X(), gone.Y())->Part1.CITYonTILE, -1);
             // The tiles of the cities after it name them by their new index.
             for (size_t c = 1; c < expected.size(); ++c)
                 EXPECT_EQ(a.Map().getTileAt(expected[c].X(), expected[c].Y())->Part1.CITYonTILE, int16_t(c));
         },
         {"CITY", "-CITY", "TILE.Part1.CITYonTILE", "LEAD.CapitalCity", "LEAD.SmallWonderCity",
          "GreatWonderCity."}},
        {"citizen added",
         [](edit::SaveDocument& d) {
             // The returned index must be the new last citizen of city 0.
             const int32_t at = addCitizen(d, 0);
             EXPECT_EQ(at, d.model().City(0).Citizens.Count() - 1);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const auto& was = b.Rest().Cities[0].Citizens.Citizens;
             const auto& now = a.Rest().Cities[0].Citizens.Citizens;
             ASSERT_EQ(now.size(), was.size() + 1);
             // The new citizen takes the current turn as its birth date, the city's ID, and its
             // owner's race as its nationality.
             EXPECT_EQ(now.back().BirthDate, b.Game().TurnID);
             EXPECT_EQ(now.back().CityID, b.Rest().Cities[0].ID());
             EXPECT_EQ(now.back().Nationality, b.Player(b.Rest().Cities[0].Owner())->RaceID);
         },
         {"CITY.POPD.Count", "CITY.CTZN["}},
        {"citizen changed: job, mood and nationality",
         [](edit::SaveDocument& d) {
             // z is bound by reference. Each call below reads only a field that the earlier calls
             // do not set, so all three values are built from the original citizen.
             const auto& z = d.model().City(0).Citizens.Citizens.back();
             const int32_t last = d.model().City(0).Citizens.Count() - 1;
             // The undo count is taken before the edits so the check can require one undo entry
             // per setCitizen call.
             const size_t edits = d.undoStack().count();
             setCitizen(d, 0, last, CitizenField::Job,
                        (z.CitizenJob + 1) % d.model().effectiveCount(SectionId::CTZN));
             setCitizen(d, 0, last, CitizenField::Mood, z.Group + 1);
             setCitizen(d, 0, last, CitizenField::Nationality,
                        (z.Nationality + 1) % d.model().effectiveCount(SectionId::RACE));
             EXPECT_EQ(d.undoStack().count(), edits + 3);
         },
         [](const SaveFile& b, const SaveFile& a) {
             std::vector<SAVE_City> expected = b.Rest().Cities;
             auto& z = expected[0].Citizens.Citizens.back();
             // The same wraps as the edit, recomputed from the original save, so the whole city
             // list must match with only these three fields changed.
             z.CitizenJob = (z.CitizenJob + 1) % b.effectiveCount(SectionId::CTZN);
             z.Group += 1;
             z.Nationality = (z.Nationality + 1) % b.effectiveCount(SectionId::RACE);
             EXPECT_TRUE(a.Rest().Cities == expected);
         },
         {"CITY.CTZN["}},
        {"citizen killed",
         [](edit::SaveDocument& d) { killCitizen(d, 0, 0); },
         [](const SaveFile& b, const SaveFile& a) {
             std::vector<SAVE_City> expected = b.Rest().Cities;
             expected[0].Citizens.Citizens.erase(expected[0].Citizens.Citizens.begin());
             EXPECT_TRUE(a.Rest().Cities == expected);
         },
         {"CITY"}},
        {"gold changed",
         [](edit::SaveDocument& d) { setPlayerGold(d, firstUsedSlot(d.model(), 0), 12345); },
         [](const SaveFile& b, const SaveFile& a) {
             EXPECT_EQ(a.Player(firstUsedSlot(b, 0))->Gold(), 12345);
         },
         {"LEAD.Gold1"}},
        {"government changed",
         [](edit::SaveDocument& d) {
             const int32_t slot = firstUsedSlot(d.model(), 0);
             // Wrapped into 0..3, so government 3 becomes 0.
             setPlayerGovernment(d, slot, (d.model().Player(slot)->Government + 1) % 4);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0);
             EXPECT_EQ(a.Player(slot)->Government, (b.Player(slot)->Government + 1) % 4);
         },
         {"LEAD.Government"}},
        {"deal added",
         [](edit::SaveDocument& d) {
             const int32_t slot = firstUsedSlot(d.model(), 0);
             // A head entry, its first value -1, is given a count of 0. The check expects it
             // stored as {-1, 1, 0} once the second call adds an entry to its group.
             addDeal(d, slot, 0, {-1, 0, 0});
             addDeal(d, slot, 0, {3, 7, 2});
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0);
             const auto& was = b.Player(slot)->Deals[0].Entries;
             const auto& now = a.Player(slot)->Deals[0].Entries;
             // Both added entries sit after the original entries of deal list 0.
             ASSERT_EQ(now.size(), was.size() + 2);
             // The head counts the entry of its group.
             EXPECT_EQ(now[was.size()], (SAVE_Player_Diplomacy_Entry{-1, 1, 0}));
             EXPECT_EQ(now.back(), (SAVE_Player_Diplomacy_Entry{3, 7, 2}));
         },
         {"LEAD.Deals"}},
        {"deal added and removed",
         [](edit::SaveDocument& d) {
             const int32_t slot = firstUsedSlot(d.model(), 0);
             // The returned index is passed to removeDeal, so the add and the remove cancel out.
             const int32_t at = addDeal(d, slot, 1, {-1, 0, 0});
             removeDeal(d, slot, 1, at);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0);
             // The touches list is empty, so only counters may differ, and deal list 1 must equal
             // the original.
             EXPECT_EQ(a.Player(slot)->Deals[1], b.Player(slot)->Deals[1]);
         },
         {}},
        {"queue filled and reordered",
         [](edit::SaveDocument& d) {
             const auto [building, unit] = firstChoices(d.model());
             // An empty queue takes the building at position 0 and then the unit at position 1.
             EXPECT_EQ(addToQueue(d, 0, building), 0);
             EXPECT_EQ(addToQueue(d, 0, unit), 1);
             // Moves the unit from position 1 to position 0, so the building moves down to 1.
             moveInQueue(d, 0, 1, 0);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const auto [building, unit] = firstChoices(b);
             // These checks stop the case if the city has nothing of one kind to queue.
             ASSERT_GE(building.id, 0);
             ASSERT_GE(unit.id, 0);
             // A unit is type 2 and a building type 1, as what a city builds; empty slots are -1, 0.
             std::vector<std::pair<int32_t, int32_t>> slots(9, {-1, 0});
             slots[0] = {unit.id, 2};
             slots[1] = {building.id, 1};
             EXPECT_EQ(queueSlots(a.Rest().Cities[0]), slots);
             // The used count must follow the two filled slots.
             EXPECT_EQ(a.Rest().Cities[0].QueuesUsed(), 2);
         },
         {"CITY.CITY5.Queue"}},
        {"queue entry removed",
         [](edit::SaveDocument& d) {
             const auto [building, unit] = firstChoices(d.model());
             addToQueue(d, 0, building);
             addToQueue(d, 0, unit);
             // Removing position 0 drops the building, so the unit moves up to slot 0 and the used
             // count falls to 1.
             removeFromQueue(d, 0, 0);
         },
         [](const SaveFile& b, const SaveFile& a) {
             std::vector<std::pair<int32_t, int32_t>> slots(9, {-1, 0});
             slots[0] = {firstChoices(b).second.id, 2};
             EXPECT_EQ(queueSlots(a.Rest().Cities[0]), slots);
             EXPECT_EQ(a.Rest().Cities[0].QueuesUsed(), 1);
         },
         {"CITY.CITY5.Queue"}},
        {"deal edited",
         [](edit::SaveDocument& d) {
             // Every edit here targets the deal list toward slot 31, whose content the check pins
             // in advance.
             const int32_t slot = firstUsedSlot(d.model(), 0);
             // The filler deal towards an empty slot: a head and one peace entry.
             setDeal(d, slot, kEmptySlot, 1, {7, 0, 5});
             // Entry 1 is given end turn 300. The check expects 300 in the head's third value,
             // while the entry keeps {7, 0, 5}.
             setDealEnd(d, slot, kEmptySlot, 1, 300);
             // A head given another count still counts its entries.
             setDeal(d, slot, kEmptySlot, 0, {-1, 9, 300});
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0);
             // This check stops the case for a save whose filler deal is not exactly a head
             // counting one entry and an all-zero entry.
             ASSERT_EQ(b.Player(slot)->Deals[kEmptySlot].Entries,
                       (std::vector<SAVE_Player_Diplomacy_Entry>{{-1, 1, 0}, {0, 0, 0}}));
             // The head keeps count 1 although setDeal asked for 9.
             EXPECT_EQ(a.Player(slot)->Deals[kEmptySlot].Entries,
                       (std::vector<SAVE_Player_Diplomacy_Entry>{{-1, 1, 300}, {7, 0, 5}}));
         },
         {"LEAD.Deals"}},
        {"deal moved to another pair",
         [](edit::SaveDocument& d) {
             const int32_t slot = firstUsedSlot(d.model(), 0);
             // The target list's size before the move is the index where the moved group must
             // start.
             const int32_t before = d.model().Player(slot)->Deals[kEmptySlot - 1].NumberOfEntries();
             // moveDeal returns that starting index. If the target held 4 entries, the group lands
             // at 4 and 5.
             EXPECT_EQ(moveDeal(d, slot, kEmptySlot, 1, slot, kEmptySlot - 1), before);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0);
             // The filler group is a head and one entry, so moving entry 1 empties the source
             // list. The target gains both entries after its own.
             EXPECT_TRUE(a.Player(slot)->Deals[kEmptySlot].Entries.empty());
             auto expected = b.Player(slot)->Deals[kEmptySlot - 1].Entries;
             for (const auto& e : b.Player(slot)->Deals[kEmptySlot].Entries) expected.push_back(e);
             EXPECT_EQ(a.Player(slot)->Deals[kEmptySlot - 1].Entries, expected);
         },
         {"LEAD.Deals"}},
        {"unit flag flipped",
         [](edit::SaveDocument& d) { setUnitFlag(d, 0, 3, !(d.model().Unit(0).Flags1 & 8)); },
         [](const SaveFile& b, const SaveFile& a) {
             // A flip of bit 3 is an XOR with 8.
             EXPECT_EQ(a.Rest().Units[0].Flags1, b.Rest().Units[0].Flags1 ^ 8);
         },
         {"UNIT.Flags1"}},
        {"end turn changed",
         [](edit::SaveDocument& d) { setEndTurn(d, d.model().Game().TurnLimit + 25); },
         [](const SaveFile& b, const SaveFile& a) { EXPECT_EQ(a.Game().TurnLimit, b.Game().TurnLimit + 25); },
         {"GAME.TurnLimit"}},
        {"building year set",
         [](edit::SaveDocument& d) {
             // Uses the same first built building that withBuildingValue picks for the
             // expectation.
             const auto [c, b] = builtBuilding(d.model());
             setBuildingYear(d, c, b, -1234);
         },
         [](const SaveFile& b, const SaveFile& a) {
             // Only YearBuilt of that one building entry may differ across all cities.
             EXPECT_TRUE(a.Rest().Cities ==
                         withBuildingValue(b, &SAVE_City_BuildingInfo::Entry::YearBuilt, -1234));
         },
         {"CITY.Entries["}},
        {"building culture set",
         [](edit::SaveDocument& d) {
             const auto [c, b] = builtBuilding(d.model());
             // A culture value of 4321 on the first built building. Only that entry's Culture may
             // differ.
             setBuildingCulture(d, c, b, 4321);
         },
         [](const SaveFile& b, const SaveFile& a) {
             EXPECT_TRUE(a.Rest().Cities ==
                         withBuildingValue(b, &SAVE_City_BuildingInfo::Entry::Culture, 4321));
         },
         {"CITY.Entries["}},
        {"technology given",
         [](edit::SaveDocument& d) {
             // Gives the first player after slot 0 the first technology it does not know.
             const int32_t slot = firstUsedSlot(d.model(), 0);
             setTechKnown(d, slot, techOf(d.model(), slot, false), true);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0), tech = techOf(b, slot, false);
             std::vector<int32_t> expected = b.Game().KnownTech;
             // Only that player's bit in that technology's entry is set. Every other entry and bit
             // must stay as before.
             expected[size_t(tech)] |= 1 << slot;
             EXPECT_EQ(a.Game().KnownTech, expected);
         },
         {"KnownTech"}},
        {"technology taken",
         [](edit::SaveDocument& d) {
             const int32_t slot = firstUsedSlot(d.model(), 0);
             // Takes away the first technology the player knows.
             setTechKnown(d, slot, techOf(d.model(), slot, true), false);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t slot = firstUsedSlot(b, 0), tech = techOf(b, slot, true);
             std::vector<int32_t> expected = b.Game().KnownTech;
             // Clears only the player's bit in that entry.
             expected[size_t(tech)] &= ~(1 << slot);
             EXPECT_EQ(a.Game().KnownTech, expected);
         },
         {"KnownTech"}},
        {"war declared or ended",
         [](edit::SaveDocument& d) {
             // p is the first used slot after 0 and o is the next used slot after p, so the two
             // players are different.
             const int32_t p = firstUsedSlot(d.model(), 0), o = firstUsedSlot(d.model(), p);
             // Any non-zero status counts as war and becomes 0. Status 0 becomes 1.
             setRelation(d, p, o, Relation::War, d.model().Player(p)->WarStatus[size_t(o)] ? 0 : 1);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t p = firstUsedSlot(b, 0), o = firstUsedSlot(b, p);
             auto expected = b.Player(p)->WarStatus;
             expected[size_t(o)] = expected[size_t(o)] ? 0 : 1;
             EXPECT_EQ(a.Player(p)->WarStatus, expected);
             // The other side keeps its own view.
             EXPECT_EQ(a.Player(o)->WarStatus, b.Player(o)->WarStatus);
         },
         {"LEAD.WarStatus"}},
        {"war weariness set",
         [](edit::SaveDocument& d) {
             const int32_t p = firstUsedSlot(d.model(), 0), o = firstUsedSlot(d.model(), p);
             // War weariness of p toward o rises by 9 from its stored value.
             setRelation(d, p, o, Relation::WarWeariness, d.model().Player(p)->WarWeariness[size_t(o)] + 9);
         },
         [](const SaveFile& b, const SaveFile& a) {
             const int32_t p = firstUsedSlot(b, 0), o = firstUsedSlot(b, p);
             EXPECT_EQ(a.Player(p)->WarWeariness[size_t(o)], b.Player(p)->WarWeariness[size_t(o)] + 9);
         },
         {"LEAD.WarWeariness"}},
        {"game year set",
         [](edit::SaveDocument& d) { setGameYear(d, d.model().Game().GameYear - 50); },
         [](const SaveFile& b, const SaveFile& a) { EXPECT_EQ(a.Game().GameYear, b.Game().GameYear - 50); },
         {"GAME.GameYear"}},
        {"victory point limit set",
         [](edit::SaveDocument& d) { setVictoryPointLimit(d, 777); },
         [](const SaveFile&, const SaveFile& a) { EXPECT_EQ(a.Game().VictoryPointLimit, 777); },
         {"GAME.VictoryPointLimit"}},
        {"extended rule flipped",
         [](edit::SaveDocument& d) { setRule(d, 19, !d.model().Game().getRuleBit(19)); },
         [](const SaveFile& b, const SaveFile& a) {
             EXPECT_EQ(a.Game().RulesMask, b.Game().RulesMask ^ (1 << 19));
         },
         {"GAME.RulesMask"}},
        {"map revealed",
         [](edit::SaveDocument& d) { revealMap(d); },
         [](const SaveFile& b, const SaveFile& a) {
             // The player mask comes from the original save, so only the bits of players in the
             // game are expected to be added.
             const uint32_t players = playersInGame(b);
             for (size_t i = 0; i < a.Map().Tiles.size(); ++i) {
                 const auto &was = b.Map().Tiles[i].Part4, &now = a.Map().Tiles[i].Part4;
                 // Bits already set stay set, and every player's bit is added on every tile. The
                 // failing tile index is printed.
                 ASSERT_EQ(uint32_t(now.KnownByMask), uint32_t(was.KnownByMask) | players) << i;
                 ASSERT_EQ(uint32_t(now.SeenByRecconMask), uint32_t(was.SeenByRecconMask) | players) << i;
             }
         },
         {"TILE.Part4.KnownByMask", "TILE.Part4.SeenByRecconMask"}},
        {"fog reset",
         [](edit::SaveDocument& d) { resetFogOfWar(d, true); },
         [](const SaveFile&, const SaveFile& a) {
             for (const SAVE_Unit& u : a.Rest().Units) {
                 const SAVE_Map_Tile* t = a.Map().getTileAt(u.X, u.Y);
                 ASSERT_NE(t, nullptr);
                 // The owner's bit is checked on the tile the unit stands on. The unit's ID is
                 // printed on failure.
                 ASSERT_TRUE(uint32_t(t->Part4.SeenByUnitsMask) & (1u << u.OwnerID)) << u.ID;
                 ASSERT_TRUE(uint32_t(t->Part4.KnownByMask) & (1u << u.OwnerID)) << u.ID;
             }
             int64_t reconSeen = 0;
             // Counts the tiles that still have any recon bit. The check requires none.
             for (const SAVE_Map_Tile& t : a.Map().Tiles) reconSeen += t.Part4.SeenByRecconMask != 0;
             EXPECT_EQ(reconSeen, 0);
         },
         {"TILE.Part4"}},
    };
}

// A change passes if its name starts with any prefix in the case's list or with any counter
// prefix. With an empty list, "GAME.UnitCount" still passes while "LEAD.Gold1" does not.
bool allowed(const std::string& change, const std::vector<std::string>& touches) {
    auto starts = [&](const std::string& p) { return change.starts_with(p); };
    return std::any_of(touches.begin(), touches.end(), starts) ||
           std::any_of(kCounters.begin(), kCounters.end(), starts);
}

// One test per save and edit: the field diff of a whole save takes a few seconds.
class PageEdit : public RealSave, public ::testing::WithParamInterface<std::tuple<const char*, size_t>> {};

// Each parameter pairs a sample save with a case index. The checks run in order: the save reads
// back, the edit marks the document dirty, the edited bytes parse and show the change, and the
// checker findings stay the same. Every changed field must be allowed, undo must restore the
// original bytes, and redo must reproduce the edit.
TEST_P(PageEdit, ReadsBackSoundTouchesOnlyItsFieldsAndUndoes) {
    const auto [name, index] = GetParam();
    // The case list is rebuilt here. The index comes from the same list's size, so at() stays in
    // range.
    const EditCase c = editCases().at(index);
    SCOPED_TRACE(c.name);
    auto doc = open(name);
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    // The original bytes are parsed afresh, so before and after are compared as the save file
    // holds them, not as the document's model holds them.
    const auto before = readBack(original);
    ASSERT_NE(before, nullptr);
    c.edit(*doc);
    // An edit that pushed no command would leave the document clean, and the case stops here.
    ASSERT_TRUE(doc->isDirty());
    const auto after = readBack(doc->bytes());
    ASSERT_NE(after, nullptr) << "the edited save does not read back";
    c.shows(*before, *after);
    // The findings must be equal, not empty, so a sample with findings of its own passes as long
    // as the edit adds or removes none.
    EXPECT_EQ(findings(*after), findings(*before));
    for (const std::string& change : changedFields(*before, *after))
        EXPECT_TRUE(allowed(change, c.touches)) << change;
    while (doc->undoStack().canUndo()) doc->undo();
    EXPECT_TRUE(doc->bytes() == original) << "undo does not give back the original bytes";
    // Redo gives the edited save again.
    while (doc->undoStack().canRedo()) doc->redo();
    const auto redone = readBack(doc->bytes());
    ASSERT_NE(redone, nullptr);
    // The redone save is checked against the original save, just as the first edit was.
    c.shows(*before, *redone);
}

// One test per pair of sample and case. The name joins the save name and the case name, and every
// character that is not a letter or digit becomes '_'. So "unc-test.sav" with "unit moved" becomes
// "unc_test_sav_unit_moved", a name the test framework accepts.
INSTANTIATE_TEST_SUITE_P(RealSaves, PageEdit,
                         ::testing::Combine(::testing::ValuesIn(kSamples),
                                            ::testing::Range(size_t(0), editCases().size())),
                         [](const auto& info) {
                             std::string n = std::string(std::get<0>(info.param)) + "_" +
                                             editCases()[std::get<1>(info.param)].name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Every case runs in order on one document, each on top of the earlier cases' results. The
// findings must match the original, and undoing the whole stack must restore the original bytes.
TEST_F(RealSave, AllEditsUndoneGiveBackTheOriginalBytes) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const std::vector<uint8_t> original = doc->bytes();
        for (const EditCase& c : editCases()) c.edit(*doc);
        ASSERT_EQ(findings(*readBack(doc->bytes())), findings(*readBack(original)));
        while (doc->undoStack().canUndo()) doc->undo();
        EXPECT_TRUE(doc->bytes() == original);
    }
}

// The game reads a known or seen bit of an empty slot as a player that is not there: a reveal sets
// the bits of the players in the game, each save's own number of them, and no other. The barbarians
// (slot 0) are one of them: the game sets their bit too (on 1592 tiles of COTM162, whose game block
// counts 9 players besides them).
TEST_F(RealSave, RevealingTheMapSetsTheBitsOfThePlayersInTheGameOnly) {
    // Each save is paired with the number of used slots it is expected to have, the barbarians in
    // slot 0 included.
    const struct {
        const char* save;
        int players;
    } cases[] = {{"COTM162.SAV", 10}, {"unc-test.sav", 5}, {"20111102-005808.SAV", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        auto doc = open(c.save);
        ASSERT_NE(doc, nullptr);
        const std::vector<uint8_t> original = doc->bytes();
        const std::vector<SAVE_Map_Tile> before = doc->model().Map().Tiles;
        const uint32_t players = playersInGame(doc->model());
        // The number of set bits in the mask must equal the expected player count.
        ASSERT_EQ(std::popcount(players), c.players);
        // At least one tile must be hidden to start with, or the reveal would have nothing to
        // change.
        ASSERT_GT(hiddenTiles(doc->model()), 0);
        revealMap(*doc);
        const std::vector<SAVE_Map_Tile>& after = doc->model().Map().Tiles;
        int64_t newlyKnown = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            const uint32_t was = uint32_t(before[i].Part4.KnownByMask),
                           now = uint32_t(after[i].Part4.KnownByMask);
            // Bits outside the player mask must come through unchanged on every tile.
            ASSERT_EQ(now & ~players, was & ~players) << "tile " << i << ": a bit of an empty slot changed";
            // Every player's known bit must be set.
            ASSERT_EQ(now & players, players) << "tile " << i;
            ASSERT_EQ(uint32_t(after[i].Part4.SeenByRecconMask) & ~players,
                      uint32_t(before[i].Part4.SeenByRecconMask) & ~players)
                << i;
            // Counts the tiles whose known mask changed, which must be more than none.
            newlyKnown += now != was;
        }
        EXPECT_GT(newlyKnown, 0);
        EXPECT_EQ(hiddenTiles(doc->model()), 0);
        // A single undo must restore the bytes, so the reveal is one command.
        doc->undo();
        EXPECT_TRUE(doc->bytes() == original);
    }
}

TEST_F(RealSave, AQueueHoldsNineEntriesAndMovesThemInEitherDirection) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    const std::vector<QueueEntry> choices = queueChoices(doc->model(), 0);
    // At least ten choices are needed: nine to fill the queue and one more to be refused.
    ASSERT_GT(choices.size(), 9u);
    for (size_t i = 0; i < 9; ++i) addToQueue(*doc, 0, choices[i]);
    try {
        // The tenth entry must throw EditRefused with a message containing "is full".
        addToQueue(*doc, 0, choices[9]);
        ADD_FAILURE() << "a tenth entry was queued";
    } catch (const edit::EditRefused& e) {
        EXPECT_NE(std::string(e.what()).find("is full"), std::string::npos) << e.what();
    }
    // Down and back up: the others keep their order.
    moveInQueue(*doc, 0, 1, 7);
    std::vector<QueueEntry> expected(choices.begin(), choices.begin() + 9);
    // The expected order shifts positions 1 to 7 left by one and puts the old entry 1 at 7. Order
    // 0,1,...,8 becomes 0,2,3,4,5,6,7,1,8.
    std::rotate(expected.begin() + 1, expected.begin() + 2, expected.begin() + 8);
    EXPECT_EQ(cityQueue(doc->model(), 0), expected);
    // Moving it back from 7 to 1 must restore the order in which the entries were added.
    moveInQueue(*doc, 0, 7, 1);
    EXPECT_EQ(cityQueue(doc->model(), 0), std::vector<QueueEntry>(choices.begin(), choices.begin() + 9));
    // Inserted before the first: what was there moves down.
    removeFromQueue(*doc, 0, 8);
    // With a position of 0, the entry goes to the front and the return value is that position.
    EXPECT_EQ(addToQueue(*doc, 0, choices[9], 0), 0);
    EXPECT_EQ(cityQueue(doc->model(), 0).front(), choices[9]);
    EXPECT_EQ(cityQueue(doc->model(), 0)[1], choices[0]);
    // The text names the queued record from the unit or building rules, as its type requires, and
    // the city by name.
    EXPECT_EQ(doc->undoStack().undoText(),
              "Queue " +
                  doc->model()
                      .effectiveSection(choices[9].type == kBuildUnit ? SectionId::PRTO : SectionId::BLDG)
                      ->recordName(choices[9].id) +
                  " in London");
    while (doc->undoStack().canUndo()) doc->undo();
    EXPECT_TRUE(doc->bytes() == original);
}

TEST_F(RealSave, TheQueueOffersWhatTheCityLacksAndWhatItsCivilizationMayBuild) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    const SaveFile& save = doc->model();
    const auto* units = save.effective<BIC_Prototype>(SectionId::PRTO);
    ASSERT_NE(units, nullptr);
    // City 0 and city 40 of this save are checked.
    for (int32_t c : {0, 40}) {
        const SAVE_City& city = save.Rest().Cities[size_t(c)];
        const int32_t race = save.Player(city.Owner())->RaceID;
        int32_t buildings = 0, prototypes = 0;
        for (const QueueEntry& e : queueChoices(save, c)) {
            if (e.type == kBuildBuilding) {
                ++buildings;
                // A building is offered only if the city lacks it.
                EXPECT_FALSE(city.BuildingBuilt.Bit(e.id)) << e.id;
            } else {
                ASSERT_EQ(e.type, kBuildUnit);
                ++prototypes;
                // The shift binds tighter than the &, so this tests the race's bit in
                // Availability.
                EXPECT_TRUE(uint32_t(units->Item(e.id).Availability) >> race & 1u) << e.id;
                // Only prototypes whose SameAs is -1 are offered.
                EXPECT_EQ(units->Item(e.id).SameAs, -1) << e.id;
            }
        }
        int32_t lacking = 0;
        for (int32_t b = 0; b < save.effectiveCount(SectionId::BLDG); ++b)
            lacking += !city.BuildingBuilt.Bit(b);
        // Every building the city lacks is offered, counted over all buildings in the rules.
        EXPECT_EQ(buildings, lacking);
        EXPECT_GT(prototypes, 0);
        // Some units are offered but not every prototype, so the race and SameAs filters removed
        // at least one.
        EXPECT_LT(prototypes, units->Count());
    }
}

// Every real save: the saves a game wrote, and the Chinese edition's (its own rules, its huts).
const char* const kAllSaves[] = {"COTM162.SAV", "unc-test.sav", "20111102-005808.SAV"};

TEST_F(RealSave, RemovingHutsTakesOffTheHutBitAndNothingElse) {
    struct Case {
        const char* save;
        int32_t huts;        // tiles with overlay value 32 in the Conquests overlays
        int32_t remembered;  // players' memories of a hut that is gone
    };
    // Each case gives the expected huts on the map and the expected memories of gone huts. One
    // save has no huts on the map but three remembered ones.
    for (const Case& c :
         {Case{"COTM162.SAV", 0, 3}, Case{"unc-test.sav", 0, 0}, Case{"20111102-005808.SAV", 14, 0}}) {
        SCOPED_TRACE(c.save);
        auto doc = open(c.save);
        ASSERT_NE(doc, nullptr);
        const std::vector<uint8_t> original = doc->bytes();
        const auto before = readBack(original);
        ASSERT_NE(before, nullptr);
        int32_t huts = 0;
        // Bit 32 of Part2.Overlays is counted directly, to check countHuts against it.
        for (const SAVE_Map_Tile& t : before->Map().Tiles) huts += (t.Part2.Overlays & 32) != 0;
        EXPECT_EQ(huts, c.huts);
        EXPECT_EQ(countHuts(doc->model()), c.huts);

        const HutsRemoved removed = removeHuts(*doc);
        EXPECT_EQ(removed.onMap, c.huts);
        EXPECT_EQ(removed.remembered, c.remembered);
        // Nothing to take: no command, not a byte changed.
        EXPECT_EQ(doc->isDirty(), removed.any());
        const auto after = readBack(doc->bytes());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(countHuts(*after), 0);
        for (size_t i = 0; i < after->Map().Tiles.size(); ++i) {
            const SAVE_Map_Tile &was = before->Map().Tiles[i], &now = after->Map().Tiles[i];
            // Only bit 32 may go from Part2.Overlays, Part1.Overlay and every slot's BonusesKnown.
            // All other bits must stay.
            ASSERT_EQ(now.Part2.Overlays, was.Part2.Overlays & ~32) << "tile " << i;
            ASSERT_EQ(now.Part1.Overlay, was.Part1.Overlay & ~32) << "tile " << i;
            for (size_t slot = 0; slot < 32; ++slot)
                ASSERT_EQ(now.Part4.BonusesKnown[slot], was.Part4.BonusesKnown[slot] & ~32) << "tile " << i;
        }
        // The diff may name only the two fields that hold hut bits in the map and in memory.
        for (const std::string& change : changedFields(*before, *after))
            EXPECT_TRUE(change.starts_with("TILE.Part2.Overlays") ||
                        change.starts_with("TILE.Part4.BonusesKnown"))
                << change;
        EXPECT_EQ(findings(*after), findings(*before));
        while (doc->undoStack().canUndo()) doc->undo();
        EXPECT_TRUE(doc->bytes() == original);
    }
}

TEST_F(RealSave, UndoTextsNameTheRecordsByTheirNames) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const SaveFile& save = doc->model();
    // The expected texts below say England and Celts for these two slots of this save.
    const int32_t slot = firstUsedSlot(save, 0), other = firstUsedSlot(save, slot);
    const auto [city, building] = builtBuilding(save);
    // Each edit is undone right after its text is read, so every case starts from the original
    // save. The lambdas marked [&] read slot, other, city and building from this scope.
    const std::pair<std::function<void(edit::SaveDocument&)>, std::string> cases[] = {
        {[](edit::SaveDocument& d) { moveUnit(d, 0, d.model().Unit(0).X, d.model().Unit(0).Y); },
         "Move Worker"},
        {[](edit::SaveDocument& d) { deleteUnit(d, 0); }, "Delete Worker"},
        {[](edit::SaveDocument& d) { deleteCity(d, 0); }, "Delete city London"},
        {[](edit::SaveDocument& d) { killCitizen(d, 0, 0); }, "Kill citizen 1 of London"},
        {[](edit::SaveDocument& d) { renameCity(d, 0, "Nova"); }, "Rename city London"},
        {[&](edit::SaveDocument& d) { setPlayerGold(d, slot, 5); }, "Set Gold of England"},
        {[&](edit::SaveDocument& d) { setTechKnown(d, slot, techOf(save, slot, false), true); },
         "Give Chivalry to England"},
        {[&](edit::SaveDocument& d) { setTechKnown(d, slot, techOf(save, slot, true), false); },
         "Take Bronze Working from England"},
        {[&](edit::SaveDocument& d) { setBuildingYear(d, city, building, 5); },
         "Set year built of Palace in London"},
        {[&](edit::SaveDocument& d) { setRelation(d, slot, other, Relation::RefuseContact, 5); },
         "Set refused contact of England towards Celts"},
        {[](edit::SaveDocument& d) { setRule(d, 19, true); }, "Turn on rule 19"},
        // A field set by its path names the record too.
        {[](edit::SaveDocument& d) {
             // Sets a field by section, record index and field name, with the value given as text.
             d.setField({"UNIT", 0}, "Damage", "1");
         },
         "Set Damage of Worker"},
        {[](edit::SaveDocument& d) {
             d.setField({"CITY", 0}, "Pollution", "1");
         },
         "Set Pollution of London"},
        {[&](edit::SaveDocument& d) {
             d.setField({"LEAD", slot}, "Beakers", "1");
         },
         "Set Beakers of England"},
    };
    // Every case pushes exactly one command, so a single undo restores the save before the next
    // case.
    for (const auto& [edit, text] : cases) {
        edit(*doc);
        EXPECT_EQ(doc->undoStack().undoText(), text);
        doc->undo();
    }
}

TEST_F(RealSave, NamedEditsRefuseWhatTheSaveDoesNotHaveAndChangeNothing) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const SaveFile& save = doc->model();
    const int32_t slot = firstUsedSlot(save, 0), other = firstUsedSlot(save, slot);
    // The scan stops at the first slot that has no player or an unused one. The assert below
    // requires it to be a real slot below 32.
    int32_t unused = 0;
    while (save.Player(unused) && save.Player(unused)->used()) ++unused;
    ASSERT_LT(unused, 32);
    const auto [city, building] = builtBuilding(save);
    const int32_t techs = save.effectiveCount(SectionId::TECH),
                  buildings = save.effectiveCount(SectionId::BLDG);
    // The lowest building index not built in the chosen city, used to ask for a building the city
    // lacks.
    int32_t lacking = 0;
    while (save.Rest().Cities[size_t(city)].BuildingBuilt.Bit(lacking)) ++lacking;
    struct Case {
        const char* what;
        std::function<void(edit::SaveDocument&)> edit;
        const char* says;
    };
    // Each case must throw EditRefused with a message containing its text. A refused edit pushes
    // nothing, so the undo count stays 0 across all cases.
    const Case cases[] = {
        {"technology of no slot", [](auto& d) { setTechKnown(d, 32, 0, true); }, "no player slot 32"},
        {"technology of an unused slot", [&](auto& d) { setTechKnown(d, unused, 0, true); }, "is not used"},
        {"technology past the rules", [&](auto& d) { setTechKnown(d, slot, techs, true); },
         "is no technology"},
        {"negative technology", [&](auto& d) { setTechKnown(d, slot, -1, false); }, "is no technology"},
        {"building of no city", [&](auto& d) { setBuildingYear(d, 99999, building, 1); }, "no city 99999"},
        {"building past the rules", [&](auto& d) { setBuildingYear(d, city, buildings, 1); },
         "is no building"},
        {"building the city lacks", [&](auto& d) { setBuildingCulture(d, city, lacking, 1); }, " has no "},
        {"negative culture", [&](auto& d) { setBuildingCulture(d, city, building, -1); }, "cannot be -1"},
        {"relation towards no slot", [&](auto& d) { setRelation(d, slot, -1, Relation::War, 1); },
         "no player slot -1"},
        {"citizen job past the rules",
         [&](auto& d) { setCitizen(d, 0, 0, CitizenField::Job, save.effectiveCount(SectionId::CTZN)); },
         "is no citizen kind"},
        {"citizen of no civilization", [&](auto& d) { setCitizen(d, 0, 0, CitizenField::Nationality, -1); },
         "-1 is no civilization"},
        {"citizen mood below 0", [&](auto& d) { setCitizen(d, 0, 0, CitizenField::Mood, -1); },
         "not below 0"},
        {"citizen the city lacks",
         [&](auto& d) { setCitizen(d, 0, save.Rest().Cities[0].Citizens.Count(), CitizenField::Mood, 0); },
         "has no citizen"},
        {"relation of an unused slot", [&](auto& d) { setRelation(d, unused, slot, Relation::Spy, 1); },
         "is not used"},
        {"flag of 2", [&](auto& d) { setRelation(d, slot, other, Relation::Contact, 2); }, "0 or 1"},
        {"negative war weariness", [&](auto& d) { setRelation(d, slot, other, Relation::WarWeariness, -5); },
         "cannot be -5"},
        {"negative victory point limit", [](auto& d) { setVictoryPointLimit(d, -1); }, "cannot be -1"},
        {"rule bit 32", [](auto& d) { setRule(d, 32, true); }, "bits 0 to 31"},
        {"start year of a Conquests save", [](auto& d) { setStartYear(d, 100); }, "base game"},
        {"queued building the city has",
         [&](auto& d) {
             // A building that the city has already built cannot be queued.
             addToQueue(d, city, {kBuildBuilding, building});
         },
         "cannot build building"},
        {"queued unit past the rules",
         [&](auto& d) {
             addToQueue(d, city, {kBuildUnit, save.effectiveCount(SectionId::PRTO)});
         },
         "cannot build unit"},
        {"queued kind 0",
         [&](auto& d) {
             // Type 0 is neither a building (1) nor a unit (2).
             addToQueue(d, city, {0, 0});
         },
         "not type 0"},
        {"removed from an empty queue", [&](auto& d) { removeFromQueue(d, city, 0); }, "has no entry 0"},
        {"deal of no entry",
         [&](auto& d) {
             // The filler deal holds entries 0 and 1 only.
             setDeal(d, slot, kEmptySlot, 2, {0, 0, 0});
         },
         "has no entry 2"},
        {"deal ending before turn 0", [&](auto& d) { setDealEnd(d, slot, kEmptySlot, 1, -1); }, "turn -1"},
        {"deal moved where it is", [&](auto& d) { moveDeal(d, slot, kEmptySlot, 0, slot, kEmptySlot); },
         "already"},
        {"deal moved to the player itself", [&](auto& d) { moveDeal(d, slot, kEmptySlot, 0, slot, slot); },
         "with itself"},
        {"deal moved to an unused slot", [&](auto& d) { moveDeal(d, slot, kEmptySlot, 0, unused, slot); },
         "is not used"},
        {"unit flag 32", [](auto& d) { setUnitFlag(d, 0, 32, true); }, "bits 0 to 31"},
    };
    // Taken once, since no refused edit may change any byte.
    const std::vector<uint8_t> original = doc->bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.edit(*doc);
            ADD_FAILURE() << "not refused";
        } catch (const edit::EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(doc->undoStack().count(), 0u);
        // The bytes are compared after every case, so a partial write before a refusal would show
        // here.
        EXPECT_TRUE(doc->bytes() == original);
    }
}

// The game's own writer, for a test: a save written through the document.
std::vector<uint8_t> writtenThroughDocument(edit::SaveDocument& doc, const fs::path& target) {
    // EXPECT is used rather than ASSERT because gtest's ASSERT can only be used in functions
    // returning void. A failed save reports the document's last error.
    EXPECT_TRUE(doc.save(target)) << doc.lastError();
    return vorn::test::readFileBytes(target);
}

TEST_F(RealSave, TheDocumentsWriteRecountsAndKeepsAnUnchangedSaveByteForByte) {
    vorn::test::TempDir tmp;
    for (const char* name : kAllSaves) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const std::vector<uint8_t> original = doc->bytes();
        const auto was = readBack(original);
        ASSERT_NE(was, nullptr);
        // Writing an unchanged save must give exactly the opened bytes.
        EXPECT_TRUE(writtenThroughDocument(*doc, tmp / "same.sav") == original);
        // The recount done on writing must push no command when nothing changed.
        EXPECT_EQ(doc->undoStack().count(), 0u) << "the recount of an unchanged save is no edit";

        // A unit given to another player by hand: both players' unit and prototype counts follow.
        const SAVE_Unit& u = doc->model().Unit(0);
        // Copied before setField changes unit 0, since u refers into the model.
        const int32_t from = u.OwnerID, prototype = u.PrototypeID;
        // The search starts at slot 1, so slot 0 is never the receiver. It also skips the giver
        // and unused slots.
        int32_t to = 1;
        while (to == from || !doc->model().Player(to)->used()) ++to;
        doc->setField({"UNIT", 0}, "OwnerID", std::to_string(to));
        const auto written = readBack(writtenThroughDocument(*doc, tmp / "given.sav"));
        ASSERT_NE(written, nullptr);
        // The ownership change and its recount must bring no new checker findings.
        EXPECT_EQ(findings(*written), findings(*was));
        EXPECT_EQ(written->Player(to)->NumUnits, was->Player(to)->NumUnits + 1);
        EXPECT_EQ(written->Player(from)->NumUnits, was->Player(from)->NumUnits - 1);
        // The giver's count for that prototype drops by one.
        EXPECT_EQ(written->Player(from)->PrototypeCount[size_t(prototype)],
                  was->Player(from)->PrototypeCount[size_t(prototype)] - 1);
        // Undo takes back the recount with the edit.
        while (doc->undoStack().canUndo()) doc->undo();
        EXPECT_TRUE(doc->bytes() == original);
    }
}

TEST_F(RealSave, SavingARenamedCityChangesOnlyItsNameNotWhatUnitsSee) {
    vorn::test::TempDir tmp;
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const std::vector<uint8_t> original = doc->bytes();
        // The new name is set on city 0 and then written with default options.
        renameCity(*doc, 0, "Vornhold");
        std::string error;
        ASSERT_TRUE(saveGame(*doc, tmp / "renamed.sav", SaveOptions{}, error)) << error;
        const std::vector<uint8_t> written = vorn::test::readFileBytes(tmp / "renamed.sav");
        // A renamed city must not change the file size.
        ASSERT_EQ(written.size(), original.size());
        // The changed bytes lie within one name field.
        size_t first = written.size(), last = 0;
        for (size_t i = 0; i < written.size(); ++i)
            if (written[i] != original[i]) first = std::min(first, i), last = i;
        ASSERT_LT(first, written.size());
        // All differing bytes lie within a 24-byte span.
        EXPECT_LT(last - first, 24u);
        // The parsed diff must name only the city name field.
        EXPECT_EQ(changedFields(*readBack(original), *readBack(written)),
                  std::vector<std::string>{"CITY.CITY5.Name"});
    }
}

TEST_F(RealSave, RecalculatedSightNeverSeesWhatTheGameDidNot) {
    // The game keeps what units saw on their way, so the recalculation gives back less than it
    // stored; it must never give a player sight of a tile the game hid.
    for (const char* name : kAllSaves) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        std::vector<int32_t> stored;
        for (const SAVE_Map_Tile& t : doc->model().Map().Tiles) stored.push_back(t.Part4.SeenByUnitsMask);
        // The return value counts the tiles whose unit-sight mask changed. The document is dirty
        // exactly when that count is above 0.
        const int32_t changed = recalculateUnitSight(*doc);
        EXPECT_EQ(doc->isDirty(), changed > 0);
        const auto& tiles = doc->model().Map().Tiles;
        int32_t lost = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const uint32_t now = uint32_t(tiles[i].Part4.SeenByUnitsMask);
            // No bit may appear that the stored mask lacked.
            ASSERT_EQ(now & ~uint32_t(stored[i]), 0u) << "tile " << i;
            lost += now != uint32_t(stored[i]);
        }
        // Every changed tile lost bits, so the changed tiles counted here must match the returned
        // count.
        EXPECT_EQ(lost, changed);
        for (const SAVE_Unit& u : doc->model().Rest().Units) {
            const SAVE_Map_Tile* t = doc->model().Map().getTileAt(u.X, u.Y);
            ASSERT_NE(t, nullptr);
            // Each unit's own tile still has its owner's sight bit after the recalculation.
            ASSERT_TRUE(uint32_t(t->Part4.SeenByUnitsMask) & (1u << u.OwnerID)) << "unit " << u.ID;
        }
    }
}

TEST_F(RealSave, SamplesCheckClean) {
    for (const char* name : kSamples) {
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        // Every sample must give an empty list of findings. The page-edit test compares the
        // findings after an edit with these.
        EXPECT_EQ(findings(doc->model()), std::vector<std::string>{}) << name;
    }
}

}  // namespace
}  // namespace vorn::saveeditor::test

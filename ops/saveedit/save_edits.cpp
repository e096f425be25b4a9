/*
 * Carries out single edits of a loaded save: units, cities, citizens, build queues, diplomacy
 * deals, relations, technologies, game values, and the map's fog, huts and sight. Each public
 * function first checks its arguments against the current model and throws edit::EditRefused
 * before anything is applied. It then records the change as one undoable command. That is done
 * through applyEdit with the parts it touches, doc.setField on a named field, makeSetCommand, or
 * setLong and setQueue, whose commands look the changed value up anew on every redo and undo. Undo
 * texts name records through playerName, cityName and ruleName, falling back to numbers.
 */
#include "ops/saveedit/save_edits.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "ops/saveedit/snapshot_edit.h"
#include "savegame/save_links.h"
#include "scenario/prto.h"

namespace vorn::saveeditor {

namespace {

// After requireObjects, the index must lie inside the city list; otherwise the refusal gives the
// list's size.
SAVE_City& cityAt(SaveFile& save, int32_t city) {
    requireObjects(save, "city " + std::to_string(city));
    auto& cities = save.Rest().Cities;
    if (city < 0 || size_t(city) >= cities.size())
        throw edit::EditRefused("there is no city " + std::to_string(city) + " (the save has " + std::to_string(cities.size()) +
                                ")");
    return cities[size_t(city)];
}

// Refuses an index outside the unit list, giving the count.
void requireUnit(const SaveFile& save, int32_t unit) {
    requireObjects(save, "unit " + std::to_string(unit));
    const auto& units = save.Rest().Units;
    if (unit < 0 || size_t(unit) >= units.size())
        throw edit::EditRefused("there is no unit " + std::to_string(unit) + " (the save has " + std::to_string(units.size()) +
                                ")");
}

// The index must lie in [0, count) of the effective rules section; a count of 0 refuses every
// index.
void requireRecord(const SaveFile& save, SectionId id, int32_t index, const char* what) {
    const int32_t count = save.effectiveCount(id);
    if (index < 0 || index >= count)
        throw edit::EditRefused(std::to_string(index) + " is no " + what + " of the rules (there are " + std::to_string(count) +
                                ")");
}

// The names undo texts give records: a player's name, a city's, a rule record's; the number where
// there is no name.
std::string playerName(const SaveFile& save, int32_t slot) {
    // A slot outside 0 to kSlots - 1, or one with no record, falls back to "player N".
    const SAVE_Player* p = slot >= 0 && slot < SAVE_Player::kSlots ? save.Player(slot) : nullptr;
    std::string name = p ? p->GetName(0) : std::string();
    return name.empty() ? "player " + std::to_string(slot) : name;
}

// An index outside the list, or a city without a name, gives "city N".
std::string cityName(const SaveFile& save, int32_t city) {
    const auto& cities = save.Rest().Cities;
    std::string name =
        city >= 0 && size_t(city) < cities.size() ? cities[size_t(city)].Name() : std::string();
    return name.empty() ? "city " + std::to_string(city) : name;
}

// Without a section or a record name, the section's tag and the index are used.
std::string ruleName(const SaveFile& save, SectionId id, int32_t index) {
    const BicSection* s = save.effectiveSection(id);
    std::string name = s ? s->recordName(index) : std::string();
    return name.empty() ? std::string(sectionTag(id)) + " " + std::to_string(index) : name;
}

// Indexes the unit list directly: callers check the unit before they ask for its name.
std::string unitName(const SaveFile& save, int32_t unit) {
    return ruleName(save, SectionId::PRTO, save.Rest().Units[size_t(unit)].PrototypeID);
}

// One Long of the save, found anew through `at` on every redo and undo: the list holding it may
// have been replaced by a later edit's undo in between.
void setLong(edit::SaveDocument& doc, std::string text, std::function<int32_t&(SaveFile&)> at,
             int32_t value) {
    // The old value is read once here. The redo writes `value` through `at`, and the undo writes
    // back this old value the same way.
    SaveFile* save = &doc.model();
    const int32_t old = at(*save);
    doc.apply(edit::makeCommand(
        std::move(text), [save, at, value] { at(*save) = value; }, [save, at, old] { at(*save) = old; }));
}

// Returns the city only when the building is in the rules, within the city's BuildingInformation
// and built there.
SAVE_City& cityBuilding(SaveFile& save, int32_t city, int32_t building) {
    SAVE_City& c = cityAt(save, city);
    requireRecord(save, SectionId::BLDG, building, "building");
    // The game keeps a year and culture for every building of the rules, but only those the city
    // has mean anything.
    if (building >= c.BuildingInformation.Count() || !c.BuildingBuilt.Bit(building))
        throw edit::EditRefused(cityName(save, city) + " has no " +
                                ruleName(save, SectionId::BLDG, building));
    return c;
}

// The owner must be a used player, and `other` must be a valid slot; the two may be the same slot
// here.
SAVE_Player_Diplomacy& dealList(SaveFile& save, int32_t player, int32_t other) {
    SAVE_Player& p = usedPlayer(save, player);
    if (other < 0 || other >= SAVE_Player::kSlots)
        throw edit::EditRefused("there is no player slot " + std::to_string(other) + " (0 to 31)");
    return p.Deals[size_t(other)];
}

}  // namespace

// The owner, the prototype and the tile are all checked before the command. The returned index is
// the unit count before the edit.
int32_t addUnit(edit::SaveDocument& doc, int32_t owner, int32_t prototype, int32_t x, int32_t y) {
    SaveFile& save = doc.model();
    requireObjects(save, "a new unit");
    const SAVE_Player& player = usedPlayer(save, owner);
    requireRecord(save, SectionId::PRTO, prototype, "unit prototype");
    requireTile(save.Map(), x, y);
    SAVE_Unit unit;
    unit.X = unit.OldX = unit.GotoX = x;
    unit.Y = unit.OldY = unit.GotoY = y;
    unit.OwnerID = owner;
    unit.RaceID = player.RaceID;
    unit.PrototypeID = prototype;
    // Regular, where the rules have that level.
    unit.ExperienceID = std::min(1, std::max(0, save.effectiveCount(SectionId::EXPR) - 1));
    const int32_t index = int32_t(save.Rest().Units.size());
    // The unit is captured by value.
    applyEdit(doc, "Add " + ruleName(save, SectionId::PRTO, prototype) + " of " + playerName(save, owner),
              kPartUnits, [unit](SaveFile& s) { s.AddUnit(unit); });
    return index;
}

void deleteUnit(edit::SaveDocument& doc, int32_t unit) {
    requireUnit(doc.model(), unit);
    // The unit's ID is read inside the command, before the deletion, so the loaded units can be
    // matched against it.
    applyEdit(doc, "Delete " + unitName(doc.model(), unit), kPartUnits, [unit](SaveFile& s) {
        const int32_t id = s.Unit(unit).ID;
        s.DeleteUnit(unit);
        // What it carried is on no unit now.
        for (SAVE_Unit& u : s.Rest().Units)
            if (u.LoadedOnUnit == id) u.LoadedOnUnit = -1;
    });
}

void deleteCity(edit::SaveDocument& doc, int32_t city) {
    // The city's ID is read before the edit; wonders and capitals below are matched against it,
    // while tiles are matched by index.
    const int32_t id = cityAt(doc.model(), city).ID();
    const std::string text = "Delete city " + cityName(doc.model(), city);
    applyEdit(doc, text, kPartCities | kPartMap, [city, id](SaveFile& s) {
        s.DeleteCity(city);
        // Tiles name cities by index: the cities after it moved down by one.
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            int16_t& c = t.Part1.CITYonTILE;
            // For example, deleting city 3 turns a tile's 3 into -1 and a 5 into 4, while a 2
            // stays.
            if (c == city)
                c = -1;
            else if (c > city)
                --c;
        }
        // Wonders and capitals name cities by ID: a wonder of a city that is gone stands nowhere.
        for (int32_t& c : s.Game().GreatWonderCity)
            if (c == id) c = -1;
        for (SAVE_Player& p : s.Tail().playerRecords()) {
            if (p.CapitalCity == id) p.CapitalCity = -1;
            for (int32_t& c : p.SmallWonderCity)
                if (c == id) c = -1;
        }
    });
}

// Returns the citizen's index, which is the city's citizen count before the edit.
int32_t addCitizen(edit::SaveDocument& doc, int32_t city) {
    SaveFile& save = doc.model();
    SAVE_City& c = cityAt(save, city);
    const SAVE_Player& owner = usedPlayer(save, c.Owner());
    // The new ID is one past the largest citizen ID in any city, and 0 when there are none; IDs 4
    // and 9 give 10.
    int32_t nextId = 0;
    for (const SAVE_City& other : save.Rest().Cities)
        for (const SAVE_City_Citizens_Citizen& z : other.Citizens.Citizens)
            nextId = std::max(nextId, z.ID + 1);
    SAVE_City_Citizens_Citizen born;
    // A new citizen is born on the current turn, with the owner's nationality and the city's ID.
    born.BirthDate = save.Game().TurnID;
    born.CityID = c.ID();
    born.ID = int32_t(nextId);
    born.Nationality = owner.RaceID;
    const int32_t index = c.Citizens.Count();
    applyEdit(doc, "Add citizen to " + cityName(save, city), kPartCities,
              [city, born](SaveFile& s) { s.City(city).Citizens.Citizens.push_back(born); });
    return index;
}

// Mood starts as the default field, so `what` and `member` only change for the job and nationality
// cases.
void setCitizen(edit::SaveDocument& doc, int32_t city, int32_t citizen, CitizenField field, int32_t value) {
    SaveFile& save = doc.model();
    SAVE_City& c = cityAt(save, city);
    if (citizen < 0 || citizen >= c.Citizens.Count())
        throw edit::EditRefused("city " + std::to_string(city) + " has no citizen " +
                                std::to_string(citizen) + " (it has " + std::to_string(c.Citizens.Count()) +
                                ")");
    const char* what = "mood";
    int32_t SAVE_City_Citizens_Citizen::*member = &SAVE_City_Citizens_Citizen::Group;
    switch (field) {
        case CitizenField::Mood:
            // The only check on mood is that it is not negative.
            if (value < 0) throw edit::EditRefused("a citizen's mood is not below 0");
            break;
        case CitizenField::Job:
            requireRecord(save, SectionId::CTZN, value, "citizen kind");
            what = "job";
            member = &SAVE_City_Citizens_Citizen::CitizenJob;
            break;
        case CitizenField::Nationality:
            requireRecord(save, SectionId::RACE, value, "civilization");
            what = "nationality";
            member = &SAVE_City_Citizens_Citizen::Nationality;
            break;
    }
    // Counted from 1, as the city's list shows them.
    setLong(
        doc,
        std::string("Set the ") + what + " of citizen " + std::to_string(citizen + 1) + " of " +
            cityName(save, city),
        [city, citizen, member](SaveFile& s) -> int32_t& {
            return s.City(city).Citizens.Citizen(citizen).*member;
        },
        value);
}

// Refuses a citizen index outside the city's citizen list before any command.
void killCitizen(edit::SaveDocument& doc, int32_t city, int32_t citizen) {
    SAVE_City& c = cityAt(doc.model(), city);
    if (citizen < 0 || citizen >= c.Citizens.Count())
        throw edit::EditRefused("city " + std::to_string(city) + " has no citizen " + std::to_string(citizen) + " (it has " +
                                std::to_string(c.Citizens.Count()) + ")");
    // Counted from 1, as the city's list shows them.
    applyEdit(doc, "Kill citizen " + std::to_string(citizen + 1) + " of " + cityName(doc.model(), city),
              kPartCities, [city, citizen](SaveFile& s) { s.City(city).Citizens.Kill(citizen); });
}

void renameCity(edit::SaveDocument& doc, int32_t city, std::string_view name) {
    // Called only to check the city; the city it returns is not used.
    cityAt(doc.model(), city);
    // The name in the undo text is read before the rename, so it shows the old name.
    doc.setField({"CITY", city}, "Name", name, "Rename city " + cityName(doc.model(), city));
}

void moveUnit(edit::SaveDocument& doc, int32_t unit, int32_t x, int32_t y) {
    requireUnit(doc.model(), unit);
    requireTile(doc.model().Map(), x, y);
    // Nothing counted changes: the two values are the whole edit.
    SaveFile* save = &doc.model();
    const SAVE_Unit& u = save->Unit(unit);
    // A land unit that no unit carries may not be put on water; carried units and other kinds are
    // not tested.
    if (u.LoadedOnUnit == -1 && isLandUnit(*save, u.PrototypeID) && isWaterTile(*save, x, y))
        throw edit::EditRefused("unit " + std::to_string(unit) + " moves on land: (" + std::to_string(x) + ", " +
                                std::to_string(y) + ") is water and no unit carries it");
    // Both places are fixed now. `put` finds the unit by index on each call, so redo and undo
    // write whatever record holds that index then.
    const std::pair<int32_t, int32_t> from{u.X, u.Y}, to{x, y};
    auto put = [save, unit](std::pair<int32_t, int32_t> at) {
        save->Unit(unit).X = at.first;
        save->Unit(unit).Y = at.second;
    };
    doc.apply(edit::makeCommand(
        "Move " + unitName(*save, unit), [put, to] { put(to); }, [put, from] { put(from); }));
}

void moveCity(edit::SaveDocument& doc, int32_t city, int32_t x, int32_t y) {
    SaveFile& save = doc.model();
    const SAVE_City& c = cityAt(save, city);
    requireTile(save.Map(), x, y);
    // A move to the same tile does nothing and records no command.
    if (c.X() == x && c.Y() == y) return;
    const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // The target is refused when it is water, when another city has those coordinates, or when its
    // tile already names a city or a colony.
    if (isWaterTile(save, x, y)) throw edit::EditRefused("city " + std::to_string(city) + " cannot stand on water at " + at);
    const SAVE_Map_Tile* to = save.Map().getTileAt(x, y);
    for (size_t i = 0; i < save.Rest().Cities.size(); ++i)
        if (save.Rest().Cities[i].X() == x && save.Rest().Cities[i].Y() == y)
            throw edit::EditRefused("city " + std::to_string(i) + " stands at " + at + " already");
    if (to->Part1.CITYonTILE != -1)
        throw edit::EditRefused("the tile at " + at + " names city " + std::to_string(to->Part1.CITYonTILE));
    if (to->Part1.CLNYonTILE != -1)
        throw edit::EditRefused("colony " + std::to_string(to->Part1.CLNYonTILE) + " stands at " + at);
    // The continent a city is on is counted: the recount of the edit follows it there.
    applyEdit(doc, "Move city " + cityLabel(save, city), kPartCities | kPartMap, [city, x, y](SaveFile& s) {
        SAVE_City& moved = s.City(city);
        // The old tile is cleared only when it names this very city.
        if (SAVE_Map_Tile* from = s.Map().getTileAt(moved.X(), moved.Y()); from && from->Part1.CITYonTILE == city)
            from->Part1.CITYonTILE = -1;
        moved.Part1.X = int16_t(x);
        moved.Part1.Y = int16_t(y);
        // requireTile already checked the target, so getTileAt gives a tile here.
        s.Map().getTileAt(x, y)->Part1.CITYonTILE = int16_t(city);
    });
}

void setPlayerGold(edit::SaveDocument& doc, int32_t slot, int32_t gold) {
    const SAVE_Player& p = usedPlayer(doc.model(), slot);
    // Gold1 is set so that Gold1 + Gold2 equals `gold`. The arithmetic is unsigned, so it wraps
    // instead of overflowing: gold 500 with Gold2 200 gives Gold1 300.
    const int32_t gold1 = int32_t(uint32_t(gold) - uint32_t(p.Gold2));
    doc.setField({"LEAD", slot}, "Gold1", std::to_string(gold1),
                 "Set Gold of " + playerName(doc.model(), slot));
}

// The government must be a record of the effective rules; the command goes through setField.
void setPlayerGovernment(edit::SaveDocument& doc, int32_t slot, int32_t government) {
    usedPlayer(doc.model(), slot);
    requireRecord(doc.model(), SectionId::GOVT, government, "government");
    doc.setField({"LEAD", slot}, "Government", std::to_string(government),
                 "Set government of " + playerName(doc.model(), slot));
}

void setEndTurn(edit::SaveDocument& doc, int32_t turn) {
    // Refuses a negative turn.
    if (turn < 0) throw edit::EditRefused("the last turn cannot be " + std::to_string(turn));
    doc.apply(edit::makeSetCommand("Set the last turn", doc.model().Game().TurnLimit, turn));
}

void setEndYear(edit::SaveDocument& doc, int32_t year) {
    SaveFile& save = doc.model();
    // Only saves with MajorVersion below 18 whose rest was read have the field, so the others are
    // refused.
    if (save.MajorVersion() >= 18 || !save.Tail().restRead())
        throw edit::EditRefused(
            "only saves of the base game keep an end year; this game ends by its last turn");
    doc.apply(edit::makeSetCommand("Set the end year", save.Rest().Vanilla.EndYear, year));
}

int32_t addDeal(edit::SaveDocument& doc, int32_t player, int32_t other,
                const SAVE_Player_Diplomacy_Entry& entry) {
    // The returned index is the list's length before the edit, which is where Add puts the entry.
    const int32_t index = dealList(doc.model(), player, other).NumberOfEntries();
    const std::string text =
        "Add deal of " + playerName(doc.model(), player) + " towards " + playerName(doc.model(), other);
    applyEdit(doc, text, 0, [player, other, entry](SaveFile& s) {
        SAVE_Player_Diplomacy& list = s.Player(player)->Deals[size_t(other)];
        // The groups are counted again after every change to the list.
        list.Add(entry);
        list.countGroups();
    });
    return index;
}

void removeDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry) {
    const SAVE_Player_Diplomacy& list = dealList(doc.model(), player, other);
    // Refuses an entry outside the list before the command.
    if (entry < 0 || entry >= list.NumberOfEntries())
        throw edit::EditRefused("the deal list of player " + std::to_string(player) + " towards " + std::to_string(other) +
                                " has no entry " + std::to_string(entry) + " (it has " + std::to_string(list.NumberOfEntries()) +
                                ")");
    const std::string text =
        "Remove deal of " + playerName(doc.model(), player) + " towards " + playerName(doc.model(), other);
    applyEdit(doc, text, 0, [player, other, entry](SaveFile& s) {
        SAVE_Player_Diplomacy& l = s.Player(player)->Deals[size_t(other)];
        l.Remove(entry);
        l.countGroups();
    });
}

namespace {

const SAVE_Player_Diplomacy& dealEntry(SaveFile& save, int32_t player, int32_t other, int32_t entry) {
    // Returns the whole list once `entry` is known to lie inside it.
    const SAVE_Player_Diplomacy& list = dealList(save, player, other);
    if (entry < 0 || entry >= list.NumberOfEntries())
        throw edit::EditRefused("the deal list of player " + std::to_string(player) + " towards " +
                                std::to_string(other) + " has no entry " + std::to_string(entry) +
                                " (it has " + std::to_string(list.NumberOfEntries()) + ")");
    return list;
}

// The head of the deal `entry` belongs to; -1 for entries before the first head.
int32_t headOf(const SAVE_Player_Diplomacy& list, int32_t entry) {
    // Walks back from `entry` itself. In a list with heads at 0 and 2, entry 3 gives 2 and entry 1
    // gives 0.
    for (int32_t i = entry; i >= 0; --i)
        if (list.Entry(i).EntryType == SAVE_Player_Diplomacy::kHead) return i;
    return -1;
}

std::string dealText(const SaveFile& save, const char* what, int32_t player, int32_t other) {
    return std::string(what) + " of " + playerName(save, player) + " towards " + playerName(save, other);
}

}  // namespace

void setDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry,
             const SAVE_Player_Diplomacy_Entry& value) {
    // Called only to check the indices; the list it returns is not used.
    dealEntry(doc.model(), player, other, entry);
    applyEdit(doc, dealText(doc.model(), "Set deal", player, other), 0, [=](SaveFile& s) {
        SAVE_Player_Diplomacy& l = s.Player(player)->Deals[size_t(other)];
        l.Entry(entry) = value;
        l.countGroups();
    });
}

void setDealEnd(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry, int32_t turn) {
    const int32_t head = headOf(dealEntry(doc.model(), player, other, entry), entry);
    if (head < 0)
        throw edit::EditRefused("entry " + std::to_string(entry) + " of the deal list of player " +
                                std::to_string(player) + " towards " + std::to_string(other) +
                                " belongs to no deal");
    if (turn < 0) throw edit::EditRefused("a deal cannot end on turn " + std::to_string(turn));
    // The turn is written into Data2 of the deal's head entry, whatever entry of the deal was
    // named.
    applyEdit(doc, dealText(doc.model(), "Set end of deal", player, other), 0,
              [=](SaveFile& s) { s.Player(player)->Deals[size_t(other)].Entry(head).Data2 = turn; });
}

int32_t moveDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry, int32_t toPlayer,
                 int32_t toOther) {
    SaveFile& save = doc.model();
    const SAVE_Player_Diplomacy& from = dealEntry(save, player, other, entry);
    const int32_t head = headOf(from, entry);
    if (head < 0)
        throw edit::EditRefused("entry " + std::to_string(entry) + " of the deal list of player " +
                                std::to_string(player) + " towards " + std::to_string(other) +
                                " belongs to no deal");
    // Checks the target slots; the list it returns is not used.
    dealList(save, toPlayer, toOther);
    if (toPlayer == toOther)
        throw edit::EditRefused("player " + std::to_string(toPlayer) + " keeps no deals with itself");
    if (toPlayer == player && toOther == other)
        throw edit::EditRefused("the deal is in the list of player " + std::to_string(player) + " towards " +
                                std::to_string(other) + " already");
    // The deal runs from its head up to the next head or the end of the list. With heads at 0 and
    // 3 in five entries, entry 1 moves entries 0 to 2.
    int32_t end = head + 1;
    while (end < from.NumberOfEntries() && from.Entry(end).EntryType != SAVE_Player_Diplomacy::kHead) ++end;
    // The deal is appended, so `at`, the target's length before the edit, is its new place.
    const int32_t at = save.Player(toPlayer)->Deals[size_t(toOther)].NumberOfEntries();
    applyEdit(doc,
              "Move deal of " + playerName(save, player) + " towards " + playerName(save, other) + " to " +
                  playerName(save, toPlayer) + " towards " + playerName(save, toOther),
              0, [=](SaveFile& s) {
                  auto& source = s.Player(player)->Deals[size_t(other)].Entries;
                  // The group is copied out before the erase, which would otherwise invalidate the
                  // iterators.
                  const std::vector<SAVE_Player_Diplomacy_Entry> group(source.begin() + head,
                                                                       source.begin() + end);
                  source.erase(source.begin() + head, source.begin() + end);
                  SAVE_Player_Diplomacy& target = s.Player(toPlayer)->Deals[size_t(toOther)];
                  target.Entries.insert(target.Entries.end(), group.begin(), group.end());
                  // Both lists are counted again, since each one changed.
                  s.Player(player)->Deals[size_t(other)].countGroups();
                  target.countGroups();
              });
    return at;
}

// An invalid city gives an empty queue.
std::vector<QueueEntry> cityQueue(const SaveFile& save, int32_t city) {
    const auto& cities = save.Rest().Cities;
    if (city < 0 || size_t(city) >= cities.size()) return {};
    const SAVE_City_CITY5& p = cities[size_t(city)].Part5;
    std::vector<QueueEntry> queue;
    // The slot count is capped at kQueueSlots, so a larger QueueSlotsUsed never reads past the
    // arrays.
    for (int32_t q = 0; q < std::min(p.QueueSlotsUsed, kQueueSlots); ++q)
        queue.push_back({p.QueueBuildType[size_t(q)], p.QueueBuildID[size_t(q)]});
    return queue;
}

std::vector<QueueEntry> queueChoices(const SaveFile& save, int32_t city) {
    const auto& cities = save.Rest().Cities;
    // When the rest of the save was not read, or the city is invalid, there are no choices.
    if (!save.Tail().restRead() || city < 0 || size_t(city) >= cities.size()) return {};
    const SAVE_City& c = cities[size_t(city)];
    std::vector<QueueEntry> choices;
    // Every building of the rules that the city has not built is a choice.
    for (int32_t b = 0; b < save.effectiveCount(SectionId::BLDG); ++b)
        if (!c.BuildingBuilt.Bit(b)) choices.push_back({kBuildBuilding, b});
    const SAVE_Player* owner = c.Owner() < SAVE_Player::kSlots ? save.Player(c.Owner()) : nullptr;
    const auto* units = save.effective<BIC_Prototype>(SectionId::PRTO);
    // The race must be under 32 so that the shift below stays within the 32 bits of Availability.
    if (owner && units && owner->RaceID >= 0 && owner->RaceID < 32)
        for (int32_t u = 0; u < units->Count(); ++u) {
            const BIC_PrototypeStructure& p = units->Item(u);
            // The extra records of a unit with several AI strategies are not units of their own.
            if (p.SameAs < 0 && (uint32_t(p.Availability) >> owner->RaceID & 1u))
                choices.push_back({kBuildUnit, u});
        }
    return choices;
}

namespace {

std::string queueName(const SaveFile& save, const QueueEntry& e) {
    return ruleName(save, e.type == kBuildUnit ? SectionId::PRTO : SectionId::BLDG, e.id);
}

// The queue of a city replaced by `queue`, the slots after it emptied as the game leaves them.
void setQueue(edit::SaveDocument& doc, std::string text, int32_t city, const std::vector<QueueEntry>& queue) {
    SaveFile* save = &doc.model();
    const SAVE_City_CITY5 old = save->City(city).Part5;
    SAVE_City_CITY5 now = old;
    now.QueueSlotsUsed = int32_t(queue.size());
    for (size_t q = 0; q < size_t(kQueueSlots); ++q) {
        // Slots past the new queue get ID -1 and type 0.
        now.QueueBuildID[q] = q < queue.size() ? queue[q].id : -1;
        now.QueueBuildType[q] = q < queue.size() ? queue[q].type : 0;
    }
    // The part is looked up again each time: a later edit's undo may have replaced the list.
    doc.apply(edit::makeCommand(
        std::move(text), [save, city, now] { save->City(city).Part5 = now; },
        [save, city, old] { save->City(city).Part5 = old; }));
}

// Returns the queue once the city is checked and `entry` lies inside it.
std::vector<QueueEntry> queueOf(SaveFile& save, int32_t city, int32_t entry) {
    cityAt(save, city);
    std::vector<QueueEntry> queue = cityQueue(save, city);
    if (entry < 0 || size_t(entry) >= queue.size())
        throw edit::EditRefused("the queue of " + cityName(save, city) + " has no entry " +
                                std::to_string(entry) + " (it has " + std::to_string(queue.size()) + ")");
    return queue;
}

}  // namespace

// Refuses a full queue, a type other than building or unit, and anything queueChoices does not
// offer. An `at` outside 0 to size appends: with 2 entries, an `at` of 5 gives 2, and that place
// is returned.
int32_t addToQueue(edit::SaveDocument& doc, int32_t city, QueueEntry entry, int32_t at) {
    SaveFile& save = doc.model();
    cityAt(save, city);
    std::vector<QueueEntry> queue = cityQueue(save, city);
    if (queue.size() >= size_t(kQueueSlots))
        throw edit::EditRefused("the queue of " + cityName(save, city) + " is full (" +
                                std::to_string(kQueueSlots) + " entries)");
    if (entry.type != kBuildBuilding && entry.type != kBuildUnit)
        throw edit::EditRefused("a queue holds buildings (type 1) and units (type 2), not type " +
                                std::to_string(entry.type));
    const std::vector<QueueEntry> choices = queueChoices(save, city);
    if (std::find(choices.begin(), choices.end(), entry) == choices.end())
        throw edit::EditRefused(cityName(save, city) + " cannot build " +
                                (entry.type == kBuildUnit ? "unit " : "building ") +
                                std::to_string(entry.id) + " of the rules");
    // A negative or too large place becomes the end of the queue.
    if (at < 0 || size_t(at) > queue.size()) at = int32_t(queue.size());
    queue.insert(queue.begin() + at, entry);
    setQueue(doc, "Queue " + queueName(save, entry) + " in " + cityName(save, city), city, queue);
    return at;
}

void removeFromQueue(edit::SaveDocument& doc, int32_t city, int32_t entry) {
    SaveFile& save = doc.model();
    std::vector<QueueEntry> queue = queueOf(save, city, entry);
    // The text is made before the erase, while the entry is still in the queue.
    const std::string text =
        "Take " + queueName(save, queue[size_t(entry)]) + " off the queue of " + cityName(save, city);
    queue.erase(queue.begin() + entry);
    setQueue(doc, text, city, queue);
}

void moveInQueue(edit::SaveDocument& doc, int32_t city, int32_t entry, int32_t to) {
    SaveFile& save = doc.model();
    std::vector<QueueEntry> queue = queueOf(save, city, entry);
    // `to` is a place in the queue after the entry is taken out; the length is unchanged, so any
    // index below the size is allowed. For [A, B, C], entry 0 to 2 gives [B, C, A].
    if (to < 0 || size_t(to) >= queue.size())
        throw edit::EditRefused("the queue of " + cityName(save, city) + " has no place " +
                                std::to_string(to) + " (it has " + std::to_string(queue.size()) +
                                " entries)");
    const QueueEntry moved = queue[size_t(entry)];
    queue.erase(queue.begin() + entry);
    queue.insert(queue.begin() + to, moved);
    setQueue(doc, "Move " + queueName(save, moved) + " in the queue of " + cityName(save, city), city, queue);
}

void setUnitFlag(edit::SaveDocument& doc, int32_t unit, int32_t bit, bool on) {
    requireUnit(doc.model(), unit);
    if (bit < 0 || bit > 31) throw edit::EditRefused("Flags1 has bits 0 to 31, not " + std::to_string(bit));
    // The new mask is worked out from Flags1 as it is now, with only the chosen bit changed.
    const uint32_t flags = uint32_t(doc.model().Unit(unit).Flags1), b = 1u << uint32_t(bit);
    setLong(
        doc,
        (on ? "Set bit " : "Clear bit ") + std::to_string(bit) + " of Flags1 of " +
            unitName(doc.model(), unit),
        [unit](SaveFile& s) -> int32_t& { return s.Unit(unit).Flags1; },
        int32_t(on ? flags | b : flags & ~b));
}

// cityBuilding refuses buildings that are not built there.
void setBuildingYear(edit::SaveDocument& doc, int32_t city, int32_t building, int32_t year) {
    cityBuilding(doc.model(), city, building);
    doc.setField({"CITY", city}, "Entries[" + std::to_string(building) + "].YearBuilt", std::to_string(year),
                 "Set year built of " + ruleName(doc.model(), SectionId::BLDG, building) + " in " +
                     cityName(doc.model(), city));
}

void setBuildingCulture(edit::SaveDocument& doc, int32_t city, int32_t building, int32_t culture) {
    cityBuilding(doc.model(), city, building);
    // Refuses a negative culture before the field is set.
    if (culture < 0)
        throw edit::EditRefused("the culture of a building cannot be " + std::to_string(culture));
    doc.setField({"CITY", city}, "Entries[" + std::to_string(building) + "].Culture", std::to_string(culture),
                 "Set culture of " + ruleName(doc.model(), SectionId::BLDG, building) + " in " +
                     cityName(doc.model(), city));
}

void setTechKnown(edit::SaveDocument& doc, int32_t slot, int32_t tech, bool known) {
    SaveFile& save = doc.model();
    usedPlayer(save, slot);
    requireRecord(save, SectionId::TECH, tech, "technology");
    // The tech must also have a slot in the game block's KnownTech list, which holds one player
    // bitmask per technology.
    if (size_t(tech) >= save.Game().KnownTech.size())
        throw edit::EditRefused("the game block knows " + std::to_string(save.Game().KnownTech.size()) +
                                " technologies, not technology " + std::to_string(tech));
    // The player's slot is the bit; usedPlayer has already checked the slot.
    const uint32_t bit = 1u << uint32_t(slot);
    const uint32_t mask = uint32_t(save.Game().KnownTech[size_t(tech)]);
    const std::string text =
        known ? "Give " + ruleName(save, SectionId::TECH, tech) + " to " + playerName(save, slot)
              : "Take " + ruleName(save, SectionId::TECH, tech) + " from " + playerName(save, slot);
    setLong(
        doc, text, [tech](SaveFile& s) -> int32_t& { return s.Game().KnownTech.at(size_t(tech)); },
        int32_t(known ? mask | bit : mask & ~bit));
}

namespace {

// One row of the relation table. `flag` true means the value is 0 or 1 only; false means any value
// from 0 up.
struct RelationField {
    Relation relation;
    const char* name;   // on the command line and in LEAD
    const char* field;  // in LEAD, before the other slot's index
    const char* text;   // in undo texts
    bool flag;
};

// One row for each of the six relations that relationValue's switch names.
constexpr RelationField kRelations[] = {
    {Relation::Contact, "Contact", "Contact", "contact", true},
    {Relation::Embassy, "Embassy", "Embassy", "embassy", true},
    {Relation::Spy, "Spy", "Spy", "spy", true},
    {Relation::War, "War", "WarStatus", "war", true},
    {Relation::RefuseContact, "RefuseContact", "RefuseContact", "refused contact", false},
    {Relation::WarWeariness, "WarWeariness", "WarWeariness", "war weariness", false},
};

// Case-insensitive comparison of equal-length words.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Either column matches, so "war" and "WarStatus" both give Relation::War. An unknown name gives
// nullopt.
std::optional<Relation> relationNamed(std::string_view name) {
    for (const RelationField& r : kRelations)
        if (sameWord(name, r.name) || sameWord(name, r.field)) return r.relation;
    return std::nullopt;
}

void setRelation(edit::SaveDocument& doc, int32_t player, int32_t other, Relation relation, int32_t value) {
    SaveFile& save = doc.model();
    usedPlayer(save, player);
    usedPlayer(save, other);
    // The table has a row for every relation, so this search always finds one.
    const RelationField& r = *std::find_if(std::begin(kRelations), std::end(kRelations),
                                           [relation](const auto& f) { return f.relation == relation; });
    if (r.flag && value != 0 && value != 1)
        throw edit::EditRefused(std::string(r.name) + " is 0 or 1, not " + std::to_string(value));
    if (!r.flag && value < 0)
        throw edit::EditRefused(std::string(r.name) + " cannot be " + std::to_string(value));
    doc.setField({"LEAD", player}, std::string(r.field) + "[" + std::to_string(other) + "]",
                 std::to_string(value),
                 "Set " + std::string(r.text) + " of " + playerName(save, player) + " towards " +
                     playerName(save, other));
}

// An invalid or unused player, or an invalid other slot, reads as 0.
int32_t relationValue(const SaveFile& save, int32_t player, int32_t other, Relation relation) {
    const SAVE_Player* p = player >= 0 && player < SAVE_Player::kSlots ? save.Player(player) : nullptr;
    if (!p || !p->used() || other < 0 || other >= SAVE_Player::kSlots) return 0;
    const size_t o = size_t(other);
    switch (relation) {
        case Relation::Contact:
            return p->Contact[o];
        case Relation::Embassy:
            return p->Embassy[o];
        case Relation::Spy:
            return p->Spy[o];
        case Relation::War:
            return p->WarStatus[o];
        case Relation::RefuseContact:
            return p->RefuseContact[o];
        case Relation::WarWeariness:
            return p->WarWeariness[o];
    }
    return 0;
}

void setGameYear(edit::SaveDocument& doc, int32_t year) {
    setLong(
        doc, "Set game year", [](SaveFile& s) -> int32_t& { return s.Game().GameYear; }, year);
}

void setVictoryPointLimit(edit::SaveDocument& doc, int32_t limit) {
    // Refused for saves without the password block, which are the ones without the field.
    if (!SAVE_GAME::hasPasswordBlock(doc.model().version()))
        throw edit::EditRefused("saves of this version keep no victory point limit");
    if (limit < 0) throw edit::EditRefused("the victory point limit cannot be " + std::to_string(limit));
    setLong(
        doc, "Set victory point limit", [](SaveFile& s) -> int32_t& { return s.Game().VictoryPointLimit; },
        limit);
}

void setRule(edit::SaveDocument& doc, int32_t bit, bool on) {
    if (bit < 0 || bit > 31)
        throw edit::EditRefused("the rules mask has bits 0 to 31, not " + std::to_string(bit));
    // The new mask is worked out from RulesMask as it is now, with only the chosen bit changed.
    const uint32_t mask = uint32_t(doc.model().Game().RulesMask), b = 1u << uint32_t(bit);
    setLong(
        doc, (on ? "Turn on rule " : "Turn off rule ") + std::to_string(bit),
        [](SaveFile& s) -> int32_t& { return s.Game().RulesMask; }, int32_t(on ? mask | b : mask & ~b));
}

void setStartYear(edit::SaveDocument& doc, int32_t year) {
    SaveFile& save = doc.model();
    // The same version test as setEndYear applies.
    if (save.MajorVersion() >= 18 || !save.Tail().restRead())
        throw edit::EditRefused(
            "only saves of the base game keep a start year; this game counts from its rules");
    doc.apply(edit::makeSetCommand("Set the start year", save.Rest().Vanilla.StartYear, year));
}

// One bit for each used slot; for example, used slots 0, 1 and 3 give 11. It refuses when the
// players are kept as raw bytes.
int32_t playerSlotsMask(const SaveFile& save) {
    if (!save.Tail().playersModelled())
        throw edit::EditRefused("the players of this save are kept as bytes (" +
                                save.Tail().playersNotModelledReason() + ")");
    uint32_t mask = 0;
    for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot)
        if (const SAVE_Player* p = save.Player(slot); p && p->used()) mask |= 1u << slot;
    return int32_t(mask);
}

void revealMap(edit::SaveDocument& doc) {
    // The game reads a bit of an empty slot as a player that is not there.
    const int32_t players = playerSlotsMask(doc.model());
    applyEdit(doc, "Reveal the map", kPartMap, [players](SaveFile& s) {
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            // Only bits of used players are OR-ed in; bits already set stay.
            t.Part4.KnownByMask |= players;
            t.Part4.SeenByRecconMask |= players;
        }
    });
}

int32_t hiddenTiles(const SaveFile& save) {
    // When the players are not modelled, the mask has every bit set, so a tile counts as hidden
    // unless all 32 bits are known.
    const int32_t players = save.Tail().playersModelled() ? playerSlotsMask(save) : -1;
    int32_t hidden = 0;
    // A tile is hidden when any player in the mask lacks its known bit.
    for (const SAVE_Map_Tile& t : save.Map().Tiles) hidden += (t.Part4.KnownByMask & players) != players;
    return hidden;
}

void resetFogOfWar(edit::SaveDocument& doc, bool alsoKnown) {
    requireObjects(doc.model(), "the fog of war");
    applyEdit(doc, "Reset the fog of war", kPartMap, [alsoKnown](SaveFile& s) {
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            // The seen masks are cleared before ResetFOW. The known mask is cleared only on
            // request.
            t.Part4.SeenByUnitsMask = 0;
            t.Part4.SeenByRecconMask = 0;
            if (alsoKnown) t.Part4.KnownByMask = 0;
        }
        s.ResetFOW();
    });
}

int32_t countHuts(const SaveFile& save) {
    int32_t huts = 0;
    for (const SAVE_Map_Tile& t : save.Map().Tiles) huts += t.hasGoodyHut();
    return huts;
}

HutsRemoved removeHuts(edit::SaveDocument& doc) {
    HutsRemoved removed;
    // The command is recorded only if a hut is on the map or in some player's memory of it.
    removed.onMap = countHuts(doc.model());
    for (const SAVE_Map_Tile& t : doc.model().Map().Tiles)
        for (uint8_t seen : t.Part4.BonusesKnown) removed.remembered += (seen & kOverlayGoodyHut) != 0;
    // A player's map showing a hut that is gone would send its units to nothing: the memories go
    // too, even where the map itself has none left.
    if (!removed.any()) return removed;
    applyEdit(doc, "Remove huts", kPartMap, [](SaveFile& s) {
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            // The hut bit is cleared in both overlay fields and in every player's remembered
            // bonuses.
            t.Part1.Overlay &= uint8_t(~kOverlayGoodyHut);
            t.Part2.Overlays &= ~kOverlayGoodyHut;
            for (uint8_t& seen : t.Part4.BonusesKnown) seen &= uint8_t(~kOverlayGoodyHut);
        }
    });
    return removed;
}

int32_t recalculateUnitSight(edit::SaveDocument& doc) {
    requireObjects(doc.model(), "the unit sight");
    // Sight is worked out on a copy of the map, so the comparison below finds which tiles would
    // change without touching the save.
    SAVE_Map recounted = doc.model().Map();
    for (SAVE_Map_Tile& t : recounted.Tiles) t.Part4.SeenByUnitsMask = 0;
    doc.model().Rest().ResetFOW(recounted, doc.model().version());
    int32_t changed = 0;
    const auto& tiles = doc.model().Map().Tiles;
    for (size_t i = 0; i < tiles.size(); ++i)
        changed += recounted.Tiles[i].Part4.SeenByUnitsMask != tiles[i].Part4.SeenByUnitsMask ||
                   recounted.Tiles[i].Part4.KnownByMask != tiles[i].Part4.KnownByMask;
    if (changed == 0) return 0;
    // The recounted map is captured by copy, and only the two masks are written from it.
    applyEdit(doc, "Recalculate unit sight", kPartMap, [recounted](SaveFile& s) {
        for (size_t i = 0; i < s.Map().Tiles.size(); ++i) {
            SAVE_Map_Tile_Part4& p = s.Map().Tiles[i].Part4;
            p.SeenByUnitsMask = recounted.Tiles[i].Part4.SeenByUnitsMask;
            p.KnownByMask = recounted.Tiles[i].Part4.KnownByMask;
        }
    });
    return changed;
}

void combineMaps(edit::SaveDocument& doc, int32_t slotA, int32_t slotB) {
    // Each slot must be -1 or a valid slot; -1 makes the undo text the general one.
    for (int32_t slot : {slotA, slotB})
        if (slot < -1 || slot >= SAVE_Player::kSlots)
            throw edit::EditRefused("there is no player slot " + std::to_string(slot) + " (0 to 31, or -1 for all)");
    const std::string text = slotA < 0 || slotB < 0 ? "Combine maps"
                                                    : "Combine maps of " + playerName(doc.model(), slotA) +
                                                          " and " + playerName(doc.model(), slotB);
    applyEdit(doc, text, kPartMap, [slotA, slotB](SaveFile& s) { s.Map().CombineMaps(slotA, slotB); });
}

std::string cityLabel(const SaveFile& save, int32_t city) {
    const auto& cities = save.Rest().Cities;
    // An invalid index gives an empty label, and a city without a name gives "(unnamed)".
    if (city < 0 || size_t(city) >= cities.size()) return {};
    std::string name = cities[size_t(city)].Name();
    return name.empty() ? "(unnamed)" : name;
}

std::string playerLabel(const SaveFile& save, int32_t slot) {
    const SAVE_Player* p = slot >= 0 && slot < SAVE_Player::kSlots ? save.Player(slot) : nullptr;
    // A slot with no record gives an empty label; unused slots get only the name or "Player N".
    if (!p) return {};
    std::string label = p->GetName(0);
    if (label.empty()) label = "Player " + std::to_string(slot);
    if (!p->used()) return label;
    const uint32_t bit = 1u << uint32_t(slot);
    // A used player gets "(dead)" when its bit is missing from RemainingPlayers, and "(AI)" when
    // it is missing from HumanPlayers.
    if (!(uint32_t(save.Game().RemainingPlayers) & bit)) label += " (dead)";
    if (!(uint32_t(save.Game().HumanPlayers) & bit)) label += " (AI)";
    return label;
}

bool saveGame(edit::SaveDocument& doc, const std::filesystem::path& target, const SaveOptions& options,
              std::string& error) {
    doc.setDateMarkBAKs(options.dateMarkBAKs);
    try {
        // The sight recount goes in first as an undoable edit, and only when the rest of the save
        // was read. If it fails, the save is not written.
        if (options.recalculateSight && doc.model().Tail().restRead()) recalculateUnitSight(doc);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // The document's own error becomes `error` when writing fails.
    if (!doc.save(target)) {
        error = doc.lastError();
        return false;
    }
    return true;
}

}  // namespace vorn::saveeditor

/*
 * Checks a loaded save against its effective rules and against itself, and collects each
 * inconsistency as a Finding (section, record index, field, problem text) instead of stopping at
 * the first one. Checker reads the rule counts when it is built. run() then fills a set of unit
 * IDs and a map from city ID to list index, and the section passes use these to resolve
 * references. Each pass calls small helpers (index, player, slots, size, counter, onMap), and
 * these append a finding only on a mismatch. Recounts and city references are checked only when
 * the rest of the save was read, and player checks only when the players are modelled.
 */
#include "savegame/save_check.h"

#include <bit>
#include <set>
#include <unordered_map>

#include "savegame/save_file.h"
#include "scenario/check.h"
#include "scenario/rule.h"
#include "scenario/tech.h"

namespace vorn {
namespace {

// The records of the effective rules a save's fields refer to.
struct RulesCounts {
    // How many records each effective rules section holds, so that a field naming a record can be
    // tested against the range 0 to count - 1; spaceshipParts comes from the general rules
    // instead.
    int32_t techs, buildings, prototypes, resources, governments, races, eras, experience, difficulties,
        terrains, spaceshipParts;
};

class Checker {
public:
    // save_ and out_ are references, so the save and the findings vector must outlive the checker;
    // checkSave meets this by using a temporary.
    Checker(const SaveFile& save, std::vector<Finding>& out) : save_(save), out_(out) {
        rules_.techs = save.effectiveCount(SectionId::TECH);
        rules_.buildings = save.effectiveCount(SectionId::BLDG);
        rules_.prototypes = save.effectiveCount(SectionId::PRTO);
        rules_.resources = save.effectiveCount(SectionId::GOOD);
        rules_.governments = save.effectiveCount(SectionId::GOVT);
        rules_.races = save.effectiveCount(SectionId::RACE);
        rules_.eras = save.effectiveCount(SectionId::ERAS);
        rules_.experience = save.effectiveCount(SectionId::EXPR);
        rules_.difficulties = save.effectiveCount(SectionId::DIFF);
        rules_.terrains = save.effectiveCount(SectionId::TERR);
        const auto* general = save.effective<BIC_Rules>(SectionId::RULE);
        // Only the first general rules record gives the part count; with no such record 0 parts
        // are expected, so any non-empty SpaceShipPartsData of a used slot is reported.
        rules_.spaceshipParts = general && general->Count() > 0 ? general->Item(0).numSpaceShipParts : 0;
    }

    // The two lookups are built before any pass because game, players, units and cities resolve
    // IDs through them; the passes themselves only read and append findings.
    void run() {
        const SaveRest& rest = save_.Rest();
        for (size_t i = 0; i < rest.Units.size(); ++i) unitIds_.insert(rest.Units[i].ID);
        // emplace keeps the first index for a repeated ID: for cities with IDs 5 and 5 at indices
        // 0 and 1 the map holds 5 to 0, which is how cities() later reports index 1 as a
        // duplicate.
        for (size_t i = 0; i < rest.Cities.size(); ++i) cityIndex_.emplace(rest.Cities[i].ID(), int64_t(i));
        game();
        players();
        map();
        units();
        cities();
        places();
    }

private:
    // A record of -1 stands for the section as a whole, as in the GAME and WRLD checks.
    void add(const char* section, int64_t record, std::string field, std::string problem) {
        out_.push_back({section, record, std::move(field), std::move(problem)});
    }
    // `value` names record `value` of a list of `count` (`what`); -1 means none where `none` allows it.
    void index(const char* section, int64_t record, const char* field, int64_t value, int64_t count,
               const char* what, bool none = false) {
        // Example: value 7 with count 5 and what "building" gives "7 names no building (0 to 4)";
        // with count 0 the range part reads "the rules have none", so any value, even 0, is
        // reported.
        if (none && value == -1) return;
        if (value < 0 || value >= count)
            add(section, record, field,
                std::to_string(value) + " names no " + what + " (" +
                    (count > 0 ? "0 to " + std::to_string(count - 1) : std::string("the rules have none")) +
                    (none ? ", or -1 for none)" : ")"));
    }
    // A player slot that is in use.
    void player(const char* section, int64_t record, const char* field, int64_t slot) {
        // Slots are checked against the fixed 32 slots before Player is asked, so a stray value
        // such as 40 never reaches the lookup.
        if (slot < 0 || slot >= SAVE_Player::kSlots) {
            add(section, record, field, "player slot " + std::to_string(slot) + " is outside 0 to 31");
            return;
        }
        // A slot with no record yields null here and passes; players() reports the missing record
        // once rather than at every reference.
        const SAVE_Player* p = save_.Player(int32_t(slot));
        if (p && p->RaceID < 0)
            add(section, record, field, "player slot " + std::to_string(slot) + " is not in use");
    }
    // A mask whose bit n names slot n: only slots in use.
    void slots(const char* section, int64_t record, const char* field, int32_t mask, int32_t used) {
        // Example: mask 0b1010 with used 0b0010 leaves stray 0b1000, and countr_zero names slot 3;
        // only the lowest stray slot is named, so one mask gives at most one finding.
        if (const uint32_t stray = uint32_t(mask) & ~uint32_t(used))
            add(section, record, field,
                "names player slot " + std::to_string(std::countr_zero(stray)) + ", which is not in use");
    }
    // want is signed, so a negative expected count such as a damaged ContinentCount never equals a
    // size and is always reported.
    void size(const char* section, int64_t record, const char* field, size_t have, int64_t want,
              const char* why) {
        if (int64_t(have) != want)
            add(section, record, field,
                "holds " + std::to_string(have) + " entries, " + why + " " + std::to_string(want));
    }
    // Compares a stored counter with a number derived from the save; the message gives both so the
    // maintainer sees which way they differ.
    void counter(const char* section, int64_t record, const char* field, int64_t have, int64_t counted,
                 const char* what) {
        if (have != counted)
            add(section, record, field,
                "says " + std::to_string(have) + ", the save holds " + std::to_string(counted) + " " + what);
    }
    // A position of the map.
    void onMap(const char* section, int64_t record, int32_t x, int32_t y) {
        const SAVE_Map& m = save_.Map();
        // A valid position lies inside the map, has an even x + y (only those positions hold
        // tiles) and has a tile behind it; (3, 4) is rejected by the parity test alone.
        if (x >= 0 && x < m.Width() && y >= 0 && y < m.Height() && (x + y) % 2 == 0 && m.getTileAt(x, y)) return;
        std::string where = std::to_string(x);
        where += ", ";
        where += std::to_string(y);
        add(section, record, "X, Y",
            "(" + where + ") is no tile of the " + std::to_string(m.Width()) + " x " + std::to_string(m.Height()) +
                " map");
    }

    void game() {
        const SAVE_GAME& g = save_.Game();
        const SaveRest& rest = save_.Rest();
        // countedLists hands over each record list of the rest with the GAME field that counts it
        // and the version from which that list exists.
        SaveRest::countedLists(rest, g,
                               [&](const auto& list, int32_t count, const char*, const char* field,
                                   const char* what, SaveVersion since) {
                                   // A list older saves do not have is not compared, so an empty
                                   // list there is not reported against a stale count.
                                   if (save_.version() >= since)
                                       counter("GAME", -1, field, count, int64_t(list.size()), what);
                               });
        counter("GAME", -1, "ContinentCount", g.ContinentCount, int64_t(save_.Map().Continents.size()),
                "continents");
        size("GAME", -1, "CitiesPerContinent", g.CitiesPerContinent.size(), g.ContinentCount,
             "ContinentCount is");
        size("GAME", -1, "KnownTech", g.KnownTech.size(), rules_.techs, "technologies of the rules:");
        size("GAME", -1, "GreatWonderCity", g.GreatWonderCity.size(), rules_.buildings,
             "buildings of the rules:");
        size("GAME", -1, "GreatWonderBuilt", g.GreatWonderBuilt.size(), rules_.buildings,
             "buildings of the rules:");
        index("GAME", -1, "DifficultyLevel", g.DifficultyLevel, rules_.difficulties, "difficulty level");
        // The number of cities on each continent, as a recount from the cities' positions gives it.
        if (save_.Tail().restRead() && g.CitiesPerContinent.size() == size_t(std::max(g.ContinentCount, 0))) {
            SAVE_GAME recount = g;
            recount.UpdateCounters(save_.objects().cities);
            // Bounded by both sizes, since the recount may size its array differently from the
            // stored one.
            for (size_t c = 0; c < g.CitiesPerContinent.size() && c < recount.CitiesPerContinent.size(); ++c)
                if (g.CitiesPerContinent[c] != recount.CitiesPerContinent[c])
                    add("GAME", -1, "CitiesPerContinent",
                        "continent " + std::to_string(c) + " has " + std::to_string(g.CitiesPerContinent[c]) +
                            ", the save holds " + std::to_string(recount.CitiesPerContinent[c]) +
                            " cities on it");
        }
        // used gets bit n for each slot n whose record exists with a RaceID of 0 or more; slot 0
        // adds its bit but not to players.
        if (save_.Tail().playersModelled()) {
            // Slot 0 is the barbarians': the game does not count it among the players.
            int32_t used = 0, players = 0;
            for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot)
                if (const SAVE_Player* p = save_.Player(slot); p && p->RaceID >= 0) {
                    // The shift is done on an unsigned value so that slot 31 gives the top bit
                    // without signed overflow, then cast back to match the masks.
                    used |= int32_t(1u << slot);
                    players += slot > 0;
                }
            counter("GAME", -1, "NumPlayers", g.NumPlayers, players, "players in use besides the barbarians");
            slots("GAME", -1, "HumanPlayers", g.HumanPlayers, used);
            slots("GAME", -1, "RemainingPlayers", g.RemainingPlayers, used);
            // Each KnownTech entry is a mask of slots; only the first technology naming an unused
            // slot is reported, to keep one finding for what is usually one cause.
            for (size_t tech = 0; tech < g.KnownTech.size(); ++tech)
                if (g.KnownTech[tech] & ~used) {
                    add("GAME", int64_t(tech), "KnownTech", "names player slots that are not in use");
                    break;
                }
        }
        // -1 means the wonder is not built; any other value must be the ID of a city, not its list
        // index.
        for (size_t b = 0; b < g.GreatWonderCity.size(); ++b)
            if (g.GreatWonderCity[b] != -1 && !cityIndex_.contains(g.GreatWonderCity[b]))
                add("GAME", int64_t(b), "GreatWonderCity",
                    "city ID " + std::to_string(g.GreatWonderCity[b]) + " is no city of the save");
    }
    void players() {
        // Without modelled player records there is nothing to compare, so the whole pass is
        // skipped.
        if (!save_.Tail().playersModelled()) return;
        const SaveObjects objects = save_.objects();
        const bool counted = save_.Tail().restRead();
        const SaveVersion v = save_.version();
        for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot) {
            const SAVE_Player* p = save_.Player(slot);
            if (!p) {
                add("LEAD", slot, "", "the save has no record for this slot");
                continue;
            }
            if (p->ID != slot)
                add("LEAD", slot, "ID", "is " + std::to_string(p->ID) + " in slot " + std::to_string(slot));
            // Checked for every slot, used or not, since the strategy arrays are within the
            // section at every version.
            size("LEAD", slot, "UnitsPerStrategyOwned", p->UnitsPerStrategyOwned.size(),
                 SAVE_Player::strategyCount(v), "the version has");
            // An unused slot has none of the rule-sized arrays, so nothing after this applies to
            // it.
            if (p->RaceID < 0) continue;
            index("LEAD", slot, "RaceID", p->RaceID, rules_.races, "civilization");
            index("LEAD", slot, "Government", p->Government, rules_.governments, "government");
            index("LEAD", slot, "Era", p->Era, rules_.eras, "era");
            // Researching alone of these references may be -1 for no research.
            index("LEAD", slot, "Researching", p->Researching, rules_.techs, "technology", true);
            for (int32_t tech : p->ScienceQueue)
                index("LEAD", slot, "ScienceQueue", tech, rules_.techs, "technology");
            if (p->CapitalCity != -1) {
                const auto it = cityIndex_.find(p->CapitalCity);
                // CapitalCity is a city ID, resolved through cityIndex_; the owner test uses the
                // index found, and is reached only when the ID exists.
                if (counted && it == cityIndex_.end())
                    add("LEAD", slot, "CapitalCity",
                        "city ID " + std::to_string(p->CapitalCity) + " is no city of the save");
                else if (counted && save_.Rest().Cities[size_t(it->second)].Owner() != slot)
                    add("LEAD", slot, "CapitalCity",
                        "city ID " + std::to_string(p->CapitalCity) + " belongs to another player");
            }
            // The three building arrays share one expected length, the building count of the
            // rules.
            for (auto [field, array] : {std::pair{"BuildingCount", &p->BuildingCount},
                                        std::pair{"BuildingsInConstruction", &p->BuildingsInConstruction},
                                        std::pair{"UnknownBuildingData", &p->UnknownBuildingData}})
                size("LEAD", slot, field, array->size(), rules_.buildings, "buildings of the rules:");
            size("LEAD", slot, "SmallWonderCity", p->SmallWonderCity.size(), rules_.buildings,
                 "buildings of the rules:");
            size("LEAD", slot, "SmallWonderBuilt", p->SmallWonderBuilt.size(), rules_.buildings,
                 "buildings of the rules:");
            for (auto [field, array] : {std::pair{"PrototypeCount", &p->PrototypeCount},
                                        std::pair{"PrototypeInConstruction", &p->PrototypeInConstruction},
                                        std::pair{"UnknownPrototypeData", &p->UnknownPrototypeData}})
                size("LEAD", slot, field, array->size(), rules_.prototypes, "unit prototypes of the rules:");
            size("LEAD", slot, "SpaceShipPartsData", p->SpaceShipPartsData.size(), rules_.spaceshipParts,
                 "spaceship parts of the rules:");
            size("LEAD", slot, "TradeNetworkdata", p->TradeNetworkdata.size(), rules_.resources,
                 "resources of the rules:");
            size("LEAD", slot, "ResourcesAvailable", p->ResourcesAvailable.size(), rules_.resources,
                 "resources of the rules:");
            counter("LEAD", slot, "NumContinents", p->NumContinents, int64_t(save_.Map().Continents.size()),
                    "continents");
            size("LEAD", slot, "CitiesPerContinent", p->CitiesPerContinent.size(), p->NumContinents,
                 "NumContinents is");
            // The index c is a building; the value is a city ID, or -1 when that small wonder is
            // not built.
            for (size_t c = 0; c < p->SmallWonderCity.size(); ++c)
                if (p->SmallWonderCity[c] != -1 && counted && !cityIndex_.contains(p->SmallWonderCity[c]))
                    add("LEAD", slot, "SmallWonderCity",
                        "building " + std::to_string(c) + ": city ID " +
                            std::to_string(p->SmallWonderCity[c]) + " is no city of the save");
            // The counters are what a recount from the units and cities gives.
            if (!counted) continue;
            // UpdateCounters runs on a copy so the stored counters can be compared with the
            // recount.
            SAVE_Player recount = *p;
            recount.UpdateCounters(objects);
            counter("LEAD", slot, "NumUnits", p->NumUnits, recount.NumUnits, "units of this player");
            counter("LEAD", slot, "NumCities", p->NumCities, recount.NumCities, "cities of this player");
            counter("LEAD", slot, "NumArmies", p->NumArmies, recount.NumArmies, "armies of this player");
            const std::pair<const char*, std::pair<const std::vector<int16_t>*, const std::vector<int16_t>*>>
                arrays[] = {
                    {"PrototypeCount", {&p->PrototypeCount, &recount.PrototypeCount}},
                    {"PrototypeInConstruction",
                     {&p->PrototypeInConstruction, &recount.PrototypeInConstruction}},
                    {"BuildingCount", {&p->BuildingCount, &recount.BuildingCount}},
                    {"BuildingsInConstruction",
                     {&p->BuildingsInConstruction, &recount.BuildingsInConstruction}},
                    {"UnitsPerStrategyOwned", {&p->UnitsPerStrategyOwned, &recount.UnitsPerStrategyOwned}},
                    {"UnitsPerStrategyInConstruction",
                     {&p->UnitsPerStrategyInConstruction, &recount.UnitsPerStrategyInConstruction}},
                };
            for (const auto& [field, pair] : arrays) {
                const auto& [have, want] = pair;
                // Bounded by both sizes so arrays whose lengths already differ are compared only
                // where both have entries; only the first differing entry of each array is
                // reported.
                for (size_t i = 0; i < have->size() && i < want->size(); ++i)
                    if ((*have)[i] != (*want)[i]) {
                        add("LEAD", slot, field,
                            "entry " + std::to_string(i) + " says " + std::to_string((*have)[i]) +
                                ", a recount from the units and cities gives " + std::to_string((*want)[i]));
                        break;
                    }
            }
        }
    }

    void map() {
        const SAVE_Map& m = save_.Map();
        // A map neither read nor holding tiles has nothing to check.
        if (!m.wasRead() && m.Tiles.empty()) return;
        size("WRLD", -1, "Tiles", m.Tiles.size(), m.TileCount(), "Width / 2 x Height is");
        size("WRLD", -1, "Continents", m.Continents.size(), m.World.ContinentCount, "ContinentCount is");
        size("WRLD", -1, "ResourceOccurence", m.ResourceOccurence.size(), rules_.resources,
             "resources of the rules:");
        // From this version on the terrain byte is taken from Part2 of the tile, before it from
        // Part1.
        const bool conquests = save_.version() >= kSaveC3C;
        const int64_t continents = int64_t(m.Continents.size());
        const int64_t cities = int64_t(save_.Rest().Cities.size());
        const int64_t colonies = int64_t(save_.Rest().Colonies.size());
        const bool counted = save_.Tail().restRead();
        // Tiles counted per continent, filled in the tile loop and compared with each continent's
        // Size at the end.
        std::vector<int64_t> tilesOf(size_t(continents), 0);
        for (size_t i = 0; i < m.Tiles.size(); ++i) {
            const SAVE_Map_Tile& t = m.Tiles[i];
            const int64_t at = int64_t(i);
            index("TILE", at, "Resource", t.Part1.Resource, rules_.resources, "resource", true);
            index("TILE", at, "CONTID", t.Part1.CONTID, continents, "continent");
            // Out-of-range continent IDs are reported above and left out of the tally so the index
            // stays in bounds.
            if (t.Part1.CONTID >= 0 && t.Part1.CONTID < continents) ++tilesOf[size_t(t.Part1.CONTID)];
            const uint8_t terrain = conquests ? t.Part2.Terrain : t.Part1.Terrain;
            // The terrain byte holds two terrain indices, one per nibble: 0x21 is checked as
            // terrains 2 and 1.
            index("TILE", at, "Terrain", terrain >> 4, rules_.terrains, "terrain");
            index("TILE", at, "Terrain", terrain & 15, rules_.terrains, "terrain");
            // A Border of 0 is not checked; any other value must name a used slot.
            if (t.Part1.Border != 0) player("TILE", at, "Border", t.Part1.Border);
            if (counted) {
                // CITYonTILE is a list index, not an ID, and -1 means no city; the city found
                // there must stand on this very tile.
                index("TILE", at, "CITYonTILE", t.Part1.CITYonTILE, cities, "city", true);
                if (t.Part1.CITYonTILE >= 0 && t.Part1.CITYonTILE < cities) {
                    const SAVE_City& c = save_.Rest().Cities[size_t(t.Part1.CITYonTILE)];
                    if (m.TileAt(c.X(), c.Y()) != at)
                        add("TILE", at, "CITYonTILE",
                            "city " + std::to_string(t.Part1.CITYonTILE) + " stands elsewhere, at (" +
                                std::to_string(c.X()) + ", " + std::to_string(c.Y()) + ")");
                }
                // TopUnit is not checked: the game leaves units there that have moved on or are gone.
                index("TILE", at, "CLNYonTILE", t.Part1.CLNYonTILE, colonies, "colony", true);
            }
        }
        for (size_t c = 0; c < m.Continents.size(); ++c)
            if (m.Continents[c].Size != tilesOf[c])
                add("CONT", int64_t(c), "Size",
                    "says " + std::to_string(m.Continents[c].Size) + ", the map has " +
                        std::to_string(tilesOf[c]) + " tiles on it");
    }

    // Unit IDs must be unique; LoadedOnUnit names another unit by ID, with -1 for none.
    void units() {
        const auto& list = save_.Rest().Units;
        std::set<int32_t> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const SAVE_Unit& u = list[i];
            const int64_t at = int64_t(i);
            if (!seen.insert(u.ID).second)
                add("UNIT", at, "ID", std::to_string(u.ID) + " is taken by an earlier unit");
            player("UNIT", at, "OwnerID", u.OwnerID);
            index("UNIT", at, "PrototypeID", u.PrototypeID, rules_.prototypes, "unit prototype");
            index("UNIT", at, "RaceID", u.RaceID, rules_.races, "civilization");
            index("UNIT", at, "ExperienceID", u.ExperienceID, rules_.experience, "experience level");
            if (u.LoadedOnUnit != -1 && !unitIds_.contains(u.LoadedOnUnit))
                add("UNIT", at, "LoadedOnUnit",
                    "unit ID " + std::to_string(u.LoadedOnUnit) + " is no unit of the save");
            onMap("UNIT", at, u.X, u.Y);
        }
    }

    void cities() {
        const auto& list = save_.Rest().Cities;
        const SAVE_Map& m = save_.Map();
        for (size_t i = 0; i < list.size(); ++i) {
            const SAVE_City& c = list[i];
            const int64_t at = int64_t(i);
            // cityIndex_ holds the first index of each ID, so any later city with the same ID
            // differs here; at() finds every ID since run() inserted all of them.
            if (cityIndex_.at(c.ID()) != at)
                add("CITY", at, "ID", std::to_string(c.ID()) + " is taken by another city");
            player("CITY", at, "Owner", c.Owner());
            onMap("CITY", at, c.X(), c.Y());
            // The back reference: the tile under a city must name this city's list index.
            if (const SAVE_Map_Tile* t = m.getTileAt(c.X(), c.Y()); t && t->Part1.CITYonTILE != at)
                add("CITY", at, "X, Y",
                    "its tile names city " + std::to_string(t->Part1.CITYonTILE) + " as the one on it");
            // BuildingBuilt is tested over 256 bits; every bit from the rules' building count up
            // must be clear, and only the first set one is reported.
            for (int32_t b = rules_.buildings; b < 256; ++b)
                if (c.BuildingBuilt.Bit(b)) {
                    add("CITY", at, "BuildingBuilt",
                        "building " + std::to_string(b) + " is not in the rules (there are " +
                            std::to_string(rules_.buildings) + ")");
                    break;
                }
            size("CITY", at, "BuildingInformation", size_t(c.BuildingInformation.Count()), rules_.buildings,
                 "buildings of the rules:");
            for (const SAVE_City_Citizens_Citizen& z : c.Citizens.Citizens) {
                if (z.CityID != c.ID())
                    add("CITY", at, "Citizens.CityID",
                        "a citizen belongs to city ID " + std::to_string(z.CityID));
                index("CITY", at, "Citizens.Nationality", z.Nationality, rules_.races, "civilization");
            }
            build("CITY", at, "ConstructID", c.BuildType(), c.BuildID());
            // The used queue count must fit the queue arrays; the walk below is bounded by both so
            // a bad count does not read past them.
            if (c.QueuesUsed() < 0 || c.QueuesUsed() > int32_t(c.Part5.QueueBuildID.size()))
                add("CITY", at, "QueueSlotsUsed", std::to_string(c.QueuesUsed()) + " is outside 0 to 9");
            for (int32_t q = 0; q < c.QueuesUsed() && q < int32_t(c.Part5.QueueBuildID.size()); ++q)
                build("CITY", at, "QueueBuildID", c.Part5.QueueBuildType[size_t(q)],
                      c.Part5.QueueBuildID[size_t(q)]);
        }
    }
    // What a city builds: a building or a unit of the rules.
    void build(const char* section, int64_t record, const char* field, int32_t type, int32_t id) {
        // Build types other than a building or a unit are not checked.
        if (type == kBuildBuilding)
            index(section, record, field, id, rules_.buildings, "building");
        else if (type == kBuildUnit)
            index(section, record, field, id, rules_.prototypes, "unit prototype");
    }

    void places() {
        const SaveRest& r = save_.Rest();
        // Colonies, airbases, victory locations, radar towers and outposts share the fields
        // ControllingLeadID, X and Y, so one generic lambda checks each list.
        auto check = [&](const auto& list, const char* tag) {
            for (size_t i = 0; i < list.size(); ++i) {
                player(tag, int64_t(i), "ControllingLeadID", list[i].ControllingLeadID);
                onMap(tag, int64_t(i), list[i].X, list[i].Y);
            }
        };
        check(r.Colonies, "CLNY");
        check(r.Airbases, "AIBS");
        check(r.VictoryLocations, "VLOC");
        check(r.RadarTowers, "RADT");
        check(r.Outposts, "OUTP");
    }

    const SaveFile& save_;
    std::vector<Finding>& out_;
    // Filled in the constructor and only read afterwards.
    RulesCounts rules_{};
    std::set<int32_t> unitIds_;
    // Maps each city ID to the index of the first city bearing it.
    std::unordered_map<int32_t, int64_t> cityIndex_;  // city ID to index
};

}  // namespace

// Runs all checker passes, then appends any technology cycle findings when the save has effective
// technology rules; findings come back in the order they were found.
std::vector<Finding> checkSave(const SaveFile& save) {
    std::vector<Finding> findings;
    Checker(save, findings).run();
    if (const auto* techs = save.effective<BIC_Technology>(SectionId::TECH))
        checkTechnologyCycles(*techs, findings);
    return findings;
}

}  // namespace vorn

#include "ops/saveedit/save_edits.h"

#include <algorithm>
#include <climits>

#include "ops/saveedit/snapshot_edit.h"
#include "savegame/save_links.h"

namespace vorn::saveeditor {

namespace {

SAVE_City& cityAt(SaveFile& save, int32_t city) {
    requireObjects(save, "city " + std::to_string(city));
    auto& cities = save.Rest().Cities;
    if (city < 0 || size_t(city) >= cities.size())
        throw edit::EditRefused("there is no city " + std::to_string(city) + " (the save has " + std::to_string(cities.size()) +
                                ")");
    return cities[size_t(city)];
}

void requireUnit(const SaveFile& save, int32_t unit) {
    requireObjects(save, "unit " + std::to_string(unit));
    const auto& units = save.Rest().Units;
    if (unit < 0 || size_t(unit) >= units.size())
        throw edit::EditRefused("there is no unit " + std::to_string(unit) + " (the save has " + std::to_string(units.size()) +
                                ")");
}

void requireRecord(const SaveFile& save, SectionId id, int32_t index, const char* what) {
    const int32_t count = save.effectiveCount(id);
    if (index < 0 || index >= count)
        throw edit::EditRefused(std::to_string(index) + " is no " + what + " of the rules (there are " + std::to_string(count) +
                                ")");
}

SAVE_Player_Diplomacy& dealList(SaveFile& save, int32_t player, int32_t other) {
    SAVE_Player& p = usedPlayer(save, player);
    if (other < 0 || other >= SAVE_Player::kSlots)
        throw edit::EditRefused("there is no player slot " + std::to_string(other) + " (0 to 31)");
    return p.Deals[size_t(other)];
}

}  // namespace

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
    applyEdit(doc, "Add unit", kPartUnits, [unit](SaveFile& s) { s.AddUnit(unit); });
    return index;
}

void deleteUnit(edit::SaveDocument& doc, int32_t unit) {
    requireUnit(doc.model(), unit);
    applyEdit(doc, "Delete unit " + std::to_string(unit), kPartUnits, [unit](SaveFile& s) {
        const int32_t id = s.Unit(unit).ID;
        s.DeleteUnit(unit);
        // What it carried is on no unit now.
        for (SAVE_Unit& u : s.Rest().Units)
            if (u.LoadedOnUnit == id) u.LoadedOnUnit = -1;
    });
}

void deleteCity(edit::SaveDocument& doc, int32_t city) {
    const int32_t id = cityAt(doc.model(), city).ID();
    applyEdit(doc, "Delete city " + std::to_string(city), kPartCities | kPartMap, [city, id](SaveFile& s) {
        s.DeleteCity(city);
        // Tiles name cities by index: the cities after it moved down by one.
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            int16_t& c = t.Part1.CITYonTILE;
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

int32_t addCitizen(edit::SaveDocument& doc, int32_t city) {
    SaveFile& save = doc.model();
    SAVE_City& c = cityAt(save, city);
    const SAVE_Player& owner = usedPlayer(save, c.Owner());
    int32_t nextId = 0;
    for (const SAVE_City& other : save.Rest().Cities)
        for (const SAVE_City_Citizens_Citizen& z : other.Citizens.Citizens)
            nextId = std::max(nextId, z.ID + 1);
    SAVE_City_Citizens_Citizen born;
    born.BirthDate = save.Game().TurnID;
    born.CityID = c.ID();
    born.ID = int32_t(nextId);
    born.Nationality = owner.RaceID;
    const int32_t index = c.Citizens.Count();
    applyEdit(doc, "Add citizen to city " + std::to_string(city), kPartCities,
              [city, born](SaveFile& s) { s.City(city).Citizens.Citizens.push_back(born); });
    return index;
}

void killCitizen(edit::SaveDocument& doc, int32_t city, int32_t citizen) {
    SAVE_City& c = cityAt(doc.model(), city);
    if (citizen < 0 || citizen >= c.Citizens.Count())
        throw edit::EditRefused("city " + std::to_string(city) + " has no citizen " + std::to_string(citizen) + " (it has " +
                                std::to_string(c.Citizens.Count()) + ")");
    applyEdit(doc, "Kill citizen " + std::to_string(citizen) + " of city " + std::to_string(city), kPartCities,
              [city, citizen](SaveFile& s) { s.City(city).Citizens.Kill(citizen); });
}

void renameCity(edit::SaveDocument& doc, int32_t city, std::string_view name) {
    cityAt(doc.model(), city);
    doc.setField({"CITY", city}, "Name", name);
}

void moveUnit(edit::SaveDocument& doc, int32_t unit, int32_t x, int32_t y) {
    requireUnit(doc.model(), unit);
    requireTile(doc.model().Map(), x, y);
    // Nothing counted changes: the two values are the whole edit.
    SaveFile* save = &doc.model();
    const SAVE_Unit& u = save->Unit(unit);
    if (u.LoadedOnUnit == -1 && isLandUnit(*save, u.PrototypeID) && isWaterTile(*save, x, y))
        throw edit::EditRefused("unit " + std::to_string(unit) + " moves on land: (" + std::to_string(x) + ", " +
                                std::to_string(y) + ") is water and no unit carries it");
    const std::pair<int32_t, int32_t> from{u.X, u.Y}, to{x, y};
    auto put = [save, unit](std::pair<int32_t, int32_t> at) {
        save->Unit(unit).X = at.first;
        save->Unit(unit).Y = at.second;
    };
    doc.apply(edit::makeCommand(
        "Move unit " + std::to_string(unit), [put, to] { put(to); }, [put, from] { put(from); }));
}

void moveCity(edit::SaveDocument& doc, int32_t city, int32_t x, int32_t y) {
    SaveFile& save = doc.model();
    const SAVE_City& c = cityAt(save, city);
    requireTile(save.Map(), x, y);
    if (c.X() == x && c.Y() == y) return;
    const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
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
        if (SAVE_Map_Tile* from = s.Map().getTileAt(moved.X(), moved.Y()); from && from->Part1.CITYonTILE == city)
            from->Part1.CITYonTILE = -1;
        moved.Part1.X = int16_t(x);
        moved.Part1.Y = int16_t(y);
        s.Map().getTileAt(x, y)->Part1.CITYonTILE = int16_t(city);
    });
}

void setPlayerGold(edit::SaveDocument& doc, int32_t slot, int32_t gold) {
    const SAVE_Player& p = usedPlayer(doc.model(), slot);
    const int32_t gold1 = int32_t(uint32_t(gold) - uint32_t(p.Gold2));
    doc.setField({"LEAD", slot}, "Gold1", std::to_string(gold1));
}

void setPlayerGovernment(edit::SaveDocument& doc, int32_t slot, int32_t government) {
    usedPlayer(doc.model(), slot);
    requireRecord(doc.model(), SectionId::GOVT, government, "government");
    doc.setField({"LEAD", slot}, "Government", std::to_string(government));
}

void setEndTurn(edit::SaveDocument& doc, int32_t turn) {
    if (turn < 0) throw edit::EditRefused("the last turn cannot be " + std::to_string(turn));
    doc.apply(edit::makeSetCommand("Set the last turn", doc.model().Game().TurnLimit, turn));
}

void setEndYear(edit::SaveDocument& doc, int32_t year) {
    SaveFile& save = doc.model();
    if (save.MajorVersion() >= 18 || !save.Tail().restRead())
        throw edit::EditRefused(
            "only saves of the base game keep an end year; this game ends by its last turn");
    doc.apply(edit::makeSetCommand("Set the end year", save.Rest().Vanilla.EndYear, year));
}

int32_t addDeal(edit::SaveDocument& doc, int32_t player, int32_t other,
                const SAVE_Player_Diplomacy_Entry& entry) {
    const int32_t index = dealList(doc.model(), player, other).NumberOfEntries();
    applyEdit(doc, "Add deal", 0, [player, other, entry](SaveFile& s) {
        SAVE_Player_Diplomacy& list = s.Player(player)->Deals[size_t(other)];
        list.Add(entry);
        list.countGroups();
    });
    return index;
}

void removeDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry) {
    const SAVE_Player_Diplomacy& list = dealList(doc.model(), player, other);
    if (entry < 0 || entry >= list.NumberOfEntries())
        throw edit::EditRefused("the deal list of player " + std::to_string(player) + " towards " + std::to_string(other) +
                                " has no entry " + std::to_string(entry) + " (it has " + std::to_string(list.NumberOfEntries()) +
                                ")");
    applyEdit(doc, "Remove deal", 0, [player, other, entry](SaveFile& s) {
        SAVE_Player_Diplomacy& l = s.Player(player)->Deals[size_t(other)];
        l.Remove(entry);
        l.countGroups();
    });
}

void revealMap(edit::SaveDocument& doc) {
    applyEdit(doc, "Reveal the map", kPartMap, [](SaveFile& s) {
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            t.Part4.KnownByMask = -1;
            t.Part4.SeenByRecconMask = -1;
        }
    });
}

void resetFogOfWar(edit::SaveDocument& doc, bool alsoKnown) {
    requireObjects(doc.model(), "the fog of war");
    applyEdit(doc, "Reset the fog of war", kPartMap, [alsoKnown](SaveFile& s) {
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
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
    removed.onMap = countHuts(doc.model());
    for (const SAVE_Map_Tile& t : doc.model().Map().Tiles)
        for (uint8_t seen : t.Part4.BonusesKnown) removed.remembered += (seen & kOverlayGoodyHut) != 0;
    // A player's map showing a hut that is gone would send its units to nothing: the memories go
    // too, even where the map itself has none left.
    if (!removed.any()) return removed;
    applyEdit(doc, "Remove huts", kPartMap, [](SaveFile& s) {
        for (SAVE_Map_Tile& t : s.Map().Tiles) {
            t.Part1.Overlay &= uint8_t(~kOverlayGoodyHut);
            t.Part2.Overlays &= ~kOverlayGoodyHut;
            for (uint8_t& seen : t.Part4.BonusesKnown) seen &= uint8_t(~kOverlayGoodyHut);
        }
    });
    return removed;
}

int32_t recalculateUnitSight(edit::SaveDocument& doc) {
    requireObjects(doc.model(), "the unit sight");
    SAVE_Map recounted = doc.model().Map();
    for (SAVE_Map_Tile& t : recounted.Tiles) t.Part4.SeenByUnitsMask = 0;
    doc.model().Rest().ResetFOW(recounted, doc.model().version());
    int32_t changed = 0;
    const auto& tiles = doc.model().Map().Tiles;
    for (size_t i = 0; i < tiles.size(); ++i)
        changed += recounted.Tiles[i].Part4.SeenByUnitsMask != tiles[i].Part4.SeenByUnitsMask ||
                   recounted.Tiles[i].Part4.KnownByMask != tiles[i].Part4.KnownByMask;
    if (changed == 0) return 0;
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
    for (int32_t slot : {slotA, slotB})
        if (slot < -1 || slot >= SAVE_Player::kSlots)
            throw edit::EditRefused("there is no player slot " + std::to_string(slot) + " (0 to 31, or -1 for all)");
    applyEdit(doc, "Combine maps", kPartMap,
              [slotA, slotB](SaveFile& s) { s.Map().CombineMaps(slotA, slotB); });
}

std::string cityLabel(const SaveFile& save, int32_t city) {
    const auto& cities = save.Rest().Cities;
    if (city < 0 || size_t(city) >= cities.size()) return {};
    std::string name = cities[size_t(city)].Name();
    return name.empty() ? "(unnamed)" : name;
}

std::string playerLabel(const SaveFile& save, int32_t slot) {
    const SAVE_Player* p = slot >= 0 && slot < SAVE_Player::kSlots ? save.Player(slot) : nullptr;
    if (!p) return {};
    std::string label = p->GetName(0);
    if (label.empty()) label = "Player " + std::to_string(slot);
    if (!p->used()) return label;
    const uint32_t bit = 1u << uint32_t(slot);
    if (!(uint32_t(save.Game().RemainingPlayers) & bit)) label += " (dead)";
    if (!(uint32_t(save.Game().HumanPlayers) & bit)) label += " (AI)";
    return label;
}

bool saveGame(edit::SaveDocument& doc, const std::filesystem::path& target, const SaveOptions& options,
              std::string& error) {
    doc.setDateMarkBAKs(options.dateMarkBAKs);
    try {
        if (options.recalculateSight && doc.model().Tail().restRead()) recalculateUnitSight(doc);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!doc.save(target)) {
        error = doc.lastError();
        return false;
    }
    return true;
}

}  // namespace vorn::saveeditor

/*
 * Selects units and cities of a save by filter criteria, changes or deletes the selected units as
 * one command each, builds the rows of the unit list, and reads filter and batch text such as
 * "OwnerID=1|2,Flags1.3=1". selectUnits and selectCities give indexes in index order. batchChange
 * and batchDelete act on those indexes. batchChange checks every new value against the map, the
 * effective rules and the save's units before applyEdit runs, so a refusal leaves the document
 * untouched. Text goes through items(), then through flagBit() for Flags1 bits or a name table for
 * the other fields.
 */
#include "ops/saveedit/unit_filter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <sstream>

#include "ops/saveedit/snapshot_edit.h"

namespace vorn::saveeditor {

namespace {

// Reads the whole of `value` as a decimal int32 and refuses, naming `item`, in three cases:
// trailing text ("5x"), an empty value, or a number out of int32 range (from_chars reports an
// error then). from_chars takes neither a leading '+' nor leading blanks, so those refuse too.
int32_t parseNumber(std::string_view item, std::string_view value) {
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
        throw edit::EditRefused("\"" + std::string(item) + "\": " + std::string(value) +
                                " is not a whole number");
    return n;
}

// "A=1,B=2|3" as (name, value) pairs; blanks around items are dropped.
std::vector<std::pair<std::string, std::string>> items(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream in(text);
    // Each comma-separated piece is trimmed of spaces only, not tabs, and a piece of blanks only,
    // as in "A=1,,B=2", is skipped. Only the first '=' splits, so the value may be empty ("A=") or
    // hold further '=' signs. A piece without '=', or one that starts with it, refuses.
    for (std::string item; std::getline(in, item, ',');) {
        const auto first = item.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        item = item.substr(first, item.find_last_not_of(' ') - first + 1);
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0)
            throw edit::EditRefused("\"" + item + "\" is not FIELD=VALUE");
        out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return out;
}

// "Flags1.3": bit 3; -1 for any other name.
int32_t flagBit(const std::string& name) {
    // Only the exact prefix "Flags1." (case counts) names a bit. The rest must be a whole number
    // from 0 to 31, so "Flags1." alone or "Flags1.x" refuses instead of falling through to the
    // field table.
    if (!name.starts_with("Flags1.")) return -1;
    const int32_t bit = parseNumber(name, std::string_view(name).substr(7));
    if (bit < 0 || bit > 31) throw edit::EditRefused("\"" + name + "\": Flags1 has bits 0 to 31");
    return bit;
}

// "1" adds the bit to `set` and "0" adds it to `clear`. The masks only grow, so several Flags1
// items add up. The work is done on unsigned values so that bit 31 shifts and ors without signed
// overflow.
void flagValue(const std::string& name, const std::string& value, int32_t bit, int32_t& set, int32_t& clear) {
    const uint32_t mask = 1u << uint32_t(bit);
    if (value == "1")
        set = int32_t(uint32_t(set) | mask);
    else if (value == "0")
        clear = int32_t(uint32_t(clear) | mask);
    else
        throw edit::EditRefused("\"" + name + "=" + value + "\": a flag is 0 or 1");
}

void requireIndex(const SaveFile& save, SectionId id, int32_t value, const char* what) {
    // Valid indexes run from 0 to count − 1 of the effective section, so with no records every
    // value refuses.
    const int32_t count = save.effectiveCount(id);
    if (value < 0 || value >= count)
        throw edit::EditRefused("batch change: " + std::to_string(value) + " is no " + what +
                                " of the rules (there are " + std::to_string(count) + ")");
}

}  // namespace

Criterion Criterion::one(int32_t value, int32_t anyValue) {
    // Example: one(-1) accepts every value and one(5) accepts only 5. For LoadedOnUnit, one(-1,
    // -2) accepts only units on no unit.
    return value == anyValue ? Criterion{} : Criterion{{value}};
}

bool Criterion::accepts(int32_t value) const {
    // An empty list accepts everything; otherwise the accepted values are searched one by one.
    return accepted.empty() || std::find(accepted.begin(), accepted.end(), value) != accepted.end();
}

bool UnitFilter::matches(const SAVE_Unit& u) const {
    // Flags1 is compared as unsigned bits: each bit of flagsSet must be 1 and each bit of
    // flagsClear must be 0. Example: flagsSet 0b1000 with flagsClear 0b0001 matches Flags1 0b1010
    // but not 0b1011.
    const auto flags = uint32_t(u.Flags1);
    return OwnerID.accepts(u.OwnerID) && RaceID.accepts(u.RaceID) && PrototypeID.accepts(u.PrototypeID) &&
           ExperienceID.accepts(u.ExperienceID) && Damage.accepts(u.Damage) &&
           movesused.accepts(u.movesused) && X.accepts(u.X) && Y.accepts(u.Y) &&
           LoadedOnUnit.accepts(u.LoadedOnUnit) && (flags & uint32_t(flagsSet)) == uint32_t(flagsSet) &&
           (flags & uint32_t(flagsClear)) == 0;
}

std::vector<int32_t> selectUnits(const SaveFile& save, const UnitFilter& filter) {
    std::vector<int32_t> out;
    // A save whose rest was not read has no unit list here, so the result is empty.
    if (!save.Tail().restRead()) return out;
    const auto& units = save.Rest().Units;
    for (size_t i = 0; i < units.size(); ++i)
        if (filter.matches(units[i])) out.push_back(int32_t(i));
    return out;
}

bool CityFilter::matches(const SAVE_City& c) const {
    auto among = [](const std::vector<Production>& list, Production p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };
    if (!Owner.accepts(c.Owner())) return false;
    // Production is compared as a (BuildType, BuildID) pair, so a building and a unit prototype
    // with the same index stay apart.
    if (!producing.empty() && !among(producing, {c.BuildType(), c.BuildID()})) return false;
    if (queued.empty()) return true;
    // QueuesUsed is clamped to the range from 0 to the queue's size, so a negative or too large
    // count from the save never reads past QueueBuildID. Example: QueuesUsed 7 with 5 queue slots
    // looks at slots 0 to 4.
    const int32_t used = std::clamp(c.QueuesUsed(), 0, int32_t(c.Part5.QueueBuildID.size()));
    for (int32_t i = 0; i < used; ++i)
        if (among(queued, {c.Part5.QueueBuildType[size_t(i)], c.Part5.QueueBuildID[size_t(i)]})) return true;
    return false;
}

std::vector<int32_t> selectCities(const SaveFile& save, const CityFilter& filter) {
    std::vector<int32_t> out;
    if (!save.Tail().restRead()) return out;
    const auto& cities = save.Rest().Cities;
    for (size_t i = 0; i < cities.size(); ++i)
        if (filter.matches(cities[i])) out.push_back(int32_t(i));
    return out;
}

bool BatchChange::empty() const {
    return !X && !Y && !Damage && !PrototypeID && !ExperienceID && !LoadedOnUnit && !OwnerID && !RaceID &&
           !moves && flagsSet == 0 && flagsClear == 0;
}

int32_t batchChange(edit::SaveDocument& doc, const UnitFilter& filter, const BatchChange& change) {
    SaveFile& save = doc.model();
    requireObjects(save, "batch change");
    const std::vector<int32_t> selected = selectUnits(save, filter);
    // Nothing selected, or nothing to change, returns 0 before any check, and no command is made.
    if (selected.empty() || change.empty()) return 0;
    // A unit is never put off the map: the new position with what each unit keeps of its own.
    const SAVE_Map& map = save.Map();
    // Every selected unit is checked before the edit, and one unit off the map refuses the whole
    // batch. Example: X=5 alone, on a unit at (2,4), would put it at (5,4); x + y is odd there, so
    // no tile.
    if (change.X || change.Y)
        for (int32_t i : selected) {
            const SAVE_Unit& u = save.Rest().Units[size_t(i)];
            const int32_t x = change.X.value_or(u.X), y = change.Y.value_or(u.Y);
            if (!isTile(map, x, y))
                throw edit::EditRefused("batch change: unit " + std::to_string(i) + " would stand at (" + std::to_string(x) + ", " +
                                        std::to_string(y) + "), which is no tile of the " + std::to_string(map.Width()) + " x " +
                                        std::to_string(map.Height()) + " map (x + y must be even); no unit was changed");
        }
    if (change.PrototypeID) requireIndex(save, SectionId::PRTO, *change.PrototypeID, "unit prototype");
    if (change.ExperienceID) requireIndex(save, SectionId::EXPR, *change.ExperienceID, "experience level");
    if (change.RaceID) requireIndex(save, SectionId::RACE, *change.RaceID, "civilization");
    if (change.OwnerID) usedPlayer(save, *change.OwnerID);
    // -1 (on no unit) needs no check. Any other value must be the ID, not the index, of some unit
    // of the save.
    if (change.LoadedOnUnit && *change.LoadedOnUnit != -1) {
        const auto& units = save.Rest().Units;
        if (std::none_of(units.begin(), units.end(),
                         [&](const SAVE_Unit& u) { return u.ID == *change.LoadedOnUnit; }))
            throw edit::EditRefused("batch change: unit ID " + std::to_string(*change.LoadedOnUnit) +
                                    " is no unit of the save");
    }
    int32_t movesUsed = 0;
    // movesused is kept as whole moves times the first RULE record's RoadMultiplier, or times 1
    // without rules. Example: moves 2 with RoadMultiplier 3 gives movesused 6. The product is
    // worked out in 64 bits, so a value too large refuses instead of wrapping.
    if (change.moves) {
        const auto* rules = save.effective<BIC_Rules>(SectionId::RULE);
        const int64_t multiplier = rules && rules->Count() > 0 ? rules->Item(0).RoadMultiplier : 1;
        const int64_t used = int64_t(*change.moves) * multiplier;
        if (used < 0 || used > INT32_MAX)
            throw edit::EditRefused("batch change: " + std::to_string(*change.moves) +
                                    " moves cannot be used by a unit (0 up to a Long)");
        movesUsed = int32_t(used);
    }
    // The lambda holds copies of `selected`, `change` and movesUsed, not references to this call's
    // locals.
    applyEdit(doc, "Batch change of " + std::to_string(selected.size()) + " units", kPartUnits,
              [selected, change, movesUsed](SaveFile& s) {
                  for (int32_t i : selected) {
                      SAVE_Unit& u = s.Unit(i);
                      if (change.X) u.X = *change.X;
                      if (change.Y) u.Y = *change.Y;
                      if (change.Damage) u.Damage = *change.Damage;
                      if (change.PrototypeID) u.PrototypeID = *change.PrototypeID;
                      if (change.ExperienceID) u.ExperienceID = *change.ExperienceID;
                      if (change.LoadedOnUnit) u.LoadedOnUnit = *change.LoadedOnUnit;
                      if (change.OwnerID) u.OwnerID = *change.OwnerID;
                      if (change.RaceID) u.RaceID = *change.RaceID;
                      if (change.moves) u.movesused = movesUsed;
                      // Set bits are or-ed in first and clear bits masked out after, so a bit in
                      // both masks ends up clear. With both masks 0, Flags1 stays as it is.
                      u.Flags1 = int32_t((uint32_t(u.Flags1) | uint32_t(change.flagsSet)) &
                                         ~uint32_t(change.flagsClear));
                  }
              });
    return int32_t(selected.size());
}

int32_t batchDelete(edit::SaveDocument& doc, const UnitFilter& filter) {
    SaveFile& save = doc.model();
    requireObjects(save, "batch delete");
    const std::vector<int32_t> selected = selectUnits(save, filter);
    if (selected.empty()) return 0;
    applyEdit(doc, "Delete " + std::to_string(selected.size()) + " units", kPartUnits, [selected](SaveFile& s) {
        std::vector<int32_t> gone;
        auto& units = s.Rest().Units;
        // The IDs of the units to delete are taken before any deletion, while the indexes still
        // name them.
        for (int32_t i : selected) gone.push_back(units[size_t(i)].ID);
        // From the back, so that the indexes still to come stay where they were.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) s.DeleteUnit(*it);
        // Sorting lets each remaining unit's LoadedOnUnit be found by binary search. A unit that
        // was loaded on a deleted unit is set to -1 (on no unit).
        std::sort(gone.begin(), gone.end());
        for (SAVE_Unit& u : units)
            if (std::binary_search(gone.begin(), gone.end(), u.LoadedOnUnit)) u.LoadedOnUnit = -1;
    });
    return int32_t(selected.size());
}

namespace {

// "12: Warrior (Rome) at 3,4"; `owner` is empty for a slot without a player.
std::string rowText(size_t index, const SAVE_Unit& u, const BicSection* prototypes, const std::string& owner) {
    std::string text = std::to_string(int64_t(index)) + ": ";
    // A prototype index outside the effective PRTO section, or a missing section, shows as "unit
    // type N". An empty owner name shows as "player N".
    const bool known = prototypes && u.PrototypeID >= 0 && u.PrototypeID < prototypes->Count();
    text += known ? prototypes->recordName(u.PrototypeID) : "unit type " + std::to_string(u.PrototypeID);
    text += " (" + (owner.empty() ? "player " + std::to_string(u.OwnerID) : owner) + ") at ";
    text += std::to_string(u.X) + "," + std::to_string(u.Y);
    return text;
}

std::string ownerName(const SaveFile& save, int32_t slot) {
    // Slots outside 0..kSlots−1, and slots whose player is not used, give an empty name.
    if (slot < 0 || slot >= SAVE_Player::kSlots) return {};
    const SAVE_Player* p = save.Player(slot);
    return p && p->used() ? p->GetName(0) : std::string();
}

}  // namespace

std::vector<UnitRow> unitListRows(const SaveFile& save, const UnitFilter& filter) {
    std::vector<UnitRow> rows;
    if (!save.Tail().restRead()) return rows;
    const BicSection* prototypes = save.effectiveSection(SectionId::PRTO);
    const auto& units = save.Rest().Units;
    rows.reserve(units.size());
    // Owner names are looked up once per slot, not once per unit.
    std::array<std::string, SAVE_Player::kSlots> owners;
    for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot) owners[size_t(slot)] = ownerName(save, slot);
    for (size_t i = 0; i < units.size(); ++i) {
        const SAVE_Unit& u = units[i];
        if (!filter.matches(u)) continue;
        // An OwnerID outside the slots gets no name, so the row falls back to "player N".
        const bool owned = u.OwnerID >= 0 && u.OwnerID < SAVE_Player::kSlots;
        rows.push_back({int32_t(i), rowText(i, u, prototypes, owned ? owners[size_t(u.OwnerID)] : std::string())});
    }
    return rows;
}

std::string unitRowText(const SaveFile& save, int32_t index) {
    // A save whose rest was not read, or an index outside the units, gives an empty text.
    if (!save.Tail().restRead() || index < 0 || size_t(index) >= save.Rest().Units.size()) return {};
    const SAVE_Unit& u = save.Rest().Units[size_t(index)];
    return rowText(size_t(index), u, save.effectiveSection(SectionId::PRTO), ownerName(save, u.OwnerID));
}

UnitFilter parseUnitFilter(const std::string& text) {
    UnitFilter f;
    // Items are taken in order. A repeated field adds its values to the same set, so "X=1,X=2"
    // accepts both values.
    for (const auto& [name, value] : items(text)) {
        if (const int32_t bit = flagBit(name); bit >= 0) {
            flagValue(name, value, bit, f.flagsSet, f.flagsClear);
            continue;
        }
        Criterion* c = nullptr;
        const std::pair<const char*, Criterion*> fields[] = {{"OwnerID", &f.OwnerID},
                                                             {"RaceID", &f.RaceID},
                                                             {"PrototypeID", &f.PrototypeID},
                                                             {"ExperienceID", &f.ExperienceID},
                                                             {"Damage", &f.Damage},
                                                             {"movesused", &f.movesused},
                                                             {"X", &f.X},
                                                             {"Y", &f.Y},
                                                             {"LoadedOnUnit", &f.LoadedOnUnit}};
        // Names are matched exactly, case included.
        for (const auto& [n, where] : fields)
            if (name == n) c = where;
        if (!c)
            throw edit::EditRefused(
                "\"" + name +
                "\" is no field of the unit filter (OwnerID, RaceID, PrototypeID, ExperienceID, "
                "Damage, movesused, X, Y, LoadedOnUnit, Flags1.N)");
        std::stringstream in(value);
        // Each '|'-separated piece must be a whole number, so "X=1||2" refuses on the empty middle
        // piece. "X=" yields no piece at all, and the next line refuses that.
        for (std::string one; std::getline(in, one, '|');) c->accepted.push_back(parseNumber(name, one));
        if (c->accepted.empty()) throw edit::EditRefused("\"" + name + "=\" gives no value");
    }
    return f;
}

BatchChange parseBatchChange(const std::string& text) {
    BatchChange b;
    // Unlike the filter, a repeated field keeps its last value, and each value is one number:
    // "X=1|2" refuses instead of forming a set.
    for (const auto& [name, value] : items(text)) {
        if (const int32_t bit = flagBit(name); bit >= 0) {
            flagValue(name, value, bit, b.flagsSet, b.flagsClear);
            continue;
        }
        std::optional<int32_t>* v = nullptr;
        const std::pair<const char*, std::optional<int32_t>*> fields[] = {{"X", &b.X},
                                                                          {"Y", &b.Y},
                                                                          {"Damage", &b.Damage},
                                                                          {"PrototypeID", &b.PrototypeID},
                                                                          {"ExperienceID", &b.ExperienceID},
                                                                          {"LoadedOnUnit", &b.LoadedOnUnit},
                                                                          {"OwnerID", &b.OwnerID},
                                                                          {"RaceID", &b.RaceID},
                                                                          {"moves", &b.moves}};
        for (const auto& [n, where] : fields)
            if (name == n) v = where;
        if (!v)
            throw edit::EditRefused(
                "\"" + name +
                "\" is no field of the batch change (X, Y, Damage, PrototypeID, ExperienceID, "
                "LoadedOnUnit, OwnerID, RaceID, moves, Flags1.N)");
        *v = parseNumber(name, value);
    }
    return b;
}

}  // namespace vorn::saveeditor

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit/save_document.h"
#include "savegame/city.h"
#include "savegame/unit.h"

namespace vorn::saveeditor {

// One criterion of the filter: any value, one value, or a set of accepted values. `anyValue` is what
// the list shows as "any": -1, or -2 for LoadedOnUnit (where -1 means "on no unit").
struct Criterion {
    std::vector<int32_t> accepted;  // empty: any value

    static Criterion any() { return {}; }
    // `value` equal to `anyValue` accepts every value.
    static Criterion one(int32_t value, int32_t anyValue = -1);
    static Criterion of(std::vector<int32_t> values) { return {std::move(values)}; }
    bool isAny() const { return accepted.empty(); }
    bool accepts(int32_t value) const;
};

// The units the batch operations act on: the criteria of the filter page over the unit's fields. A
// unit matches when every criterion accepts its value and its Flags1 has every bit of `flagsSet` set
// and every bit of `flagsClear` clear.
struct UnitFilter {
    Criterion OwnerID;       // LEAD
    Criterion RaceID;        // RACE
    Criterion PrototypeID;   // PRTO
    Criterion ExperienceID;  // EXPR
    Criterion Damage;
    Criterion movesused;
    Criterion X;
    Criterion Y;
    Criterion LoadedOnUnit;  // -1: on no unit
    int32_t flagsSet = 0;
    int32_t flagsClear = 0;

    bool matches(const SAVE_Unit& unit) const;
};

// The indexes of the units that match, in index order.
std::vector<int32_t> selectUnits(const SaveFile& save, const UnitFilter& filter);

// What a city builds: a building (BuildType 1) or a unit prototype (BuildType 2) and its index.
struct Production {
    int32_t BuildType = 0;
    int32_t BuildID = 0;
    bool operator==(const Production&) const = default;
};

// The cities of the production criteria: an owner (LEAD1), what they build now (PROD) and what
// stands in the used slots of their build queue (QUEUE); an empty list accepts every city.
struct CityFilter {
    Criterion Owner;
    std::vector<Production> producing;  // PROD: one of these
    std::vector<Production> queued;     // QUEUE: one of these in the queue

    bool matches(const SAVE_City& city) const;
};
std::vector<int32_t> selectCities(const SaveFile& save, const CityFilter& filter);

// What a batch change gives every selected unit: the fields that are set change, the others stay.
// Flag bits: set in `flagsSet`, cleared in `flagsClear`, left otherwise. `moves` is in whole moves:
// movesused becomes moves times the rules' RoadMultiplier.
struct BatchChange {
    std::optional<int32_t> X, Y, Damage, PrototypeID, ExperienceID, LoadedOnUnit, OwnerID, RaceID, moves;
    int32_t flagsSet = 0;
    int32_t flagsClear = 0;

    bool empty() const;
};

// One command each. batchChange refuses (edit::EditRefused, nothing changed) a position off the map,
// a prototype, experience level or civilization outside the effective rules and an owner slot that is
// not used. Both return the number of units changed or deleted; no unit selected is no command.
int32_t batchChange(edit::SaveDocument& doc, const UnitFilter& filter, const BatchChange& change);
int32_t batchDelete(edit::SaveDocument& doc, const UnitFilter& filter);

// One row of the unit list of the units page: the unit's index and its text in the code page
// ("12: Warrior (Rome) at 10,14").
struct UnitRow {
    int32_t index = 0;
    std::string text;
};
std::vector<UnitRow> unitListRows(const SaveFile& save, const UnitFilter& filter = {});
// The row of one unit, as the list shows it; empty for an index without a unit.
std::string unitRowText(const SaveFile& save, int32_t index);

// Field names of the filter and batch page, as vorn-cli takes them: OwnerID, RaceID, PrototypeID,
// ExperienceID, Damage, movesused (filter) / moves (batch), X, Y, LoadedOnUnit, Flags1 (a bit:
// "Flags1.3=1"). A filter value may be a set "5|7|9". Throws edit::EditRefused naming the bad item.
UnitFilter parseUnitFilter(const std::string& text);
BatchChange parseBatchChange(const std::string& text);

}  // namespace vorn::saveeditor

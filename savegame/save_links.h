#pragma once

#include <cstdint>
#include <string_view>

#include "savegame/save_file.h"

namespace vorn {

// The links a save keeps between its own records, which the game follows without looking twice: a
// tile names the city, colony and top unit on it, a unit the unit that carries it, and a city and a
// unit stand on the tile their X and Y name. A position is one end of the tile's link: it changes
// only through a move, which keeps both ends and refuses a place the game cannot hold.
struct SaveLink {
    const char* tag;    // the record that holds the field: "TILE", "UNIT", "CITY"
    const char* field;  // the field's last name
    const char* names;  // what it names
    bool position;      // X or Y of a record that stands on a tile: set through a move alone
};

inline constexpr SaveLink kSaveLinks[] = {
    {"TILE", "CITYonTILE", "the index of the city on the tile", false},
    {"TILE", "CLNYonTILE", "the index of the colony on the tile", false},
    // The game leaves units here that have moved on or are gone, and puts it right itself.
    {"TILE", "TopUnit", "the unit drawn on the tile", false},
    {"UNIT", "LoadedOnUnit", "the ID of the unit that carries it", false},
    {"UNIT", "X", "the tile it stands on", true},
    {"UNIT", "Y", "the tile it stands on", true},
    {"CITY", "X", "the tile it stands on, whose CITYonTILE names it", true},
    {"CITY", "Y", "the tile it stands on, whose CITYonTILE names it", true},
};

// The link of record `tag`'s field `path` ("X", "CITY1.X"), or nullptr. Tags in any case.
const SaveLink* saveLinkOf(std::string_view tag, std::string_view path);

// Whether the tile at (x, y) is water (coast, sea or ocean) by its real terrain; false off the map.
bool isWaterTile(const SaveFile& save, int32_t x, int32_t y);

// Whether a unit of prototype `prototype` of the effective rules moves on land (class 0).
bool isLandUnit(const SaveFile& save, int32_t prototype);

}  // namespace vorn

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "edit/save_document.h"

namespace vorn::saveeditor {

// The parts of a save an edit changes. The game block and the players are always kept: the counters
// live there.
enum SavePart : uint32_t {
    kPartMap = 1,     // world record, tiles, continents, resource counts
    kPartUnits = 2,   // the list of units
    kPartCities = 4,  // the list of cities
    kPartRules = 8,   // the embedded rules' collections
};

// One command that runs `change` on the save and recounts the counters; undo and redo put back copies
// of the parts taken before and after, so they give back exactly the state the save had. A `change`
// that throws leaves the save as it was.
void applyEdit(edit::SaveDocument& doc, std::string text, uint32_t parts,
               std::function<void(SaveFile&)> change);

// The save's units and cities must be there for edits of them.
void requireObjects(const SaveFile& save, const std::string& what);
SAVE_Player& usedPlayer(SaveFile& save, int32_t slot);
bool isTile(const SAVE_Map& map, int32_t x, int32_t y);
void requireTile(const SAVE_Map& map, int32_t x, int32_t y);

}  // namespace vorn::saveeditor

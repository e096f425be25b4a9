#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/versions.h"
#include "ops/mapconvert/civ2_map.h"

namespace vorn::mapconvert {

// The terrain numbering of a target file. Conquests put marsh and volcano at 9 and 10, so its coast,
// sea and ocean are 11, 12 and 13; earlier files have coast, sea and ocean at 9, 10 and 11.
struct TerrainNumbering {
    bool conquests = false;

    int coast() const { return conquests ? 11 : 9; }
    int sea() const { return coast() + 1; }
    int ocean() const { return coast() + 2; }
    int count() const { return ocean() + 1; }
    bool isWater(int t) const { return t >= coast(); }
    // The terrain drawn beneath: desert under flood plain, grassland under the other rough land.
    uint8_t baseOf(int t) const { return uint8_t(t <= 3 || isWater(t) ? t : t == 4 ? 0 : 2); }
    // The tile's terrain byte: real terrain in the high four bits, base terrain in the low four.
    uint8_t terrainByte(int t) const { return uint8_t(16 * t + baseOf(t)); }
};
inline TerrainNumbering numberingOf(ScenarioVersion v) {
    return {v.major() >= 12};
}

// Target terrain for each old terrain type (desert, plains, grassland, forest, hills, mountains,
// tundra, glacier, swamp, jungle, ocean).
using TerrainTable = std::array<uint8_t, kOldTerrainTypes>;

// The usual table in a numbering (that of files before Conquests by default): swamp becomes marsh
// where the numbering has it, jungle before Conquests.
TerrainTable defaultTerrainTable(TerrainNumbering numbering = {});

// The table in another numbering: water stays the same water, and the usual table is the usual one
// of the other numbering. Marsh and volcano, which files before Conquests lack, become grassland
// and mountains, with a line in `notes` for each.
TerrainTable renumber(const TerrainTable& table, TerrainNumbering from, TerrainNumbering to,
                      std::vector<std::string>& notes);

// Entries naming a terrain past the target's `terrainCount` become its last terrain, with a line in
// `notes` for each. `names` (old terrain names, may be short) name the old types in the notes.
TerrainTable fitTable(const TerrainTable& table, int terrainCount, std::vector<std::string>& notes,
                      const std::vector<std::string>& names = {});

// The table as the settings keep it: its 11 bytes, then 1 for the Conquests numbering or 0.
std::vector<uint8_t> storedTable(const TerrainTable& table, TerrainNumbering numbering);
// A stored table and its numbering; nothing when the bytes are no stored table.
struct StoredTable {
    TerrainTable table;
    TerrainNumbering numbering;
};
std::optional<StoredTable> tableFromStored(std::span<const uint8_t> bytes);

}  // namespace vorn::mapconvert

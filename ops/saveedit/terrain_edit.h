#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit/save_document.h"

namespace vorn::saveeditor {

// The tiles of a rectangle of map positions, corners included: every tile (x + y even) with x from
// x0 to x1 and y from y0 to y1. A rectangle of one position names that tile.
struct TileArea {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static TileArea between(int32_t xa, int32_t ya, int32_t xb, int32_t yb);  // any two corners
    static TileArea tile(int32_t x, int32_t y) { return {x, y, x, y}; }
};
// The indices of the area's tiles; edit::EditRefused for an area not on the map or without a tile.
std::vector<int64_t> tilesIn(const SAVE_Map& map, const TileArea& area);

// The overlay bits of a tile by name, in the order of the bits: road, railroad, mine, irrigation,
// fortress, hut, pollution, camp (barbarian camp), crater, barricade, airfield, radar (tower),
// outpost. Saves before Conquests have the first eight only.
struct OverlayBit {
    const char* name;
    int bit;
};
const std::vector<OverlayBit>& overlayBits();
std::optional<int> overlayBitNamed(std::string_view name);  // case does not matter

// River bits of a tile by direction (bit 0 N, 1 NE, ... 7 NW). A bit is shared with the neighbour in
// its direction, which holds it as the opposite direction: both change together.
inline constexpr const char* kRiverDirections[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

// What a terrain edit does to each tile of its area; what it leaves unset stays as each tile has it.
struct TerrainChange {
    std::optional<int32_t> terrain;  // a terrain of the effective rules (the real terrain)
    uint32_t overlaysOn = 0, overlaysOff = 0;
    std::optional<int32_t> resource;  // a resource of the effective rules, -1 none
    uint8_t riversOn = 0, riversOff = 0;
    bool empty() const {
        return !terrain && !resource && !(overlaysOn | overlaysOff) && !(riversOn | riversOff);
    }
};

// The change on every tile of `area`, as ONE command named "Terrain"; returns the number of tiles
// whose bytes changed (0: no command, the document untouched).
//
// Conquests saves keep terrain, overlays and bonuses in the tile's second part and leave the older
// fields of the first part as they are; older saves have only those. A new terrain keeps the base
// drawn under it where that fits (forest on plains stays on plains), else takes the usual one
// (desert under flood plain, grassland under the other rough land); the bonus bits of the old terrain
// that no other terrain has (bonus grassland, snow-capped mountains, pine forest) go with it; the
// pictures (File and image) of every tile whose corners changed are worked out again. The resource
// counts of the map follow the resources. Overlays are put on the land tiles of the area only; a
// land terrain on its land tiles and a water terrain on its water tiles.
//
// Refused (edit::EditRefused, nothing changed): an area off the map, a terrain or resource outside
// the effective rules, one tile of land turned into water or of water into land (continents would
// change; a map import does that), sea or ocean beside land, an overlay the save's edition does not have, an
// overlay put on one tile of water.
int32_t editTerrain(edit::SaveDocument& doc, const TileArea& area, const TerrainChange& change);

// The terrain of the effective rules a name (the rules' name, case aside) or number means.
std::optional<int32_t> terrainNamed(const SaveFile& save, std::string_view name);
// The rules' names of the terrains, by index (in the save's code page).
std::vector<std::string> terrainNames(const SaveFile& save);

// What a tile holds, in the numbering of the save's edition.
struct TileTerrain {
    int32_t terrain = 0;  // real terrain
    int32_t base = 0;
    uint32_t overlays = 0;
    int32_t resource = -1;
    uint8_t rivers = 0;
};
TileTerrain tileTerrain(const SaveFile& save, const SAVE_Map_Tile& tile);

}  // namespace vorn::saveeditor

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
class BIC2;
class SaveFile;
}  // namespace vorn

namespace vorn::mapimage {

// Terrains in the Conquests numbering: desert, plains, grassland, tundra, flood plain, hills,
// mountains, forest, jungle, marsh, volcano, coast, sea, ocean. Older files number their three waters
// 9 to 11; they are moved up on reading.
inline constexpr int kTerrainCount = 14;
inline constexpr uint8_t kNoTerrain = 0xFF;  // a tile the file does not hold, or a number past ocean

// Owner colours are the game's colour numbers (0 to 31); these stand for the rest.
inline constexpr uint8_t kNoOwner = 0xFF;       // nothing there
inline constexpr uint8_t kNeutralOwner = 0xFE;  // there, but of no civilization

// Marks of a tile.
inline constexpr uint8_t kMarkRoad = 0x01;
inline constexpr uint8_t kMarkRailroad = 0x02;
inline constexpr uint8_t kMarkHut = 0x04;

// What a player knows of a tile, for the fog of war of a saved game.
enum class Sight : uint8_t { Visible, Known, Unknown };

// Resource kinds of the rules' GOOD records; Bonus also for a resource the rules do not hold.
enum class ResourceKind : uint8_t { None, Bonus, Luxury, Strategic };

// One tile as the picture draws it.
struct MapCell {
    uint8_t terrain = kNoTerrain;
    // The terrain drawn under it (the low nibble of the terrain byte), in the same numbering.
    uint8_t base = kNoTerrain;
    // The terrain picture the file keeps for the tile: which of the 81 and of which terrain sheet.
    uint8_t image = 0;
    uint8_t sheet = 0;
    uint8_t rivers = 0;  // river bits of the tile: bit 1 NE edge, 3 SE, 5 SW, 7 NW
    uint8_t marks = 0;
    ResourceKind resource = ResourceKind::None;
    uint8_t city = kNoOwner;   // colour of the city's owner
    uint8_t unit = kNoOwner;   // colour of the owner of a unit there
    uint8_t start = kNoOwner;  // a starting location, in its civilization's colour
    Sight sight = Sight::Visible;
};

// The map of a scenario or a saved game reduced to what its picture shows: read once, then drawn as
// often as a view needs. Tiles stand on (x, y) with x + y even, Width / 2 to a row, as in the files;
// the document it came from may change or go afterwards.
class MapSource {
public:
    // The map of a scenario. `rules` supplies the resources and civilizations when the scenario has
    // none of its own (a map-only file); it may be null. Throws std::invalid_argument naming the
    // problem when the scenario has no map to draw.
    static MapSource fromScenario(const BIC2& scenario, const BIC2* rules = nullptr);
    // The map of a saved game; with `player` 0 to 31 what that player knows of it (fog of war).
    // Throws std::invalid_argument for a save without a map or a player slot out of range or unused.
    static MapSource fromSave(const SaveFile& save, int player = -1);

    int width() const { return width_; }
    int height() const { return height_; }
    bool wrapsX() const { return wrapX_; }
    bool wrapsY() const { return wrapY_; }

    // The tile at (x, y), following the wraps; nullptr off the map or where x + y is odd.
    const MapCell* cellAt(int x, int y) const;
    MapCell* cellAt(int x, int y) { return const_cast<MapCell*>(std::as_const(*this).cellAt(x, y)); }

    // An empty map of the given size (even, at least 2), every tile without terrain; for tests and
    // for callers that fill the cells themselves.
    MapSource(int width, int height, bool wrapX, bool wrapY);

private:
    MapSource() = default;

    int width_ = 0;
    int height_ = 0;
    bool wrapX_ = false;
    bool wrapY_ = false;
    std::vector<MapCell> cells_;  // y * width / 2 + x / 2
};

// Bits of the map header's flags: 1 the map wraps around east to west, 2 north to south.
inline constexpr int32_t kWrapXFlag = 1;
inline constexpr int32_t kWrapYFlag = 2;

// The largest map side a picture is made of; the game's largest maps are 362 x 362.
inline constexpr int kMaxMapSide = 4096;

}  // namespace vorn::mapimage

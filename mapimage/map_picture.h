#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapimage/map_source.h"

namespace vorn::mapimage {

// What is drawn over the terrain.
enum Overlay : uint32_t {
    kRivers = 1u << 0,
    kRoads = 1u << 1,  // roads and railroads
    kResources = 1u << 2,
    kHuts = 1u << 3,
    kCities = 1u << 4,
    kUnits = 1u << 5,
    kStarts = 1u << 6,  // starting locations
    kGrid = 1u << 7,
};
using Overlays = uint32_t;
inline constexpr Overlays kAllOverlays = 0xFF;
inline constexpr Overlays kDefaultOverlays = kAllOverlays & ~uint32_t(kGrid);

// "rivers,roads,resources,huts,cities,units,starts,grid", "all", "none" or "default", in any order
// and case; nothing, with `error` set, for a word that is none of them.
std::optional<Overlays> parseOverlays(std::string_view list, std::string& error);
// The words parseOverlays knows, comma-separated.
std::string overlayNames();

// A colour as it stands in memory: red, green, blue, alpha.
using Rgba = std::array<uint8_t, 4>;

// The colour of a terrain (Conquests numbering); magenta for kNoTerrain.
Rgba terrainColour(uint8_t terrain);
// The colour of the game's colour number 0 to 31, or of kNeutralOwner.
Rgba ownerColour(uint8_t owner);

// Pixels of the picture: bytes red, green, blue, alpha, rows `stride` bytes apart (a multiple of 4).
// Drawing writes into it and never allocates.
struct PixelView {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// An owned picture.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4
    PixelView view() { return {pixels.data(), width, height, width * 4}; }
    Rgba pixel(int x, int y) const;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TilePos {
    int x = 0;
    int y = 0;
    bool operator==(const TilePos&) const = default;
};

class TerrainSheets;
struct ScaledSheets;

// The isometric picture of a map. At scale N a tile is a diamond 4N pixels wide and 2N high whose
// centre lies at ((x + 1) * 2N, (y + 1) * N). A map that wraps on an axis is exactly one turn long
// on it, so the picture tiles seamlessly; the other axis gets half a tile of margin on either side.
// Pixels outside every tile are transparent black.
//
// Tiles are coloured by their terrain, or, with terrain sheets, drawn with the sheets' pictures
// scaled to the tile (each tile shows a quarter of each of the four pictures centred on its corners);
// a terrain the sheets do not draw (hills, forest, flood plain, ...) then stands as a smaller diamond
// of its colour in the middle of the tile. The overlays are drawn on top alike.
class MapPicture {
public:
    static constexpr int kMaxScale = 64;
    // Pictures larger than this are refused (a 362 x 362 map at scale 16 is about 67 million).
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    // `scale` from 1 to kMaxScale (else std::invalid_argument). The map, and the sheets when given,
    // must outlive the picture; sheets that are not usable() draw nothing, as none.
    MapPicture(const MapSource& map, int scale, Overlays overlays = kDefaultOverlays,
               const TerrainSheets* sheets = nullptr);
    ~MapPicture();

    int scale() const { return scale_; }
    // Whether the terrain is drawn with the terrain sheets.
    bool drawsSheets() const { return bool(sheets_); }
    int width() const { return width_; }
    int height() const { return height_; }
    const MapSource& map() const { return map_; }

    // The whole picture (std::invalid_argument when it would exceed kMaxPixels).
    RgbaImage render() const;
    // Draws the picture's pixels of `area` into `target` (area's top-left at the target's top-left;
    // the target must be at least the area's size). The area may reach past the picture: on a
    // wrapping axis the map comes round again, elsewhere it is transparent. The work is bounded by
    // the tiles in the area, not by the size of the map.
    void renderArea(PixelRect area, PixelView target) const;

    // The tile under picture pixel (px, py), following the wraps; nothing off the map.
    std::optional<TilePos> tileAt(int px, int py) const;
    // Where tile (x, y)'s centre lies in the picture.
    TilePos tileCentre(TilePos tile) const { return {(tile.x + 1) * 2 * scale_, (tile.y + 1) * scale_}; }

private:
    const MapSource& map_;
    int scale_;
    Overlays overlays_;
    // The sheets' pictures at this scale, made as tiles need them.
    std::shared_ptr<ScaledSheets> sheets_;
    int width_;
    int height_;
};

}  // namespace vorn::mapimage

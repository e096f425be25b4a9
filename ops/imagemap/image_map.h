#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vorn/pcx.h"
#include "scenario/bic2.h"
#include "ops/imagemap/terrain_palette.h"

namespace vorn::imagemap {

// Why an image or a map was refused; each has its message box in the window.
enum class Refusal {
    None,
    PaletteDamaged,  // the check colour is missing: the image was not made with a terrain palette
    OtherEdition,    // the image was painted with the palette of another edition
    OddWidth,
    TooSmall,        // below 16 pixels a side
    TooManyTiles,    // more than 65535 tiles
    UnknownColour,   // a pixel whose index is past the palette
    TooManyBodies,   // more continents and bodies of water than a tile's field can number
    NoTerrains,      // the rules cannot make a palette
    NotAMap,         // a scenario without a map
};

// Told how many tiles of how many are done, stage by stage.
using Progress = std::function<void(std::string_view stage, int64_t done, int64_t total)>;

// Odd-height images are read compactly (every pixel a tile) whatever is asked.
struct ImageToMapOptions {
    bool compact = false;
};

inline constexpr int kMinSide = 16;
inline constexpr int64_t kMaxTiles = 65535;

// Painted tiles the map made into another terrain: water painted next to land is always coast.
struct TerrainChange {
    int entry = 0;    // the palette entry painted
    int terrain = 0;  // the terrain the tiles became
    int32_t tiles = 0;
};

struct ImageToMapResult {
    Refusal refusal = Refusal::None;
    std::string error;  // says what was refused and where, for the user
    std::unique_ptr<BIC2> scenario;
    bool compact = false;
    std::vector<std::string> log;  // the session-log lines of the run, in order
    std::vector<TerrainChange> changes;  // by entry, then terrain
};

// Makes the map of a new scenario from `image`: `rules` (the default rules of the palette's edition,
// read fresh) become the new scenario, titled after the image file `imageName`. Nothing is made when
// the image is refused.
ImageToMapResult imageToMap(const companion::PcxImage& image, std::unique_ptr<BIC2> rules,
                            const TerrainPalette& palette, std::string_view imageName,
                            const ImageToMapOptions& options = {}, const Progress& progress = {});

// A new image of `width` x `height` pixels painted all ocean with `palette`, to paint a map on.
companion::PcxImage blankImage(const TerrainPalette& palette, int width, int height);

// The edition an image asks for: the one its palette marks, else `fallback`.
Edition imageEdition(const companion::PcxImage& image, Edition fallback);

// The tile's palette entry: the entry of its terrain byte and its pine or snow bit, else the entry of
// its real terrain.
int paletteIndexOf(const TerrainPalette& palette, uint8_t terrainByte, int32_t bonuses);

struct MapToImageResult {
    Refusal refusal = Refusal::None;
    std::string error;
    companion::PcxImage image;
};
// The map as an image painted with `palette` (made from the scenario's rules): one pixel per tile at
// the tile's place, the pixels between tiles as the tile left of them; `compact`: every pixel a tile,
// half as many rows.
MapToImageResult mapToImage(const BIC2& scenario, const TerrainPalette& palette, bool compact = false);

}  // namespace vorn::imagemap

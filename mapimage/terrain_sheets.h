#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/vorn/pcx.h"
#include "mapimage/map_source.h"

namespace vorn::mapimage {

// The game's terrain sheets (Art\Terrain): each holds 9 x 9 pictures of 128 x 64, row by row. A
// picture is a diamond drawn centred on the top corner of its tile; its four corners lie on the
// centres of the tiles around that point (north, west, east and the tile itself to the south) and
// show their base terrains, blended. Each sheet holds three terrains, and picture
// d(N) + 3 d(W) + 9 d(E) + 27 d(S) has the terrain of digit d at each corner.
inline constexpr int kSheetCount = 9;
inline constexpr int kSheetColumns = 9;
inline constexpr int kSheetPictures = kSheetColumns * kSheetColumns;
inline constexpr int kSheetPictureWidth = 128;
inline constexpr int kSheetPictureHeight = 64;
inline constexpr int kSheetWidth = kSheetColumns * kSheetPictureWidth;    // 1152
inline constexpr int kSheetHeight = kSheetColumns * kSheetPictureHeight;  // 576

// The file name of the sheet a tile's File number names ("xtgc" for 0), without ".pcx".
const char* sheetName(int sheet);
// Its three terrains in digit order (Conquests numbering).
std::array<uint8_t, 3> sheetTerrains(int sheet);

struct SheetPicture {
    int sheet = 0;
    int image = 0;
    bool operator==(const SheetPicture&) const = default;
};

// The picture of the diamond whose corners have the base terrains `corners` (north, west, east,
// south), from the sheets whose bits are set in `available`. The tile's own choice `stored` is kept
// when it shows those corners (the game varies between fitting sheets, and the all-sea and
// all-ocean sheets have 81 free variants); a corner off the map (kNoTerrain) may then be anything,
// as the players' maps have it. Else the first fitting sheet, off-map corners counting as coast.
// Corners no single sheet holds (tundra beside desert) get the sheet that holds most of them.
// Nothing without sheets.
std::optional<SheetPicture> choosePicture(std::array<uint8_t, 4> corners, uint16_t available,
                                          std::optional<SheetPicture> stored = std::nullopt);

// The terrain sheets of a game folder, as far as it has them.
class TerrainSheets {
public:
    TerrainSheets() = default;

    // Art\Terrain\<name>.pcx of each sheet from the first of `roots` that holds it (names matched
    // in any case). A sheet that is missing, does not read or is not 1152 x 576 is left out and
    // named in problems().
    static TerrainSheets load(const std::vector<std::filesystem::path>& roots);

    // Takes a sheet; false, with the reason in problems(), when it is not 1152 x 576.
    bool set(int sheet, companion::PcxImage image);

    bool has(int sheet) const { return sheet >= 0 && sheet < kSheetCount && sheets_[size_t(sheet)]; }
    uint16_t available() const;
    // Whether any sheet is there to draw with.
    bool usable() const { return available() != 0; }
    const companion::PcxImage* sheet(int sheet) const {
        return has(sheet) ? sheets_[size_t(sheet)].get() : nullptr;
    }

    // What was left out and why, one entry a sheet ("xggc.pcx is 1024 x 512, not 1152 x 576").
    const std::vector<std::string>& problems() const { return problems_; }
    // The same as one line; empty when every sheet is there.
    std::string problemText() const;

private:
    std::array<std::shared_ptr<const companion::PcxImage>, kSheetCount> sheets_;
    std::vector<std::string> problems_;
};

}  // namespace vorn::mapimage

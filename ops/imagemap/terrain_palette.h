#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/versions.h"
#include "core/vorn/pcx.h"
#include "scenario/bic2.h"
#include "scenario/terr.h"
#include "ops/mapconvert/terrain_table.h"

namespace vorn::imagemap {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Tile bonus bits a palette entry sets (Bonuses before Conquests, C3CBonuses from Conquests on).
inline constexpr uint8_t kSnowBonus = 0x10;
inline constexpr uint8_t kPineBonus = 0x20;

// One colour of the palette: the terrain byte (real terrain << 4 | base terrain, in the numbering of
// the palette's edition) a pixel of that index gives its tile.
struct PaletteEntry {
    std::string name;  // in the rules' code page
    Rgb colour;
    uint8_t terrain = 0;
    uint8_t bonus = 0;
    int real() const { return terrain >> 4; }
};

// Entry i < N is terrain i of the rules; six mixed entries (forest over plains or tundra, pine
// forests, snow-capped mountains) follow.
struct TerrainPalette {
    Edition edition = Edition::Conquests;
    std::vector<PaletteEntry> entries;
    int size() const { return int(entries.size()); }
};

// Palette indices an image made with the palette keeps for itself.
inline constexpr int kEditionIndex = 250;  // 'V', the edition, the number of entries
inline constexpr int kCheckIndex = 251;    // blue = red + green (mod 256)
inline constexpr int kMaxEntries = kEditionIndex;

// The terrain numbering of an edition: Conquests has marsh and volcano before its water.
inline mapconvert::TerrainNumbering numberingOf(Edition edition) {
    return {edition == Edition::Conquests};
}

// The default palette of a rules file: its terrains by name with the default colours. Nothing, with
// `error` saying why, when the rules have too few terrains for the mixed entries or too many for a
// tile's terrain nibble.
std::optional<TerrainPalette> defaultPalette(const BIC2& rules, std::string& error);

// What an image says of the palette it was painted with.
struct PaletteMark {
    bool checked = false;  // the check colour is there
    std::optional<Edition> edition;
    int entries = 0;  // with the edition
};
PaletteMark paletteMark(const companion::Palette& colours);
// The palette block of an image made with `palette`: its colours, the edition mark, the check colour.
companion::Palette pcxPalette(const TerrainPalette& palette);

// The palette as an image to paint with: one framed swatch per entry.
companion::PcxImage paletteImage(const TerrainPalette& palette);
// Whether `image` is a palette image saved for a palette of `palette`'s edition and size (its
// swatches where paletteImage draws them), whatever its colours.
bool isPaletteImage(const TerrainPalette& palette, const companion::PcxImage& image);
// Takes the colours of a palette image saved before. Refused (false, `error` says why, nothing
// changed) when the image is no palette image or was made for another edition or number of terrains.
bool takeColours(TerrainPalette& palette, const companion::PcxImage& image, std::string& error);

}  // namespace vorn::imagemap

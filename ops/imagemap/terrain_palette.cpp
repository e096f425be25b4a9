/*
 * Builds the terrain palette of a rules file and moves it to and from PCX images. defaultPalette
 * gives one entry per terrain of the rules plus six mixed entries. pcxPalette writes those colours
 * below index 250 and puts the edition, the entry count and a check colour at 250 and 251, which
 * paletteMark reads back. paletteImage draws a framed swatch per entry. isPaletteImage compares an
 * image's mark and pixels with a fresh drawing, and takeColours copies a marked image's colours
 * into a palette of the same edition and size.
 */
#include "ops/imagemap/terrain_palette.h"

#include <algorithm>
#include <array>

namespace vorn::imagemap {
namespace {

constexpr std::array<Rgb, 9> kLandColours{{{231, 223, 65},
                                           {206, 166, 74},
                                           {132, 142, 41},
                                           {214, 231, 231},
                                           {239, 239, 181},
                                           {171, 99, 33},
                                           {82, 48, 16},
                                           {90, 121, 41},
                                           {80, 131, 31}}};
constexpr std::array<Rgb, 3> kOldWaterColours{{{24, 158, 156}, {16, 121, 132}, {0, 65, 82}}};
// Marsh, volcano, then the water.
constexpr std::array<Rgb, 5> kConquestsColours{
    {{36, 164, 122}, {71, 41, 14}, {24, 158, 156}, {16, 121, 132}, {0, 65, 82}}};
// Terrains past the game's own get greys that still tell them apart.
Rgb extraColour(int i) {
    // The grey level runs from 96 to 223: terrain 9 gives 96 + 333 % 128 = 173, and terrain 14
    // gives 96 + 518 % 128 = 102.
    const uint8_t v = uint8_t(96 + (i * 37) % 128);
    return {v, v, v};
}

constexpr uint8_t kMarkRed = 'V';
constexpr Rgb kCheckColour{67, 51, 118};  // 67 + 51 = 118
constexpr int kFrameIndex = 252, kPaperIndex = 253;

// The smallest count of terrains the mixed entries can name (terrain 7, forest) and the largest a
// tile's terrain nibble can hold.
constexpr int kMinTerrains = 8, kMaxTerrains = 16;

Rgb colourAt(const companion::Palette& p, int i) {
    return {p[size_t(3 * i)], p[size_t(3 * i + 1)], p[size_t(3 * i + 2)]};
}
void setColour(companion::Palette& p, int i, Rgb c) {
    p[size_t(3 * i)] = c.r, p[size_t(3 * i + 1)] = c.g, p[size_t(3 * i + 2)] = c.b;
}

}  // namespace

std::optional<TerrainPalette> defaultPalette(const BIC2& rules, std::string& error) {
    const auto* terrains = static_cast<const BIC_Terrain*>(rules.section(SectionId::TERR));
    const int n = terrains && terrains->isValid() ? terrains->Count() : 0;
    if (n < kMinTerrains || n > kMaxTerrains) {
        error = "the rules have " + std::to_string(n) + " terrains; a terrain palette needs " +
                std::to_string(kMinTerrains) + " to " + std::to_string(kMaxTerrains);
        return std::nullopt;
    }
    TerrainPalette p;
    p.edition = editionOf(rules.formatVersion());
    // A rules version that names no edition is treated as Conquests, so its numbering and its
    // marsh and volcano colours apply.
    if (p.edition == Edition::Unknown) p.edition = Edition::Conquests;
    const bool conquests = p.edition == Edition::Conquests;
    const auto name = [&](int i) { return terrains->Item(i).Name.StringValue(); };
    for (int i = 0; i < n; ++i) {
        Rgb c = extraColour(i);
        // Terrains 0 to 8 take the land colours. The next ones take the edition's water colours
        // (five from 9 in Conquests, three otherwise), and any past those keep their grey.
        if (i < int(kLandColours.size()))
            c = kLandColours[size_t(i)];
        else if (conquests && i - 9 < int(kConquestsColours.size()))
            c = kConquestsColours[size_t(i - 9)];
        else if (!conquests && i - 9 < int(kOldWaterColours.size()))
            c = kOldWaterColours[size_t(i - 9)];
        // Plain entries take their byte from the edition's numbering. The mixed entries below
        // write real << 4 | base directly, e.g. 7 << 4 | 1 = 0x71 for forest over plains, and they
        // name only terrains 1, 3, 6 and 7, which the lower bound of 8 keeps in range.
        p.entries.push_back({name(i), c, numberingOf(p.edition).terrainByte(i), 0});
    }
    // Forest (7) drawn over plains (1) or tundra (3), pine forests, snow on mountains (6).
    p.entries.push_back({name(1) + " " + name(7), {113, 159, 51}, 7 << 4 | 1, 0});
    p.entries.push_back({name(3) + " " + name(7), {150, 250, 150}, 7 << 4 | 3, 0});
    p.entries.push_back({"Pine " + name(7), {61, 101, 61}, 7 << 4 | 2, kPineBonus});
    p.entries.push_back({name(1) + " Pine " + name(7), {76, 124, 76}, 7 << 4 | 1, kPineBonus});
    p.entries.push_back({name(3) + " Pine " + name(7), {54, 200, 54}, 7 << 4 | 3, kPineBonus});
    p.entries.push_back({"Snowy " + name(6), {200, 200, 180}, 6 << 4 | 2, kSnowBonus});
    return p;
}

PaletteMark paletteMark(const companion::Palette& colours) {
    PaletteMark m;
    const Rgb check = colourAt(colours, kCheckIndex);
    m.checked = uint8_t(check.r + check.g) == check.b;
    const Rgb mark = colourAt(colours, kEditionIndex);
    // The edition and count are read only when the check passes, the red byte is the mark and the
    // green byte is at most Conquests; a count of 0 leaves the edition unset.
    if (m.checked && mark.r == kMarkRed && mark.g <= uint8_t(Edition::Conquests) && mark.b > 0) {
        m.edition = Edition(mark.g);
        m.entries = mark.b;
    }
    return m;
}

companion::Palette pcxPalette(const TerrainPalette& palette) {
    companion::Palette p{};
    // Entries stop below kMaxEntries so they never overwrite the mark, check, frame and paper
    // indices set next; unused indices stay 0.
    for (int i = 0; i < palette.size() && i < kMaxEntries; ++i) setColour(p, i, palette.entries[size_t(i)].colour);
    setColour(p, kEditionIndex, {kMarkRed, uint8_t(palette.edition), uint8_t(palette.size())});
    setColour(p, kCheckIndex, kCheckColour);
    setColour(p, kFrameIndex, {0, 0, 0});
    setColour(p, kPaperIndex, {255, 255, 255});
    return p;
}

namespace {
constexpr int kColumns = 4, kCellW = 48, kCellH = 32, kMargin = 4;
}

companion::PcxImage paletteImage(const TerrainPalette& palette) {
    // Swatches fill rows of four, rounded up: 20 entries give 5 rows, a 192 x 160 image. An empty
    // palette still gets one row.
    const int rows = (palette.size() + kColumns - 1) / kColumns;
    companion::PcxImage image(kColumns * kCellW, std::max(1, rows) * kCellH, pcxPalette(palette),
                              uint8_t(kPaperIndex));
    for (int i = 0; i < palette.size(); ++i) {
        const int x = (i % kColumns) * kCellW, y = (i / kColumns) * kCellH;
        // Each swatch is inset by the margin inside its 48 x 32 cell; entry 5 sits in column 1,
        // row 1, at {52, 36, 92, 60}.
        const companion::PcxRect cell{x + kMargin, y + kMargin, x + kCellW - kMargin, y + kCellH - kMargin};
        image.fillRect(cell, uint8_t(i));
        image.drawRect(cell, uint8_t(kFrameIndex));
    }
    return image;
}

bool isPaletteImage(const TerrainPalette& palette, const companion::PcxImage& image) {
    const PaletteMark mark = paletteMark(image.palette());
    if (!mark.edition || *mark.edition != palette.edition || mark.entries != palette.size()) return false;
    const companion::PcxImage drawn = paletteImage(palette);
    // Only the layout is compared: pixels are palette indices, so colours edited by the user do
    // not matter.
    return image.width() == drawn.width() && image.height() == drawn.height() &&
           image.pixels() == drawn.pixels();
}

bool takeColours(TerrainPalette& palette, const companion::PcxImage& image, std::string& error) {
    const PaletteMark mark = paletteMark(image.palette());
    if (!mark.checked || !mark.edition) {
        error = "it is not a terrain palette saved by VORN (its check colours are missing)";
        return false;
    }
    if (*mark.edition != palette.edition || mark.entries != palette.size()) {
        error = std::string("it is the palette of ") + editionName(*mark.edition) + " with " +
                std::to_string(mark.entries) + " entries, the rules need " + editionName(palette.edition) +
                " with " + std::to_string(palette.size());
        return false;
    }
    // Only colours change; the names, terrain bytes and bonuses stay as defaultPalette made them.
    for (int i = 0; i < palette.size(); ++i) palette.entries[size_t(i)].colour = colourAt(image.palette(), i);
    return true;
}

}  // namespace vorn::imagemap

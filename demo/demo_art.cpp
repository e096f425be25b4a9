/*
 * Draws the demo's art as Canvas images: a unit icon sheet, the city-screen building sheets, one
 * science background per era, and civilopedia icons. Each public function reads a section of the
 * rules, sizes a canvas, and draws drawShape figures with initials into grid cells. A cell's
 * position is its size plus a one-pixel grid line times its index. Colours come from a 14-entry
 * palette cycled by index, and shaded darkens them. Each function returns the canvas's image by
 * move.
 */
#include "demo/demo_art.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "demo/demo_rules.h"
#include "scenario/bic2.h"

namespace vorn::demo {
namespace {

constexpr Colour kBlack = {0, 0, 0};
constexpr Colour kWhite = {255, 255, 255};
constexpr Colour kOutline = {32, 32, 40};
// Purple fills the whole unit sheet before the cells are cleared, and green draws the
// building-sheet lines.
constexpr Colour kUnitGrid = {182, 0, 182};
constexpr Colour kSheetGrid = {0, 200, 0};

// 14 colours that read apart on the icons.
constexpr Colour kPaints[] = {{200, 60, 50},  {60, 130, 200}, {70, 160, 70},   {210, 170, 40}, {150, 80, 170},
                              {40, 160, 160}, {220, 120, 40}, {120, 120, 130}, {170, 40, 110}, {90, 110, 40},
                              {30, 80, 150},  {180, 130, 90}, {100, 60, 40},   {200, 200, 210}};
// Wraps any index onto the palette: icon 15 gets the second colour, since 15 % 14 = 1.
Colour paint(int i) {
    return kPaints[size_t(i) % std::size(kPaints)];
}

// variant is clamped to 0..5, which scales each channel to 100%, 88% and so on down to 40%. For
// variant 2, a channel of 200 becomes 200 * 76 / 100 = 152.
Colour shaded(Colour c, int variant) {
    // Each step darkens a little, so the columns of one building tell apart.
    for (auto& v : c) v = uint8_t(v * (100 - 12 * std::clamp(variant, 0, 5)) / 100);
    return c;
}

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The shape of an icon filling the box (x, y, w, h), outlined.
void drawShape(Canvas& c, IconShape shape, int x, int y, int w, int h, Colour tint) {
    // Most shapes draw the outline colour at full size and then the fill inset by one or two
    // pixels, leaving a border, while Diamond fills first and strokes its four edges afterwards.
    // For Disc, a 30-pixel box gives r = 15 and a fill radius of 15 - max(1, 15 / 12) = 14.
    const uint8_t fill = c.ink(tint), edge = c.ink(kOutline);
    const int cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) / 2;
    switch (shape) {
        case IconShape::Disc:
            c.disc(cx, cy, r, edge);
            c.disc(cx, cy, r - std::max(1, r / 12), fill);
            break;
        case IconShape::House: {
            // The roof takes two fifths of the height, and the walls are inset by an eighth of the
            // width on each side.
            const int roof = h * 2 / 5;
            c.triangle(x, y + roof, cx, y, x + w - 1, y + roof, edge);
            c.triangle(x + 2, y + roof, cx, y + 2, x + w - 3, y + roof, fill);
            c.fill(x + w / 8, y + roof, w - w / 4, h - roof, edge);
            c.fill(x + w / 8 + 1, y + roof, w - w / 4 - 2, h - roof - 1, fill);
            break;
        }
        case IconShape::Shield:
            c.fill(x, y, w, h * 3 / 5, edge);
            c.triangle(x, y + h * 3 / 5, x + w - 1, y + h * 3 / 5, cx, y + h - 1, edge);
            c.fill(x + 1, y + 1, w - 2, h * 3 / 5 - 1, fill);
            c.triangle(x + 1, y + h * 3 / 5, x + w - 2, y + h * 3 / 5, cx, y + h - 3, fill);
            break;
        case IconShape::Diamond:
            c.triangle(x, cy, cx, y, x + w - 1, cy, fill);
            c.triangle(x, cy, cx, y + h - 1, x + w - 1, cy, fill);
            c.line(x, cy, cx, y, edge);
            c.line(cx, y, x + w - 1, cy, edge);
            c.line(x, cy, cx, y + h - 1, edge);
            c.line(cx, y + h - 1, x + w - 1, cy, edge);
            break;
        case IconShape::Triangle:
            c.triangle(x, y + h - 1, cx, y, x + w - 1, y + h - 1, edge);
            c.triangle(x + 2, y + h - 2, cx, y + 3, x + w - 3, y + h - 2, fill);
            break;
        case IconShape::Box:
        case IconShape::Square:
            c.fill(x, y, w, h, edge);
            c.fill(x + 1, y + 1, w - 2, h - 2, fill);
            // Box adds a white frame 3 pixels inside the border, and Square is the same shape
            // without it.
            if (shape == IconShape::Box) c.frame(x + 3, y + 3, w - 6, h - 6, c.ink(kWhite));
            break;
    }
}

}  // namespace

// Uppercases the first letter of each of the first two words, with words split on spaces or
// underscores: "war_chariot" gives "WC". A single word takes the second character of the name as
// well: "Pikemen" gives "PI".
std::string initials(std::string_view name) {
    std::string out;
    bool start = true;
    for (char ch : name) {
        if (ch == ' ' || ch == '_') {
            start = true;
            continue;
        }
        if (start && out.size() < 2) out += char(std::toupper(static_cast<unsigned char>(ch)));
        start = false;
    }
    // One word: its first two letters.
    if (out.size() == 1 && name.size() > 1) out += char(std::toupper(static_cast<unsigned char>(name[1])));
    return out;
}

PcxImage unitIconSheet(const BIC2& rules) {
    const auto* units = static_cast<const BIC_Prototype*>(rules.section(SectionId::PRTO));
    int icons = 1;
    // Sized by the largest icon index plus one, so every index gets a cell even if no unit uses
    // it. 30 icons give (30 + 13) / 14 = 3 rows and a 463 x 100 canvas.
    for (const BIC_PrototypeStructure& u : units->items()) icons = std::max(icons, u.icon + 1);
    constexpr int columns = 14;
    const int rows = (icons + columns - 1) / columns;
    Canvas c(1 + 33 * columns, 1 + 33 * rows);
    // Paints the whole canvas in the grid colour and then clears each cell to transparent, leaving
    // one-pixel purple lines between the cells.
    c.fill(0, 0, c.image().width(), c.image().height(), c.ink(kUnitGrid));
    for (int i = 0; i < rows * columns; ++i)
        c.fill(1 + 33 * (i % columns), 1 + 33 * (i / columns), 32, 32, c.transparent());
    for (const BIC_PrototypeStructure& u : units->items()) {
        if (u.SameAs >= 0) continue;  // a second strategy shares its unit's icon
        const int x = 1 + 33 * (u.icon % columns), y = 1 + 33 * (u.icon / columns);
        // The disc sits one pixel inside its 32-pixel cell.
        drawShape(c, IconShape::Disc, x + 1, y + 1, 30, 30, paint(u.icon));
        c.label(x + 2, y + 2, 28, 28, initials(u.Name.StringValue()), c.ink(kWhite), 2);
    }
    return std::move(c.image());
}

PcxImage buildingSheet(const BIC2& rules, bool large) {
    const auto* buildings = static_cast<const BIC_Building*>(rules.section(SectionId::BLDG));
    const int cellW = large ? 50 : 32, cellH = large ? 40 : 32;
    // At least one row, so an empty building list still gives a valid canvas. With 10 small rows
    // the height is 33 + 33 * 10 = 363. The width stays 448, while the last column line falls at
    // 32 + 51 * 5 = 287 for large cells.
    const int rows = std::max(1, buildings->Count());
    constexpr int columns = 5;
    Canvas c(448, 33 + (cellH + 1) * rows);
    const uint8_t grid = c.ink(kSheetGrid), ink = c.ink(kBlack);
    c.text(36, 12, large ? "BUILDINGS - LARGE" : "BUILDINGS - SMALL", ink);
    for (int col = 0; col <= columns; ++col) c.fill(32 + (cellW + 1) * col, 0, 1, c.image().height(), grid);
    for (int row = 0; row <= rows; ++row) c.fill(0, 32 + (cellH + 1) * row, c.image().width(), 1, grid);
    for (int b = 0; b < buildings->Count(); ++b) {
        const int y = 33 + (cellH + 1) * b;
        c.label(0, y, 32, cellH, std::to_string(b), ink, 1);
        const std::string name = buildings->Item(b).Name.StringValue();
        // iconColumns of the building's kind sets the column count, and each column is shaded one
        // step darker than the last.
        for (int col = 0; col < iconColumns(buildingIconKind(b)); ++col) {
            const int x = 33 + (cellW + 1) * col;
            drawShape(c, IconShape::House, x + 2, y + 2, cellW - 4, cellH - 4, shaded(paint(b), col));
            c.label(x + 4, y + cellH * 2 / 5, cellW - 8, cellH * 3 / 5 - 2, initials(name), c.ink(kWhite), 1);
        }
    }
    return std::move(c.image());
}

PcxImage scienceBackground(const BIC2& rules, int era) {
    const auto* techs = static_cast<const BIC_Technology*>(rules.section(SectionId::TECH));
    const auto* eras = static_cast<const BIC_Eras*>(rules.section(SectionId::ERAS));
    Canvas c(1024, 768);
    // A calm field a shade of its own for each era, lighter towards the bottom.
    const Colour base[kEraCount] = {{96, 80, 56}, {56, 72, 96}, {72, 88, 64}, {64, 64, 88}};
    const Colour b = base[std::clamp(era, 0, kEraCount - 1)];
    // Sixteen 48-pixel bands cover all 768 rows, each 4 lighter per channel than the one above,
    // capped at 255: band 15 adds 60.
    for (int band = 0; band < 16; ++band) {
        Colour shade = b;
        for (auto& v : shade) v = uint8_t(std::min(255, v + band * 4));
        c.fill(0, band * 48, 1024, 48, c.ink(shade));
    }
    // era is clamped only for the colour. An era beyond the ERAS list is titled "Era n" instead.
    const std::string title =
        era < eras->Count() ? eras->Item(era).Name.StringValue() : "Era " + std::to_string(era);
    c.label(0, 14, 1024, 40, upper(title), c.ink({240, 230, 200}), 4);
    const uint8_t arrowInk = c.ink({250, 220, 120});
    for (const BIC_TechnologyStructure& t : techs->items()) {
        if (t.Era != era) continue;
        const int toY = t.Y + kTechBoxHeight / 2;
        // Prerequisite indices outside the technology list are skipped. An arrow from one of this
        // era starts at the right edge of its box, while one from an earlier era starts at x = 8
        // on the target's mid-line. Every arrow stops 2 pixels short of the box.
        for (int p : t.prerequisite) {
            if (p < 0 || p >= techs->Count()) continue;
            const BIC_TechnologyStructure& from = techs->Item(p);
            if (from.Era == era)
                c.arrow(from.X + kTechBoxWidth, from.Y + kTechBoxHeight / 2, t.X - 2, toY, arrowInk, 3);
            else
                c.arrow(8, toY, t.X - 2, toY, arrowInk, 3);
        }
    }
    return std::move(c.image());
}

PcxImage pediaIcon(IconShape shape, std::string_view name, Colour tint, int variant, bool large) {
    const int side = large ? 128 : 32;
    Canvas c(side, side);
    // The shape keeps a margin of 8 pixels on a 128 icon and 1 pixel on a 32 icon.
    const int margin = large ? 8 : 1;
    drawShape(c, shape, margin, margin, side - 2 * margin, side - 2 * margin, shaded(tint, variant));
    const uint8_t white = c.ink(kWhite);
    if (large)
        c.label(12, 44, 104, 40, upper(name), white, 2);
    else
        c.label(2, 2, 28, 28, initials(name), white, 1);
    return std::move(c.image());
}

}  // namespace vorn::demo

/*
 * Draws the demo's pictures into an 8-bit PCX image. Canvas::ink maps colours to palette indices,
 * and the shape methods take those indices. Lines stamp squares along a Bresenham path, and arrows
 * add a filled triangle as their head. Text and label draw a built-in 5 x 7 dot font through fill.
 * Every shape ends in the image's fillRect or setPixel.
 */
#include "demo/drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vorn::demo {
namespace {

// Rows of five dots, the leftmost in bit 4.
struct Glyph {
    char c;
    std::array<uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},  {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},  {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},  {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},  {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},  {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},  {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},  {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},  {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},  {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},  {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},  {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},  {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},  {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},  {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},  {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},  {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},  {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},  {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},  {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},  {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

// A linear search that gives nullptr for a character kFont lacks. The cast to unsigned char keeps
// toupper defined for bytes above 127.
const Glyph* glyphOf(char c) {
    const char up = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kFont)
        if (g.c == up) return &g;
    return nullptr;
}

}  // namespace

Canvas::Canvas(int width, int height)
    : image_(width, height, companion::Palette{}, PcxImage::kTransparentIndex) {
    // Entry 255 becomes magenta (255, 0, 255), so the transparent fill the image starts with shows
    // as the game's transparency.
    auto& p = image_.palette();
    p[255 * 3] = 255;
    p[255 * 3 + 1] = 0;
    p[255 * 3 + 2] = 255;
}

// An exact match among the handed-out entries comes first, then the next free entry; index 255 is
// never handed out. When the palette is full, the closest entry by summed channel differences
// wins: against (10, 20, 30), entry (12, 18, 30) scores 4. On a tie the lower index is kept.
uint8_t Canvas::ink(Colour c) {
    auto& p = image_.palette();
    for (int i = 0; i < used_; ++i)
        if (p[size_t(i) * 3] == c[0] && p[size_t(i) * 3 + 1] == c[1] && p[size_t(i) * 3 + 2] == c[2])
            return uint8_t(i);
    if (used_ < 255) {
        p[size_t(used_) * 3] = c[0];
        p[size_t(used_) * 3 + 1] = c[1];
        p[size_t(used_) * 3 + 2] = c[2];
        return uint8_t(used_++);
    }
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < used_; ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(int(p[size_t(i) * 3 + size_t(k)]) - int(c[size_t(k)]));
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return uint8_t(best);
}

void Canvas::fill(int x, int y, int w, int h, uint8_t index) {
    image_.fillRect({x, y, x + w, y + h}, index);
}

void Canvas::frame(int x, int y, int w, int h, uint8_t index) {
    image_.drawRect({x, y, x + w, y + h}, index);
}

void Canvas::line(int x0, int y0, int x1, int y1, uint8_t index, int thickness) {
    // Bresenham for every direction, with err tracking the distance from the true line. From (0,
    // 0) to (3, 1) it visits (0, 0), (1, 0), (2, 1) and (3, 1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // Stamps a thickness-wide square around each point; with thickness 3 the square starts one
        // pixel left and up.
        fill(x0 - thickness / 2, y0 - thickness / 2, thickness, thickness, index);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Canvas::disc(int cx, int cy, int radius, uint8_t index) {
    // The bound radius² + radius rounds the rim. With radius 2 the limit is 6, which takes (2, 1)
    // at 5 but not (2, 2) at 8. Pixels off the image are skipped.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius + radius && image_.contains(cx + dx, cy + dy))
                image_.setPixel(cx + dx, cy + dy, index);
}

void Canvas::triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint8_t index) {
    const int left = std::min({x0, x1, x2}), right = std::max({x0, x1, x2});
    const int top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
    auto side = [](int ax, int ay, int bx, int by, int px, int py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const int a = side(x0, y0, x1, y1, x, y), b = side(x1, y1, x2, y2, x, y),
                      c = side(x2, y2, x0, y0, x, y);
            // A point is inside when all three edge functions share a sign, either sign, so the
            // corner order does not matter. Zeros count, so the edges are drawn.
            if (((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) && image_.contains(x, y))
                image_.setPixel(x, y, index);
        }
}

void Canvas::arrow(int x0, int y0, int x1, int y1, uint8_t index, int thickness) {
    line(x0, y0, x1, y1, index, thickness);
    // The head: two short strokes back from the tip, at about 30 degrees either side.
    const double dx = x1 - x0, dy = y1 - y0;
    // At least 1, so a zero-length arrow gets its head collapsed onto the tip instead of dividing
    // by zero.
    const double length = std::max(1.0, std::sqrt(dx * dx + dy * dy));
    const double ux = dx / length, uy = dy / length;
    const double size = 6 + 2 * thickness;
    // 0.87 and 0.5 are the cosine and sine of 30 degrees. For an arrow pointing right to (100, 50)
    // at thickness 2, size is 10 and the corners are (91, 45) and (91, 55), with int() cutting
    // 91.3 down to 91.
    const int ax = int(x1 - size * (ux * 0.87 - uy * 0.5)), ay = int(y1 - size * (uy * 0.87 + ux * 0.5));
    const int bx = int(x1 - size * (ux * 0.87 + uy * 0.5)), by = int(y1 - size * (uy * 0.87 - ux * 0.5));
    triangle(x1, y1, ax, ay, bx, by, index);
}

void Canvas::text(int x, int y, std::string_view s, uint8_t index, int size) {
    for (char c : s) {
        if (const Glyph* g = glyphOf(c))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[size_t(row)] >> (4 - col) & 1)
                        fill(x + col * size, y + row * size, size, size, index);
        // Each character takes five dot columns and a gap, whether it has a glyph or not.
        x += 6 * size;
    }
}

int Canvas::textWidth(std::string_view s, int size) {
    // No gap is counted after the last character: "AB" at size 2 is (12 - 1) × 2 = 22 pixels.
    return s.empty() ? 0 : (int(s.size()) * 6 - 1) * size;
}

// Shrinks the size first and cuts characters only at size 1. "HELLO" in a 40-pixel box is 58 wide
// at size 2 and 29 at size 1, so it is placed (40 - 29) / 2 = 5 pixels in.
void Canvas::label(int x, int y, int w, int h, std::string_view s, uint8_t index, int size) {
    while (size > 1 && textWidth(s, size) > w) --size;
    while (!s.empty() && textWidth(s, size) > w) s.remove_suffix(1);
    text(x + (w - textWidth(s, size)) / 2, y + (h - 7 * size) / 2, s, index, size);
}

}  // namespace vorn::demo

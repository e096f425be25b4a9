#include "demo/demo_terrain_art.h"

#include <algorithm>
#include <cmath>

#include "mapimage/terrain_sheets.h"

namespace vorn::demo {
namespace {

constexpr int kW = mapimage::kSheetPictureWidth;
constexpr int kH = mapimage::kSheetPictureHeight;

// Colours apart from the plain map's, so that a picture drawn from these sheets shows it.
Colour terrainPaint(uint8_t terrain) {
    switch (terrain) {
        case 0:
            return {222, 196, 128};  // desert
        case 1:
            return {160, 140, 70};  // plains
        case 2:
            return {86, 150, 52};  // grassland
        case 3:
            return {190, 200, 190};  // tundra
        case 11:
            return {64, 140, 200};  // coast
        case 12:
            return {36, 96, 170};  // sea
        default:
            return {20, 52, 120};  // ocean
    }
}
constexpr Colour kShore = {232, 218, 165};

bool water(uint8_t terrain) {
    return terrain >= 11;
}

Colour shade(Colour c, int percent) {
    for (auto& v : c) v = uint8_t(std::min(255, v * percent / 100));
    return c;
}

// Half the width of the diamond's row y, as the map picture rasterises a tile of 128 x 64.
int halfWidth(int y) {
    return y < kH / 2 ? 2 * y + 1 : 2 * kH - 2 * y - 1;
}

void drawPicture(Canvas& canvas, int left, int top, const std::array<uint8_t, 3>& terrains, int image) {
    std::array<uint8_t, 4> corner{};  // north, west, east, south
    for (int k = 0, rest = image; k < 4; ++k, rest /= 3) corner[size_t(k)] = terrains[size_t(rest % 3)];
    for (int y = 0; y < kH; ++y) {
        const int h = halfWidth(y);
        for (int x = kW / 2 - h; x < kW / 2 + h; ++x) {
            // -1 to 1 across the diamond; |u| + |v| = 1 on its edge.
            const double u = (x + 0.5 - kW / 2) / (kW / 2), v = (y + 0.5 - kH / 2) / (kH / 2);
            // The corners' shares meet along the tile edges through the middle, bent by waves that
            // vanish at the picture's edge so that neighbouring pictures join.
            const double bend = std::max(0.0, 1 - std::abs(u) - std::abs(v)) * 0.35;
            const double score[4] = {
                -v + bend * std::sin(7 * u + image), -u + bend * std::cos(6 * v + 1 + image),
                u + bend * std::sin(5 * v + 2 + image), v + bend * std::cos(8 * u + 3 + image)};
            int first = 0, second = 1;
            if (score[1] > score[0]) std::swap(first, second);
            for (int k = 2; k < 4; ++k) {
                if (score[k] > score[first]) {
                    second = first;
                    first = k;
                } else if (score[k] > score[second]) {
                    second = k;
                }
            }
            const uint8_t t = corner[size_t(first)], other = corner[size_t(second)];
            Colour c = terrainPaint(t);
            if (water(t) != water(other) && score[first] - score[second] < 0.12) c = kShore;
            // A grain of three shades.
            const unsigned grain = unsigned(x * 7 + y * 13 + image * 5 + (x * y) % 11) % 3;
            canvas.fill(left + x, top + y, 1, 1, canvas.ink(shade(c, 92 + 8 * int(grain))));
        }
    }
}

}  // namespace

PcxImage terrainSheet(int sheet) {
    Canvas canvas(mapimage::kSheetWidth, mapimage::kSheetHeight);
    const auto terrains = mapimage::sheetTerrains(sheet);
    for (int i = 0; i < mapimage::kSheetPictures; ++i)
        drawPicture(canvas, i % mapimage::kSheetColumns * kW, i / mapimage::kSheetColumns * kH, terrains, i);
    return canvas.image();
}

}  // namespace vorn::demo

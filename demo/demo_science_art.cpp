/*
 * Draws the demo's science-screen sheets on a Canvas: four technology boxes side by side, the two
 * era arrows and a framed parchment background, each picking palette entries through ink.
 */
#include "demo/demo_science_art.h"

#include <algorithm>

#include "demo/demo_art.h"

namespace vorn::demo {
namespace {

constexpr Colour kEdge = {32, 32, 40};

// Each channel is raised and clamped at 255, so lighter({190, 150, 40}, 90) gives {255, 240, 130}.
Colour lighter(Colour c, int by) {
    for (auto& v : c) v = uint8_t(std::min(255, v + by));
    return c;
}

}  // namespace

PcxImage techBoxes() {
    // Boxes sit kTechBoxWidth + 1 apart with no gap after the last, so 150-wide boxes give 4 × 151
    // − 1 = 603.
    Canvas c(4 * (kTechBoxWidth + 1) - 1, kTechBoxHeight);
    const Colour fills[4] = {{70, 140, 70}, {190, 150, 40}, {60, 100, 170}, {100, 100, 100}};
    for (int i = 0; i < 4; ++i) {
        const int x = i * (kTechBoxWidth + 1);
        c.fill(x, 0, kTechBoxWidth, kTechBoxHeight, c.ink(kEdge));
        c.fill(x + 1, 1, kTechBoxWidth - 2, kTechBoxHeight - 2, c.ink(fills[i]));
        c.fill(x + 1, 1, kTechBoxWidth - 2, kTechBoxHeight / 2 - 1, c.ink(lighter(fills[i], 40)));
        c.frame(x + 2, 2, kTechBoxWidth - 4, kTechBoxHeight - 4, c.ink(lighter(fills[i], 90)));
    }
    return std::move(c.image());
}

PcxImage scienceNavigation() {
    Canvas c(81, 40);
    const uint8_t fill = c.ink({230, 200, 90}), edge = c.ink(kEdge);
    c.triangle(2, 20, 37, 2, 37, 37, edge);
    c.triangle(6, 20, 35, 5, 35, 34, fill);
    c.triangle(78, 20, 43, 2, 43, 37, edge);
    c.triangle(74, 20, 45, 5, 45, 34, fill);
    return std::move(c.image());
}

PcxImage plainBackground() {
    Canvas c(1024, 768);
    c.fill(0, 0, 1024, 768, c.ink({70, 52, 36}));
    c.fill(12, 12, 1000, 744, c.ink({196, 176, 136}));
    c.frame(20, 20, 984, 728, c.ink({120, 96, 64}));
    return std::move(c.image());
}

}  // namespace vorn::demo

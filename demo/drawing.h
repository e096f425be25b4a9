#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/vorn/pcx.h"

namespace vorn::demo {

using companion::PcxImage;
using Colour = std::array<uint8_t, 3>;

// An 8-bit picture whose palette grows as colours are asked for. Index 255 is the game's
// transparent magenta, which every new picture starts filled with.
class Canvas {
public:
    Canvas(int width, int height);

    // The palette index of a colour, added on first use; the nearest existing one when all 255 are
    // taken.
    uint8_t ink(Colour c);
    uint8_t transparent() const { return PcxImage::kTransparentIndex; }

    void fill(int x, int y, int w, int h, uint8_t index);
    void frame(int x, int y, int w, int h, uint8_t index);
    void line(int x0, int y0, int x1, int y1, uint8_t index, int thickness = 1);
    void disc(int cx, int cy, int radius, uint8_t index);
    // A triangle with corners given clockwise or not.
    void triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint8_t index);
    // An arrow from (x0, y0) with its head at (x1, y1).
    void arrow(int x0, int y0, int x1, int y1, uint8_t index, int thickness = 2);

    // Text in a 5 x 7 pixel font, `size` pixels a dot; letters are shown in upper case, characters the
    // font lacks as a space.
    void text(int x, int y, std::string_view s, uint8_t index, int size = 1);
    static int textWidth(std::string_view s, int size = 1);
    // Centred in the box, shrunk (down to size 1) and cut to fit its width.
    void label(int x, int y, int w, int h, std::string_view s, uint8_t index, int size);

    PcxImage& image() { return image_; }
    const PcxImage& image() const { return image_; }

private:
    PcxImage image_;
    int used_ = 0;  // palette entries handed out, from 0 up
};

}  // namespace vorn::demo

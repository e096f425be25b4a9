#pragma once

#include <string>
#include <string_view>

#include "demo/drawing.h"

namespace vorn {
class BIC2;
}

namespace vorn::demo {

// The unit icons: 32 x 32 cells at (1 + 33c, 1 + 33r), 14 to a row, icon i in row i / 14 and column
// i % 14, on a purple grid; each unit's icon is a disc with its initials.
PcxImage unitIconSheet(const BIC2& rules);

// The city-screen building icons: small 32 x 32 cells at (33 + 33c, 33 + 33r), large 50 x 40 at
// (33 + 51c, 33 + 41r), on magenta with a green grid, a title strip above and the row numbers down
// the left. Row r holds building r: one column for a single icon, one per era or per culture group.
PcxImage buildingSheet(const BIC2& rules, bool large);

// The science screen of an era, 1024 x 768: its name, and an arrow into each technology's box from
// every technology it needs (from the left edge for one of an earlier era). The game draws the boxes.
PcxImage scienceBackground(const BIC2& rules, int era);
inline constexpr int kTechBoxWidth = 150;
inline constexpr int kTechBoxHeight = 50;

// Civilopedia icons: 128 x 128 (large) or 32 x 32 (small), a shape of the record's kind in `tint` with
// its name (large) or initials (small). `variant` (era or culture group) shades the shape.
enum class IconShape { Disc, House, Box, Shield, Diamond, Triangle, Square };
PcxImage pediaIcon(IconShape shape, std::string_view name, Colour tint, int variant, bool large);

// The initials of a name: "Sky Observatory" -> "SO", "Settler" -> "SE".
std::string initials(std::string_view name);

}  // namespace vorn::demo

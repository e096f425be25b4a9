#pragma once

#include "demo/drawing.h"

namespace vorn::demo {

// A terrain sheet in the game's layout (1152 x 576, 9 x 9 pictures of 128 x 64, row by row): picture
// i is a diamond on transparent magenta whose corners north, west, east and south show the sheet's
// terrains of the digits of i in base three (lowest first), meeting along wavy lines and with a
// sandy shore where land meets water. `sheet` is the tile's File number (0 xtgc to 8 wooo).
PcxImage terrainSheet(int sheet);

}  // namespace vorn::demo

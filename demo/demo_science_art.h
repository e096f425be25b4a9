#pragma once

#include "demo/drawing.h"

namespace vorn::demo {

// The science screen's sheets of the demo folder. The game's own layouts are not known; the
// tech-tree builder draws from these, and from a game's sheets only when they have the same size.
//
// Art\Advisors\techboxes.pcx, 603 x 50: four technology boxes of 150 x 50 side by side, one pixel
// of magenta apart, at x = 0, 151, 302, 453: a technology known (green), being researched (gold),
// that can be researched (blue), out of reach (grey). Each box: a one-pixel dark edge, its colour
// lighter in the upper half, a lighter line two pixels inside the edge. The name is written over
// it by whoever draws the box.
PcxImage techBoxes();

// Art\tech chooser\scienceNAV.pcx, 81 x 40: the arrow to the previous era (pointing left, x 0-39)
// and the one to the next (pointing right, x 41-80), on magenta, which is see-through.
PcxImage scienceNavigation();

// Art\Advisors\foreign.pcx, 1024 x 768: a plain background for a screen of no era, parchment
// coloured with a frame.
PcxImage plainBackground();

}  // namespace vorn::demo

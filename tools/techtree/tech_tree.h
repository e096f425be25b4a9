#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/command.h"
#include "scenario/bic2.h"

namespace vorn::techtree {

// The science screen the game draws the technologies on, one era per page.
inline constexpr int kEraPages = 4;
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
// The row of the arrows to the previous and the next era.
inline constexpr int kNavigationTop = 728;
inline constexpr int kPreviousArrowX = 229;
inline constexpr int kNextArrowX = 672;
inline constexpr int kArrowWidth = 40;
inline constexpr int kArrowHeight = 40;
// A technology's box; X and Y of its record are the box's top-left corner.
inline constexpr int kBoxWidth = 150;
inline constexpr int kBoxHeight = 50;

// The science screen's own sheets, laid out as the demo folder draws them (the game's layouts are not
// known; a sheet of another size is not drawn from):
// - techboxes.pcx: four boxes of kBoxWidth x kBoxHeight side by side, one pixel apart, for a
//   technology known, being researched, that can be researched and out of reach (603 x 50);
// - Art\tech chooser\scienceNAV.pcx: the arrow to the previous era and the one to the next,
//   kArrowWidth x kArrowHeight each, one pixel apart (81 x 40);
// - foreign.pcx: a plain background of the whole screen (1024 x 768).
// Magenta (255, 0, 255) is see-through in all three.
enum class BoxLook { Known, Researching, Available, Locked };
inline constexpr int kBoxLooks = 4;
inline constexpr int kTechBoxesWidth = kBoxLooks * (kBoxWidth + 1) - 1;
inline constexpr int kTechBoxesHeight = kBoxHeight;
inline constexpr int kNavigationWidth = 2 * kArrowWidth + 1;
inline constexpr int kNavigationHeight = kArrowHeight;

struct SheetCell {
    int x = 0, y = 0, width = 0, height = 0;
};
SheetCell boxCell(BoxLook look);
SheetCell arrowCell(bool next);

// Where the game keeps them, tried in this order.
inline constexpr const char* kTechBoxesPaths[] = {"Art\\Advisors\\techboxes.pcx",
                                                  "Art\\tech chooser\\techboxes.pcx"};
inline constexpr const char* kNavigationPath = "Art\\tech chooser\\scienceNAV.pcx";
inline constexpr const char* kPlainBackgroundPath = "Art\\Advisors\\foreign.pcx";

struct TechBox {
    int32_t tech = -1;
    int32_t x = 0;
    int32_t y = 0;
    std::string name;  // in the file's code page
    std::vector<int32_t> prerequisites;

    bool contains(int px, int py) const {
        return px >= x && px < x + kBoxWidth && py >= y && py < y + kBoxHeight;
    }
};

// The technologies of an era in index order (none without a technology section).
std::vector<TechBox> eraTechnologies(const BIC2& scenario, int era);

// The head of the arrow from a prerequisite's box to its technology's: the tip at `to`, pointing
// away from `from`.
std::array<std::pair<double, double>, 3> arrowHead(double fromX, double fromY, double toX, double toY);

struct Position {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Position&) const = default;
};

// The nearest position at which the whole box shows on the screen, above the arrows' row.
Position snapToScreen(Position p);

// Puts a technology's box at `to` (snapped to the screen) as one edit named after the technology;
// undo puts it back. Refused (edit::EditRefused) for a technology the scenario does not have and for
// a place over another box of its era. Null when the box stays where it is.
std::unique_ptr<edit::Command> moveTechnology(BIC2& scenario, int32_t tech, Position to);

// A technology's prerequisites, an empty place -1 as the game writes it.
inline constexpr size_t kPrerequisites = 4;
using Prerequisites = std::array<int32_t, kPrerequisites>;

// Gives a technology the prerequisites `wanted` (a negative number an empty place) as one edit named
// after the technology; undo gives back the four numbers it had. Refused (edit::EditRefused) for a
// technology or prerequisite the scenario does not have, the technology among its own
// prerequisites, one named twice, and a circle (a prerequisite that needs the technology first).
// Null when nothing changes.
std::unique_ptr<edit::Command> setPrerequisites(BIC2& scenario, int32_t tech, const Prerequisites& wanted);
// `prerequisite` added in the technology's first empty place, refused as above and when it is one
// already or no place is empty.
std::unique_ptr<edit::Command> addPrerequisite(BIC2& scenario, int32_t tech, int32_t prerequisite);

}  // namespace vorn::techtree

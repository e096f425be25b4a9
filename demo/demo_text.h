#pragma once

#include <string>
#include <vector>

#include "demo/demo_art.h"

namespace vorn {
class BIC2;
}

namespace vorn::demo {

// Text/Civilopedia.txt: the demo's game concepts, then an entry and a history page for every unit,
// building, technology, civilization, resource, government, terrain and worker action.
std::string civilopediaText(const BIC2& rules);

// One civilopedia icon file: where the game looks for it and what to draw there.
struct IconFile {
    std::string gamePath;  // "Art\Civilopedia\Icons\Units\settlerlarge.pcx"
    IconShape shape;
    std::string name;
    Colour tint;
    int variant;
    bool large;
};

// Text/PediaIcons.txt with its icon entries for every record, the unit art folders and the technology
// icons, and the icon files those entries name.
struct PediaIcons {
    std::string text;
    std::vector<IconFile> files;
};
PediaIcons pediaIcons(const BIC2& rules);

// Text/version.txt: the version the tools read at start.
std::string versionText();

// Art/Units/<unit>/<unit>.INI of a unit without animations of its own: the speed, empty
// animation, timing and sound entries for each action, version and palette.
std::string unitIni(bool worker);

// Game paths as the files name them ("Art\Units\units_32.pcx") turned into folder paths below the
// game folder ("Art/Units/units_32.pcx").
std::string folderPath(const std::string& gamePath);

}  // namespace vorn::demo

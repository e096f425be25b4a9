#include "savegame/unit.h"

#include <cstdlib>

#include "savegame/map.h"

namespace vorn {

int32_t SAVE_Unit::NewLength(SaveVersion v, int32_t nameSize) {
    SAVE_Unit unit;
    unit.Name.setSize(nameSize);
    SaveSizer sizer(v);
    unit.fields(sizer);
    return int32_t(sizer.size);
}

void SAVE_Unit::SetFOW(SAVE_Map& map, SaveVersion v) const {
    const SAVE_Map_Tile* own = map.getTileAt(X, Y);
    if (!own) return;
    const bool conquests = v >= kSaveC3C;
    auto realTerrain = [conquests](const SAVE_Map_Tile& t) {
        return ((conquests ? t.Part2.Terrain : t.Part1.Terrain) >> 4) & 15;
    };
    // The saves of the game: a unit sees the tiles around it, from a mountain (or volcano) the ring
    // beyond too; hills give no more. Sea and ocean two tiles off are seen from anywhere.
    const int here = realTerrain(*own);
    const bool mountain = here == 6 || (conquests && here == 10);
    const int sea = conquests ? 12 : 10, ocean = conquests ? 13 : 11;
    // Rings on the map's diamond grid: the neighbours of (x, y) are (x +- 1, y +- 1), (x +- 2, y)
    // and (x, y +- 2); the second ring is |dx| + |dy| = 4.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const int d = std::abs(dx) + std::abs(dy);
            if ((d & 1) || d > 4) continue;
            if (d == 4 && !mountain) {
                const SAVE_Map_Tile* t = map.getTileAt(X + dx, Y + dy);
                if (!t || (realTerrain(*t) != sea && realTerrain(*t) != ocean)) continue;
            }
            map.markSeenByUnit(X + dx, Y + dy, OwnerID);
        }
}

}  // namespace vorn

#include "savegame/unit.h"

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
    const int realTerrain = ((conquests ? own->Part2.Terrain : own->Part1.Terrain) >> 4) & 15;
    const bool high = realTerrain == 5 || realTerrain == 6 || (conquests && realTerrain == 10);
    // Rings on the map's diamond grid: the neighbours of (x, y) are (x +- 1, y +- 1), (x +- 2, y)
    // and (x, y +- 2).
    const int reach = high ? 4 : 2;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (((dx + dy) & 1) == 0 && std::abs(dx) + std::abs(dy) <= reach)
                map.markSeenByUnit(X + dx, Y + dy, OwnerID);
}

}  // namespace vorn

#include "savegame/unit.h"

#include "savegame/map.h"

namespace vorn {

bool SAVE_Unit_IDLS::deserialize(ObjectReader& r) {
    if (!readRecordSection(r, *this)) return false;
    r(Entries, "Entries");  // outside the length
    return true;
}

void SAVE_Unit_IDLS::serialize(ObjectWriter& w) const {
    writeRecordSection(w, *this);
    w(Entries);
}

bool SAVE_Unit::deserialize(ObjectReader& r) {
    if (!readRecordSection(r, *this)) return false;
    return !hasIDLS(r.version) || IDLS.deserialize(r);
}

void SAVE_Unit::serialize(ObjectWriter& w) const {
    writeRecordSection(w, *this);
    if (hasIDLS(w.version)) IDLS.serialize(w);
}

int32_t SAVE_Unit::NewLength(int32_t major, int32_t nameSize) {
    int32_t length = nameSize + 128 + 129;
    if (major >= kSaveMajorUnitUnknown8) length += 128;
    if (major >= kSaveMajorPTW && major < kSaveMajorC3C) length += 16;
    if (major >= kSaveMajorC3C) length += 27;
    return length;
}

void SAVE_Unit::SetFOW(SAVE_Map& map, FormatVersion v) const {
    const SAVE_Map_Tile* own = map.getTileAt(X, Y);
    if (!own) return;
    const bool conquests = v.major() >= kSaveMajorC3C;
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

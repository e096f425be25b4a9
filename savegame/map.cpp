/*
 * Locates tiles on a save's map and edits what each slot knows of them. Tiles are stored in rows
 * of Width / 2 with x wrapping around. TileAt, TileX and TileY convert between (x, y) and a flat
 * index, and getTileAt bounds-checks that index against Tiles. ContinentAt, CombineMaps and
 * markSeenByUnit build on getTileAt. The world record also gives the tile count and the scenario's
 * world-map record.
 */
#include "savegame/map.h"

#include <cmath>
#include <string>

#include "savegame/save_file.h"

namespace vorn {
namespace {

int32_t bitOf(int32_t slot) {
    // Slots outside 0 to 31 give an empty mask, so calls with them change no bits.
    return slot >= 0 && slot < 32 ? int32_t(uint32_t(1) << slot) : 0;
}

}  // namespace

int64_t SAVE_Map_World::TileCount() const {
    if (Width <= 0 || Height <= 0) return Width == 0 || Height == 0 ? 0 : -1;
    // A zero side gives 0 and a negative one gives -1. In the default rounding mode, halves go to
    // even: width 5 and height 3 give 2.5 × 3 = 7.5, which becomes 8.
    return int64_t(std::nearbyint(double(Width) / 2.0 * double(Height)));
}

BIC_WorldMapStructure SAVE_Map_World::GetBicWMAP(int32_t resourceCount,
                                                 const std::vector<int32_t>& resourceOccurence) const {
    BIC_WorldMapStructure w;
    w.NumResources = std::max(resourceCount, 0);
    w.ResourceOccurence = resourceOccurence;
    w.ResourceOccurence.resize(size_t(w.NumResources), 0);
    w.numCONT = LandContinentCount;
    w.Height = Height;
    w.CivDistance = CivDistance;
    w.NumCivs = NumCivs;
    w.PercentWater = PercentWater;
    w.WMAPUnknown1 = WMAPUnknown1;
    w.Width = Width;
    w.WMAPUnknownAreaValue = WMAPUnknownAreaValue;
    w.MapSeed = MapSeed;
    w.flgMapFlags = flgMapFlags;
    return w;
}

int64_t SAVE_Map::TileAt(int32_t x, int32_t y) const {
    const int64_t w = World.Width;
    if (w < 2) return -1;
    // The double modulo keeps negative x in range: with width 10, x = -1 gives column 9, and the
    // index is y × 5 + 4.
    const int64_t column = ((int64_t(x) % w) + w) % w;
    return int64_t(y) * (w / 2) + column / 2;
}

int32_t SAVE_Map::TileY(int64_t index) const {
    const int64_t half = World.Width / 2;
    if (half <= 0) return 0;
    return int32_t(index / half);
}

int32_t SAVE_Map::TileX(int64_t index) const {
    const int64_t half = World.Width / 2;
    if (half <= 0) return 0;
    // Odd rows hold the odd columns: with width 10, index 7 gives y = 1 and x = 2 × 2 + 1 = 5.
    return int32_t(2 * (index % half) + (TileY(index) % 2));
}

SAVE_Map_Tile* SAVE_Map::getTileAt(int32_t x, int32_t y) {
    int64_t i = TileAt(x, y);
    return i >= 0 && i < int64_t(Tiles.size()) ? &Tiles[size_t(i)] : nullptr;
}

const SAVE_Map_Tile* SAVE_Map::getTileAt(int32_t x, int32_t y) const {
    return const_cast<SAVE_Map*>(this)->getTileAt(x, y);
}

int32_t SAVE_Map::ContinentAt(int32_t x, int32_t y) const {
    const SAVE_Map_Tile* t = getTileAt(x, y);
    return t ? t->Part1.CONTID : -1;
}

void SAVE_Map::CombineMaps(int32_t slotA, int32_t slotB) {
    if (slotA == -1 || slotB == -1) {
        for (SAVE_Map_Tile& t : Tiles)
            if (t.Part4.KnownByMask > 0) t.Part4.KnownByMask = -1;
        return;
    }
    const int32_t m = bitOf(slotA) | bitOf(slotB);
    for (SAVE_Map_Tile& t : Tiles)
        if ((t.Part4.KnownByMask & m) != m) t.Part4.KnownByMask |= m;
}

void SAVE_Map::markSeenByUnit(int32_t x, int32_t y, int32_t slot) {
    SAVE_Map_Tile* t = getTileAt(x, y);
    // The Height check rejects rows that TileAt would still place inside Tiles by wrapping into a
    // neighbouring row's indices.
    if (!t || y < 0 || y >= World.Height) return;
    t->Part4.SeenByUnitsMask |= bitOf(slot);
    t->Part4.KnownByMask |= bitOf(slot);
}

}  // namespace vorn

#include "savegame/map.h"

#include <cmath>
#include <string>

#include "savegame/save_file.h"

namespace vorn {
namespace {

// The first two "WRLD" blocks, walked over the world record's fields.
struct WorldBlock1 {
    static constexpr const char* kTag = "WRLD";
    SAVE_Map_World& w;
    template <class IO>
    void io(IO& f) {
        f(w.ContinentCount, "ContinentCount");
    }
    std::vector<uint8_t>& restBytes() { return w.rest1; }
};

struct WorldBlock2 {
    static constexpr const char* kTag = "WRLD";
    SAVE_Map_World& w;
    template <class IO>
    void io(IO& f) {
        f(w.LandContinentCount, "LandContinentCount");
        f(w.Height, "Height");
        f(w.CivDistance, "CivDistance");
        f(w.NumCivs, "NumCivs");
        f(w.PercentWater, "PercentWater");
        f(w.WMAPUnknown1, "WMAPUnknown1");
        f(w.Width, "Width");
        f(w.WMAPUnknownAreaValue, "WMAPUnknownAreaValue");
        f(w.MapSeed, "MapSeed");
        f(w.flgMapFlags, "flgMapFlags");
    }
    std::vector<uint8_t>& restBytes() { return w.rest2; }
};

int32_t bitOf(int32_t slot) {
    return slot >= 0 && slot < 32 ? int32_t(uint32_t(1) << slot) : 0;
}

}  // namespace

int64_t SAVE_Map_World::TileCount() const {
    if (Width <= 0 || Height <= 0) return Width == 0 || Height == 0 ? 0 : -1;
    return int64_t(std::nearbyint(double(Width) / 2.0 * double(Height)));
}

bool SAVE_Map_World::deserialize(StreamBuffer& s, FormatVersion version, FormatVersion scenarioVersion,
                                 Diagnostics& diag) {
    WorldBlock1 b1{*this};
    WorldBlock2 b2{*this};
    if (!readSaveSection(s, b1, version) || !readSaveSection(s, b2, version)) return false;
    if (!takeSaveTag(s, "WRLD")) return false;
    std::string outer = std::exchange(s.context.section, "WRLD");
    readRecord(Characteristics, s, scenarioVersion, diag);
    s.context.section = std::move(outer);
    return true;
}

void SAVE_Map_World::serialize(StreamBuffer& s, FormatVersion version, FormatVersion scenarioVersion) const {
    auto& self = const_cast<SAVE_Map_World&>(*this);
    writeSaveSection(s, WorldBlock1{self}, version);
    writeSaveSection(s, WorldBlock2{self}, version);
    s.putString("WRLD");
    writeRecord(Characteristics, s, scenarioVersion);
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

bool SAVE_Map_Tile::deserialize(StreamBuffer& s, FormatVersion version) {
    if (!readSaveSection(s, Part1, version)) return false;
    if (version.major() >= kSaveMajorC3C) {
        if (!readSaveSection(s, Part2, version) || !readSaveSection(s, Part3, version)) return false;
    }
    return readSaveSection(s, Part4, version);
}

void SAVE_Map_Tile::serialize(StreamBuffer& s, FormatVersion version) const {
    writeSaveSection(s, Part1, version);
    if (version.major() >= kSaveMajorC3C) {
        writeSaveSection(s, Part2, version);
        writeSaveSection(s, Part3, version);
    }
    writeSaveSection(s, Part4, version);
}

bool SAVE_Map::deserialize(StreamBuffer& s) {
    const FormatVersion v = Parent->version();
    if (!World.deserialize(s, v, Parent->BICRules().formatVersion(), Parent->diag())) return false;
    read_ = true;
    const int64_t tiles = World.TileCount();
    // Every tile is at least its parts' tags and lengths.
    const int64_t leastPerTile = (v.major() >= kSaveMajorC3C ? 4 : 2) * 8;
    if (tiles < 0 || tiles > s.available() / leastPerTile)
        s.fail("a map of " + std::to_string(World.Width) + " x " + std::to_string(World.Height) +
               " needs more tiles than the file holds");
    if (World.ContinentCount < 0) s.fail("negative continent count " + std::to_string(World.ContinentCount));
    if (int64_t(World.ContinentCount) * 8 > s.available() - tiles * leastPerTile)
        s.fail("continent count " + std::to_string(World.ContinentCount) +
               " is larger than the data that follows");

    Tiles.assign(size_t(tiles), {});
    Continents.assign(size_t(World.ContinentCount), {});
    bool ok = true;
    for (size_t i = 0; ok && i < Tiles.size(); ++i) {
        s.context.record = int64_t(i);
        ok = Tiles[i].deserialize(s, v);
    }
    for (size_t i = 0; ok && i < Continents.size(); ++i) {
        s.context.record = int64_t(i);
        ok = Continents[i].deserialize(s, v);
    }
    s.context.record = -1;
    if (!ok) return false;
    const int32_t resources = Parent->requiredCount(SectionId::GOOD, s);
    std::string outer = std::exchange(s.context.section, "WRLD");
    FieldReader f(s, v);
    f.list(ResourceOccurence, resources, "ResourceOccurence");
    s.context.section = std::move(outer);
    return true;
}

void SAVE_Map::serialize(StreamBuffer& s) const {
    const FormatVersion v = Parent->version();
    World.serialize(s, v, Parent->BICRules().formatVersion());
    for (const SAVE_Map_Tile& t : Tiles) t.serialize(s, v);
    for (const SAVE_Map_Continent& c : Continents) c.serialize(s, v);
    s.putLongArray(ResourceOccurence);
}

int64_t SAVE_Map::TileAt(int32_t x, int32_t y) const {
    const int64_t w = World.Width;
    if (w < 2) return -1;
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
    if (!t || y < 0 || y >= World.Height) return;
    t->Part4.SeenByUnitsMask |= bitOf(slot);
    t->Part4.KnownByMask |= bitOf(slot);
}

}  // namespace vorn

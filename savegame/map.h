#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/versions.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"
#include "scenario/bic2.h"

namespace vorn {

class SaveFile;

// The fields of a scenario record walked inside a save: the record's io() sees the scenario's
// version, the bytes come and go through the save's walker.
template <class IO>
struct ScenarioFieldsIn : PlainReferences<ScenarioFieldsIn<IO>> {
    static constexpr bool reading = IO::reading;
    ScenarioFieldsIn(IO& io, FormatVersion v) : f(io), version(v) {}
    IO& f;
    FormatVersion version;

    template <class T>
    void operator()(T& v, const char* name = nullptr) {
        f(v, name);
    }
};

// The world record: three "WRLD" blocks (the continent count, the map header, the world
// characteristics as the scenario model stores them).
class SAVE_Map_World {
public:
    int16_t ContinentCount = 0;
    int32_t LandContinentCount = 0;
    int32_t Height = 0;
    int32_t CivDistance = 0;
    int32_t NumCivs = 0;
    int32_t PercentWater = 0;
    int32_t WMAPUnknown1 = 0;
    int32_t Width = 0;
    std::array<int32_t, 32> WMAPUnknownAreaValue;
    int32_t MapSeed = 0;
    int32_t flgMapFlags = 0;
    BIC_WorldCharacteristicsStructure Characteristics;  // its bytes beyond the fields are in Extra3
    SectionExtra Extra1, Extra2, Extra3;                // of the three blocks

    SAVE_Map_World() { WMAPUnknownAreaValue.fill(-1); }

    // Width / 2 x Height, rounded half to even; 0 for a map without size.
    int64_t TileCount() const;

    // The characteristics are walked with `scenarioVersion`, the embedded scenario's. Reading: false,
    // with the cursor at the block, when a block is not "WRLD".
    template <class IO>
    bool io(IO& f, FormatVersion scenarioVersion) {
        return f.section(
                   "WRLD", Extra1, [&](auto& g) { g(ContinentCount, "ContinentCount"); }, "WRLD") &&
               f.section(
                   "WRLD", Extra2, [&](auto& g) { headerFields(g); }, "WRLD") &&
               f.section(
                   "WRLD", Extra3,
                   [&](auto& g) {
                       ScenarioFieldsIn<std::remove_reference_t<decltype(g)>> s{g, scenarioVersion};
                       Characteristics.io(s);
                   },
                   "Characteristics");
    }
    template <class IO>
    void headerFields(IO& f) {
        f(LandContinentCount, "LandContinentCount");
        f(Height, "Height");
        f(CivDistance, "CivDistance");
        f(NumCivs, "NumCivs");
        f(PercentWater, "PercentWater");
        f(WMAPUnknown1, "WMAPUnknown1");
        f(Width, "Width");
        f(WMAPUnknownAreaValue, "WMAPUnknownAreaValue");
        f(MapSeed, "MapSeed");
        f(flgMapFlags, "flgMapFlags");
    }

    // The scenario's world-map record of this map, with `resourceCount` resources of the rules.
    BIC_WorldMapStructure GetBicWMAP(int32_t resourceCount,
                                     const std::vector<int32_t>& resourceOccurence) const;
};

// Overlay bits of a tile. The old one-byte Overlay (Part1; all a save before Conquests has) is the
// low byte of the Conquests Overlays (Part2).
inline constexpr int32_t kOverlayGoodyHut = 1 << 5;

struct SAVE_Map_Tile_Part1 {
    static constexpr const char* kTag = "TILE";
    uint8_t RiverCrossings = 0;
    uint8_t Border = 0;
    int16_t SAVTileUnknown0 = 0;
    int32_t Resource = 0;
    int32_t TopUnit = 0;
    uint8_t image = 0;
    uint8_t File = 0;
    int16_t SAVTileUnknown2 = 0;
    uint8_t Overlay = 0;
    uint8_t Terrain = 0;
    uint8_t Bonuses = 0;
    uint8_t RiverData = 0;
    int16_t BarbarianTribeID = 0;
    int16_t CITYonTILE = -1;
    int16_t CLNYonTILE = -1;
    int16_t CONTID = 0;
    uint8_t SAVTILEUnknown5 = 0;
    SectionExtra Extra;  // the rest of the section (Unknown3)

    template <class IO>
    void io(IO& f) {
        f(RiverCrossings, "RiverCrossings");
        f(Border, "Border");
        f(SAVTileUnknown0, "SAVTileUnknown0");
        f.ref(Resource, SectionId::GOOD, "Resource");
        f(TopUnit, "TopUnit");
        f(image, "image");
        f(File, "File");
        f(SAVTileUnknown2, "SAVTileUnknown2");
        f(Overlay, "Overlay");
        f(Terrain, "Terrain");
        f(Bonuses, "Bonuses");
        f(RiverData, "RiverData");
        f(BarbarianTribeID, "BarbarianTribeID");
        f(CITYonTILE, "CITYonTILE");
        f(CLNYonTILE, "CLNYonTILE");
        f(CONTID, "CONTID");
        if (f.version >= kSaveMinorField) f(SAVTILEUnknown5, "SAVTILEUnknown5");
    }
    bool operator==(const SAVE_Map_Tile_Part1&) const = default;
};

struct SAVE_Map_Tile_Part2 {
    static constexpr const char* kTag = "TILE";
    int32_t Overlays = 0;
    uint8_t Unknown1 = 0;
    uint8_t Terrain = 0;
    int16_t Unknown2 = 0;
    int32_t Bonuses = 0;
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Overlays, "Overlays");
        f(Unknown1, "Unknown1");
        f(Terrain, "Terrain");
        f(Unknown2, "Unknown2");
        f(Bonuses, "Bonuses");
    }
    bool operator==(const SAVE_Map_Tile_Part2&) const = default;
};

struct SAVE_Map_Tile_Part3 {
    static constexpr const char* kTag = "TILE";
    int32_t Unknown1 = 0;
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
    }
    bool operator==(const SAVE_Map_Tile_Part3&) const = default;
};

struct SAVE_Map_Tile_Part4 {
    static constexpr const char* kTag = "TILE";
    int32_t KnownByMask = 0;       // bit n: slot n knows the tile
    int32_t SeenByUnitsMask = 0;   // bit n: a unit of slot n sees it
    int32_t SeenByRecconMask = 0;  // bit n: reconnaissance of slot n sees it
    int32_t SeenByCitiesMask = 0;  // bit n: a city of slot n sees it
    int32_t Unknown1 = 0;
    int16_t CityWorkOnTile = 0;
    std::array<int16_t, 32> TradeRoutes{};
    // Per slot: the low byte of the overlays as that slot last saw them (a hut it saw stays here
    // after someone else took it).
    std::array<uint8_t, 32> BonusesKnown{};
    SectionExtra Extra;  // the rest of the section (Unknown2)

    template <class IO>
    void io(IO& f) {
        f(KnownByMask, "KnownByMask");
        f(SeenByUnitsMask, "SeenByUnitsMask");
        f(SeenByRecconMask, "SeenByRecconMask");
        f(SeenByCitiesMask, "SeenByCitiesMask");
        f(Unknown1, "Unknown1");
        f(CityWorkOnTile, "CityWorkOnTile");
        f(TradeRoutes, "TradeRoutes");
        f(BonusesKnown, "BonusesKnown");
    }
    bool operator==(const SAVE_Map_Tile_Part4&) const = default;
};

// One map tile of a save: four "TILE" sections, the middle two only in Conquests saves (major 24 on).
class SAVE_Map_Tile {
public:
    SAVE_Map_Tile_Part1 Part1;
    SAVE_Map_Tile_Part2 Part2;
    SAVE_Map_Tile_Part3 Part3;
    SAVE_Map_Tile_Part4 Part4;

    int16_t CITYonTILE() const { return Part1.CITYonTILE; }
    uint8_t Terrain() const { return Part1.Terrain; }
    int32_t KnownByMask() const { return Part4.KnownByMask; }
    int32_t SeenByUnitsMask() const { return Part4.SeenByUnitsMask; }
    int32_t SeenByRecconMask() const { return Part4.SeenByRecconMask; }
    int32_t SeenByCitiesMask() const { return Part4.SeenByCitiesMask; }
    int16_t CityWorkOnTile() const { return Part4.CityWorkOnTile; }
    int16_t TradeRoutes(int32_t slot) const { return Part4.TradeRoutes.at(size_t(slot)); }
    uint8_t BonusesKnown(int32_t slot) const { return Part4.BonusesKnown.at(size_t(slot)); }

    // Conquests saves keep the hut in Part2's overlays; older ones in Part1's byte.
    bool hasGoodyHut() const { return ((Part2.Overlays | Part1.Overlay) & kOverlayGoodyHut) != 0; }

    // Reading: false, with the cursor at the part that did not match, when a part is missing.
    template <class IO>
    bool io(IO& f) {
        if (!f.section(Part1, "Part1")) return false;
        if (f.version >= kSaveC3C && (!f.section(Part2, "Part2") || !f.section(Part3, "Part3"))) return false;
        return f.section(Part4, "Part4");
    }
    // The least bytes a tile takes: the tags and lengths of its parts.
    static int64_t leastBytes(SaveVersion v) { return (v >= kSaveC3C ? 4 : 2) * 8; }

    // The scenario tile of this tile (see the map export for the masks).
    BIC_TileStructure getBICtile(int32_t overlayMask, int32_t bonusMask, bool withBorder) const;
};

struct SAVE_Map_Continent {
    static constexpr const char* kTag = "CONT";
    int32_t Class = 0;
    int32_t Size = 0;
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Class, "Class");
        f(Size, "Size");
    }
    BIC_ContinentStructure getBICContinent() const;
    bool operator==(const SAVE_Map_Continent&) const = default;
};

// What ExportBIC puts into the scenario besides the map itself.
struct MapExportOptions {
    bool withRules = false;
    int32_t overlayMask = -1;
    int32_t bonusMask = -1;
    bool cities = false;
    bool colonies = false;
    bool airbases = false;
    bool radarTowers = false;
    bool outposts = false;
    bool victoryLocations = false;
    bool players = false;
    bool units = false;
};

// The map of a save: the world record, the tiles in rows of Width / 2, the continents and how often
// each resource of the rules occurs.
class SAVE_Map {
public:
    SaveFile* Parent = nullptr;

    SAVE_Map_World World;
    std::vector<SAVE_Map_Tile> Tiles;
    std::vector<SAVE_Map_Continent> Continents;
    std::vector<int32_t> ResourceOccurence;  // per resource of the effective rules

    SAVE_Map_Tile& Tile(int32_t i) { return Tiles.at(size_t(i)); }
    SAVE_Map_Continent& Continent(int32_t i) { return Continents.at(size_t(i)); }
    int32_t Width() const { return World.Width; }
    int32_t Height() const { return World.Height; }
    int64_t TileCount() const { return World.TileCount(); }
    bool wasRead() const { return read_; }
    void setRead(bool on) { read_ = on; }

    // The world record, the tiles, the continents and the resource counts. Reading: the tiles and
    // continents take their numbers from the world record, the resource counts theirs from
    // `resources` (the rules); false, with the cursor at the section, when one does not match.
    template <class IO>
    bool io(IO& f, FormatVersion scenarioVersion, int32_t resources = 0) {
        if (!World.io(f, scenarioVersion)) return false;
        int32_t tiles = int32_t(Tiles.size());
        if constexpr (IO::reading) tiles = checkedTileCount(f);
        if (!f.records(Tiles, IO::reading ? tiles : int32_t(World.TileCount()),
                       SAVE_Map_Tile::leastBytes(f.version), "TILE") ||
            !f.records(Continents, World.ContinentCount, 8, "CONT"))
            return false;
        f.list(ResourceOccurence, countOf<IO>(ResourceOccurence, resources), "ResourceOccurence");
        return true;
    }

    // Index of the tile at (x, y); x wraps around. -1 on a map without width.
    int64_t TileAt(int32_t x, int32_t y) const;
    int32_t TileX(int64_t index) const;
    int32_t TileY(int64_t index) const;
    // nullptr outside the map.
    SAVE_Map_Tile* getTileAt(int32_t x, int32_t y);
    const SAVE_Map_Tile* getTileAt(int32_t x, int32_t y) const;
    // The continent of the tile at (x, y), -1 outside the map.
    int32_t ContinentAt(int32_t x, int32_t y) const;

    // Shares map knowledge between two slots; with a slot of -1 every known tile becomes known to all.
    void CombineMaps(int32_t slotA, int32_t slotB);
    // Marks the tile at (x, y) as seen by a unit of `slot` and known to it.
    void markSeenByUnit(int32_t x, int32_t y, int32_t slot);

    // The map as a new scenario; the objects come from Parent->objects().
    std::unique_ptr<BIC2> ExportBIC(bool withRules, int32_t overlayMask, int32_t bonusMask, bool cities,
                                    bool colonies, bool airbases, bool radarTowers, bool outposts,
                                    bool victoryLocations, bool players, bool units) const;
    std::unique_ptr<BIC2> ExportBIC(const MapExportOptions& options) const;
    std::unique_ptr<BIC2> ExportBIC(const MapExportOptions& options, const SaveObjects& objects) const;

private:
    template <class Reader>
    int32_t checkedTileCount(Reader& f) const {
        const int64_t tiles = World.TileCount();
        if (tiles < 0 || tiles > int64_t(f.left()) / SAVE_Map_Tile::leastBytes(f.version))
            f.fail("a map of " + std::to_string(World.Width) + " x " + std::to_string(World.Height) +
                   " needs more tiles than the file holds");
        if (World.ContinentCount < 0)
            f.fail("negative continent count " + std::to_string(World.ContinentCount));
        if (int64_t(World.ContinentCount) * 8 >
            int64_t(f.left()) - tiles * SAVE_Map_Tile::leastBytes(f.version))
            f.fail("continent count " + std::to_string(World.ContinentCount) +
                   " is larger than the data that follows");
        return int32_t(tiles);
    }

    bool read_ = false;
};

// The scenario records of the save's cities and colonies (see ExportBIC).
BIC_CityStructure getBICCity(const SaveCityInfo& city, bool isCapital, int32_t buildingCount,
                             const std::array<int32_t, 2>& cityLevelPopCap);
// `impType`: 0 colony, 1 airbase, 2 radar tower, 3 outpost.
BIC_ColonyStructure getBICColony(const SaveSiteInfo& site, int32_t impType);

// The culture a city needs for each border level: a city below the first threshold has level 0.
inline constexpr std::array<int32_t, 5> kBorderLevelCulture = {10, 100, 1000, 10000, 20000};
int32_t borderLevelFor(int32_t culture);
// 0 town, 1 city, 2 metropolis: a size above the first (second) population cap of the rules.
int32_t cityLevelFor(int32_t size, const std::array<int32_t, 2>& cityLevelPopCap);

}  // namespace vorn

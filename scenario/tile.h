#pragma once

#include <array>
#include <functional>
#include <optional>

#include "scenario/bic_section.h"

namespace vorn {

// The picture of a tile: which terrain file and which of its 81 pictures. A picture blends the base
// terrains of its four corners, in the order N (the tile two rows up), W and E (the tiles above
// left and right) and S (the tile itself); a corner off the map counts as coast. `conquests` says
// the numbering (coast, sea, ocean at 11 to 13, else 9 to 11). `preferredFile` is taken when it
// holds all four corners (the game varies between fitting files); else the first that does.
// Nothing when no file holds the mix (tundra beside desert, say).
struct TilePicture {
    uint8_t file = 0;
    uint8_t image = 0;
};
std::optional<TilePicture> tilePicture(const std::array<int, 4>& corners, bool conquests,
                                       int preferredFile = -1);

// A terrain byte (two nibbles) of a file before Conquests in the Conquests numbering: coast, sea and
// ocean move from 9 to 11 up to 11 to 13, as marsh and volcano come before them.
constexpr uint8_t conquestsTerrainByte(uint8_t older) {
    auto nibble = [](int n) { return n >= 9 ? n + 2 : n; };
    return uint8_t((nibble(older >> 4) << 4) | nibble(older & 0x0F));
}

// TILE: one map tile. Rows hold Width / 2 tiles: a tile stands on (x, y) where x + y is even.
struct BIC_TileStructure : BicRecord {
    static constexpr const char* kTag = "TILE";
    static constexpr const char* kDisplayName = "Tiles";
    static constexpr bool kPackedFields = true;

    uint8_t RiverCrossings = 0;
    uint8_t Border = 0;
    int32_t Resource = 0;
    uint8_t image = 0;     // which of the 81 pictures of the terrain file draws the tile
    uint8_t File = 0;      // which terrain file
    int16_t TILEUnknown1 = 0;
    uint8_t Overlays = 0;
    uint8_t Terrain = 0;  // low 4 bits the base terrain before Conquests, high 4 bits the real terrain
    uint8_t Bonuses = 0;
    uint8_t RiverData = 0;
    int16_t BarbarianTribeID = 0;
    int16_t CityID = 0;
    int16_t CLNYID = 0;
    int16_t CONTID = 0;
    uint8_t TILEUnknown4 = 0;
    int16_t VictoryPoint = 0;
    int32_t Ruin = 0;
    int32_t C3COverlays = 0;
    uint8_t TILEUnknown5 = 0;
    uint8_t ConquestsTerrain = 0;  // as Terrain, for Conquests
    int16_t TILEUnknown6 = 0;
    int16_t FOW = 0;
    int32_t C3CBonuses = 0;
    int16_t TILEUnknown8 = 0;

    template <class IO>
    void io(IO& f) {
        f(RiverCrossings, "RiverCrossings");
        f(Border, "Border");
        f.ref(Resource, SectionId::GOOD, "Resource");
        f(image, "image");
        f(File, "File");
        f(TILEUnknown1, "TILEUnknown1");
        f(Overlays, "Overlays");
        // Conquests keeps an old-numbering copy or 0 here, no terrain of the file.
        if (f.version < kV12_00)
            f.nibbleRefs(Terrain, SectionId::TERR, "Terrain");
        else
            f(Terrain, "Terrain");
        f(Bonuses, "Bonuses");
        f(RiverData, "RiverData");
        f(BarbarianTribeID, "BarbarianTribeID");
        f.ref(CityID, SectionId::CITY, "CityID");
        f.ref(CLNYID, SectionId::CLNY, "CLNYID");
        f.ref(CONTID, SectionId::CONT, "CONTID", Ref::Required);
        if (f.version >= kV3_07) {
            f(TILEUnknown4, "TILEUnknown4");
            if (f.version >= kV11_10) {
                f(VictoryPoint, "VictoryPoint");
                f(Ruin, "Ruin");
                if (f.version >= kV12_00) {
                    f(C3COverlays, "C3COverlays");
                    f(TILEUnknown5, "TILEUnknown5");
                    f.nibbleRefs(ConquestsTerrain, SectionId::TERR, "ConquestsTerrain");
                    f(TILEUnknown6, "TILEUnknown6");
                    f(FOW, "FOW");
                    f(C3CBonuses, "C3CBonuses");
                    f(TILEUnknown8, "TILEUnknown8");
                }
            }
        }
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

class BIC_Tile : public BicCollection<BIC_TileStructure> {
public:
    // Told the index of each tile whose picture was just worked out.
    using Progress = std::function<void(int32_t tileIndex)>;

    // More tiles than this are refused by setup: far beyond the game's largest map (362 x 362).
    static constexpr int64_t kMaxTiles = int64_t(1) << 22;

    // The index of the tile at (x, y); x wraps around the map. -1 without a map header of positive
    // width, or when the index would not fit a Long. y is not checked against the map's height.
    int32_t GetTileID(int32_t x, int32_t y) const;
    // Replaces all tiles by Width x Height / 2 zeroed tiles of the map header; nothing without one.
    void setup();
    // Works out `image` and `File` of every tile from the base terrains of the four tiles at the
    // corners of its picture. A tile whose corners fit none of the terrain files keeps what it had.
    // Returns the number of such tiles.
    int32_t CalculateImages(const Progress& progress = {});
};

}  // namespace vorn

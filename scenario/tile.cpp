#include "scenario/tile.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "scenario/bic2.h"

namespace vorn {
namespace {

const BIC_WorldMapStructure* mapHeader(BIC2* parent) {
    if (!parent) return nullptr;
    const BIC_WorldMap& wmap = parent->WMAPS();
    if (!wmap.isValid() || wmap.Count() == 0) return nullptr;
    return &wmap.Item(0);
}

// The terrain files a tile picture can come from. A picture blends the base terrains of its four
// corners, so one file serves every mix of its three terrains; `terrains` lists them in digit order.
struct TerrainFile {
    uint8_t file;
    std::array<int, 3> terrains;
};

}  // namespace

std::optional<TilePicture> tilePicture(const std::array<int, 4>& corners, bool conquests, int preferredFile) {
    const int desert = 0, plains = 1, grassland = 2, tundra = 3;
    const int coast = conquests ? 11 : 9;
    const int sea = conquests ? 12 : 10;
    const int ocean = conquests ? 13 : 11;
    const std::array<TerrainFile, 6> files = {{
        {4, {desert, grassland, plains}},
        {6, {coast, sea, ocean}},
        {0, {tundra, grassland, coast}},
        {2, {desert, grassland, coast}},
        {1, {plains, grassland, coast}},
        {3, {desert, plains, coast}},
    }};
    const auto fit = [&](const TerrainFile& tf) -> std::optional<TilePicture> {
        std::array<int, 4> digit{};
        for (size_t k = 0; k < 4; ++k) {
            bool found = false;
            for (int d = 0; d < 3 && !found; ++d)
                if (tf.terrains[size_t(d)] == corners[k]) {
                    digit[k] = d;
                    found = true;
                }
            if (!found) return std::nullopt;
        }
        return TilePicture{tf.file, uint8_t(digit[0] + digit[1] * 3 + digit[2] * 9 + digit[3] * 27)};
    };
    for (const TerrainFile& tf : files)
        if (tf.file == preferredFile)
            if (auto p = fit(tf)) return p;
    for (const TerrainFile& tf : files)
        if (auto p = fit(tf)) return p;
    return std::nullopt;
}

int32_t BIC_Tile::GetTileID(int32_t x, int32_t y) const {
    const BIC_WorldMapStructure* header = mapHeader(Parent);
    if (!header || header->Width <= 0) return -1;
    // 64-bit arithmetic: rows of maps taller than 32767 / width run past a 16-bit product, and the
    // game's largest maps are 362 x 362.
    const int64_t w = header->Width;
    const int64_t column = ((int64_t(x) % w) + w) % w;
    const int64_t id = column / 2 + int64_t(y) * w / 2;
    if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()) return -1;
    return int32_t(id);
}

void BIC_Tile::setup() {
    const BIC_WorldMapStructure* header = mapHeader(Parent);
    if (!header) return;
    if (header->Width < 0 || header->Height < 0)
        fail("map size " + std::to_string(header->Width) + " x " + std::to_string(header->Height) +
             " is negative");
    const int64_t tiles = int64_t(header->Width) * header->Height / 2;
    if (tiles > kMaxTiles)
        fail("map size " + std::to_string(header->Width) + " x " + std::to_string(header->Height) +
             " needs more tiles than a map can hold");
    records_.assign(size_t(tiles), BIC_TileStructure{});
    present_ = true;
}

int32_t BIC_Tile::CalculateImages(const Progress& progress) {
    const BIC_WorldMapStructure* header = mapHeader(Parent);
    if (!header || header->Width <= 0 || header->Height <= 0) return 0;
    const int32_t width = header->Width;
    const int32_t height = header->Height;
    if (int64_t(width) * height / 2 > Count())
        fail("the map of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
             std::to_string(int64_t(width) * height / 2) + " tiles but holds " + std::to_string(Count()));

    // Conquests renumbered the base terrains and keeps them in a byte of its own.
    const bool conquests = Parent->Version().MajorVersion() >= 12;
    const int coast = conquests ? 11 : 9;

    // Off the map counts as coast.
    auto baseTerrain = [&](int32_t x, int32_t y) -> int {
        int32_t id = GetTileID(x, y);
        if (id < 0 || id >= Count()) return coast;
        const BIC_TileStructure& t = records_[size_t(id)];
        return (conquests ? t.ConquestsTerrain : t.Terrain) & 0x0F;
    };

    int32_t unmatched = 0;
    for (int32_t y = -1; y <= height - 2; ++y) {
        const int32_t odd = std::abs(y % 2);
        for (int32_t x = odd - 1; x <= width - 2 + odd; x += 2) {
            // The corners of the picture of tile (x, y + 1): the tile two rows up, its upper left and
            // upper right neighbours, and the tile itself. The top row's pictures show its own
            // terrain too (the game's maps have it so); only their other corners lie off the map.
            std::array<int, 4> corner = {coast, coast, coast, coast};
            if (y > 0) corner[0] = baseTerrain(x, y - 1);
            if (y >= 0) {
                corner[1] = baseTerrain(x - 1, y);
                corner[2] = baseTerrain(x + 1, y);
            }
            if (y < height - 1) corner[3] = baseTerrain(x, y + 1);
            const int32_t target = GetTileID(x, y + 1);
            const std::optional<TilePicture> match = tilePicture(corner, conquests);
            if (target >= 0 && target < Count()) {
                BIC_TileStructure& t = records_[size_t(target)];
                if (match) {
                    t.image = match->image;
                    t.File = match->file;
                } else {
                    // A mix no terrain file draws (tundra beside desert, say): the tile keeps its picture.
                    ++unmatched;
                }
                if (progress) progress(target);
            }
        }
    }
    return unmatched;
}

}  // namespace vorn

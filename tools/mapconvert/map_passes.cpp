/*
 * Builds and analyses the map of a BIC2 scenario: a fresh empty map, the world size nearest a tile
 * count, coasts widened around land, continents labelled by flood fill, and a count of land,
 * water, terrains and resources. Tiles sit on a checkerboard where x and y have the same parity,
 * so every loop starts x at `y % 2` and steps by 2. The terrain field and the water threshold both
 * follow the scenario's format version. `mapSummary` reads the continents, so it needs
 * `calculateContinents` to have run.
 */
#include "tools/mapconvert/map_passes.h"

#include <cstdlib>
#include <vector>

#include "scenario/cont.h"
#include "scenario/good.h"
#include "scenario/terr.h"
#include "scenario/tile.h"
#include "scenario/wchr.h"
#include "scenario/wmap.h"
#include "scenario/wsiz.h"

namespace vorn::mapconvert {
namespace {
// From kV12_00 on, the ConquestsTerrain field and the Conquests numbering apply.
bool conquests(const BIC2& s) { return s.formatVersion() >= kV12_00; }
// The terrain number is the high four bits of the stored byte, e.g. 0x52 gives 5.
int real(const BIC2& s, const BIC_TileStructure& t) { return (conquests(s) ? t.ConquestsTerrain : t.Terrain) >> 4; }
// Water is every number from 11 up with Conquests, from 9 up otherwise.
bool water(const BIC2& s, int t) { return conquests(s) ? t >= 11 : t >= 9; }
}  // namespace

// Replaces the world characteristics with one default entry and the world map with one of the
// given shape, then clears continents and start locations.
void newMap(BIC2& sc, const MapShape& shape) {
    BIC_WorldCharacteristicsStructure world;
    sc.WCHRS().clear();
    sc.WCHRS().Add(world);
    BIC_WorldMapStructure map;
    // One occurrence slot per resource, none when the scenario has no resource list.
    const int goods = sc.GOODS().isValid() ? sc.GOODS().Count() : 0;
    map.NumResources = goods;
    map.ResourceOccurence.assign(size_t(goods), 0);
    map.Width = shape.width;
    map.Height = shape.height;
    map.WMAPUnknownAreaValue.fill(-1);
    map.flgMapFlags = shape.roundWorld ? 1 : 0;
    sc.WMAPS().clear();
    sc.WMAPS().Add(std::move(map));
    sc.TILES().setup();
    sc.conts().clear();
    sc.SLOCS().clear();
}

WorldSizeChoice chooseWorldSize(BIC2& sc, int64_t tiles) {
    WorldSizeChoice c;
    int64_t best = -1;
    for (int i = 0; sc.WSIZES().isValid() && i < sc.WSIZES().Count(); ++i) {
        const auto& w = sc.WSIZES().Item(i);
        // Only half the grid positions are tiles, so a 100 by 80 size holds 4000; ties keep the
        // earlier size.
        const int64_t d = std::llabs(int64_t(w.Width) * w.Height / 2 - tiles);
        if (best < 0 || d < best) best = d, c.index = i;
    }
    // The world size and log line are set only when a size was chosen.
    if (c.index >= 0) {
        sc.WCHRS().Item(0).lWorldSize = c.index;
        c.logLine = "Best matching size is " + sc.WSIZES().Item(c.index).Name.StringValue();
    }
    return c;
}

void fixCoasts(BIC2& sc, int r) {
    auto& tiles = sc.TILES();
    const auto& m = sc.WMAPS().Item(0);
    // The coast byte written differs by format.
    const uint8_t coast = conquests(sc) ? 187 : 153;
    // Land is collected first, then every water tile within reach of any land tile becomes coast.
    std::vector<int> land;
    for (int y = 0; y < m.Height; ++y)
        for (int x = y % 2; x < m.Width; x += 2)
            if (!water(sc, real(sc, tiles.Item(tiles.GetTileID(x, y))))) land.push_back(tiles.GetTileID(x, y) * 0 + y * m.Width + x);
    for (int p : land) {
        const int x0 = p % m.Width, y0 = p / m.Width;
        // E.g. `r` = 1: dy 0 covers dx -2, 0 and 2, dy ±1 covers dx ±1, dy ±2 covers dx 0, nine
        // tiles in all.
        for (int dy = -2 * r; dy <= 2 * r; ++dy) {
            if (y0 + dy < 0 || y0 + dy >= m.Height) continue;
            const int span = 2 * r - std::abs(dy);
            for (int dx = -span; dx <= span; dx += 2) {
                auto& t = tiles.Item(tiles.GetTileID(x0 + dx, y0 + dy));
                if (water(sc, real(sc, t))) (conquests(sc) ? t.ConquestsTerrain : t.Terrain) = coast;
            }
        }
    }
}

// Flood-fills the tiles into numbered groups of land or water, writing each group's number into
// CONTID and one continent record per group.
bool calculateContinents(BIC2& sc, std::string& error) {
    auto& tiles = sc.TILES();
    const auto& m = sc.WMAPS().Item(0);
    std::vector<int> label(size_t(tiles.Count()), -1);
    sc.conts().clear();
    int n = 0;
    for (int y = 0; y < m.Height; ++y)
        for (int x = y % 2; x < m.Width; x += 2) {
            const int id = tiles.GetTileID(x, y);
            if (label[size_t(id)] >= 0) continue;
            const bool isLand = !water(sc, real(sc, tiles.Item(id)));
            // CONTID is int16_t, so numbers past 32767 are refused.
            if (n > 32767) {
                error = "more than 32767 continents";
                return false;
            }
            std::vector<std::pair<int, int>> stack{{x, y}};
            label[size_t(id)] = n;
            int size = 0;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++size;
                tiles.Item(tiles.GetTileID(cx, cy)).CONTID = int16_t(n);
                static const int land8[8][2] = {{0, -2}, {0, 2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}};
                for (int k = 0; k < 8; ++k) {
                    // Water connects only through the four diagonal neighbours (k 2 to 5), land
                    // through all eight.
                    if (!isLand && (k < 2 || k > 5)) continue;
                    const int nx = cx + land8[k][0], ny = cy + land8[k][1];
                    if (ny < 0 || ny >= m.Height) continue;
                    const int j = tiles.GetTileID(nx, ny);
                    // Skips tiles already labelled and tiles of the other kind.
                    if (label[size_t(j)] >= 0 || water(sc, real(sc, tiles.Item(j))) == isLand) continue;
                    label[size_t(j)] = n;
                    stack.push_back({nx, ny});
                }
            }
            // Class 1 marks land, 0 water; the size is the group's tile count.
            sc.conts().Add({{}, isLand ? 1 : 0, size});
            ++n;
        }
    int landCount = 0;
    for (int i = 0; i < sc.conts().Count(); ++i) landCount += sc.conts().Item(i).Class == 1;
    // Only land groups count toward numCONT.
    sc.WMAPS().Item(0).numCONT = landCount;
    return true;
}

// Land and water tiles are sums of the continent sizes; terrains and resources are counted tile by
// tile, skipping numbers outside their lists.
MapSummary mapSummary(const BIC2& c) {
    BIC2& sc = const_cast<BIC2&>(c);
    MapSummary s;
    for (int i = 0; i < sc.conts().Count(); ++i)
        (sc.conts().Item(i).Class == 1 ? s.landTiles : s.waterTiles) += sc.conts().Item(i).Size;
    const auto& m = sc.WMAPS().Item(0);
    s.continents = m.numCONT;
    s.width = m.Width;
    s.height = m.Height;
    if (sc.GOODS().isValid())
        for (int i = 0; i < sc.GOODS().Count(); ++i) s.resources.push_back({sc.GOODS().Item(i).Name.StringValue(), 0});
    if (sc.TERRS().isValid())
        for (int i = 0; i < sc.TERRS().Count(); ++i) s.terrains.push_back({sc.TERRS().Item(i).Name.StringValue(), 0});
    for (int i = 0; i < sc.TILES().Count(); ++i) {
        const auto& t = sc.TILES().Item(i);
        const int terrain = real(sc, t);
        if (terrain < int(s.terrains.size())) ++s.terrains[size_t(terrain)].tiles;
        if (t.Resource >= 0 && t.Resource < int(s.resources.size())) ++s.resources[size_t(t.Resource)].tiles;
    }
    // The world size name is filled in only for an index inside the size list.
    const int w = sc.WCHRS().Count() ? sc.WCHRS().Item(0).lWorldSize : -1;
    if (w >= 0 && sc.WSIZES().isValid() && w < sc.WSIZES().Count()) s.worldSize = sc.WSIZES().Item(w).Name.StringValue();
    return s;
}

}  // namespace vorn::mapconvert

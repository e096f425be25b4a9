/*
 * Builds the map sections of a new scenario from a grid of terrain numbers. findBodies labels each
 * tile with a land or water body, checkBodyCount vets the count, and writeContinents stores the
 * bodies as int16 continent ids. fixCoasts edits terrain numbers before they become bytes.
 * addMapSections must come before writeContinents and writeTerrain, which write into the header it
 * adds as WMAPS item 0.
 */
#include "ops/mapconvert/map_passes.h"

#include <algorithm>
#include <limits>
#include <string>

#include "scenario/city.h"
#include "scenario/clny.h"
#include "scenario/cont.h"
#include "scenario/good.h"
#include "scenario/tile.h"
#include "scenario/unit.h"
#include "scenario/wchr.h"
#include "scenario/wmap.h"
#include "scenario/wsiz.h"

namespace vorn::mapconvert {

// Bodies are numbered in the order of their lowest tile index. A tile is marked when pushed, not
// when popped, so no tile is stacked twice and `size` counts each once. A neighbour joins only
// when its water-ness matches the start tile's.
Bodies findBodies(const Grid& g, const std::vector<uint8_t>& terrain, const TerrainNumbering& n) {
    Bodies b;
    b.of.assign(size_t(g.count()), -1);
    std::vector<int32_t> stack;
    for (int32_t i = 0; i < g.count(); ++i) {
        if (b.of[size_t(i)] >= 0) continue;
        const bool land = !n.isWater(terrain[size_t(i)]);
        const int32_t id = int32_t(b.size.size());
        // Water uses only the first four directions, so water tiles meeting through the last four
        // stay separate bodies.
        const int steps = land ? 8 : 4;
        int32_t size = 0;
        b.of[size_t(i)] = id;
        stack.push_back(i);
        while (!stack.empty()) {
            const int32_t t = stack.back();
            stack.pop_back();
            ++size;
            const int32_t tx = g.x(t), ty = g.y(t);
            for (int d = 0; d < steps; ++d) {
                const int32_t j = g.at(tx + kDx[d], ty + kDy[d]);
                if (j >= 0 && b.of[size_t(j)] < 0 && !n.isWater(terrain[size_t(j)]) == land) {
                    b.of[size_t(j)] = id;
                    stack.push_back(j);
                }
            }
        }
        b.land.push_back(land);
        b.size.push_back(size);
    }
    return b;
}

void checkBodyCount(const Bodies& bodies) {
    // kMaxContinents is 32768, so the highest index CONTID gets is 32767; 32769 bodies are
    // refused.
    const int64_t count = int64_t(bodies.size.size());
    if (count > kMaxContinents)
        throw ConversionError("the map has " + std::to_string(count) +
                              " continents and bodies of water; a scenario holds at most " +
                              std::to_string(kMaxContinents));
}

void fixCoasts(const Grid& g, std::vector<uint8_t>& terrain, int32_t r, const TerrainNumbering& n) {
    // Only water turns, and it turns into coast, which is still water, so no new land centres
    // appear mid-pass and tile order does not matter. A negative radius acts as 0, whose diamond
    // holds only the skipped centre.
    spread(g, terrain, std::max(0, r), [&](uint8_t t) { return !n.isWater(t); }, [&](uint8_t t) { return n.isWater(t); },
           uint8_t(n.coast()));
}

int32_t addMapSections(BIC2& sc, const BIC2& rules, int32_t width, int32_t height, bool roundWorld,
                       int64_t tileCount) {
    BIC2& r = const_cast<BIC2&>(rules);  // the collections' accessors are not const; nothing changes
    const BIC_WorldSize& sizes = r.WSIZES();
    int32_t worldSize = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i < sizes.Count(); ++i) {
        // A size holds Width * Height / 2 tiles, since only squares with x + y even are tiles: 100
        // x 100 gives 5000, 200 from a 4800-tile map. Strict < keeps the first of equally near
        // sizes.
        const int64_t distance = std::llabs(int64_t(sizes.Item(i).Width) * sizes.Item(i).Height / 2 - tileCount);
        if (distance < best) best = distance, worldSize = i;
    }
    BIC_WorldCharacteristicsStructure world;
    world.lClimateSelected = world.lClimateActual = 1;
    world.lBarbarianActivitySelected = world.lBarbarianActivityActual = 1;
    world.lLandformSelected = world.lLandformActual = 1;
    world.lOceanSelected = world.lOceanActual = 1;
    world.lTemperatureSelected = world.lTemperatureActual = 1;
    world.lAgeSelected = world.lAgeActual = 1;
    world.lWorldSize = worldSize;
    sc.WCHRS().clear();
    sc.WCHRS().Add(world);

    const int32_t goods = r.GOODS().isValid() ? r.GOODS().Count() : 0;
    BIC_WorldMapStructure header;
    header.NumResources = goods;
    header.ResourceOccurence.assign(size_t(goods), 0);
    header.Width = width;
    header.Height = height;
    // With no world sizes, worldSize stays 0 and NumCivs and CivDistance keep their defaults.
    if (worldSize < sizes.Count()) {
        header.NumCivs = sizes.Item(worldSize).NumCivs;
        header.CivDistance = sizes.Item(worldSize).CivDistance;
    }
    header.WMAPUnknownAreaValue.fill(-1);
    header.flgMapFlags = roundWorld ? 1 : 0;
    sc.WMAPS().clear();
    sc.WMAPS().Add(std::move(header));
    sc.TILES().setup();
    sc.conts().clear();
    sc.CITIES().clear();
    sc.Units().clear();
    sc.CLNYS().clear();
    return worldSize;
}

int32_t writeContinents(BIC2& sc, const Bodies& bodies) {
    const int32_t bodyCount = int32_t(bodies.size.size());
    std::vector<int32_t> order(static_cast<size_t>(bodyCount));
    for (int32_t i = 0; i < bodyCount; ++i) order[size_t(i)] = i;
    // Bodies water 50, land 10, land 30 sort as 2, 1, 0: body 2 becomes continent 0 and numCONT is
    // 2. The stable sort keeps equal bodies in findBodies' order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (bodies.land[size_t(a)] != bodies.land[size_t(b)]) return bool(bodies.land[size_t(a)]);
        return bodies.size[size_t(a)] > bodies.size[size_t(b)];
    });
    std::vector<int32_t> index(static_cast<size_t>(bodyCount));
    int32_t landBodies = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t b = order[k];
        index[size_t(b)] = int32_t(k);
        sc.conts().Add({{}, bodies.land[size_t(b)] ? 1 : 0, bodies.size[size_t(b)]});
        landBodies += bodies.land[size_t(b)];
    }
    BIC_Tile& tiles = sc.TILES();
    // The int16 cast fits once checkBodyCount has passed.
    for (size_t i = 0; i < bodies.of.size(); ++i) tiles.Item(int32_t(i)).CONTID = int16_t(index[size_t(bodies.of[i])]);
    sc.WMAPS().Item(0).numCONT = landBodies;
    return landBodies;
}

void writeTerrain(BIC2& sc, const std::vector<uint8_t>& terrainBytes, const TerrainNumbering& n,
                  const std::vector<uint8_t>* bonuses) {
    constexpr uint8_t kWaterFile = 6;  // the picture file of coast, sea and ocean
    BIC_Tile& tiles = sc.TILES();
    int64_t water = 0;
    for (size_t i = 0; i < terrainBytes.size(); ++i) {
        BIC_TileStructure& t = tiles.Item(int32_t(i));
        const uint8_t byte = terrainBytes[i];
        // The numbering picks both the terrain field and the bonus field; bonus bits are OR'd into
        // what the tile holds.
        if (n.conquests)
            t.ConquestsTerrain = byte;
        else
            t.Terrain = byte;
        if (bonuses) {
            if (n.conquests)
                t.C3CBonuses |= (*bonuses)[i];
            else
                t.Bonuses |= (*bonuses)[i];
        }
        t.Resource = -1;
        t.BarbarianTribeID = -1;
        t.CityID = -1;
        t.CLNYID = -1;
        t.VictoryPoint = -1;
        t.TILEUnknown4 = 6;
        // The high four bits hold the real terrain: Conquests coast is 16 * 11 + 11 = 187, and 187
        // >> 4 = 11 is water.
        if (n.isWater(byte >> 4)) {
            ++water;
            t.File = kWaterFile;
            t.image = 0;
        }
    }
    // 37 water tiles of 120 give 30; the max keeps an empty map from dividing by zero.
    sc.WMAPS().Item(0).PercentWater = int32_t(water * 100 / std::max<int64_t>(1, int64_t(terrainBytes.size())));
}

}  // namespace vorn::mapconvert

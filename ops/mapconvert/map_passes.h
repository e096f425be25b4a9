#pragma once

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "scenario/bic2.h"
#include "ops/mapconvert/terrain_table.h"

namespace vorn::mapconvert {

// The passes every new map goes through, whatever it is made from: the map sections over the
// target's rules, coasts, the continents and bodies of water.

// Refused conversions (the message says why); nothing is written.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tile's continent is a 16-bit field.
inline constexpr int64_t kMaxContinents = int64_t(INT16_MAX) + 1;

// Tile positions of the map: rows of width / 2 tiles on the squares where x + y is even.
struct Grid {
    int32_t width, height;
    bool wrap;
    int32_t count() const { return width / 2 * height; }
    int32_t x(int32_t i) const { return 2 * (i % (width / 2)) + (i / (width / 2)) % 2; }
    int32_t y(int32_t i) const { return i / (width / 2); }
    // -1 off the map; x wraps around on a round world.
    int32_t at(int32_t x, int32_t y) const {
        if (y < 0 || y >= height) return -1;
        if (wrap)
            x = ((x % width) + width) % width;
        else if (x < 0 || x >= width)
            return -1;
        return y * (width / 2) + x / 2;
    }
};

// The eight neighbours; the first four are the diagonal ones, which share an edge.
inline constexpr int kDx[8] = {1, 1, -1, -1, 2, -2, 0, 0};
inline constexpr int kDy[8] = {-1, 1, 1, -1, 0, 0, -2, 2};

// Every tile's continent, filled without recursion: land through all eight neighbours, water only
// through the four it shares an edge with, as the game counts its water bodies.
struct Bodies {
    std::vector<int32_t> of;    // body of each tile
    std::vector<bool> land;     // per body
    std::vector<int32_t> size;  // per body
};
Bodies findBodies(const Grid& g, const std::vector<uint8_t>& terrain, const TerrainNumbering& n);
// ConversionError when the bodies do not fit the tiles' continent field.
void checkBodyCount(const Bodies& bodies);

// Every tile within the diamond of radius r around each tile that `centre` picks (the centre
// itself aside) becomes `to` when `turn` says so.
template <class Centre, class Turn>
void spread(const Grid& g, std::vector<uint8_t>& terrain, int32_t r, Centre centre, Turn turn, uint8_t to) {
    for (int32_t i = 0; i < g.count(); ++i) {
        if (!centre(terrain[size_t(i)])) continue;
        const int32_t x0 = g.x(i), y0 = g.y(i);
        for (int32_t dy = -2 * r; dy <= 2 * r; ++dy) {
            if (y0 + dy < 0 || y0 + dy >= g.height) continue;
            const int32_t reach = 2 * r - std::abs(dy);
            for (int32_t dx = -reach; dx <= reach; dx += 2) {
                if (dx == 0 && dy == 0) continue;
                const int32_t j = g.at(x0 + dx, y0 + dy);
                if (j >= 0 && turn(terrain[size_t(j)])) terrain[size_t(j)] = to;
            }
        }
    }
}

// Water within r of land becomes coast.
void fixCoasts(const Grid& g, std::vector<uint8_t>& terrain, int32_t r, const TerrainNumbering& n);

// New map sections in `scenario` over the world sizes and resources of `rules`: the world
// characteristics with the world size whose tile count is nearest to `tileCount` (the first of equally
// near ones), the map header, zeroed tiles; no continents, cities, units or colonies. Returns the
// world size chosen.
int32_t addMapSections(BIC2& scenario, const BIC2& rules, int32_t width, int32_t height, bool roundWorld,
                       int64_t tileCount);

// The bodies as continents in the order the game keeps them (land first, each kind largest first),
// each tile's CONTID and the header's land continent count. Returns that count.
int32_t writeContinents(BIC2& scenario, const Bodies& bodies);

// Every tile's terrain byte (in the field the file's version keeps), with resource, barbarians, city,
// colony and victory point cleared; water tiles get the water picture file. `bonuses`, when given,
// adds bonus bits per tile (pine forest, snow). Sets the header's share of water.
void writeTerrain(BIC2& scenario, const std::vector<uint8_t>& terrainBytes, const TerrainNumbering& n,
                  const std::vector<uint8_t>* bonuses = nullptr);

}  // namespace vorn::mapconvert

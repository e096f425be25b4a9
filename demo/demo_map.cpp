/*
 * Generates a Conquests world map into a scenario and then places starting civilizations on it.
 * generateMap grows continents that never touch by random frontier expansion. It sets terrain from
 * latitude and two noise fields, traces rivers down vertex heights and adjusts corners so every
 * tile picture has a matching terrain file. It then writes tiles, resources, huts and the
 * continent list. Tiles lie on a diamond grid where only positions with x + y even exist, and Grid
 * converts between those positions and tile indices. All random choices come from one Random
 * stream in a fixed order, so reordering calls changes the map a seed gives.
 */
#include "demo/demo_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demo_rules.h"
#include "scenario/bic2.h"

namespace vorn::demo {
namespace {

// Terrains in the Conquests numbering.
enum Terrain : uint8_t {
    kDesert,
    kPlains,
    kGrassland,
    kTundra,
    kFloodPlain,
    kHills,
    kMountains,
    kForest,
    kJungle,
    kMarsh,
    kVolcano,
    kCoast,
    kSea,
    kOcean
};
// Coast, Sea and Ocean are the last three enumerators, so one comparison separates water from
// land; any terrain added after Ocean would count as water.
bool isWater(int t) {
    return t >= kCoast;
}

// The terrain drawn under a real terrain: what the game's editor puts there.
uint8_t baseOf(int t) {
    // Flood plains sit on desert and every rough terrain sits on grassland, while flat and water
    // terrains are their own base. Both fitPictures and the packed tile terrain go through this
    // mapping.
    switch (t) {
        case kFloodPlain:
            return kDesert;
        case kHills:
        case kMountains:
        case kForest:
        case kJungle:
        case kMarsh:
        case kVolcano:
            return kGrassland;
        default:
            return uint8_t(t);
    }
}

// Bit masks ORed into a tile's overlay and bonus words; roads and huts share C3COverlays, so
// setting one must keep the other bits, as the city and road code does with & ~kHutOverlay |
// kRoadOverlay.
constexpr int32_t kRoadOverlay = 0x01;
constexpr int32_t kHutOverlay = 0x20;
constexpr int32_t kStartBonus = 0x08;
// River edges of a tile.
constexpr uint8_t kRiverNE = 0x02, kRiverSE = 0x08, kRiverSW = 0x20, kRiverNW = 0x80;
// Owner type of placed objects that belong to a civilization.
constexpr int32_t kOwnerCiv = 2;

// A small, fixed generator: the same seed gives the same map on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // Each call advances the state by a fixed odd constant and scrambles it with
    // xor-shift-multiply rounds, so seeds one apart still give unrelated outputs; a copy of a
    // Random repeats the same sequence.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 for n of zero or below, so callers can pass empty sizes; otherwise the value is in
    // 0..n-1, taken as the remainder of the 64-bit output.
    int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
    // Keeps the top 53 bits and divides by 2^53, which gives a double in [0, 1) whose every value
    // is exactly representable.
    double unit() { return double(next() >> 11) / double(uint64_t(1) << 53); }

private:
    uint64_t state_;
};

// Smooth noise in 0..1: hashed values on a lattice of `cell` tiles, blended between.
class Noise {
public:
    // A cell below 2 is raised to 2.
    Noise(uint64_t seed, int cell) : seed_(seed), cell_(std::max(cell, 2)) {}
    // Splits the position into a lattice cell and a fraction, eases the fraction, and blends the
    // four corner values along x for the upper and lower lattice rows, then between those along y.
    // Example with cell 5 at (7, 12): fx = 1.4 and fy = 2.4, so the corners are (1,2), (2,2),
    // (1,3) and (2,3), with t = smooth(0.4) = 0.352 on both axes. The result stays within the
    // range of the corner values, so within [0, 1).
    double at(int x, int y) const {
        const double fx = double(x) / cell_, fy = double(y) / cell_;
        const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        const double tx = smooth(fx - ix), ty = smooth(fy - iy);
        const double top = lerp(lattice(ix, iy), lattice(ix + 1, iy), tx);
        const double bottom = lerp(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), tx);
        return lerp(top, bottom, ty);
    }

private:
    // Cubic ease with zero slope at 0 and 1, so the blend shows no creases along lattice lines.
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    static double lerp(double a, double b, double t) { return a + (b - a) * t; }
    // A fresh generator seeded from the noise seed and both coordinates gives each lattice point a
    // fixed value without storing a table. The uint32_t casts let negative coordinates hash the
    // same way.
    double lattice(int x, int y) const {
        Random r(seed_ ^ (uint64_t(uint32_t(x)) << 32) ^ uint64_t(uint32_t(y)) * 0x2545F4914F6CDD1Dull);
        return r.unit();
    }
    uint64_t seed_;
    int cell_;
};

// The eight neighbours on the diamond grid are two rows up or down with the same x, two columns
// left or right on the same row, and the four single diagonal steps. Every step keeps x + y even,
// so a neighbour is always a tile position before wrapping and bounds are checked.
constexpr int kStepX[8] = {0, 1, 2, 1, 0, -1, -2, -1};
constexpr int kStepY[8] = {-2, -1, 0, 1, 2, 1, 0, -1};

// Tile positions and neighbours of a map, x wrapping as the map says.
struct Grid {
    int width, height;
    bool wrapX;

    // Each row holds width / 2 tiles because only positions with x + y even exist; a 60 x 60 map
    // has 1800 tiles.
    int count() const { return width / 2 * height; }
    // -1 off the map.
    int index(int x, int y) const {
        if (y < 0 || y >= height) return -1;
        if (wrapX)
            x = ((x % width) + width) % width;
        else if (x < 0 || x >= width)
            return -1;
        // A position with x + y odd is a vertex, not a tile, so it also gets -1. Width is even, so
        // wrapping x first keeps the parity unchanged.
        if ((x + y) & 1) return -1;
        // Example on a 60-wide map: (3, 1) gives 1 * 30 + 3 / 2 = 31.
        return y * (width / 2) + x / 2;
    }
    // Inverse of index: the row is i / (width / 2), and x is the column doubled plus 1 on odd
    // rows. Tile 31 on a 60-wide map gives x = 2 * 1 + 1 = 3 and y = 1.
    int x(int i) const { return 2 * (i % (width / 2)) + (i / (width / 2)) % 2; }
    int y(int i) const { return i / (width / 2); }
    template <class F>
    void eachNeighbour(int i, F&& f) const {
        // Off-map neighbours are skipped, so edge tiles see fewer than eight; on a wrapping map
        // the west and east edges are joined.
        for (int d = 0; d < 8; ++d)
            if (int j = index(x(i) + kStepX[d], y(i) + kStepY[d]); j >= 0) f(j);
    }
    // Steps between two tiles, each to one of the eight neighbours.
    int distance(int a, int b) const {
        int dx = x(b) - x(a);
        // On a wrapping map dx is taken the short way round, into (-width/2, width/2].
        if (wrapX) {
            dx = ((dx % width) + width) % width;
            if (dx > width / 2) dx -= width;
        }
        const int dy = y(b) - y(a);
        // A diagonal step changes one of dx + dy and dx - dy by 2 and leaves the other alone, and
        // a row or column step of two changes both by 2, so the larger half is the step count.
        // Example: (0, 0) to (4, 2) gives max(6, 2) / 2 = 3.
        return std::max(std::abs(dx + dy), std::abs(dx - dy)) / 2;
    }
};

// Steps from every tile to the nearest tile for which `source` holds (0 there); -1 when none.
template <class P>
std::vector<int> distances(const Grid& g, P&& source) {
    // Breadth-first search starts from all sources at once, so each tile gets the step count to
    // its nearest source. Tiles never reached keep -1, which happens everywhere when no tile is a
    // source.
    std::vector<int> d(size_t(g.count()), -1);
    std::deque<int> queue;
    for (int i = 0; i < g.count(); ++i)
        if (source(i)) d[size_t(i)] = 0, queue.push_back(i);
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        g.eachNeighbour(i, [&](int j) {
            // The first time a tile is reached is its shortest distance, so it is set once and
            // queued once.
            if (d[size_t(j)] < 0) d[size_t(j)] = d[size_t(i)] + 1, queue.push_back(j);
        });
    }
    return d;
}

// Only the first world map record is used; a scenario without a valid, non-empty map section
// throws before any tile is read.
const BIC_WorldMapStructure& header(BIC2& sc) {
    if (!sc.WMAPS().isValid() || sc.WMAPS().Count() == 0)
        throw std::invalid_argument("the scenario has no map");
    return sc.WMAPS().Item(0);
}

Grid gridOf(BIC2& sc) {
    const BIC_WorldMapStructure& h = header(sc);
    // Bit 0 of the map flags is the x-wrap flag, the same bit generateMap sets from the spec.
    return {h.Width, h.Height, (h.flgMapFlags & 1) != 0};
}

uint8_t realTerrain(const BIC_TileStructure& t) {
    // The upper four bits hold the real terrain and the lower four its base, as generateMap packs
    // them.
    return t.ConquestsTerrain >> 4;
}

// Sets the river on the edge between vertices a and b (one diagonal step apart) in both tiles that
// share it. A vertex (vx, vy) with vx + vy odd is the corner where four tiles meet.
void setRiverEdge(const Grid& g, std::vector<uint8_t>& rivers, int ax, int ay, int dx, int dy) {
    // The two tiles flanking the edge lie beside the vertex on its row and in its column. Example:
    // vertex (3, 2) with dx = 1 and dy = 1 marks tile (4, 2) on its south-west edge and tile (3,
    // 3) on its north-east edge. Nothing is set when either tile is off the map.
    const int t1 = g.index(ax + dx, ay), t2 = g.index(ax, ay + dy);
    if (t1 < 0 || t2 < 0) return;
    // Seen from t1 the step runs along its west or east corner; from t2 along its north or south one.
    const uint8_t e1 = dx > 0 ? (dy > 0 ? kRiverSW : kRiverNW) : (dy > 0 ? kRiverSE : kRiverNE);
    const uint8_t e2 = dy > 0 ? (dx > 0 ? kRiverNE : kRiverNW) : (dx > 0 ? kRiverSE : kRiverSW);
    rivers[size_t(t1)] |= e1;
    rivers[size_t(t2)] |= e2;
}

// The four tiles at a vertex.
std::array<int, 4> vertexTiles(const Grid& g, int vx, int vy) {
    // North, south, west and east of the vertex, in that order; an entry is -1 for a position off
    // the map.
    return {g.index(vx, vy - 1), g.index(vx, vy + 1), g.index(vx - 1, vy), g.index(vx + 1, vy)};
}

void addRivers(const Grid& g, const std::vector<int>& continent, const std::vector<int>& landDist,
               int continents, std::vector<uint8_t>& rivers, Random& rng) {
    // Height of a vertex: how far inland its four tiles lie; water and the map's edge count as 0.
    auto height = [&](int vx, int vy, bool& wet) {
        // Sums landDist over the four tiles, so vertices deep inside a continent score high; wet
        // reports whether any of the four is water or off the map.
        int sum = 0;
        wet = false;
        for (int t : vertexTiles(g, vx, vy)) {
            if (t < 0 || continent[size_t(t)] < 0)
                wet = true;
            else
                sum += landDist[size_t(t)];
        }
        return sum;
    };
    std::vector<std::pair<int, int>> sources;
    // Sources from every continent share one list, so the spacing between sources also holds
    // across continents.
    for (int k = 0; k < continents; ++k) {
        int size = 0;
        for (int c : continent) size += c == k;
        // Gives one river per 120 land tiles, at least one and at most four: 50 tiles give 1, 300
        // give 2, and 600 give 4.
        const int wanted = std::clamp(size / 120, 1, 4);
        for (int r = 0; r < wanted; ++r) {
            // The highest vertex of the continent that is not close to an earlier source.
            int best = -1, bx = 0, by = 0;
            // Only vertices with x + y odd are visited, and the first and last rows are skipped
            // because a vertex there lacks a tile above or below.
            for (int vy = 1; vy < g.height - 1; ++vy)
                for (int vx = (vy + 1) % 2; vx < g.width; vx += 2) {
                    bool wet = false, ours = true;
                    // A source must have all four surrounding tiles on this continent.
                    for (int t : vertexTiles(g, vx, vy)) ours = ours && t >= 0 && continent[size_t(t)] == k;
                    if (!ours) continue;
                    // Height is scaled by 8 while the random part is 0..7, so a higher vertex
                    // always wins and chance only breaks ties.
                    const int h = height(vx, vy, wet) * 8 + rng.below(8);
                    const bool near = std::any_of(sources.begin(), sources.end(), [&](auto& s) {
                        // Closeness is the sum of the coordinate differences in vertex units,
                        // without wrapping.
                        return std::abs(s.first - vx) + std::abs(s.second - vy) < 10;
                    });
                    if (!near && h > best) best = h, bx = vx, by = vy;
                }
            // When no vertex qualifies, because the continent is too thin or is covered by earlier
            // sources, this continent gets no more rivers.
            if (best < 0) break;
            sources.emplace_back(bx, by);
            // Downhill to the sea, one edge at a time, never back over itself.
            std::vector<std::pair<int, int>> visited{{bx, by}};
            int vx = bx, vy = by;
            // The walk is capped at width + height steps, so it ends even if it never reaches
            // water.
            for (int step = 0; step < g.width + g.height; ++step) {
                int bestH = 1 << 30, ndx = 0, ndy = 0;
                // The four diagonal moves from a vertex are the four edges that meet there.
                for (int dx : {-1, 1})
                    for (int dy : {-1, 1}) {
                        const int nx = vx + dx, ny = vy + dy;
                        if (ny < 0 || ny >= g.height) continue;
                        if (std::find(visited.begin(), visited.end(), std::pair{nx, ny}) != visited.end())
                            continue;
                        bool wet = false;
                        // Height is scaled by 4 with a random part of 0..2, so a lower neighbour
                        // always wins and ties are random. A higher neighbour can be chosen when
                        // every lower one was already visited.
                        const int h = height(nx, ny, wet) * 4 + rng.below(3);
                        if (h < bestH) bestH = h, ndx = dx, ndy = dy;
                    }
                // Every neighbour was visited or lies off the map, so the river stops here.
                if (bestH == 1 << 30) break;
                const int t1 = g.index(vx + ndx, vy), t2 = g.index(vx, vy + ndy);
                // Only the edge between two land tiles carries a river; at the coast it ends.
                if (t1 < 0 || t2 < 0 || continent[size_t(t1)] < 0 || continent[size_t(t2)] < 0) break;
                // The edge is marked before moving, so each step flags the edge from the old
                // vertex to the new one on both flanking tiles.
                setRiverEdge(g, rivers, vx, vy, ndx, ndy);
                vx += ndx, vy += ndy;
                visited.emplace_back(vx, vy);
            }
        }
    }
}

// The game draws a tile's picture from one terrain file whose three terrains hold the base terrains
// of the picture's four corners; no file mixes tundra with desert or plains, or holds desert, plains,
// grassland and coast at once. Corners like that become grassland, which every land file holds.
void fitPictures(const Grid& g, std::vector<uint8_t>& terrain) {
    // Each entry lists the three base terrains of one terrain picture file; a vertex fits when all
    // four corner bases appear in a single entry.
    static const std::array<std::array<uint8_t, 3>, 6> kFiles = {{{kDesert, kPlains, kGrassland},
                                                                  {kCoast, kSea, kOcean},
                                                                  {kTundra, kGrassland, kCoast},
                                                                  {kDesert, kGrassland, kCoast},
                                                                  {kPlains, kGrassland, kCoast},
                                                                  {kDesert, kPlains, kCoast}}};
    for (int i = 0; i < g.count(); ++i) {
        const int x = g.x(i), y = g.y(i);
        // These are the four tiles around the vertex just above tile i: the tile two rows up, the
        // two upper diagonal neighbours, and i itself. Each vertex is therefore checked once,
        // through the tile below it.
        const std::array<int, 4> corners = {g.index(x, y - 2), g.index(x - 1, y - 1), g.index(x + 1, y - 1),
                                            i};
        // Off-map corners count as coast.
        auto base = [&](int t) { return t < 0 ? uint8_t(kCoast) : baseOf(terrain[size_t(t)]); };
        const bool fits = std::any_of(kFiles.begin(), kFiles.end(), [&](const auto& file) {
            return std::all_of(corners.begin(), corners.end(), [&](int t) {
                return std::find(file.begin(), file.end(), base(t)) != file.end();
            });
        });
        if (fits) continue;
        // Only desert and plains bases change. Because a flood plain's base is desert, a flood
        // plain corner also becomes grassland. Changes are made in place, so later vertices in the
        // same pass see them. Example: corners of tundra, plains, grassland and grassland fit no
        // entry; the plains tile becomes grassland, and tundra with grassland then fits the tundra
        // file.
        for (int t : corners)
            if (t >= 0 && (base(t) == kDesert || base(t) == kPlains)) terrain[size_t(t)] = kGrassland;
    }
}

// Land and water bodies of the tiles, largest land first, then largest water; each tile's CONTID.
void addContinents(BIC2& sc, const Grid& g) {
    BIC_Tile& tiles = sc.TILES();
    // label marks visited tiles during the fill; its values are body numbers from before sorting
    // and are not read afterwards.
    std::vector<int> label(size_t(g.count()), -1);
    struct Body {
        bool land;
        int size;
        std::vector<int> tiles;
    };
    std::vector<Body> bodies;
    // Flood fill over all eight neighbours, land to land or water to water, so two diagonally
    // touching land tiles form one body.
    for (int i = 0; i < g.count(); ++i) {
        if (label[size_t(i)] >= 0) continue;
        const bool land = !isWater(realTerrain(tiles.Item(i)));
        Body b{land, 0, {}};
        // A tile is labelled when it is queued, never later, so no tile enters the queue twice.
        std::deque<int> queue{i};
        label[size_t(i)] = int(bodies.size());
        while (!queue.empty()) {
            const int t = queue.front();
            queue.pop_front();
            b.tiles.push_back(t);
            g.eachNeighbour(t, [&](int j) {
                if (label[size_t(j)] < 0 && !isWater(realTerrain(tiles.Item(j))) == land) {
                    label[size_t(j)] = int(bodies.size());
                    queue.push_back(j);
                }
            });
        }
        b.size = int(b.tiles.size());
        bodies.push_back(std::move(b));
    }
    // Sorts land before water and larger before smaller, and stable_sort keeps equal bodies in
    // scan order so numbering repeats each run. placeCivilizations counts land bodies as the
    // leading run of Class 1 entries, so this order is required.
    std::stable_sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) {
        return a.land != b.land ? a.land : a.size > b.size;
    });
    BIC_Continent& conts = sc.conts();
    conts.clear();
    int landCount = 0;
    for (const Body& b : bodies) {
        // A tile's CONTID is its body's position after sorting, so 0 is the largest land body.
        for (int t : b.tiles) tiles.Item(t).CONTID = int16_t(conts.Count());
        conts.Add({{}, b.land ? 1 : 0, b.size});
        landCount += b.land;
    }
    // numCONT counts only land bodies, although the continent list holds water bodies too.
    sc.WMAPS().Item(0).numCONT = landCount;
}

}  // namespace

// Validates the spec, replaces the world characteristics and map records, builds land, terrain,
// rivers, resources and huts in local arrays, and then writes every tile in one pass.
void generateMap(BIC2& sc, const MapSpec& spec) {
    // Sides must be even because each row holds width / 2 tiles; this and the version check run
    // before anything in the scenario is cleared, so a throw leaves it as it was.
    if (spec.width % 2 || spec.height % 2 || spec.width < 8 || spec.height < 8 || spec.width > 362 ||
        spec.height > 362)
        throw std::invalid_argument("a map of " + std::to_string(spec.width) + " x " +
                                    std::to_string(spec.height) +
                                    " is not one the game allows (even sides from 8 to 362)");
    if (sc.formatVersion() < kV12_00)
        throw std::invalid_argument("the generated map needs a Conquests scenario");
    // Without a valid resource section goodCount is 0 and no resources are placed.
    const int goodCount = sc.GOODS().isValid() ? sc.GOODS().Count() : 0;

    BIC_WorldCharacteristicsStructure world;
    world.lClimateSelected = world.lClimateActual = 1;
    world.lBarbarianActivitySelected = world.lBarbarianActivityActual = 1;
    world.lLandformSelected = world.lLandformActual = 1;
    world.lOceanSelected = world.lOceanActual = 1;
    world.lTemperatureSelected = world.lTemperatureActual = 1;
    world.lAgeSelected = world.lAgeActual = 1;
    sc.WCHRS().clear();
    sc.WCHRS().Add(world);

    BIC_WorldMapStructure map;
    map.NumResources = goodCount;
    // Holds one counter per resource, raised as resources are placed below.
    map.ResourceOccurence.assign(size_t(goodCount), 0);
    map.Width = spec.width;
    map.Height = spec.height;
    map.NumCivs = kPlayableCivs;
    map.CivDistance = 10;
    map.WMAPUnknownAreaValue.fill(-1);
    // Masked to 31 bits so the stored seed is never negative.
    map.MapSeed = int32_t(spec.seed & 0x7FFFFFFF);
    map.flgMapFlags = spec.wrapX ? 1 : 0;
    sc.WMAPS().clear();
    sc.WMAPS().Add(std::move(map));
    // Tiles are set up after the new map record replaces the old one; the loops below address them
    // by index from 0 to g.count() - 1.
    sc.TILES().setup();

    const Grid g{spec.width, spec.height, spec.wrapX};
    // One stream drives continents, terrain, rivers, resources and huts in that order, while the
    // noise fields use seeds of their own.
    Random rng(spec.seed);
    // There is at least one continent, even for a spec of 0 or less.
    const int k = std::max(1, spec.continents);

    // Land: every continent grows from its seed one random coast tile at a time, never touching
    // another, and keeps off the polar rows.
    std::vector<int> continent(size_t(g.count()), -1);
    std::vector<std::vector<int>> frontier(static_cast<size_t>(k));
    // Rows closer than margin to the top or bottom stay water: with height 60 the margin is 5, so
    // land lies only in rows 5 to 54.
    const int margin = std::max(2, g.height / 12);
    // A tile is free when it is unclaimed, outside the polar rows, and has no neighbour of another
    // continent, which keeps at least one water tile between continents.
    auto free = [&](int i, int owner) {
        if (continent[size_t(i)] >= 0 || g.y(i) < margin || g.y(i) >= g.height - margin) return false;
        bool alone = true;
        g.eachNeighbour(
            i, [&](int j) { alone = alone && (continent[size_t(j)] < 0 || continent[size_t(j)] == owner); });
        return alone;
    };
    // Unclaimed neighbours join the frontier. A tile can be pushed more than once or taken
    // meanwhile by another continent, so free is checked again when it is picked.
    auto claim = [&](int i, int owner) {
        continent[size_t(i)] = owner;
        g.eachNeighbour(i, [&](int j) {
            if (continent[size_t(j)] < 0) frontier[size_t(owner)].push_back(j);
        });
    };
    for (int c = 0; c < k; ++c) {
        // Seeds are spread across the width in k strips, each jittered by up to half a strip,
        // alternately below and above the middle row. Example with width 60 and k = 4: continent 1
        // starts at x = 15 plus 0..6.
        const int x = c * g.width / k + rng.below(std::max(1, g.width / (2 * k)));
        const int y = g.height / 2 + (c % 2 ? -1 : 1) * rng.below(std::max(1, g.height / 6));
        int seed = g.index(x, y);
        // When x + y is odd the position is a vertex, so the tile one column east is tried.
        if (seed < 0) seed = g.index(x + 1, y);
        // A seed that is off the map or not free is dropped, and that continent never grows.
        if (seed >= 0 && free(seed, c)) claim(seed, c);
    }
    // The land share is kept within 5 to 80 percent of all tiles: 0.32 of 1800 tiles gives 576.
    const int target = int(g.count() * std::clamp(spec.landShare, 0.05, 0.8));
    // land starts at k, counting one tile per seed.
    for (int land = k; land < target;) {
        bool grew = false;
        // Round robin: each continent adds at most one tile per round, so continents grow at
        // similar rates until their frontiers run out.
        for (int c = 0; c < k && land < target; ++c) {
            auto& f = frontier[size_t(c)];
            while (!f.empty()) {
                // A random entry is swapped with the last and popped, which takes constant time
                // but reorders the list; entries no longer free are discarded until one works.
                const size_t pick = size_t(rng.below(int(f.size())));
                const int i = f[pick];
                f[pick] = f.back();
                f.pop_back();
                if (free(i, c)) {
                    claim(i, c);
                    ++land, grew = true;
                    break;
                }
            }
        }
        // No continent could grow, so growth stops short of the target instead of looping forever.
        if (!grew) break;
    }

    // Terrain: latitude, a smooth height and a smooth wetness decide.
    const std::vector<int> landDist = distances(g, [&](int i) { return continent[size_t(i)] < 0; });
    const std::vector<int> waterDist = distances(g, [&](int i) { return continent[size_t(i)] >= 0; });
    // The noise cell is the shorter side over 12, at least 4, which gives 5 on a 60 x 60 map.
    const int cell = std::max(4, std::min(g.width, g.height) / 12);
    const Noise height(spec.seed * 31 + 1, cell), wetness(spec.seed * 31 + 2, cell);
    std::vector<uint8_t> terrain(size_t(g.count()));
    for (int i = 0; i < g.count(); ++i) {
        const int x = g.x(i), y = g.y(i);
        if (continent[size_t(i)] < 0) {
            const int d = waterDist[size_t(i)];
            // One step from land is coast, two or three steps is sea, and farther is ocean; a map
            // with no land gives -1 everywhere and so is all ocean.
            terrain[size_t(i)] = d == 1 ? kCoast : d >= 0 && d <= 3 ? kSea : kOcean;
            continue;
        }
        // Latitude is 0 on the middle row and 1 at the top and bottom: row 50 of 60 gives 20 / 30
        // = 0.67.
        const double latitude = std::abs(y - g.height / 2.0) / (g.height / 2.0);
        // Noise weighs 70 percent and distance inland adds up to 30 percent, reached at 5 steps.
        // Example: noise 0.6 at 5 steps gives 0.42 + 0.3 = 0.72, which is not above 0.72, so the
        // tile becomes hills.
        const double up = 0.7 * height.at(x, y) + 0.3 * std::min(landDist[size_t(i)], 5) / 5.0;
        const double wet = wetness.at(x, y);
        uint8_t t;
        // Tests run in order, so the polar test beats height and height beats wetness. Mountains
        // need two steps from water and marsh must touch it. The volcano draw uses the shared
        // stream only on mountain tiles, so changing the rules above shifts every later random
        // choice.
        if (latitude > 0.75)
            t = wet > 0.6 ? kForest : kTundra;
        else if (up > 0.72 && landDist[size_t(i)] >= 2)
            t = rng.below(40) == 0 ? kVolcano : kMountains;
        else if (up > 0.6)
            t = kHills;
        else if (wet > 0.66)
            t = latitude < 0.3 ? kJungle : kForest;
        else if (wet > 0.58 && landDist[size_t(i)] == 1 && latitude < 0.5)
            t = kMarsh;
        else if (wet < 0.3 && latitude < 0.55)
            t = kDesert;
        else if (wet < 0.45)
            t = kPlains;
        else
            t = kGrassland;
        terrain[size_t(i)] = t;
    }

    std::vector<uint8_t> rivers(size_t(g.count()), 0);
    // Rivers come after terrain because they read continent and landDist. Desert touched by any
    // river edge becomes flood plain before fitPictures, which may still turn it into grassland.
    addRivers(g, continent, landDist, k, rivers, rng);
    for (int i = 0; i < g.count(); ++i)
        if (rivers[size_t(i)] && terrain[size_t(i)] == kDesert) terrain[size_t(i)] = kFloodPlain;
    fitPictures(g, terrain);

    // Resources where the rules' terrains allow them, and goody huts.
    const BIC_Terrain* terrs =
        sc.TERRS().isValid() && sc.TERRS().Count() >= kOcean + 1 ? &sc.TERRS() : nullptr;
    BIC_Tile& tiles = sc.TILES();
    BIC_WorldMapStructure& wmap = sc.WMAPS().Item(0);
    for (int i = 0; i < g.count(); ++i) {
        BIC_TileStructure& t = tiles.Item(i);
        const uint8_t real = terrain[size_t(i)];
        // Packs the real terrain into the upper four bits and its base into the lower four, the
        // layout realTerrain reads back.
        t.ConquestsTerrain = uint8_t(real << 4 | baseOf(real));
        t.RiverCrossings = rivers[size_t(i)];
        t.Resource = -1;
        t.BarbarianTribeID = -1;
        t.CityID = -1;
        t.CLNYID = -1;
        t.TILEUnknown4 = 6;
        t.VictoryPoint = -1;
        // One water tile in 14 and one land tile in 9 gets a resource; the draw happens whenever
        // rules and resources exist, even when the terrain allows none.
        if (terrs && goodCount > 0 && rng.below(isWater(real) ? 14 : 9) == 0) {
            std::vector<int> allowed;
            const BIC_TerrainStructure& tr = terrs->Item(real);
            // Only resources present in both the scenario's list and the terrain's bit set are
            // candidates.
            for (int r = 0; r < std::min(goodCount, tr.NumResources); ++r)
                if (tr.Resource.isBitSet(r)) allowed.push_back(r);
            if (!allowed.empty()) {
                t.Resource = allowed[size_t(rng.below(int(allowed.size())))];
                ++wmap.ResourceOccurence[size_t(t.Resource)];
            }
        }
        // Huts go on land other than mountains and volcanoes and never share a tile with a
        // resource; the 1 in 70 draw happens only when the earlier tests pass.
        if (!isWater(real) && real != kMountains && real != kVolcano && t.Resource < 0 && rng.below(70) == 0)
            t.C3COverlays |= kHutOverlay;
    }
    int water = 0;
    for (uint8_t t : terrain) water += isWater(t);
    // Integer percentage rounded down: 1225 water tiles of 1800 give 68.
    wmap.PercentWater = water * 100 / std::max(1, g.count());

    // The continent list is built from the tiles just written, and pictures are computed last,
    // once every terrain is final.
    addContinents(sc, g);
    tiles.CalculateImages();
}

// Replaces any starting locations, cities, units and colonies, then gives each civilization a
// capital, a second city joined by road, and starting units. Throws when there is no map record or
// no land body.
void placeCivilizations(BIC2& sc, int civs) {
    const Grid g = gridOf(sc);
    BIC_Tile& tiles = sc.TILES();
    const BIC_Continent& conts = sc.conts();
    auto land = [&](int i) { return !isWater(realTerrain(tiles.Item(i))); };
    // Steps from each tile to the nearest water, which bestSite uses to favour tiles three or more
    // steps inland.
    const std::vector<int> landDist = distances(g, [&](int i) { return !land(i); });
    int landBodies = 0;
    while (landBodies < conts.Count() && conts.Item(landBodies).Class == 1) ++landBodies;
    if (landBodies == 0) throw std::invalid_argument("the map has no land to put civilizations on");

    sc.SLOCS().clear();
    sc.CITIES().clear();
    sc.Units().clear();
    sc.CLNYS().clear();
    // Race 0 is left out, so at most Count() - 1 civilizations are placed, and none without a
    // valid race section.
    civs = std::min(civs, sc.RACES().isValid() ? sc.RACES().Count() - 1 : 0);
    std::vector<int> starts;
    // Seeded from the map size only, so maps of the same size get the same choices whatever seed
    // made them.
    Random rng(uint64_t(g.width) * 7919 + uint64_t(g.height));

    // The best tile of `body` for a city: open land, inland, away from `avoid`; -1 when none fits.
    auto bestSite = [&](int body, int near, int minNear, int maxNear, int minApart) {
        int best = -1, bestScore = -1;
        for (int i = 0; i < g.count(); ++i) {
            const BIC_TileStructure& t = tiles.Item(i);
            const uint8_t real = realTerrain(t);
            // Only grassland, plains, flood plain and hills on the given body are candidates.
            if (t.CONTID != body ||
                (real != kGrassland && real != kPlains && real != kFloodPlain && real != kHills))
                continue;
            if (t.CityID >= 0) continue;
            if (near >= 0) {
                const int d = g.distance(near, i);
                if (d < minNear || d > maxNear) continue;
            }
            // near itself is excluded, so a second city may lie closer to its own capital than
            // minApart.
            if (std::any_of(starts.begin(), starts.end(),
                            [&](int s) { return s != near && g.distance(s, i) < minApart; }))
                continue;
            // Each inland step up to 3 is worth 16, grassland adds 4 and chance adds 0..3, so a
            // deeper tile always wins. Example: grassland three steps inland scores 52 to 55,
            // while a tile two steps inland scores at most 39.
            const int score = std::min(landDist[size_t(i)], 3) * 16 + (real == kGrassland) * 4 + rng.below(4);
            if (score > bestScore) bestScore = score, best = i;
        }
        return best;
    };
    auto addUnit = [&](int civ, int32_t prototype, int32_t strategy, int tile) {
        BIC_UnitStructure u;
        u.OwnerType = kOwnerCiv;
        u.ExpLevel = 1;
        u.Owner = civ;
        u.PRTOID = prototype;
        u.AIStrategy = strategy;
        u.X = g.x(tile);
        u.Y = g.y(tile);
        sc.Units().Add(std::move(u));
    };
    auto addCity = [&](int civ, int tile, bool capital) {
        const BIC_RaceStructure& race = sc.RACES().Item(civ);
        // The capital takes the race's first city name and the second city its second; a race with
        // too few names gets City.
        const int number = capital ? 0 : 1;
        BIC_CityStructure c;
        c.IsCapital = capital;
        c.Name.setStringValue(number < race.NumCityNames ? race.CityName[size_t(number)].StringValue()
                                                         : "City");
        c.OwnerType = kOwnerCiv;
        if (capital) c.Building = {bldg::kPalace, bldg::kBarracks};
        c.NumberOfBuildings = int32_t(c.Building.size());
        c.Culture = capital ? 10 : 0;
        c.Owner = civ;
        c.Size = capital ? 3 : 1;
        c.X = g.x(tile);
        c.Y = g.y(tile);
        c.BorderLevel = capital ? 1 : 0;
        // The city's number is its position in the city list before Add.
        tiles.Item(tile).CityID = int16_t(sc.CITIES().Count());
        // A city tile loses any hut and gains a road, keeping its other overlay bits.
        tiles.Item(tile).C3COverlays = (tiles.Item(tile).C3COverlays & ~kHutOverlay) | kRoadOverlay;
        sc.CITIES().Add(std::move(c));
    };

    for (int civ = 1; civ <= civs; ++civ) {
        // Civilizations cycle through land bodies from the largest: with two bodies, civilizations
        // 1 and 3 share body 0, and 2 and 4 share body 1.
        const int body = (civ - 1) % landBodies;
        // The start is first sought at least 8 steps from other starts, then 3 on a crowded body;
        // a civilization with no site is skipped and gets nothing.
        int start = bestSite(body, -1, 0, 0, 8);
        if (start < 0) start = bestSite(body, -1, 0, 0, 3);
        if (start < 0) continue;
        starts.push_back(start);
        sc.SLOCS().Add({{}, kOwnerCiv, civ, g.x(start), g.y(start)});
        tiles.Item(start).C3CBonuses |= kStartBonus;
        addCity(civ, start, true);
        addUnit(civ, prto::kSpearman, 1, start);

        // A second city a few tiles off, joined by a road that the worker stands on.
        const int second = bestSite(body, start, 4, 6, 4);
        int firstStep = -1;
        if (second >= 0) {
            addCity(civ, second, false);
            // Greedy walk: each step goes to the land neighbour nearest the second city, taking
            // the first found on ties. At most 12 steps are taken, so a walk blocked by water ends
            // without reaching the city.
            for (int at = start, guard = 0; at != second && guard < 12; ++guard) {
                int next = -1, nextDist = 1 << 30;
                g.eachNeighbour(at, [&](int j) {
                    if (land(j) && g.distance(j, second) < nextDist)
                        next = j, nextDist = g.distance(j, second);
                });
                if (next < 0) break;
                tiles.Item(next).C3COverlays = (tiles.Item(next).C3COverlays & ~kHutOverlay) | kRoadOverlay;
                if (firstStep < 0) firstStep = next;
                at = next;
            }
        }
        // The worker stands on the first road tile, or on the capital when no road was laid.
        addUnit(civ, prto::kWorker, 12, firstStep >= 0 ? firstStep : start);
        // A scout out exploring, and a galley in the capital's waters where it has any.
        int scout = -1, boat = -1;
        // The galley goes on the capital's first water neighbour in step order.
        g.eachNeighbour(start, [&](int j) {
            if (!land(j) && boat < 0) boat = j;
        });
        // The scout goes on the first land tile in index order that is exactly two steps from the
        // capital and has no city.
        for (int i = 0; i < g.count() && scout < 0; ++i)
            if (land(i) && g.distance(start, i) == 2 && tiles.Item(i).CityID < 0) scout = i;
        if (scout >= 0) addUnit(civ, prto::kScout, 3, scout);
        if (boat >= 0) addUnit(civ, prto::kGalley, 10, boat);
    }
}

}  // namespace vorn::demo

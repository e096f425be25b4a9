/*
 * Changes the terrain, overlays, resource and rivers of a rectangle of a save's map, and supplies
 * the lookups the terrain page needs: overlay and terrain names and a tile's fields. editTerrain
 * checks the change against the effective rules and edits a copy of the map tile by tile. It then
 * redraws the pictures whose four corner base terrains changed, refusing when deep water would lie
 * beside land. Only when some tile differs does it put the copy in as one map command. Conquests
 * saves keep terrain and overlays in Part2, older saves in Part1.
 */
#include "ops/saveedit/terrain_edit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>
#include <set>

#include "ops/mapconvert/terrain_table.h"
#include "ops/saveedit/snapshot_edit.h"
#include "scenario/tile.h"

namespace vorn::saveeditor {

namespace {

// The terrain numbers that the bonus-bit clearing and the forest base rule test for.
constexpr int kGrassland = 2, kMountains = 6, kForest = 7;
// Bonus bits that belong to one terrain: they go when the tile becomes another.
constexpr int32_t kBonusGrassland = 0x1, kSnowCapped = 0x10, kPineForest = 0x20;
constexpr int32_t kWrapX = 1;  // flgMapFlags: the map wraps east to west

// Steps of the eight directions of the river bits, N first, clockwise.
constexpr int kStepX[8] = {0, 1, 2, 1, 0, -1, -2, -1};
constexpr int kStepY[8] = {-2, -1, 0, 1, 2, 1, 0, -1};

bool sameText(std::string_view a, std::string_view b) {
    // Case-insensitive; the chars go through unsigned char, as tolower requires.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string at(int32_t x, int32_t y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

bool conquestsSave(const SaveFile& save) {
    return save.version() >= kSaveC3C;
}

std::string terrainLabel(const SaveFile& save, int32_t terrain) {
    // A number outside the rules, or a record without a name, shows as "terrain n".
    const std::vector<std::string> names = terrainNames(save);
    return terrain >= 0 && size_t(terrain) < names.size() && !names[size_t(terrain)].empty()
               ? names[size_t(terrain)]
               : "terrain " + std::to_string(terrain);
}

// The tile a step away, as the game's map has it: x comes round only on a map that wraps.
SAVE_Map_Tile* neighbour(SAVE_Map& m, int32_t x, int32_t y) {
    // y never wraps. On a wrapping map an x off either edge goes to getTileAt as it stands.
    if (y < 0 || y >= m.Height()) return nullptr;
    if ((x < 0 || x >= m.Width()) && !(m.World.flgMapFlags & kWrapX)) return nullptr;
    return m.getTileAt(x, y);
}

// The base terrains of the four corners of the tile's picture (N, W, E, the tile itself), the way
// the scenario's pictures are worked out: off the map is coast.
std::array<int, 4> pictureCorners(const SAVE_Map& m, int32_t x, int32_t y, bool conquests) {
    // The corners are the tile two rows up, the ones up-left and up-right, and the tile itself.
    // The low nibble is the base terrain; a tile getTileAt does not find counts as coast.
    const int coast = mapconvert::TerrainNumbering{conquests}.coast();
    const auto base = [&](int32_t cx, int32_t cy) {
        const SAVE_Map_Tile* t = cy >= 0 ? m.getTileAt(cx, cy) : nullptr;
        return t ? (conquests ? t->Part2.Terrain : t->Part1.Terrain) & 0x0F : coast;
    };
    return {base(x, y - 2), base(x - 1, y - 1), base(x + 1, y - 1), base(x, y)};
}

bool sameTile(const SAVE_Map_Tile& a, const SAVE_Map_Tile& b) {
    // Tiles compare equal only when all four parts do; editTerrain counts changed tiles with this.
    return a.Part1 == b.Part1 && a.Part2 == b.Part2 && a.Part3 == b.Part3 && a.Part4 == b.Part4;
}

}  // namespace

TileArea TileArea::between(int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    // Orders the corners, so dragging from either end gives the same rectangle.
    return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

std::vector<int64_t> tilesIn(const SAVE_Map& map, const TileArea& a) {
    // A single tile must be a real one, else the edit is refused.
    if (a.x0 == a.x1 && a.y0 == a.y1) {
        requireTile(map, a.x0, a.y0);
        return {map.TileAt(a.x0, a.y0)};
    }
    // A rectangle must lie wholly on the map.
    if (a.x0 < 0 || a.y0 < 0 || a.x1 >= map.Width() || a.y1 >= map.Height() || a.x0 > a.x1 || a.y0 > a.y1)
        throw edit::EditRefused("the tiles from " + at(a.x0, a.y0) + " to " + at(a.x1, a.y1) +
                                " are not all on the " + std::to_string(map.Width()) + " x " +
                                std::to_string(map.Height()) + " map");
    std::vector<int64_t> out;
    for (int32_t y = a.y0; y <= a.y1; ++y)
        for (int32_t x = a.x0 + ((a.x0 + y) & 1); x <= a.x1; x += 2)
            if (isTile(map, x, y)) out.push_back(map.TileAt(x, y));
    if (out.empty())
        throw edit::EditRefused("there is no tile from " + at(a.x0, a.y0) + " to " + at(a.x1, a.y1) +
                                " (x + y must be even)");
    return out;
}

const std::vector<OverlayBit>& overlayBits() {
    // Bits 0 to 8 are kept by every save; 28 to 31 exist only in Conquests saves' wider overlay
    // field, which editTerrain checks.
    static const std::vector<OverlayBit> bits = {
        {"road", 0},      {"railroad", 1},  {"mine", 2},    {"irrigation", 3}, {"fortress", 4},
        {"hut", 5},       {"pollution", 6}, {"camp", 7},    {"crater", 8},     {"barricade", 28},
        {"airfield", 29}, {"radar", 30},    {"outpost", 31}};
    return bits;
}

std::optional<int> overlayBitNamed(std::string_view name) {
    for (const OverlayBit& b : overlayBits())
        if (sameText(name, b.name)) return b.bit;
    return std::nullopt;
}

std::vector<std::string> terrainNames(const SaveFile& save) {
    std::vector<std::string> out;
    if (const BicSection* s = save.effectiveSection(SectionId::TERR))
        for (int32_t i = 0; i < s->Count(); ++i) out.push_back(s->recordName(i));
    return out;
}

std::optional<int32_t> terrainNamed(const SaveFile& save, std::string_view name) {
    const std::vector<std::string> names = terrainNames(save);
    // Names are tried first, case-insensitively; only then a number.
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && sameText(name, names[i])) return int32_t(i);
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // A number counts only if the whole text parses and lies within the names: "3x" and "-1" give
    // nothing.
    if (!name.empty() && ec == std::errc() && end == name.data() + name.size() && n >= 0 &&
        size_t(n) < names.size())
        return n;
    return std::nullopt;
}

TileTerrain tileTerrain(const SaveFile& save, const SAVE_Map_Tile& t) {
    const bool conquests = conquestsSave(save);
    const uint8_t terrain = conquests ? t.Part2.Terrain : t.Part1.Terrain;
    // The high nibble is the real terrain and the low one the base: byte 0x72 gives terrain 7 on
    // base 2. Resource and rivers always come from Part1.
    return {terrain >> 4, terrain & 0x0F, conquests ? uint32_t(t.Part2.Overlays) : t.Part1.Overlay,
            t.Part1.Resource, t.Part1.RiverCrossings};
}

int32_t editTerrain(edit::SaveDocument& doc, const TileArea& area, const TerrainChange& change) {
    const SaveFile& save = doc.model();
    const SAVE_Map& before = save.Map();
    const bool conquests = conquestsSave(save);
    const mapconvert::TerrainNumbering numbering{conquests};
    const std::vector<int64_t> tiles = tilesIn(before, area);

    // A terrain must be within both the rules' count and the numbering's.
    const int32_t terrains = std::min(save.effectiveCount(SectionId::TERR), numbering.count());
    if (change.terrain && (*change.terrain < 0 || *change.terrain >= terrains))
        throw edit::EditRefused("terrain " + std::to_string(*change.terrain) + " is not one of the " +
                                std::to_string(terrains) + " terrains of the rules");
    const int32_t resources = save.effectiveCount(SectionId::GOOD);
    // -1 is allowed and means no resource.
    if (change.resource && (*change.resource < -1 || *change.resource >= resources))
        throw edit::EditRefused("resource " + std::to_string(*change.resource) + " is not one of the " +
                                std::to_string(resources) + " resources of the rules (-1: none)");
    const uint32_t overlays = change.overlaysOn | change.overlaysOff;
    // Only overlays above bit 7 are refused for older saves; the message names the first such
    // overlay found in the table.
    if (!conquests && (overlays & ~0xFFu))
        for (const OverlayBit& b : overlayBits())
            if (overlays & (1u << b.bit))
                throw edit::EditRefused(std::string("the overlay \"") + b.name +
                                        "\" is kept by Conquests saves only; this save is older");

    // The edit works on a copy; any refusal below leaves the document untouched.
    auto after = std::make_shared<SAVE_Map>(before);
    SAVE_Map& m = *after;
    std::set<int64_t> baseChanged;
    for (const int64_t i : tiles) {
        SAVE_Map_Tile& t = m.Tiles[size_t(i)];
        const int32_t x = m.TileX(i), y = m.TileY(i);
        if (change.terrain) {
            uint8_t& byte = conquests ? t.Part2.Terrain : t.Part1.Terrain;
            const int real = byte >> 4, base = byte & 0x0F;
            const int to = *change.terrain;
            // A rectangle over the shore takes a land terrain on its land tiles, a water one on its water.
            const bool otherKind = numbering.isWater(real) != numbering.isWater(to);
            // The same terrain leaves the byte and bonuses alone. One tile of the other kind is
            // refused, while in a larger rectangle such tiles are skipped.
            if (to != real && !(otherKind && tiles.size() > 1)) {
                if (otherKind)
                    throw edit::EditRefused(
                        at(x, y) + ": " + terrainLabel(save, real) + " cannot become " +
                        terrainLabel(save, to) +
                        ": land and water change only with their continents (import a map for that)");
                // Forest over base 1 to 3 keeps that base; every other change takes the
                // numbering's base for the new terrain.
                const bool keepsBase = to == kForest && base >= 1 && base <= 3;
                const int newBase = keepsBase ? base : numbering.baseOf(to);
                byte = uint8_t(to << 4 | newBase);
                // Only a changed base needs pictures redrawn.
                if (newBase != base) baseChanged.insert(i);
                int32_t gone = 0;
                // Turning a tile into forest clears bits 0x1 and 0x10 and keeps 0x20, the pine
                // bit.
                if (to != kGrassland) gone |= kBonusGrassland;
                if (to != kMountains) gone |= kSnowCapped;
                if (to != kForest) gone |= kPineForest;
                if (conquests)
                    t.Part2.Bonuses &= ~gone;
                else
                    t.Part1.Bonuses = uint8_t(t.Part1.Bonuses & ~gone);
            }
        }
        if (overlays) {
            // Every overlay lies on land: a rectangle over the shore puts them on its land tiles.
            const bool water = numbering.isWater((conquests ? t.Part2.Terrain : t.Part1.Terrain) >> 4);
            // Water tiles take no new overlays but still lose the ones switched off.
            const uint32_t on = water ? 0 : change.overlaysOn;
            if (water && change.overlaysOn && tiles.size() == 1)
                throw edit::EditRefused(at(x, y) + " is water; overlays lie on land only");
            if (conquests)
                t.Part2.Overlays = int32_t((uint32_t(t.Part2.Overlays) & ~change.overlaysOff) | on);
            else
                t.Part1.Overlay = uint8_t((t.Part1.Overlay & ~change.overlaysOff) | on);
        }
        // ResourceOccurence stays in step: changing resource 3 to 5 takes one from entry 3 and
        // adds one to entry 5; -1 or an index past the list counts nowhere.
        if (change.resource && *change.resource != t.Part1.Resource) {
            const auto count = [&](int32_t resource, int32_t by) {
                if (resource >= 0 && size_t(resource) < m.ResourceOccurence.size())
                    m.ResourceOccurence[size_t(resource)] += by;
            };
            count(t.Part1.Resource, -1);
            count(*change.resource, 1);
            t.Part1.Resource = *change.resource;
        }
        // Each river bit changed on a tile changes the opposite bit on the neighbour: E (bit 2) at
        // (x, y) also sets W (bit 6) at (x + 2, y).
        for (int d = 0; d < 8; ++d) {
            const uint8_t bit = uint8_t(1u << d);
            if (!((change.riversOn | change.riversOff) & bit)) continue;
            const bool on = change.riversOn & bit;
            const auto put = [on](SAVE_Map_Tile& tile, uint8_t b) {
                tile.Part1.RiverCrossings =
                    uint8_t(on ? tile.Part1.RiverCrossings | b : tile.Part1.RiverCrossings & ~b);
            };
            put(t, bit);
            // A neighbour off a non-wrapping map is skipped.
            if (SAVE_Map_Tile* other = neighbour(m, x + kStepX[d], y + kStepY[d]))
                put(*other, uint8_t(1u << ((d + 4) % 8)));
        }
    }

    // A tile's base terrain is a corner of four pictures: its own, the one two rows down and the two
    // below left and right. Those whose corners changed are drawn from the fitting file again.
    std::set<int64_t> pictures;
    for (const int64_t i : baseChanged) {
        const int32_t x = m.TileX(i), y = m.TileY(i);
        const std::pair<int32_t, int32_t> shown[] = {{x, y}, {x, y + 2}, {x + 1, y + 1}, {x - 1, y + 1}};
        for (const auto& [px, py] : shown)
            if (py < m.Height())
                if (const SAVE_Map_Tile* t = m.getTileAt(px, py)) pictures.insert(t - m.Tiles.data());
    }
    for (const int64_t i : pictures) {
        const int32_t x = m.TileX(i), y = m.TileY(i);
        const std::array<int, 4> corners = pictureCorners(m, x, y, conquests);
        // A picture whose corners match the map before the edit keeps its file and image.
        if (corners == pictureCorners(before, x, y, conquests)) continue;
        SAVE_Map_Tile& t = m.Tiles[size_t(i)];
        // A fitting picture replaces the tile's file and image.
        if (const std::optional<TilePicture> p = tilePicture(corners, conquests, t.Part1.File)) {
            t.Part1.File = p->file;
            t.Part1.image = p->image;
            continue;
        }
        // Only coast lies beside land: no terrain file draws sea or ocean next to it. Other mixes no
        // file holds (tundra beside desert) keep their picture, as the scenario's do.
        const auto deepWater = [&](int b) { return numbering.isWater(b) && b != numbering.coast(); };
        // The refusal comes before applyEdit, so the save keeps its map.
        if (std::any_of(corners.begin(), corners.end(), deepWater) &&
            std::any_of(corners.begin(), corners.end(), [&](int b) { return !numbering.isWater(b); }))
            throw edit::EditRefused("the tiles around " + at(x, y) +
                                    " would have sea or ocean beside land; only coast lies next to land");
    }

    // Compares the whole map, since river bits and pictures reach tiles outside the rectangle.
    int32_t changed = 0;
    for (size_t i = 0; i < m.Tiles.size(); ++i)
        if (!sameTile(m.Tiles[i], before.Tiles[i])) ++changed;
    // When nothing differs, no command is made and the document is untouched.
    if (changed == 0) return 0;
    // The lambda captures only a pointer to the copy; the snapshot command itself keeps the map as
    // it was before and after.
    applyEdit(doc, "Terrain", kPartMap, [after](SaveFile& s) { s.Map() = *after; });
    return changed;
}

}  // namespace vorn::saveeditor

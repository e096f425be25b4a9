/*
 * Reads the map of a scenario or a saved game into a MapSource. A MapSource is a flat vector of
 * MapCell, one for each tile with x + y even. fromScenario and fromSave both build an empty map of
 * the header's size through the constructor, which checks that size. They then fill cells in file
 * order from the tile records, converting terrain bytes, overlay bits and resources, and finally
 * place starting locations, units and cities by their coordinates through cellAt. Scenario owners
 * are coloured by ScenarioOwners; save owners by the save's player records, and a save can also
 * set each cell's sight for one player slot.
 */
#include "mapimage/map_source.h"

#include <stdexcept>
#include <utility>

#include "savegame/save_file.h"
#include "scenario/bic2.h"

namespace vorn::mapimage {
namespace {

// Overlay and bonus bits shared by scenario and save tiles.
constexpr int32_t kOverlayRoad = 0x01;
constexpr int32_t kOverlayRailroad = 0x02;
constexpr int32_t kOverlayHut = 0x20;
constexpr int32_t kBonusStart = 0x08;

// Owner types of placed cities, units and starting locations.
constexpr int32_t kOwnerBarbarians = 1;
constexpr int32_t kOwnerCiv = 2;
constexpr int32_t kOwnerPlayer = 3;

// The remainder lies in 0 to m - 1 even for negative v: floorMod(-1, 32) is 31 where -1 % 32 is
// -1. m must be positive.
int floorMod(int v, int m) {
    const int r = v % m;
    return r < 0 ? r + m : r;
}

// Folds any number into the game's 32 colours, so 33 gives 1 and -1 gives 31; a damaged value
// never turns into kNoOwner or kNeutralOwner.
uint8_t colourNumber(int32_t colour) {
    return uint8_t(floorMod(colour, 32));
}

// The real terrain of a terrain byte: the high nibble. Files before Conquests had no marsh and
// volcano, so their coast, sea and ocean move up two places.
uint8_t terrainOf(int t, bool conquests) {
    // An old file's 9 becomes 11, the first water in Conquests numbering. Any result of 14 or
    // more, such as an old 12, becomes kNoTerrain.
    if (!conquests && t >= 9) t += 2;
    return t < kTerrainCount ? uint8_t(t) : kNoTerrain;
}
uint8_t realTerrain(uint8_t terrainByte, bool conquests) {
    return terrainOf(terrainByte >> 4, conquests);
}
uint8_t baseTerrain(uint8_t terrainByte, bool conquests) {
    return terrainOf(terrainByte & 0x0F, conquests);
}

// Throws before any cell is allocated, so a MapSource never exists with a size these checks
// refuse.
void checkSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("the map has no size (" + std::to_string(width) + " x " +
                                    std::to_string(height) + ")");
    if (width > kMaxMapSide || height > kMaxMapSide)
        throw std::invalid_argument("the map of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " is larger than " + std::to_string(kMaxMapSide) + " on a side");
    // Each row holds width / 2 cells, one for every other x, so an odd width has no whole number
    // of cells to a row.
    if (width % 2 != 0)
        throw std::invalid_argument("the map's width " + std::to_string(width) +
                                    " is odd; its rows cannot be laid out");
}

// Returns nullptr for a null document, a missing section or one that reports itself invalid, so
// callers test one pointer. The cast relies on the section id matching C.
template <class C>
const C* validSection(const BIC2* scenario, SectionId id) {
    if (!scenario) return nullptr;
    const auto* s = static_cast<const C*>(scenario->section(id));
    return s && s->isValid() ? s : nullptr;
}

// The scenario's own section when it has one, else the rules'.
template <class C>
const C* ownOrRules(const BIC2& scenario, const BIC2* rules, SectionId id) {
    const C* own = validSection<C>(&scenario, id);
    // An own section that is present but empty counts as absent, so a map-only file falls back to
    // the rules. The result is nullptr when neither is usable.
    return own && own->Count() > 0 ? own : validSection<C>(rules, id);
}

ResourceKind resourceKind(const BIC_Good* goods, int32_t resource) {
    // Negative means no resource; a number past the GOOD records, or no records at all, still
    // shows as Bonus rather than vanishing.
    if (resource < 0) return ResourceKind::None;
    if (!goods || resource >= goods->Count()) return ResourceKind::Bonus;
    switch (goods->Item(resource).ResourceType) {
        case 1:
            return ResourceKind::Luxury;
        case 2:
            return ResourceKind::Strategic;
        default:
            return ResourceKind::Bonus;
    }
}

// Only road, railroad and hut bits are carried over; every other overlay bit of the file is
// dropped.
uint8_t marksOf(int32_t overlays) {
    uint8_t m = 0;
    if (overlays & kOverlayRoad) m |= kMarkRoad;
    if (overlays & kOverlayRailroad) m |= kMarkRailroad;
    if (overlays & kOverlayHut) m |= kMarkHut;
    return m;
}

// Colours of the owners of a scenario's placed objects.
class ScenarioOwners {
public:
    // Races may come from the rules, but players only from the scenario's own LEAD section.
    ScenarioOwners(const BIC2& scenario, const BIC2* rules)
        : races_(ownOrRules<BIC_Race>(scenario, rules, SectionId::RACE)),
          players_(validSection<BIC_Player>(&scenario, SectionId::LEAD)) {}

    // Always yields a colour number 0 to 31 or kNeutralOwner: unknown owner types, indices out of
    // range and missing sections all end neutral.
    uint8_t colour(int32_t ownerType, int32_t owner) const {
        switch (ownerType) {
            case kOwnerBarbarians:
                // The barbarians are the first civilization of the rules.
                return civColour(0);
            case kOwnerCiv:
                return civColour(owner);
            case kOwnerPlayer:
                if (players_ && owner >= 0 && owner < players_->Count()) {
                    const BIC_PlayerStructure& p = players_->Item(owner);
                    // A player's own colour counts only with custom civilization data, as its
                    // leader name does.
                    if (p.UseCustomCivData) return colourNumber(p.Color);
                    return civColour(p.Civ);
                }
                return kNeutralOwner;
            default:
                return kNeutralOwner;
        }
    }

private:
    // Shared by barbarians, civilizations and players without custom data; kNeutralOwner when the
    // race is out of range or there are no races.
    uint8_t civColour(int32_t race) const {
        if (races_ && race >= 0 && race < races_->Count())
            return colourNumber(races_->Item(race).DefaultColor);
        return kNeutralOwner;
    }

    const BIC_Race* races_;
    const BIC_Player* players_;
};

}  // namespace

MapSource::MapSource(int width, int height, bool wrapX, bool wrapY)
    : width_(width), height_(height), wrapX_(wrapX), wrapY_(wrapY && height % 2 == 0) {
    checkSize(width, height);
    // One cell per even-parity tile: a 100 x 50 map holds 50 x 50 = 2500 cells.
    cells_.assign(size_t(width / 2) * size_t(height), MapCell{});
}

// On a map 100 wide that wraps on x, (-2, 4) folds to (98, 4) and lands at index 4 * 50 + 49 =
// 249; (-1, 4) folds to (99, 4), whose odd sum gives nullptr.
const MapCell* MapSource::cellAt(int x, int y) const {
    if (wrapX_)
        x = floorMod(x, width_);
    else if (x < 0 || x >= width_)
        return nullptr;
    if (wrapY_)
        y = floorMod(y, height_);
    else if (y < 0 || y >= height_)
        return nullptr;
    if ((x + y) & 1) return nullptr;
    return &cells_[size_t(y) * size_t(width_ / 2) + size_t(x / 2)];
}

// Throws when WMAP is missing, invalid or empty, or TILE is missing or invalid; only the first
// WMAP record is read.
MapSource MapSource::fromScenario(const BIC2& scenario, const BIC2* rules) {
    const auto* wmap = validSection<BIC_WorldMap>(&scenario, SectionId::WMAP);
    const auto* tiles = validSection<BIC_Tile>(&scenario, SectionId::TILE);
    if (!wmap || wmap->Count() == 0 || !tiles) throw std::invalid_argument("the scenario has no map");
    const BIC_WorldMapStructure& header = wmap->Item(0);
    MapSource m(header.Width, header.Height, header.flgMapFlags & kWrapXFlag,
                header.flgMapFlags & kWrapYFlag);

    // Chooses both the tile fields read below and whether terrainOf shifts the waters.
    const bool conquests = scenario.formatVersion() >= kV12_00;
    const auto* goods = ownOrRules<BIC_Good>(scenario, rules, SectionId::GOOD);
    // A damaged map may hold fewer tiles than its size; the missing ones stay without terrain.
    const size_t count = std::min(m.cells_.size(), size_t(tiles->Count()));
    // Tile i fills cell i, so the file's tile order must match the y * width / 2 + x / 2 layout.
    for (size_t i = 0; i < count; ++i) {
        const BIC_TileStructure& t = tiles->Item(int32_t(i));
        MapCell& c = m.cells_[i];
        c.terrain = realTerrain(conquests ? t.ConquestsTerrain : t.Terrain, conquests);
        c.base = baseTerrain(conquests ? t.ConquestsTerrain : t.Terrain, conquests);
        c.image = t.image;
        c.sheet = t.File;
        c.rivers = t.RiverCrossings;
        c.marks = marksOf(conquests ? t.C3COverlays : t.Overlays);
        c.resource = resourceKind(goods, t.Resource);
        // The bonus bit alone gives a neutral start; SLOC records placed below overwrite it with
        // an owner colour.
        if ((conquests ? t.C3CBonuses : t.Bonuses) & kBonusStart) c.start = kNeutralOwner;
    }

    // Objects go through cellAt, so off-map and odd-parity positions are skipped and out-of-range
    // positions on a wrapping axis fold in. A later object on the same tile overwrites an earlier
    // one's colour.
    const ScenarioOwners owners(scenario, rules);
    if (const auto* slocs = validSection<BIC_StartingLocation>(&scenario, SectionId::SLOC))
        for (const BIC_StartingLocationStructure& s : slocs->items())
            if (MapCell* c = m.cellAt(s.X, s.Y)) c->start = owners.colour(s.OwnerType, s.Starter);
    if (const auto* units = validSection<BIC_Unit>(&scenario, SectionId::UNIT))
        for (const BIC_UnitStructure& u : units->items())
            if (MapCell* c = m.cellAt(u.X, u.Y)) c->unit = owners.colour(u.OwnerType, u.Owner);
    if (const auto* cities = validSection<BIC_City>(&scenario, SectionId::CITY))
        for (const BIC_CityStructure& city : cities->items())
            if (MapCell* c = m.cellAt(city.X, city.Y)) c->city = owners.colour(city.OwnerType, city.Owner);
    return m;
}

MapSource MapSource::fromSave(const SaveFile& save, int player) {
    const SAVE_Map& map = save.Map();
    if (!map.wasRead()) throw std::invalid_argument("the saved game's map was not read");
    const SaveObjects objects = save.objects();
    // -1 means no fog of war. A slot in range is refused as unused only when the save's player
    // records were read; without them any slot 0 to 31 passes.
    if (player != -1) {
        if (player < 0 || player > 31)
            throw std::invalid_argument("player " + std::to_string(player) + " is not a slot from 0 to 31");
        if (objects.players &&
            (size_t(player) >= objects.players->size() || (*objects.players)[size_t(player)].RaceID < 0))
            throw std::invalid_argument("player slot " + std::to_string(player) + " is not in use");
    }
    MapSource m(map.Width(), map.Height(), map.World.flgMapFlags & kWrapXFlag,
                map.World.flgMapFlags & kWrapYFlag);

    // Conquests saves keep terrain, overlays and bonuses in the second tile part.
    const bool conquests = save.version() >= kSaveC3C;
    const auto* goods = save.effective<BIC_Good>(SectionId::GOOD);
    // With no player the bit is zero and every cell keeps its default sight, Visible.
    const uint32_t bit = player >= 0 ? uint32_t(1) << player : 0;
    const size_t count = std::min(m.cells_.size(), map.Tiles.size());
    for (size_t i = 0; i < count; ++i) {
        const SAVE_Map_Tile& t = map.Tiles[i];
        MapCell& c = m.cells_[i];
        c.terrain = realTerrain(conquests ? t.Part2.Terrain : t.Part1.Terrain, conquests);
        c.base = baseTerrain(conquests ? t.Part2.Terrain : t.Part1.Terrain, conquests);
        c.image = t.Part1.image;
        c.sheet = t.Part1.File;
        c.rivers = t.Part1.RiverCrossings;
        c.marks = marksOf(conquests ? t.Part2.Overlays : t.Part1.Overlay);
        c.resource = resourceKind(goods, t.Part1.Resource);
        if ((conquests ? t.Part2.Bonuses : t.Part1.Bonuses) & kBonusStart) c.start = kNeutralOwner;
        if (bit) {
            // Seen by units, reconnaissance or cities gives Visible; otherwise the known mask
            // decides Known or Unknown.
            const uint32_t seen = uint32_t(t.SeenByUnitsMask() | t.SeenByRecconMask() | t.SeenByCitiesMask());
            c.sight = seen & bit                        ? Sight::Visible
                      : uint32_t(t.KnownByMask()) & bit ? Sight::Known
                                                        : Sight::Unknown;
        }
    }

    // A slot's colour; the slot number itself when the players were kept as bytes.
    auto colour = [&](int32_t slot) -> uint8_t {
        // Without player records the owner number is taken as the colour itself, folded into 0 to
        // 31.
        if (!objects.players) return colourNumber(slot);
        if (slot < 0 || size_t(slot) >= objects.players->size()) return kNeutralOwner;
        return colourNumber((*objects.players)[size_t(slot)].Color);
    };
    if (objects.units)
        for (const SaveUnitInfo& u : *objects.units)
            if (MapCell* c = m.cellAt(u.X, u.Y)) c->unit = colour(u.OwnerID);
    if (objects.cities)
        for (const SaveCityInfo& city : *objects.cities)
            if (MapCell* c = m.cellAt(city.X, city.Y)) c->city = colour(city.Owner);
    return m;
}

}  // namespace vorn::mapimage

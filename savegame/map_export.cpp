// The map of a save as a scenario of its own.
#include <algorithm>

#include "savegame/map.h"
#include "savegame/save_file.h"
#include "scenario/game_defaults.h"
#include "scenario/prto.h"
#include "scenario/rule.h"

namespace vorn {
namespace {

// The game's own caps (towns up to 6, cities up to 12) for rules without a RULE record.
constexpr std::array<int32_t, 2> kStandardPopCap = {6, 12};

int32_t lowestBit(int32_t mask) {
    for (int32_t b = 0; b < 32; ++b)
        if ((uint32_t(mask) >> b) & 1u) return b;
    return 0;
}

}  // namespace

// A city's border reaches further at each of these culture totals, as the game expands it; a
// scenario city starts with the level its culture has earned.
int32_t borderLevelFor(int32_t culture) {
    int32_t level = 0;
    for (int32_t threshold : kBorderLevelCulture)
        if (culture >= threshold) ++level;
    return level;
}

// A town grows into a city above the rules' first population cap and into a metropolis above the
// second; a cap of 0 or less is not set and leaves the city at the level below.
int32_t cityLevelFor(int32_t size, const std::array<int32_t, 2>& cap) {
    if (cap[0] <= 0 || size <= cap[0]) return 0;
    if (cap[1] <= 0 || size <= cap[1]) return 1;
    return 2;
}

BIC_TileStructure SAVE_Map_Tile::getBICtile(int32_t overlayMask, int32_t bonusMask, bool withBorder) const {
    BIC_TileStructure t;
    t.RiverCrossings = Part1.RiverCrossings;
    t.Border = withBorder ? Part1.Border : 0;
    t.Resource = Part1.Resource;
    t.image = Part1.image;
    t.File = Part1.File;
    t.TILEUnknown1 = Part1.SAVTileUnknown2;
    t.Overlays = uint8_t(Part1.Overlay & overlayMask);
    t.Terrain = Part1.Terrain;
    t.Bonuses = uint8_t(Part1.Bonuses & bonusMask);
    t.RiverData = Part1.RiverData;
    t.BarbarianTribeID = Part1.BarbarianTribeID;
    t.CityID = -1;
    t.CLNYID = -1;
    t.CONTID = Part1.CONTID;
    t.TILEUnknown4 = Part1.SAVTILEUnknown5;
    t.VictoryPoint = -1;
    t.Ruin = 0;
    t.C3COverlays = Part2.Overlays & overlayMask;
    t.TILEUnknown5 = Part2.Unknown1;
    t.ConquestsTerrain = Part2.Terrain;
    t.TILEUnknown6 = Part2.Unknown2;
    t.FOW = 0;
    t.C3CBonuses = Part2.Bonuses & bonusMask;
    t.TILEUnknown8 = 0;
    return t;
}

BIC_ContinentStructure SAVE_Map_Continent::getBICContinent() const {
    BIC_ContinentStructure c;
    c.Class = Class;
    c.Size = Size;
    return c;
}

BIC_CityStructure getBICCity(const SaveCityInfo& city, bool isCapital, int32_t buildingCount,
                             const std::array<int32_t, 2>& cityLevelPopCap) {
    BIC_CityStructure c;
    c.Name = city.Name;
    c.Owner = city.Owner;
    c.X = city.X;
    c.Y = city.Y;
    c.OwnerType = 3;
    c.AutoName = 0;
    c.Culture = city.OwnerCulture;
    c.Size = city.Size;
    c.IsCapital = isCapital ? 1 : 0;
    for (int32_t b = 0; b < buildingCount; ++b)
        if (city.hasBuilding(b)) c.Building.push_back(b);
    c.NumberOfBuildings = int32_t(c.Building.size());
    c.BorderLevel = borderLevelFor(city.OwnerCulture);
    c.CityLevel = cityLevelFor(city.Size, cityLevelPopCap);
    return c;
}

BIC_ColonyStructure getBICColony(const SaveSiteInfo& site, int32_t impType) {
    BIC_ColonyStructure c;
    c.OwnerType = 3;
    c.Owner = site.ControllingLeadID;
    c.X = site.X;
    c.Y = site.Y;
    c.ImpType = impType;
    return c;
}

std::unique_ptr<BIC2> SAVE_Map::ExportBIC(bool withRules, int32_t overlayMask, int32_t bonusMask, bool cities,
                                          bool colonies, bool airbases, bool radarTowers, bool outposts,
                                          bool victoryLocations, bool players, bool units) const {
    MapExportOptions o;
    o.withRules = withRules;
    o.overlayMask = overlayMask;
    o.bonusMask = bonusMask;
    o.cities = cities;
    o.colonies = colonies;
    o.airbases = airbases;
    o.radarTowers = radarTowers;
    o.outposts = outposts;
    o.victoryLocations = victoryLocations;
    o.players = players;
    o.units = units;
    return ExportBIC(o);
}

std::unique_ptr<BIC2> SAVE_Map::ExportBIC(const MapExportOptions& options) const {
    return ExportBIC(options, Parent->objects());
}

std::unique_ptr<BIC2> SAVE_Map::ExportBIC(const MapExportOptions& o, const SaveObjects& objects) const {
    const SaveFile& save = *Parent;
    Diagnostics& diag = save.diag();
    // Read-only use of the save's scenario through accessors that are not const.
    BIC2& own = const_cast<BIC2&>(save.BICRules());
    auto out = std::make_unique<BIC2>();

    // 1. The scenario starts as the save's rules, or as their version record alone.
    if (o.withRules) {
        StreamBuffer copy;
        own.serialize(copy, diag);
        StreamBuffer back;
        back.setBuffer(copy.takeBuffer());
        out->deserialize(back, diag);
    } else if (own.Version().Count() > 0) {
        out->Version().Add(own.Version().Item(0));
    }
    const std::shared_ptr<BIC2>& defaults = save.DefaultBICRules();
    std::string magic = defaults ? defaults->header.StringValue() : own.header.StringValue();
    if (magic != "BIC " && magic != "BICX" && magic != "BICQ") magic = "BICQ";
    out->header.setStringValue(magic);

    // 2. World map.
    out->WMAPS().clear();
    out->WMAPS().Add(World.GetBicWMAP(save.effectiveCount(SectionId::GOOD), ResourceOccurence));

    // 3. Starting locations (filled from the tiles) and continents.
    out->SLOCS().clear();
    out->conts().clear();
    for (const SAVE_Map_Continent& c : Continents) out->conts().Add(c.getBICContinent());

    // 4. Tiles; a starting-location mark on a tile makes a starting location.
    out->TILES().clear();
    out->TILES().items().reserve(Tiles.size());
    for (size_t i = 0; i < Tiles.size(); ++i) {
        BIC_TileStructure t = Tiles[i].getBICtile(o.overlayMask, o.bonusMask, o.cities);
        if ((t.Bonuses & 8) || (t.C3CBonuses & 8)) {
            BIC_StartingLocationStructure start;
            start.OwnerType = 0;
            start.Starter = 0;
            start.X = TileX(int64_t(i));
            start.Y = TileY(int64_t(i));
            out->SLOCS().Add(start);
        }
        out->TILES().Add(std::move(t));
    }
    auto tileAt = [&](int32_t x, int32_t y) -> BIC_TileStructure* {
        int64_t i = TileAt(x, y);
        return i >= 0 && i < out->TILES().Count() ? &out->TILES().Item(int32_t(i)) : nullptr;
    };

    // 5. World characteristics.
    out->WCHRS().clear();
    BIC_WorldCharacteristicsStructure characteristics = World.Characteristics;
    characteristics.surplus = World.Extra3.Surplus.vector();
    out->WCHRS().Add(std::move(characteristics));

    // 6. Scenario properties, with the rules of the game being played.
    if (own.GAMES().isValid() && own.GAMES().Count() > 0) {
        BIC_GameStructure game = own.GAMES().Item(0);
        game.Rules = save.Game().RulesMask;
        out->GAMES().clear();
        out->GAMES().Add(std::move(game));
    }
    addStandardSections(*out);

    // 7. Cities.
    if (o.cities && objects.cities) {
        std::array<int32_t, 2> popCap = kStandardPopCap;
        if (const auto* rules = save.effective<BIC_Rules>(SectionId::RULE); rules && rules->Count() > 0)
            popCap = rules->Item(0).CityLevelPopCap;
        const int32_t buildings = save.effectiveCount(SectionId::BLDG);
        out->CITIES().clear();
        for (const SaveCityInfo& city : *objects.cities) {
            bool capital = false;
            if (objects.players && city.Owner >= 0 && size_t(city.Owner) < objects.players->size())
                capital = (*objects.players)[size_t(city.Owner)].CapitalCity == city.ID;
            const int32_t index = out->CITIES().Count();
            out->CITIES().Add(getBICCity(city, capital, buildings, popCap));
            if (BIC_TileStructure* t = tileAt(city.X, city.Y)) t->CityID = int16_t(index);
        }
    }

    // 8. Colonies; airbases, radar towers and outposts join them.
    auto addSites = [&](const std::optional<std::vector<SaveSiteInfo>>& sites, int32_t impType) {
        if (!sites) return;
        for (const SaveSiteInfo& site : *sites) {
            const int32_t index = out->CLNYS().Count();
            out->CLNYS().Add(getBICColony(site, impType));
            if (BIC_TileStructure* t = tileAt(site.X, site.Y)) t->CLNYID = int16_t(index);
        }
    };
    if (o.colonies && objects.colonies) {
        out->CLNYS().clear();
        addSites(objects.colonies, 0);
    }
    if (o.airbases) addSites(objects.airbases, 1);
    if (o.radarTowers) addSites(objects.radarTowers, 2);
    if (o.outposts) addSites(objects.outposts, 3);

    // 9. Victory locations.
    if (o.victoryLocations && objects.victoryLocations)
        for (const SaveSiteInfo& v : *objects.victoryLocations)
            if (BIC_TileStructure* t = tileAt(v.X, v.Y)) t->VictoryPoint = 0;

    // 10. Players, one per civilization of the map.
    if (o.players && objects.players) {
        out->LEADS().clear();
        const int32_t civs =
            std::min<int64_t>(out->WMAPS().Item(0).NumCivs, int64_t(objects.players->size()));
        for (int32_t i = 0; i < civs; ++i) {
            const SavePlayerInfo& p = (*objects.players)[size_t(i)];
            BIC_PlayerStructure lead;
            lead.LeaderName = p.LeaderName;
            lead.Civ = p.RaceID;
            lead.Color = p.Color;
            lead.Difficulty = p.Difficulty;
            lead.Government = p.Government;
            lead.InitEra = p.Era;
            lead.StartCash = p.Gold;
            lead.NumStartTech = 0;
            if (o.units) lead.NumStartUnits = 0;
            lead.UseCustomCivData = 1;
            out->LEADS().Add(std::move(lead));
        }
    }

    // 11. Units, each as the primary prototype of its unit with the strategy it was built for.
    if (o.units && objects.units) {
        const auto* prototypes = save.effective<BIC_Prototype>(SectionId::PRTO);
        const int32_t count = prototypes ? prototypes->Count() : 0;
        out->Units().clear();
        for (const SaveUnitInfo& u : *objects.units) {
            int32_t p = u.PrototypeID;
            int32_t strategy = 0;
            if (p >= 0 && p < count) {
                strategy = lowestBit(prototypes->Item(p).AIstrat);
                // SameAs chains are short; the bound keeps a looping chain from hanging the export.
                for (int32_t steps = 0; steps < count; ++steps) {
                    int32_t next = prototypes->Item(p).SameAs;
                    if (next < 0 || next >= count) break;
                    p = next;
                }
            }
            BIC_UnitStructure unit;
            unit.PRTOID = p;
            unit.AIStrategy = strategy;
            unit.ExpLevel = u.ExperienceID;
            unit.Owner = u.OwnerID;
            unit.OwnerType = 3;
            unit.UNITUnknown1 = 1;
            unit.X = u.X;
            unit.Y = u.Y;
            out->Units().Add(std::move(unit));
        }
    }
    return out;
}

}  // namespace vorn

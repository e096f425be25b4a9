#include "scenario/check.h"

#include <string>

#include "scenario/bic2.h"

namespace vorn {
namespace {

void checkStrategyEntries(const BIC_Prototype& units, std::vector<Finding>& out) {
    int32_t firstStrategy = -1;
    for (int32_t i = 0; i < units.Count(); ++i) {
        const int32_t sameAs = units.Item(i).SameAs;
        if (sameAs == -1) {
            if (firstStrategy != -1)
                out.push_back(
                    {"PRTO", i, "SameAs",
                     "a primary entry after the strategy entry PRTO[" + std::to_string(firstStrategy) + "]"});
            continue;
        }
        if (firstStrategy == -1) firstStrategy = i;
        // An index past the end is the reference check's finding.
        if (sameAs >= 0 && sameAs < units.Count() && units.Item(sameAs).SameAs != -1)
            out.push_back({"PRTO", i, "SameAs",
                           "names PRTO[" + std::to_string(sameAs) + "], which is a strategy entry itself"});
    }
}

void checkMap(const BIC2& scenario, std::vector<Finding>& out) {
    BIC2& s = const_cast<BIC2&>(scenario);  // the collections' accessors are not const; nothing changes
    const BIC_Tile& tiles = s.TILES();
    if (!s.WMAPS().isValid() || s.WMAPS().Count() == 0 || !tiles.isValid()) return;
    const BIC_WorldMapStructure& map = s.WMAPS().Item(0);
    const int64_t expected = int64_t(map.Width) * map.Height / 2;
    if (tiles.Count() != expected) {
        out.push_back({"TILE", -1, "",
                       "holds " + std::to_string(tiles.Count()) + " tiles, the map of " +
                           std::to_string(map.Width) + " x " + std::to_string(map.Height) + " has " +
                           std::to_string(expected)});
        return;  // the positions below would mean nothing
    }

    const BIC_Continent& conts = s.conts();
    if (conts.isValid()) {
        std::vector<int64_t> sizes(size_t(conts.Count()), 0);
        for (const BIC_TileStructure& t : tiles.items())
            if (t.CONTID >= 0 && t.CONTID < conts.Count()) ++sizes[size_t(t.CONTID)];
        int32_t land = 0;
        for (int32_t i = 0; i < conts.Count(); ++i) {
            const BIC_ContinentStructure& c = conts.Item(i);
            if (c.Class == 1) ++land;
            if (c.Size != sizes[size_t(i)])
                out.push_back({"CONT", i, "Size",
                               "says " + std::to_string(c.Size) + " tiles, " +
                                   std::to_string(sizes[size_t(i)]) + " tiles name it"});
        }
        if (map.numCONT != land)
            out.push_back({"WMAP", 0, "numCONT",
                           "says " + std::to_string(map.numCONT) + ", the map has " + std::to_string(land) +
                               " land continents"});
    }

    // A city (colony) stands on the tile that names it, and a tile names only what stands on it.
    auto placed = [&](const char* tag, const auto& places, auto tileField, const char* field) {
        if (!places.isValid()) return;
        for (int32_t i = 0; i < places.Count(); ++i) {
            const auto& p = places.Item(i);
            const int32_t at = tiles.GetTileID(p.X, p.Y);
            if ((p.X + p.Y) % 2 != 0 || p.Y < 0 || p.Y >= map.Height || at < 0 || at >= tiles.Count()) {
                out.push_back({tag, i, "X",
                               "stands at (" + std::to_string(p.X) + ", " + std::to_string(p.Y) +
                                   "), which is no tile of the map"});
                continue;
            }
            if (tiles.Item(at).*tileField != i)
                out.push_back({"TILE", at, field,
                               "names " + std::to_string(tiles.Item(at).*tileField) + " but " + tag + "[" +
                                   std::to_string(i) + "] stands there"});
        }
        for (int32_t at = 0; at < tiles.Count(); ++at) {
            const int32_t i = tiles.Item(at).*tileField;
            if (i < 0 || i >= places.Count()) continue;
            const auto& p = places.Item(i);
            if (tiles.GetTileID(p.X, p.Y) != at)
                out.push_back(
                    {"TILE", at, field,
                     std::string("names ") + tag + "[" + std::to_string(i) + "], which stands elsewhere"});
        }
    };
    placed("CITY", s.CITIES(), &BIC_TileStructure::CityID, "CityID");
    placed("CLNY", s.CLNYS(), &BIC_TileStructure::CLNYID, "CLNYID");
}

}  // namespace

std::vector<Finding> checkScenario(const BIC2& scenario) {
    std::vector<Finding> out = checkReferences(scenario.editScope());
    BIC2& s = const_cast<BIC2&>(scenario);
    if (s.PRTOS().isValid() && scenario.formatVersion() >= kV3_00) checkStrategyEntries(s.PRTOS(), out);
    checkMap(scenario, out);
    return out;
}

}  // namespace vorn

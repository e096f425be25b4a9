/*
 * Gathers the figures the copy tool reports for a map and turns them into text. mapStatistics
 * reads the continent, world map and tile sections each on its own, so a missing or invalid
 * section leaves only its own figures at zero. resourceListText joins the per-resource entries,
 * and mapStatisticsText fills the placeholders of a message from the finished MapStatistics.
 */
#include "ops/copy/map_statistics.h"

#include "ops/copy/map_operations.h"

namespace vorn {

MapStatistics mapStatistics(const BIC2& scenario, const BIC2* defaultRules) {
    MapStatistics stats;
    const BicSection* cont = scenario.section(SectionId::CONT);
    if (cont && cont->isValid()) {
        for (const BIC_ContinentStructure& c : static_cast<const BIC_Continent*>(cont)->items()) {
            // Continents of any Class other than 0 or 1 count as neither land nor water, so
            // allTiles leaves them out.
            if (c.Class == 1)
                stats.landTiles += c.Size;
            else if (c.Class == 0)
                stats.waterTiles += c.Size;
        }
    }
    const BicSection* wmap = scenario.section(SectionId::WMAP);
    if (wmap && wmap->isValid() && wmap->Count() > 0)
        stats.continents = static_cast<const BIC_WorldMap*>(wmap)->Item(0).numCONT;

    if (const BIC_Good* goods = effectiveResources(scenario, defaultRules))
        for (const BIC_GoodStructure& g : goods->items())
            stats.resources.push_back({g.Name.StringValue(), 0});
    const BicSection* tiles = scenario.section(SectionId::TILE);
    if (tiles && tiles->isValid()) {
        // Indices at or past the list (7 with 5 known resources) and negatives other than -1 go to
        // unknownResourceTiles; -1 is a tile without a resource.
        const int64_t known = int64_t(stats.resources.size());
        for (const BIC_TileStructure& t : static_cast<const BIC_Tile*>(tiles)->items()) {
            if (t.Resource == -1) continue;
            if (t.Resource >= 0 && t.Resource < known)
                ++stats.resources[size_t(t.Resource)].tiles;
            else
                ++stats.unknownResourceTiles;
        }
    }
    return stats;
}

std::string resourceListText(const MapStatistics& stats, const ResourceEntryText& entry,
                             std::string_view between, std::string_view beforeLast) {
    std::string text;
    const size_t n = stats.resources.size();
    for (size_t i = 0; i < n; ++i) {
        // With 3 entries, i = 1 gets `between` and i = 2 gets `beforeLast`; with 2 entries the
        // only separator is `beforeLast`.
        if (i > 0) text += i + 1 == n ? beforeLast : between;
        text += entry(stats.resources[i].tiles, stats.resources[i].name);
    }
    return text;
}

std::string mapStatisticsText(const MapStatistics& stats, std::string_view message,
                              std::string_view resourceText) {
    const std::string args[] = {std::to_string(stats.landTiles), std::to_string(stats.waterTiles),
                                std::to_string(stats.allTiles()), std::to_string(stats.continents),
                                std::string(resourceText)};
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        // A '$' at the very end, or followed by anything but '$' or 1 to 5, is copied as written,
        // so "$6" stays "$6".
        if (message[i] == '$' && i + 1 < message.size()) {
            const char next = message[i + 1];
            if (next == '$') {
                out += '$';
                ++i;
                continue;
            }
            if (next >= '1' && next <= '5') {
                // Digits '1' to '5' index args 0 to 4, so "$3" becomes allTiles().
                out += args[next - '1'];
                ++i;
                continue;
            }
        }
        out += message[i];
    }
    return out;
}

}  // namespace vorn

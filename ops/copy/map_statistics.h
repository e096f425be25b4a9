#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/bic2.h"

namespace vorn {

struct ResourceCount {
    std::string name;  // in the file's code page
    int32_t tiles = 0;
};

// What the copy tool tells of a map: tiles by the class of their continent, the continents, and the
// tiles of each resource.
struct MapStatistics {
    int64_t landTiles = 0;   // sum of the Size of the continents of class 1
    int64_t waterTiles = 0;  // ... of class 0
    int64_t allTiles() const { return landTiles + waterTiles; }
    int32_t continents = 0;  // numCONT of the first world map record
    // Every resource of the effective rules in index order, also those no tile has.
    std::vector<ResourceCount> resources;
    // Tiles naming a resource the rules do not have; no resource's count holds them.
    int32_t unknownResourceTiles = 0;
};

// The statistics of the scenario's map. The resources are the scenario's own when it has rules,
// else those of `defaultRules`; none when neither has them.
MapStatistics mapStatistics(const BIC2& scenario, const BIC2* defaultRules = nullptr);

// The resource list as one text: each entry as `entry` makes it, `between` between entries and
// `beforeLast` before the last one ("3 Horses, 0 Iron and 5 Wines").
using ResourceEntryText = std::function<std::string(int32_t tiles, const std::string& name)>;
std::string resourceListText(const MapStatistics& stats, const ResourceEntryText& entry,
                             std::string_view between, std::string_view beforeLast);

// `message` with "$1" the land tiles, "$2" the water tiles, "$3" all tiles, "$4" the continents and
// "$5" `resourceText`; "$$" is a dollar sign.
std::string mapStatisticsText(const MapStatistics& stats, std::string_view message,
                              std::string_view resourceText);

}  // namespace vorn

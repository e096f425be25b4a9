#pragma once

#include <string>

#include "savegame/save_file.h"
#include "ops/copy/map_statistics.h"
#include "ops/mapconvert/map_converter.h"

namespace vorn::saveeditor {

// The map statistics of the save: land and water tiles from the continents, the world record's
// LandContinentCount, and for every resource of the effective rules the map's ResourceOccurence.
// Texts: mapStatisticsText and resourceListText of the copy tool.
MapStatistics saveMapStatistics(const SaveFile& save);

// The summary of the map page (its texts: mapconvert::summaryText with the "MAPSUMMARY" section).
mapconvert::MapSummary saveMapSummary(const SaveFile& save);

// The history page's text: per player slot in the histograph's CivsMask its ID, the averages of score,
// power and culture over the turns and the last turn's values, lines ending in CR LF. Entries whose
// player lies outside 0 to 31 count for no one.
std::string histographSummary(const SaveFile& save);

}  // namespace vorn::saveeditor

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

// How the history text is written: the plain one gives slot numbers, exact averages and CR LF.
struct HistographStyle {
    bool playerNames = false;  // "3: Rome" (the player's label) in place of "3"
    bool roundedAverages = false;  // whole numbers, halves away from zero
    std::string lineEnd = "\r\n";
};

// The history page's text: per player slot in the histograph's CivsMask its ID, the averages of score,
// power and culture over the turns and the last turn's values. Entries whose player lies outside 0 to
// 31 count for no one.
std::string histographSummary(const SaveFile& save, const HistographStyle& style = {});

}  // namespace vorn::saveeditor

/*
 * Turns a map summary into a JSON object: sizes and counts stay numbers, while the world size and
 * each terrain and resource name are converted to UTF-8 through the code page.
 */
#include "cli/map_summary_json.h"

namespace vorn::cli {

nlohmann::json mapSummaryJson(const mapconvert::MapSummary& summary, const CodePage& cp) {
    nlohmann::json j;
    j["width"] = summary.width;
    j["height"] = summary.height;
    j["worldSize"] = cp.toUtf8(summary.worldSize);
    j["landTiles"] = summary.landTiles;
    j["waterTiles"] = summary.waterTiles;
    j["continents"] = summary.continents;
    // Both lists start as empty arrays, so a summary with no terrains or resources prints []
    // rather than null.
    nlohmann::json terrains = nlohmann::json::array(), resources = nlohmann::json::array();
    for (const auto& [name, count] : summary.terrains) terrains.push_back({{"name", cp.toUtf8(name)}, {"tiles", count}});
    for (const auto& [name, count] : summary.resources)
        resources.push_back({{"name", cp.toUtf8(name)}, {"tiles", count}});
    j["terrains"] = terrains;
    j["resources"] = resources;
    return j;
}

}  // namespace vorn::cli

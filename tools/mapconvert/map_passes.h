/*
 * Declares the map conversion passes, each taking a BIC2 scenario: making a new map of a given
 * shape, choosing a world size from a tile count, adjusting coasts within a radius, and computing
 * continents (a bool result, with a string to take an error). mapSummary only reads the scenario,
 * counting land, water, resources and terrains.
 */
#pragma once
// Placeholder until the map converter's passes land: same names, minimal behaviour.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scenario/bic2.h"

namespace vorn::mapconvert {

struct MapShape {
    int width = 0, height = 0;
    bool roundWorld = true;
};
void newMap(BIC2& scenario, const MapShape& shape);

struct WorldSizeChoice {
    int index = -1;
    std::string logLine;
};
WorldSizeChoice chooseWorldSize(BIC2& scenario, int64_t tiles);

void fixCoasts(BIC2& scenario, int radius);
bool calculateContinents(BIC2& scenario, std::string& error);

struct NamedCount {
    std::string name;
    int64_t tiles = 0;
};
struct MapSummary {
    int64_t landTiles = 0, waterTiles = 0;
    int32_t continents = 0;
    std::vector<NamedCount> resources, terrains;
    int32_t width = 0, height = 0;
    std::optional<std::string> worldSize;
};
MapSummary mapSummary(const BIC2& scenario);

}  // namespace vorn::mapconvert

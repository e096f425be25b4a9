#pragma once

#include <cstdint>

namespace vorn {
class BIC2;
}

namespace vorn::demo {

struct MapSpec {
    int width = 60;   // even
    int height = 60;  // even
    int continents = 4;
    uint64_t seed = 7;
    bool wrapX = true;
    double landShare = 0.32;
};

// Adds the world characteristics, the world map, the tiles and the continents of a generated map:
// `continents` islands apart from each other, with mountains, forests and deserts by latitude and
// chance, coast, sea and ocean by the distance from land, rivers running from the highlands to the
// sea, resources of the scenario's rules where its terrains allow them, and a few goody huts. The
// terrain pictures are worked out as the game's editor does. The same spec always gives the same map.
// Throws std::invalid_argument for a size the game does not allow.
void generateMap(BIC2& scenario, const MapSpec& spec);

// Puts the playable civilizations of the rules (RACE 1 to `civs`) on the map: a starting location,
// a capital on it and a second city joined to it by road, and a few units each. Each goes to a
// continent of its own while there are enough.
void placeCivilizations(BIC2& scenario, int civs);

}  // namespace vorn::demo

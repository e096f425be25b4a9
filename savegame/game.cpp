/*
 * Keeps the game block's derived values in step with the save: the continent count and
 * per-continent city tallies from the owning file's map and cities, the rule bits, and the sizes
 * of the per-technology and per-building arrays.
 */
#include "savegame/game.h"

#include <bit>

#include "savegame/save_file.h"

namespace vorn {

void SAVE_GAME::UpdateCounters() {
    UpdateCounters(Parent->objects().cities);
}

void SAVE_GAME::UpdateCounters(const std::optional<std::vector<SaveCityInfo>>& cities) {
    const SAVE_Map& map = Parent->Map();
    ContinentCount = map.World.ContinentCount;
    // A negative ContinentCount sizes the array to 0.
    const size_t n = size_t(std::max(ContinentCount, 0));
    if (!cities) {
        CitiesPerContinent.resize(n, 0);
        return;
    }
    CitiesPerContinent.assign(n, 0);
    for (const SaveCityInfo& c : *cities) {
        int32_t cont = map.ContinentAt(c.X, c.Y);
        // A city on a tile outside the map (-1) or on a continent id beyond the count is not
        // tallied.
        if (cont >= 0 && size_t(cont) < n) ++CitiesPerContinent[size_t(cont)];
    }
}

void SAVE_GAME::setRuleBit(int32_t n, bool on) {
    if (n < 0 || n > 31) return;
    uint32_t m = uint32_t(RulesMask);
    m = on ? m | (1u << n) : m & ~(1u << n);
    RulesMask = int32_t(m);
}

void SAVE_GAME::resizeTechnologies(int32_t n) {
    if (n > 0) KnownTech.resize(size_t(n), 0);
}

void SAVE_GAME::resizeBuildings(int32_t n) {
    if (n <= 0) return;
    GreatWonderCity.resize(size_t(n), 0);
    GreatWonderBuilt.resize(size_t(n), 0);
}

int32_t SAVE_GAME::bitCount(int32_t mask) {
    return std::popcount(uint32_t(mask));
}

}  // namespace vorn

// A map of the predecessor game from memory: refused with MapFileError, or read whole and converted
// into a Conquests map whose continents hold every tile once.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "demo/demo_rules.h"
#include "ops/mapconvert/map_converter.h"

namespace {

using namespace vorn;
using namespace vorn::mapconvert;

const TargetRules& rules() {
    static const TargetRules r = [] {
        auto s = std::make_shared<BIC2>();
        demo::addRules(*s, "Rules", "");
        return TargetRules{s, "conquests.biq"};
    }();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Civ2Map map;
    try {
        map = readCiv2Map({data, size}, "fuzz.mp");
    } catch (const MapFileError&) {
        return 0;
    }
    if (int64_t(map.terrain.size()) != int64_t(map.width) / 2 * map.height) std::abort();
    Civ2Rules old;
    old.leaders.assign(kStartPositions, {"Romans", "Roman"});
    ConversionOptions options;
    options.seaSize = int32_t(size % 4);
    options.minSeaTiles = int32_t(size % 7) * 3;
    const ConversionResult r = convertMap(map, &old, rules(), false, options, "fuzz");
    int64_t held = 0;
    for (const BIC_ContinentStructure& c : r.scenario->conts().items()) held += c.Size;
    if (held != int64_t(map.terrain.size()) || r.scenario->TILES().Count() != int32_t(map.terrain.size())) std::abort();
    return 0;
}

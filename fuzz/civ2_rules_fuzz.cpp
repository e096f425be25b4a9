// The predecessor's Rules.txt from memory: refused with runtime_error, or read into at most the 11
// terrain names and 21 leader lines it holds.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "ops/mapconvert/civ2_map.h"
#include "ops/mapconvert/civ2_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::mapconvert;
    try {
        const Civ2Rules r = readCiv2Rules(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
        if (r.terrainNames.size() > size_t(kOldTerrainTypes) || r.leaders.size() > size_t(kStartPositions))
            std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}

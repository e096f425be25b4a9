/*
 * Formats a scenario version as text and gives the display name of a game edition.
 */
#include "versions.h"

#include <cstdio>

namespace vorn {

std::string ScenarioVersion::text() const {
    char buf[32];
    // %02d pads the minor to two digits: major 3 with minor 8 gives "3.08", and minor 10 gives
    // "3.10".
    std::snprintf(buf, sizeof buf, "%d.%02d", major_, minor_);
    return buf;
}

const char* editionName(Edition e) {
    switch (e) {
        case Edition::BaseGame: return "Civilization III";
        case Edition::PlayTheWorld: return "Play the World";
        case Edition::Conquests: return "Conquests";
        // Unknown, like any value outside the enum, falls through to the shared fallback name.
        case Edition::Unknown: break;
    }
    return "unknown edition";
}

}  // namespace vorn

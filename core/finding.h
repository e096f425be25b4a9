#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// One finding of an integrity check, of a scenario or a saved game: where (section tag, record
// index, field) and what.
struct Finding {
    std::string section;  // "TECH", "UNIT", "CITY", "LEAD", "GAME", "TILE", ...
    int64_t record = -1;  // -1 for a section that is not a list of records
    std::string field;
    std::string message;

    // "UNIT[12].PrototypeID: ..."
    std::string text() const {
        std::string t = section;
        if (record >= 0) t += "[" + std::to_string(record) + "]";
        if (!field.empty()) t += "." + field;
        return t + ": " + message;
    }
    bool operator==(const Finding&) const = default;
};

}  // namespace vorn

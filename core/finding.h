#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// How much a finding weighs. An error is what a reader or the game would trip over: an index out of
// range, a missing section, a count that disagrees with its list. A note is a value that real files
// carry and the game accepts all the same (a continent count of -1 left by a map generator).
enum class Severity { Error, Note };

// One finding of an integrity check, of a scenario or a saved game: where (section tag, record
// index, field) and what.
struct Finding {
    std::string section;  // "TECH", "UNIT", "CITY", "LEAD", "GAME", "TILE", ...
    int64_t record = -1;  // -1 for a section that is not a list of records
    std::string field;
    std::string message;
    Severity severity = Severity::Error;

    bool isError() const { return severity == Severity::Error; }

    // "UNIT[12].PrototypeID: ..."
    std::string where() const {
        std::string t = section;
        if (record >= 0) t += "[" + std::to_string(record) + "]";
        if (!field.empty()) t += "." + field;
        return t;
    }
    std::string text() const { return where() + ": " + message; }
    bool operator==(const Finding&) const = default;
};

inline const char* severityName(Severity s) { return s == Severity::Error ? "error" : "note"; }

}  // namespace vorn

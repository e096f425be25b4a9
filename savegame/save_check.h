#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class SaveFile;

// One thing wrong in a saved game: where (the section's tag as the file has it, the record's index in
// its list, the field) and what.
struct Finding {
    std::string section;  // "UNIT", "CITY", "LEAD", "GAME", "TILE", "CONT", "WRLD", "CLNY", ...
    int64_t record = -1;  // -1 for a section that is not a list of records
    std::string field;
    std::string problem;

    // "UNIT[12].PrototypeID: ..."
    std::string text() const;
    bool operator==(const Finding&) const = default;
};

// The integrity of a saved game as the game relies on it: every reference to a record of the
// effective rules or of the save itself in range (owners, prototypes, buildings, governments,
// civilizations, technologies, the city, colony, continent and resource of each tile, positions on
// the map), the counts of the game block and the players agreeing with the lists they count, and the
// arrays sized by the rules as long as the rules say. Empty when the save is sound.
std::vector<Finding> checkSave(const SaveFile& save);

}  // namespace vorn

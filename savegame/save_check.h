#pragma once

#include <vector>

#include "core/finding.h"

namespace vorn {

class SaveFile;

// The integrity of a saved game as the game relies on it: every reference to a record of the
// effective rules or of the save itself in range (owners, prototypes, buildings, governments,
// civilizations, technologies, the city, colony, continent and resource of each tile, positions on
// the map), the counts of the game block and the players agreeing with the lists they count, and the
// arrays sized by the rules as long as the rules say, and no technology of the rules among its own
// prerequisites (through others). Empty when the save is sound.
std::vector<Finding> checkSave(const SaveFile& save);

}  // namespace vorn

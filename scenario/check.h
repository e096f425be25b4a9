#pragma once

#include <vector>

#include "scenario/references.h"

namespace vorn {

class BIC2;
class BIC_Technology;

// The integrity of a scenario: every declared reference in range of the section it names (where the
// file has that section), every list as long as its count and every list with an entry per record
// as long as that section, strategy entries of unit types after the primary entries and naming one,
// a map whose tiles, continents, cities and colonies agree with each other, units and starting
// locations on tiles of the map, technologies that need no technology that needs them, and a GAME section
// with a Play the World or Conquests map. Empty when clean; notes are values real files carry that the game
// accepts. Notes are left out unless `withNotes`: callers that ask whether a file is sound want the errors.
std::vector<Finding> checkScenario(const BIC2& scenario, bool withNotes = false);

// Technologies whose prerequisites lead back to them (A needs B, B needs A, or A itself): one error
// for each closed group, on its first technology, naming the technologies of a cycle through it.
void checkTechnologyCycles(const BIC_Technology& techs, std::vector<Finding>& out);

// What one record can be judged on by itself: its references in range, its owner type, and a city,
// unit, colony or starting location inside the map's bounds. (Whether x + y is even and the tile
// names what stands on it is left to the whole check: a position is set one coordinate at a time.)
std::vector<Finding> checkScenarioRecord(const BIC2& scenario, SectionId section, int32_t index);

}  // namespace vorn

#pragma once

#include <vector>

#include "scenario/references.h"

namespace vorn {

class BIC2;

// The integrity of a scenario: every declared reference in range of the section it names (where the
// file has that section), every list as long as its count and every list with an entry per record
// as long as that section, strategy entries of unit types after the primary entries and naming one,
// and a map whose tiles, continents, cities and colonies agree with each other. Empty when clean.
std::vector<Finding> checkScenario(const BIC2& scenario);

}  // namespace vorn

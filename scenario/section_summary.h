#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/section_id.h"

namespace vorn {

class BIC2;

// A section as `vorn-cli info` lists it and the copy tool's section order window shows it.
struct SectionSummary {
    SectionId id = SectionId::VER;
    std::string tag;   // as stored ("VER#")
    std::string name;  // what it holds ("Buildings")
    int32_t records = 0;
    int64_t bytes = 0;  // as written: its tag, its count and its records; -1 when it cannot be written
};

// The sections `scenario` holds, in the order they are written (the game's order, which is also the
// order of every standalone file).
std::vector<SectionSummary> sectionSummaries(const BIC2& scenario);

}  // namespace vorn

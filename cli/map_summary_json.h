#pragma once

#include <nlohmann/json.hpp>

#include "core/code_page.h"
#include "ops/mapconvert/map_converter.h"

namespace vorn::cli {

// The summary of a new map as the map commands print it with --json; names in UTF-8 from the
// rules' code page `cp`.
nlohmann::json mapSummaryJson(const mapconvert::MapSummary& summary, const CodePage& cp);

}  // namespace vorn::cli

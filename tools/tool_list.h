#pragma once

#include <vector>

#include "app/widgets/tool_registration.h"

namespace vorn {

// Every tool of the main menu with its command-line switches and start-up log line; a tool whose
// window is built gives its window here too.
std::vector<ToolWindowType> toolList();

}  // namespace vorn

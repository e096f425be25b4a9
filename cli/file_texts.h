#pragma once

// The texts that tell a file's code page are the savegame library's, shared with the windows.
#include "savegame/file_texts.h"

namespace vorn::cli {
using vorn::saveTexts;
using vorn::scenarioTexts;
}  // namespace vorn::cli

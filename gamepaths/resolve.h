#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::gamepaths {

// A path as the game's files write it ("Art\Units\units_32.pcx"), below `base`: backslashes and
// slashes both separate, and each component is matched case-insensitively against what exists on
// disk, because game folders installed under Wine or copied from Windows keep names in any case. The
// exact name wins; of several that differ only in case, the first in name order. From the first
// component that does not exist on, the components are kept as given, so the result names the file to
// create or the one that is missing. A leading separator does not lead out of `base`; an empty
// base is the current folder. `gamePath` is UTF-8: a path read from the game's files is
// converted from their code page first.
std::filesystem::path resolveGamePath(const std::filesystem::path& base, std::string_view gamePath);

// The same with the components already apart.
std::filesystem::path resolveCaseInsensitive(std::filesystem::path base,
                                             const std::vector<std::string>& components);

// The components of a game path: split at '\' and '/', empty ones and "." left out.
std::vector<std::string> splitGamePath(std::string_view gamePath);

}  // namespace vorn::gamepaths

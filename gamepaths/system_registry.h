#pragma once

#include <optional>
#include <string>

namespace vorn::gamepaths {

// A text value under HKEY_LOCAL_MACHINE in the registry's 32-bit view, where the game's installer
// writes even on a 64-bit system, in UTF-8. Nothing when the key or value is missing, and always
// nothing on systems without a registry (there the Wine prefixes' registry files are read instead).
std::optional<std::string> readMachineRegistryText(const std::string& key, const std::string& name);

}  // namespace vorn::gamepaths

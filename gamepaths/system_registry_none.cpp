/*
 * Answers every look-up with nothing, for systems without a registry.
 */
#include "gamepaths/system_registry.h"

namespace vorn::gamepaths {

std::optional<std::string> readMachineRegistryText(const std::string&, const std::string&) {
    return std::nullopt;
}

}  // namespace vorn::gamepaths

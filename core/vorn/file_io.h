#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vorn::companion {

// Reads a whole regular file. False when it cannot be opened or read, or is larger than maxSize.
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                   uint64_t maxSize = uint64_t(1) << 31);

// Writes bytes to a new, uniquely named file beside `target` and renames it over the target, so a
// reader never sees half a file and a failure leaves any old target as it was. False on failure
// (the temporary file is removed).
bool writeFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes);

}  // namespace vorn::companion

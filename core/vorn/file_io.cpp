/*
 * Reads a whole file into memory under a size bound, and writes a file by atomic replacement. Both
 * turn the failures of the shared input and binary-file helpers into a false result.
 */
#include "core/vorn/file_io.h"

#include <system_error>

#include <algorithm>
#include <cstdint>

#include "core/binary_file.h"
#include "core/input_file.h"
#include "core/platform.h"

namespace vorn::companion {

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, uint64_t maxSize) {
    // out is cleared first, so it stays empty on every failure.
    out.clear();
    std::string error;
    // InputLimit holds a signed count, so maxSize is clamped to INT64_MAX. The default 2 GiB fits
    // unchanged.
    const InputLimit limit{int64_t(std::min<uint64_t>(maxSize, uint64_t(INT64_MAX))), "this file"};
    auto bytes = tryReadInput(path, limit, error);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

bool writeFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    try {
        writeFileAtomically(target, bytes);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace vorn::companion

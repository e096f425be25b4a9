#include "core/vorn/file_io.h"

#include <system_error>

#include "core/binary_file.h"
#include "core/platform.h"

namespace vorn::companion {

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, uint64_t maxSize) {
    out.clear();
    platform::NativeFile file = platform::kNoFile;
    try {
        file = platform::openFile(path, platform::Access::Read);
    } catch (const std::system_error&) {
        return false;
    }
    std::error_code ec;
    const int64_t size = platform::fileSize(file, ec);
    if (ec || !platform::isPlainFile(file) || uint64_t(size) > maxSize) {
        platform::closeFile(file);
        return false;
    }
    out.resize(size_t(size));
    const int64_t done = platform::readAt(file, 0, out.data(), size, ec);
    platform::closeFile(file);
    // A file that shrank while being read is taken as it was found.
    out.resize(size_t(done));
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

#include "core/vorn/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/binary_file.h"

namespace vorn::companion {

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, uint64_t maxSize) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxSize) {
        ::close(fd);
        return false;
    }
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t r = ::read(fd, out.data() + done, out.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += size_t(r);
    }
    ::close(fd);
    // A file that shrank while being read is taken as it was found.
    out.resize(done);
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

#pragma once
// Reading a named pipe the way a program at its other end would, for tests of writers given one.
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace vorn::test {

// Reads `pipe` until its writer closes it, giving up after `patience`: a writer that renames the
// pipe aside never reaches this reader, and the test must then fail rather than hang.
inline std::string drainPipe(const std::filesystem::path& pipe,
                             std::chrono::seconds patience = std::chrono::seconds(30)) {
    const int f = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (f < 0) return "<cannot open>";
    std::string got;
    bool opened = false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        const ssize_t n = ::read(f, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, size_t(n));
            opened = true;
        } else if (n == 0 && opened) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ::close(f);
    return got;
}

}  // namespace vorn::test
#endif

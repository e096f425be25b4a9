#include "core/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vorn::platform {
namespace {

[[noreturn]] void fail(const std::filesystem::path& p, const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + p.string());
}

void setError(std::error_code& ec) {
    ec.assign(errno, std::generic_category());
}

int fd(NativeFile f) {
    return int(f);
}

}  // namespace

NativeFile openFile(const std::filesystem::path& path, Access access) {
    int flags = O_CLOEXEC;
    switch (access) {
        case Access::Read:
            flags |= O_RDONLY;
            break;
        case Access::ReadWrite:
            flags |= O_RDWR;
            break;
        case Access::CreateOrTruncate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    const int f = ::open(path.c_str(), flags, 0666);
    if (f < 0) fail(path, "cannot open");
    struct stat st {};
    if (::fstat(f, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(f);
        fail(path, "cannot open", EISDIR);
    }
    return f;
}

NativeFile createExclusive(const std::filesystem::path& path, uint32_t permissions) {
    const int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(permissions));
    if (f < 0) fail(path, "cannot create");
    return f;
}

NativeFile openLogForAppend(const std::filesystem::path& path, uint32_t permissions) {
    int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode_t(permissions));
    if (f < 0 && errno == EEXIST) f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (f < 0) fail(path, "cannot open");
    struct stat st {};
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
        ::close(f);
        fail(path, "refusing to write the log through", EPERM);
    }
    return f;
}

void closeFile(NativeFile file) noexcept {
    if (file != kNoFile) ::close(fd(file));
}

int runtimeDescriptor(NativeFile file) {
    return fd(file);
}

int64_t fileSize(NativeFile file, std::error_code& ec) {
    struct stat st {};
    if (::fstat(fd(file), &st) != 0) {
        setError(ec);
        return 0;
    }
    return st.st_size;
}

int64_t readAt(NativeFile file, int64_t pos, void* dst, int64_t n, std::error_code& ec) {
    int64_t done = 0;
    auto* out = static_cast<char*>(dst);
    while (done < n) {
        const ssize_t r = ::pread(fd(file), out + done, size_t(n - done), off_t(pos + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            setError(ec);
            break;
        }
        if (r == 0) break;
        done += r;
    }
    return done;
}

int64_t writeSomeAt(NativeFile file, int64_t pos, const void* src, int64_t n, std::error_code& ec) {
    for (;;) {
        const ssize_t w = ::pwrite(fd(file), src, size_t(n), off_t(pos));
        if (w > 0 || n == 0) return w;
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC;
        setError(ec);
        return 0;
    }
}

void syncFile(NativeFile file, std::error_code& ec) {
    if (::fsync(fd(file)) != 0) setError(ec);
}

void setPermissions(NativeFile file, uint32_t permissions, std::error_code& ec) {
    if (::fchmod(fd(file), mode_t(permissions & 0777)) != 0) setError(ec);
}

std::optional<uint32_t> permissionsOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return uint32_t(st.st_mode & 0777);
}

uint32_t newFilePermissions() {
    // The mask is read where the system shows it: setting it to learn it would race other threads.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~uint32_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644;
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot replace");
}

void syncFolder(const std::filesystem::path& folder) noexcept {
    const int f = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f < 0) return;
    ::fsync(f);
    ::close(f);
}

void removeFile(const std::filesystem::path& path) noexcept {
    ::unlink(path.c_str());
}

std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail(parent, "cannot make a temporary folder in");
    return pattern;
}

std::filesystem::path temporaryFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : base;
}

bool onlyOwnerCanWrite(const std::filesystem::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::tm localTime(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

}  // namespace vorn::platform

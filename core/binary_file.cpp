#include "binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <random>
#include <system_error>

namespace vorn {
namespace {
[[noreturn]] void ioFail(const std::filesystem::path& p, const char* what) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + p.string());
}
}  // namespace

BinaryFile::BinaryFile(const std::filesystem::path& path, Mode mode) : path_(path) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR;
            break;
        case Mode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) ioFail(path, "cannot open");
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        errno = EISDIR;
        ioFail(path, "cannot open");
    }
}

BinaryFile::~BinaryFile() {
    close();
}

BinaryFile::BinaryFile(BinaryFile&& o) noexcept : fd_(o.fd_), pos_(o.pos_), path_(std::move(o.path_)) {
    o.fd_ = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        pos_ = o.pos_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
    }
    return *this;
}

void BinaryFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int64_t BinaryFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

int64_t BinaryFile::readAt(int64_t pos, void* dst, int64_t n) const {
    int64_t done = 0;
    auto* out = static_cast<char*>(dst);
    while (done < n) {
        ssize_t r = ::pread(fd_, out + done, size_t(n - done), off_t(pos + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            ioFail(path_, "cannot read");
        }
        if (r == 0) break;
        done += r;
    }
    return done;
}

int64_t BinaryFile::read(void* dst, int64_t n) {
    int64_t r = readAt(pos_, dst, n);
    pos_ += r;
    return r;
}

void BinaryFile::write(const void* src, int64_t n) {
    int64_t done = 0;
    auto* in = static_cast<const char*>(src);
    while (done < n) {
        ssize_t w = ::pwrite(fd_, in + done, size_t(n - done), off_t(pos_ + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            ioFail(path_, "cannot write");
        }
        done += w;
    }
    pos_ += n;
}

void BinaryFile::sync() {
    if (fd_ >= 0 && ::fsync(fd_) != 0) ioFail(path_, "cannot flush");
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::random_device random;
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) ioFail(folder, "cannot write in");
    }
    if (fd < 0) ioFail(folder, "cannot write in");
    ::close(fd);
    try {
        {
            BinaryFile out(temp, BinaryFile::Mode::ReadWrite);
            out.write(bytes.data(), int64_t(bytes.size()));
            out.sync();
        }
        std::error_code ec;
        const auto perms = std::filesystem::status(target, ec).permissions();
        if (!ec && perms != std::filesystem::perms::unknown) std::filesystem::permissions(temp, perms, ec);
        std::filesystem::rename(temp, target);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        throw;
    }
}

}  // namespace vorn

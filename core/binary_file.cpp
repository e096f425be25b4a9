#include "binary_file.h"
#include "core/platform.h"

#include <random>
#include <string>
#include <utility>

namespace vorn {
namespace {

[[noreturn]] void ioFail(const std::filesystem::path& p, const char* what, std::error_code ec) {
    throw std::system_error(ec, std::string(what) + " " + platform::utf8Of(p));
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

platform::Access accessOf(BinaryFile::Mode mode) {
    switch (mode) {
        case BinaryFile::Mode::Read:
            return platform::Access::Read;
        case BinaryFile::Mode::ReadWrite:
            return platform::Access::ReadWrite;
        case BinaryFile::Mode::Create:
            break;
    }
    return platform::Access::CreateOrTruncate;
}

}  // namespace

BinaryFile::BinaryFile(const std::filesystem::path& path, Mode mode)
    : fd_(platform::openFile(path, accessOf(mode))), path_(path) {}

BinaryFile::~BinaryFile() {
    close();
}

BinaryFile::BinaryFile(BinaryFile&& o) noexcept
    : fd_(std::exchange(o.fd_, platform::kNoFile)), pos_(o.pos_), path_(std::move(o.path_)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, platform::kNoFile);
        pos_ = o.pos_;
        path_ = std::move(o.path_);
    }
    return *this;
}

void BinaryFile::close() {
    platform::closeFile(fd_);
    fd_ = platform::kNoFile;
}

int64_t BinaryFile::size() const {
    if (!isOpen()) return 0;
    std::error_code ec;
    const int64_t n = platform::fileSize(fd_, ec);
    return ec ? 0 : n;
}

int64_t BinaryFile::readAt(int64_t pos, void* dst, int64_t n) const {
    std::error_code ec;
    const int64_t done = platform::readAt(fd_, pos, dst, n, ec);
    if (ec) ioFail(path_, "cannot read", ec);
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
        std::error_code ec;
        done += platform::writeSomeAt(fd_, pos_ + done, in + done, n - done, ec);
        if (ec) ioFail(path_, "cannot write", ec);
    }
    pos_ += n;
}

void BinaryFile::sync() {
    if (!isOpen()) return;
    std::error_code ec;
    platform::syncFile(fd_, ec);
    if (ec) ioFail(path_, "cannot flush", ec);
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    PendingFile(target, bytes).commit();
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         AtomicWriteSteps& steps) {
    PendingFile(target, bytes, steps).commit();
}

PendingFile::PendingFile(const std::filesystem::path& target, std::span<const uint8_t> bytes)
    : PendingFile(target, bytes, own_) {}

PendingFile::PendingFile(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         AtomicWriteSteps& steps)
    : steps_(steps), target_(target) {
    const std::filesystem::path folder = folderOf(target);
    // Decided before anything is written: the file must never be readable by more users than the
    // one it replaces, not even for a moment.
    const uint32_t permissions = platform::permissionsOf(target).value_or(platform::newFilePermissions());

    std::random_device random;
    std::filesystem::path temp;
    platform::NativeFile f = platform::kNoFile;
    for (int attempt = 0; f == platform::kNoFile; ++attempt) {
        // A short name of its own, so that a target whose name is near the system's limit still
        // gets one.
        temp = folder / (".vorn-" + std::to_string(random()) + ".tmp");
        try {
            f = steps.create(temp, 0600);
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::file_exists || attempt >= 100)
                throw std::system_error(e.code(), "cannot write in " + platform::utf8Of(folder));
        }
    }

    std::error_code ec;
    const char* step = "cannot write";
    for (size_t done = 0; done < bytes.size() && !ec;)
        done += size_t(steps.writeSome(f, int64_t(done), bytes.data() + done, int64_t(bytes.size() - done), ec));
    if (!ec) {
        step = "cannot set the permissions of";
        steps.setPermissions(f, permissions, ec);
    }
    if (!ec) {
        step = "cannot flush";
        steps.sync(f, ec);
    }
    platform::closeFile(f);
    if (ec) {
        platform::removeFile(temp);
        ioFail(target, step, ec);
    }
    temp_ = std::move(temp);
}

PendingFile::~PendingFile() {
    if (!temp_.empty()) platform::removeFile(temp_);
}

void PendingFile::commit() {
    steps_.replace(temp_, target_);
    temp_.clear();
    platform::syncFolder(folderOf(target_));
}

}  // namespace vorn

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "core/platform.h"

namespace vorn {

// An open file for binary access with a seek position, the stand-in for a file number. Errors
// (cannot open, short write) throw std::system_error naming the file.
class BinaryFile {
public:
    enum class Mode { Read, ReadWrite, Create };  // Create truncates or makes the file

    BinaryFile() = default;
    BinaryFile(const std::filesystem::path& path, Mode mode);
    ~BinaryFile();
    BinaryFile(BinaryFile&& o) noexcept;
    BinaryFile& operator=(BinaryFile&& o) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    bool isOpen() const { return fd_ != platform::kNoFile; }
    const std::filesystem::path& path() const { return path_; }
    platform::NativeFile native() const { return fd_; }
    void close();

    int64_t size() const;
    int64_t position() const { return pos_; }
    void seek(int64_t pos) { pos_ = pos; }
    // Reads up to n bytes at the position and advances it; returns the bytes read (0 at the end).
    int64_t read(void* dst, int64_t n);
    int64_t readAt(int64_t pos, void* dst, int64_t n) const;
    void write(const void* src, int64_t n);
    void sync();

private:
    platform::NativeFile fd_ = platform::kNoFile;
    int64_t pos_ = 0;
    std::filesystem::path path_;
};

// The steps of writeFileAtomically that reach the operating system. Tests derive from it to make one
// of them fail.
class AtomicWriteSteps {
public:
    virtual ~AtomicWriteSteps() = default;
    virtual platform::NativeFile create(const std::filesystem::path& p, uint32_t permissions) {
        return platform::createExclusive(p, permissions);
    }
    virtual int64_t writeSome(platform::NativeFile f, int64_t pos, const void* src, int64_t n,
                              std::error_code& ec) {
        return platform::writeSomeAt(f, pos, src, n, ec);
    }
    virtual void setPermissions(platform::NativeFile f, uint32_t permissions, std::error_code& ec) {
        platform::setPermissions(f, permissions, ec);
    }
    virtual void sync(platform::NativeFile f, std::error_code& ec) { platform::syncFile(f, ec); }
    virtual void replace(const std::filesystem::path& from, const std::filesystem::path& to) {
        platform::replaceFile(from, to);
    }
    // Removes a temporary file; false with `ec` set when it stays.
    virtual bool remove(const std::filesystem::path& p, std::error_code& ec) {
        return platform::removeFile(p, ec);
    }
};

// What a name about to be written stands for, links followed. A character device or a pipe is a
// stream: written through in order, never backed up or replaced (the null device, a terminal,
// standard output). A disk device, a socket and the like are Other, refused.
enum class TargetKind { Absent, File, Folder, Stream, Other };
struct TargetClass {
    TargetKind kind = TargetKind::Absent;
    bool link = false;  // the name itself is a symbolic link
};
TargetClass classifyTarget(const std::filesystem::path& target);

// Throws std::system_error naming `target` when it is a folder or Other: nothing can be written there.
void refuseUnwritable(const std::filesystem::path& target, TargetClass what);

// Writes `bytes` through to a device or pipe, waiting for a pipe's reader. Throws std::system_error
// naming it.
void writeToStream(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// The temporary names of the writers, ".vorn-<process id>-<number><end>": the process that owns one
// is in its name, so that a leftover of a process that is gone can be told from one being written.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target, const char* end);
// The process id of a temporary name of the writers; nothing for any other name.
std::optional<int64_t> ownerOfTemporaryName(const std::string& fileName);

// Writes `bytes` to `target` through a new, uniquely named file in the same folder: created
// exclusively and private, written through that one descriptor, given the old target's permissions
// (a new file: the user's default), synced, renamed over the target, and the folder synced. A
// failure at any step leaves the old target as it was and removes the temporary file. Throws
// std::system_error naming the file. A target that is a stream is written through; a folder and
// Other are refused.
void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);
void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         AtomicWriteSteps& steps);

// writeFileAtomically in two steps, for callers that have something to do in between (a backup):
// the constructor writes the temporary file beside the target, commit() moves it into place. One
// that is neither committed nor released is removed when the object dies. A target that is not a
// plain file (or absent) is refused: nothing is ever renamed over a device, pipe or folder.
class PendingFile {
public:
    PendingFile(const std::filesystem::path& target, std::span<const uint8_t> bytes);
    PendingFile(const std::filesystem::path& target, std::span<const uint8_t> bytes, AtomicWriteSteps& steps);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& temporary() const { return temp_; }
    // Renames the temporary file over the target; throws std::system_error (the file is removed).
    void commit();
    // Someone else moved the temporary file away (or will remove it).
    void release() { temp_.clear(); }
    // Removes the temporary file now; empty, or why a leftover could not be removed.
    std::string discard();

private:
    AtomicWriteSteps own_;
    AtomicWriteSteps& steps_;
    std::filesystem::path target_;
    std::filesystem::path temp_;
};

}  // namespace vorn

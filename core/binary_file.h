#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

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

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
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
    int fd_ = -1;
    int64_t pos_ = 0;
    std::filesystem::path path_;
};

// Writes `bytes` to `target` through a new, uniquely named file in the same folder (created
// exclusively, so nothing another user put there is written through), synced and renamed over the
// target: a failure leaves any old target as it was. A replaced file's permissions are kept.
// Throws std::system_error; the temporary file is removed then.
void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);

}  // namespace vorn

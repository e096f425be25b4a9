/*
 * Reads input files under a size limit. openInput refuses anything but a plain file, looks at the
 * file a second time once it is open, and checks its size before any byte is read. readWhole then
 * fills a buffer of exactly that size, and the try variants turn the thrown errors into a message
 * and an empty result. Every refusal is an InputError whose text starts with the file's UTF-8
 * name.
 */
#include "core/input_file.h"

#include "core/platform.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(std::errc code, const fs::path& path, const std::string& why) {
    throw InputError(std::make_error_code(code), platform::utf8Of(path) + why);
}

// Refuses what is there but is no plain file, before it is opened: opening a pipe for reading
// waits for a writer, and a folder opens on some systems.
void refuseNoFile(const fs::path& path) {
    // Errors of status are ignored: a missing or unreadable path gets a status that is neither a
    // folder nor existing, so the open that follows reports the real cause.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::directory)
        refuse(std::errc::is_a_directory, path, " is a folder, not a file");
    if (fs::exists(st) && st.type() != fs::file_type::regular)
        refuse(std::errc::invalid_argument, path, " is not a plain file (a device, pipe or socket)");
}

// Exact megabytes read better: 268435456 gives "256 MB", 1000000 gives "1000000 bytes".
std::string megabytes(int64_t bytes) {
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB"
                                  : std::to_string(bytes) + " bytes";
}

template <typename Buffer>
Buffer readWhole(const fs::path& path, InputLimit limit) {
    BinaryFile file = openInput(path, limit);
    const int64_t size = file.size();
    Buffer bytes(size_t(size), 0);
    int64_t done = 0;
    // A short read is continued from where it stopped; a read of nothing ends the loop, and the
    // check below refuses the file.
    while (done < size) {
        const int64_t n = file.readAt(done, bytes.data() + done, size - done);
        if (n <= 0) break;
        done += n;
    }
    // A file cut short while it was read is not the file that was looked at.
    if (done != size)
        refuse(std::errc::io_error, path,
               " became shorter while it was read (" + std::to_string(done) + " of " + std::to_string(size) +
                   " bytes)");
    return bytes;
}

template <typename Buffer>
std::optional<Buffer> tryReadWhole(const fs::path& path, InputLimit limit, std::string& error) {
    // Only system_error (InputError included) and bad_alloc are caught; the buffer of `size` bytes
    // is allocated before reading, so a file within the limit can still fail there.
    try {
        return readWhole<Buffer>(path, limit);
    } catch (const std::system_error& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = platform::utf8Of(path) + ": not enough memory to read it";
    }
    return std::nullopt;
}

}  // namespace

BinaryFile openInput(const fs::path& path, InputLimit limit) {
    refuseNoFile(path);
    BinaryFile file;
    try {
        file = BinaryFile(path, BinaryFile::Mode::Read);
    } catch (const std::system_error& e) {
        throw InputError(e.code(),
                         platform::utf8Of(path) + ": the file cannot be opened: " + e.code().message());
    }
    // A folder or pipe put in the file's place after the look above.
    if (!platform::isPlainFile(file.native()))
        refuse(std::errc::invalid_argument, path, " is not a plain file");
    // The size is taken from the open file, so it is the size of the file actually read; a size
    // equal to the limit is accepted.
    const int64_t size = file.size();
    if (size > limit.bytes)
        refuse(std::errc::file_too_large, path,
               " is too large for " + std::string(limit.kind) + ": " + std::to_string(size) + " bytes, and " +
                   limit.kind + " is at most " + megabytes(limit.bytes));
    return file;
}

std::vector<uint8_t> readInput(const fs::path& path, InputLimit limit) {
    return readWhole<std::vector<uint8_t>>(path, limit);
}

std::string readInputText(const fs::path& path, InputLimit limit) {
    return readWhole<std::string>(path, limit);
}

std::optional<std::vector<uint8_t>> tryReadInput(const fs::path& path, InputLimit limit, std::string& error) {
    return tryReadWhole<std::vector<uint8_t>>(path, limit, error);
}

std::optional<std::string> tryReadInputText(const fs::path& path, InputLimit limit, std::string& error) {
    return tryReadWhole<std::string>(path, limit, error);
}

bool isThereButNoFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return fs::exists(st) && st.type() != fs::file_type::regular;
}

}  // namespace vorn

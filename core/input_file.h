#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/binary_file.h"

// Every file a command or a window reads comes in through here: only a plain file (a folder, a
// pipe or a device is refused before it is opened, so nothing can block or throw deep inside a
// reader), and only up to a size the caller names, checked before a byte is read. Real game files
// are a few megabytes; a larger one is damaged or not what the user meant, and reading it whole
// would take gigabytes of memory first.
namespace vorn {

inline constexpr int64_t kMegabyte = int64_t(1) << 20;

// The most a reader takes of one kind of file, and the kind as a message names it.
struct InputLimit {
    int64_t bytes;
    const char* kind;
};
inline constexpr InputLimit kScenarioOrSaveLimit{256 * kMegabyte, "a scenario or saved game"};
// Civilopedia.txt, PediaIcons.txt, unit INI and description files, .cpf files, the predecessor's
// Rules.txt.
inline constexpr InputLimit kTextLimit{64 * kMegabyte, "a text file"};
inline constexpr InputLimit kPictureLimit{64 * kMegabyte, "a picture"};
// The other files of a game or mod folder: .cdd files, the art and texts a record copy changes.
inline constexpr InputLimit kGameFileLimit{64 * kMegabyte, "a file of the game"};

// Why an input was refused. what() names the file; code() is is_a_directory, file_too_large,
// invalid_argument (no plain file), or what the system said.
class InputError : public std::system_error {
public:
    InputError(std::error_code code, std::string message)
        : std::system_error(code, message), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Opens `path` for reading: a plain file of at most `limit.bytes`. Throws InputError naming the file.
BinaryFile openInput(const std::filesystem::path& path, InputLimit limit);

// The whole file, read once into the buffer returned. Throws InputError naming the file.
std::vector<uint8_t> readInput(const std::filesystem::path& path, InputLimit limit);
std::string readInputText(const std::filesystem::path& path, InputLimit limit);

// The same without the throw: nothing, with `error` naming the file and the problem.
std::optional<std::vector<uint8_t>> tryReadInput(const std::filesystem::path& path, InputLimit limit,
                                                 std::string& error);
std::optional<std::string> tryReadInputText(const std::filesystem::path& path, InputLimit limit,
                                            std::string& error);

// Whether something is at `path` that is no plain file (a folder, a pipe): a reader that takes a
// missing file as "none" still refuses this. Links are followed.
bool isThereButNoFile(const std::filesystem::path& path);

}  // namespace vorn

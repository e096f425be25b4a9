#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

// The operating-system calls of the file layer, in one place. platform_posix.cpp implements them
// for Linux and the other POSIX systems; a Windows build puts its own file beside it.
//
// Calls on a path throw std::system_error naming the path; calls on an open file report through an
// error_code, since the caller knows which file it is.
namespace vorn::platform {

// An open file of the operating system (a descriptor here, a HANDLE on Windows).
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

enum class Access { Read, ReadWrite, CreateOrTruncate };

// Opens an existing file (or, CreateOrTruncate, makes it); a folder is refused.
NativeFile openFile(const std::filesystem::path& path, Access access);
// Makes a new file that no one else can have made or linked first; fails with
// std::errc::file_exists when the name is taken.
NativeFile createExclusive(const std::filesystem::path& path, uint32_t permissions);
// Opens a log for appending, making it (with `permissions`) when it is not there. A link, anything
// but a plain file, a file with a second name or one of another user is refused: logs live at
// names anyone can guess.
NativeFile openLogForAppend(const std::filesystem::path& path, uint32_t permissions);
void closeFile(NativeFile file) noexcept;
// The C runtime's number for an open file (what QFile::open(int) takes); the file stays ours.
int runtimeDescriptor(NativeFile file);

int64_t fileSize(NativeFile file, std::error_code& ec);
// Reads up to n bytes at pos; fewer only at the end of the file.
int64_t readAt(NativeFile file, int64_t pos, void* dst, int64_t n, std::error_code& ec);
// Writes some of the n bytes at pos (at least one unless an error is set); returns how many.
int64_t writeSomeAt(NativeFile file, int64_t pos, const void* src, int64_t n, std::error_code& ec);
void syncFile(NativeFile file, std::error_code& ec);
// Sets the permission bits (the low nine bits of the POSIX mode).
void setPermissions(NativeFile file, uint32_t permissions, std::error_code& ec);

// The permission bits of an existing file, following links; nothing when there is no file.
std::optional<uint32_t> permissionsOf(const std::filesystem::path& path);
// What a new file gets when nothing else is asked: read and write for all, less the user's mask.
uint32_t newFilePermissions();
// Moves `from` over `to` in one step.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes a rename in the folder survive a crash; where the system cannot, nothing happens.
void syncFolder(const std::filesystem::path& folder) noexcept;
void removeFile(const std::filesystem::path& path) noexcept;

// A new, uniquely named folder under `parent` that only this user can enter.
std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix);
// The system's folder for temporary files.
std::filesystem::path temporaryFolder();
// Whether `folder` belongs to this user and no one else may add, remove or replace files in it.
bool onlyOwnerCanWrite(const std::filesystem::path& folder);

// The local time of `t`.
std::tm localTime(std::time_t t);

}  // namespace vorn::platform

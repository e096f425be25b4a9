#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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
// Opens an existing device or pipe to write to it in order (a pipe waits for its reader); a plain
// file, a folder or a disk is refused: OUT named there is a stream, never a file to replace.
NativeFile openStreamForWriting(const std::filesystem::path& path);
void closeFile(NativeFile file) noexcept;
// The C runtime's number for an open file (what QFile::open(int) takes); the file stays ours.
int runtimeDescriptor(NativeFile file);

int64_t fileSize(NativeFile file, std::error_code& ec);
// Reads up to n bytes at pos; fewer only at the end of the file.
int64_t readAt(NativeFile file, int64_t pos, void* dst, int64_t n, std::error_code& ec);
// Writes some of the n bytes at pos (at least one unless an error is set); returns how many.
int64_t writeSomeAt(NativeFile file, int64_t pos, const void* src, int64_t n, std::error_code& ec);
// Writes some of the n bytes where a stream stands (at least one unless an error is set).
int64_t writeSomeHere(NativeFile file, const void* src, int64_t n, std::error_code& ec);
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
// removeFile that says why it failed; a name already gone is no failure.
bool removeFile(const std::filesystem::path& path, std::error_code& ec) noexcept;

// This process's id, and whether a process of that id is running (when unsure: running).
int64_t processId();
bool processRunning(int64_t id);

// A new, uniquely named folder under `parent` that only this user can enter.
std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix);
// The system's folder for temporary files.
std::filesystem::path temporaryFolder();
// Whether `folder` belongs to this user and no one else may add, remove or replace files in it.
bool onlyOwnerCanWrite(const std::filesystem::path& folder);

// The local time of `t`.
std::tm localTime(std::time_t t);

// File names in UTF-8, as the models and the command line keep them. On Windows a path holds UTF-16
// and its narrow form is the ANSI code page, so every name passes through these two.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8Of(const std::filesystem::path& path);
// An 8-bit name as the system's own narrow calls take it (the ANSI code page on Windows): what a
// program of another maker hands the companion library.
std::filesystem::path pathFromSystemNarrow(const char* name);
// The program's arguments in UTF-8 (on Windows from the wide command line, not the ANSI argv).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The user's home folder as the system's user database knows it (not $HOME); empty when unknown.
std::string userHomeFolder();
// The running program's own file; empty when the system does not say.
std::filesystem::path executablePath();
// Whether `path` is a file the system would start as a program.
bool isExecutableFile(const std::filesystem::path& path);
// Whether an open file is a plain file (not a folder, device or pipe).
bool isPlainFile(NativeFile file);

// A program started with an argument list, never through a shell, so that no argument can change
// what is run.
struct ChildProcess {
    std::intptr_t id = -1;  // the process id here, the process HANDLE on Windows
    bool ended = false;
};
std::optional<ChildProcess> startProgram(const std::filesystem::path& program,
                                         const std::vector<std::filesystem::path>& arguments);
// Waits until the program ends or `timeout` passes, looking every `poll`; true when it ended. Ended
// or not, the caller then lets go of it with releaseProgram.
bool waitForProgram(ChildProcess& child, std::chrono::milliseconds timeout, std::chrono::milliseconds poll);
// Lets the program run on by itself; nothing of it is left behind when it ends.
void releaseProgram(ChildProcess child);

// Shows `prompt` on the error output and reads a line typed on the terminal without showing it;
// nothing (and no prompt) when input is no terminal.
std::optional<std::string> readHiddenLine(std::string_view prompt);

}  // namespace vorn::platform

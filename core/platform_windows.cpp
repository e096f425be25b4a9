/*
 * Implements the same platform layer on Windows, with NativeFile carrying a HANDLE and paths held
 * as UTF-16. errnoOf turns Windows error codes into errno values, so callers on both platforms
 * compare errors through std::errc; opening and creating throw std::system_error, and the other
 * calls fill a std::error_code. Files open with read, write and delete sharing, so a file someone
 * holds open can still be replaced or removed. Text crosses the boundary as UTF-8, through narrow
 * and pathFromUtf8. A child process is known by its process handle, which waitForProgram waits on
 * and releaseProgram closes.
 */
#include "core/platform.h"
#include "core/platform_names.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h before the headers that build on its macros; its own block keeps the order.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

namespace vorn::platform {
namespace {

// Windows' error numbers as the errno values the callers compare with (std::errc).
int errnoOf(DWORD error) {
    // Every code not listed becomes EIO.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return EINVAL;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        default:
            return EIO;
    }
}

// Takes the code explicitly, since Windows keeps its last error apart from errno.
[[noreturn]] void fail(const std::filesystem::path& p, const char* what, int error) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + utf8Of(p));
}

// Must run straight after the failing call, before another API call can overwrite the last error.
[[noreturn]] void failLast(const std::filesystem::path& p, const char* what) {
    fail(p, what, errnoOf(GetLastError()));
}

void setError(std::error_code& ec) {
    ec.assign(errnoOf(GetLastError()), std::generic_category());
}

// NativeFile holds the bits of the HANDLE; these casts convert one to the other without changing
// the value.
HANDLE handleOf(NativeFile f) {
    return reinterpret_cast<HANDLE>(f);
}

NativeFile fileOf(HANDLE h) {
    return reinterpret_cast<NativeFile>(h);
}

// Others may read the file, and rename or delete it, while it is open, as on POSIX systems: the
// atomic replace of a file that a reader holds must not fail for that.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isFolder(const std::filesystem::path& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // False for a path that does not exist, so openFile may go on to create it.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Converts UTF-16 to UTF-8; a length of zero, or a failed conversion, gives an empty string.
std::string narrow(const wchar_t* text, int length) {
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

NativeFile openFile(const std::filesystem::path& path, Access access) {
    DWORD rights = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (access != Access::Read) rights |= GENERIC_WRITE;
    // CREATE_ALWAYS truncates a file that already exists.
    if (access == Access::CreateOrTruncate) disposition = CREATE_ALWAYS;
    // Checked first so a folder is reported as EISDIR, as on POSIX, rather than with whatever code
    // CreateFileW would give.
    if (isFolder(path)) fail(path, "cannot open", EISDIR);
    HANDLE h =
        CreateFileW(path.c_str(), rights, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) failLast(path, "cannot open");
    return fileOf(h);
}

NativeFile createExclusive(const std::filesystem::path& path, uint32_t permissions) {
    // Only the owner's write bit counts: 0600 makes a normal file, 0400 a read-only one.
    const DWORD attributes = (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    // CREATE_NEW fails on any existing name, a link included, so nothing made first is written through.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) failLast(path, "cannot create");
    return fileOf(h);
}

NativeFile openLogForAppend(const std::filesystem::path& path, uint32_t) {
    // FILE_APPEND_DATA sends each write to the end. With FILE_FLAG_OPEN_REPARSE_POINT a link is
    // opened as itself, not its target, so the check below sees it and refuses it. No write
    // sharing is granted, so nobody else opens the log for writing meanwhile. The permissions go
    // unused here.
    HANDLE h =
        CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) failLast(path, "cannot open");
    BY_HANDLE_FILE_INFORMATION info{};
    // Refuses folders, reparse points, files with more than one link and anything but a disk file.
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nNumberOfLinks != 1 || GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        fail(path, "refusing to write the log through", EPERM);
    }
    return fileOf(h);
}

NativeFile openStreamForWriting(const std::filesystem::path& path) {
    // OPEN_EXISTING, so a device name that has gone is never created as a file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) failLast(path, "cannot open");
    const DWORD type = GetFileType(h);
    // Only character devices such as the console, and pipes, are written as streams.
    if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
        CloseHandle(h);
        fail(path, "refusing to write as a stream to", EINVAL);
    }
    return fileOf(h);
}

void closeFile(NativeFile file) noexcept {
    if (file != kNoFile) CloseHandle(handleOf(file));
}

int runtimeDescriptor(NativeFile file) {
    // The runtime's descriptor owns the handle it is given, so it gets a copy of ours.
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handleOf(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return -1;
    // _O_BINARY keeps the runtime from translating line ends. If wrapping fails, the copy is
    // closed here and -1 returned.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_BINARY);
    if (fd < 0) CloseHandle(copy);
    return fd;
}

int64_t fileSize(NativeFile file, std::error_code& ec) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(file), &size)) {
        setError(ec);
        return 0;
    }
    return size.QuadPart;
}

int64_t readAt(NativeFile file, int64_t pos, void* dst, int64_t n, std::error_code& ec) {
    int64_t done = 0;
    auto* out = static_cast<char*>(dst);
    while (done < n) {
        OVERLAPPED at{};
        // The 64-bit offset is split across the two 32-bit halves of OVERLAPPED; on a handle
        // opened without overlapped I/O, ReadFile reads at that offset and waits.
        const uint64_t offset = uint64_t(pos + done);
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        // Each read asks for at most 1 GiB so the count fits a DWORD; reading 3 GiB takes three
        // turns.
        const DWORD want = DWORD(std::min<int64_t>(n - done, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(handleOf(file), out + done, want, &got, &at)) {
            // Reading past the end is a short count, not an error.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            setError(ec);
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

int64_t writeSomeAt(NativeFile file, int64_t pos, const void* src, int64_t n, std::error_code& ec) {
    // A zero-length write returns without calling WriteFile.
    if (n == 0) return 0;
    OVERLAPPED at{};
    at.Offset = DWORD(uint64_t(pos));
    at.OffsetHigh = DWORD(uint64_t(pos) >> 32);
    DWORD wrote = 0;
    // One write of at most 1 GiB at the given offset; a partial count is returned for the caller
    // to continue.
    if (!WriteFile(handleOf(file), src, DWORD(std::min<int64_t>(n, 1 << 30)), &wrote, &at)) {
        setError(ec);
        return 0;
    }
    // Zero bytes written is reported as a full device, matching the POSIX version.
    if (wrote == 0) ec.assign(ENOSPC, std::generic_category());
    return wrote;
}

int64_t writeSomeHere(NativeFile file, const void* src, int64_t n, std::error_code& ec) {
    if (n == 0) return 0;
    DWORD wrote = 0;
    // Without OVERLAPPED the write goes to the handle's current position.
    if (!WriteFile(handleOf(file), src, DWORD(std::min<int64_t>(n, 1 << 30)), &wrote, nullptr)) {
        setError(ec);
        return 0;
    }
    if (wrote == 0) ec.assign(ENOSPC, std::generic_category());
    return wrote;
}

void syncFile(NativeFile file, std::error_code& ec) {
    if (!FlushFileBuffers(handleOf(file))) setError(ec);
}

void setPermissions(NativeFile file, uint32_t permissions, std::error_code& ec) {
    // Windows keeps one bit of the nine: whether the file may be written.
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &info, sizeof info)) {
        setError(ec);
        return;
    }
    // Only the owner's write bit is read; every other bit of the mode is ignored.
    if (permissions & 0200)
        info.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_READONLY);
    else
        info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    // A zero FileAttributes asks SetFileInformationByHandle to leave attributes unchanged, so a
    // file left with no attributes is given FILE_ATTRIBUTE_NORMAL.
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handleOf(file), FileBasicInfo, &info, sizeof info)) setError(ec);
}

std::optional<uint32_t> permissionsOf(const std::filesystem::path& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // Maps the read-only attribute back to a mode: 0444 when set, else 0666.
    return (a & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u;
}

uint32_t newFilePermissions() {
    // There is no umask to apply, so new files ask for 0666.
    return 0666;
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed to disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failLast(to, "cannot replace");
}

void syncFolder(const std::filesystem::path&) noexcept {
    // MOVEFILE_WRITE_THROUGH has already made the rename durable.
}

void removeFile(const std::filesystem::path& path) noexcept {
    DeleteFileW(path.c_str());
}

bool removeFile(const std::filesystem::path& path, std::error_code& ec) noexcept {
    if (DeleteFileW(path.c_str())) return true;
    const DWORD error = GetLastError();
    // A file or folder that is already missing counts as removed.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    ec.assign(errnoOf(error), std::generic_category());
    return false;
}

int64_t processId() {
    return int64_t(GetCurrentProcessId());
}

bool processRunning(int64_t id) {
    // Ids outside a DWORD cannot name a Windows process.
    if (id <= 0 || id > int64_t(MAXDWORD)) return false;
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    // Access denied means the process exists but cannot be opened; any other failure is taken to
    // mean it does not exist.
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    // A zero wait tells running from ended: WAIT_TIMEOUT means the process is not yet signalled,
    // while an ended process that someone still holds open is signalled.
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix) {
    // The folder takes the access rules of the user's own temporary folder, which others cannot enter.
    std::random_device random;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Tries up to 100 random names; only a name clash leads to another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        // Ten picks from the 36 characters above follow the prefix.
        for (int i = 0; i < 10; ++i) name += digits[random() % 36];
        const std::filesystem::path p = parent / pathFromUtf8(name);
        if (CreateDirectoryW(p.c_str(), nullptr)) return p;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // Reached after 100 clashes or on another failure, reporting the last error.
    failLast(parent, "cannot make a temporary folder in");
}

std::filesystem::path temporaryFolder() {
    wchar_t buffer[MAX_PATH + 2];
    // GetTempPathW returns the length without the terminator, or the size it needs when the buffer
    // is too small.
    const DWORD n = GetTempPathW(DWORD(std::size(buffer)), buffer);
    // A failed or oversized result falls back to the system's temporary folder.
    if (n == 0 || n > std::size(buffer)) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buffer, n));
}

bool onlyOwnerCanWrite(const std::filesystem::path&) {
    // Reading a folder's access list rightly is more than this question is worth: on Windows the
    // program's folder is never taken for one only its user can write, and the logs go to the
    // user's data folder.
    return false;
}

std::tm localTime(std::time_t t) {
    std::tm local{};
    // localtime_s here takes the result first and the time second.
    localtime_s(&local, &t);
    return local;
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    // Going through std::u8string makes path read the bytes as UTF-8 rather than in the ANSI code
    // page.
    const std::u8string text(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
    return std::filesystem::path(text);
}

std::string utf8Of(const std::filesystem::path& path) {
    // Windows paths are stored natively as UTF-16, which narrow turns into UTF-8.
    const std::wstring& wide = path.native();
    return narrow(wide.data(), int(wide.size()));
}

std::filesystem::path pathFromSystemNarrow(const char* name) {
    const int length = int(strlen(name));
    if (length == 0) return {};
    // Narrow names from the C runtime are in the ANSI code page, hence CP_ACP.
    const int n = MultiByteToWideChar(CP_ACP, 0, name, length, nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, name, length, wide.data(), n);
    return std::filesystem::path(wide);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    // The wide command line is parsed again so arguments keep characters the ANSI argv may have
    // lost; argv is the fallback only when parsing fails.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(narrow(wide[i], int(wcslen(wide[i]))));
    // CommandLineToArgvW returns one block that LocalFree releases.
    LocalFree(wide);
    return out;
}

bool namesIgnoreCase() {
    return true;
}

std::string userHomeFolder() {
    const wchar_t* v = _wgetenv(L"USERPROFILE");
    // Empty when USERPROFILE is unset or empty.
    return v && *v ? narrow(v, int(wcslen(v))) : std::string();
}

std::filesystem::path executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A full buffer means the path was cut, so the buffer doubles until it fits: 260
        // characters, then 520, and so on.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool isExecutableFile(const std::filesystem::path& path) {
    DWORD kind = 0;
    // Nonzero only for a file Windows can run as a program; the kind it reports is not used.
    return GetBinaryTypeW(path.c_str(), &kind) != 0;
}

bool isPlainFile(NativeFile file) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Requires a disk file that is not a folder.
    return GetFileType(handleOf(file)) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handleOf(file), &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// space, a tab or a quote, with backslashes doubled only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    // Left unquoted only when nonempty and free of whitespace and quotes, so an empty argument
    // still becomes "".
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
            // a\\\"b.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::optional<ChildProcess> startProgram(const std::filesystem::path& program,
                                         const std::vector<std::filesystem::path>& arguments) {
    std::wstring line;
    // The program also leads the command line, since the child reads its argv[0] from there.
    appendQuoted(line, program.native());
    for (const auto& a : arguments) appendQuoted(line, a.native());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The program is named on its own, so the command line is never searched for one.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info))
        return std::nullopt;
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(info.hThread);
    return ChildProcess{reinterpret_cast<std::intptr_t>(info.hProcess)};
}

bool waitForProgram(ChildProcess& child, std::chrono::milliseconds timeout, std::chrono::milliseconds) {
    const DWORD wait =
        timeout.count() >= INFINITE ? INFINITE - 1 : DWORD(std::max<int64_t>(timeout.count(), 0));
    // Only a signalled process counts as ended; a timeout or failed wait leaves ended false. The
    // poll interval is unused, as the wait blocks.
    child.ended = WaitForSingleObject(reinterpret_cast<HANDLE>(child.id), wait) == WAIT_OBJECT_0;
    return child.ended;
}

void releaseProgram(ChildProcess child) {
    // Windows keeps nothing of an ended process once its last handle is closed.
    CloseHandle(reinterpret_cast<HANDLE>(child.id));
}

std::optional<std::string> readHiddenLine(std::string_view prompt) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Input that is not a console yields nothing.
    if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return std::nullopt;
    std::cerr << prompt << std::flush;
    SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
    std::wstring line;
    wchar_t buffer[256];
    DWORD got = 0;
    bool ended = false;
    // Reads until a newline arrives; carriage returns are dropped and anything after the newline
    // in the buffer is left out.
    while (!ended && ReadConsoleW(in, buffer, DWORD(std::size(buffer)), &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got && !ended; ++i) {
            if (buffer[i] == L'\r') continue;
            if (buffer[i] == L'\n')
                ended = true;
            else
                line += buffer[i];
        }
    }
    // The saved mode is restored whether or not a line was read.
    SetConsoleMode(in, mode);
    std::cerr << '\n';
    // End of input with nothing read yields nothing, while a bare Enter yields an empty string.
    if (!ended && line.empty()) return std::nullopt;
    return narrow(line.data(), int(line.size()));
}

}  // namespace vorn::platform

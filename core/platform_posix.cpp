/*
 * Implements the platform layer on POSIX systems: files held as raw descriptors, permissions,
 * atomic replacement, temporary folders, child processes and hidden terminal input. NativeFile
 * carries the descriptor itself, so fd() only casts it back. Opening and creating throw
 * std::system_error naming the path. Calls that take a std::error_code fill it from errno and
 * return 0 or false instead. Descriptors are opened with O_CLOEXEC, so programs started by
 * startProgram do not inherit them. A child from startProgram is either waited for by
 * waitForProgram or handed to releaseProgram, which reaps it.
 */
#include "core/platform.h"
#include "core/platform_names.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

// The current environment, passed on whole to each spawned program.
extern char** environ;

namespace vorn::platform {
namespace {

// The code defaults to errno, so this must run before any call that could change it; callers that
// close a descriptor first pass their own code.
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
    // The mode takes effect only when CreateOrTruncate creates the file, and the umask narrows it.
    const int f = ::open(path.c_str(), flags, 0666);
    if (f < 0) fail(path, "cannot open");
    struct stat st {};
    // Opening a folder read-only succeeds here, so folders are caught afterwards and reported as
    // EISDIR.
    if (::fstat(f, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(f);
        fail(path, "cannot open", EISDIR);
    }
    return f;
}

NativeFile createExclusive(const std::filesystem::path& path, uint32_t permissions) {
    const int f =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(permissions));
    if (f < 0) fail(path, "cannot create");
    return f;
}

NativeFile openLogForAppend(const std::filesystem::path& path, uint32_t permissions) {
    int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode_t(permissions));
    // Only when the log already exists is it opened without O_CREAT; O_NOFOLLOW still refuses a
    // final symbolic link.
    if (f < 0 && errno == EEXIST) f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (f < 0) fail(path, "cannot open");
    struct stat st {};
    // Accepts only a regular file with one link that the effective user owns, so the log is never
    // appended through a hard link or into another user's file.
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
        ::close(f);
        fail(path, "refusing to write the log through", EPERM);
    }
    return f;
}

NativeFile openStreamForWriting(const std::filesystem::path& path) {
    // No O_CREAT: a device that went meanwhile must not become a file in /dev.
    const int f = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (f < 0) fail(path, "cannot open");
    struct stat st {};
    // Accepts only character devices and FIFOs.
    if (::fstat(f, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(f);
        fail(path, "refusing to write as a stream to", EINVAL);
    }
    return f;
}

void closeFile(NativeFile file) noexcept {
    // kNoFile is skipped, so an unopened handle may be passed here.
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

// Loops over short reads and retries EINTR. It returns the bytes read, which is fewer than n at
// end of file or on error: asking for 100 bytes at 950 of a 1000-byte file gives 50.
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
        // Writes once and may write fewer than n bytes, so the caller loops. n of 0 returns 0 at
        // once.
        const ssize_t w = ::pwrite(fd(file), src, size_t(n), off_t(pos));
        if (w > 0 || n == 0) return w;
        if (w < 0 && errno == EINTR) continue;
        // A write of nothing for a nonzero request is reported as a full device.
        if (w == 0) errno = ENOSPC;
        setError(ec);
        return 0;
    }
}

int64_t writeSomeHere(NativeFile file, const void* src, int64_t n, std::error_code& ec) {
    for (;;) {
        // Writes at the descriptor's own position, or at the end for files opened with O_APPEND.
        const ssize_t w = ::write(fd(file), src, size_t(n));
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
    // Only the nine permission bits are passed on, so setuid, setgid and sticky bits are never set
    // here.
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
    // Used when the status file or its Umask line is absent.
    return 0644;
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename replaces the target in one step when both names are on one file system.
    if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot replace");
}

void syncFolder(const std::filesystem::path& folder) noexcept {
    // Syncing the folder makes a rename in it durable; failures are ignored as this is noexcept.
    const int f = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f < 0) return;
    ::fsync(f);
    ::close(f);
}

void removeFile(const std::filesystem::path& path) noexcept {
    ::unlink(path.c_str());
}

bool removeFile(const std::filesystem::path& path, std::error_code& ec) noexcept {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    setError(ec);
    return false;
}

int64_t processId() {
    return int64_t(::getpid());
}

bool processRunning(int64_t id) {
    // Ids that are zero, negative or too wide for pid_t are refused, since kill treats such ids as
    // process groups.
    if (id <= 0 || id != int64_t(pid_t(id))) return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(pid_t(id), 0) == 0 || errno == EPERM;
}

std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix) {
    // mkdtemp fills in the six X's and creates the folder with mode 0700.
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail(parent, "cannot make a temporary folder in");
    return pattern;
}

std::filesystem::path temporaryFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // Falls back to /tmp when no temporary folder can be found.
    return ec ? std::filesystem::path("/tmp") : base;
}

bool onlyOwnerCanWrite(const std::filesystem::path& folder) {
    struct stat st {};
    // Requires a folder the effective user owns with neither the group nor others able to write
    // it.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::tm localTime(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    // POSIX paths are byte strings, so UTF-8 passes through both ways unchanged.
    return std::filesystem::path(utf8);
}

std::string utf8Of(const std::filesystem::path& path) {
    return path.string();
}

std::filesystem::path pathFromSystemNarrow(const char* name) {
    return std::filesystem::path(name);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool namesIgnoreCase() {
    return false;
}

std::string userHomeFolder() {
    // Takes the home folder from the password database rather than HOME; empty when the user has
    // no entry.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::filesystem::path executablePath() {
    std::error_code ec;
    // Empty where /proc/self/exe cannot be read.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    // access checks execute permission with the real user and group ids.
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

bool isPlainFile(NativeFile file) {
    struct stat st {};
    return ::fstat(fd(file), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<ChildProcess> startProgram(const std::filesystem::path& program,
                                         const std::vector<std::filesystem::path>& arguments) {
    // argv points into these strings, so texts must outlive the spawn. The program itself is
    // argv[0].
    std::vector<std::string> texts{program.string()};
    for (const auto& a : arguments) texts.push_back(a.string());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the program path is used as given.
    if (::posix_spawn(&pid, texts[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    return ChildProcess{pid};
}

bool waitForProgram(ChildProcess& child, std::chrono::milliseconds timeout, std::chrono::milliseconds poll) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t w = ::waitpid(pid_t(child.id), &status, WNOHANG);
        // w of 0 means still running. Any error but EINTR, such as ECHILD for a child already
        // reaped, counts as ended so the loop cannot spin forever.
        if (w == pid_t(child.id) || (w < 0 && errno != EINTR)) {
            child.ended = true;
            return true;
        }
        // The deadline is checked after a poll, so a zero timeout still polls once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
}

void releaseProgram(ChildProcess child) {
    if (child.ended) return;
    // Reaped in the background so that it does not linger as a zombie.
    std::thread([pid = pid_t(child.id)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::optional<std::string> readHiddenLine(std::string_view prompt) {
    // Input that is not a terminal yields nothing, so piped input is never read as a hidden line.
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    // The prompt goes to stderr, leaving stdout to the program's output.
    std::cerr << prompt << std::flush;
    termios old{};
    // Echo is turned off, and later restored, only if the terminal settings could be read.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (quiet) {
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    // Settings are restored before any return, whether or not a line was read.
    if (quiet) ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // Ends the line, since the user's Enter was not echoed.
    std::cerr << '\n';
    if (!got) return std::nullopt;
    return line;
}

}  // namespace vorn::platform

#include "core/vorn/decompress_file.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/vorn/explode.h"

extern char** environ;

namespace vorn::companion {
namespace {

bool fileExists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

}  // namespace

std::filesystem::path findExpander() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const char* name : {"SAVExpnd", "SAVExpnd.exe"}) {
        const std::filesystem::path p = self.parent_path() / name;
        if (std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

bool DecompressFile(const std::filesystem::path& source, const std::filesystem::path& target, bool noWait,
                    Diagnostics& diag) {
    ExpanderOptions options;
    options.program = findExpander();
    return DecompressFile(source, target, noWait, diag, options);
}

bool DecompressFile(const std::filesystem::path& source, const std::filesystem::path& target, bool noWait,
                    Diagnostics& diag, const ExpanderOptions& expander) {
    std::error_code ec;
    std::filesystem::remove(target, ec);

    const DecompressResult r = explodeFile(source, target);
    if (r == DecompressResult::Ok) return true;

    diag.toolLog(ToolLogKind::Line, {std::string("Error in decompress: ") + describe(r) +
                                     " (using SAVExpnd.exe to decompress save)"});
    if (expander.program.empty()) return false;

    // An argument list, never a command line: the paths cannot change what is run.
    std::string program = expander.program.string(), src = source.string(), dst = target.string();
    std::vector<char*> argv{program.data(), src.data(), dst.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;

    bool ended = false;
    if (!noWait) {
        // Waiting for the expander to end, not just for the file to appear, so that a half-written
        // file is never taken for the result.
        const auto deadline = std::chrono::steady_clock::now() + expander.timeout;
        for (;;) {
            int status = 0;
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid || (w < 0 && errno != EINTR)) {
                ended = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(expander.pollInterval);
        }
    }
    if (!ended) {
        // Reaped in the background so that it does not linger as a zombie.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return fileExists(target);
}

std::optional<TempFile> decompressToTemp(const std::filesystem::path& source, Diagnostics& diag) {
    TempFile temp = TempFile::create("VORNtmp.sav");
    if (!DecompressFile(source, temp.path(), false, diag)) return std::nullopt;
    return temp;
}

}  // namespace vorn::companion

/*
 * Decompresses a save or scenario into a target path. The built-in implode decoder runs first;
 * when it fails, an external expander found beside the running program is started instead. The
 * short DecompressFile looks up that expander and hands off to the full one. decompressToTemp
 * wraps the full path in a fresh private temporary folder, and the returned TempFile's lifetime
 * decides how long the result exists.
 */
#include "core/vorn/decompress_file.h"

#include <string>
#include <system_error>

#include "core/platform.h"
#include "core/vorn/explode.h"

namespace vorn::companion {
namespace {

bool fileExists(const std::filesystem::path& p) {
    std::error_code ec;
    // An error while checking, such as a permission failure, counts as "does not exist".
    return std::filesystem::exists(p, ec);
}

}  // namespace

std::filesystem::path findExpander() {
    const std::filesystem::path self = platform::executablePath();
    if (self.empty()) return {};
    // The bare name is tried before the .exe name, and the first one that is executable wins.
    for (const char* name : {"SAVExpnd", "SAVExpnd.exe"}) {
        const std::filesystem::path p = self.parent_path() / name;
        if (platform::isExecutableFile(p)) return p;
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
                    Diagnostics& diag, const ExpanderOptions& expander, DecompressResult* decoded) {
    std::error_code ec;
    // Deleting the target first makes the final existence check reflect only this run, not a file
    // left by an earlier one. A missing target is not an error here.
    std::filesystem::remove(target, ec);

    const DecompressResult r = explodeFile(source, target);
    // The decoder's result is reported even when it fails and the expander is tried next.
    if (decoded) *decoded = r;
    if (r == DecompressResult::Ok) return true;

    diag.toolLog(ToolLogKind::Line, {std::string("Error in decompress: ") + describe(r) +
                                     " (using SAVExpnd.exe to decompress save)"});
    // Without an expander the logged decoder failure is final.
    if (expander.program.empty()) return false;

    // An argument list, never a command line: the paths cannot change what is run.
    std::optional<platform::ChildProcess> child = platform::startProgram(expander.program, {source, target});
    if (!child) return false;
    // Waiting for the expander to end, not just for the file to appear, so that a half-written
    // file is never taken for the result.
    if (!noWait) platform::waitForProgram(*child, expander.timeout, expander.pollInterval);
    platform::releaseProgram(*child);
    return fileExists(target);
}

std::optional<TempFile> decompressToTemp(const std::filesystem::path& source, Diagnostics& diag) {
    TempFile temp = TempFile::create("VORNtmp.sav");
    // On failure the TempFile is destroyed here, and its folder goes with it.
    if (!DecompressFile(source, temp.path(), false, diag)) return std::nullopt;
    return temp;
}

}  // namespace vorn::companion

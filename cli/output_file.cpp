/*
 * Guards and performs the writes of a command's OUT file. outputAllowed turns the UTF-8 names into
 * paths and asks outputRefusal. That refuses a folder, or any non-empty input that sameFile finds
 * to be OUT. A refusal is reported and sets the bad-input exit code. writeOutput writes through
 * writeFileWithBackup with the move-aside backup rule, and QuietDiagnostics reports nothing but
 * the backup it kept.
 */
#include "cli/output_file.h"

#include <iostream>

#include "cli/exit_code.h"
#include "cli/documents.h"
#include "cli/scenario_input.h"
#include "core/backup.h"
#include "core/platform.h"

namespace vorn::cli {

namespace fs = std::filesystem;

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent needs both names to exist; on any error it yields false, and the names are then
    // compared after weakly_canonical.
    if (fs::equivalent(a, b, ec)) return true;
    // Not both there: the same place all the same when the names lead to one (a link to a file
    // that is missing, "dir/../x" and "x").
    const fs::path ca = fs::weakly_canonical(a, ec);
    // A name that weakly_canonical cannot resolve counts as a different file.
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

std::optional<std::string> outputRefusal(const fs::path& out, const std::vector<fs::path>& inputs) {
    std::error_code ec;
    // The error code keeps a missing OUT from throwing: it is then no folder, and the input checks
    // run.
    if (fs::is_directory(out, ec)) return "OUT is a folder; give the file to write";
    for (const fs::path& in : inputs)
        if (!in.empty() && sameFile(out, in))
            return "OUT is the input " + platform::utf8Of(in) +
                   "; writing it would destroy what is read. Nothing was written";
    return std::nullopt;
}

bool outputAllowed(const std::string& out, const std::vector<std::string>& inputs) {
    const fs::path outPath = platform::pathFromUtf8(out);
    std::vector<fs::path> paths;
    for (const std::string& in : inputs) paths.push_back(platform::pathFromUtf8(in));
    const auto why = outputRefusal(outPath, paths);
    if (!why) return true;
    reportFailure(outPath, *why);
    exitCode() = kExitBadInput;
    return false;
}

bool writeOutput(const std::string& out, std::span<const uint8_t> bytes) {
    const fs::path path = platform::pathFromUtf8(out);
    QuietDiagnostics diag;
    std::string error;
    if (writeFileWithBackup(path, bytes, BackupRule::MoveAside, false, diag, error) == WriteResult::Written)
        return true;
    // An empty error from the writer still gives a line, and a failed write takes the finding exit
    // code rather than bad input.
    reportFailure(path, error.empty() ? std::string("cannot be written") : error);
    exitCode() = kExitFinding;
    return false;
}

void QuietDiagnostics::backupKept(std::string_view file, std::string_view backup) {
    std::cerr << "kept the previous " << file << " as " << backup << '\n';
}

}  // namespace vorn::cli

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/diagnostics.h"

namespace vorn {

class AtomicWriteSteps;

// Keeps the previous version of a file that is about to be overwritten. With `dateMarkBAKs` a new
// copy "<path>.<date and time>.bak" is made every time; without, "<path>.bak" is made once and never
// replaced. Returns the backup made, empty when none is due (no file, or the one backup exists
// already). Throws std::system_error when the copy cannot be made.
std::filesystem::path BackupFile(const std::filesystem::path& path, bool dateMarkBAKs);

// Moves a freshly written `temporary` file to `target`, keeping the old target as its backup: with
// `dateMarkBAKs` a dated copy; without, "<target>.BAK" (an existing one is replaced only when the
// user agrees to popup message 2; an old one is never lost to a failed replacement). The target is
// replaced in one step, so it is never missing. A backup that cannot be made stops the move: the
// user is told, and false comes back with both files as they were; false too when the rename fails.
bool ReplaceWithBackup(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       bool dateMarkBAKs, Diagnostics& diag);

// How a writer keeps the file it overwrites: a copy made first (BackupFile: the saved-game editor)
// or the old file moved aside as the new one takes its place (ReplaceWithBackup: scenario writers).
enum class BackupRule { CopyFirst, MoveAside };

enum class WriteResult { Written, WriteFailed, BackupFailed };

// Writes `bytes` to `target` through a temporary file beside it, with the backup `rule` asks for
// when the target exists. On failure `error` says why and the old file is untouched; a failed
// backup has been told to the user already, a failed write is left to the caller to report.
WriteResult writeFileWithBackup(const std::filesystem::path& target, std::span<const uint8_t> bytes, BackupRule rule,
                         bool dateMarkBAKs, Diagnostics& diag, std::string& error);
// The same with the writer's steps, the rename into place included, given by the caller (tests make one
// fail).
WriteResult writeFileWithBackup(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                BackupRule rule, bool dateMarkBAKs, Diagnostics& diag, std::string& error,
                                AtomicWriteSteps& steps);

}  // namespace vorn

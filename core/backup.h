#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/binary_file.h"
#include "core/diagnostics.h"

namespace vorn {

// The one backup rule of every writer: a file about to be replaced is always kept. The first
// backup is "<path>.BAK" and is never replaced; once it exists (or every time, with `dateMarkBAKs`)
// the file is kept as "<path>.YYYYMMDD-HHMMSS.BAK", with "-2", "-3" ... when that name is taken, so
// that two backups within one second do not meet. No question is asked. The backup kept is told to
// `Diagnostics::backupKept` by the writers below.

// Copies `path` to its backup by the rule above. Returns the backup made, empty when there is no
// file. Throws std::system_error (the file named, "No space left on device" for a full disk) when
// the copy cannot be made; nothing is left of it then.
std::filesystem::path BackupFile(const std::filesystem::path& path, bool dateMarkBAKs);
std::filesystem::path BackupFile(const std::filesystem::path& path, bool dateMarkBAKs,
                                 AtomicWriteSteps& steps);

// Moves a freshly written `temporary` file to `target`, keeping the old target as its backup by the
// rule above. The target is replaced in one step, so it is never missing. A backup that cannot be
// made stops the move: the user is told, and false comes back with both files as they were; false
// too when the rename fails.
bool ReplaceWithBackup(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       bool dateMarkBAKs, Diagnostics& diag);

// How a writer keeps the file it overwrites: a copy made first (BackupFile: saved games) or the old
// file moved aside as the new one takes its place (ReplaceWithBackup: scenario writers).
enum class BackupRule { CopyFirst, MoveAside };

enum class WriteResult { Written, WriteFailed, BackupFailed };

// Writes `bytes` to `target` through a temporary file beside it, with the backup `rule` asks for
// when the target exists. On failure `error` says why and the old file is untouched; a failed
// backup has been told to the user already, a failed write is left to the caller to report. A
// target that is a device or pipe (or a link to one) is written through as a stream, with no
// backup and no rename; a folder or a disk device is refused by name (WriteFailed).
// writeFileWithBackup with the old file moved aside, for writers that only say whether it worked:
// false with `error` always set.
bool writeReplacingWithBackup(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                              bool dateMarkBAKs, Diagnostics& diag, std::string& error);
WriteResult writeFileWithBackup(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                BackupRule rule, bool dateMarkBAKs, Diagnostics& diag, std::string& error);
// The same through `steps`, for tests that make one of them fail.
WriteResult writeFileWithBackup(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                BackupRule rule, bool dateMarkBAKs, Diagnostics& diag, std::string& error,
                                AtomicWriteSteps& steps);

}  // namespace vorn

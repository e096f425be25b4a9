#include "core/backup.h"

#include <ctime>
#include <system_error>
#include <vector>

#include "core/binary_file.h"
#include "core/platform.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

bool fileExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Whether a backup name is in use; a link that leads nowhere still holds it.
bool nameTaken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A name beside `p` for a copy in the making; short, so that it fits where `p` barely does.
fs::path scratchNameBeside(const fs::path& p) {
    return temporaryNameBeside(p, ".bak.tmp");
}

// Only a plain file is kept: a device or pipe has no content to keep, and renaming one would take
// it from the system.
void requirePlainFile(const fs::path& file) {
    const TargetClass what = classifyTarget(file);
    if (what.kind == TargetKind::File || what.kind == TargetKind::Absent) return;
    refuseUnwritable(file, what);
    throw std::system_error(
        std::make_error_code(std::errc::invalid_argument),
        platform::utf8Of(file) + " is a device or pipe, not a file; no backup is made of it");
}

// The content of `file` copied to the new file `scratch` through `steps`, with the permissions of
// `file`. Throws naming `backup` (the name the copy is for); nothing is left of `scratch` then.
void copyInto(const fs::path& file, const fs::path& scratch, const fs::path& backup,
              AtomicWriteSteps& steps) {
    auto failed = [&](std::error_code ec) {
        return std::system_error(ec, "cannot make the backup " + platform::utf8Of(backup));
    };
    BinaryFile in;
    try {
        in = BinaryFile(file, BinaryFile::Mode::Read);
    } catch (const std::system_error& e) {
        throw failed(e.code());
    }
    const uint32_t permissions = platform::permissionsOf(file).value_or(platform::newFilePermissions());
    platform::NativeFile out = platform::kNoFile;
    try {
        out = steps.create(scratch, 0600);
    } catch (const std::system_error& e) {
        throw failed(e.code());
    }
    std::error_code ec;
    std::vector<char> buffer(size_t(1) << 16);
    try {
        for (int64_t pos = 0; !ec;) {
            const int64_t n = in.readAt(pos, buffer.data(), int64_t(buffer.size()));
            if (n == 0) break;
            for (int64_t done = 0; done < n && !ec;)
                done += steps.writeSome(out, pos + done, buffer.data() + done, n - done, ec);
            pos += n;
        }
    } catch (const std::system_error& e) {
        ec = e.code();
    }
    if (!ec) steps.setPermissions(out, permissions, ec);
    if (!ec) steps.sync(out, ec);
    platform::closeFile(out);
    if (ec) {
        platform::removeFile(scratch);
        throw failed(ec);
    }
}

// Puts the content of `file` at `backup`, a name that must still be free: made under another name
// first and linked in, so that a copy cut short never stands as a backup and nothing already there
// is replaced. With `link` the backup is a second name of the file (cheap; for a file that is
// replaced by a rename next). False when the name was taken meanwhile.
bool makeBackupAt(const fs::path& file, const fs::path& backup, bool link, AtomicWriteSteps& steps) {
    const fs::path scratch = scratchNameBeside(backup);
    std::error_code ec;
    if (link) fs::create_hard_link(file, scratch, ec);
    if (!link || ec) copyInto(file, scratch, backup, steps);
    ec.clear();
    fs::create_hard_link(scratch, backup, ec);
    if (!ec || ec == std::errc::file_exists) {
        platform::removeFile(scratch);
        return !ec;
    }
    // A file system without second names: a rename, over a name that was free a moment ago.
    if (nameTaken(backup)) {
        platform::removeFile(scratch);
        return false;
    }
    try {
        platform::replaceFile(scratch, backup);
    } catch (const std::system_error& e) {
        platform::removeFile(scratch);
        throw std::system_error(e.code(), "cannot make the backup " + platform::utf8Of(backup));
    }
    return true;
}

// The date and time of now as file names take them: "20241213-001800".
std::string dateMark() {
    const std::tm local = platform::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

fs::path keepBackup(const fs::path& file, bool dateMarkBAKs, bool link, AtomicWriteSteps& steps) {
    const std::string name = platform::utf8Of(file);
    if (!dateMarkBAKs) {
        const fs::path first = platform::pathFromUtf8(name + ".BAK");
        if (!nameTaken(first) && makeBackupAt(file, first, link, steps)) return first;
    }
    const std::string stem = name + "." + dateMark();
    for (int n = 1; n <= 1000; ++n) {
        const fs::path dated =
            platform::pathFromUtf8(n == 1 ? stem + ".BAK" : stem + "-" + std::to_string(n) + ".BAK");
        if (!nameTaken(dated) && makeBackupAt(file, dated, link, steps)) return dated;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "cannot make the backup " + stem + ".BAK: every name of this second is taken");
}

void tellBackupFailed(Diagnostics& diag, const fs::path& target, const std::string& why) {
    const std::string text = why + ". " + platform::utf8Of(target) + " was not written; it is as it was.";
    diag.sessionLog(LogCategory::IO, text);
    diag.message(text);
}

void tellBackupKept(Diagnostics& diag, const fs::path& target, const fs::path& backup) {
    if (!backup.empty()) diag.backupKept(platform::utf8Of(target), platform::utf8Of(backup));
}

// ReplaceWithBackup with the reason of a failure; empty when it worked.
std::string replaceWithBackup(const fs::path& temporary, const fs::path& target, bool dateMarkBAKs,
                              Diagnostics& diag, bool& backupFailed, AtomicWriteSteps& steps) {
    fs::path backup;
    try {
        requirePlainFile(target);
    } catch (const std::system_error& e) {
        return e.what();
    }
    if (fileExists(target)) {
        try {
            backup = keepBackup(target, dateMarkBAKs, true, steps);
        } catch (const std::system_error& e) {
            tellBackupFailed(diag, target, e.what());
            backupFailed = true;
            return e.what();
        }
    }
    try {
        steps.replace(temporary, target);
    } catch (const std::system_error& e) {
        // The backup made for nothing goes again; the target is as it was.
        if (!backup.empty()) platform::removeFile(backup);
        return e.what();
    }
    platform::syncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
    tellBackupKept(diag, target, backup);
    return {};
}

}  // namespace

fs::path BackupFile(const fs::path& path, bool dateMarkBAKs, AtomicWriteSteps& steps) {
    requirePlainFile(path);
    if (!fileExists(path)) return {};
    return keepBackup(path, dateMarkBAKs, false, steps);
}

fs::path BackupFile(const fs::path& path, bool dateMarkBAKs) {
    AtomicWriteSteps steps;
    return BackupFile(path, dateMarkBAKs, steps);
}

bool ReplaceWithBackup(const fs::path& temporary, const fs::path& target, bool dateMarkBAKs,
                       Diagnostics& diag) {
    bool backupFailed = false;
    AtomicWriteSteps steps;
    return replaceWithBackup(temporary, target, dateMarkBAKs, diag, backupFailed, steps).empty();
}

WriteResult writeFileWithBackup(const fs::path& target, std::span<const uint8_t> bytes, BackupRule rule,
                                bool dateMarkBAKs, Diagnostics& diag, std::string& error,
                                AtomicWriteSteps& steps) {
    error.clear();
    try {
        // A device or pipe is written through; a folder or disk is refused before anything is made.
        const TargetClass what = classifyTarget(target);
        refuseUnwritable(target, what);
        if (what.kind == TargetKind::Stream) {
            writeToStream(target, bytes);
            return WriteResult::Written;
        }
        if (!fileExists(target)) {
            writeFileAtomically(target, bytes, steps);
            return WriteResult::Written;
        }
        PendingFile pending(target, bytes, steps);
        if (rule == BackupRule::CopyFirst) {
            fs::path backup;
            try {
                backup = BackupFile(target, dateMarkBAKs, steps);
            } catch (const std::system_error& e) {
                tellBackupFailed(diag, target, e.what());
                error = e.what();
                return WriteResult::BackupFailed;
            }
            try {
                pending.commit();
            } catch (...) {
                if (!backup.empty()) platform::removeFile(backup);
                throw;
            }
            tellBackupKept(diag, target, backup);
            return WriteResult::Written;
        }
        bool backupFailed = false;
        error = replaceWithBackup(pending.temporary(), target, dateMarkBAKs, diag, backupFailed, steps);
        if (!error.empty()) return backupFailed ? WriteResult::BackupFailed : WriteResult::WriteFailed;
        pending.release();
        return WriteResult::Written;
    } catch (const std::system_error& e) {
        error = e.what();
        return WriteResult::WriteFailed;
    }
}

WriteResult writeFileWithBackup(const fs::path& target, std::span<const uint8_t> bytes, BackupRule rule,
                                bool dateMarkBAKs, Diagnostics& diag, std::string& error) {
    AtomicWriteSteps steps;
    return writeFileWithBackup(target, bytes, rule, dateMarkBAKs, diag, error, steps);
}

bool writeReplacingWithBackup(const fs::path& target, std::span<const uint8_t> bytes, bool dateMarkBAKs,
                              Diagnostics& diag, std::string& error) {
    if (writeFileWithBackup(target, bytes, BackupRule::MoveAside, dateMarkBAKs, diag, error) ==
        WriteResult::Written)
        return true;
    if (error.empty()) error = "the backup of " + platform::utf8Of(target) + " could not be made";
    return false;
}

}  // namespace vorn

#include "core/backup.h"

#include <ctime>
#include <random>
#include <system_error>

#include "core/binary_file.h"
#include "core/platform.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

bool fileExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// A name beside `p` for a copy in the making; short, so that it fits where `p` barely does.
fs::path scratchNameBeside(const fs::path& p) {
    std::random_device random;
    return (p.has_parent_path() ? p.parent_path() : fs::path(".")) /
           (".vorn-" + std::to_string(random()) + ".bak.tmp");
}

// `backup` gets the content of `file`: made under another name first and renamed into place, so a
// copy cut short never stands as a backup and an old backup survives a failure. With `link` the
// backup is a second name of the file (cheap; for a file that is replaced by a rename next).
void makeBackup(const fs::path& file, const fs::path& backup, bool link) {
    const fs::path scratch = scratchNameBeside(backup);
    std::error_code ec;
    if (link) fs::create_hard_link(file, scratch, ec);
    if (!link || ec) {
        ec.clear();
        fs::copy_file(file, scratch, fs::copy_options::none, ec);
    }
    if (ec) {
        platform::removeFile(scratch);
        throw std::system_error(ec, "cannot make the backup " + platform::utf8Of(backup));
    }
    try {
        platform::replaceFile(scratch, backup);
    } catch (const std::system_error& e) {
        platform::removeFile(scratch);
        throw std::system_error(e.code(), "cannot make the backup " + platform::utf8Of(backup));
    }
}

// The date and time of now without ':' (not allowed in Windows file names), e.g. "2024-12-13 001800".
std::string dateMark() {
    const std::tm local = platform::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H%M%S", &local);
    return text;
}

void tellBackupFailed(Diagnostics& diag, const fs::path& target, const std::string& why) {
    const std::string text = why + ". " + platform::utf8Of(target) + " was not written; it is as it was.";
    diag.sessionLog(LogCategory::IO, text);
    diag.message(text);
}

}  // namespace

fs::path BackupFile(const fs::path& path, bool dateMarkBAKs) {
    if (!fileExists(path)) return {};
    fs::path backup;
    if (dateMarkBAKs) {
        const std::string stem = platform::utf8Of(path) + "." + dateMark();
        backup = platform::pathFromUtf8(stem + ".bak");
        // Two backups within one second must not overwrite each other.
        for (int n = 2; fileExists(backup); ++n) backup = platform::pathFromUtf8(stem + "-" + std::to_string(n) + ".bak");
    } else {
        backup = withSuffix(path, ".bak");
        if (fileExists(backup)) return {};
    }
    makeBackup(path, backup, false);
    return backup;
}

namespace {

// ReplaceWithBackup with the reason of a failure; empty when it worked.
std::string replaceWithBackup(const fs::path& temporary, const fs::path& target, bool dateMarkBAKs,
                              Diagnostics& diag, bool& backupFailed, AtomicWriteSteps& steps) {
    if (fileExists(target)) {
        try {
            if (dateMarkBAKs) {
                BackupFile(target, true);
            } else {
                const fs::path bak = withSuffix(target, ".BAK");
                // No: the old backup stays and the file is overwritten without a new one, as asked.
                if (!fileExists(bak) || diag.ask(popup::kReplaceBackup, {platform::utf8Of(bak)}, Buttons::YesNo) == Answer::Yes)
                    makeBackup(target, bak, true);
            }
        } catch (const std::system_error& e) {
            tellBackupFailed(diag, target, e.what());
            backupFailed = true;
            return e.what();
        }
    }
    try {
        steps.replace(temporary, target);
    } catch (const std::system_error& e) {
        return e.what();
    }
    platform::syncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
    return {};
}

}  // namespace

bool ReplaceWithBackup(const fs::path& temporary, const fs::path& target, bool dateMarkBAKs, Diagnostics& diag) {
    bool backupFailed = false;
    AtomicWriteSteps steps;
    return replaceWithBackup(temporary, target, dateMarkBAKs, diag, backupFailed, steps).empty();
}

WriteResult writeFileWithBackup(const fs::path& target, std::span<const uint8_t> bytes, BackupRule rule,
                                bool dateMarkBAKs, Diagnostics& diag, std::string& error) {
    AtomicWriteSteps steps;
    return writeFileWithBackup(target, bytes, rule, dateMarkBAKs, diag, error, steps);
}

WriteResult writeFileWithBackup(const fs::path& target, std::span<const uint8_t> bytes, BackupRule rule,
                                bool dateMarkBAKs, Diagnostics& diag, std::string& error,
                                AtomicWriteSteps& steps) {
    error.clear();
    try {
        if (!fileExists(target)) {
            writeFileAtomically(target, bytes, steps);
            return WriteResult::Written;
        }
        PendingFile pending(target, bytes, steps);
        try {
            if (rule == BackupRule::CopyFirst) BackupFile(target, dateMarkBAKs);
        } catch (const std::system_error& e) {
            tellBackupFailed(diag, target, e.what());
            error = e.what();
            return WriteResult::BackupFailed;
        }
        if (rule == BackupRule::CopyFirst) {
            pending.commit();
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

}  // namespace vorn

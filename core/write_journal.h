#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "core/platform.h"

namespace vorn {

// Files written as one (a scenario with its art and text files) are noted, each before it changes,
// in a small journal beside the first of them, ".vorn-<process id>-<number>.journal": the file,
// whether it was there and the names of its backups then. A write that went through, or was put
// back, removes the journal; one left by a process that is gone (killed, a power cut) is put back by
// the next writer in that folder. Putting back renames backups over the files, so a full disk does
// not stop it.
class WriteJournal {
public:
    WriteJournal() = default;
    ~WriteJournal();
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;

    // Before `target` is written, or replaced by a writer of its own.
    void noteFile(const std::filesystem::path& target, const std::set<std::string>& backupsNow);
    // Before `target` is moved aside to `stash`, a removal that can be taken back.
    void noteRemoval(const std::filesystem::path& target, const std::filesystem::path& stash);
    // Before a folder is made, and before an empty one is removed.
    void noteFolderMade(const std::filesystem::path& folder);
    void noteFolderRemoved(const std::filesystem::path& folder);

    // The journal's file; empty before the first note.
    const std::filesystem::path& path() const { return path_; }
    // Everything noted went through or went back: the journal goes. False when it could not be removed.
    bool finish();
    // Not everything went back: the journal stays for the next writer in its folder.
    void leave();

private:
    void note(const std::string& line, const std::filesystem::path& near);

    std::filesystem::path path_;
    platform::NativeFile file_ = platform::kNoFile;
    int64_t size_ = 0;
};

// "<name>.BAK" or a dated "<name>.<date and time>.BAK" (any case): a backup the writers make of `name`.
bool isBackupName(const std::string& other, const std::string& name);
// The names of the backups of `file` now in its folder.
std::set<std::string> backupNamesOf(const std::filesystem::path& file);

// Puts `target` back as it was when `backupsBefore` were its backups: the backup made since is
// renamed over it, a target that was not there is removed, backups made since go. No space is
// needed. What could not be put back, "; " between; empty when everything was.
std::string putBackFromBackup(const std::filesystem::path& target, bool existed,
                              const std::set<std::string>& backupsBefore);

// Puts back everything a journal names, last first, and removes the journal when all went back.
// What could not be put back; empty when everything was.
std::string rollBackJournal(const std::filesystem::path& journal);

// Before a writer works in `folder`: the journals there of processes that are gone are rolled back,
// and their temporary files removed. Once for each folder in a process.
void sweepLeftovers(const std::filesystem::path& folder);

}  // namespace vorn

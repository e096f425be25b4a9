#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/binary_file.h"
#include "core/diagnostics.h"
#include "core/write_journal.h"

namespace vorn {

// Files written as one: a scenario with the art and text files that go with it. Each file goes
// through a temporary file beside it, the old one kept as its backup; what a step changed is
// remembered, so that when a later step fails everything is put back as it was before the first:
// the backups are renamed back, which takes no space on a full disk. Every step is noted first in a
// journal (WriteJournal), so that a process cut short is put back by the next writer. A transaction
// that dies without rollBack() went through.
class FileTransaction {
public:
    // `steps` (tests make one fail): the writer's steps for every file; null: the system's own.
    FileTransaction(bool dateMarkBAKs, Diagnostics& diag, AtomicWriteSteps* steps = nullptr);
    ~FileTransaction();
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    // Whether `target` can be written, before anything is: it is no folder, and the nearest folder of
    // it on disk takes a file (tried with one that is removed at once). Throws std::runtime_error
    // naming the file.
    static void requireWritable(const std::filesystem::path& target);

    // Called with each file before it is written or removed; it may throw to stop the transaction
    // (a cancelled save), which is then rolled back like a failed write.
    void setBeforeEachFile(std::function<void(const std::filesystem::path&)> hook) {
        beforeEach_ = std::move(hook);
    }

    // Makes the folder and those above it that are missing.
    void makeFolder(const std::filesystem::path& folder);
    // Writes `bytes` to `target`, its old version kept as its backup.
    void write(const std::filesystem::path& target, std::span<const uint8_t> bytes);
    void write(const std::filesystem::path& target, const std::string& bytes);
    // Removes a file (moved aside until the transaction is done), and a folder when it is empty.
    void remove(const std::filesystem::path& target);
    void removeFolder(const std::filesystem::path& folder);
    // Remembers `target` as it is before another writer replaces it.
    void before(const std::filesystem::path& target);

    // The files written, in order.
    const std::vector<std::filesystem::path>& written() const { return writtenPaths_; }
    // Whether a file or folder has been written, made or removed (and not put back yet).
    bool changedAny() const { return changes_ > 0; }

    // Every file, backup and folder back as it was, last first, as far as the disk lets it. What
    // could not be put back, "; " between; empty when everything was.
    std::string rollBack();

private:
    struct Before {
        std::filesystem::path path;
        std::optional<std::string> bytes;   // nothing: there was no file
        std::optional<std::string> backup;  // "<file>.BAK" as it was, which a write may replace
        std::set<std::string> beside;       // the names of the file's backups
    };
    enum class Kind { File, MadeFolder, RemovedFolder };
    struct Step {
        Kind kind;
        Before before;
        std::filesystem::path stash;  // where a removed file waits
    };
    // The removed files go for good, the journal too.
    void finish();
    // Old bytes written again through the transaction's steps, for a file no backup holds.
    void writeBack(const std::filesystem::path& target, const std::string& bytes);

    bool dateMarkBAKs_;
    Diagnostics& diag_;
    AtomicWriteSteps* steps_;
    std::function<void(const std::filesystem::path&)> beforeEach_;
    std::vector<Step> done_;
    std::vector<std::filesystem::path> writtenPaths_;
    int changes_ = 0;
    WriteJournal journal_;
};

}  // namespace vorn

#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "ops/copy/file_transaction.h"
#include "scenario/bic2.h"

namespace vorn::gamepaths {
class GamePaths;
}

namespace vorn::copytool {

// The game's install folders of the three editions (empty: not known).
struct GameFolders {
    std::filesystem::path base;
    std::filesystem::path ptw;
    std::filesystem::path conquests;

    // One folder for every edition: a game folder or a mod laid out like one.
    static GameFolders single(const std::filesystem::path& folder) { return {folder, folder, folder}; }
    // The install folders found on this computer.
    static GameFolders installed(const gamepaths::GamePaths& paths);
};

// The folders a scenario's art and text are looked up in, in order: each of its own search folders
// (the SearchFolders of its first GAME record, ";" between them, relative ones below "Scenarios\"),
// the folder named after its file under "Scenarios\", then the game's folders for its edition
// (Conquests files: the Conquests folder first, then Play the World, then the base game).
std::vector<std::filesystem::path> scenarioRoots(const BIC2& scenario, const std::filesystem::path& scenarioPath,
                                                 const GameFolders& game);

// The first of the roots that holds `gamePath` ("Text\Civilopedia.txt"), every component matched
// without case; empty when none does.
std::filesystem::path findScenarioFile(const std::vector<std::filesystem::path>& roots, std::string_view gamePath);

// The art and text files a copy changes, held in memory until the scenario is saved: each file's
// bytes as the edits left them, and the folders to create. What is not held reads from disk.
class GameFiles {
public:
    // The file's bytes: as changed in memory, else as on disk (read once); nothing when there is no
    // such file. A file that cannot be read, a folder or pipe under its name and a file larger than
    // kGameFileLimit throw std::runtime_error naming it.
    std::optional<std::string> read(const std::filesystem::path& path);
    // Sets what the file is to hold (nothing: it is not to be there). The file must have been read.
    void put(const std::filesystem::path& path, std::optional<std::string> bytes);

    // Whether the folder is on disk or to be created.
    bool hasFolder(const std::filesystem::path& path) const;
    void addFolder(const std::filesystem::path& path) { folders_.insert(path); }
    void dropFolder(const std::filesystem::path& path) { folders_.erase(path); }
    const std::set<std::filesystem::path>& folders() const { return folders_; }

    // The files whose bytes differ from the disk, and the folders still to create.
    std::vector<std::filesystem::path> changedFiles() const;
    std::vector<std::filesystem::path> foldersToCreate() const;
    bool hasChanges() const { return !changedFiles().empty() || !foldersToCreate().empty(); }

    // Before anything is written: every file to write and folder to make can be. Throws
    // std::runtime_error naming the first that cannot.
    void checkWritable() const;
    // Writes every change through `transaction`: folders first, then each changed file. A file this
    // set created and no longer holds is removed again, and so is a folder it created that is no
    // longer wanted and is empty. Throws std::runtime_error at the first failure, and leaves putting
    // back to the transaction: what this set takes for the disk changes only with written().
    void write(FileTransaction& transaction);
    // The write, and everything written with it, went through: the disk is as this set holds it.
    void written();

private:
    struct Entry {
        std::optional<std::string> disk;  // as on disk, as far as this set knows
        std::optional<std::string> current;
        bool created = false;  // written by this set where there was no file
    };
    std::map<std::filesystem::path, Entry> files_;
    std::set<std::filesystem::path> folders_;
    std::set<std::filesystem::path> made_;  // folders this set created on disk
    // What the last write did, for written().
    std::vector<std::filesystem::path> writeMade_;
    std::vector<std::filesystem::path> writeRemoved_;
};

}  // namespace vorn::copytool

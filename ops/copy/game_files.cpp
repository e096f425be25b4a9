/*
 * Works out where a scenario's art and text files are found, and holds the game files a copy
 * changes in memory until the save writes them. scenarioRoots builds the ordered list of search
 * roots from the scenario's version and search folders, and findScenarioFile picks the first root
 * that holds a given path. GameFiles keeps, for each path, the bytes on disk and the bytes wanted;
 * a path must be read before it is put. write hands the differences to a FileTransaction, and only
 * written(), called once that transaction went through, moves the wanted bytes into the disk view
 * and updates the folders this set made.
 */
#include "ops/copy/game_files.h"

#include "gamepaths/game_paths.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "core/backup.h"
#include "core/input_file.h"
#include "gamepaths/resolve.h"

namespace vorn::copytool {

namespace fs = std::filesystem;

namespace {

// Empty paths (an edition whose folder is unknown) and repeats are skipped, so
// GameFolders::single, which names one folder three times, gives one root.
void addRoot(std::vector<fs::path>& roots, const fs::path& p) {
    if (p.empty()) return;
    if (std::find(roots.begin(), roots.end(), p) == roots.end()) roots.push_back(p);
}

// "Test.biq" -> "Test": the title the game gives a scenario's own folder.
std::string fileTitle(const fs::path& scenarioPath) {
    std::string name = scenarioPath.filename().string();
    // Only a four-character tail that starts with a dot is cut: "Test.biq" gives "Test", while
    // "Test" and "a.b" keep their whole name.
    if (name.size() >= 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
    return name;
}

// A folder below `base` named the way search folders are ("..\\Conquests\\Mod" from "Scenarios\\"):
// ".." steps back up, never above `base`, and every other component is matched without case.
fs::path folderBelow(const fs::path& base, std::string_view gamePath) {
    std::vector<std::string> parts;
    // Each ".." drops the part collected before it, and is dropped itself when there is none:
    // "Scenarios\\..\\Conquests\\Mod" leaves Conquests, Mod below `base`.
    for (std::string& c : gamepaths::splitGamePath(gamePath)) {
        if (c != "..")
            parts.push_back(std::move(c));
        else if (!parts.empty())
            parts.pop_back();
    }
    return gamepaths::resolveCaseInsensitive(base, parts);
}

}  // namespace

GameFolders GameFolders::installed(const gamepaths::GamePaths& paths) {
    const auto& all = paths.all();
    // Entries 0, 1 and 2 of paths.all() become base, ptw and conquests, in that order.
    return {fs::path(all[0].path), fs::path(all[1].path), fs::path(all[2].path)};
}

std::vector<fs::path> scenarioRoots(const BIC2& scenario, const fs::path& scenarioPath, const GameFolders& game) {
    // The edition the file was made for decides which install folders hold its default art.
    int kind = 0;
    const BicSection* ver = scenario.section(SectionId::VER);
    if (ver && ver->isValid() && ver->Count() > 0) {
        const int32_t major = const_cast<BIC2&>(scenario).Version().verMajor();
        // For example, a major version of 12 or more searches Conquests, then PTW, then base; 11
        // searches PTW, then base; anything older, or a file without a VER record, searches base
        // only.
        kind = major >= 12 ? 2 : major == 11 ? 1 : 0;
    }
    std::vector<fs::path> editions;
    if (kind == 2) addRoot(editions, game.conquests);
    if (kind >= 1) addRoot(editions, game.ptw);
    addRoot(editions, game.base);

    std::vector<fs::path> roots;
    const BicSection* games = scenario.section(SectionId::GAME);
    if (games && games->isValid() && games->Count() > 0) {
        // Only the first GAME record's SearchFolders are read.
        const std::string folders = const_cast<BIC2&>(scenario).GAMES().Item(0).SearchFolders.StringValue();
        size_t start = 0;
        // The test uses <= so that the piece after the last ';', or the whole string when there is
        // none, is taken too: "A; ;B" gives "A", an empty piece that is skipped, and "B".
        while (start <= folders.size()) {
            size_t end = folders.find(';', start);
            if (end == std::string::npos) end = folders.size();
            std::string one = folders.substr(start, end - start);
            while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.pop_back();
            // The min keeps an npos from find_first_not_of from erasing past the end.
            one.erase(0, std::min(one.find_first_not_of(" \t"), one.size()));
            if (!one.empty()) {
                // A drive colon ("C:\\Mods") or a leading '/' marks an absolute folder, which is
                // added as it stands; every other folder is looked for below each edition's
                // Scenarios folder.
                const bool absolute = one.size() > 2 && one[1] == ':';
                if (absolute || one.front() == '/') {
                    addRoot(roots, fs::path(one));
                } else {
                    for (const fs::path& e : editions) addRoot(roots, folderBelow(e, "Scenarios\\" + one));
                }
            }
            // Steps past the ';'; after the last piece, start becomes size + 1 and the loop ends.
            start = end + 1;
        }
    }
    const std::string title = fileTitle(scenarioPath);
    if (!title.empty())
        for (const fs::path& e : editions) addRoot(roots, folderBelow(e, "Scenarios\\" + title));
    for (const fs::path& e : editions) addRoot(roots, e);
    return roots;
}

fs::path findScenarioFile(const std::vector<fs::path>& roots, std::string_view gamePath) {
    for (const fs::path& root : roots) {
        const fs::path p = gamepaths::resolveGamePath(root, gamePath);
        std::error_code ec;
        // With the error_code, a root that cannot be checked counts as not holding the file, and
        // the search goes on to the next root.
        if (fs::exists(p, ec)) return p;
    }
    return {};
}

std::optional<std::string> GameFiles::read(const fs::path& path) {
    auto it = files_.find(path);
    // A path that has been read before returns its current bytes, including any set by put,
    // without touching the disk again.
    if (it != files_.end()) return it->second.current;
    Entry e;
    std::error_code ec;
    // A folder or pipe under the file's name is refused, not taken for "no file": the copy would
    // then write over it.
    if (fs::exists(path, ec)) {
        // When the existence check itself fails, the file is recorded as absent.
        e.disk = readInputText(path, kGameFileLimit);
        e.current = e.disk;
    }
    // An absent file is recorded too, with both fields empty, so put can later create it and
    // changedFiles reports that.
    files_.emplace(path, e);
    return e.current;
}

void GameFiles::put(const fs::path& path, std::optional<std::string> bytes) {
    auto it = files_.find(path);
    // A path that was never read has no disk bytes to compare with or to give back.
    if (it == files_.end()) throw std::logic_error(path.string() + " was changed before it was read");
    it->second.current = std::move(bytes);
}

bool GameFiles::hasFolder(const fs::path& path) const {
    std::error_code ec;
    return folders_.count(path) > 0 || fs::is_directory(path, ec);
}

std::vector<fs::path> GameFiles::changedFiles() const {
    std::vector<fs::path> out;
    for (const auto& [path, e] : files_)
        if (e.current != e.disk) out.push_back(path);
    return out;
}

std::vector<fs::path> GameFiles::foldersToCreate() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const fs::path& f : folders_)
        if (!fs::is_directory(f, ec)) out.push_back(f);
    return out;
}

void GameFiles::checkWritable() const {
    std::error_code ec;
    for (const fs::path& f : folders_)
        if (!fs::is_directory(f, ec)) FileTransaction::requireWritable(f / "x");
    for (const auto& [path, e] : files_)
        if (e.current != e.disk && e.current) FileTransaction::requireWritable(path);
}

void GameFiles::write(FileTransaction& transaction) {
    // Cleared first, so that what an earlier write that failed recorded does not reach written().
    writeMade_.clear();
    writeRemoved_.clear();
    std::error_code ec;
    // Folders are made before any file, so that the files written inside them have somewhere to
    // go.
    for (const fs::path& f : folders_) {
        if (fs::is_directory(f, ec)) continue;
        transaction.makeFolder(f);
        writeMade_.push_back(f);
    }
    for (const auto& [path, e] : files_) {
        if (e.current == e.disk) continue;
        if (e.current)
            transaction.write(path, *e.current);
        else if (e.created)
            transaction.remove(path);  // a file of this set that an undo took back: it was not there before
        // else: a file on disk that this set never held: left alone
    }
    for (const fs::path& f : made_) {
        // Only folders this set made itself, no longer wanted, still on disk and empty are
        // removed.
        if (folders_.count(f) || !fs::is_directory(f, ec) || !fs::is_empty(f, ec)) continue;
        transaction.removeFolder(f);
        // The removal is recorded only when the folder is really gone afterwards.
        if (!fs::exists(f, ec)) writeRemoved_.push_back(f);
    }
}

void GameFiles::written() {
    for (auto& [path, e] : files_) {
        if (e.current == e.disk) continue;
        if (e.current) {
            if (!e.disk) e.created = true;
        } else if (e.created) {
            e.created = false;
        } else {
            // A file meant to be gone that this set did not create was left on disk by write, so
            // its disk bytes stay as they are.
            continue;
        }
        e.disk = e.current;
    }
    made_.insert(writeMade_.begin(), writeMade_.end());
    // made_ gains the folders this write created and drops those it removed.
    for (const fs::path& f : writeRemoved_) made_.erase(f);
    writeMade_.clear();
    writeRemoved_.clear();
}

}  // namespace vorn::copytool

/*
 * Keeps an undo record for a group of file changes and plays it backwards after a crash.
 * WriteJournal appends one tab-separated, escaped line per change to a journal file it creates on
 * the first note, and syncs each line before the change it announces; finish deletes the journal
 * and leave keeps it on disk. rollBackJournal reads such a file, drops a last line that lacks its
 * newline, and undoes the entries last first. For file entries it uses putBackFromBackup, which
 * recognises backups through isBackupName. sweepLeftovers runs that rollback once per folder per
 * process, for journals whose owning process is no longer running, and then deletes those
 * processes' temporary files.
 */
#include "core/write_journal.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/binary_file.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// A bare file name has no parent path, so its folder is the current directory: "a.biq" gives ".".
fs::path folderOf(const fs::path& p) {
    return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

// Fields are separated by tabs and lines end the entry; a name holding either is escaped.
std::string escaped(const std::string& text) {
    std::string out;
    // The backslash is escaped as well, so fieldsOf can tell a name that really holds the two
    // characters \t (written \\t) from one that holds a tab.
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Reverses escaped and splits on raw tabs. It starts with one empty field, so a line with n tabs
// yields n + 1 fields: "file\t1\tA\\tB" gives {"file", "1", "A<tab>B"}. Any escaped character
// other than t or n stands for itself, and a lone trailing backslash is kept.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string field(const fs::path& p) {
    return escaped(platform::utf8Of(p));
}

// Appends one problem to a running report, with "; " between problems and nothing before the
// first.
void tell(std::string& trouble, const std::string& what) {
    trouble += (trouble.empty() ? "" : "; ") + what;
}

// The name must be longer than the suffix, so ".journal" on its own does not count.
bool isJournalName(const std::string& name) {
    return name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0;
}

bool isLeftoverName(const std::string& name) {
    for (const char* end : {".tmp", ".gone"}) {
        const std::string e(end);
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

}  // namespace

// Closes the file without deleting it, so a journal that was neither finished nor left stays on
// disk, where a later process's sweep may find it.
WriteJournal::~WriteJournal() {
    platform::closeFile(file_);
}

// Opens the journal lazily on the first note. Every later note goes to that same file at offset
// size_, whatever `near` it passes.
void WriteJournal::note(const std::string& line, const fs::path& near) {
    if (file_ == platform::kNoFile) {
        fs::path folder = folderOf(near);
        std::error_code ec;
        // Climbs from the target's folder to the nearest folder that exists, since a note may come
        // before its folder is made. The parent_path comparison stops at the root, whose parent is
        // itself.
        while (!fs::is_directory(folder, ec) && folder.has_parent_path() && folder != folder.parent_path())
            folder = folder.parent_path();
        // Retries under a fresh name while the chosen one already exists. It gives up on any other
        // error, or once attempt reaches 100, and clears path_ so that path() stays empty when no
        // journal was made.
        for (int attempt = 0; file_ == platform::kNoFile; ++attempt) {
            path_ = temporaryNameBeside(folder / "x", ".journal");
            try {
                file_ = platform::createExclusive(path_, 0600);
            } catch (const std::system_error& e) {
                if (e.code() != std::errc::file_exists || attempt >= 100) {
                    path_.clear();
                    throw std::system_error(e.code(), "cannot note the write in " + platform::utf8Of(folder));
                }
            }
        }
    }
    const std::string text = line + "\n";
    std::error_code ec;
    // Positional writes may be partial, so each returned count advances `done` until the whole
    // line is written or ec is set.
    for (size_t done = 0; done < text.size() && !ec;)
        done += size_t(platform::writeSomeAt(file_, size_ + int64_t(done), text.data() + done,
                                             int64_t(text.size() - done), ec));
    // The note must be on disk before the change it announces.
    if (!ec) platform::syncFile(file_, ec);
    if (ec) throw std::system_error(ec, "cannot note the write in " + platform::utf8Of(path_));
    // size_ moves on only after a complete, synced write, so a note that failed is written over by
    // the next one.
    size_ += int64_t(text.size());
}

void WriteJournal::noteFile(const fs::path& target, const std::set<std::string>& backupsNow) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present. The line reads like
    // "file\t1\t<path>\ta.biq.BAK", and rollback treats any backup missing from this list as made
    // by the write.
    std::string line = std::string("file\t") + (fs::exists(fs::symlink_status(target, ec)) ? "1" : "0") +
                       "\t" + field(target);
    for (const std::string& b : backupsNow) line += "\t" + escaped(b);
    note(line, target);
}

void WriteJournal::noteRemoval(const fs::path& target, const fs::path& stash) {
    // Noted beside the file's folder, like the file moved aside: the folder may be removed next.
    note("gone\t" + field(target) + "\t" + field(stash), folderOf(target));
}

void WriteJournal::noteFolderMade(const fs::path& folder) {
    note("made\t" + field(folder), folder);
}

void WriteJournal::noteFolderRemoved(const fs::path& folder) {
    note("unmade\t" + field(folder), folder);
}

// Closes and forgets the file first. It then deletes the journal and syncs the folder so the
// deletion is durable. path_ is kept when deletion fails, so path() still names the file on disk.
// With no note ever made, it returns true at once.
bool WriteJournal::finish() {
    platform::closeFile(file_);
    file_ = platform::kNoFile;
    size_ = 0;
    if (path_.empty()) return true;
    std::error_code ec;
    const bool gone = platform::removeFile(path_, ec);
    if (gone) {
        platform::syncFolder(folderOf(path_));
        path_.clear();
    }
    return gone;
}

void WriteJournal::leave() {
    platform::closeFile(file_);
    file_ = platform::kNoFile;
    size_ = 0;
    path_.clear();
}

bool isBackupName(const std::string& other, const std::string& name) {
    // other must start with name plus a dot, be at least four characters longer, and end in ".bak"
    // in any case. For "a.biq", both "a.biq.BAK" and "a.biq.x.bak" match, but "a.biqBAK" does not.
    if (other.size() < name.size() + 4 || other.compare(0, name.size() + 1, name + ".") != 0) return false;
    std::string end = other.substr(other.size() - 4);
    for (char& c : end)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return end == ".bak";
}

std::set<std::string> backupNamesOf(const fs::path& file) {
    std::set<std::string> names;
    const std::string name = platform::utf8Of(file.filename());
    std::error_code ec;
    // Iteration stops quietly at the first error, so an unreadable folder yields no names.
    for (fs::directory_iterator it(folderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string other = platform::utf8Of(it->path().filename());
        if (isBackupName(other, name)) names.insert(other);
    }
    return names;
}

std::string putBackFromBackup(const fs::path& target, bool existed,
                              const std::set<std::string>& backupsBefore) {
    std::string trouble;
    std::vector<fs::path> made;
    // Backups present now but absent from backupsBefore are taken as made by the interrupted
    // write; they come out in name order.
    for (const std::string& b : backupNamesOf(target))
        if (!backupsBefore.count(b)) made.push_back(folderOf(target) / platform::pathFromUtf8(b));
    std::error_code ec;
    if (existed && !made.empty()) {
        // A backup that is still a second name of the file: the new one never took its place.
        bool replaced = true;
        for (const fs::path& b : made)
            if (fs::equivalent(b, target, ec)) replaced = false;
        if (replaced) {
            try {
                platform::replaceFile(made.front(), target);
                made.erase(made.begin());
            } catch (const std::system_error& e) {
                tell(trouble, e.what());
            }
        }
    } else if (!existed) {
        ec.clear();
        // Only a file is taken away: a folder someone made under the name since is not ours.
        const fs::file_status st = fs::symlink_status(target, ec);
        if ((fs::is_regular_file(st) || fs::is_symlink(st)) && !platform::removeFile(target, ec))
            tell(trouble, platform::utf8Of(target) + ": cannot be removed: " + ec.message());
    }
    // The remaining new backups are deleted, and each failure is collected rather than stopping
    // the loop.
    for (const fs::path& b : made) {
        ec.clear();
        if (!platform::removeFile(b, ec))
            tell(trouble, platform::utf8Of(b) + ": cannot be removed: " + ec.message());
    }
    platform::syncFolder(folderOf(target));
    return trouble;
}

std::string rollBackJournal(const fs::path& journal) {
    std::vector<std::vector<std::string>> entries;
    {
        std::ifstream in(journal, std::ios::binary);
        if (!in) return platform::utf8Of(journal) + ": cannot be read";
        std::string line;
        // A last line cut short by the crash announced a change that was never begun.
        while (std::getline(in, line))
            if (!in.eof()) entries.push_back(fieldsOf(line));
    }
    std::string trouble;
    std::error_code ec;
    // Undone last first: a folder noted as made before a file inside it is still non-empty when
    // its own entry is reached, until the file entry has already run.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const std::vector<std::string>& f = *it;
        if (f[0] == "file" && f.size() >= 3) {
            // Fields from the fourth on are the backup names recorded before the write.
            const std::set<std::string> before(f.begin() + 3, f.end());
            const std::string t = putBackFromBackup(platform::pathFromUtf8(f[2]), f[1] == "1", before);
            if (!t.empty()) tell(trouble, t);
        } else if (f[0] == "gone" && f.size() == 3) {
            const fs::path stash = platform::pathFromUtf8(f[2]);
            // When the stash is absent there is nothing to rename back.
            if (!fs::exists(fs::symlink_status(stash, ec))) continue;
            try {
                platform::replaceFile(stash, platform::pathFromUtf8(f[1]));
            } catch (const std::system_error& e) {
                tell(trouble, e.what());
            }
        } else if (f[0] == "made" && f.size() == 2) {
            const fs::path folder = platform::pathFromUtf8(f[1]);
            // Only a folder that is still empty is removed, and errors are ignored.
            if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec))
                fs::remove(folder, ec);
        } else if (f[0] == "unmade" && f.size() == 2) {
            fs::create_directory(platform::pathFromUtf8(f[1]), ec);
        }
    }
    // The journal is kept whenever anything failed, so a later attempt still has it.
    if (trouble.empty()) {
        ec.clear();
        if (!platform::removeFile(journal, ec))
            tell(trouble, platform::utf8Of(journal) + ": cannot be removed: " + ec.message());
    }
    return trouble;
}

void sweepLeftovers(const fs::path& folder) {
    static std::mutex lock;
    static std::set<fs::path> swept;
    std::error_code ec;
    const fs::path where = fs::absolute(folder, ec).lexically_normal();
    {
        const std::lock_guard<std::mutex> hold(lock);
        // The static set limits the sweep to once per absolute, normalised folder per process,
        // guarded by the mutex. A folder whose absolute path cannot be worked out is not swept.
        if (ec || !swept.insert(where).second) return;
    }
    std::vector<fs::path> journals, leftovers;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = platform::utf8Of(it->path().filename());
        const std::optional<int64_t> owner = ownerOfTemporaryName(name);
        // Names that yield no owner are skipped, as are files of this process or of any process
        // still running.
        if (!owner || *owner == platform::processId() || platform::processRunning(*owner)) continue;
        if (isJournalName(name))
            journals.push_back(it->path());
        else if (isLeftoverName(name))
            leftovers.push_back(it->path());
    }
    // The files a journal names go back first: a file moved aside for a removal is among the leftovers.
    for (const fs::path& j : journals) rollBackJournal(j);
    for (const fs::path& p : leftovers) platform::removeFile(p);
}

}  // namespace vorn

#include "ops/copy/file_transaction.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/backup.h"
#include "core/input_file.h"
#include "core/platform.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readWhole(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    // The old bytes of a file about to be replaced: a scenario at the most.
    return readInputText(p, kScenarioOrSaveLimit);
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// The nearest folder of `path` that is on disk; a file in its place is refused.
fs::path existingFolder(fs::path path) {
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec)) path = path.parent_path();
    if (path.empty()) path = fs::current_path();
    if (!fs::is_directory(path, ec))
        throw std::runtime_error(path.string() + " is a file where a folder must be");
    return path;
}

bool namedLike(const fs::path& part, const char* name) {
    const std::string p = platform::utf8Of(part);
    if (p.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool within(const fs::path& inner, const fs::path& outer) {
    const auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end() || (o->empty() && std::next(o) == outer.end());
}

// The game's files live below "Art" and "Text" of a game or scenario folder. A folder link below
// one of those folders that leads out of it would have the file written somewhere the user never
// named: refused before anything is written.
void requireInsideItsGameFolder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return;  // a folder that cannot be looked at is refused by the write itself
    fs::path above;
    for (const fs::path& part : folder) {
        if (namedLike(part, "Art") || namedLike(part, "Text")) {
            const fs::path realAbove =
                fs::weakly_canonical(fs::absolute(above.empty() ? fs::path(".") : above, ec), ec);
            if (!ec && !within(real, realAbove))
                throw std::runtime_error(target.string() + " cannot be written: a link below " +
                                         (above.empty() ? fs::current_path(ec) : above).string() +
                                         " leads out of it, to " + real.string() +
                                         "; nothing was written there");
        }
        above /= part;
    }
}

}  // namespace

FileTransaction::FileTransaction(bool dateMarkBAKs, Diagnostics& diag, AtomicWriteSteps* steps)
    : dateMarkBAKs_(dateMarkBAKs), diag_(diag), steps_(steps) {}

FileTransaction::~FileTransaction() {
    finish();
}

void FileTransaction::finish() {
    for (const Step& s : done_)
        if (!s.stash.empty()) platform::removeFile(s.stash);
    done_.clear();
    journal_.finish();
}

void FileTransaction::requireWritable(const fs::path& target) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) throw std::runtime_error(target.string() + " is a folder, not a file");
    requireInsideItsGameFolder(target);
    const fs::path folder = existingFolder(target.parent_path());
    const fs::path probe = folder / ".vorn-write-check";
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out)
            throw std::runtime_error(target.string() + " cannot be written: " + folder.string() +
                                     " takes no files");
    }
    fs::remove(probe, ec);
}

void FileTransaction::before(const fs::path& target) {
    requireInsideItsGameFolder(target);
    // A write of another process cut short in this folder goes back before this one looks at it.
    sweepLeftovers(target.has_parent_path() ? target.parent_path() : fs::path("."));
    Before b{target, readWhole(target), readWhole(withSuffix(target, ".BAK")), backupNamesOf(target)};
    journal_.noteFile(target, b.beside);
    done_.push_back({Kind::File, std::move(b), {}});
}

void FileTransaction::makeFolder(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        requireInsideItsGameFolder(*it / "x");
        if (it == missing.rbegin() && it->has_parent_path()) sweepLeftovers(it->parent_path());
        journal_.noteFolderMade(*it);
        if (!fs::create_directory(*it, ec) && ec)
            throw std::runtime_error(it->string() + ": the folder cannot be created: " + ec.message());
        done_.push_back({Kind::MadeFolder, {*it, {}, {}, {}}, {}});
        ++changes_;
    }
}

void FileTransaction::write(const fs::path& target, std::span<const uint8_t> bytes) {
    if (beforeEach_) beforeEach_(target);
    before(target);
    std::string error;
    const WriteResult r =
        steps_
            ? writeFileWithBackup(target, bytes, BackupRule::MoveAside, dateMarkBAKs_, diag_, error, *steps_)
            : writeFileWithBackup(target, bytes, BackupRule::MoveAside, dateMarkBAKs_, diag_, error);
    if (r != WriteResult::Written)
        throw std::runtime_error(error.empty() ? "the backup of " + target.string() + " could not be made"
                                               : error);
    writtenPaths_.push_back(target);
    ++changes_;
}

void FileTransaction::write(const fs::path& target, const std::string& bytes) {
    write(target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void FileTransaction::remove(const fs::path& target) {
    if (beforeEach_) beforeEach_(target);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) return;
    requireInsideItsGameFolder(target);
    sweepLeftovers(target.has_parent_path() ? target.parent_path() : fs::path("."));
    // Moved aside rather than removed: putting it back is then a rename, whatever space is left. It
    // waits beside its folder, which may be removed next when it is empty.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::path stash = temporaryNameBeside(folder, ".gone");
    journal_.noteRemoval(target, stash);
    try {
        platform::replaceFile(target, stash);
    } catch (const std::system_error& e) {
        throw std::runtime_error(target.string() + ": cannot be removed: " + e.what());
    }
    done_.push_back({Kind::File, {target, {}, {}, {}}, stash});
    ++changes_;
}

void FileTransaction::removeFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) return;
    journal_.noteFolderRemoved(folder);
    if (!fs::remove(folder, ec) || ec) return;  // a folder left over harms nothing
    done_.push_back({Kind::RemovedFolder, {folder, {}, {}, {}}, {}});
    ++changes_;
}

std::string FileTransaction::rollBack() {
    std::string trouble;
    auto tell = [&trouble](const std::string& what) { trouble += (trouble.empty() ? "" : "; ") + what; };
    std::error_code ec;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
        const Before& b = it->before;
        if (it->kind == Kind::MadeFolder) {
            if (!fs::remove(b.path, ec) || ec) tell(b.path.string() + ": the folder cannot be removed");
            continue;
        }
        if (it->kind == Kind::RemovedFolder) {
            if (!fs::create_directory(b.path, ec) && ec)
                tell(b.path.string() + ": the folder cannot be made again");
            continue;
        }
        try {
            if (!it->stash.empty()) {
                platform::replaceFile(it->stash, b.path);
                continue;
            }
            // The backup the write made goes back to the file's name: a rename, no space needed. New
            // backups go, since the file is as it was and a backup of it would claim a change.
            const std::string t = putBackFromBackup(b.path, b.bytes.has_value(), b.beside);
            if (!t.empty()) tell(t);
            // A file some writer replaced without a backup: its bytes are written again.
            if (b.bytes && readWhole(b.path) != b.bytes) writeBack(b.path, *b.bytes);
            const fs::path bak = withSuffix(b.path, ".BAK");
            if (b.backup && readWhole(bak) != b.backup) writeBack(bak, *b.backup);
        } catch (const std::exception& e) {
            tell(e.what());
        }
    }
    done_.clear();
    writtenPaths_.clear();
    changes_ = 0;
    if (!trouble.empty() && !journal_.path().empty()) {
        tell("what is left is noted in " + journal_.path().string() + " for the next write in that folder");
        journal_.leave();
    } else {
        journal_.finish();
    }
    return trouble;
}

void FileTransaction::writeBack(const fs::path& target, const std::string& bytes) {
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (steps_)
        writeFileAtomically(target, data, *steps_);
    else
        writeFileAtomically(target, data);
}

}  // namespace vorn

#include "ops/copy/file_transaction.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/backup.h"
#include "core/input_file.h"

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

// "<name>.BAK" or a dated "<name>.<date and time>.bak": a backup the writer makes of the file `name`.
bool isBackupOf(const std::string& other, const std::string& name) {
    if (other.size() < name.size() + 4 || other.compare(0, name.size() + 1, name + ".") != 0) return false;
    std::string end = other.substr(other.size() - 4);
    for (char& c : end)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return end == ".bak";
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

}  // namespace

FileTransaction::FileTransaction(bool dateMarkBAKs, Diagnostics& diag, AtomicWriteSteps* steps)
    : dateMarkBAKs_(dateMarkBAKs), diag_(diag), steps_(steps) {}

void FileTransaction::requireWritable(const fs::path& target) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) throw std::runtime_error(target.string() + " is a folder, not a file");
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
    Before b{target, readWhole(target), readWhole(withSuffix(target, ".BAK")), {}};
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        b.beside.insert(it->path().filename().string());
    done_.push_back({Kind::File, std::move(b)});
}

void FileTransaction::makeFolder(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec)
            throw std::runtime_error(it->string() + ": the folder cannot be created: " + ec.message());
        done_.push_back({Kind::MadeFolder, {*it, {}, {}, {}}});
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
    before(target);
    std::error_code ec;
    fs::remove(target, ec);
    if (ec) throw std::runtime_error(target.string() + ": cannot be removed: " + ec.message());
    ++changes_;
}

void FileTransaction::removeFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) return;
    if (!fs::remove(folder, ec) || ec) return;  // a folder left over harms nothing
    done_.push_back({Kind::RemovedFolder, {folder, {}, {}, {}}});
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
            // A write that failed before its rename left the file as it was: it keeps its own bytes.
            if (b.bytes) {
                if (readWhole(b.path) != b.bytes)
                    writeFileAtomically(
                        b.path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.bytes->data()),
                                                         b.bytes->size()));
            } else if (fs::is_regular_file(b.path, ec)) {
                if (!fs::remove(b.path, ec) || ec) tell(b.path.string() + ": cannot be removed");
            }
            // The file is as it was, so a backup of it made now would claim a change that is not
            // there: new ones go, an old ".BAK" that was replaced gets its bytes back.
            const std::string name = b.path.filename().string();
            const fs::path folder = b.path.has_parent_path() ? b.path.parent_path() : fs::path(".");
            std::vector<fs::path> made;
            for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
                const std::string other = d->path().filename().string();
                if (isBackupOf(other, name) && !b.beside.count(other)) made.push_back(d->path());
            }
            for (const fs::path& p : made)
                if (!fs::remove(p, ec) || ec) tell(p.string() + ": cannot be removed");
            const fs::path bak = withSuffix(b.path, ".BAK");
            if (b.backup && readWhole(bak) != b.backup)
                writeFileAtomically(
                    bak, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.backup->data()),
                                                  b.backup->size()));
        } catch (const std::exception& e) {
            tell(e.what());
        }
    }
    done_.clear();
    writtenPaths_.clear();
    changes_ = 0;
    return trouble;
}

}  // namespace vorn

/*
 * Wraps native file handles for positioned binary reads and writes, and writes whole files
 * atomically. PendingFile's constructor creates a uniquely named temporary file beside the target,
 * then fills it, gives it its permissions, syncs it and closes it. commit() renames it over the
 * target and syncs the folder. Every step that reaches the operating system goes through an
 * AtomicWriteSteps object, either the caller's or the PendingFile's own. classifyTarget sorts
 * targets first: streams are written straight through, folders and Other are refused, and only
 * files and absent names take the rename path.
 */
#include "binary_file.h"
#include "core/platform.h"
#include "core/write_journal.h"

#include <random>
#include <string>
#include <utility>

namespace vorn {
namespace {

// The message is "<what> <path>", e.g. "cannot read save.dat".
[[noreturn]] void ioFail(const std::filesystem::path& p, const char* what, std::error_code ec) {
    throw std::system_error(ec, std::string(what) + " " + platform::utf8Of(p));
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    // A bare file name has no parent path; "." keeps temporary names and folder syncs in the
    // current folder.
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

platform::Access accessOf(BinaryFile::Mode mode) {
    switch (mode) {
        case BinaryFile::Mode::Read:
            return platform::Access::Read;
        case BinaryFile::Mode::ReadWrite:
            return platform::Access::ReadWrite;
        case BinaryFile::Mode::Create:
            break;
    }
    // Create leaves the switch and ends up here, as does a value outside the enumeration.
    return platform::Access::CreateOrTruncate;
}

// "; the leftover X could not be removed: why" when the temporary file stays after two tries.
std::string dropTemporary(AtomicWriteSteps& steps, const std::filesystem::path& temp) {
    std::error_code ec;
    if (steps.remove(temp, ec)) return {};
    // The second try starts with a cleared code, so the message reports the reason of that try
    // only.
    ec.clear();
    if (steps.remove(temp, ec)) return {};
    return "; the leftover " + platform::utf8Of(temp) + " could not be removed: " + ec.message();
}

// Writes a stream target through; false for a file that is written by a rename.
bool wroteThrough(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    const TargetClass what = classifyTarget(target);
    // Runs before anything is opened, so a folder or Other is refused with nothing written.
    refuseUnwritable(target, what);
    if (what.kind != TargetKind::Stream) return false;
    writeToStream(target, bytes);
    return true;
}

}  // namespace

TargetClass classifyTarget(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    TargetClass c;
    // Kept apart from `kind`: the status below follows links, so `kind` describes what a link
    // leads to, and a link that leads nowhere counts as Absent.
    c.link = fs::is_symlink(fs::symlink_status(target, ec));
    switch (fs::status(target, ec).type()) {
        case fs::file_type::regular:
            c.kind = TargetKind::File;
            break;
        case fs::file_type::directory:
            c.kind = TargetKind::Folder;
            break;
        case fs::file_type::character:
        case fs::file_type::fifo:
            c.kind = TargetKind::Stream;
            break;
        // std::filesystem::status reports none when the type could not be found out; such a name
        // is treated like a missing one.
        case fs::file_type::none:
        case fs::file_type::not_found:
            c.kind = TargetKind::Absent;
            break;
        default:
            // Block devices, sockets and unknown types land here.
            c.kind = TargetKind::Other;
            break;
    }
    return c;
}

void refuseUnwritable(const std::filesystem::path& target, TargetClass what) {
    // File, Absent and Stream pass; what to do with them is the caller's choice.
    if (what.kind == TargetKind::Folder)
        throw std::system_error(std::make_error_code(std::errc::is_a_directory),
                                platform::utf8Of(target) + " is a folder, not a file; nothing was written");
    if (what.kind == TargetKind::Other)
        throw std::system_error(
            std::make_error_code(std::errc::operation_not_supported),
            platform::utf8Of(target) + " is a disk device or socket, not a file; nothing was written");
}

void writeToStream(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    const platform::NativeFile f = platform::openStreamForWriting(target);
    std::error_code ec;
    for (size_t done = 0; done < bytes.size() && !ec;)
        done += size_t(platform::writeSomeHere(f, bytes.data() + done, int64_t(bytes.size() - done), ec));
    // Closed before the throw, so a failed write leaves no open handle.
    platform::closeFile(f);
    if (ec) ioFail(target, "cannot write", ec);
}

std::filesystem::path temporaryNameBeside(const std::filesystem::path& target, const char* end) {
    // Static, so it is set up once per process; a clash of names is left to the exclusive create
    // and the retry of the caller.
    static std::random_device random;
    return folderOf(target) /
           (".vorn-" + std::to_string(platform::processId()) + "-" + std::to_string(random()) + end);
}

std::optional<int64_t> ownerOfTemporaryName(const std::string& fileName) {
    const std::string head = ".vorn-";
    if (fileName.compare(0, head.size(), head) != 0) return std::nullopt;
    size_t at = head.size(), digits = 0;
    int64_t id = 0;
    // At most 18 digits, so `id * 10` stays within int64_t. ".vorn-4242-77.tmp" gives 4242.
    for (; at < fileName.size() && fileName[at] >= '0' && fileName[at] <= '9' && digits < 18; ++at, ++digits)
        id = id * 10 + (fileName[at] - '0');
    // A 19-digit id stops the loop on a digit, not on '-', and is rejected.
    if (digits == 0 || at >= fileName.size() || fileName[at] != '-') return std::nullopt;
    return id;
}

BinaryFile::BinaryFile(const std::filesystem::path& path, Mode mode)
    : fd_(platform::openFile(path, accessOf(mode))), path_(path) {}

BinaryFile::~BinaryFile() {
    close();
}

BinaryFile::BinaryFile(BinaryFile&& o) noexcept
    : fd_(std::exchange(o.fd_, platform::kNoFile)), pos_(o.pos_), path_(std::move(o.path_)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& o) noexcept {
    // Without this check close() would shut the handle and then take kNoFile back from itself.
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, platform::kNoFile);
        pos_ = o.pos_;
        path_ = std::move(o.path_);
    }
    return *this;
}

void BinaryFile::close() {
    platform::closeFile(fd_);
    // Reset so that a later close or the destructor never reaches a handle already closed.
    fd_ = platform::kNoFile;
}

int64_t BinaryFile::size() const {
    if (!isOpen()) return 0;
    std::error_code ec;
    const int64_t n = platform::fileSize(fd_, ec);
    // A closed file or a failed query reads as 0, the same as an empty file.
    return ec ? 0 : n;
}

int64_t BinaryFile::readAt(int64_t pos, void* dst, int64_t n) const {
    std::error_code ec;
    const int64_t done = platform::readAt(fd_, pos, dst, n, ec);
    if (ec) ioFail(path_, "cannot read", ec);
    return done;
}

int64_t BinaryFile::read(void* dst, int64_t n) {
    int64_t r = readAt(pos_, dst, n);
    // Advances by the bytes actually read, so a short read at the end leaves the position at the
    // end.
    pos_ += r;
    return r;
}

void BinaryFile::write(const void* src, int64_t n) {
    int64_t done = 0;
    auto* in = static_cast<const char*>(src);
    while (done < n) {
        std::error_code ec;
        done += platform::writeSomeAt(fd_, pos_ + done, in + done, n - done, ec);
        if (ec) ioFail(path_, "cannot write", ec);
    }
    // Moved only after all n bytes are written; a throw leaves the position where it was.
    pos_ += n;
}

void BinaryFile::sync() {
    if (!isOpen()) return;
    std::error_code ec;
    platform::syncFile(fd_, ec);
    if (ec) ioFail(path_, "cannot flush", ec);
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    if (wroteThrough(target, bytes)) return;
    PendingFile(target, bytes).commit();
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         AtomicWriteSteps& steps) {
    if (wroteThrough(target, bytes)) return;
    PendingFile(target, bytes, steps).commit();
}

PendingFile::PendingFile(const std::filesystem::path& target, std::span<const uint8_t> bytes)
    : PendingFile(target, bytes, own_) {}

PendingFile::PendingFile(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         AtomicWriteSteps& steps)
    : steps_(steps), target_(target) {
    const TargetClass what = classifyTarget(target);
    refuseUnwritable(target, what);
    // A stream cannot have a file renamed over it, so here it is an error, while
    // writeFileAtomically writes it through instead.
    if (what.kind == TargetKind::Stream)
        throw std::system_error(
            std::make_error_code(std::errc::invalid_argument),
            platform::utf8Of(target) + " is a device or pipe: written through, never replaced");
    const std::filesystem::path folder = folderOf(target);
    sweepLeftovers(folder);
    // Decided before anything is written: the file must never be readable by more users than the
    // one it replaces, not even for a moment.
    const uint32_t permissions = platform::permissionsOf(target).value_or(platform::newFilePermissions());

    std::filesystem::path temp;
    platform::NativeFile f = platform::kNoFile;
    // Only a name that already exists is tried again, with a fresh number, for 101 tries in all;
    // any other failure ends at once.
    for (int attempt = 0; f == platform::kNoFile; ++attempt) {
        // A short name of its own, so that a target whose name is near the system's limit still
        // gets one.
        temp = temporaryNameBeside(target, ".tmp");
        try {
            // Private while the bytes go in; the target's permissions are set only after all of
            // them are written.
            f = steps.create(temp, 0600);
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::file_exists || attempt >= 100)
                throw std::system_error(e.code(), "cannot write in " + platform::utf8Of(folder));
        }
    }

    std::error_code ec;
    // Names the stage that failed in the message, e.g. "cannot flush <target>".
    const char* step = "cannot write";
    for (size_t done = 0; done < bytes.size() && !ec;)
        done +=
            size_t(steps.writeSome(f, int64_t(done), bytes.data() + done, int64_t(bytes.size() - done), ec));
    if (!ec) {
        step = "cannot set the permissions of";
        steps.setPermissions(f, permissions, ec);
    }
    if (!ec) {
        step = "cannot flush";
        steps.sync(f, ec);
    }
    platform::closeFile(f);
    if (ec) {
        // The object is not built when this throws and its destructor will not run, so the
        // temporary file is removed here.
        const std::string leftover = dropTemporary(steps, temp);
        throw std::system_error(ec, step + (" " + platform::utf8Of(target)) + leftover);
    }
    // Set only once every step has worked, so discard() and the destructor have a file to remove
    // only then.
    temp_ = std::move(temp);
}

PendingFile::~PendingFile() {
    discard();
}

std::string PendingFile::discard() {
    // Empty after commit(), release() or an earlier discard(), so the destructor does nothing
    // then.
    if (temp_.empty()) return {};
    std::string leftover = dropTemporary(steps_, temp_);
    temp_.clear();
    // Drops the leading "; " that dropTemporary adds for appending to another message.
    return leftover.empty() ? leftover : leftover.substr(2);
}

void PendingFile::commit() {
    try {
        steps_.replace(temp_, target_);
    } catch (const std::system_error& e) {
        const std::string leftover = dropTemporary(steps_, temp_);
        temp_.clear();
        // The original error is rethrown unchanged when the temporary file is gone; a file that
        // stayed is added to its message.
        if (leftover.empty()) throw;
        throw std::system_error(e.code(), std::string(e.what()) + leftover);
    }
    // The temporary name now is the target, so the destructor must not remove it.
    temp_.clear();
    // Syncing the folder makes the rename itself reach the disk, not only the file's content.
    platform::syncFolder(folderOf(target_));
}

}  // namespace vorn

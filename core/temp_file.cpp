/*
 * Gives each object a private folder under the system temporary folder and a file path inside it,
 * and deletes that folder with everything in it when the object is destroyed or assigned over.
 * Moves hand the folder on and leave the source with empty paths.
 */
#include "core/temp_file.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/platform.h"

namespace vorn {

TempFile TempFile::create(std::string_view fileName) {
    TempFile t;
    t.dir_ = platform::makePrivateFolder(platform::temporaryFolder(), "vorn-");
    t.file_ = t.dir_ / std::string(fileName);
    return t;
}

// The moved-from object keeps empty paths, so its destructor's remove() returns at once and the
// folder outlives it.
TempFile::TempFile(TempFile&& o) noexcept : dir_(std::exchange(o.dir_, {})), file_(std::exchange(o.file_, {})) {}

TempFile& TempFile::operator=(TempFile&& o) noexcept {
    if (this != &o) {
        // The folder this object already owns is deleted before it takes over the other one's, so
        // a move-assign never leaves an orphaned folder behind.
        remove();
        dir_ = std::exchange(o.dir_, {});
        file_ = std::exchange(o.file_, {});
    }
    return *this;
}

TempFile::~TempFile() {
    remove();
}

void TempFile::remove() noexcept {
    if (dir_.empty()) return;
    std::error_code ec;
    // Failures land in ec rather than throwing, because remove() is noexcept and runs from the
    // destructor.
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
    file_.clear();
}

}  // namespace vorn

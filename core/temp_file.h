#pragma once

#include <filesystem>
#include <string_view>

namespace vorn {

// A file name in a folder of its own under the system temporary folder, a folder only this user
// can enter, so no other user can put a file or link in its place between our steps. The file
// itself is not created. When the object dies the folder goes, with the file and anything else in
// it.
class TempFile {
public:
    // Throws std::system_error when the folder cannot be made.
    static TempFile create(std::string_view fileName);

    TempFile(TempFile&& o) noexcept;
    TempFile& operator=(TempFile&& o) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::filesystem::path& path() const { return file_; }
    const std::filesystem::path& folder() const { return dir_; }

private:
    TempFile() = default;
    void remove() noexcept;
    std::filesystem::path dir_;
    std::filesystem::path file_;
};

}  // namespace vorn

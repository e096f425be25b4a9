#pragma once

#include <filesystem>

#include "core/diagnostics.h"
#include "core/vorn/decompress_file.h"
#include "edit/save_document.h"

namespace vorn::test {

// The companion library's expander, for documents opened from compressed real files.
inline Decompressor companionDecompressor() {
    return [](const std::filesystem::path& source, const std::filesystem::path& target) {
        SilentDiagnostics quiet;
        return companion::DecompressFile(source, target, false, quiet);
    };
}

}  // namespace vorn::test

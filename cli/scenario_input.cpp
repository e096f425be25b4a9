#include "cli/scenario_input.h"

#include <iostream>

#if defined(VORN_HAVE_COMPANION)
#include "core/vorn/decompress_file.h"
#endif

namespace vorn::cli {

#if defined(VORN_HAVE_COMPANION)
Decompressor commandLineDecompressor() {
    return [](const std::filesystem::path& source, const std::filesystem::path& target) {
        SilentDiagnostics quiet;
        return companion::DecompressFile(source, target, false, quiet);
    };
}
#else
Decompressor commandLineDecompressor() { return {}; }
#endif

std::optional<std::vector<uint8_t>> readScenarioBytes(const std::filesystem::path& path, std::string& error) {
    SilentDiagnostics quiet;
    ScenarioFiles files(quiet, nullptr, commandLineDecompressor());
    auto opened = files.OpenScenarioFile(path, popup::kCannotOpenScenario);
    if (!opened) {
        error = files.lastError;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size_t(opened->file.size()));
    if (opened->file.readAt(0, bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return bytes;
}

void reportFailure(const std::filesystem::path& path, const std::string& reason) {
    std::string text = reason;
    // FormatError texts begin with the file already.
    if (text.rfind(path.string(), 0) != 0) text = path.string() + ": " + text;
    std::cerr << "vorn-cli: " << text << '\n';
}

}  // namespace vorn::cli

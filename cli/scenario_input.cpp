/*
 * Reads scenario files for the command line and words their failures. readScenarioBytes opens a
 * file through ScenarioFiles, expanding it first with commandLineDecompressor when the build has
 * the companion expander, and readScenarioFile parses those bytes into a BIC2. When opening fails,
 * the loader's error is replaced by one that names the file's first four bytes, unless the
 * decompressor refused the file. failureText and reportFailure build the "vorn-cli: FILE: reason"
 * line, and refusedInput uses it to turn folders, non-plain files and oversized files away with
 * kExitBadInput before any reading.
 */
#include "cli/scenario_input.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/exit_code.h"
#include "cli/documents.h"
#include "core/format_error.h"
#include "core/input_file.h"

#if defined(VORN_HAVE_COMPANION)
#include "core/vorn/decompress_file.h"
#include "core/platform.h"
#endif

namespace vorn::cli {

#if defined(VORN_HAVE_COMPANION)
// The returned function gives true when DecompressFile succeeds. It throws only for
// OutputTooLarge, so that message reaches the user, and gives false for any other failure.
Decompressor commandLineDecompressor() {
    return [](const std::filesystem::path& source, const std::filesystem::path& target) {
        SilentDiagnostics quiet;
        companion::ExpanderOptions expander;
        expander.program = companion::findExpander();
        auto decoded = companion::DecompressResult::Ok;
        if (companion::DecompressFile(source, target, false, quiet, expander, &decoded)) return true;
        // Said in the decoder's words, as decompress says it, rather than "neither ... nor".
        if (decoded == companion::DecompressResult::OutputTooLarge)
            throw std::runtime_error(companion::describe(decoded));
        return false;
    };
}
#else
// Without the companion expander this is an empty function, which callers test as false.
Decompressor commandLineDecompressor() { return {}; }
#endif

namespace {

// "neither a scenario file nor a saved game: it begins with "LEAD" (4C 45 41 44)..." for a file
// whose first four bytes are no header of either, or that is too short to have one; empty for any
// other file.
std::string neitherScenarioNorSave(const std::filesystem::path& path) {
    char head[4];
    try {
        BinaryFile f = openInput(path, kScenarioOrSaveLimit);
        // Whatever its name says (an empty ".sav" is no saved game either).
        if (const int64_t n = f.readAt(0, head, 4); n != 4)
            return platform::utf8Of(path) + (n == 0 ? ": the file is empty" : ": only " + std::to_string(n) + " bytes") +
                   ", neither a scenario file nor a saved game";
    } catch (const std::exception&) {
        // A file that cannot be opened gets no text of its own, so the loader's error about it
        // stands.
        return {};
    }
    const std::string_view h(head, 4);
    // A known scenario or save header means the file is one of them that failed for another
    // reason, so the loader's message is kept.
    if (isScenarioHeader(h) || h == "CIV3") return {};
    std::string shown, hex;
    bool printable = true;
    for (unsigned char c : h) {
        printable = printable && c >= 0x20 && c < 0x7F;
        char digits[4];
        // Only the first byte has no leading space, so four bytes come out as "4C 45 41 44".
        std::snprintf(digits, sizeof digits, hex.empty() ? "%02X" : " %02X", c);
        hex += digits;
    }
    // Printable heads are quoted and followed by their hex; any byte outside 0x20–0x7E shows the
    // hex alone.
    shown = printable ? "\"" + std::string(h) + "\" (" + hex + ")" : "the bytes " + hex;
    return platform::utf8Of(path) + ": neither a scenario file nor a saved game: it begins with " + shown +
           (commandLineDecompressor() ? ", and does not expand to either" : "");
}

}  // namespace

std::optional<std::vector<uint8_t>> readScenarioBytes(const std::filesystem::path& path, std::string& error) {
    SilentDiagnostics quiet;
    bool refused = false;
    Decompressor decompress;
    // The wrapper records that the expander threw before rethrowing, so a refusal such as an
    // oversized output is not reworded as "neither a scenario nor a save".
    if (Decompressor inner = commandLineDecompressor())
        decompress = [&refused, inner](const std::filesystem::path& source,
                                       const std::filesystem::path& target) {
            try {
                return inner(source, target);
            } catch (...) {
                refused = true;
                throw;
            }
        };
    ScenarioFiles files(quiet, nullptr, decompress);
    auto opened = files.OpenScenarioFile(path, popup::kCannotOpenScenario);
    if (!opened) {
        error = files.lastError;
        if (std::string neither = neitherScenarioNorSave(path); !neither.empty() && !refused)
            error = std::move(neither);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size_t(opened->file.size()));
    if (opened->file.readAt(0, bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
        error = "cannot read " + platform::utf8Of(path);
        return std::nullopt;
    }
    return bytes;
}

std::string failureText(const std::filesystem::path& path, const std::string& reason) {
    // FormatError texts begin with the file already.
    if (reason.rfind(platform::utf8Of(path), 0) == 0) return reason;
    return platform::utf8Of(path) + ": " + reason;
}

void reportFailure(const std::filesystem::path& path, const std::string& reason) {
    std::cerr << "vorn-cli: " << failureText(path, reason) << '\n';
}

bool refusedInput(const std::filesystem::path& path, InputLimit limit) {
    try {
        openInput(path, limit);
    } catch (const InputError& e) {
        // Any other error, such as a missing file, is not reported here and gives false, leaving
        // the reader to say so in its own words.
        if (e.code() != std::errc::is_a_directory && e.code() != std::errc::invalid_argument &&
            e.code() != std::errc::file_too_large)
            return false;
        reportFailure(path, e.what());
        exitCode() = kExitBadInput;
        return true;
    }
    return false;
}

std::unique_ptr<BIC2> readScenarioFile(const std::filesystem::path& path, std::string& error) {
    auto bytes = readScenarioBytes(path, error);
    if (!bytes) return nullptr;
    StreamBuffer s;
    s.context.file = path.string();
    s.setBuffer(std::move(*bytes));
    SilentDiagnostics quiet;
    auto scenario = std::make_unique<BIC2>();
    try {
        if (scenario->deserialize(s, quiet)) return scenario;
        error = scenario->lastError;
    } catch (const FormatError& e) {
        error = e.what();
    }
    return nullptr;
}

}  // namespace vorn::cli

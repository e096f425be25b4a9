#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/diagnostics.h"
#include "core/temp_file.h"
#include "core/vorn/explode.h"

namespace vorn::companion {

using vorn::TempFile;

// The external expander: "SAVExpnd" or "SAVExpnd.exe", executable, in the folder of the running
// program. Empty when there is none.
std::filesystem::path findExpander();

struct ExpanderOptions {
    std::filesystem::path program;  // empty: no expander
    std::chrono::milliseconds timeout{60000};
    std::chrono::milliseconds pollInterval{50};
};

// Decompresses a compressed save or scenario into `target`: the target is deleted first, then the
// built-in decoder runs; when it fails, the tool-log line "Error in decompress: <reason> (using
// SAVExpnd.exe to decompress save)" is written and the expander is started with the arguments
// source and target (no shell). Unless noWait, waits for the expander to end, at most 60 seconds,
// polling. Returns whether the target exists; the expander's output is not checked. Without an
// expander, returns false at once after the log line.
bool DecompressFile(const std::filesystem::path& source, const std::filesystem::path& target, bool noWait,
                    Diagnostics& diag);
// The same with an explicit expander and timings; `decoded`, when given, is told what the built-in
// decoder made of the file.
bool DecompressFile(const std::filesystem::path& source, const std::filesystem::path& target, bool noWait,
                    Diagnostics& diag, const ExpanderOptions& expander, DecompressResult* decoded = nullptr);

// Decompresses `source` into "VORNtmp.sav" in a fresh temporary folder through DecompressFile
// (waiting for the expander). Nothing when that fails; the file is removed with the object. Throws
// std::system_error when no temporary folder can be made.
std::optional<TempFile> decompressToTemp(const std::filesystem::path& source, Diagnostics& diag);

}  // namespace vorn::companion

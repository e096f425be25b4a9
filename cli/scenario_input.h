#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/input_file.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"

namespace vorn::cli {

// The decompressor the command line uses for compressed scenarios, when this build has one.
Decompressor commandLineDecompressor();

// Reads a whole file, expanding a compressed scenario first; nothing (with `error` set) when it
// cannot be read. The commands that take either kind of file try it as a save first, so a file that
// is not a scenario either is named as neither, with its first four bytes.
std::optional<std::vector<uint8_t>> readScenarioBytes(const std::filesystem::path& path, std::string& error);

// A whole scenario file read and parsed; nothing, with `error` saying why, when it does not read.
std::unique_ptr<BIC2> readScenarioFile(const std::filesystem::path& path, std::string& error);

// One line on stderr naming the command's file and the reason.
void reportFailure(const std::filesystem::path& path, const std::string& reason);
// The text of that line after the program's name: "FILE: reason".
std::string failureText(const std::filesystem::path& path, const std::string& reason);

// For the commands that look before they read: true, with the reason on stderr and exit status 2,
// when `path` is a folder, no plain file, or larger than `limit`. A file that is not there is left
// to the reader, which says so in its own words.
bool refusedInput(const std::filesystem::path& path, InputLimit limit = kScenarioOrSaveLimit);

}  // namespace vorn::cli

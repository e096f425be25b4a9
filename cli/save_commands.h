#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/install_paths.h"
#include "savegame/save_file.h"
#include "scenario/scenario_files.h"

namespace vorn::cli {

// Saved games on the command line. `rulesDir`, when given, is the folder of the default rules files
// (conquests.biq, civ3x.bix, civ3mod.bic); otherwise the game's install folders are searched.

// When `file` is a saved game (it begins with "CIV3", or expands to a file that does), prints what it
// holds, its texts in code page `texts`, and returns true; false for any other file, which the caller
// then treats as a scenario.
bool runSaveInfoIfSave(const std::string& file, const std::string& rulesDir, const CodePage& texts);
// The same for the round trip: the save read and written back in memory is compared with its
// decompressed bytes.
bool runSaveRoundtripIfSave(const std::string& file, const std::string& out, const std::string& rulesDir);

// What every save command needs: diagnostics on stderr, the install paths (or a rules folder given
// by hand) and the default rules read through the scenario loader's cache.
struct SaveSession {
    explicit SaveSession(const std::string& rulesDir, bool verbose = false);

    // The save's plain bytes. `isSave` is false for a file that is no save (the caller may try it as a
    // scenario); with `isSave` true and nothing returned, `error` says why it cannot be read.
    std::optional<std::vector<uint8_t>> readSave(const std::filesystem::path& path, std::string& error,
                                                 bool& isSave, bool& compressed);
    // Reads a whole save from memory; nothing, with `error` set, when it does not read.
    std::unique_ptr<SaveFile> parse(const std::filesystem::path& path, std::vector<uint8_t> bytes,
                                    std::string& error);

    StderrDiagnostics diag;
    SilentDiagnostics quiet;
    std::unique_ptr<InstallPathProvider> paths;
    std::unique_ptr<ScenarioFiles> files;
    std::unique_ptr<DefaultRulesSource> rules;
};

// Section, record and field of the original bytes at `offset`.
std::string describeSaveOffset(const std::vector<uint8_t>& original, int64_t offset, SaveSession& session);

}  // namespace vorn::cli

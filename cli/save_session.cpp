// What every command on saved games reads them with: the game's folders or a rules folder, and the
// default rules through the scenario loader's cache.
#include "cli/save_commands.h"

#include "cli/field_locator.h"
#include "cli/scenario_input.h"
#include "core/format_error.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "gamepaths/game_paths.h"
#include "savegame/save_handler.h"

namespace vorn::cli {

// A non-empty rulesDir is used as the only rules folder; otherwise the game's folders are
// discovered, with their reports kept quiet. The members are built in this order because files
// takes paths, and rules takes both files and paths.
SaveSession::SaveSession(const std::string& rulesDir, bool verbose) : diag(verbose) {
    if (!rulesDir.empty())
        paths = std::make_unique<gamepaths::FolderPaths>(rulesDir);
    else
        paths = std::make_unique<gamepaths::GamePaths>(gamepaths::userDiscoveryOptions(), &quiet);
    files = std::make_unique<ScenarioFiles>(diag, paths.get(), commandLineDecompressor());
    rules = std::make_unique<CachedDefaultRules>(*files, paths.get());
}

// Gives nothing with isSave false when the file cannot be opened, is shorter than four bytes or
// begins with a scenario header, so the caller can try it as a scenario. Open errors are left for
// the scenario reader to report.
std::optional<std::vector<uint8_t>> SaveSession::readSave(const std::filesystem::path& path,
                                                          std::string& error, bool& isSave,
                                                          bool& compressed) {
    isSave = false;
    compressed = false;
    std::vector<uint8_t> head(4, 0);
    try {
        BinaryFile f = openInput(path, kScenarioOrSaveLimit);
        if (f.readAt(0, head.data(), 4) != 4 ||
            isScenarioHeader(std::string_view(reinterpret_cast<const char*>(head.data()), 4)))
            return std::nullopt;
    } catch (const std::exception& e) {
        return std::nullopt;  // the scenario reader reports it
    }
    SilentDiagnostics silent;
    SaveHandler handler(silent, nullptr);
    auto opened = handler.OpenSavedGame(path, popup::kCannotOpenScenario);
    // When the save handler refuses the file, isSave is set only if the file starts with "CIV3".
    // The caller then reports the handler's error instead of retrying the file as a scenario.
    if (!opened) {
        // Not a save: unless it began like one, the caller tries it as a scenario.
        isSave = std::string_view(reinterpret_cast<const char*>(head.data()), 4) == "CIV3";
        error = handler.lastError;
        return std::nullopt;
    }
    isSave = true;
    // Tells the caller whether the handler expanded the file; the bytes returned are always the
    // expanded content.
    compressed = opened->decompressed();
    std::vector<uint8_t> bytes(size_t(opened->file.size()));
    if (opened->file.readAt(0, bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
        error = "cannot read " + platform::utf8Of(path);
        return std::nullopt;
    }
    return bytes;
}

// Parses with the session's diagnostics and default rules. A false deserialize yields lastError
// and a thrown FormatError yields its message; both give nullptr.
std::unique_ptr<SaveFile> SaveSession::parse(const std::filesystem::path& path,
                                             std::vector<uint8_t> bytes, std::string& error) {
    auto save = std::make_unique<SaveFile>(diag, rules.get());
    StreamBuffer s;
    s.context.file = platform::utf8Of(path);
    s.setBuffer(std::move(bytes));
    try {
        if (save->deserialize(s)) return save;
        error = save->lastError;
    } catch (const FormatError& e) {
        error = e.what();
    }
    return nullptr;
}

// Re-reads the save with a FieldLocator attached, under silent diagnostics, to name the field
// around a byte offset.
std::string describeSaveOffset(const std::vector<uint8_t>& original, int64_t offset, SaveSession& session) {
    FieldLocator locator;
    SilentDiagnostics quiet;
    SaveFile save(quiet, session.rules.get());
    try {
        // A format error is swallowed so the fields read before the failure still locate the
        // offset. An offset before any of them gets the fallback text.
        save.deserialize(original, {}, &locator);
    } catch (const FormatError&) {
    }
    return locator.describe(offset, "before the first section field");
}

}  // namespace vorn::cli

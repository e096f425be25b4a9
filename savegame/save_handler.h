#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/backup.h"
#include "core/binary_file.h"
#include "core/code_page.h"
#include "core/diagnostics.h"
#include "core/temp_file.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/scenario_files.h"

namespace vorn {

// A save opened for reading. A compressed save is read from its decompressed copy in a private
// temporary folder that goes when this object does.
class OpenedSave {
public:
    std::optional<TempFile> temporaryFolder;  // declared first: outlives `file`
    BinaryFile file;
    std::filesystem::path source;
    std::filesystem::path temporary;  // empty unless decompressed
    bool decompressed() const { return !temporary.empty(); }

    OpenedSave() = default;
    OpenedSave(OpenedSave&& o) noexcept;
    OpenedSave& operator=(OpenedSave&& o) noexcept;
    ~OpenedSave();

private:
    void removeTemporary() noexcept;
};

// The application's saved-game procedures and its current save. One per application, like
// ScenarioFiles; the saved-game editor reads CurrentSave.
class SaveHandler {
public:
    static constexpr int64_t kWrongPassword = 0x80040002;

    // How a failing step is handled: deferred (logged, the procedure ends with failure) or through
    // the error reporter, where the user may retry the step.
    enum class Reporting { Deferred, ErrorReporter };

    // Without `decompress`, compressed saves are expanded by the companion library where this build
    // has it.
    SaveHandler(Diagnostics& diag, DefaultRulesSource* defaultRules, Decompressor decompress = {})
        : diag_(diag), rules_(defaultRules), decompress_(std::move(decompress)) {}

    void setDecompressor(Decompressor d) { decompress_ = std::move(d); }
    // The setting "DateMarkBAKs": how the backup of an overwritten save is named (BackupFile).
    void setDateMarkBAKs(bool on) { dateMarkBAKs_ = on; }
    // The code page a typed password is stored in, as the save's other texts (default 1252).
    void setTextCodePage(CodePage codePage) { codePage_ = std::move(codePage); }

    // Opens a save, expanding it first when it does not begin with "CIV3". Nothing for a missing or
    // too short file; popup message `messageNumber` as well when the expanded file is no save.
    std::optional<OpenedSave> OpenSavedGame(const std::filesystem::path& path, int messageNumber);
    // Reads `path` as the current save, asking for its password when it has one. On failure the
    // current save and its path are cleared.
    bool LoadSavedGame(const std::filesystem::path& path);
    // Writes the current save to `path` (recounting its counters first) through a temporary file
    // beside it, backing up a file it replaces (BackupFile): a failed write or backup leaves the old
    // file as it was.
    bool WriteSavedGame(const std::filesystem::path& path);

    // The same pipelines on a given save object.
    bool loadInto(SaveFile& save, const std::filesystem::path& path, Reporting reporting);
    bool writeFrom(SaveFile& save, const std::filesystem::path& path, Reporting reporting);

    std::shared_ptr<SaveFile> CurrentSave;
    std::filesystem::path CurrentSavePath;
    // Why the last open, load or write failed; empty after success.
    std::string lastError;

private:
    bool askPassword(const SaveFile& save, const std::filesystem::path& path, std::string& why);

    Diagnostics& diag_;
    DefaultRulesSource* rules_;
    Decompressor decompress_;
    bool dateMarkBAKs_ = false;
    CodePage codePage_;
};

}  // namespace vorn

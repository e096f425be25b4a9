#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/backup.h"
#include "core/binary_file.h"
#include "core/diagnostics.h"
#include "core/install_paths.h"
#include "core/temp_file.h"
#include "scenario/bic2.h"

namespace vorn {

// Turns a compressed file into its plain bytes at `target`; false when it cannot. It throws a
// std::exception whose text is the reason to show when it refuses a file outright (one that would
// expand past any game file).
using Decompressor =
    std::function<bool(const std::filesystem::path& source, const std::filesystem::path& target)>;

// A scenario file opened for reading. When the file on disk was compressed, `file` is its
// decompressed copy in a private temporary folder, removed when this object dies.
class OpenedScenario {
public:
    OpenedScenario() = default;
    OpenedScenario(OpenedScenario&&) noexcept = default;
    OpenedScenario& operator=(OpenedScenario&&) noexcept;
    ~OpenedScenario();

    std::optional<TempFile> temporaryFolder;  // declared before `file`: outlives it
    BinaryFile file;
    std::filesystem::path source;     // the path the user gave
    std::filesystem::path temporary;  // empty unless decompressed
    bool decompressed() const { return !temporary.empty(); }

private:
    void removeTemporary();
};

// The file-level procedures of scenarios: opening (decompressing where needed), parsing, loading with
// the default rules of the edition, saving, and the cache of rules files. One per application; the
// tools reach the current scenario through it.
class ScenarioFiles {
public:
    ScenarioFiles(Diagnostics& diag, const InstallPathProvider* paths = nullptr, Decompressor decompress = {})
        : diag_(diag), paths_(paths), decompress_(std::move(decompress)) {}

    void setInstallPaths(const InstallPathProvider* paths) { paths_ = paths; }
    void setDecompressor(Decompressor d) { decompress_ = std::move(d); }
    // The setting "DateMarkBAKs": how the backup of an overwritten file is kept (ReplaceWithBackup).
    void setDateMarkBAKs(bool on) { dateMarkBAKs_ = on; }

    // Opens a scenario file; a file without a scenario header is taken to be compressed and expanded
    // first. On failure popup message `messageIndex` is shown and nothing is returned.
    std::optional<OpenedScenario> OpenScenarioFile(const std::filesystem::path& path, int messageIndex);
    // Parses an open file from its seek position into `scenario`; limit -1 reads to the end.
    bool ParseScenario(BinaryFile& file, BIC2& scenario, int64_t limit = -1);
    // Loads `path` as the current scenario, then the default rules of its edition. Errors are reported
    // through Diagnostics; the result says whether the scenario itself was read completely.
    bool LoadScenario(const std::filesystem::path& path);
    // Writes the current scenario to `path` through a temporary file beside it; a file it replaces
    // is kept as its backup (ReplaceWithBackup). A failed write or backup leaves the old file as it
    // was and is reported through Diagnostics.
    bool SaveScenario(const std::filesystem::path& path, bool makeCurrent);
    // The bytes of a scenario as the game stores them.
    std::vector<uint8_t> WriteScenario(const BIC2& scenario);
    // A rules or scenario file read once per path (compared in lower case) and shared.
    std::shared_ptr<BIC2> GetCachedScenario(const std::filesystem::path& path);

    std::shared_ptr<BIC2> CurrentScenario;
    std::filesystem::path CurrentScenarioPath;
    std::shared_ptr<BIC2> DefaultRules;

    // Why the last open, parse or load failed, for the command line; empty after success.
    std::string lastError;

private:
    Diagnostics& diag_;
    const InstallPathProvider* paths_;
    Decompressor decompress_;
    bool dateMarkBAKs_ = false;
    std::vector<std::pair<std::string, std::shared_ptr<BIC2>>> cache_;
};

}  // namespace vorn

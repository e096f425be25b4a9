#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/diagnostics.h"
#include "edit/command.h"
#include "edit/scenario_document.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"
#include "ops/copy/game_files.h"

namespace vorn::copytool {

// The lowest unique colour 0..30 not in `used`, which it then holds; 31 when those are all taken
// and 31 is free; -1 when every colour is taken.
int32_t AllocateUniqueColor(uint32_t& used);
// The 32-bit value with only bit n set (n 0..31); every bit for any other n.
uint32_t BitValue(int32_t n);

// The most copies one copy makes.
inline constexpr int32_t kMaxCopies = 1000;

// The sections whose records the copy tool copies: BLDG, PRTO, RACE, TECH, GOOD, CTZN.
bool copyableSection(SectionId section);

// What to copy. Texts are as the user typed them (UTF-8).
struct CopyRequest {
    SectionId section = SectionId::BLDG;
    int32_t source = 0;
    int32_t count = 1;
    // The copies' name (units: and their art folders Art\Units\<name>[ <era>]); empty keeps the source's.
    std::string name;
    // The copies' civilopedia key, with copies of the source's civilopedia and picture entries under
    // it; empty keeps the source's.
    std::string pediaKey;
};

// The art and text files a copy brings into line, as found for the scenario.
struct GameTree {
    // The folders the scenario's files are looked up in (scenarioRoots); none: the art and text
    // passes are skipped.
    std::vector<std::filesystem::path> roots;
    // The time written into the INI of a unit copy's art folder.
    std::string editedAt;
};

// What a copy did, for the user: the new records and one line for each pass that found nothing to
// do or was skipped.
struct CopyOutcome {
    std::vector<int32_t> records;
    std::vector<std::string> notes;
    std::vector<std::filesystem::path> changedFiles;
    std::vector<std::filesystem::path> newFolders;
    // Buildings were copied and the picture file that holds the wonders' splashes was not found.
    bool splashFileMissing = false;
};

// The copy as one edit: N copies of the record and the passes over the game's files that make them
// usable (building icon rows, civilopedia and picture entries under a new key, unit art folders,
// a civilization's unique colour and availability bit). The files are changed in `files` only and
// written when the scenario is saved; undo takes back the records and the files together. `files`
// null skips the file passes. Throws edit::EditRefused, changing nothing, for a request that cannot
// be carried out in full. `outcome` (when given) is filled when the command is built.
std::unique_ptr<edit::Command> copyRecordsCommand(BIC2& scenario, GameFiles* files, const CopyRequest& request,
                                                  const GameTree& tree, const CodePage& codePage,
                                                  std::shared_ptr<CopyOutcome> outcome = nullptr);

// A scenario open in the copy tool: its edits and the game's files they change, saved together.
class CopyDocument : public edit::ScenarioDocument {
public:
    explicit CopyDocument(std::unique_ptr<BIC2> model, std::filesystem::path path = {});
    static std::unique_ptr<CopyDocument> open(const std::filesystem::path& path, Diagnostics& diag,
                                              Decompressor decompress, std::string& error);

    GameFiles& gameFiles() { return files_; }
    // The same settings as a scenario document's, for the game's files too.
    void setDateMarkBAKs(bool on);
    void setDiagnostics(Diagnostics& diag);
    void setCodePage(const CodePage& cp) { codePage_ = cp; }
    const CodePage& codePage() const { return codePage_; }

    // Runs a copy as one edit (copyRecordsCommand); with `tree.roots` empty the game's files are left
    // alone.
    CopyOutcome copy(const CopyRequest& request, const GameTree& tree);

    // Told before each file a save writes, and once more when all are written: how many are done
    // of how many. False cancels the save: every file written by it is put back, the old files and
    // their backups as they were, and lastError() says it was cancelled.
    using WriteProgress = std::function<bool(int done, int total)>;
    void setWriteProgress(WriteProgress progress) { progress_ = std::move(progress); }
    // The files the last successful save wrote, the scenario included.
    int lastWrittenCount() const { return lastWritten_; }

    // For tests: the writer's steps of every file a save writes (one of them made to fail).
    void setWriteSteps(AtomicWriteSteps* steps) { writeSteps_ = steps; }

protected:
    // Every changed game file, then the scenario, as one: each written through a temporary file with
    // a backup, all of them checked before the first is written. When one fails, every file written
    // before it, and the backups made of them, are put back and the folders made go again.
    bool write(const std::filesystem::path& target) override;

private:
    GameFiles files_;
    CodePage codePage_;
    Diagnostics* writeDiag_;
    SilentDiagnostics quiet_;
    bool dateMark_ = false;
    AtomicWriteSteps* writeSteps_ = nullptr;
    WriteProgress progress_;
    int lastWritten_ = 0;
};

}  // namespace vorn::copytool

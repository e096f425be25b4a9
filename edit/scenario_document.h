#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/diagnostics.h"
#include "edit/document.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"

namespace vorn::edit {

// A record of a scenario as an edit names it.
struct ScenarioRecordRef {
    SectionId section = SectionId::VER;
    int32_t index = 0;
};

// "TECH[12]" for the Edit menu and messages.
std::string recordText(SectionId section, int32_t index);

// A scenario or rules file open for editing.
class ScenarioDocument : public Document {
public:
    // A document over a model that has no file yet, or was read by the caller.
    explicit ScenarioDocument(std::unique_ptr<BIC2> model, std::filesystem::path path = {});

    // Reads a scenario file (a compressed one through `decompress`). Nothing, with `error` saying
    // why, when it cannot be opened or read.
    static std::unique_ptr<ScenarioDocument> open(const std::filesystem::path& path, Diagnostics& diag,
                                                  Decompressor decompress, std::string& error);
    // The model such a document opens with; documents of their own kind start from it.
    static std::unique_ptr<BIC2> readModel(const std::filesystem::path& path, Diagnostics& diag,
                                           Decompressor decompress, std::string& error);

    BIC2& model() { return *model_; }
    const BIC2& model() const { return *model_; }

    // How the file a save replaces is kept (the setting "DateMarkBAKs").
    void setDateMarkBAKs(bool on) { dateMarkBAKs_ = on; }
    void setDiagnostics(Diagnostics& diag) { diag_ = &diag; }

    // The bytes the model is written as.
    std::vector<uint8_t> bytes() const;

    // Edits, each one command on the undo stack; an EditRefused leaves the document as it was.
    // `value` of a text field is in the file's code page.
    void setField(ScenarioRecordRef record, const std::string& field, std::string_view value);
    // Structural edits of any section: every stored index of the scenario follows its record, and
    // undo puts every one back. A record that must keep naming a removed one refuses the removal.
    void removeRecord(ScenarioRecordRef record);
    void swapRecords(SectionId section, int32_t i, int32_t j);
    // A new record with every field 0 and an entry in every list sized by another section, at `at`
    // (-1: after the last; unit types: among their kind). Returns where it ended.
    int32_t insertRecord(SectionId section, int32_t at = -1);
    // A copy of the record after the last of its section (a unit type after the last unit type, with
    // copies of its strategy entries at the end), named `name` (code page bytes) unless that is empty.
    // Returns its index.
    int32_t copyRecord(ScenarioRecordRef record, std::string_view name = {});
    // A city, colony, unit or starting location moved to (x, y) as one edit; see movePlace below.
    void movePlace(ScenarioRecordRef record, int32_t x, int32_t y);

protected:
    bool write(const std::filesystem::path& target) override;

private:
    std::unique_ptr<BIC2> model_;
    Diagnostics* diag_;
    SilentDiagnostics quiet_;
    bool dateMarkBAKs_ = false;
};

// Builds the command that sets one field of a scenario record: refused when the section, record or
// field does not exist, the value does not fit the field, or the change would leave the record with
// a list that no longer matches its count. Undo puts back every byte the field had.
std::unique_ptr<Command> setScenarioField(BIC2& scenario, ScenarioRecordRef record, const std::string& field,
                                          std::string_view value);

// Moves a city (CITY), colony (CLNY), unit (UNIT) or starting location (SLOC) to (x, y): X and Y
// together, onto a tile of the map. A city or colony takes its tile's link along (the tile it left
// names nothing) and is refused on water or onto a tile that holds a city or colony; a starting
// location is refused on water, a land unit on water where no other unit stands. X or Y alone is
// refused by setScenarioField, as it would leave the tile's link stale.
std::unique_ptr<Command> moveScenarioPlace(BIC2& scenario, ScenarioRecordRef record, int32_t x, int32_t y);

// The commands of the structural edits above, for callers that keep their own undo stack. Each
// throws EditRefused, changing nothing, for a record or section that is not there or an edit the
// references refuse; `where` (when given) is told the index of an inserted or copied record.
std::unique_ptr<Command> removeScenarioRecord(BIC2& scenario, ScenarioRecordRef record);
std::unique_ptr<Command> swapScenarioRecords(BIC2& scenario, SectionId section, int32_t i, int32_t j);
std::unique_ptr<Command> insertScenarioRecord(BIC2& scenario, SectionId section, int32_t at,
                                              std::shared_ptr<int32_t> where = nullptr);
std::unique_ptr<Command> copyScenarioRecord(BIC2& scenario, ScenarioRecordRef record, std::string_view name,
                                            std::shared_ptr<int32_t> where = nullptr);

// A record of the section as a new record is (numbers 0, texts empty, no primary entry for a unit
// type) with one blank entry for every record of the section that a list of it is indexed by.
std::shared_ptr<const AnyRecord> blankRecord(const BIC2& scenario, SectionId section);

}  // namespace vorn::edit

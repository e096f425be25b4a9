#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "edit/document.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/record_fields.h"
#include "scenario/scenario_files.h"

namespace vorn::edit {

// A record of a saved game as an edit names it: by the tag its section has in the file and its
// index. LEAD, CITY and UNIT are the save's players, cities and units; any other tag is a section
// of the save's own rules (the embedded scenario).
struct SaveRecordRef {
    std::string tag;
    int32_t index = 0;
};

// Where a field name leads in a record and what is there.
struct SaveFieldInfo {
    std::string path;  // the full path: "CITY5.Name" for a city's "Name"
    FieldKind kind = FieldKind::Number;
    int64_t size = 0;
};

// A saved game open for editing.
class SaveDocument : public Document {
public:
    // A document over a save read by the caller; `compressed`: its file was.
    explicit SaveDocument(std::unique_ptr<SaveFile> model, std::filesystem::path path = {}, bool compressed = false);

    // Reads a saved game (a compressed one through `decompress`) with the default rules of its
    // edition from `rules`. Nothing, with `error` saying why, when it cannot be opened or read.
    static std::unique_ptr<SaveDocument> open(const std::filesystem::path& path, Diagnostics& diag,
                                              DefaultRulesSource* rules, Decompressor decompress, std::string& error);

    SaveFile& model() { return *model_; }
    const SaveFile& model() const { return *model_; }
    // Whether the file was compressed; it is written uncompressed all the same.
    bool wasCompressed() const { return compressed_; }

    // How the file a save replaces is kept (the setting "DateMarkBAKs").
    void setDateMarkBAKs(bool on) { dateMarkBAKs_ = on; }

    // The bytes the model is written as (uncompressed).
    std::vector<uint8_t> bytes() const;

    // The number of records `tag` has in the save; nothing for a tag that is neither a save record
    // nor a section of the save's own rules.
    std::optional<int32_t> recordCount(std::string_view tag) const;
    // The record a user means by `key`: an index in decimal, else (players, cities, rules records)
    // the first whose name is `key`. Nothing for no match.
    std::optional<int32_t> findRecord(std::string_view tag, std::string_view key) const;
    // What `field` names in the record; an EditRefused says why when it names nothing. A field of
    // a nested part may be named by its last part alone when only one part has it ("Name" of a
    // city is "CITY5.Name").
    SaveFieldInfo fieldInfo(const SaveRecordRef& record, const std::string& field);

    // One command on the undo stack; an EditRefused leaves the document as it was. `value` of a
    // text field is in the file's code page. `undoText`, when given, is what the Edit menu names
    // (the record by its name: "Set Gold of Persia") instead of the field's path.
    void setField(const SaveRecordRef& record, const std::string& field, std::string_view value,
                  std::string undoText = {});

protected:
    // Writes with the counters recounted from the lists (units and prototypes per player, cities per
    // continent, the game block's counts); an unchanged save keeps every byte.
    bool write(const std::filesystem::path& target) override;

private:
    // The bytes to write after the recount; the recount goes on the undo stack when it changes any.
    std::vector<uint8_t> recountedBytes();

    std::unique_ptr<SaveFile> model_;
    bool compressed_ = false;
    bool dateMarkBAKs_ = false;
};

// Whether `tag` names the save's own records (LEAD, CITY, UNIT) rather than a rules section.
bool isSaveRecordTag(std::string_view tag);

// The fields of a player, city or unit of `save`; empty for an index outside. An EditRefused when
// the save has no such records (players kept as bytes, no units and cities read).
std::vector<Field> saveRecordFields(SaveFile& save, const SaveRecordRef& record, bool* consistent = nullptr);

// The command that sets one field of a player, city or unit: refused when the record or field does
// not exist, the value does not fit, or the field counts a list it would no longer match. Undo puts
// back every byte the field had.
std::unique_ptr<Command> setSaveField(SaveFile& save, const SaveRecordRef& record, const std::string& field,
                                      std::string_view value);

}  // namespace vorn::edit

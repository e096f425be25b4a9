#include "edit/scenario_document.h"

#include <stdexcept>

#include "core/backup.h"
#include "core/format_error.h"
#include "scenario/scenario_fields.h"

namespace vorn::edit {

std::string recordText(SectionId section, int32_t index) {
    return std::string(sectionTag(section)) + "[" + std::to_string(index) + "]";
}

ScenarioDocument::ScenarioDocument(std::unique_ptr<BIC2> model, std::filesystem::path path)
    : model_(std::move(model)), diag_(&quiet_) {
    setPath(std::move(path));
}

std::unique_ptr<ScenarioDocument> ScenarioDocument::open(const std::filesystem::path& path, Diagnostics& diag,
                                                         Decompressor decompress, std::string& error) {
    ScenarioFiles files(diag, nullptr, std::move(decompress));
    auto opened = files.OpenScenarioFile(path, popup::kCannotOpenScenario);
    if (!opened) {
        error = files.lastError.empty() ? "cannot be opened" : files.lastError;
        return nullptr;
    }
    auto model = std::make_unique<BIC2>();
    try {
        if (!files.ParseScenario(opened->file, *model)) {
            error = files.lastError;
            return nullptr;
        }
    } catch (const FormatError& e) {
        error = e.what();
        return nullptr;
    }
    auto doc = std::make_unique<ScenarioDocument>(std::move(model), path);
    doc->diag_ = &diag;
    return doc;
}

std::vector<uint8_t> ScenarioDocument::bytes() const {
    StreamBuffer s;
    model_->serialize(s, *diag_);
    return s.takeBuffer();
}

bool ScenarioDocument::write(const std::filesystem::path& target) {
    std::vector<uint8_t> data;
    try {
        data = bytes();
    } catch (const std::exception& e) {
        setLastError(e.what());
        return false;
    }
    std::string error;
    const WriteResult r = writeFileWithBackup(target, data, BackupRule::MoveAside, dateMarkBAKs_, *diag_, error);
    if (r != WriteResult::Written) {
        setLastError(error.empty() ? "the backup of " + target.string() + " could not be made" : error);
        return false;
    }
    return true;
}

void ScenarioDocument::setField(ScenarioRecordRef record, const std::string& field, std::string_view value) {
    apply(setScenarioField(*model_, record, field, value));
}

namespace {

// The field at its address now; the address stays good across other edits that were undone.
Field& resolve(std::vector<Field>& fields, const std::string& path) {
    Field* f = findField(fields, path);
    if (!f || !f->isLeaf()) throw std::logic_error("field " + path + " has gone");
    return *f;
}

}  // namespace

std::unique_ptr<Command> setScenarioField(BIC2& scenario, ScenarioRecordRef record, const std::string& field,
                                          std::string_view value) {
    const std::string where = recordText(record.section, record.index);
    const BicSection* section = scenario.section(record.section);
    if (!section || !section->isValid()) throw EditRefused(std::string("the file has no section ") + sectionTag(record.section));
    if (record.index < 0 || record.index >= section->Count())
        throw EditRefused(where + ": " + sectionTag(record.section) + " has " + std::to_string(section->Count()) +
                          " records");

    // The new value is tried on a copy of the record first, so a refused value changes nothing.
    std::vector<uint8_t> before, after;
    visitSection(scenario, record.section, [&](auto& c) {
        auto copy = c.Item(record.index);
        std::vector<Field> fields = recordFields(copy, scenario.formatVersion());
        Field* f = findField(fields, field);
        if (!f) throw EditRefused(where + " has no field " + field);
        if (!f->isLeaf())
            throw EditRefused(where + "." + field + " is a " + fieldKindName(f->kind) + ": name one of its entries");
        before = f->bytes();
        try {
            f->setText(value);
        } catch (const std::invalid_argument& e) {
            throw EditRefused(where + "." + e.what());
        }
        after = f->bytes();
        bool consistent = true;
        recordFields(copy, scenario.formatVersion(), &consistent);
        if (!consistent)
            throw EditRefused(where + "." + field +
                              " counts the entries of a list: the list would no longer match it");
    });

    auto put = [&scenario, record, field](const std::vector<uint8_t>& bytes) {
        std::vector<Field> fields = scenarioRecordFields(scenario, record.section, record.index);
        resolve(fields, field).setBytes(bytes);
    };
    return makeCommand(
        "Set " + where + "." + field, [put, after] { put(after); }, [put, before] { put(before); });
}

}  // namespace vorn::edit

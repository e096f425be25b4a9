// The operations of vorn-cli edit on the records of a scenario, and the dispatch to those of saved
// games: what the command line and the Python module run on an open document.
#include "cli/edit_operations.h"

#include <stdexcept>

#include "cli/save_edit.h"
#include "scenario/scenario_fields.h"

namespace vorn::cli {
namespace {

// Every refusal in this file is thrown as this type, so a caller catching std::runtime_error gets
// the user's message; each throw here comes before any call that changes the document.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses, in turn, an unknown tag, a section the file lacks or holds invalid, and a key
// findScenarioRecord cannot match; the last message gives the record count to help pick an index.
edit::ScenarioRecordRef resolveRecord(const BIC2& scenario, const RecordAddress& a) {
    const auto id = sectionIdOfTag(a.tag);
    if (!id) throw Refused("no section " + a.tag + " in scenario files");
    const BicSection* section = scenario.section(*id);
    if (!section || !section->isValid()) throw Refused("the file has no section " + a.tag);
    const auto index = findScenarioRecord(scenario, *id, a.key);
    if (!index)
        throw Refused(a.tag + " has no record " + a.key + " (" + std::to_string(section->Count()) + " records)");
    return {*id, *index};
}

void setScenario(edit::ScenarioDocument& doc, const std::string& op, const CodePage& cp) {
    // The '=' is searched only after the first "].", so one inside a bracketed key is skipped:
    // 'BLDG[a=b].Cost=3' splits at the second '=', value "3". With no "]." at all, eq is npos.
    const size_t eq = op.find('=', op.find("]."));
    std::string error, field;
    const auto address = parseRecordAddress(op.substr(0, eq), &field, error);
    // A parse failure reports the parser's own error; an address that parses but has no '=' is
    // refused with an example of the form.
    if (!address || eq == std::string::npos)
        throw Refused(address ? "\"" + op + "\" gives no value: TECH[12].Cost=40" : error);
    const edit::ScenarioRecordRef record = resolveRecord(doc.model(), *address);
    std::string value = op.substr(eq + 1);
    // 'CITY[0].X=2,Y=4': a city, colony, unit or starting location moved, its tile's link with it.
    const bool placed = record.section == SectionId::CITY || record.section == SectionId::CLNY ||
                        record.section == SectionId::UNIT || record.section == SectionId::SLOC;
    // Only X and Y of these four sections go through movedTo; when it yields a place, movePlace
    // does the whole move and setField is skipped, otherwise the value falls through unchanged.
    if (placed && (field == "X" || field == "Y"))
        if (const auto to = movedTo(edit::recordText(record.section, record.index), field, value)) {
            doc.movePlace(record, to->first, to->second);
            return;
        }
    const std::vector<Field> fields = scenarioRecordFields(doc.model(), record.section, record.index);
    // A Text field's value is encoded in `cp` to fit the field's size before writing; other kinds
    // pass the typed text on as it is.
    if (const Field* f = findField(fields, field); f && f->kind == FieldKind::Text) {
        auto stored = storedText(value, f->size, cp, error);
        if (!stored) throw Refused(op + ": " + error + "; nothing was written");
        value = *stored;
    }
    doc.setField(record, field, value);
}

edit::ScenarioRecordRef scenarioRecord(const BIC2& scenario, const std::string& text) {
    std::string error;
    const auto address = parseRecordAddress(text, nullptr, error);
    if (!address) throw Refused(error);
    return resolveRecord(scenario, *address);
}

// --remove 'TECH[5]', --swap 'BLDG[1],BLDG[Temple]', --copy 'PRTO[Galley]' --name 'Trireme'.
int32_t structuralScenario(edit::ScenarioDocument& doc, const Operation& op, const CodePage& cp) {
    if (op.kind == "remove") {
        doc.removeRecord(scenarioRecord(doc.model(), op.text));
    } else if (op.kind == "swap") {
        // The comma after the first record's bracket: names may hold commas too.
        const size_t comma = op.text.find("],");
        if (comma == std::string::npos)
            throw Refused("\"" + op.text + "\" is not TAG[a],TAG[b] (BLDG[1],BLDG[2])");
        // For 'BLDG[1],BLDG[Temple]' comma is 6: the first address is the 7 characters through
        // ']', the second starts two past it, at 'BLDG[Temple]'.
        const auto a = scenarioRecord(doc.model(), op.text.substr(0, comma + 1));
        const auto b = scenarioRecord(doc.model(), op.text.substr(comma + 2));
        if (a.section != b.section) throw Refused("\"" + op.text + "\" names records of two sections");
        doc.swapRecords(a.section, a.index, b.index);
    } else if (op.kind == "copy") {
        const auto source = scenarioRecord(doc.model(), op.text);
        std::string name;
        // With no --name the copy gets an empty name; otherwise it goes into the Name text field,
        // or LeaderName where Name is missing or not text, encoded to fit.
        if (!op.name.empty()) {
            const std::vector<Field> fields = scenarioRecordFields(doc.model(), source.section, source.index);
            const Field* f = findField(fields, "Name");
            if (!f || f->kind != FieldKind::Text) f = findField(fields, "LeaderName");
            if (!f || f->kind != FieldKind::Text) throw Refused(op.text + ": records of this section have no name");
            std::string error;
            auto stored = storedText(op.name, f->size, cp, error);
            if (!stored) throw Refused("--name '" + op.name + "': " + error + "; nothing was written");
            name = *stored;
        }
        return doc.copyRecord(source, name);
    }
    return -1;
}

}  // namespace

// Save operations all go to runSaveOperation and never yield an index; scenario kinds other than
// set, remove, swap and copy are refused.
int32_t runOperation(OpenedDocument& opened, const Operation& op, const CodePage& cp) {
    if (opened.isSave()) {
        runSaveOperation(*opened.save, op.kind, op.text, cp, op.name);
        return -1;
    }
    if (op.kind == "set") {
        setScenario(*opened.scenario, op.text, cp);
        return -1;
    }
    if (op.kind == "remove" || op.kind == "swap" || op.kind == "copy")
        return structuralScenario(*opened.scenario, op, cp);
    throw Refused("--" + op.kind + " is not available yet");
}

}  // namespace vorn::cli

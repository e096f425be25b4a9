// The operations of vorn-cli edit on saved games.
#include "cli/save_edit.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <stdexcept>

#include "cli/documents.h"
#include "cli/scenario_input.h"
#include "ops/saveedit/map_transfer.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/unit_filter.h"

namespace vorn::cli {

namespace {

void setSave(edit::SaveDocument& doc, const std::string& given, const CodePage& cp) {
    // The save's own rules as diff names them ("rules.RACE[2].Name") or by their tag alone.
    const bool rulesPath = given.starts_with("rules.");
    const std::string op = rulesPath ? given.substr(6) : given;
    const size_t eq = op.find('=', op.find("]."));
    std::string error, field;
    const auto address = parseRecordAddress(op.substr(0, eq), &field, error);
    if (!address || eq == std::string::npos)
        throw std::runtime_error(address ? "\"" + op + "\" gives no value: LEAD[1].Gold1=500" : error);
    if (rulesPath && edit::isSaveRecordTag(address->tag))
        throw std::runtime_error("\"" + given + "\": " + address->tag +
                                 " is a section of the save, not of its rules");
    const auto count = doc.recordCount(address->tag);
    if (!count)
        throw std::runtime_error("no section " + address->tag +
                                 " in saved games (LEAD, CITY, UNIT or a section of the save's rules)");
    // A record named by its name: the name as the file stores it.
    const FieldText key = cp.encode(address->key);
    const auto index = doc.findRecord(address->tag, key.ok() ? key.bytes : address->key);
    if (!index)
        throw std::runtime_error(address->tag + " has no record " + address->key + " (" + std::to_string(*count) +
                                 " records)");
    const edit::SaveRecordRef record{address->tag, *index};
    std::string value = op.substr(eq + 1);
    // A player's gold is kept as two Longs that the game adds up: "Gold" sets the first so that the
    // sum is the value.
    if (field == "Gold" && doc.model().Player(*index) && edit::isSaveRecordTag(address->tag) &&
        std::toupper(static_cast<unsigned char>(address->tag[0])) == 'L') {
        const SAVE_Player* p = doc.model().Player(*index);
        int64_t gold = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), gold);
        if (!p || ec != std::errc() || end != value.data() + value.size() || gold < INT32_MIN || gold > INT32_MAX)
            throw std::runtime_error(op + ": Gold takes a whole number");
        field = "Gold1";
        value = std::to_string(int32_t(uint32_t(int64_t(gold)) - uint32_t(p->Gold2)));
    }
    const edit::SaveFieldInfo info = doc.fieldInfo(record, field);
    if (info.kind == FieldKind::Text) {
        auto stored = storedText(value, info.size, cp, error);
        if (!stored) throw std::runtime_error(op + ": " + error + "; nothing was written");
        value = *stored;
    }
    doc.setField(record, info.path, value);
}

int32_t wholeNumber(const std::string& what, std::string_view text) {
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::runtime_error(what + ": \"" + std::string(text) + "\" is not a whole number");
    return n;
}

// 'OWNER,PRTO,X,Y'
void addUnit(edit::SaveDocument& doc, const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    if (parts.size() != 4) throw std::runtime_error("--add-unit '" + text + "' is not OWNER,PRTO,X,Y (3,5,10,12)");
    int32_t n[4];
    for (size_t i = 0; i < 4; ++i) n[i] = wholeNumber("--add-unit '" + text + "'", parts[i]);
    saveeditor::addUnit(doc, n[0], n[1], n[2], n[3]);
}

void importMap(edit::SaveDocument& doc, const std::string& path, bool withRules) {
    std::string error;
    std::unique_ptr<BIC2> scenario = readScenarioFile(path, error);
    if (!scenario) throw std::runtime_error(path + ": " + error);
    const saveeditor::MapImportCheck check = saveeditor::checkMapImport(doc.model(), *scenario);
    if (!check.refusal.empty()) throw std::runtime_error(path + ": " + check.refusal);
    saveeditor::importMap(doc, *scenario, {.withRules = withRules});
}

}  // namespace

void runSaveOperation(edit::SaveDocument& doc, const std::string& kind, const std::string& text, const CodePage& cp,
                      const std::string& extra) {
    if (kind == "set") {
        setSave(doc, text, cp);
        return;
    }
    if (kind == "add-unit") return addUnit(doc, text);
    if (kind == "delete-unit") return saveeditor::deleteUnit(doc, wholeNumber("--delete-unit", text));
    if (kind == "delete-city") return saveeditor::deleteCity(doc, wholeNumber("--delete-city", text));
    if (kind == "reveal-map") return saveeditor::revealMap(doc);
    if (kind == "reset-fow") return saveeditor::resetFogOfWar(doc, false);
    if (kind == "remove-huts") return saveeditor::removeHuts(doc);
    if (kind == "import-map") return importMap(doc, text, extra == "with-rules");
    if (kind == "batch") {
        const saveeditor::BatchChange change = saveeditor::parseBatchChange(extra);
        if (change.empty()) throw std::runtime_error("--batch '" + text + "' '" + extra + "': no setting given (Damage=0)");
        saveeditor::batchChange(doc, saveeditor::parseUnitFilter(text), change);
        return;
    }
    throw std::runtime_error("--" + kind +
                             " is not available for saved games: they take --set on the fields of their players (LEAD), "
                             "cities (CITY), units (UNIT) and the records of their own rules, and the save operations "
                             "--add-unit, --delete-unit, --delete-city, --reveal-map, --reset-fow, --remove-huts, "
                             "--batch and --import-map");
}

}  // namespace vorn::cli

// The operations of vorn-cli edit on saved games.
#include "cli/save_edit.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <stdexcept>

#include "cli/documents.h"

namespace vorn::cli {

namespace {

void setSave(edit::SaveDocument& doc, const std::string& op, const CodePage& cp) {
    const size_t eq = op.find('=', op.find("]."));
    std::string error, field;
    const auto address = parseRecordAddress(op.substr(0, eq), &field, error);
    if (!address || eq == std::string::npos)
        throw std::runtime_error(address ? "\"" + op + "\" gives no value: LEAD[1].Gold1=500" : error);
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

}  // namespace

void runSaveOperation(edit::SaveDocument& doc, const std::string& kind, const std::string& text, const CodePage& cp) {
    if (kind == "set") {
        setSave(doc, text, cp);
        return;
    }
    throw std::runtime_error("--" + kind + " is not available for saved games: they take --set on the fields of their "
                             "players (LEAD), cities (CITY), units (UNIT) and the records of their own rules");
}

}  // namespace vorn::cli

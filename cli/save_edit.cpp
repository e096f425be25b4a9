// The operations of vorn-cli edit on saved games.
#include "cli/save_edit.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <iostream>
#include <optional>
#include <regex>
#include <stdexcept>

#include "cli/documents.h"
#include "cli/scenario_input.h"
#include "ops/saveedit/map_transfer.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/terrain_edit.h"
#include "ops/saveedit/unit_filter.h"

namespace vorn::cli {

namespace {

// Uppercases byte by byte; the cast to unsigned char keeps std::toupper defined for bytes above
// 127.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Declared ahead because movedTo, below, calls it before its definition.
int32_t wholeNumber(const std::string& what, std::string_view text);

// 'CITY[0].X=2,Y=4', 'UNIT[5].Y=3,X=7': a city or unit moved, its tile's links kept. False for any
// other set; X or Y alone goes on to the document, which says to give both.
bool movePosition(edit::SaveDocument& doc, const edit::SaveRecordRef& record, const std::string& field,
                  const std::string& value) {
    // The tag is compared uppercased, so city[0] matches CITY, while the field name is compared as
    // given.
    const std::string tag = upper(record.tag);
    // A city's position as dump prints it is in its first part: "CITY1.X".
    const std::string leaf = field.substr(field.rfind('.') + 1);
    if ((tag != "CITY" && tag != "UNIT") || (leaf != "X" && leaf != "Y")) return false;
    // A dotted field passes only as CITY, digits, a dot and X or Y; any other dotted field, such
    // as one on a unit, is left to the document.
    if (leaf != field && !(tag == "CITY" && std::regex_match(field, std::regex(R"(CITY\d+\.[XY])")))) return false;
    const auto to = movedTo(tag + "[" + std::to_string(record.index) + "]", leaf, value);
    // No comma in the value means only one coordinate was given, so the set falls through to the
    // document.
    if (!to) return false;
    const auto [x, y] = *to;
    if (tag == "CITY")
        saveeditor::moveCity(doc, record.index, x, y);
    else
        saveeditor::moveUnit(doc, record.index, x, y);
    return true;
}

}  // namespace

// Splits "X,Y=N" or "Y,X=N" into (x, y): for leaf X, "2,Y=4" gives (2, 4); for leaf Y, "3,X=7"
// gives (7, 3). With no comma it yields nothing. It throws when the comma is followed by anything
// but the other coordinate's name, or when either number is not whole.
std::optional<std::pair<int32_t, int32_t>> movedTo(const std::string& what, const std::string& leaf,
                                                   const std::string& value) {
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string other = leaf == "X" ? "Y" : "X";
    const std::string rest = value.substr(comma + 1);
    // rfind from position 0 only tests whether rest begins with the other name followed by '='.
    if (rest.rfind(other + "=", 0) != 0)
        throw std::runtime_error(what + "." + leaf + "=" + value + ": after the comma comes " + other +
                                 "=N (" + what.substr(0, what.find('[')) + "[0].X=2,Y=4)");
    const int32_t first = wholeNumber(what + "." + leaf, value.substr(0, comma));
    const int32_t second = wholeNumber(what + "." + other, rest.substr(other.size() + 1));
    return leaf == "X" ? std::pair{first, second} : std::pair{second, first};
}

namespace {

// Handles --set on a save. The address is parsed and the record found by its index or stored name.
// The value is then taken as a city or unit move, as a player's summed gold, as a text encoded to
// the field's size, or passed as it is to setField.
void setSave(edit::SaveDocument& doc, const std::string& given, const CodePage& cp) {
    // The save's own rules as diff names them ("rules.RACE[2].Name") or by their tag alone.
    const bool rulesPath = given.starts_with("rules.");
    // Drops the six characters of "rules." so the rest parses as an ordinary record address.
    const std::string op = rulesPath ? given.substr(6) : given;
    // The '=' is searched from the first "]." on, so an '=' inside the brackets is not taken for
    // the value's. Without "]." or without an '=' after it, eq is npos and the set is refused as
    // giving no value.
    const size_t eq = op.find('=', op.find("]."));
    std::string error, field;
    const auto address = parseRecordAddress(op.substr(0, eq), &field, error);
    if (!address || eq == std::string::npos)
        throw std::runtime_error(address ? "\"" + op + "\" gives no value: LEAD[1].Gold1=500" : error);
    // A rules. path on a tag that isSaveRecordTag accepts is refused before any lookup.
    if (rulesPath && edit::isSaveRecordTag(address->tag))
        throw std::runtime_error("\"" + given + "\": " + address->tag +
                                 " is a section of the save, not of its rules");
    const auto count = doc.recordCount(address->tag);
    // recordCount gives nothing for a tag the document has no section of.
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
    // A move handles the whole set, both coordinates included, and nothing after it runs.
    if (movePosition(doc, record, field, value)) return;
    // A player's gold is kept as two Longs that the game adds up: "Gold" sets the first so that the
    // sum is the value.
    if (field == "Gold" && doc.model().Player(*index) && edit::isSaveRecordTag(address->tag) &&
        std::toupper(static_cast<unsigned char>(address->tag[0])) == 'L') {
        const SAVE_Player* p = doc.model().Player(*index);
        int64_t gold = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), gold);
        // The value is read into 64 bits first so that its range can be checked; it must be a
        // whole number that fits in int32, with nothing after it.
        if (!p || ec != std::errc() || end != value.data() + value.size() || gold < INT32_MIN || gold > INT32_MAX)
            throw std::runtime_error(op + ": Gold takes a whole number");
        field = "Gold1";
        // Gold1 becomes the wanted total minus Gold2, computed in unsigned 32-bit arithmetic so
        // that it wraps instead of overflowing. A total of 500 with Gold2 200 gives 300; 100 with
        // Gold2 300 gives -200.
        value = std::to_string(int32_t(uint32_t(int64_t(gold)) - uint32_t(p->Gold2)));
    }
    const edit::SaveFieldInfo info = doc.fieldInfo(record, field);
    // Text fields are first converted to a stored form that fits info.size; a text that does not
    // fit or does not encode stops the set before anything changes.
    if (info.kind == FieldKind::Text) {
        auto stored = storedText(value, info.size, cp, error);
        if (!stored) throw std::runtime_error(op + ": " + error + "; nothing was written");
        value = *stored;
    }
    // It is info.path, not the field as given, that gets written.
    doc.setField(record, info.path, value);
}

// from_chars takes no leading spaces and no '+', and the whole text must be consumed: "12" passes,
// while "12a" and "" throw, and so does a value beyond int32.
int32_t wholeNumber(const std::string& what, std::string_view text) {
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::runtime_error(what + ": \"" + std::string(text) + "\" is not a whole number");
    return n;
}

// Splits at every comma with no trimming: "" gives one empty part, and "1,,2" gives three parts
// with an empty middle.
std::vector<std::string> commaParts(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// The same test as wholeNumber, but it returns nothing instead of throwing.
std::optional<int32_t> numberIn(std::string_view text) {
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// A player slot or city by its index or name (as the file stores it). An index the save does not
// have is left for the operation to refuse, which says what there is.
int32_t recordOf(const edit::SaveDocument& doc, const char* tag, const std::string& option,
                 const std::string& key, const CodePage& cp) {
    const FieldText stored = cp.encode(key);
    // The name is tried before the number, so a player or city whose stored name is "2" wins over
    // index 2.
    if (const auto index = doc.findRecord(tag, stored.ok() ? stored.bytes : key)) return *index;
    // Any other whole number is returned without checking its range.
    if (const auto n = numberIn(key)) return *n;
    throw std::runtime_error(option + ": the save has no " +
                             (tag == std::string("LEAD") ? "player" : "city") + " named \"" + key + "\"");
}

// A record of the rules the save is played with, by its index or name.
int32_t ruleOf(const SaveFile& save, SectionId id, const std::string& option, const std::string& key,
               const CodePage& cp) {
    // The reverse of recordOf's order: a key that reads as a whole number is always an index, and
    // only otherwise are the names of the effective section compared.
    if (const auto n = numberIn(key)) return *n;
    const FieldText stored = cp.encode(key);
    if (const BicSection* s = save.effectiveSection(id))
        for (int32_t i = 0; i < s->Count(); ++i)
            if (s->recordName(i) == (stored.ok() ? stored.bytes : key)) return i;
    throw std::runtime_error(option + ": the rules have no " + sectionTag(id) + " named \"" + key + "\"");
}

// 'PLAYER,TECH'
void techKnown(edit::SaveDocument& doc, const std::string& option, const std::string& text, bool known,
               const CodePage& cp) {
    const auto parts = commaParts(text);
    if (parts.size() != 2)
        throw std::runtime_error(option + " '" + text + "' is not PLAYER,TECH (2,Bronze Working)");
    // The player is resolved from the save's LEAD records and the tech from the rules' TECH
    // section.
    saveeditor::setTechKnown(doc, recordOf(doc, "LEAD", option, parts[0], cp),
                             ruleOf(doc.model(), SectionId::TECH, option, parts[1], cp), known);
}

// 'CITY,BLDG,VALUE'
void buildingValue(edit::SaveDocument& doc, const std::string& option, const std::string& text, bool culture,
                   const CodePage& cp) {
    const auto parts = commaParts(text);
    if (parts.size() != 3)
        throw std::runtime_error(option + " '" + text + "' is not CITY,BLDG," +
                                 (culture ? "CULTURE" : "YEAR") + " (Roma,Temple,40)");
    const int32_t city = recordOf(doc, "CITY", option, parts[0], cp);
    const int32_t building = ruleOf(doc.model(), SectionId::BLDG, option, parts[1], cp);
    // The city and building are resolved first, so a bad name is reported before a bad value.
    const int32_t value = wholeNumber(option + " '" + text + "'", parts[2]);
    if (culture)
        saveeditor::setBuildingCulture(doc, city, building, value);
    else
        saveeditor::setBuildingYear(doc, city, building, value);
}

// 'A,B,FIELD=V'
void relation(edit::SaveDocument& doc, const std::string& text, const CodePage& cp) {
    const std::string option = "--set-relation";
    const auto parts = commaParts(text);
    // The text needs exactly three parts, and the third must hold an '='; otherwise eq stays npos
    // and the form is refused.
    const size_t eq = parts.size() == 3 ? parts[2].find('=') : std::string::npos;
    if (eq == std::string::npos)
        throw std::runtime_error(option + " '" + text + "' is not A,B,FIELD=VALUE (1,2,War=1)");
    const std::string field = parts[2].substr(0, eq);
    const auto r = saveeditor::relationNamed(field);
    if (!r)
        throw std::runtime_error(option + " '" + text + "': " + field +
                                 " is none of Contact, Embassy, Spy, War, RefuseContact, WarWeariness");
    saveeditor::setRelation(doc, recordOf(doc, "LEAD", option, parts[0], cp),
                            recordOf(doc, "LEAD", option, parts[1], cp), *r,
                            wholeNumber(option + " '" + text + "'", parts[2].substr(eq + 1)));
}

// 'BIT=1'
void rule(edit::SaveDocument& doc, const std::string& text) {
    const size_t eq = text.find('=');
    // Without '=', on is empty and the form is refused; "19=1" turns bit 19 on.
    const std::string on = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    if (on != "0" && on != "1")
        throw std::runtime_error("--rule '" + text + "' is not BIT=1 or BIT=0 (19=1)");
    saveeditor::setRule(doc, wholeNumber("--rule '" + text + "'", text.substr(0, eq)), on == "1");
}

// 'OWNER,PRTO,X,Y'
void addUnit(edit::SaveDocument& doc, const std::string& text) {
    const std::vector<std::string> parts = commaParts(text);
    if (parts.size() != 4) throw std::runtime_error("--add-unit '" + text + "' is not OWNER,PRTO,X,Y (3,5,10,12)");
    int32_t n[4];
    // Owner, unit type, X and Y, in that order, each a whole number.
    for (size_t i = 0; i < 4; ++i) n[i] = wholeNumber("--add-unit '" + text + "'", parts[i]);
    saveeditor::addUnit(doc, n[0], n[1], n[2], n[3]);
}

// 'X,Y,TERRAIN' (the rules' name or number) and 'X,Y,NAME=0|1' (an overlay).
void tileEdit(edit::SaveDocument& doc, const std::string& kind, const std::string& text, const CodePage& cp) {
    const std::string option = "--" + kind;
    const bool terrain = kind == "set-terrain";
    const auto parts = commaParts(text);
    if (parts.size() != 3)
        throw std::runtime_error(option + " '" + text + "' is not " +
                                 (terrain ? "X,Y,TERRAIN (10,12,Grassland)" : "X,Y,NAME=0|1 (10,12,road=1)"));
    const int32_t x = wholeNumber(option + " '" + text + "'", parts[0]);
    const int32_t y = wholeNumber(option + " '" + text + "'", parts[1]);
    saveeditor::TerrainChange change;
    if (terrain) {
        const FieldText stored = cp.encode(parts[2]);
        // The terrain is looked up by its stored name; on failure the error lists each name from
        // terrainNames, converted back to UTF-8.
        const auto t = saveeditor::terrainNamed(doc.model(), stored.ok() ? stored.bytes : parts[2]);
        if (!t) {
            std::string names;
            for (const std::string& n : saveeditor::terrainNames(doc.model()))
                names += (names.empty() ? "" : ", ") + cp.toUtf8(n);
            throw std::runtime_error(option + " '" + text + "': the rules have no terrain \"" + parts[2] + "\" (" +
                                     names + "; or their number)");
        }
        change.terrain = *t;
    } else {
        const size_t eq = parts[2].find('=');
        const std::string name = parts[2].substr(0, eq);
        const std::string on = eq == std::string::npos ? std::string() : parts[2].substr(eq + 1);
        if (on != "0" && on != "1")
            throw std::runtime_error(option + " '" + text + "' is not X,Y,NAME=0 or X,Y,NAME=1 (10,12,road=1)");
        const auto bit = saveeditor::overlayBitNamed(name);
        if (!bit) {
            std::string names;
            for (const saveeditor::OverlayBit& b : saveeditor::overlayBits())
                names += (names.empty() ? "" : ", ") + std::string(b.name);
            throw std::runtime_error(option + " '" + text + "': no overlay \"" + name + "\" (" + names + ")");
        }
        (on == "1" ? change.overlaysOn : change.overlaysOff) = 1u << *bit;
    }
    // Both kinds edit a single tile, the area made from X and Y alone.
    saveeditor::editTerrain(doc, saveeditor::TileArea::tile(x, y), change);
}

void importMap(edit::SaveDocument& doc, const std::string& path, bool withRules) {
    std::string error;
    std::unique_ptr<BIC2> scenario = readScenarioFile(path, error);
    if (!scenario) throw std::runtime_error(path + ": " + error);
    // The check runs before any change, so a refused import throws with the document untouched
    // here.
    const saveeditor::MapImportCheck check = saveeditor::checkMapImport(doc.model(), *scenario);
    if (!check.refusal.empty()) throw std::runtime_error(path + ": " + check.refusal);
    // Whether the scenario's rules come along is decided at dispatch by extra being "with-rules".
    saveeditor::importMap(doc, *scenario, {.withRules = withRules});
}

// Says what it took away: "no goody huts on the map" rather than a success that changed nothing.
void removeHuts(edit::SaveDocument& doc) {
    const saveeditor::HutsRemoved removed = saveeditor::removeHuts(doc);
    if (removed.onMap == 0)
        std::cout << "no goody huts on the map";
    else
        std::cout << "removed " << removed.onMap << (removed.onMap == 1 ? " goody hut" : " goody huts");
    if (removed.remembered > 0)
        std::cout << "; " << removed.remembered << " that players still saw on their maps cleared too";
    std::cout << '\n';
}

void recalculateSight(edit::SaveDocument& doc) {
    // Prints the count that recalculateUnitSight returns, using the singular "tile" for exactly
    // one.
    const int32_t changed = saveeditor::recalculateUnitSight(doc);
    std::cout << "unit sight recalculated: " << changed << (changed == 1 ? " tile" : " tiles")
              << " changed\n";
}

}  // namespace

// Dispatches one edit by its option name without the leading dashes. text is the option's value,
// and extra is the second value used by import-map and batch. Failures come as thrown
// std::runtime_error, and an unknown kind throws a message listing the save operations.
void runSaveOperation(edit::SaveDocument& doc, const std::string& kind, const std::string& text, const CodePage& cp,
                      const std::string& extra) {
    if (kind == "set") {
        setSave(doc, text, cp);
        return;
    }
    // Each branch returns its operation's void result, so only the first matching kind runs.
    if (kind == "add-unit") return addUnit(doc, text);
    if (kind == "delete-unit") return saveeditor::deleteUnit(doc, wholeNumber("--delete-unit", text));
    if (kind == "delete-city") return saveeditor::deleteCity(doc, wholeNumber("--delete-city", text));
    if (kind == "reveal-map") return saveeditor::revealMap(doc);
    if (kind == "reset-fow") return saveeditor::resetFogOfWar(doc, false);
    if (kind == "remove-huts") return removeHuts(doc);
    if (kind == "recalculate-sight") return recalculateSight(doc);
    if (kind == "import-map") return importMap(doc, text, extra == "with-rules");
    if (kind == "give-tech" || kind == "take-tech")
        return techKnown(doc, "--" + kind, text, kind == "give-tech", cp);
    if (kind == "building-year" || kind == "building-culture")
        return buildingValue(doc, "--" + kind, text, kind == "building-culture", cp);
    if (kind == "set-relation") return relation(doc, text, cp);
    if (kind == "set-terrain" || kind == "set-overlay") return tileEdit(doc, kind, text, cp);
    if (kind == "rule") return rule(doc, text);
    if (kind == "game-year") return saveeditor::setGameYear(doc, wholeNumber("--game-year", text));
    if (kind == "start-year") return saveeditor::setStartYear(doc, wholeNumber("--start-year", text));
    if (kind == "vp-limit") return saveeditor::setVictoryPointLimit(doc, wholeNumber("--vp-limit", text));
    if (kind == "batch") {
        // extra holds the settings and text the unit filter; settings that parse to nothing are
        // refused before the filter is parsed.
        const saveeditor::BatchChange change = saveeditor::parseBatchChange(extra);
        if (change.empty()) throw std::runtime_error("--batch '" + text + "' '" + extra + "': no setting given (Damage=0)");
        saveeditor::batchChange(doc, saveeditor::parseUnitFilter(text), change);
        return;
    }
    throw std::runtime_error(
        "--" + kind +
        " is not available for saved games: they take --set on the fields of their players (LEAD), "
        "cities (CITY), units (UNIT) and the records of their own rules, and the save operations "
        "--add-unit, --delete-unit, --delete-city, --reveal-map, --reset-fow, --remove-huts, "
        "--recalculate-sight, --batch, --import-map, --give-tech, --take-tech, --building-year, "
        "--building-culture, --set-relation, --set-terrain, --set-overlay, --rule, --game-year, --start-year "
        "and --vp-limit");
}

}  // namespace vorn::cli

/*
 * Edits a saved game through records named by tag and index. LEAD, CITY and UNIT reach the save's
 * own players, cities and units through visitRecord; any other tag goes to the scenario editing of
 * the save's embedded rules. setSaveField first tries the new value on a copy of the record, then
 * briefly writes it into the save to compare integrity findings, and returns a command whose redo
 * and undo write the new or old bytes by field path. SaveDocument reads a file through SaveHandler
 * and SaveFile::deserialize, and on write pushes a recount of the counters as its own command
 * before writing with a backup.
 */
#include "edit/save_document.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <stdexcept>

#include "core/backup.h"
#include "core/format_error.h"
#include "edit/save_fields.h"
#include "edit/scenario_document.h"
#include "savegame/save_check.h"
#include "savegame/save_handler.h"
#include "savegame/save_links.h"
#include "scenario/scenario_fields.h"
#include "core/platform.h"

namespace vorn::edit {

namespace {

// The three kinds of record a save holds itself; every other tag is taken as a section of the
// save's rules.
enum class SaveKind { Player, City, Unit };

// Tags are matched case-blind. Each char goes to toupper as unsigned char, since a negative char
// value is undefined for it.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::optional<SaveKind> saveKindOf(std::string_view tag) {
    const std::string t = upper(tag);
    if (t == "LEAD") return SaveKind::Player;
    if (t == "CITY") return SaveKind::City;
    if (t == "UNIT") return SaveKind::Unit;
    return std::nullopt;
}

// The fallback label and the prefix of every refusal: tag "unit" with index 3 gives "UNIT[3]".
std::string recordName(const SaveRecordRef& r) { return upper(r.tag) + "[" + std::to_string(r.index) + "]"; }

// How an undo text names a record the save has: a player and a city by name, a unit by its type;
// by tag and index where there is no name.
std::string recordLabel(const SaveFile& save, SaveKind kind, const SaveRecordRef& r) {
    // Each branch leaves `name` empty when nothing names the record: a null player, a city without
    // a name, or no PRTO section. The tag-and-index form is then used.
    std::string name;
    switch (kind) {
        case SaveKind::Player:
            name = save.Player(r.index) ? save.Player(r.index)->GetName(0) : "";
            break;
        case SaveKind::City:
            name = save.Rest().Cities[size_t(r.index)].Name();
            break;
        case SaveKind::Unit:
            if (const BicSection* s = save.effectiveSection(SectionId::PRTO))
                name = s->recordName(save.Rest().Units[size_t(r.index)].PrototypeID);
            break;
    }
    return name.empty() ? recordName(r) : name;
}

// Calls `visit(record, flattenOwnSection)` with the player, city or unit; refuses a record the save
// does not have.
template <class Visit>
decltype(auto) visitRecord(SaveFile& save, SaveKind kind, const SaveRecordRef& ref, Visit&& visit) {
    // The flag passed to `visit` is true for players and units, whose first section's fields
    // become the record's own. It is false for cities, whose CITY sections each stay a nested
    // part. `check` also refuses negative indexes: CITY index 7 in a save with 5 cities gives
    // "CITY[7]: the save has 5 cities".
    const std::string where = recordName(ref);
    auto check = [&](size_t count, const char* what) {
        if (ref.index < 0 || size_t(ref.index) >= count)
            throw EditRefused(where + ": the save has " + std::to_string(count) + " " + what);
    };
    switch (kind) {
        case SaveKind::Player: {
            // Players are reachable only when the tail has modelled them; otherwise the tail's
            // reason is passed on in the refusal.
            if (!save.Tail().playersModelled())
                throw EditRefused(where + ": the players of this save are kept as bytes (" +
                                  save.Tail().playersNotModelledReason() + ")");
            auto& players = save.Tail().playerRecords();
            check(players.size(), "player slots");
            return visit(players[size_t(ref.index)], true);
        }
        case SaveKind::City:
        case SaveKind::Unit: break;
    }
    // Cities and units share one precondition: the rest of the save was read.
    if (!save.Tail().restRead()) throw EditRefused(where + ": the save has no units and cities");
    if (kind == SaveKind::City) {
        auto& cities = save.Rest().Cities;
        check(cities.size(), "cities");
        // A city is several sections named CITY: each is a part of its own ("CITY5.Name").
        return visit(cities[size_t(ref.index)], false);
    }
    auto& units = save.Rest().Units;
    check(units.size(), "units");
    return visit(units[size_t(ref.index)], true);
}

// Depth-first walk that keeps each field whose full path ends in "." + `suffix`, together with its
// depth. A name equal to the bare suffix is not a hit; findField handles full paths before this
// runs.
void collect(std::vector<Field>& level, const std::string& suffix, int depth, std::vector<std::pair<int, Field*>>& hits) {
    for (Field& f : level) {
        if (f.name.size() > suffix.size() && f.name.ends_with(suffix) && f.name[f.name.size() - suffix.size() - 1] == '.')
            hits.emplace_back(depth, &f);
        collect(f.children, suffix, depth + 1, hits);
    }
}

// The field `path` names: its full path, else the field nearest the record whose path ends in
// "." + `path` ("Name" of a city is its CITY5.Name, not a citizen's), when one alone is nearest.
Field& locate(std::vector<Field>& fields, const std::string& where, const std::string& path) {
    if (Field* f = findField(fields, path)) return *f;
    std::vector<std::pair<int, Field*>> hits;
    collect(fields, path, 0, hits);
    if (hits.empty()) throw EditRefused(where + " has no field " + path);
    // The smallest depth wins. min_element orders the pairs by depth first, so `.first` is the
    // least depth whatever the pointers are.
    const int nearest = std::min_element(hits.begin(), hits.end())->first;
    std::string names;
    Field* only = nullptr;
    int count = 0;
    // Ties at the nearest depth are counted, and up to four names are listed for the refusal. Two
    // hits at depth 1, such as "A.Name" and "B.Name", make the name ambiguous and refuse it.
    for (const auto& [depth, f] : hits) {
        if (depth != nearest) continue;
        only = f;
        ++count;
        if (count <= 4) names += (names.empty() ? "" : ", ") + f->name;
    }
    if (count == 1) return *only;
    if (count > 4) names += ", ...";
    throw EditRefused(where + ": " + path + " is more than one field (" + names + "): name one of them");
}

}  // namespace

bool isSaveRecordTag(std::string_view tag) { return saveKindOf(tag).has_value(); }

std::vector<Field> saveRecordFields(SaveFile& save, const SaveRecordRef& record, bool* consistent) {
    const auto kind = saveKindOf(record.tag);
    // A tag outside LEAD, CITY and UNIT is refused here; rules sections go through
    // SaveDocument::setField instead.
    if (!kind) throw EditRefused(record.tag + " is no record of a saved game (LEAD, CITY, UNIT)");
    const SaveVersion v = save.version();
    return visitRecord(save, *kind, record,
                       [&](auto& r, bool flatten) { return vorn::saveRecordFields(r, v, flatten, consistent); });
}

std::unique_ptr<Command> setSaveField(SaveFile& save, const SaveRecordRef& record, const std::string& field,
                                      std::string_view value) {
    const auto kind = saveKindOf(record.tag);
    if (!kind) throw EditRefused(record.tag + " is no record of a saved game (LEAD, CITY, UNIT)");
    const std::string where = recordName(record);
    const SaveVersion v = save.version();

    // The new value is tried on a copy of the record first, so a refused value changes nothing.
    std::vector<uint8_t> before, after;
    std::string path;
    bool isNumber = false;
    // The fields are bound to `copy`, so setText and the consistency walk change only the copy.
    // Any refusal leaves the save as it was.
    visitRecord(save, *kind, record, [&](auto& r, bool flatten) {
        auto copy = r;
        std::vector<Field> fields = vorn::saveRecordFields(copy, v, flatten);
        Field& f = locate(fields, where, field);
        path = f.name;
        if (!f.isLeaf())
            throw EditRefused(where + "." + path + " is a " + fieldKindName(f.kind) + ": name one of its entries");
        if (f.isLayout())
            throw EditRefused(where + "." + path + " is worked out from the record when it is written: it cannot be set");
        // Size zero means the record's section was truncated before this field, so there are no
        // bytes to change.
        if (f.size == 0)
            throw EditRefused(where + "." + path + " is not in the file: its section ends before it");
        before = f.bytes();
        try {
            // setText reports a bad value as invalid_argument; here it becomes an EditRefused
            // prefixed with the record name.
            f.setText(value);
        } catch (const std::invalid_argument& e) {
            throw EditRefused(where + "." + e.what());
        }
        after = f.bytes();
        isNumber = f.kind == FieldKind::Number;
        // The copy is walked again after the change. If a counted list no longer matches its
        // count, the edit is refused: for example, a count set to 6 while its list holds 5
        // entries.
        bool consistent = true;
        vorn::saveRecordFields(copy, v, flatten, &consistent);
        if (!consistent)
            throw EditRefused(where + "." + path + " counts the entries of a list: the list would no longer match it");
    });
    // A position is one end of its tile's link: it moves with the tile's, X and Y together.
    if (const SaveLink* link = saveLinkOf(record.tag, path); link && link->position)
        throw EditRefused(where + "." + path + " is " + link->names + ": X and Y are set together, as a move (" +
                          upper(record.tag) + "[" + std::to_string(record.index) + "].X=2,Y=4)");

    // `put` captures the path and record by value, never a Field. Each call rebuilds the live
    // record's field list and finds the leaf again, so the command can run long after this call
    // returns.
    auto put = [&save, record, kind = *kind, path, v](const std::vector<uint8_t>& bytes) {
        visitRecord(save, kind, record, [&](auto& r, bool flatten) {
            std::vector<Field> fields = vorn::saveRecordFields(r, v, flatten);
            leafField(fields, path).setBytes(bytes);
        });
    };
    // A value is tried on the save itself: refused (and taken back) when the records of its kind
    // would have an error of the integrity check they did not have, an index past the rules or a
    // player slot not in use. The counters are left out: they follow on every write. A value the
    // field holds already can give no new error.
    if (isNumber && after != before) {
        const std::string tag = upper(record.tag);
        auto errors = [&save, &tag] {
            std::set<std::string> out;
            for (const Finding& f : checkSave(save))
                if (f.isError() && f.section == tag) out.insert(f.text());
            return out;
        };
        const std::set<std::string> known = errors();
        // A finding's place is the text before its first ": ". An error is refused only when its
        // place had no error before, so a place that already had one cannot refuse the value.
        auto placeOf = [](const std::string& text) { return text.substr(0, text.find(": ")); };
        std::set<std::string> knownPlaces;
        for (const std::string& t : known) knownPlaces.insert(placeOf(t));
        // The value is written, checked and always taken back, even when the check throws.
        // Applying it for real is left to the command's redo.
        put(after);
        std::set<std::string> now;
        try {
            now = errors();
        } catch (...) {
            put(before);
            throw;
        }
        put(before);
        for (const std::string& t : now)
            if (!knownPlaces.contains(placeOf(t)))
                throw EditRefused(where + "." + path + "=" + std::string(value) + " is refused: " + t);
    }
    // A city's parts are sections named CITY: "CITY1.Pollution" is the city's Pollution.
    std::string shown = path;
    // The "CITYn." prefix is stripped for the undo text. For "CITY12.Pollution", `digits` stops at
    // 6, where the '.' is, leaving "Pollution". A name like "CITY.X" has no digits and stays
    // whole.
    if (*kind == SaveKind::City && shown.starts_with("CITY")) {
        size_t digits = 4;
        while (digits < shown.size() && std::isdigit(static_cast<unsigned char>(shown[digits]))) ++digits;
        if (digits > 4 && digits < shown.size() && shown[digits] == '.') shown.erase(0, digits + 1);
    }
    // The game adds the two Longs of the treasury: the user sets its gold.
    if (*kind == SaveKind::Player && shown == "Gold1") shown = "Gold";
    return makeCommand(
        "Set " + shown + " of " + recordLabel(save, *kind, record), [put, after] { put(after); },
        [put, before] { put(before); });
}

SaveDocument::SaveDocument(std::unique_ptr<SaveFile> model, std::filesystem::path path, bool compressed)
    : model_(std::move(model)), compressed_(compressed) {
    // The path is stored through setPath because Document keeps it private.
    setPath(std::move(path));
}

std::unique_ptr<SaveDocument> SaveDocument::open(const std::filesystem::path& path, Diagnostics& diag,
                                                 DefaultRulesSource* rules, Decompressor decompress,
                                                 std::string& error) {
    // The handler reports into a silent sink, so opening problems reach the caller only through
    // `error`. The model itself reports to the caller's `diag`.
    SilentDiagnostics quiet;
    SaveHandler handler(quiet, rules, std::move(decompress));
    std::vector<uint8_t> bytes;
    bool compressed = false;
    try {
        auto opened = handler.OpenSavedGame(path, popup::kCannotOpenScenario);
        if (!opened) {
            error = handler.lastError.empty() ? "cannot be opened as a saved game" : handler.lastError;
            return nullptr;
        }
        compressed = opened->decompressed();
        // The whole file, decompressed when it was compressed, is read into memory. A short read
        // refuses the open.
        bytes.resize(size_t(opened->file.size()));
        if (opened->file.readAt(0, bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
            error = "cannot be read";
            return nullptr;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    auto save = std::make_unique<SaveFile>(diag, rules);
    try {
        // A false return and a FormatError both end the open with `error` set and no document.
        if (!save->deserialize(bytes, platform::utf8Of(path))) {
            error = save->lastError.empty() ? "does not read as a saved game" : save->lastError;
            return nullptr;
        }
    } catch (const FormatError& e) {
        error = e.what();
        return nullptr;
    }
    return std::make_unique<SaveDocument>(std::move(save), path, compressed);
}

std::vector<uint8_t> SaveDocument::bytes() const { return model_->bytes(); }

std::vector<uint8_t> SaveDocument::recountedBytes() {
    SaveFile& save = *model_;
    // The game block and player records are snapshotted before UpdateCounters. If the recount
    // throws, these two are restored before the exception is passed on.
    const SAVE_GAME game = save.Game();
    const std::vector<SAVE_Player> players = save.Tail().playerRecords();
    const std::vector<uint8_t> before = save.bytes();
    std::vector<uint8_t> after;
    try {
        save.UpdateCounters();
        after = save.bytes();
    } catch (...) {
        save.Game() = game;
        save.Tail().playerRecords() = players;
        throw;
    }
    // An unchanged recount puts nothing on the undo stack.
    if (after == before) return after;
    // The recount is a command of its own, so undo gives back the counters the edits left.
    const SAVE_GAME recountedGame = save.Game();
    const std::vector<SAVE_Player> recountedPlayers = save.Tail().playerRecords();
    // The old counters are put back so that apply() can make the change itself through the
    // command's redo. Undo then returns exactly the counters the edits left.
    save.Game() = game;
    save.Tail().playerRecords() = players;
    SaveFile* model = model_.get();
    auto put = [model](const SAVE_GAME& g, const std::vector<SAVE_Player>& p) {
        model->Game() = g;
        model->Tail().playerRecords() = p;
    };
    apply(makeCommand(
        "Recount the counters",
        [put, recountedGame, recountedPlayers] { put(recountedGame, recountedPlayers); },
        [put, game, players] { put(game, players); }));
    return after;
}

// The recount runs before any byte is written. A failure there, or in the backup write, sets
// lastError and returns false, so Document::save leaves the path and clean state as they were.
bool SaveDocument::write(const std::filesystem::path& target) {
    std::vector<uint8_t> data;
    try {
        // No written save disagrees with its own lists, whatever edit came before.
        data = recountedBytes();
    } catch (const std::exception& e) {
        setLastError(e.what());
        return false;
    }
    std::string error;
    const WriteResult r =
        writeFileWithBackup(target, data, BackupRule::CopyFirst, dateMarkBAKs_, model_->diag(), error);
    if (r != WriteResult::Written) {
        setLastError(error.empty() ? "the backup of " + platform::utf8Of(target) + " could not be made" : error);
        return false;
    }
    return true;
}

// A save kind gives 0 rather than nothing when its records were not modelled or read. A rules
// section gives 0 when it is missing or invalid.
std::optional<int32_t> SaveDocument::recordCount(std::string_view tag) const {
    if (const auto kind = saveKindOf(tag)) {
        const SaveTail& t = model_->Tail();
        switch (*kind) {
            case SaveKind::Player: return t.playersModelled() ? int32_t(t.playerRecords().size()) : 0;
            case SaveKind::City: return t.restRead() ? int32_t(t.Rest().Cities.size()) : 0;
            case SaveKind::Unit: return t.restRead() ? int32_t(t.Rest().Units.size()) : 0;
        }
    }
    const auto id = sectionIdOfTag(tag);
    if (!id) return std::nullopt;
    const BicSection* s = model_->BICRules().section(*id);
    return s && s->isValid() ? s->Count() : 0;
}

// A key counts as decimal only when it parses to its end: "12a" falls through to the name search.
// An out-of-range number, such as "-1", gives nothing and is not then tried as a name. Units have
// no name search.
std::optional<int32_t> SaveDocument::findRecord(std::string_view tag, std::string_view key) const {
    const auto count = recordCount(tag);
    if (!count || key.empty()) return std::nullopt;
    int32_t index = -1;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (ec == std::errc() && end == key.data() + key.size()) {
        if (index < 0 || index >= *count) return std::nullopt;
        return index;
    }
    const auto kind = saveKindOf(tag);
    // For any tag that is not a save kind, recordCount already returned a value, which happens
    // only when sectionIdOfTag found the tag. That makes this dereference hold.
    if (!kind) return findScenarioRecord(model_->BICRules(), *sectionIdOfTag(tag), key);
    if (*kind == SaveKind::City) {
        const auto& cities = model_->Rest().Cities;
        for (size_t i = 0; i < cities.size(); ++i)
            if (cities[i].Name() == key) return int32_t(i);
    } else if (*kind == SaveKind::Player) {
        const auto& players = model_->Tail().playerRecords();
        for (size_t i = 0; i < players.size(); ++i)
            if (players[i].used() && (players[i].GetName(0) == key || players[i].GetName(4) == key)) return int32_t(i);
    }
    return std::nullopt;
}

SaveFieldInfo SaveDocument::fieldInfo(const SaveRecordRef& record, const std::string& field) {
    std::vector<Field> fields;
    std::string where = recordName(record);
    // Both branches resolve the field name with the same nearest-match rule as setting a value
    // does.
    if (isSaveRecordTag(record.tag)) {
        fields = saveRecordFields(*model_, record);
    } else {
        const auto id = sectionIdOfTag(record.tag);
        if (!id) throw EditRefused("no section " + record.tag + " in saved games");
        fields = scenarioRecordFields(model_->BICRules(), *id, record.index);
        if (fields.empty()) throw EditRefused(where + ": the save's rules have no such record");
    }
    const Field& f = locate(fields, where, field);
    return {f.name, f.kind, f.size};
}

void SaveDocument::setField(const SaveRecordRef& record, const std::string& field, std::string_view value,
                            std::string undoText) {
    // The inner command is moved into a shared_ptr so that the redo and undo lambdas share a
    // single command. `undoText` is moved out, which is only safe because `named` runs once per
    // call.
    const auto named = [&undoText](std::unique_ptr<Command> c) -> std::unique_ptr<Command> {
        if (undoText.empty()) return c;
        std::shared_ptr<Command> set = std::move(c);
        return makeCommand(
            std::move(undoText), [set] { set->redo(); }, [set] { set->undo(); });
    };
    if (isSaveRecordTag(record.tag)) {
        apply(named(setSaveField(*model_, record, field, value)));
        return;
    }
    const auto id = sectionIdOfTag(record.tag);
    if (!id) throw EditRefused("no section " + record.tag + " in saved games");
    const BicSection* s = model_->BICRules().section(*id);
    // Rules that are not stored in the save cannot be edited through it, so a missing or invalid
    // section is refused rather than created.
    if (!s || !s->isValid())
        throw EditRefused(std::string("the save's own rules have no section ") + sectionTag(*id) +
                          ": it is played with the default rules' " + sectionTag(*id) +
                          ", which are no part of the save");
    apply(named(setScenarioField(model_->BICRules(), {*id, record.index}, field, value)));
}

}  // namespace vorn::edit

/*
 * Edits a scenario model (BIC2) as undoable commands and writes it back to disk. ScenarioDocument
 * reads the model through ScenarioFiles, serializes it for saving, and hands each edit to apply as
 * a Command built by the free functions below. Those builders check the live model first and throw
 * EditRefused before any command exists. Field values are tried on a copy of the record, or set
 * and taken back on the model, so a refused value leaves the model as it was. Structural edits
 * defer to BicSection and BIC2::undo, while field and place edits capture byte or value snapshots
 * at build time, so their undo expects the model as their redo left it.
 */
#include "edit/scenario_document.h"

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "core/backup.h"
#include "core/format_error.h"
#include "core/platform.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"

namespace vorn::edit {

// The section tag followed by the index in brackets, the form that every refusal message and
// command text below starts with; an index out of range is printed as given.
std::string recordText(SectionId section, int32_t index) {
    return std::string(sectionTag(section)) + "[" + std::to_string(index) + "]";
}

// diag_ starts on the document's own quiet_ sink, so bytes() has a sink until open or
// setDiagnostics points it at a caller's one.
ScenarioDocument::ScenarioDocument(std::unique_ptr<BIC2> model, std::filesystem::path path)
    : model_(std::move(model)), diag_(&quiet_) {
    setPath(std::move(path));
}

std::unique_ptr<ScenarioDocument> ScenarioDocument::open(const std::filesystem::path& path, Diagnostics& diag,
                                                         Decompressor decompress, std::string& error) {
    auto model = readModel(path, diag, std::move(decompress), error);
    if (!model) return nullptr;
    auto doc = std::make_unique<ScenarioDocument>(std::move(model), path);
    // Set after construction because the constructor always points diag_ at quiet_; saving then
    // reports to the same sink the read used.
    doc->diag_ = &diag;
    return doc;
}

// Failure comes from two stages, and each ends in nullptr with error set. Opening falls back to a
// fixed text when ScenarioFiles gives none. In parsing, both a false return and a thrown
// FormatError become the error text.
std::unique_ptr<BIC2> ScenarioDocument::readModel(const std::filesystem::path& path, Diagnostics& diag,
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
    return model;
}

// Serializes the whole model into a fresh StreamBuffer and hands over its storage; serialize may
// throw, and write catches that.
std::vector<uint8_t> ScenarioDocument::bytes() const {
    StreamBuffer s;
    model_->serialize(s, *diag_);
    return s.takeBuffer();
}

bool ScenarioDocument::write(const std::filesystem::path& target) {
    std::vector<uint8_t> data;
    // The bytes are made before the target is touched, so a model that fails to serialize leaves
    // the file on disk and its backups as they were.
    try {
        data = bytes();
    } catch (const std::exception& e) {
        setLastError(e.what());
        return false;
    }
    std::string error;
    // The backup rule and dateMarkBAKs_ decide how the replaced file is kept; any result other
    // than Written fails the save.
    const WriteResult r = writeFileWithBackup(target, data, BackupRule::MoveAside, dateMarkBAKs_, *diag_, error);
    if (r != WriteResult::Written) {
        // An empty error from the writer is replaced by a message that names the target in UTF-8.
        setLastError(error.empty() ? "the backup of " + platform::utf8Of(target) + " could not be made" : error);
        return false;
    }
    return true;
}

void ScenarioDocument::setField(ScenarioRecordRef record, const std::string& field, std::string_view value) {
    apply(setScenarioField(*model_, record, field, value));
}

void ScenarioDocument::removeRecord(ScenarioRecordRef record) { apply(removeScenarioRecord(*model_, record)); }

void ScenarioDocument::swapRecords(SectionId section, int32_t i, int32_t j) {
    apply(swapScenarioRecords(*model_, section, i, j));
}

int32_t ScenarioDocument::insertRecord(SectionId section, int32_t at) {
    // Stays -1 until the command's redo copies the inserted record's index into it through
    // structuralCommand; it is shared so that the command and this call read the same int.
    auto where = std::make_shared<int32_t>(-1);
    apply(insertScenarioRecord(*model_, section, at, where));
    return *where;
}

int32_t ScenarioDocument::copyRecord(ScenarioRecordRef record, std::string_view name) {
    // Filled the same way as in insertRecord, with the index the copy ended at.
    auto where = std::make_shared<int32_t>(-1);
    apply(copyScenarioRecord(*model_, record, name, where));
    return *where;
}

void ScenarioDocument::movePlace(ScenarioRecordRef record, int32_t x, int32_t y) {
    apply(moveScenarioPlace(*model_, record, x, y));
}

namespace {

// The section of an edit; refused when the file does not hold it.
BicSection& presentSection(BIC2& scenario, SectionId id) {
    // A section that is absent or not valid counts as missing.
    BicSection* section = scenario.section(id);
    if (!section || !section->isValid()) throw EditRefused(std::string("the file has no section ") + sectionTag(id));
    return *section;
}

// Sections that are the file's frame rather than a list: every file holds one record of each, and
// the map holds one tile for each place of its grid. Their records are not added or taken away.
void requireList(SectionId id, const std::string& what) {
    // The fixed-count sections and TILE throw; every other section falls through as a list.
    switch (id) {
        case SectionId::VER:
        case SectionId::RULE:
        case SectionId::GAME:
        case SectionId::WCHR:
        case SectionId::WMAP:
        case SectionId::FLAV:
            throw EditRefused(what + ": a file holds one " + sectionTag(id) + " record");
        case SectionId::TILE:
            throw EditRefused(what + ": the map holds one tile for each place of its grid");
        default:
            break;
    }
}

void requireRecord(const BicSection& section, SectionId id, int32_t index) {
    // Valid indexes run from 0 to Count()-1; for example, index 5 in a section of 5 records is
    // refused.
    if (index < 0 || index >= section.Count())
        throw EditRefused(recordText(id, index) + ": " + sectionTag(id) + " has " + std::to_string(section.Count()) +
                          " records");
}

// Runs an edit of the references' layer; its refusals become the document's.
template <class F>
Edit refusable(const std::string& what, F&& edit) {
    // An EditRefused thrown by the edit is thrown again with `what` in front, for example "Remove
    // <record>: <reason>".
    try {
        return edit();
    } catch (const vorn::EditRefused& e) {
        throw EditRefused(what + ": " + e.what());
    }
}

// An edit of the scenario's records: redo makes it again on the model as it was, undo takes the
// steps back and puts every reference back.
std::unique_ptr<Command> structuralCommand(BIC2& scenario, std::string text, std::function<Edit()> make,
                                           std::shared_ptr<int32_t> where) {
    // made is shared by both lambdas: redo stores the Edit each run returns, and undo hands that
    // same Edit to BIC2::undo, so an undo must follow the redo that filled it.
    auto made = std::make_shared<Edit>();
    BIC2* s = &scenario;
    return makeCommand(
        text,
        [made, make = std::move(make), where, text] {
            *made = refusable(text, make);
            // where, when given, receives the index the edit reports, such as the slot an insert
            // at -1 ended in.
            if (where) *where = made->index;
        },
        [s, made] { s->undo(*made); });
}

// The fields that say where a city, colony, unit or starting location stands.
bool placeField(SectionId section, const std::string& field) {
    // Only X and Y of the four placed sections count; every other section or field is false.
    switch (section) {
        case SectionId::UNIT:
        case SectionId::SLOC:
        case SectionId::CITY:
        case SectionId::CLNY: return field == "X" || field == "Y";
        default: return false;
    }
}

// Tries a value on the file itself: refused (and taken back) when it would have an error it did not
// have before: an index past a list or below it, a place off the map, a count the map disagrees
// with, a tile that names a city or colony standing elsewhere.
void refuseNewErrors(BIC2& scenario, ScenarioRecordRef record, const std::string& what,
                     const std::function<void()>& set, const std::function<void()>& unset) {
    // Collects the findings for the edited record plus the whole-file findings, keeping only
    // errors.
    auto errors = [&] {
        std::vector<Finding> found = checkScenarioRecord(scenario, record.section, record.index);
        for (Finding& f : checkScenario(scenario)) found.push_back(std::move(f));
        std::erase_if(found, [](const Finding& f) { return !f.isError(); });
        return found;
    };
    // Errors are matched by where(), so an error at a place that already had one is not counted as
    // new, even if its text differs.
    std::set<std::string> known;
    for (const Finding& f : errors()) known.insert(f.where());
    set();
    std::vector<Finding> after;
    // If the check throws, the value is still taken back before the exception goes on.
    try {
        after = errors();
    } catch (...) {
        unset();
        throw;
    }
    // unset runs before the verdict, so the model is as it was whether or not the value is
    // refused; the command sets the value again when it runs.
    unset();
    for (const Finding& f : after)
        if (!known.contains(f.where())) throw EditRefused(what + " is refused: " + f.text());
}

// The field a user calls the record by: its name, a player's leader name.
const char* nameField(const std::vector<Field>& fields) {
    // Name is tried before LeaderName, and only a Text field counts; returns nullptr when neither
    // is present.
    for (const char* name : {"Name", "LeaderName"})
        if (const Field* f = findField(fields, name); f && f->kind == FieldKind::Text) return name;
    return nullptr;
}

// Sizes the lists of a new record that have an entry per record of another section.
class BlankShaper {
public:
    static constexpr bool reading = false;
    BlankShaper(const BIC2& scenario, ScenarioVersion v) : version(v), scenario_(scenario) {}
    ScenarioVersion version;

    template <class T>
    void operator()(T&, const char* = nullptr) {}
    template <class T>
    void ref(T&, SectionId, const char*, Ref = Ref::Optional) {}
    void nibbleRefs(uint8_t&, SectionId, const char*) {}
    void refList(std::vector<int32_t>&, int32_t&, SectionId, const char*) {}
    template <class T>
    void list(std::vector<T>&, const int32_t&, const char* = nullptr) {}
    template <class T>
    void records(std::vector<T>&, int32_t&, int64_t, const char* = nullptr) {}
    void bits(BitArray&, const int32_t&, const char* = nullptr) {}
    void bitsBy(BitArray& b, int32_t& count, SectionId by, const char*) {
        // For example, with 80 TECH records, a bit list indexed by TECH gets a count of 80 and 80
        // bits.
        count = countOf(by);
        b.setSize(count);
    }
    template <class T>
    void indexedBy(std::vector<T>& values, int32_t& count, SectionId by, const char*) {
        count = countOf(by);
        values.resize(size_t(count));
    }
    template <class T>
    void indexedBy(std::vector<T>& values, int32_t& count, int64_t, SectionId by, const char*) {
        count = countOf(by);
        values.resize(size_t(count));
    }
    template <class T, size_t N>
    void indexedBy(std::array<T, N>&, size_t, SectionId, const char*) {}
    void maskBy(int32_t&, SectionId, const char*) {}

private:
    int32_t countOf(SectionId id) const {
        const BicSection* s = scenario_.section(id);
        // A missing or invalid section sizes the list to 0.
        return s && s->isValid() ? s->Count() : 0;
    }
    const BIC2& scenario_;
};

}  // namespace

// The record type comes from the section's container. R{} zeroes the fields, and io with
// BlankShaper sizes the indexed lists, so the result depends on the section counts at the time of
// the call.
std::shared_ptr<const AnyRecord> blankRecord(const BIC2& scenario, SectionId section) {
    return visitSection(scenario, section, [&](auto& c) -> std::shared_ptr<const AnyRecord> {
        using R = typename std::remove_reference_t<decltype(c)>::Record;
        R record{};
        BlankShaper shaper(scenario, scenario.formatVersion());
        record.io(shaper);
        return std::make_shared<RecordOf<R>>(std::move(record));
    });
}

std::unique_ptr<Command> removeScenarioRecord(BIC2& scenario, ScenarioRecordRef record) {
    // Checks run in the order section, index, then frame sections, so the first problem found is
    // the one reported.
    BicSection& section = presentSection(scenario, record.section);
    requireRecord(section, record.section, record.index);
    const std::string text = "Remove " + recordText(record.section, record.index);
    requireList(record.section, text);
    // The lambda keeps a reference to the section, so the command must not outlive the model.
    return structuralCommand(
        scenario, text, [&section, record] { return section.removeRecord(record.index); }, nullptr);
}

std::unique_ptr<Command> swapScenarioRecords(BIC2& scenario, SectionId id, int32_t i, int32_t j) {
    BicSection& section = presentSection(scenario, id);
    requireRecord(section, id, i);
    requireRecord(section, id, j);
    // Tiles are places: the cities, units and colonies on them say where they stand by position.
    if (id == SectionId::TILE && i != j) requireList(id, "Swap " + recordText(id, i) + " and " + recordText(id, j));
    return structuralCommand(
        scenario, "Swap " + recordText(id, i) + " and " + recordText(id, j),
        [&section, i, j] { return section.swapRecords(i, j); }, nullptr);
}

std::unique_ptr<Command> insertScenarioRecord(BIC2& scenario, SectionId id, int32_t at,
                                              std::shared_ptr<int32_t> where) {
    BicSection& section = presentSection(scenario, id);
    requireList(id, "Insert a record into " + std::string(sectionTag(id)));
    // at may run from -1 (after the last) to Count(); with 10 records, 10 is accepted and 11
    // refused.
    if (at < -1 || at > section.Count())
        throw EditRefused(recordText(id, at) + ": " + sectionTag(id) + " has " + std::to_string(section.Count()) +
                          " records");
    BIC2* s = &scenario;
    return structuralCommand(
        scenario, "Insert a record into " + std::string(sectionTag(id)),
        // The blank record is made anew each time: its lists follow the sections as they are then.
        [s, &section, id, at] { return section.insertRecord(at, *blankRecord(*s, id)); }, std::move(where));
}

std::unique_ptr<Command> copyScenarioRecord(BIC2& scenario, ScenarioRecordRef record, std::string_view name,
                                            std::shared_ptr<int32_t> where) {
    BicSection& section = presentSection(scenario, record.section);
    requireRecord(section, record.section, record.index);
    const std::string text = "Copy " + recordText(record.section, record.index);
    requireList(record.section, text);
    // field stays empty when no name is given, and redo then returns the copy unnamed.
    std::string field;
    if (!name.empty()) {
        // The name is tried on a copy of the record first, so a refused one changes nothing.
        visitSection(scenario, record.section, [&](auto& c) {
            auto copy = c.Item(record.index);
            std::vector<Field> fields = recordFields(copy, scenario.formatVersion());
            const char* f = nameField(fields);
            if (!f) throw EditRefused(text + ": " + sectionTag(record.section) + " records have no name");
            field = f;
            try {
                findField(fields, field)->setText(name);
            } catch (const std::invalid_argument& e) {
                throw EditRefused(text + ": the name does not fit: " + e.what());
            }
        });
    }
    // Its size counts the tiles that name it; a copy would have none of them.
    if (record.section == SectionId::CONT) throw EditRefused(text + ": a continent is the tiles that name it");
    BIC2* s = &scenario;
    const SectionId id = record.section;
    const int32_t source = record.index;
    return structuralCommand(
        scenario, text,
        [s, &section, id, source, field, name = std::string(name)] {
            // The copy is asked for at Count() as it is at redo time, whatever the source index.
            Edit edit = section.copyRecord(source, section.Count());
            if (field.empty()) return edit;
            // The copy is named first; then, for PRTO, so is every entry whose SameAs holds the
            // copy's index, with k running over all PRTO entries.
            std::vector<int32_t> named{edit.index};
            // The strategy entries copied with a unit type carry its name too.
            if (id == SectionId::PRTO)
                for (int32_t k = 0; k < s->PRTOS().Count(); ++k)
                    if (s->PRTOS().Item(k).SameAs == edit.index) named.push_back(k);
            for (int32_t k : named) {
                std::vector<Field> fields = scenarioRecordFields(*s, id, k);
                // findField is used unchecked here because the field was found on a record of the
                // same section when the command was built.
                findField(fields, field)->setText(name);
            }
            return edit;
        },
        std::move(where));
}

std::unique_ptr<Command> setScenarioField(BIC2& scenario, ScenarioRecordRef record, const std::string& field,
                                          std::string_view value) {
    const std::string where = recordText(record.section, record.index);
    const BicSection* section = scenario.section(record.section);
    // Presence and range are checked as in the structural edits.
    if (!section || !section->isValid()) throw EditRefused(std::string("the file has no section ") + sectionTag(record.section));
    if (record.index < 0 || record.index >= section->Count())
        throw EditRefused(where + ": " + sectionTag(record.section) + " has " + std::to_string(section->Count()) +
                          " records");

    // The version decides the layout of every record: a new one would have the records read with
    // a layout they were not written in.
    if (record.section == SectionId::VER && (field == "MajorVersion" || field == "MinorVersion"))
        throw EditRefused(where + "." + field + " decides the layout of every record; it is not changed by an edit");

    // The new value is tried on a copy of the record first, so a refused value changes nothing.
    std::vector<uint8_t> before, after;
    // Stays Number unless the trial below finds the field; only Number fields go through the
    // whole-file check.
    FieldKind kind = FieldKind::Number;
    visitSection(scenario, record.section, [&](auto& c) {
        auto copy = c.Item(record.index);
        std::vector<Field> fields = recordFields(copy, scenario.formatVersion());
        Field* f = findField(fields, field);
        if (!f) throw EditRefused(where + " has no field " + field);
        // Only leaf fields are set; a list or group must be named by one of its entries.
        if (!f->isLeaf())
            throw EditRefused(where + "." + field + " is a " + fieldKindName(f->kind) + ": name one of its entries");
        // before and after are the field's bytes on either side of the trial set; they are the
        // snapshots the command later restores and applies.
        before = f->bytes();
        kind = f->kind;
        try {
            f->setText(value);
        } catch (const std::invalid_argument& e) {
            throw EditRefused(where + "." + e.what());
        }
        after = f->bytes();
        bool consistent = true;
        // Reading the fields back with the consistency flag catches a changed count that no longer
        // matches the length of its list.
        recordFields(copy, scenario.formatVersion(), &consistent);
        if (!consistent)
            throw EditRefused(where + "." + field +
                              " counts the entries of a list: the list would no longer match it");
    });

    // put finds the field on the live record again on each call and writes raw bytes, so redo and
    // undo never parse value again.
    auto put = [&scenario, record, field](const std::vector<uint8_t>& bytes) {
        std::vector<Field> fields = scenarioRecordFields(scenario, record.section, record.index);
        leafField(fields, field).setBytes(bytes);
    };
    // X alone would leave the tile naming a city at its old place, or put a unit between tiles.
    if (placeField(record.section, field) && after != before) {
        std::string offMap;
        const BicSection* wmap = scenario.section(SectionId::WMAP);
        if (wmap && wmap->isValid() && wmap->Count() > 0) {
            const BIC_WorldMapStructure& map = scenario.WMAPS().Item(0);
            // strtod reads the longest leading number, so text with no number reads as 0 and
            // passes the range test.
            const double v = std::strtod(std::string(value).c_str(), nullptr);
            if (v < 0 || v >= (field == "X" ? map.Width : map.Height))
                offMap = "no tile of the " + std::to_string(map.Width) + " x " + std::to_string(map.Height) +
                         " map has " + field + " " + std::string(value) + "; ";
        }
        throw EditRefused(where + "." + field + "=" + std::string(value) + " is refused: " + offMap +
                          "X and Y are set together, onto a tile (" + where + ".X=2,Y=4)");
    }
    // A value the field holds already can give no new error: the whole-file check is spared.
    if (kind == FieldKind::Number && after != before)
        refuseNewErrors(
            scenario, record, where + "." + field + "=" + std::string(value), [&] { put(after); },
            [&] { put(before); });

    // The Edit menu text uses the record's name when it has a non-empty one and the field being
    // set is not that name, so "Set TECH[3].Cost" becomes "Set Cost of <name>".
    std::string text = "Set " + where + "." + field;
    const std::vector<Field> fields = scenarioRecordFields(scenario, record.section, record.index);
    if (const char* nameOf = nameField(fields))
        if (std::string name = findField(fields, nameOf)->text(); !name.empty() && field != nameOf)
            text = "Set " + field + " of " + name;
    // redo and undo write the snapshot bytes; both hold put, which holds scenario by reference.
    return makeCommand(
        std::move(text), [put, after] { put(after); }, [put, before] { put(before); });
}

namespace {

// Coast, sea and ocean: 9 to 11 before Conquests, 11 to 13 after marsh and volcano came in.
bool waterTile(const BIC2& scenario, const BIC_TileStructure& t) {
    // Files at kV12_00 or later read ConquestsTerrain, earlier ones Terrain, and the terrain type
    // is the high nibble. Example: in a Conquests file, a high nibble of 12 is water and 10 is
    // not.
    const bool conquests = scenario.formatVersion() >= kV12_00;
    const int real = ((conquests ? t.ConquestsTerrain : t.Terrain) >> 4) & 15;
    return real >= (conquests ? 11 : 9) && real <= (conquests ? 13 : 11);
}

struct Place {
    int32_t x = 0, y = 0;
};

}  // namespace

std::unique_ptr<Command> moveScenarioPlace(BIC2& scenario, ScenarioRecordRef record, int32_t x, int32_t y) {
    const std::string where = recordText(record.section, record.index);
    // Only the four placed sections pass; placeField is reused with "X" as the probe.
    if (!placeField(record.section, "X"))
        throw EditRefused(where + ": only cities, colonies, units and starting locations stand on the map");
    BicSection& section = presentSection(scenario, record.section);
    requireRecord(section, record.section, record.index);
    BIC2& s = scenario;
    // Needs a valid WMAP with at least one record and a valid TILE section; the map size comes
    // from WMAP record 0.
    if (!s.WMAPS().isValid() || s.WMAPS().Count() == 0 || !s.TILES().isValid())
        throw EditRefused(where + " cannot move: the file has no map");
    const BIC_WorldMapStructure& map = s.WMAPS().Item(0);
    const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    const std::string what = "Move " + where + " to " + at;
    // Tiles are the places where x + y is even.
    if (x < 0 || x >= map.Width || y < 0 || y >= map.Height || (int64_t(x) + y) % 2 != 0)
        throw EditRefused(what + " is refused: " + at + " is no tile of the " + std::to_string(map.Width) +
                          " x " + std::to_string(map.Height) + " map" +
                          ((int64_t(x) + y) % 2 != 0 ? " (x + y must be even)" : ""));
    // The tile count must be half the grid; a 100 x 80 map needs 4000 tiles. After this,
    // GetTileID's result is used as an index without a range check.
    if (s.TILES().Count() != int64_t(map.Width) * map.Height / 2)
        throw EditRefused(what + " is refused: the map's tiles do not match its size");
    const int32_t to = s.TILES().GetTileID(x, y);
    const BIC_TileStructure& tile = s.TILES().Item(to);

    Place from;
    // from is read from the live record; the requires test lets the same lambda compile for
    // sections whose records have no X.
    visitSection(scenario, record.section, [&](auto& c) {
        if constexpr (requires { c.Item(0).X; }) from = {c.Item(record.index).X, c.Item(record.index).Y};
    });
    // The tile link a city or colony has; undo puts back each one as it was.
    int16_t BIC_TileStructure::*link = record.section == SectionId::CITY   ? &BIC_TileStructure::CityID
                                       : record.section == SectionId::CLNY ? &BIC_TileStructure::CLNYID
                                                                           : nullptr;
    // The same place names the tile anew where it did not name the city or colony (a new one).
    if (from.x == x && from.y == y && (!link || tile.*link == record.index))
        throw EditRefused(what + " changes nothing: it stands there");

    // Cities, colonies and starting locations are kept off water. A city may land on a tile that
    // already names that same city, and a colony likewise; any other id of 0 or more blocks the
    // move.
    const bool settlement = record.section == SectionId::CITY || record.section == SectionId::CLNY;
    if ((settlement || record.section == SectionId::SLOC) && waterTile(scenario, tile))
        throw EditRefused(what + " is refused: the tile is water");
    if (settlement) {
        const bool city = record.section == SectionId::CITY;
        if (tile.CityID >= 0 && !(city && tile.CityID == record.index))
            throw EditRefused(what + " is refused: CITY[" + std::to_string(tile.CityID) + "] stands there");
        if (tile.CLNYID >= 0 && !(!city && tile.CLNYID == record.index))
            throw EditRefused(what + " is refused: CLNY[" + std::to_string(tile.CLNYID) + "] stands there");
    }
    // A unit on water is refused only when its PRTO index is valid and that type's Class is 0, and
    // no other unit stands at the target.
    if (record.section == SectionId::UNIT && waterTile(scenario, tile)) {
        const BIC_UnitStructure& u = s.Units().Item(record.index);
        const bool land = s.PRTOS().isValid() && u.PRTOID >= 0 && u.PRTOID < s.PRTOS().Count() &&
                          s.PRTOS().Item(u.PRTOID).Class == 0;
        bool carried = false;
        for (int32_t i = 0; i < s.Units().Count(); ++i)
            carried |= i != record.index && s.Units().Item(i).X == x && s.Units().Item(i).Y == y;
        if (land && !carried)
            throw EditRefused(what + " is refused: the tile is water and no unit stands there to carry it");
    }

    // left is the old tile only when from is on the grid and that tile names this record;
    // otherwise no old link is cleared or put back.
    int32_t left = -1;
    if (link && from.x >= 0 && from.x < map.Width && from.y >= 0 && from.y < map.Height &&
        (int64_t(from.x) + from.y) % 2 == 0) {
        const int32_t old = s.TILES().GetTileID(from.x, from.y);
        if (old >= 0 && old < s.TILES().Count() && s.TILES().Item(old).*link == record.index) left = old;
    }
    BIC2* model = &scenario;
    // was snapshots the target tile's link for undo; it is -1 when the section has no link.
    const int16_t was = link ? tile.*link : int16_t(-1);
    // A starting location marks its tile (bonus 0x8): the mark goes along, unless another start
    // stands on the tile left.
    const bool start = record.section == SectionId::SLOC;
    const bool conquests = scenario.formatVersion() >= kV12_00;
    // Conquests files keep bonuses in C3CBonuses and earlier ones in the 8-bit Bonuses, so a write
    // to an older file keeps only the low byte.
    auto bonuses = [model, conquests](int32_t t) -> int32_t {
        const BIC_TileStructure& b = model->TILES().Item(t);
        return conquests ? b.C3CBonuses : b.Bonuses;
    };
    auto setBonuses = [model, conquests](int32_t t, int32_t v) {
        BIC_TileStructure& b = model->TILES().Item(t);
        if (conquests)
            b.C3CBonuses = v;
        else
            b.Bonuses = uint8_t(v);
    };
    // Stays -1 when the start was off the grid or another SLOC shares the old place, so the old
    // tile's mark is left alone.
    int32_t startLeft = -1;
    if (start && from.x >= 0 && from.x < map.Width && from.y >= 0 && from.y < map.Height &&
        (int64_t(from.x) + from.y) % 2 == 0) {
        startLeft = s.TILES().GetTileID(from.x, from.y);
        for (int32_t i = 0; i < s.SLOCS().Count(); ++i)
            if (i != record.index && s.SLOCS().Item(i).X == from.x && s.SLOCS().Item(i).Y == from.y)
                startLeft = -1;
    }
    // Both bonus values are captured now; redo and undo compute from these values, not from what
    // the tiles hold when they run.
    const int32_t leftWas = startLeft >= 0 ? bonuses(startLeft) : 0, toWas = bonuses(to);
    // Example: with toWas 0x3 and leftWas 0x9, redo writes 0xB to the target and 0x1 to the old
    // tile, and undo writes 0x3 and 0x9 back.
    auto mark = [start, startLeft, to, leftWas, toWas, setBonuses](bool moved) {
        if (!start) return;
        if (startLeft >= 0) setBonuses(startLeft, moved ? leftWas & ~0x8 : leftWas);
        setBonuses(to, moved ? toWas | 0x8 : toWas);
    };
    // put works in one order: the bonus mark, then the record's X and Y, then, for a city or
    // colony, the old tile's link (-1 on redo, this record on undo) and the target's link (this
    // record on redo, was on undo).
    auto put = [model, record, link, left, to, was, mark](Place p, bool moved) {
        mark(moved);
        visitSection(*model, record.section, [&](auto& c) {
            if constexpr (requires { c.Item(0).X; }) {
                c.Item(record.index).X = p.x;
                c.Item(record.index).Y = p.y;
            }
        });
        if (!link) return;
        if (left >= 0) model->TILES().Item(left).*link = int16_t(moved ? -1 : record.index);
        model->TILES().Item(to).*link = moved ? int16_t(record.index) : was;
    };
    const Place target{x, y};
    // Redo moves the record to target and undo moves it back to from, each replaying the snapshots
    // taken at build time.
    return makeCommand(
        what, [put, target] { put(target, true); }, [put, from] { put(from, false); });
}

}  // namespace vorn::edit

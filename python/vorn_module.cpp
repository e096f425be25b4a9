// The Python module `vorn`: scenarios and saved games as documents, with the edit operations, the
// integrity check, the comparison and the JSON dump of vorn-cli. Every change goes through the
// document's commands, so it is refused as on the command line and can be undone.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/documents.h"
#include "cli/dump_json.h"
#include "cli/edit_operations.h"
#include "cli/output_file.h"
#include "cli/save_edit.h"
#include "cli/scenario_input.h"
#include "core/code_page.h"
#include "core/finding.h"
#include "core/format_error.h"
#include "core/platform.h"
#include "edit/command.h"
#include "ops/copy/map_operations.h"
#include "ops/saveedit/map_transfer.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/unit_filter.h"
#include "savegame/save_check.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"

namespace py = pybind11;

namespace vorn::python {
namespace {

// Exposes scenario and saved-game documents to Python through pybind11. openFile reads a file into
// a Doc, which Python sees as a Scenario or a Save according to what was read. A Record names one
// record by its tag and index and walks that record's fields only when they are read. It keeps
// those fields until the Doc's generation counter moves, and every change, undo and redo moves it.
// Writes are built as vorn-cli operation texts and go through Doc::run and Doc::change, which turn
// C++ refusals and read failures into the module's EditRefused and FormatError. check, to_dict and
// diff turn the library's findings, JSON dump and differences into Python objects.
constexpr const char* kModuleDoc = R"(Scenarios (.bic, .bix, .biq) and saved games (.sav) of Civilization III.

    import vorn
    doc = vorn.open("Conquests.biq")             # a Scenario or a Save; compressed files too
    doc.sections                                 # ["BLDG", "CTZN", ...]
    for unit in doc["PRTO"]:                     # the records of a section, each a Record
        unit["Cost"] = unit["Cost"] * 2          # the same as doc.set("PRTO[3].Cost", ...)
    doc.get("TECH[3].Cost"); doc.set("TECH[Bronze Working].Cost", 40)
    doc["PRTO"][5]["upgradeto"].target.name      # a reference leads to its record (None for -1)
    save = vorn.open("game.sav", rules_dir="Conquests")  # the default rules, for saves without
    save["UNIT"][0]["PrototypeID"].target.name; save.batch("OwnerID=3", "Damage=0")
    doc.undo(); doc.redo(); doc.dirty
    doc.check()                                  # findings of the integrity check
    doc.save("out.biq")                          # a file it replaces is kept as its backup

Paths name records as vorn-cli does: TAG[index] or TAG[name], then the field ("PRTO[Warrior].attack",
"RACE[1].CityName[3]"). A saved game's players, cities and units are LEAD, CITY and UNIT; any other
tag is a section of its rules. Texts are Python str, stored in the file's code page (codepage=,
1252 unless given). A change the file cannot take raises EditRefused and changes nothing; a file
that does not read raises FormatError. Messages are those vorn-cli prints.
doc.to_dict() is the document of vorn-cli dump --json; vorn.diff(a, b) the differences of vorn-cli
diff; the operations of vorn-cli edit are methods of Scenario (copy, remove, swap, move, ...) and Save
(add_unit, delete_unit, move_unit, delete_city, reveal_map, reset_fow, remove_huts, batch, import_map,
export_map). A city, colony, unit or starting location moves by X and Y together (Scenario.move,
Save.move_unit); files are written only to a new name, never over the file read.)";

// Both are set once, from the static exception objects made in the module's init. raise()
// dereferences them, so no raise may run before the module has been imported.
py::exception<std::runtime_error>* formatErrorType = nullptr;
py::exception<std::runtime_error>* editRefusedType = nullptr;

// Sets the Python error indicator to `type` with `message`, then throws error_already_set, which
// pybind11 hands back to Python as that exception. Because the function is noreturn, callers can
// use it on paths that would otherwise have to return a value.
[[noreturn]] void raise(py::exception<std::runtime_error>* type, const std::string& message) {
    PyErr_SetString(type->ptr(), message.c_str());
    throw py::error_already_set();
}

// Upper-cases a tag so that "prto" and "PRTO" name the same section. The cast to unsigned char
// keeps std::toupper defined for bytes above 127.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives the Python type name of `o`, which TypeError messages print after "not".
std::string typeName(const py::handle& o) {
    return Py_TYPE(o.ptr())->tp_name;
}

// A str as UTF-8. A lone surrogate (half of a pair, as a file name read wrongly can hold) is no
// character any code page stores: refused, naming `what`.
std::string utf8Of(const py::handle& text, const std::string& what) {
    Py_ssize_t size = 0;
    // Returns the str's UTF-8 together with its length, so embedded NULs are kept. It returns null
    // when the text cannot be encoded, such as a lone surrogate.
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!bytes) {
        // Clears the UnicodeEncodeError that Python has set, so that EditRefused is the only
        // exception the caller sees.
        PyErr_Clear();
        raise(editRefusedType, what + " holds a lone surrogate, which no code page can store");
    }
    return std::string(bytes, size_t(size));
}

// Refuses to write `out` over one of the files the document was read from, by any of its names,
// or into a folder: FormatError, and nothing is written.
void refuseOutput(const std::filesystem::path& out, const std::vector<std::filesystem::path>& inputs) {
    // outputRefusal gives a reason only when the target is refused. failureText puts the path in
    // front of that reason, as vorn-cli prints it.
    if (const auto why = cli::outputRefusal(out, inputs)) raise(formatErrorType, cli::failureText(out, *why));
}

// One open file. Every change bumps `generation`, so that records drop the fields they looked at.
struct Doc {
    // The destructor is virtual so that pybind11 treats Doc as polymorphic. A shared_ptr<Doc> then
    // reaches Python as the Scenario or Save object it really is.
    virtual ~Doc() = default;

    // Holds the parsed model and the edit::Document with its undo stack. Exactly one of
    // opened.save and opened.scenario is used, matching isSave().
    cli::OpenedDocument opened;
    // Every text read, set, checked or dumped is converted between UTF-8 and the file's bytes
    // through this code page.
    CodePage cp;
    // This is empty when no rules folder was given. Scenario.import_map opens the other file with
    // it.
    std::string rulesDir;
    std::string file;  // as the user named it; dumps show it so
    // Starts at 0, while a Record starts with walked at UINT64_MAX, so the first read of any
    // record always walks its fields.
    uint64_t generation = 0;
    // The paths of the last record whose keys were asked for: the records of a section mostly have
    // the same fields, and a loop over them then shares one tuple.
    std::vector<std::string> lastPaths;
    // The tuple built for lastPaths. It is handed back as it is when the next record's leaf names
    // match these one by one.
    py::tuple lastKeys;

    edit::Document& document() { return opened.document(); }
    bool isSave() const { return opened.isSave(); }
    // save() and scenario() reach through opened.save and opened.scenario, so each may only be
    // called on the kind that isSave() reports.
    SaveFile& save() { return opened.save->model(); }
    BIC2& scenario() { return opened.scenario->model(); }

    // The scenario the records of a section `id` are read from: a save's own rules, else the default
    // rules it is played with.
    const BIC2* rulesFor(SectionId id) {
        // A scenario reads every section from itself.
        if (!isSave()) return &scenario();
        const BicSection* own = save().BICRules().section(id);
        // A save's own rules win when they hold a valid section of that id. Otherwise the default
        // rules are used, and the result is nullptr when those are missing or lack the section
        // too, which count() reports as no section.
        if (own && own->isValid()) return &save().BICRules();
        const auto& defaults = save().DefaultBICRules();
        const BicSection* d = defaults ? defaults->section(id) : nullptr;
        return d && d->isValid() ? defaults.get() : nullptr;
    }

    // The records `tag` has; nothing for a tag that is no section of the file.
    std::optional<int32_t> count(const std::string& tag) {
        // A save's LEAD, CITY and UNIT are counted by the save, not by a rules section.
        // sectionIdOfTag gives nothing for a tag it does not know.
        if (isSave() && edit::isSaveRecordTag(tag)) return opened.save->recordCount(tag);
        const auto id = sectionIdOfTag(tag);
        if (!id) return std::nullopt;
        const BIC2* rules = rulesFor(*id);
        if (!rules) return std::nullopt;
        // A section that exists but holds no records gives 0, not nullopt, so it still counts as a
        // section of the file.
        return rules->section(*id)->Count();
    }

    std::vector<std::string> sections() {
        std::vector<std::string> tags;
        if (isSave()) {
            // A save's own three tags come first, and only when they hold at least one record. For
            // example, a save with players and units but no cities lists LEAD and UNIT but not
            // CITY.
            for (const char* t : {"LEAD", "CITY", "UNIT"})
                if (count(t).value_or(0) > 0) tags.push_back(t);
        }
        // In a save LEAD, CITY and UNIT are its own records, not the sections of its rules.
        for (int i = 0; i < kSectionCount; ++i) {
            // Walks every SectionId from 0 to kSectionCount - 1, so the tags come out in section
            // order.
            const std::string tag = sectionTag(SectionId(i));
            if (isSave() && edit::isSaveRecordTag(tag)) continue;
            // A rules section is listed whenever count() finds it, even when it holds no records.
            if (count(tag)) tags.push_back(tag);
        }
        return tags;
    }

    // A change through the document's commands: refusals become EditRefused with the message
    // vorn-cli prints, a file that cannot be read (an imported map) FormatError.
    template <class Change>
    auto change(Change&& run) {
        try {
            // The change may return nothing or a value. A value is passed back unchanged, such as
            // the index that a copy operation returns.
            if constexpr (std::is_void_v<decltype(run())>) {
                run();
                // The counter is bumped only after the change returns. A refused change therefore
                // leaves every Record's cached fields valid.
                ++generation;
            } else {
                auto result = run();
                ++generation;
                return result;
            }
        } catch (const py::error_already_set&) {
            // Caught first, so that a Python error raised inside the change keeps its own type
            // instead of being turned into EditRefused.
            throw;
        } catch (const FormatError& e) {
            // failureText puts the document's path in front of the message, as vorn-cli does.
            raise(formatErrorType, cli::failureText(document().path(), e.what()));
        } catch (const std::runtime_error& e) {
            raise(editRefusedType, cli::failureText(document().path(), e.what()));
        }
    }

    int32_t run(const std::string& kind, const std::string& text, const std::string& extra = {}) {
        // Hands the operation over as vorn-cli edit would get it: the operation's kind, the text
        // after its option, and an optional extra argument. The int it returns is whatever the
        // operation reports.
        return change([&] { return cli::runOperation(opened, {kind, text, extra}, cp); });
    }
};
// These two empty subclasses give Python its Scenario and Save classes, each with its own methods.
// openFile picks one of them by what the file turned out to be.
struct ScenarioDoc : Doc {};
struct SaveDoc : Doc {};

// Declared ahead because Reference::target needs recordOrNone before Record is complete.
struct Record;
py::object recordOrNone(const std::shared_ptr<Doc>& doc, const std::string& tag, int64_t index);

// A field that holds the index of another record: compares and converts as the number it is.
struct Reference {
    // The shared pointer keeps the document open for as long as Python holds the Reference.
    std::shared_ptr<Doc> doc;
    std::string section;
    int64_t value = -1;

    // Looked up on every call, so it follows the document's current record count: an index that is
    // now past the end gives None.
    py::object target() const { return recordOrNone(doc, section, value); }
};

// A record of a document, named by its section's tag and its index. Its fields are walked when first
// read and again after any change of the document.
struct Record {
    Record(std::shared_ptr<Doc> d, std::string t, int32_t i) : doc(std::move(d)), tag(std::move(t)), index(i) {}
    // A copy walks its own fields: those of the original point into the original's list.
    Record(const Record& o) : Record(o.doc, o.tag, o.index) {}
    // Assignment is deleted because copying `fields` would leave `leaves` pointing into the
    // source's vector.
    Record& operator=(const Record& o) = delete;

    std::shared_ptr<Doc> doc;
    std::string tag;
    int32_t index = 0;

    // The field tree as it was walked at the generation stored in `walked`.
    std::vector<Field> fields;
    // Pointers into `fields`. They are rebuilt together with it, because reassigning `fields`
    // frees what they point to.
    std::vector<const Field*> leaves;
    size_t next = 0;  // the leaf after the one read last: a loop over keys() finds each at once
    uint64_t walked = UINT64_MAX;

    // Gives, for example, "PRTO[3]". Every operation text uses it to name the record, with the tag
    // as it was stored.
    std::string where() const { return tag + "[" + std::to_string(index) + "]"; }

    const std::vector<Field>& current() {
        // The cached fields are reused only while the document's generation equals the one they
        // were walked at.
        if (walked == doc->generation) return fields;
        // Cleared before the count check, so a failed walk leaves no stale pointers and the search
        // starts again at leaf 0.
        leaves.clear();
        next = 0;
        const auto count = doc->count(tag);
        // A record that a delete or an undo has taken away raises IndexError. For example, UNIT[5]
        // after a delete that leaves five units.
        if (!count || index < 0 || index >= *count)
            throw py::index_error(where() + " is no longer in " + platform::utf8Of(doc->document().path()));
        if (doc->isSave() && edit::isSaveRecordTag(tag)) {
            try {
                fields = edit::saveRecordFields(doc->save(), {tag, index});
            } catch (const edit::EditRefused& e) {
                // A save record that cannot be walked is reported as EditRefused with the
                // library's message.
                raise(editRefusedType, e.what());
            }
        } else {
            // count() has already found this tag, so sectionIdOfTag gives an id here and rulesFor
            // gives a scenario.
            const SectionId id = *sectionIdOfTag(tag);
            fields = scenarioRecordFields(*doc->rulesFor(id), id, index);
        }
        leaves = leafFields(std::as_const(fields));
        // Set only after the walk succeeds, so a throw leaves the record to be walked again on the
        // next read.
        walked = doc->generation;
        return fields;
    }

    const Field* find(std::string_view path) {
        current();
        // Searches the leaves from `next` around to where it started. Reading the keys in order,
        // each leaf is found at k = 0. For example, with 10 leaves and the last hit at 3, leaf 4
        // is found at once, while leaf 2 is found at k = 8.
        for (size_t k = 0; k < leaves.size(); ++k) {
            const size_t at = (next + k) % leaves.size();
            if (leaves[at]->name == path) {
                next = at + 1;
                return leaves[at];
            }
        }
        // A path that is not a leaf, such as a whole list or record field, is looked up in the
        // tree by findField.
        if (const Field* f = findField(fields, path)) return f;
        // A save's record takes the short name of a field of one of its parts ("Name" of a city).
        if (doc->isSave() && edit::isSaveRecordTag(tag)) {
            try {
                // fieldInfo turns the short name into the field's full path. When it refuses, the
                // name names nothing and the lookup falls through to nullptr.
                const std::string full = doc->opened.save->fieldInfo({tag, index}, std::string(path)).path;
                return findField(fields, full);
            } catch (const edit::EditRefused&) {
            }
        }
        return nullptr;
    }

    py::object valueOf(const Field& f) {
        switch (f.kind) {
            case FieldKind::Number:
                // A single-precision number reads as a Python float, a number that refers to
                // another section as a Reference, and any other number as an int.
                if (f.numberType() == NumberType::Single) return py::float_(f.number());
                if (f.isReference()) return py::cast(Reference{doc, f.refersTo, f.integer()});
                return py::int_(f.integer());
            // Text is converted from the document's code page. Bits are returned as their text
            // with no conversion.
            case FieldKind::Text: return py::str(doc->cp.toUtf8(f.text()));
            case FieldKind::Bits: return py::str(f.text());
            case FieldKind::Opaque: {
                const std::vector<uint8_t> b = f.bytes();
                return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
            }
            case FieldKind::List: {
                py::list out;
                for (const Field& c : f.children) out.append(valueOf(c));
                return out;
            }
            case FieldKind::Record: {
                py::dict out;
                for (const Field& c : f.children) {
                    // Child keys are made relative to the parent. A child named "Tile.X" under
                    // "Tile" gives the key "X", and a child whose name does not start with the
                    // parent's keeps its full name.
                    const bool nested = c.name.size() > f.name.size() && c.name.starts_with(f.name);
                    std::string key = nested ? c.name.substr(f.name.size()) : c.name;
                    if (!key.empty() && key.front() == '.') key.erase(0, 1);
                    out[py::str(key)] = valueOf(c);
                }
                return out;
            }
        }
        // Reached only for a kind value outside the cases above.
        return py::none();
    }

    py::object get(std::string_view path) {
        const Field* f = find(path);
        // The KeyError names the record and the path, for example "PRTO[3] has no field Foo".
        if (!f) throw py::key_error(where() + " has no field " + std::string(path));
        return valueOf(*f);
    }

    std::string name() {
        if (doc->isSave() && edit::isSaveRecordTag(tag)) {
            const std::string t = upper(tag);
            SaveFile& save = doc->save();
            if (t == "LEAD") {
                // A player slot that is null or not in use has no name and gives "".
                const SAVE_Player* p = save.Player(index);
                return p && p->used() ? doc->cp.toUtf8(p->GetName(0)) : std::string();
            }
            if (t == "CITY") return doc->cp.toUtf8(save.City(index).Name());
            // Any other save record tag is read here as a unit.
            return doc->cp.toUtf8(save.Unit(index).Name.StringValue());
        }
        const SectionId id = *sectionIdOfTag(tag);
        // The name comes from whichever rules rulesFor picks, converted from the code page.
        return doc->cp.toUtf8(scenarioRecordName(*doc->rulesFor(id), id, index));
    }

    void set(const std::string& path, const py::object& value);

    py::tuple keys() {
        current();
        auto same = [&] {
            // The cached tuple is used only when the number and the order of the leaf names match
            // exactly.
            if (doc->lastPaths.size() != leaves.size()) return false;
            for (size_t i = 0; i < leaves.size(); ++i)
                if (doc->lastPaths[i] != leaves[i]->name) return false;
            return true;
        };
        // Handing back the same tuple object lets a loop over a section's records build the name
        // strings only once.
        if (same()) return doc->lastKeys;
        py::tuple out(leaves.size());
        doc->lastPaths.clear();
        for (size_t i = 0; i < leaves.size(); ++i) {
            // PyTuple_SET_ITEM steals the reference, so release() hands ownership of the new str
            // to the tuple without an extra decref.
            PyTuple_SET_ITEM(out.ptr(), Py_ssize_t(i), py::str(leaves[i]->name).release().ptr());
            doc->lastPaths.push_back(leaves[i]->name);
        }
        doc->lastKeys = out;
        return out;
    }
};

py::object recordOrNone(const std::shared_ptr<Doc>& doc, const std::string& tag, int64_t index) {
    const auto count = doc->count(tag);
    // -1 and any index outside the section give None, as .target documents.
    if (!count || index < 0 || index >= *count) return py::none();
    return py::cast(Record{doc, tag, int32_t(index)});
}

// What --set takes after "=": numbers in decimal, bytes in hex, texts as they are.
std::string valueText(const py::object& value) {
    // bool is checked before int because a Python bool is an int. True must give "1", not "True".
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "1" : "0";
    if (py::isinstance<Reference>(value)) return std::to_string(value.cast<Reference>().value);
    // A Record stands for its index, so rec["upgradeto"] = other stores other's index.
    if (py::isinstance<Record>(value)) return std::to_string(value.cast<Record&>().index);
    if (py::isinstance<py::bytes>(value)) {
        const std::string b = value.cast<std::string>();
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        // Each byte becomes two lowercase hex digits, high nibble first: b"\x0a\xff" gives "0aff".
        for (unsigned char c : b) hex += {kHex[c >> 4], kHex[c & 15]};
        return hex;
    }
    if (py::isinstance<py::str>(value)) return utf8Of(value, "the value");
    if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
        return py::str(value).cast<std::string>();
    throw py::type_error("a field takes a number, a str, bytes or a record, not " +
                         py::str(value.get_type().attr("__name__")).cast<std::string>());
}

// A text field takes a str, and bytes go only into a field of bytes: the digits of an int or the hex
// of bytes would be stored as the text. Nothing is said of a path that names no field: the set says it.
void requireKind(Record& record, const std::string& path, const py::object& value) {
    const Field* f = nullptr;
    // Any failure to look the field up, such as a record that is gone, is left for the set to
    // report with the command line's message.
    try {
        f = record.find(path);
    } catch (const std::exception&) {
        return;
    }
    if (!f) return;
    const std::string where = record.where() + "." + path;
    // A text field refuses an int, because its digits would otherwise be stored as the text.
    if (f->kind == FieldKind::Text && !py::isinstance<py::str>(value))
        throw py::type_error(where + " is a text: give a str, not " + typeName(value));
    // Only an Opaque field takes bytes. The message names the field's kind and the type the field
    // takes instead.
    if (f->kind != FieldKind::Opaque && py::isinstance<py::bytes>(value))
        throw py::type_error(where + " is a " + fieldKindName(f->kind) + ", not bytes: give " +
                             (f->kind == FieldKind::Number ? "a number" : "a str"));
}

void Record::set(const std::string& path, const py::object& value) {
    // The type is checked before valueText turns the value into text, so a wrong type raises
    // TypeError and nothing is run.
    requireKind(*this, path, value);
    // Runs a single set operation such as "PRTO[3].Cost=40" through run, so it can be undone and
    // it bumps the generation.
    doc->run("set", where() + "." + path + "=" + valueText(value));
}

// "TAG[key]" or a Record, as the operations take a record.
std::string recordText(const py::object& record) {
    // A Record gives TAG[index], so the operation addresses it by index even when it has a name.
    if (py::isinstance<Record>(record)) return record.cast<Record&>().where();
    if (!py::isinstance<py::str>(record))
        throw py::type_error("a record is a Record or a str 'TAG[index]' or 'TAG[name]', not " +
                             typeName(record));
    // The error message quotes the str by its repr.
    return utf8Of(record, "the record \"" + py::repr(record).cast<std::string>() + "\"");
}

Record recordAt(const std::shared_ptr<Doc>& doc, const std::string& address, std::string* field) {
    std::string error;
    // Splits the address into a tag and a key, and writes what follows into *field when it is
    // asked for. A syntax error comes back in `error` and is raised as ValueError.
    const auto a = cli::parseRecordAddress(address, field, error);
    if (!a) throw py::value_error(error);
    const auto count = doc->count(a->tag);
    if (!count) throw py::key_error("the file has no section " + a->tag);
    // A record named by its name: the name as the file stores it.
    const FieldText encoded = doc->cp.encode(a->key);
    // A name is looked up as the file stores it: encoded into the code page, or the UTF-8 text
    // itself when it cannot be encoded.
    const std::string key = encoded.ok() ? encoded.bytes : a->key;
    std::optional<int32_t> index;
    if (doc->isSave() && edit::isSaveRecordTag(a->tag)) {
        // A save's own record is found by the save from its index or name.
        index = doc->opened.save->findRecord(a->tag, key);
    } else {
        // A save's rules record may be one of the default rules it is played with.
        const SectionId id = *sectionIdOfTag(a->tag);
        index = findScenarioRecord(*doc->rulesFor(id), id, key);
    }
    // The KeyError gives the section's size, for example "PRTO has no record Foo (52 records)".
    if (!index) throw py::key_error(a->tag + " has no record " + a->key + " (" + std::to_string(*count) + " records)");
    // The tag is upper-cased so that Records made from "prto[0]" and "PRTO[0]" compare and hash
    // the same.
    return Record{doc, upper(a->tag), *index};
}

std::shared_ptr<Doc> openFile(const std::filesystem::path& path, std::optional<std::filesystem::path> rulesPath,
                              std::optional<int> codepage) {
    // The rules folder as UTF-8 text, or no value when none was given.
    const std::optional<std::string> rulesDir =
        rulesPath ? std::optional<std::string>(platform::utf8Of(*rulesPath)) : std::nullopt;
    std::string error;
    CodePage cp;
    // The code page is looked up before the file is read, so a bad number fails at once with
    // ValueError. Without one, cp keeps its default.
    if (codepage) {
        auto found = CodePage::find(*codepage, &error);
        if (!found) throw py::value_error("code page " + std::to_string(*codepage) + ": " + error);
        cp = *found;
    }
    auto opened = cli::openDocument(path, rulesDir.value_or(""), error);
    // A file that does not read raises FormatError, with its path in front of the reason.
    if (!opened) raise(formatErrorType, cli::failureText(path, error));
    std::shared_ptr<Doc> doc;
    // The Python class is picked by what was read, not by the file's extension.
    if (opened->isSave())
        doc = std::make_shared<SaveDoc>();
    else
        doc = std::make_shared<ScenarioDoc>();
    doc->opened = std::move(*opened);
    doc->cp = cp;
    doc->rulesDir = rulesDir.value_or("");
    // The path as the caller gave it, so dumps and repr show that name.
    doc->file = platform::utf8Of(path);
    return doc;
}

py::object toPython(const cli::Json& j) {
    switch (j.type()) {
        case cli::Json::value_t::object: {
            py::dict d;
            // Object keys become str keys, and the values are converted recursively.
            for (auto it = j.begin(); it != j.end(); ++it) d[py::str(it.key())] = toPython(*it);
            return d;
        }
        case cli::Json::value_t::array: {
            py::list l;
            for (const auto& e : j) l.append(toPython(e));
            return l;
        }
        case cli::Json::value_t::string: return py::str(j.get_ref<const std::string&>());
        case cli::Json::value_t::boolean: return py::bool_(j.get<bool>());
        // Signed and unsigned integers are read separately, so a large unsigned value keeps its
        // full range.
        case cli::Json::value_t::number_integer: return py::int_(j.get<int64_t>());
        case cli::Json::value_t::number_unsigned: return py::int_(j.get<uint64_t>());
        case cli::Json::value_t::number_float: return py::float_(j.get<double>());
        // null and any type not listed above become None.
        default: return py::none();
    }
}

// "error" or "note", as check --json says.
std::string findingSeverity(const Finding& f) { return severityName(f.severity); }

// A Finding with its texts already in UTF-8, kept as plain strings so that Python can read them
// after the document has changed.
struct PyFinding {
    std::string section;
    int64_t record = -1;
    std::string field;
    std::string message;
    std::string severity;
    // The whole line as the check prints it, returned by str().
    std::string text;
};

// oldValue and newValue are None unless the change is "changed".
struct PyDifference {
    std::string change;
    std::string section;
    int64_t record = -1;
    std::string name, field;
    py::object oldValue, newValue;
};

std::vector<PyDifference> differences(const std::shared_ptr<Doc>& a, const std::shared_ptr<Doc>& b) {
    // A saved game and a scenario are not compared. The FormatError names B and says what A is
    // not.
    if (a->isSave() != b->isSave())
        raise(formatErrorType,
              cli::failureText(b->document().path(), std::string("is a ") + (b->isSave() ? "saved game" : "scenario") +
                                                         ", " + platform::utf8Of(a->document().path()) + " is not"));
    bool identical = false;
    std::vector<edit::Difference> diffs;
    try {
        // The two documents are compared with A's code page. A failure is reported as FormatError
        // on A's path.
        diffs = cli::compareDocuments(a->opened, b->opened, a->cp, identical);
    } catch (const std::exception& e) {
        raise(formatErrorType, cli::failureText(a->document().path(), e.what()));
    }
    // A scenario's texts are in its code page; a save's come as UTF-8.
    const CodePage* texts = a->isSave() ? nullptr : &a->cp;
    auto shown = [&](const std::string& v) { return texts ? texts->toUtf8(v) : v; };
    std::vector<PyDifference> out;
    for (const edit::Difference& d : diffs) {
        PyDifference p;
        // Any kind other than Changed and Added is reported as "removed".
        p.change = d.kind == edit::Difference::Kind::Changed ? "changed"
                   : d.kind == edit::Difference::Kind::Added ? "added"
                                                             : "removed";
        p.section = d.section;
        p.record = d.record;
        p.name = shown(d.name);
        p.field = d.field;
        // Only a changed field carries values. Text values go through shown(), and the others are
        // passed on as the strings the comparison gives.
        p.oldValue = d.kind == edit::Difference::Kind::Changed ? py::object(py::str(d.text ? shown(d.oldValue) : d.oldValue))
                                                               : py::none();
        p.newValue = d.kind == edit::Difference::Kind::Changed ? py::object(py::str(d.text ? shown(d.newValue) : d.newValue))
                                                               : py::none();
        out.push_back(std::move(p));
    }
    return out;
}

std::shared_ptr<Doc> asDoc(const py::object& o, const std::optional<std::filesystem::path>& rulesDir,
                           const std::optional<int>& codepage) {
    // An open document is used as it is, with its own code page and rules. rules_dir and codepage
    // apply only to paths.
    if (py::isinstance<Doc>(o)) return o.cast<std::shared_ptr<Doc>>();
    // Anything with __fspath__, that is an os.PathLike, counts as a path besides str.
    if (!py::isinstance<py::str>(o) && !py::hasattr(o, "__fspath__"))
        throw py::type_error("diff takes a Scenario, a Save or a path (str or os.PathLike), not " +
                             typeName(o));
    return openFile(o.cast<std::filesystem::path>(), rulesDir, codepage);
}

}  // namespace
}  // namespace vorn::python

using namespace vorn;
using namespace vorn::python;

PYBIND11_MODULE(vorn, m) {
    m.doc() = kModuleDoc;

    // Static, so both exception types live as long as the process and the global pointers stay
    // valid.
    static py::exception<std::runtime_error> formatError(m, "FormatError");
    static py::exception<std::runtime_error> editRefused(m, "EditRefused");
    formatError.doc() = "A file that does not read as a scenario or saved game, or cannot be written.";
    editRefused.doc() = "A change the file cannot take; the document is as it was.";
    formatErrorType = &formatError;
    editRefusedType = &editRefused;

    py::class_<Reference>(m, "Reference",
                          "A field that holds the index of a record of another section. It compares and converts "
                          "as that index; .target is the record, None for -1 or an index outside the section.")
        .def_readonly("section", &Reference::section, "the tag of the section it points into")
        .def_readonly("value", &Reference::value, "the index it holds")
        .def_property_readonly("target", &Reference::target)
        .def("__int__", [](const Reference& r) { return r.value; })
        .def("__index__", [](const Reference& r) { return r.value; })
        .def("__hash__", [](const Reference& r) { return py::hash(py::int_(r.value)); })
        .def("__eq__",
             [](const Reference& r, const py::object& o) {
                 // A Reference equals another Reference or an int with the same value. Anything
                 // else compares unequal, with False rather than NotImplemented.
                 if (py::isinstance<Reference>(o)) return r.value == o.cast<Reference>().value;
                 if (py::isinstance<py::int_>(o)) return r.value == o.cast<int64_t>();
                 return false;
             })
        .def("__repr__", [](const Reference& r) {
            // For example "<Reference PRTO[4]>".
            return "<Reference " + r.section + "[" + std::to_string(r.value) + "]>";
        });

    py::class_<Record>(m, "Record",
                       "A record of a document: rec[\"Cost\"] reads a field by its path, rec[\"Cost\"] = 40 sets it "
                       "as doc.set does. A reference field reads as a Reference.")
        .def_readonly("tag", &Record::tag, "the tag of its section")
        .def_readonly("index", &Record::index, "its index in the section")
        .def_property_readonly("name", &Record::name, "what the record is called; \"\" when it has no name")
        .def_property_readonly("path", &Record::where, "TAG[index], as operations name it")
        .def("__getitem__", [](Record& r, const py::str& path) {
            // The key's UTF-8 as the str keeps it: no copy for each field read.
            Py_ssize_t size = 0;
            // A view of the str's own UTF-8 buffer, valid while the key lives for this call. When
            // the key cannot be encoded, Python's error is already set and is passed on.
            const char* text = PyUnicode_AsUTF8AndSize(path.ptr(), &size);
            if (!text) throw py::error_already_set();
            return r.get(std::string_view(text, size_t(size)));
        })
        .def("__setitem__", &Record::set)
        .def("__contains__", [](Record& r, const std::string& path) { return r.find(path) != nullptr; })
        .def("get",
             [](Record& r, const std::string& path, py::object fallback) {
                 const Field* f = r.find(path);
                 // A missing path gives the default instead of a KeyError.
                 return f ? r.valueOf(*f) : fallback;
             },
             py::arg("path"), py::arg("default") = py::none())
        .def("keys", &Record::keys, "the paths of its fields, in file order")
        .def("__iter__", [](Record& r) { return py::iter(r.keys()); })
        .def("__len__", [](Record& r) {
            // current() runs first, so the length reflects any change made since the last read.
            r.current();
            return r.leaves.size();
        })
        .def(
            "to_dict",
            [](Record& r) {
                py::dict d;
                r.current();
                // Only leaves become keys, so nested fields appear under their full paths.
                for (const Field* f : r.leaves) d[py::str(f->name)] = r.valueOf(*f);
                return d;
            },
            "every field by its path")
        .def("__eq__",
             [](const Record& a, const py::object& o) {
                 if (!py::isinstance<Record>(o)) return false;
                 const Record& b = o.cast<const Record&>();
                 // Equal only for the same document object, tag and index. Two opens of the same
                 // file never compare equal.
                 return a.doc == b.doc && a.tag == b.tag && a.index == b.index;
             })
        .def("__hash__", [](const Record& r) { return py::hash(py::make_tuple(r.tag, r.index)); })
        .def("__repr__", [](Record& r) {
            // For example <Record PRTO[0] "Warrior">, and without the quoted part when the record
            // has no name.
            const std::string n = r.name();
            return "<Record " + r.where() + (n.empty() ? "" : " \"" + n + "\"") + ">";
        });

    py::class_<PyFinding>(m, "Finding", "One finding of the integrity check.")
        .def_readonly("section", &PyFinding::section)
        .def_readonly("record", &PyFinding::record, "-1 for a section that is no list of records")
        .def_readonly("field", &PyFinding::field)
        .def_readonly("message", &PyFinding::message)
        .def_readonly("severity", &PyFinding::severity)
        .def("__str__", [](const PyFinding& f) { return f.text; })
        .def("__repr__", [](const PyFinding& f) { return "<Finding " + f.text + ">"; });

    py::class_<PyDifference>(m, "Difference", "One difference between two documents, as vorn-cli diff --json lists it.")
        .def_readonly("change", &PyDifference::change, "\"changed\", \"added\" or \"removed\"")
        .def_readonly("section", &PyDifference::section)
        .def_readonly("record", &PyDifference::record, "-1 for a whole section")
        .def_readonly("name", &PyDifference::name)
        .def_readonly("field", &PyDifference::field)
        .def_readonly("old", &PyDifference::oldValue)
        .def_readonly("new", &PyDifference::newValue)
        .def("__repr__", [](const PyDifference& d) {
            std::string t = d.change + " " + d.section;
            // A whole section has record -1 and is shown without brackets.
            if (d.record >= 0) t += "[" + std::to_string(d.record) + "]";
            // Values are shown only for a difference in a field.
            if (!d.field.empty())
                t += " " + d.field + ": " + py::str(d.oldValue).cast<std::string>() + " -> " +
                     py::str(d.newValue).cast<std::string>();
            return "<Difference " + t + ">";
        });

    py::class_<Doc, std::shared_ptr<Doc>>(m, "Document", "An open scenario or saved game.")
        .def_property_readonly("path", [](Doc& d) { return d.document().path(); })
        .def_property_readonly("codepage", [](Doc& d) { return d.cp.number(); })
        .def_property_readonly("sections", &Doc::sections, "the tags of the sections that hold records")
        .def(
            "__getitem__",
            [](const std::shared_ptr<Doc>& d, const std::string& tag) {
                const auto count = d->count(tag);
                if (!count) throw py::key_error("the file has no section " + tag);
                py::list out;
                // Makes one Record for each index, with the tag upper-cased. Records walk their
                // fields lazily, so building the list reads no field.
                for (int32_t i = 0; i < *count; ++i) out.append(py::cast(Record{d, upper(tag), i}));
                return out;
            },
            "the records of a section, as a list")
        .def("__contains__", [](Doc& d, const std::string& tag) { return d.count(tag).has_value(); })
        .def(
            "record",
            [](const std::shared_ptr<Doc>& d, const std::string& address) {
                return recordAt(d, address, nullptr);
            },
            py::arg("address"), "the record of TAG[index] or TAG[name]")
        .def(
            "get",
            [](const std::shared_ptr<Doc>& d, const std::string& path) {
                std::string field;
                // recordAt writes the part of the path after the record into `field`.
                Record r = recordAt(d, path, &field);
                return r.get(field);
            },
            py::arg("path"), "the value at TAG[record].Field")
        .def(
            "set",
            [](const std::shared_ptr<Doc>& d, const py::object& given, const py::object& value) {
                if (!py::isinstance<py::str>(given))
                    throw py::type_error("a path is a str 'TAG[record].Field', not " + typeName(given));
                const std::string path = utf8Of(given, "the path " + py::repr(given).cast<std::string>());
                std::optional<Record> record;
                std::string field;
                try {
                    // A lookup that fails leaves `record` empty. The kind check is then skipped,
                    // and only the set's own message is raised.
                    record.emplace(recordAt(d, path, &field));
                } catch (const std::exception&) {
                    // the set below says what is wrong with the path
                }
                if (record) requireKind(*record, field, value);
                // The path is sent as it was given, so a refusal names it the way the caller wrote
                // it.
                d->run("set", path + "=" + valueText(value));
            },
            py::arg("path"), py::arg("value"),
            "sets TAG[record].Field as vorn-cli edit --set does; EditRefused when the file cannot take it")
        .def(
            "undo",
            [](Doc& d) {
                // Undo and redo do not go through change(), so they bump the generation
                // themselves. Records then walk their fields again, or raise IndexError when the
                // undo took them away.
                if (!d.document().undoStack().canUndo()) return false;
                d.document().undo();
                ++d.generation;
                return true;
            },
            "takes back the last change; False when there is none")
        .def(
            "redo",
            [](Doc& d) {
                if (!d.document().undoStack().canRedo()) return false;
                d.document().redo();
                ++d.generation;
                return true;
            },
            "makes the last change taken back again; False when there is none")
        .def_property_readonly(
            "dirty", [](Doc& d) { return d.document().isDirty(); }, "changed since read or saved")
        .def(
            "bytes",
            [](Doc& d) {
                // The save is given uncompressed, as Save states.
                std::vector<uint8_t> b = d.isSave() ? d.opened.save->bytes() : d.opened.scenario->bytes();
                return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
            },
            "the bytes the document is written as (a save uncompressed)")
        .def(
            "save",
            [](Doc& d, std::optional<std::filesystem::path> path) {
                // An empty path means the document's own file. Only a given path is checked by
                // refuseOutput, with no input files to compare it against.
                const std::filesystem::path target = path.value_or(std::filesystem::path());
                if (!target.empty()) refuseOutput(target, {});
                // A failed write raises FormatError with the document's last error, naming the
                // target, or the document's own path when no target was given.
                if (!d.document().save(target))
                    raise(formatErrorType,
                          cli::failureText(target.empty() ? d.document().path() : target, d.document().lastError()));
                // file is read again from the document's path, so repr and later dumps show that
                // name.
                d.file = platform::utf8Of(d.document().path());
            },
            py::arg("path") = py::none(),
            "writes the document (to its own file unless `path` is given) through a temporary file; a file "
            "it replaces is kept as its backup")
        .def(
            "check",
            [](Doc& d) {
                const std::vector<Finding> found = d.isSave() ? checkSave(d.save()) : checkScenario(d.scenario(), true);
                std::vector<PyFinding> out;
                for (const Finding& f : found)
                    out.push_back({f.section, f.record, f.field, d.cp.toUtf8(f.message), findingSeverity(f),
                                   d.cp.toUtf8(f.text())});
                return out;
            },
            "the findings of the integrity check (vorn-cli check); empty when the file is sound")
        .def(
            "to_dict",
            [](Doc& d, bool showPassword) {
                // `texts` stays alive for the whole dump below and is constructed from this
                // document's code page.
                cli::DumpCodePage texts(d.cp);
                cli::Json j = d.isSave() ? cli::saveDumpJson(d.file, d.save(), d.opened.save->wasCompressed(), showPassword)
                                         : cli::scenarioDumpJson(d.file, d.scenario());
                // The dump gets a codePage key holding the number of the code page that was used.
                j.emplace("codePage", d.cp.number());
                return toPython(j);
            },
            py::arg("show_password") = false,
            "the whole model as vorn-cli dump --json gives it (passwords masked unless show_password)")
        .def("__repr__", [](Doc& d) {
            // For example "<Scenario Conquests.biq (changed)>" after an unsaved change.
            return std::string("<") + (d.isSave() ? "Save" : "Scenario") + " " + d.file + (d.document().isDirty() ? " (changed)" : "") + ">";
        });

    py::class_<ScenarioDoc, Doc, std::shared_ptr<ScenarioDoc>>(m, "Scenario",
                                                               "A scenario or rules file (.bic, .bix, .biq).")
        .def(
            "copy",
            [](const std::shared_ptr<ScenarioDoc>& d, const py::object& record, const py::object& name) {
                // A name that is neither None nor a str is refused before anything runs.
                if (!name.is_none() && !py::isinstance<py::str>(name))
                    throw py::type_error("the name of a copy is a str, not " + typeName(name));
                const std::string newName = name.is_none() ? std::string() : utf8Of(name, "the name");
                // Looked up first: an unknown record raises KeyError before any change, and the
                // lookup gives the upper-case tag that the copy lives in.
                const std::string tag = recordAt(d, recordText(record), nullptr).tag;
                // The copy operation returns the new record's index. When no name is given, an
                // empty name is passed.
                const int32_t at = d->run("copy", recordText(record), newName);
                return Record{d, tag, at};
            },
            py::arg("record"), py::arg("name") = py::none(),
            "a copy of the record after the last of its section (a unit type after the last unit type), "
            "named "
            "`name` if given; returns the copy")
        .def(
            "remove", [](ScenarioDoc& d, const py::object& record) { d.run("remove", recordText(record)); },
            py::arg("record"), "removes the record; references to it become -1")
        .def(
            "swap",
            [](ScenarioDoc& d, const py::object& a, const py::object& b) {
                // A single swap operation with the text "A,B" changes both records as one step.
                d.run("swap", recordText(a) + "," + recordText(b));
            },
            py::arg("a"), py::arg("b"), "swaps two records of one section; every stored index follows them")
        .def(
            "remove_huts",
            [](ScenarioDoc& d) { d.change([&] { d.document().apply(removeGoodyHuts(d.scenario())); }); },
            "takes every goody hut off the map")
        .def(
            "export_map",
            [](ScenarioDoc& d, const std::filesystem::path& out) {
                // A scenario without a map raises EditRefused, and nothing is written.
                if (!d.scenario().hasMap())
                    raise(editRefusedType, cli::failureText(d.document().path(), "has no map to export"));
                // The output may not be the file this document was read from.
                refuseOutput(out, {d.document().path()});
                SilentDiagnostics quiet;
                std::string error;
                // Diagnostics are discarded. A failure raises FormatError on the output path.
                if (!exportMap(d.scenario(), out, false, quiet, error))
                    raise(formatErrorType, cli::failureText(out, error));
            },
            py::arg("path"), "writes the map alone (VER# and the map sections) as a file import_map reads")
        .def(
            "import_map",
            [](ScenarioDoc& d, const std::filesystem::path& from) {
                std::string error;
                // The other file is opened with this document's rules folder. A save is refused,
                // because only a scenario's map is taken.
                auto other = cli::openDocument(from, d.rulesDir, error);
                if (!other) raise(formatErrorType, cli::failureText(from, error));
                if (other->isSave())
                    raise(editRefusedType, cli::failureText(from, "is a saved game, not a scenario"));
                // The map's records move over; the rest of the other file goes with its document.
                auto source = std::make_unique<BIC2>();
                source->header = other->scenario->model().header;
                source->useMap(other->scenario->model());
                source->Version() = other->scenario->model().Version();
                d.change([&] {
                    // importMap takes ownership of the new model, and the file name labels the
                    // change. Running inside change() makes it undoable, maps refusals to
                    // EditRefused and bumps the generation.
                    d.document().apply(importMap(d.scenario(), std::move(source), from.filename().string()));
                });
            },
            py::arg("path"), "the map of another scenario in place of this one's, as one change")
        .def(
            "move",
            [](ScenarioDoc& d, const py::object& record, int32_t x, int32_t y) {
                // A single set with two assignments, such as "CITY[0].X=5,Y=7", changes X and Y as
                // one undoable step.
                d.run("set", recordText(record) + ".X=" + std::to_string(x) + ",Y=" + std::to_string(y));
            },
            py::arg("record"), py::arg("x"), py::arg("y"),
            "moves a city, colony, unit or starting location to (x, y), X and Y together (as "
            "set(\"CITY[0].X\", \"2,Y=4\")); a city or colony takes its tile's link along");

    py::class_<SaveDoc, Doc, std::shared_ptr<SaveDoc>>(m, "Save",
                                                       "A saved game (.sav); written uncompressed.")
        .def_property_readonly(
            "compressed", [](SaveDoc& d) { return d.opened.save->wasCompressed(); },
            "whether the file read was compressed")
        .def(
            "add_unit",
            [](const std::shared_ptr<SaveDoc>& d, int32_t owner, int32_t prototype, int32_t x, int32_t y) {
                // addUnit returns the new unit's index, which becomes the returned Record.
                const int32_t at = d->change([&] { return saveeditor::addUnit(*d->opened.save, owner, prototype, x, y); });
                return Record{d, "UNIT", at};
            },
            py::arg("owner"), py::arg("prototype"), py::arg("x"), py::arg("y"),
            "a new unit of player slot `owner` of unit type `prototype` at (x, y); returns it")
        .def(
            "delete_unit", [](SaveDoc& d, int32_t unit) { d.run("delete-unit", std::to_string(unit)); },
            py::arg("unit"))
        .def(
            "move_unit",
            [](SaveDoc& d, int32_t unit, int32_t x, int32_t y) {
                // moveUnit runs inside change(), so a refusal becomes EditRefused and a success
                // bumps the generation.
                d.change([&] { saveeditor::moveUnit(*d.opened.save, unit, x, y); });
            },
            py::arg("unit"), py::arg("x"), py::arg("y"))
        .def(
            "delete_city", [](SaveDoc& d, int32_t city) { d.run("delete-city", std::to_string(city)); },
            py::arg("city"), "deletes the city; its tile, wonders and capital name no city")
        .def(
            "reveal_map", [](SaveDoc& d) { d.run("reveal-map", ""); },
            "every tile known and seen by every player")
        .def(
            "reset_fow", [](SaveDoc& d) { d.run("reset-fow", ""); },
            "what every player sees cleared, then marked again around its units")
        .def(
            "remove_huts", [](SaveDoc& d) { d.run("remove-huts", ""); }, "every goody hut taken off the map")
        .def(
            "batch",
            [](SaveDoc& d, const std::string& filter, const std::string& settings) {
                // Counted first: the change itself says only that it was made.
                int32_t selected = 0;
                try {
                    // Counts the units the filter selects before the change. A filter that does
                    // not parse leaves the count at 0, and the batch run below raises the refusal.
                    selected = int32_t(saveeditor::selectUnits(d.save(), saveeditor::parseUnitFilter(filter)).size());
                } catch (const std::runtime_error&) {
                    // refused below with the command line's message
                }
                d.run("batch", filter, settings);
                // The number counted before the batch ran, not a count made afterwards.
                return selected;
            },
            py::arg("filter"), py::arg("settings"),
            "every unit FILTER selects gets SETTINGS, as vorn-cli edit --batch; returns the number of units")
        .def(
            "import_map",
            [](SaveDoc& d, const std::filesystem::path& scenario, bool withRules) {
                // The scenario's path is passed as UTF-8 text, with "with-rules" as the extra
                // argument when the rules are taken too.
                d.run("import-map", platform::utf8Of(scenario), withRules ? "with-rules" : "");
            },
            py::arg("scenario"), py::arg("with_rules") = false,
            "the map of a scenario of the same size in place of the save's (with its rules too if asked)")
        .def(
            "export_map",
            [](SaveDoc& d, const std::filesystem::path& out, bool withRules) {
                // The output may not be this save's own file. Diagnostics are discarded, and a
                // failure raises FormatError on the output path.
                refuseOutput(out, {d.document().path()});
                SilentDiagnostics quiet;
                std::string error;
                if (!saveeditor::exportScenario(d.save(), saveeditor::mapExportOptions(withRules), out, false, quiet, error))
                    raise(formatErrorType, cli::failureText(out, error));
            },
            py::arg("path"), py::arg("with_rules") = false, "writes the save's map as a new scenario");

    // Returns a Scenario or a Save, through the polymorphic Doc, by what was read.
    m.def("open", &openFile, py::arg("path"), py::arg("rules_dir") = py::none(), py::arg("codepage") = py::none(),
          "opens a scenario or saved game (compressed ones too) as a Scenario or a Save. rules_dir: the folder "
          "of the default rules a save needs (default: the game's folders); codepage: of the file's texts "
          "(default 1252)");
    m.def(
        "diff",
        [](const py::object& a, const py::object& b, std::optional<std::filesystem::path> rulesDir,
           std::optional<int> codepage) {
            // A first, then B: a wrong argument is named in that order.
            const std::shared_ptr<Doc> first = asDoc(a, rulesDir, codepage);
            // B is opened only after A has succeeded, so a bad A never causes B to be read.
            return differences(first, asDoc(b, rulesDir, codepage));
        },
        py::arg("a"), py::arg("b"), py::arg("rules_dir") = py::none(), py::arg("codepage") = py::none(),
        "what B changes against A (documents or paths), field by field, as vorn-cli diff; empty for identical files");
}

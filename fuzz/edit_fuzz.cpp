// Edits of scenario files chosen by the input: number fields set (references included, to values
// around their range and to any), units and starting locations moved, records removed, swapped,
// inserted and copied (with a name), in any section but the cities' and colonies', whose new records
// a user places by hand. Refused edits are fine. Every accepted edit must leave a file that `check`
// finds no new error in and that reads back to its own bytes; after the sequence undo of every edit
// must give the original bytes and redo the edited ones.
// The files are small ones made here by the demo's writers (rules, and a 16 x 16 map with two
// civilizations, their cities, units and players), so that the time goes to the edits rather than to
// checking and writing back large files after each. With VORN_FUZZ_REAL_FILES set, the real ones
// are taken instead: rules/conquests.biq of the test data and scenarios/MEM Europe (Small).biq (from
// VORN_TESTDATA or the configured default). The files are read once; undo brings each back for the
// next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/format_error.h"
#include "core/stream_buffer.h"
#include "demo/demo_map.h"
#include "demo/demo_rules.h"
#include "edit/scenario_document.h"
#include "scenario/check.h"
#include "scenario/game_defaults.h"
#include "scenario/scenario_fields.h"

namespace {

using namespace vorn;
using edit::ScenarioDocument;

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(p.string().c_str(), "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

// The scenario, or nothing with `error` saying why.
std::unique_ptr<BIC2> parse(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(bytes);
    auto scenario = std::make_unique<BIC2>();
    try {
        if (!scenario->deserialize(s, quiet)) {
            if (error) *error = scenario->lastError;
            return nullptr;
        }
    } catch (const FormatError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return scenario;
}

// Where the errors of a check are.
std::set<std::string> errors(const BIC2& scenario) {
    std::set<std::string> out;
    for (const Finding& f : checkScenario(scenario))
        if (f.isError()) out.insert(f.where());
    return out;
}

struct Original {
    std::unique_ptr<ScenarioDocument> doc;
    std::vector<uint8_t> bytes;
    std::set<std::string> errors;  // none for the real files; kept so that a damaged seed file still runs
};

Original fromBytes(const std::vector<uint8_t>& bytes, const std::string& what, bool required) {
    auto scenario = parse(bytes);
    if (!scenario) {
        if (!required) return {};
        std::fprintf(stderr, "edit fuzzer: cannot read %s\n", what.c_str());
        std::abort();
    }
    Original o;
    o.doc = std::make_unique<ScenarioDocument>(std::move(scenario));
    o.bytes = o.doc->bytes();
    o.errors = errors(o.doc->model());
    return o;
}

Original load(const std::filesystem::path& dir, const char* relative, bool required) {
    return fromBytes(readFile(dir / relative),
                     std::string(relative) + " of " + dir.string() + " (set VORN_TESTDATA)", required);
}

std::vector<uint8_t> bytesOf(const BIC2& scenario) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    scenario.serialize(s, quiet);
    return s.takeBuffer();
}

// A Conquests scenario with the demo's rules; with a small map, its players and two civilizations.
std::vector<uint8_t> madeScenario(bool withMap) {
    BIC2 biq;
    demo::addRules(biq, "Fuzz", "");
    if (withMap) {
        demo::addScenarioPlayers(biq, "Fuzz");
        demo::generateMap(biq, {.width = 16, .height = 16, .continents = 2, .seed = 3});
        demo::placeCivilizations(biq, 2);
        addStandardSections(biq);
    } else {
        addDefaultGame(biq);
    }
    return bytesOf(biq);
}

// The rules file, and a scenario with a map.
std::vector<Original>& originals() {
    static std::vector<Original> all = [] {
        std::vector<Original> files;
        if (!std::getenv("VORN_FUZZ_REAL_FILES")) {
            files.push_back(fromBytes(madeScenario(false), "the made rules", true));
            files.push_back(fromBytes(madeScenario(true), "the made map", true));
            return files;
        }
        std::filesystem::path dir;
        if (const char* env = std::getenv("VORN_TESTDATA"); env && *env)
            dir = env;
#ifdef VORN_TESTDATA_DEFAULT
        else
            dir = VORN_TESTDATA_DEFAULT;
#endif
        files.push_back(load(dir, "rules/conquests.biq", true));
        if (Original map = load(dir, "scenarios/MEM Europe (Small).biq", false); map.doc) files.push_back(std::move(map));
        return files;
    }();
    return all;
}

[[noreturn]] void stop(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// What every accepted edit keeps: no error the file did not have, and bytes that read back to
// themselves.
void verify(ScenarioDocument& doc, const Original& o) {
    for (const Finding& f : checkScenario(doc.model()))
        if (f.isError() && !o.errors.contains(f.where())) stop("an accepted edit left an error: " + f.text());
    const std::vector<uint8_t> edited = doc.bytes();
    std::string error;
    auto back = parse(edited, &error);
    if (!back) stop("the edited file does not read back: " + error);
    StreamBuffer again;
    SilentDiagnostics quiet;
    back->serialize(again, quiet);
    if (again.data() != edited) stop("the edited file does not write back to its own bytes");
}

// The input, read a byte at a time; 0 past its end.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    int32_t below(int32_t n) { return n > 0 ? int32_t(word() % uint32_t(n)) : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A number of the kinds a field holds: mostly small, sometimes anything.
std::string numberText(Input& in) {
    const uint8_t kind = in.byte();
    if (kind & 0x80) {
        const uint32_t v = uint32_t(in.word()) | uint32_t(in.word()) << 16;
        return std::to_string(int32_t(v));
    }
    return std::to_string(int32_t(kind & 0x3F) - 8);
}

// Records that stand on the map: their X and Y are set as a pair (a move), one coordinate alone
// passes through places off the grid.
bool placed(SectionId id) {
    return id == SectionId::UNIT || id == SectionId::SLOC || id == SectionId::CITY || id == SectionId::CLNY;
}

// Cities and colonies stand on a tile that names them: a new or copied one, or one moved, is placed
// by edits of its own and of the tile, which a sequence of random operations does not make.
bool linkedToTiles(SectionId id) { return id == SectionId::CITY || id == SectionId::CLNY; }

// References take values around their range, the others any number.
std::string valueFor(const BIC2& scenario, const Field& f, Input& in) {
    int32_t range = -1;
    if (f.isReference())
        if (const auto id = sectionIdOfTag(f.refersTo))
            if (const BicSection* s = scenario.section(*id); s && s->isValid()) range = s->Count();
    if (range < 0 || in.byte() & 1) return numberText(in);
    return std::to_string(in.below(range + 4) - 2);
}

bool trace() { return std::getenv("VORN_FUZZ_TRACE") != nullptr; }

void setNumber(ScenarioDocument& doc, SectionId id, int32_t record, Input& in) {
    const std::vector<Field> fields = scenarioRecordFields(doc.model(), id, record);
    std::vector<const Field*> numbers;
    for (const Field* f : leafFields(fields))
        if (f->kind == FieldKind::Number && !(placed(id) && (f->name == "X" || f->name == "Y")) &&
            !(id == SectionId::TILE && (f->name == "CityID" || f->name == "CLNYID")))
            numbers.push_back(f);
    if (numbers.empty()) return;
    const Field& chosen = *numbers[size_t(in.below(int32_t(numbers.size())))];
    const std::string name = chosen.name;
    const std::string value = valueFor(doc.model(), chosen, in);
    if (trace()) std::fprintf(stderr, "set %s.%s=%s\n", edit::recordText(id, record).c_str(), name.c_str(), value.c_str());
    doc.setField({id, record}, name, value);
}

// A unit or starting location moved to a place around the map, x + y even, X and Y as one edit.
void move(ScenarioDocument& doc, SectionId id, int32_t record, Input& in) {
    BIC2& s = doc.model();
    if (!s.WMAPS().isValid() || s.WMAPS().Count() == 0) return;
    const BIC_WorldMapStructure& map = s.WMAPS().Item(0);
    const int32_t x = in.below(map.Width + 4) - 2;
    int32_t y = in.below(map.Height + 4) - 2;
    if ((x + y) % 2 != 0) ++y;
    if (trace()) std::fprintf(stderr, "move %s to %d,%d\n", edit::recordText(id, record).c_str(), x, y);
    doc.movePlace({id, record}, x, y);
}

// Operations: 0 set a number field, 1 remove, 2 swap, 3 insert a blank record, 4 copy (named or
// not), 5 move a unit or starting location.
void run(ScenarioDocument& doc, const Original& o, Input& in) {
    std::vector<SectionId> present;
    for (int k = 0; k < kSectionCount; ++k)
        if (const BicSection* s = doc.model().section(SectionId(k)); s && s->isValid()) present.push_back(SectionId(k));
    for (int op = 0; op < 24 && !in.done(); ++op) {
        const uint8_t kind = in.byte() % 6;
        const SectionId id = present[size_t(in.below(int32_t(present.size())))];
        const int32_t count = doc.model().section(id)->Count();
        if (trace()) std::fprintf(stderr, "op %d on %s\n", kind, sectionTag(id));
        try {
            switch (kind) {
                case 0:
                    if (count > 0) setNumber(doc, id, in.below(count), in);
                    break;
                case 1:
                    if (count > 0) doc.removeRecord({id, in.below(count)});
                    break;
                case 2:
                    if (count > 0) doc.swapRecords(id, in.below(count), in.below(count));
                    break;
                case 3:
                    if (!linkedToTiles(id)) doc.insertRecord(id, in.below(count + 2) - 1);
                    break;
                case 4:
                    if (count > 0 && !linkedToTiles(id)) {
                        const int32_t source = in.below(count);
                        std::string name;
                        for (uint8_t n = in.byte() % 12; n > 0; --n) name += char('A' + in.byte() % 26);
                        doc.copyRecord({id, source}, name);
                    }
                    break;
                case 5:
                    if (count > 0 && placed(id) && !linkedToTiles(id)) move(doc, id, in.below(count), in);
                    break;
            }
        } catch (const edit::EditRefused&) {
            // Refused edits change nothing; the checks below see to that too.
            continue;
        }
        verify(doc, o);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Original>& all = originals();
    Input in(data, size);
    Original& o = all[size_t(in.byte()) % all.size()];
    ScenarioDocument& doc = *o.doc;
    run(doc, o, in);

    const std::vector<uint8_t> edited = doc.bytes();
    while (doc.undoStack().canUndo()) doc.undo();
    if (doc.bytes() != o.bytes) stop("undo of every edit does not give the original bytes");
    while (doc.undoStack().canRedo()) doc.redo();
    if (doc.bytes() != edited) stop("redo of every edit does not give the edited bytes");
    while (doc.undoStack().canUndo()) doc.undo();
    doc.undoStack().clear();
    return 0;
}

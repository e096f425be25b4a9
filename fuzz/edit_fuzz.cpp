// Edits of a real rules file chosen by the input: number fields set, records removed, swapped,
// inserted and copied (with a name), in any section. Refused edits are fine. After the sequence the
// file must check as the original did and read back to its own bytes; undo of every edit must give
// the original bytes and redo the edited ones. The file (conquests.biq of the test data, from
// VORN_TESTDATA or the configured default) is read once; undo brings it back for the next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/format_error.h"
#include "core/stream_buffer.h"
#include "edit/scenario_document.h"
#include "scenario/check.h"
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

std::vector<std::string> texts(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings) out.push_back(f.text());
    return out;
}

struct Original {
    std::unique_ptr<ScenarioDocument> doc;
    std::vector<uint8_t> bytes;
    std::vector<std::string> findings;
};

Original& original() {
    static Original o = [] {
        std::filesystem::path dir;
        if (const char* env = std::getenv("VORN_TESTDATA"); env && *env)
            dir = env;
#ifdef VORN_TESTDATA_DEFAULT
        else
            dir = VORN_TESTDATA_DEFAULT;
#endif
        const std::vector<uint8_t> bytes = readFile(dir / "rules" / "conquests.biq");
        auto scenario = parse(bytes);
        if (!scenario) {
            std::fprintf(stderr, "edit fuzzer: cannot read rules/conquests.biq of %s (set VORN_TESTDATA)\n",
                         dir.string().c_str());
            std::abort();
        }
        Original o;
        o.doc = std::make_unique<ScenarioDocument>(std::move(scenario));
        o.bytes = o.doc->bytes();
        o.findings = texts(checkScenario(o.doc->model()));
        return o;
    }();
    return o;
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

void setNumber(ScenarioDocument& doc, SectionId id, int32_t record, Input& in) {
    const std::vector<Field> fields = scenarioRecordFields(doc.model(), id, record);
    std::vector<const Field*> numbers;
    // A reference set to any number is rightly a finding of the check: those are left alone.
    for (const Field* f : leafFields(fields))
        if (f->kind == FieldKind::Number && !f->isReference()) numbers.push_back(f);
    if (numbers.empty()) return;
    const std::string name = numbers[size_t(in.below(int32_t(numbers.size())))]->name;
    const std::string value = numberText(in);
    if (std::getenv("VORN_FUZZ_TRACE"))
        std::fprintf(stderr, "set %s.%s=%s\n", edit::recordText(id, record).c_str(), name.c_str(), value.c_str());
    doc.setField({id, record}, name, value);
}

// Operations: 0 set a number field, 1 remove, 2 swap, 3 insert a blank record, 4 copy (named or not).
void run(ScenarioDocument& doc, Input& in) {
    std::vector<SectionId> present;
    for (int k = 0; k < kSectionCount; ++k)
        if (const BicSection* s = doc.model().section(SectionId(k)); s && s->isValid()) present.push_back(SectionId(k));
    for (int op = 0; op < 24 && !in.done(); ++op) {
        const uint8_t kind = in.byte() % 5;
        const SectionId id = present[size_t(in.below(int32_t(present.size())))];
        const int32_t count = doc.model().section(id)->Count();
        if (std::getenv("VORN_FUZZ_TRACE")) std::fprintf(stderr, "op %d on %s\n", kind, sectionTag(id));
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
                    doc.insertRecord(id, in.below(count + 2) - 1);
                    break;
                case 4:
                    if (count > 0) {
                        const int32_t source = in.below(count);
                        std::string name;
                        for (uint8_t n = in.byte() % 12; n > 0; --n) name += char('A' + in.byte() % 26);
                        doc.copyRecord({id, source}, name);
                    }
                    break;
            }
        } catch (const edit::EditRefused&) {
            // Refused edits change nothing; the checks below see to that too.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Original& o = original();
    ScenarioDocument& doc = *o.doc;
    Input in(data, size);
    run(doc, in);

    if (texts(checkScenario(doc.model())) != o.findings) {
        for (const Finding& f : checkScenario(doc.model())) std::fprintf(stderr, "%s\n", f.text().c_str());
        std::abort();
    }
    const std::vector<uint8_t> edited = doc.bytes();
    std::string error;
    auto back = parse(edited, &error);
    if (!back) {
        std::fprintf(stderr, "the edited file does not read back: %s\n", error.c_str());
        std::abort();
    }
    StreamBuffer again;
    SilentDiagnostics quiet;
    back->serialize(again, quiet);
    if (again.data() != edited) std::abort();

    while (doc.undoStack().canUndo()) doc.undo();
    if (doc.bytes() != o.bytes) std::abort();
    while (doc.undoStack().canRedo()) doc.redo();
    if (doc.bytes() != edited) std::abort();
    while (doc.undoStack().canUndo()) doc.undo();
    doc.undoStack().clear();
    return 0;
}

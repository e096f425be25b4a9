/*
 * Finds field-level differences between two scenarios. compareScenarios walks every section, and a
 * section present on one side only becomes a single Added or Removed entry. Otherwise the
 * section's frame fields go to compareFields and its records, serialised by sectionRecords, go to
 * compareRecords. That pairs records by position or by a longest common run of names, and pair()
 * skips byte-identical records and compares the leaf fields of the rest. Results are appended in
 * section order.
 */
#include "edit/compare.h"

#include <algorithm>
#include <unordered_map>

#include "scenario/scenario_fields.h"

namespace vorn::edit {

namespace {

// Hex of every stored byte, for a field whose shown value hides the difference.
std::string hexOf(const std::vector<uint8_t>& bytes) {
    // Two lowercase digits per byte, high half first: {0x1f, 0xa0} gives "1fa0".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// An entry for a whole record or section, with no field and empty values; callers set oldRecord
// for removals.
Difference recordChange(Difference::Kind kind, const std::string& section, int64_t index, const std::string& name) {
    Difference d;
    d.kind = kind;
    d.section = section;
    d.record = index;
    d.name = name;
    d.text = true;
    return d;
}

}  // namespace

void compareFields(const std::string& section, int64_t record, const std::string& name, const std::vector<Field>& a,
                   const std::vector<Field>& b, std::vector<Difference>& out) {
    // Leaves pair by name path. The leaves of b are indexed, and emplace keeps the first of a
    // repeated path. The string_view keys point into the fields of a and b.
    const std::vector<const Field*> la = leafFields(a), lb = leafFields(b);
    std::unordered_map<std::string_view, const Field*> byPath;
    for (const Field* f : lb) byPath.emplace(f->name, f);
    auto change = [&](const std::string& field, const Field* x, const Field* y) {
        Difference d;
        d.section = section;
        d.record = record;
        d.name = name;
        d.field = field;
        const Field* any = x ? x : y;
        d.text = any->kind == FieldKind::Text;
        d.oldValue = x ? x->text() : std::string();
        d.newValue = y ? y->text() : std::string();
        // When the shown text is the same but the kind or bytes differ, both sides switch to hex
        // of the stored bytes and are no longer marked as text, so the row still shows a
        // difference.
        if (x && y && d.oldValue == d.newValue) {
            d.oldValue = hexOf(x->bytes());
            d.newValue = hexOf(y->bytes());
            d.text = false;
        }
        out.push_back(std::move(d));
    };
    std::unordered_map<std::string_view, bool> seen;
    for (const Field* x : la) {
        auto it = byPath.find(x->name);
        if (it == byPath.end()) {
            change(x->name, x, nullptr);
            continue;
        }
        seen[x->name] = true;
        // Compared by kind and stored bytes, not by shown text.
        if (x->kind != it->second->kind || x->bytes() != it->second->bytes()) change(x->name, x, it->second);
    }
    // Leaves only b has follow all of a's, as changes from an empty value.
    for (const Field* y : lb)
        if (!seen.contains(y->name)) change(y->name, nullptr, y);
}

namespace {

void pair(const std::string& section, int64_t oldIndex, int64_t index, const ComparedRecord& a,
          const ComparedRecord& b, std::vector<Difference>& out) {
    // Equal bytes and name leave nothing to report, so fields are only built past this point.
    if (a.bytes == b.bytes && a.name == b.name) return;
    const std::vector<Field> fa = a.fields ? a.fields() : std::vector<Field>{};
    const std::vector<Field> fb = b.fields ? b.fields() : std::vector<Field>{};
    const size_t first = out.size();
    compareFields(section, index, b.name.empty() ? a.name : b.name, fa, fb, out);
    // compareFields knows only the new index, so the old one is set on every difference this call
    // added.
    for (size_t k = first; k < out.size(); ++k) out[k].oldRecord = oldIndex;
}

}  // namespace

void compareRecords(const std::string& section, const std::vector<ComparedRecord>& a,
                    const std::vector<ComparedRecord>& b, std::vector<Difference>& out) {
    const bool named = std::all_of(a.begin(), a.end(), [](auto& r) { return !r.name.empty(); }) &&
                       std::all_of(b.begin(), b.end(), [](auto& r) { return !r.name.empty(); });
    // Pairing by name costs the product of the counts: thousands of map units go by position.
    constexpr size_t kMostPairs = size_t(1) << 22;
    // kMostPairs is 4,194,304 cells of the name table. 2048 × 2048 records still pair by name,
    // while 2100 × 2000 pair by position. Records past the common length are reported as removed
    // from a or added to b.
    if (a.size() == b.size() || !named || a.size() * b.size() > kMostPairs) {
        const size_t common = std::min(a.size(), b.size());
        for (size_t i = 0; i < common; ++i) pair(section, int64_t(i), int64_t(i), a[i], b[i], out);
        for (size_t i = common; i < a.size(); ++i) {
            out.push_back(recordChange(Difference::Kind::Removed, section, int64_t(i), a[i].name));
            out.back().oldRecord = int64_t(i);
        }
        for (size_t i = common; i < b.size(); ++i)
            out.push_back(recordChange(Difference::Kind::Added, section, int64_t(i), b[i].name));
        return;
    }
    // The longest run of names the two have in common, in order, pairs the records.
    const size_t n = a.size(), m = b.size();
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
    // Filled from the back: at(i, j) is the length of the longest common run of names in a[i..]
    // and b[j..].
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = a[i].name == b[j].name ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        // Equal names pair at once. Otherwise the side whose skip keeps the longer run advances,
        // with additions first on a tie. For a = X, Y, Z and b = X, Z: X pairs, then at(1, 2) = 0
        // < at(2, 1) = 1, so Y is removed and Z pairs.
        if (i < n && j < m && a[i].name == b[j].name) {
            pair(section, int64_t(i), int64_t(j), a[i], b[j], out);
            ++i, ++j;
        } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
            out.push_back(recordChange(Difference::Kind::Added, section, int64_t(j), b[j].name));
            ++j;
        } else {
            out.push_back(recordChange(Difference::Kind::Removed, section, int64_t(i), a[i].name));
            out.back().oldRecord = int64_t(i);
            ++i;
        }
    }
}

namespace {

std::vector<ComparedRecord> sectionRecords(const BIC2& scenario, SectionId id) {
    std::vector<ComparedRecord> records;
    const BicSection* section = scenario.section(id);
    if (!section || !section->isValid()) return records;
    records.reserve(size_t(section->Count()));
    const ScenarioVersion v = scenario.formatVersion();
    visitSection(scenario, id, [&](auto& c) {
        for (int32_t i = 0; i < c.Count(); ++i) {
            StreamBuffer s;
            // Written in this scenario's own format version. The field getter holds a reference to
            // scenario, so it must run while scenario lives.
            writeRecord(c.Item(i), s, v);
            records.push_back({scenarioRecordName(scenario, id, i), s.takeBuffer(),
                               [&scenario, id, i] { return scenarioRecordFields(scenario, id, i); }});
        }
    });
    return records;
}

}  // namespace

std::vector<Difference> compareScenarios(const BIC2& a, const BIC2& b, const CompareProgress& progress) {
    std::vector<Difference> out;
    // Counted in records, of both files: a map's tiles are most of the work.
    const auto records = [](const BIC2& s, SectionId id) -> int64_t {
        const BicSection* section = s.section(id);
        return section && section->isValid() ? section->Count() : 0;
    };
    int64_t total = 0, done = 0;
    // Each section counts one more than its records, so even empty sections move the progress on.
    for (int i = 0; i < kSectionCount; ++i) total += records(a, SectionId(i)) + records(b, SectionId(i)) + 1;
    if (a.header.bytes() != b.header.bytes()) {
        Difference d;
        d.section = "header";
        d.field = "header";
        d.oldValue = a.header.StringValue();
        d.newValue = b.header.StringValue();
        d.text = true;
        out.push_back(std::move(d));
    }
    for (int i = 0; i < kSectionCount; ++i) {
        const SectionId id = SectionId(i);
        const std::string tag = sectionTag(id);
        const BicSection* sa = a.section(id);
        const BicSection* sb = b.section(id);
        const bool inA = sa && sa->isValid(), inB = sb && sb->isValid();
        if (progress && !progress(done, total)) return out;
        done += records(a, id) + records(b, id) + 1;
        if (!inA && !inB) continue;
        if (inA != inB) {
            // One entry for the whole section, with record -1 and no name; its records are not
            // listed.
            out.push_back(recordChange(inA ? Difference::Kind::Removed : Difference::Kind::Added, tag, -1, ""));
            continue;
        }
        // What a section keeps in front of its records (CULT's Longs of old files).
        std::vector<Field> fa = sectionFrameFields(a, id, 0), fb = sectionFrameFields(b, id, 0);
        std::erase_if(fa, [](const Field& f) { return f.isLayout(); });
        std::erase_if(fb, [](const Field& f) { return f.isLayout(); });
        compareFields(tag, -1, "", fa, fb, out);
        compareRecords(tag, sectionRecords(a, id), sectionRecords(b, id), out);
    }
    if (progress) progress(total, total);
    return out;
}

std::string oneLineText(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, since texts are in the file's code page. Only ASCII
        // controls and DEL are escaped, so byte 1 becomes \x01.
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f)
            out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
        else
            out += c;
    }
    return out;
}

}  // namespace vorn::edit

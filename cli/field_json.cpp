/*
 * Turns the field lists of scenarios and saved games into ordered JSON of each field's name, kind,
 * absolute offset, size and value, either built whole (scenarioLayoutJson, saveLayoutJson) or
 * written piece by piece into a JsonStream. Both routes walk the same sections in the same order
 * and carry a running file offset: the header, then per section its frame fields, then per record
 * an optional 4-byte length frame and its fields. A save's first "rules.Scenario" field is
 * replaced by the embedded scenario's layout at that field's offset. FieldJsonStyle decides how
 * texts and referenced record names appear.
 */
#include "cli/field_json.h"

#include <stdexcept>

#include "savegame/save_layout.h"
#include "savegame/save_file.h"
#include "savegame/save_header.h"
#include "scenario/scenario_fields.h"

namespace vorn::cli {

// Numbers are floating only for Single and integer otherwise; Text goes through style.text, Bits
// and Opaque show f.text() unconverted, and lists and nested records recurse with the same base.
FieldJson fieldJson(const Field& f, int64_t base, const FieldJsonStyle& style) {
    FieldJson o = FieldJson::object();
    o["name"] = f.name;
    o["kind"] = fieldKindName(f.kind);
    o["offset"] = f.offset + base;
    o["size"] = f.size;
    switch (f.kind) {
        case FieldKind::Number:
            if (f.numberType() == NumberType::Single)
                o["value"] = f.number();
            else
                o["value"] = f.integer();
            break;
        case FieldKind::Text: o["value"] = style.text(f.text()); break;
        case FieldKind::Bits:
        case FieldKind::Opaque: o["value"] = f.text(); break;
        case FieldKind::List:
        case FieldKind::Record: o["fields"] = fieldsJson(f.children, base, style); break;
    }
    if (f.isReference()) {
        FieldJson ref = {{"section", f.refersTo}};
        // A name is looked up only for a non-negative integer reference with recordName set; an
        // empty result is still written, as style.text of "".
        if (f.kind == FieldKind::Number && f.integer() >= 0 && style.recordName)
            ref["name"] = style.text(style.recordName(f.refersTo, f.integer()));
        o["ref"] = std::move(ref);
    }
    return o;
}

FieldJson fieldsJson(const std::vector<Field>& fields, int64_t base, const FieldJsonStyle& style) {
    FieldJson a = FieldJson::array();
    for (const Field& f : fields) a.push_back(fieldJson(f, base, style));
    return a;
}

namespace {

// The frame before a scenario's sections: its header field, when it has one.
FieldJson headerFields(const BIC2& scenario, int64_t& at, const FieldJsonStyle& style) {
    FieldJson top = FieldJson::array();
    // The header field is placed at `at` with base 0, its offset being absolute already, and moves
    // `at` on by 4; without a header `at` is unchanged and the array empty.
    if (scenario.hasHeader()) {
        top.push_back(fieldJson(Field::layout("header", at, scenario.header.StringValue()), 0, style));
        at += 4;
    }
    return top;
}

std::vector<SectionId> sectionOrder(std::span<const SectionId> order) {
    // An empty order means every section id from 0 to kSectionCount-1, in that order.
    std::vector<SectionId> ids(order.begin(), order.end());
    if (ids.empty())
        for (int i = 0; i < kSectionCount; ++i) ids.push_back(SectionId(i));
    return ids;
}

// Record `r` of a section at file offset `at`; `size` is what it takes there.
FieldJson recordJson(const BIC2& scenario, SectionId id, int32_t r, int64_t at, const FieldJsonStyle& style,
                     int64_t& size) {
    const std::vector<Field> fields = scenarioRecordFields(scenario, id, r);
    int64_t length = 0;
    for (const Field& f : fields) length += f.size;
    FieldJson rec = FieldJson::object();
    rec["index"] = r;
    if (std::string name = scenarioRecordName(scenario, id, r); !name.empty()) rec["name"] = style.text(name);
    // With a length frame the record opens with a "length" field holding the fields' bytes alone:
    // fields of 8 and 4 bytes give length 12, fields from at+4, and size 16.
    const int64_t frame = recordsHaveLength(id) ? 4 : 0;
    rec["offset"] = at;
    rec["size"] = length + frame;
    FieldJson list = FieldJson::array();
    if (frame) list.push_back(fieldJson(Field::layout("length", at, int32_t(length)), 0, style));
    for (const Field& f : fields) list.push_back(fieldJson(f, at + frame, style));
    rec["fields"] = std::move(list);
    size = length + frame;
    return rec;
}

// The bytes a section takes in the file, its frame and records, as the dump counts them.
int64_t sectionSize(const BIC2& scenario, SectionId id, int64_t at) {
    // The section is dereferenced unchecked, so callers test dumped() first; this sum must equal
    // what streamSections then writes, which it checks.
    const BicSection* section = scenario.section(id);
    int64_t size = 0;
    for (const Field& f : sectionFrameFields(scenario, id, at)) size += f.size;
    const int64_t frame = recordsHaveLength(id) ? 4 : 0;
    for (int32_t r = 0; r < section->Count(); ++r) {
        size += frame;
        for (const Field& f : scenarioRecordFields(scenario, id, r)) size += f.size;
    }
    return size;
}

// Sections absent or invalid are left out of every layout and do not move the running offset.
bool dumped(const BIC2& scenario, SectionId id) {
    const BicSection* section = scenario.section(id);
    return section && section->isValid();
}

// The "sections" array of a scenario from file offset `at`, section by section, record by record.
void streamSections(JsonStream& w, const BIC2& scenario, int64_t at, const FieldJsonStyle& style,
                    std::span<const SectionId> order, const JsonHook& hook) {
    // The hook sees each piece once, just before it is written: the frame's field array and each
    // record.
    auto put = [&](FieldJson j) {
        if (hook) hook(j);
        w.value(j);
    };
    w.beginArray();
    for (const SectionId id : sectionOrder(order)) {
        if (!dumped(scenario, id)) continue;
        const BicSection* section = scenario.section(id);
        const int64_t start = at;
        // Its size stands before its records: counted first, so that no record waits in memory.
        const int64_t size = sectionSize(scenario, id, at);
        w.beginObject();
        w.member("tag", section->tag());
        w.member("name", section->displayName());
        w.member("offset", at);
        w.member("count", section->Count());
        const std::vector<Field> frame = sectionFrameFields(scenario, id, at);
        for (const Field& f : frame) at += f.size;
        w.key("fields");
        put(fieldsJson(frame, 0, style));
        w.member("size", size);
        w.key("records");
        w.beginArray();
        for (int32_t r = 0; r < section->Count(); ++r) {
            int64_t recordSize = 0;
            put(recordJson(scenario, id, r, at, style, recordSize));
            at += recordSize;
        }
        w.endArray();
        w.endObject();
        // The check runs after the section is written, so a mismatch throws with that section
        // already in the stream.
        if (at - start != size) throw std::logic_error("a section's dump differs from its size");
    }
    w.endArray();
}

}  // namespace

// Builds the same members in the same key order as streamScenarioLayout, with `base` and `order`
// free; a section's size and the total are the offset reached minus where it started.
FieldJson scenarioLayoutJson(const BIC2& scenario, int64_t base, const FieldJsonStyle& style,
                             std::span<const SectionId> order) {
    const ScenarioVersion v = scenario.formatVersion();
    FieldJson o = FieldJson::object();
    int64_t at = base;
    FieldJson top = headerFields(scenario, at, style);
    o["header"] = style.text(scenario.header.StringValue());
    o["version"] = v.text();
    o["edition"] = editionName(editionOf(v));
    o["fields"] = std::move(top);
    FieldJson sections = FieldJson::array();
    for (const SectionId id : sectionOrder(order)) {
        if (!dumped(scenario, id)) continue;
        const BicSection* section = scenario.section(id);
        FieldJson s = FieldJson::object();
        s["tag"] = section->tag();
        s["name"] = section->displayName();
        s["offset"] = at;
        s["count"] = section->Count();
        const std::vector<Field> frame = sectionFrameFields(scenario, id, at);
        for (const Field& f : frame) at += f.size;
        s["fields"] = fieldsJson(frame, 0, style);
        FieldJson records = FieldJson::array();
        for (int32_t r = 0; r < section->Count(); ++r) {
            int64_t size = 0;
            records.push_back(recordJson(scenario, id, r, at, style, size));
            at += size;
        }
        s["size"] = at - s["offset"].get<int64_t>();
        s["records"] = std::move(records);
        sections.push_back(std::move(s));
    }
    o["size"] = at - base;
    o["sections"] = std::move(sections);
    return o;
}

// The total "size" precedes "sections", so it is summed first over every dumped section in id
// order, each sized at the offset the earlier ones reach; sections then stream from there in the
// default order.
void streamScenarioLayout(JsonStream& w, const BIC2& scenario, const FieldJsonStyle& style,
                          const JsonHook& hook) {
    const ScenarioVersion v = scenario.formatVersion();
    int64_t at = 0;
    FieldJson top = headerFields(scenario, at, style);
    if (hook) hook(top);
    w.member("header", style.text(scenario.header.StringValue()));
    w.member("version", v.text());
    w.member("edition", editionName(editionOf(v)));
    w.member("fields", top);
    int64_t size = at;
    for (int i = 0; i < kSectionCount; ++i)
        if (dumped(scenario, SectionId(i))) size += sectionSize(scenario, SectionId(i), size);
    w.member("size", size);
    w.key("sections");
    streamSections(w, scenario, at, style, {}, hook);
}

namespace {

// Depth-first in document order, so it finds the same first "rules.Scenario" that SaveFieldStream
// meets first.
FieldJson* findNamed(FieldJson& fields, const std::string& name) {
    for (FieldJson& f : fields) {
        if (f["name"] == name) return &f;
        if (f.contains("fields"))
            if (FieldJson* inner = findNamed(f["fields"], name)) return inner;
    }
    return nullptr;
}

// The save's own fields name a rule by the rules the save plays by (its own or the default ones), a
// player by its civilization.
FieldJsonStyle saveFieldStyle(const SaveFile& save, const FieldJsonStyle& style) {
    FieldJsonStyle saveStyle = style;
    // The lambda keeps a reference to `save`, so the style must not outlive it. LEAD indexes a
    // player, named only when used; other tags name a record of the rules section the save plays
    // by; indexes above INT32_MAX get no name.
    saveStyle.recordName = [&save](const std::string& tag, int64_t index) {
        if (index > INT32_MAX) return std::string();
        if (tag == "LEAD") {
            const SAVE_Player* player = save.Player(int32_t(index));
            return player && player->used() ? player->GetName(0) : std::string();
        }
        const auto id = sectionIdOfTag(tag);
        const BicSection* rules = id ? save.effectiveSection(*id) : nullptr;
        return rules ? rules->recordName(int32_t(index)) : std::string();
    };
    return saveStyle;
}

// The fields of a save written one leaf at a time; the first "rules.Scenario" in the order of the
// file carries the layout of the embedded scenario, as saveLayoutJson splices it in.
class SaveFieldStream {
public:
    // Holds references to the stream, save, style and hook, which must outlive it; only saveStyle_
    // is its own copy.
    SaveFieldStream(JsonStream& w, const SaveFile& save, const FieldJsonStyle& style, const JsonHook& hook)
        : w_(w), save_(save), style_(style), saveStyle_(saveFieldStyle(save, style)), hook_(hook) {}

    void field(const Field& f) {
        // Only the first such field is replaced; any later one is written as an ordinary field.
        if (!scenarioDone_ && f.name == "rules.Scenario") {
            scenarioDone_ = true;
            scenario(f);
            return;
        }
        if (f.isLeaf()) {
            FieldJson o = fieldJson(f, 0, saveStyle_);
            if (hook_) hook_(o);
            w_.value(o);
            return;
        }
        // A list or record is opened by hand so its children stream one leaf at a time; the hook
        // sees leaves only, and a reference gets its section alone, as fieldJson names only Number
        // references.
        head(f);
        w_.key("fields");
        w_.beginArray();
        for (const Field& c : f.children) field(c);
        w_.endArray();
        if (f.isReference()) w_.member("ref", FieldJson{{"section", f.refersTo}});
        w_.endObject();
    }

private:
    void head(const Field& f) {
        w_.beginObject();
        w_.member("name", f.name);
        w_.member("kind", fieldKindName(f.kind));
        w_.member("offset", f.offset);
        w_.member("size", f.size);
    }
    // Writes what saveLayoutJson splices in, in its key order (fields, sections, version), with
    // the caller's style rather than saveStyle_, sections in kEmbeddedSectionOrder from the
    // field's offset plus any header.
    void scenario(const Field& f) {
        const BIC2& rules = save_.BICRules();
        head(f);
        int64_t at = f.offset;
        FieldJson top = headerFields(rules, at, style_);
        if (hook_) hook_(top);
        w_.member("fields", top);
        w_.key("sections");
        streamSections(w_, rules, at, style_, kEmbeddedSectionOrder, hook_);
        w_.member("version", rules.formatVersion().text());
        w_.endObject();
    }

    JsonStream& w_;
    const SaveFile& save_;
    const FieldJsonStyle& style_;
    const FieldJsonStyle saveStyle_;
    const JsonHook& hook_;
    bool scenarioDone_ = false;
};

}  // namespace

void streamSaveLayout(JsonStream& w, const SaveFile& save, const FieldJsonStyle& style,
                      const JsonHook& hook) {
    // Layout diagnostics are silenced; the total size is the sum of the top-level fields, written
    // before them as saveLayoutJson orders its keys.
    SilentDiagnostics quiet;
    const std::vector<Field> fields = saveLayout(save, quiet);
    int64_t size = 0;
    for (const Field& f : fields) size += f.size;
    w.member("size", size);
    w.member("version", save.version().text());
    w.member("edition", editionName(save.edition()));
    w.key("fields");
    w.beginArray();
    SaveFieldStream stream(w, save, style, hook);
    for (const Field& f : fields) stream.field(f);
    w.endArray();
}

FieldJson saveLayoutJson(const SaveFile& save, const FieldJsonStyle& style) {
    SilentDiagnostics quiet;
    const std::vector<Field> fields = saveLayout(save, quiet);
    FieldJson o = FieldJson::object();
    int64_t size = 0;
    for (const Field& f : fields) size += f.size;
    o["size"] = size;
    o["version"] = save.version().text();
    o["edition"] = editionName(save.edition());
    o["fields"] = fieldsJson(fields, 0, saveFieldStyle(save, style));
    // The embedded layout uses the field's offset as base and the caller's style; an existing
    // "fields" keeps its place among the keys, while sections and version are added after it.
    if (FieldJson* scenario = findNamed(o["fields"], "rules.Scenario")) {
        FieldJson layout = scenarioLayoutJson(save.BICRules(), (*scenario)["offset"].get<int64_t>(), style,
                                              kEmbeddedSectionOrder);
        (*scenario)["fields"] = std::move(layout["fields"]);
        (*scenario)["sections"] = std::move(layout["sections"]);
        (*scenario)["version"] = std::move(layout["version"]);
    }
    return o;
}

}  // namespace vorn::cli

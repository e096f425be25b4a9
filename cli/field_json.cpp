#include "cli/field_json.h"

#include "savegame/save_layout.h"
#include "savegame/save_file.h"
#include "savegame/save_header.h"
#include "scenario/scenario_fields.h"

namespace vorn::cli {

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

FieldJson scenarioLayoutJson(const BIC2& scenario, int64_t base, const FieldJsonStyle& style,
                             std::span<const SectionId> order) {
    const ScenarioVersion v = scenario.formatVersion();
    FieldJson o = FieldJson::object();
    int64_t at = base;
    FieldJson top = FieldJson::array();
    if (scenario.hasHeader()) {
        top.push_back(fieldJson(Field::layout("header", at, scenario.header.StringValue()), 0, style));
        at += 4;
    }
    o["header"] = style.text(scenario.header.StringValue());
    o["version"] = v.text();
    o["edition"] = editionName(editionOf(v));
    o["fields"] = std::move(top);
    FieldJson sections = FieldJson::array();
    std::vector<SectionId> ids(order.begin(), order.end());
    if (ids.empty())
        for (int i = 0; i < kSectionCount; ++i) ids.push_back(SectionId(i));
    for (const SectionId id : ids) {
        const BicSection* section = scenario.section(id);
        if (!section || !section->isValid()) continue;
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
            const std::vector<Field> fields = scenarioRecordFields(scenario, id, r);
            int64_t length = 0;
            for (const Field& f : fields) length += f.size;
            FieldJson rec = FieldJson::object();
            rec["index"] = r;
            if (std::string name = scenarioRecordName(scenario, id, r); !name.empty()) rec["name"] = style.text(name);
            const int64_t frame = recordsHaveLength(id) ? 4 : 0;
            rec["offset"] = at;
            rec["size"] = length + frame;
            FieldJson list = FieldJson::array();
            if (frame) list.push_back(fieldJson(Field::layout("length", at, int32_t(length)), 0, style));
            for (const Field& f : fields) list.push_back(fieldJson(f, at + frame, style));
            rec["fields"] = std::move(list);
            records.push_back(std::move(rec));
            at += length + frame;
        }
        s["size"] = at - s["offset"].get<int64_t>();
        s["records"] = std::move(records);
        sections.push_back(std::move(s));
    }
    o["size"] = at - base;
    o["sections"] = std::move(sections);
    return o;
}

namespace {

FieldJson* findNamed(FieldJson& fields, const std::string& name) {
    for (FieldJson& f : fields) {
        if (f["name"] == name) return &f;
        if (f.contains("fields"))
            if (FieldJson* inner = findNamed(f["fields"], name)) return inner;
    }
    return nullptr;
}

}  // namespace

FieldJson saveLayoutJson(const SaveFile& save, const FieldJsonStyle& style) {
    SilentDiagnostics quiet;
    const std::vector<Field> fields = saveLayout(save, quiet);
    FieldJson o = FieldJson::object();
    int64_t size = 0;
    for (const Field& f : fields) size += f.size;
    o["size"] = size;
    o["version"] = save.version().text();
    o["edition"] = editionName(save.edition());
    // The save's own fields name a rule by the rules the save plays by (its own or the default
    // ones), a player by its civilization.
    FieldJsonStyle saveStyle = style;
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
    o["fields"] = fieldsJson(fields, 0, saveStyle);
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

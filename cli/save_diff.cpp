// vorn-cli diff on saved games: the layouts of the two saves (every field the save's io() walks)
// compared part by part, so every byte that differs shows as a field that differs.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/save_edit.h"
#include "core/diagnostics.h"
#include "savegame/save_file.h"
#include "savegame/save_layout.h"

namespace vorn::cli {

namespace {

// "UNIT[3]" -> {"UNIT", 3}; a name without an index -> {name, -1}.
std::pair<std::string, int64_t> splitIndex(const std::string& name) {
    const size_t open = name.rfind('[');
    if (open == std::string::npos || name.back() != ']' || name.find('.') != std::string::npos) return {name, -1};
    return {name.substr(0, open), std::stoll(name.substr(open + 1))};
}

// The fields under a record with their paths made relative to it ("UNIT[3].X" -> "X"), so that
// records are compared field by field whatever their index. A record's own section (a unit's UNIT)
// is no level of its own: its fields are the record's.
std::vector<Field> relative(const Field& record, const std::string& tag) {
    std::vector<Field> fields = record.children;
    if (!fields.empty() && fields.front().kind == FieldKind::Record &&
        fields.front().name == record.name + "." + tag) {
        std::vector<Field> own = std::move(fields.front().children);
        fields.erase(fields.begin());
        fields.insert(fields.begin(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    auto strip = [](auto& self, std::vector<Field>& level, const std::string& prefix) -> void {
        for (Field& f : level) {
            if (f.name.starts_with(prefix + "."))
                f.name.erase(0, prefix.size() + 1);
            else if (f.name.starts_with(prefix + "["))
                f.name.erase(0, prefix.size());
            self(self, f.children, prefix);
        }
    };
    strip(strip, fields, record.name + "." + tag);
    strip(strip, fields, record.name);
    return fields;
}

void appendBytes(const Field& f, std::vector<uint8_t>& out) {
    if (f.isLeaf()) {
        const std::vector<uint8_t> b = f.bytes();
        out.insert(out.end(), b.begin(), b.end());
        return;
    }
    for (const Field& c : f.children) appendBytes(c, out);
}

// What a user calls a record of the save: a player's civilization, a city's name.
std::string recordName(const SaveFile& save, const std::string& tag, int64_t index, const std::vector<Field>& fields) {
    if (tag == "LEAD") {
        const SAVE_Player* player = save.Player(int32_t(index));
        return player && player->used() ? player->GetName(0) : std::string();
    }
    for (const Field* f : leafFields(fields)) {
        const std::string_view n = f->name;
        if (f->kind == FieldKind::Text && (n == "Name" || n.ends_with(".Name")))
            if (std::string t = f->text(); !t.empty()) return t;
    }
    return {};
}

edit::ComparedRecord compared(const SaveFile& save, const std::string& tag, int64_t index, const Field& record) {
    edit::ComparedRecord r;
    std::vector<Field> fields = relative(record, tag);
    r.name = recordName(save, tag, index, fields);
    appendBytes(record, r.bytes);
    r.fields = [fields = std::move(fields)] { return fields; };
    return r;
}

bool isRecordList(const Field& f) {
    return f.kind == FieldKind::List && !f.children.empty() &&
           std::all_of(f.children.begin(), f.children.end(), [](const Field& c) { return c.kind == FieldKind::Record; });
}

// The parts of a save in file order: a list of records (UNIT, CITY, TILE, ...), records that come one
// after the other under one tag (LEAD[0] to LEAD[31], WRLD[0] ...), or a part of its own (GAME, CNSL).
struct Part {
    std::vector<const Field*> records;  // a list's entries or the indexed records
    const Field* single = nullptr;
};
std::map<std::string, Part> partsOf(const std::vector<Field>& layout, std::vector<std::string>& order) {
    std::map<std::string, Part> parts;
    for (const Field& f : layout) {
        const auto [tag, index] = splitIndex(f.name);
        Part& p = parts[tag];
        if (p.records.empty() && !p.single) order.push_back(tag);
        if (index >= 0 && f.kind == FieldKind::Record)
            p.records.push_back(&f);
        else if (isRecordList(f))
            for (const Field& c : f.children) p.records.push_back(&c);
        else
            p.single = &f;
    }
    return parts;
}

}  // namespace

std::vector<edit::Difference> compareSaves(const SaveFile& a, const SaveFile& b, const CodePage& cp) {
    SilentDiagnostics quiet;
    const std::vector<Field> la = saveLayout(a, quiet);
    const std::vector<Field> lb = saveLayout(b, quiet);
    std::vector<std::string> order;
    const std::map<std::string, Part> pa = partsOf(la, order), pb = partsOf(lb, order);

    std::vector<edit::Difference> out;
    std::map<std::string, bool> done;
    for (const std::string& tag : order) {
        if (std::exchange(done[tag], true)) continue;
        const auto ia = pa.find(tag), ib = pb.find(tag);
        if (tag == "rules") {
            // The save's own rules, named apart from the save's LEAD, CITY and UNIT.
            for (edit::Difference d : edit::compareScenarios(a.BICRules(), b.BICRules())) {
                d.section = "rules." + d.section;
                out.push_back(std::move(d));
            }
        }
        if (ia == pa.end() || ib == pb.end()) {
            edit::Difference d;
            d.kind = ia == pa.end() ? edit::Difference::Kind::Added : edit::Difference::Kind::Removed;
            d.section = tag;
            out.push_back(std::move(d));
            continue;
        }
        const Part &x = ia->second, &y = ib->second;
        if (x.single && y.single) {
            const std::vector<Field> fx = x.single->isLeaf() ? std::vector<Field>{*x.single} : relative(*x.single, tag);
            const std::vector<Field> fy = y.single->isLeaf() ? std::vector<Field>{*y.single} : relative(*y.single, tag);
            edit::compareFields(tag, -1, "", fx, fy, out);
        }
        std::vector<edit::ComparedRecord> rx, ry;
        for (const Field* r : x.records) rx.push_back(compared(a, tag, int64_t(rx.size()), *r));
        for (const Field* r : y.records) ry.push_back(compared(b, tag, int64_t(ry.size()), *r));
        if (!rx.empty() || !ry.empty()) edit::compareRecords(tag, rx, ry, out);
    }
    // Names and texts as the user reads them.
    for (edit::Difference& d : out) {
        d.name = cp.toUtf8(d.name);
        if (d.text) {
            d.oldValue = cp.toUtf8(d.oldValue);
            d.newValue = cp.toUtf8(d.newValue);
        }
    }
    return out;
}

}  // namespace vorn::cli

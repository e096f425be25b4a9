// vorn-cli diff on saved games: the two generated JSON trees of the saves compared leaf by leaf. The
// dump walks every field of a save, so every byte that differs shows as a field that differs.
#include <string>
#include <variant>
#include <vector>

#include "cli/json_fields.h"
#include "cli/save_edit.h"

namespace vorn::cli {

namespace {

using Step = std::variant<std::string, size_t>;  // a member or an entry
using Path = std::vector<Step>;

const std::string* key(const Path& p, size_t i) { return i < p.size() ? std::get_if<std::string>(&p[i]) : nullptr; }
bool keyIs(const Path& p, size_t i, std::string_view k) {
    const std::string* s = key(p, i);
    return s && *s == k;
}
bool isIndex(const Path& p, size_t i) { return i < p.size() && std::holds_alternative<size_t>(p[i]); }

// Where a JSON path lies in the save: the section, the record of it (-1 for none) and the steps of
// the path that name the field.
struct Place {
    std::string section;
    int64_t record = -1;
    size_t fieldFrom = 0;  // the steps from here on are the field
};

Place placeOf(const Path& p) {
    auto indexed = [&](std::string section, size_t at) {
        if (isIndex(p, at)) return Place{std::move(section), int64_t(std::get<size_t>(p[at])), at + 1};
        return Place{std::move(section), -1, at};
    };
    if (keyIs(p, 0, "tail") && keyIs(p, 1, "players")) return indexed("LEAD", 2);
    if (keyIs(p, 0, "tail") && keyIs(p, 1, "rest") && key(p, 2)) return indexed(*key(p, 2), 3);
    if (keyIs(p, 0, "map") && keyIs(p, 1, "Tiles")) return indexed("TILE", 2);
    if (keyIs(p, 0, "map") && keyIs(p, 1, "Continents")) return indexed("CONT", 2);
    if (keyIs(p, 0, "map")) return {"WRLD", -1, 1};
    if (keyIs(p, 0, "rules") && keyIs(p, 1, "scenario") && keyIs(p, 2, "sections") && key(p, 3)) {
        // A section of the save's own rules, named apart from the save's own LEAD, CITY and UNIT.
        const std::string section = "rules." + *key(p, 3);
        if (keyIs(p, 4, "records")) return indexed(section, 5);
        return {section, -1, 4};
    }
    if (keyIs(p, 0, "rules")) return {"BIC ", -1, keyIs(p, 1, "scenario") ? size_t(2) : size_t(1)};
    if (keyIs(p, 0, "block1") && key(p, 1)) return {*key(p, 1), -1, 2};
    if (keyIs(p, 0, "version") || keyIs(p, 0, "edition")) return {"header", -1, 0};
    if (key(p, 0)) return {*key(p, 0), -1, 1};
    return {"?", -1, 0};
}

// Whether the array at `p` is the list of a section's records: entries there are records added or
// removed, elsewhere entries of a field.
bool isRecordList(const Path& p) {
    const Place place = placeOf(p);
    return place.fieldFrom == p.size() && place.record < 0 && p.size() >= 2 && place.section != "WRLD" &&
           place.section != "header" && !keyIs(p, 0, "block1");
}

std::string fieldText(const Path& p, size_t from) {
    std::string text;
    for (size_t i = from; i < p.size(); ++i) {
        if (const std::string* k = std::get_if<std::string>(&p[i]))
            text += (text.empty() ? "" : ".") + *k;
        else
            text += "[" + std::to_string(std::get<size_t>(p[i])) + "]";
    }
    return text;
}

std::string leafText(const Json& j) {
    if (j.is_string()) return j.get<std::string>();
    return j.dump();
}

class JsonComparer {
public:
    JsonComparer(const SaveFile& a, const SaveFile& b, const Json& ja, const Json& jb, const CodePage& cp)
        : a_(a), b_(b), ja_(ja), jb_(jb), cp_(cp) {}

    std::vector<edit::Difference> run() {
        Path p;
        compare(ja_, jb_, p);
        return std::move(out_);
    }

private:
    void compare(const Json& x, const Json& y, Path& p) {
        if (x.is_object() && y.is_object()) {
            for (auto it = x.begin(); it != x.end(); ++it) {
                p.emplace_back(it.key());
                const auto other = y.find(it.key());
                if (other == y.end())
                    onlyOn(it.value(), p, true);
                else
                    compare(it.value(), *other, p);
                p.pop_back();
            }
            for (auto it = y.begin(); it != y.end(); ++it) {
                if (x.contains(it.key())) continue;
                p.emplace_back(it.key());
                onlyOn(it.value(), p, false);
                p.pop_back();
            }
            return;
        }
        if (x.is_array() && y.is_array()) {
            const bool records = isRecordList(p);
            const size_t common = std::min(x.size(), y.size());
            for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
                p.emplace_back(i);
                if (i < common)
                    compare(x[i], y[i], p);
                else if (records)
                    record(i < x.size() ? edit::Difference::Kind::Removed : edit::Difference::Kind::Added, p);
                else
                    onlyOn(i < x.size() ? x[i] : y[i], p, i < x.size());
                p.pop_back();
            }
            return;
        }
        if (x == y) return;
        if (x.is_structured() || y.is_structured()) {
            // A text that did not convert on one side only is an object there: compare what is shown.
            changed(p, x.is_structured() ? x.dump() : leafText(x), y.is_structured() ? y.dump() : leafText(y),
                    x.is_string() || y.is_string());
            return;
        }
        changed(p, leafText(x), leafText(y), x.is_string() && y.is_string());
    }

    // A member or entry that one side has and the other does not: each leaf of it changes from or to "".
    void onlyOn(const Json& v, Path& p, bool onA) {
        if (v.is_structured()) {
            size_t i = 0;
            for (auto it = v.begin(); it != v.end(); ++it, ++i) {
                if (v.is_object())
                    p.emplace_back(it.key());
                else
                    p.emplace_back(i);
                onlyOn(*it, p, onA);
                p.pop_back();
            }
            return;
        }
        changed(p, onA ? leafText(v) : "", onA ? "" : leafText(v), v.is_string());
    }

    void changed(const Path& p, std::string oldValue, std::string newValue, bool text) {
        const Place place = placeOf(p);
        edit::Difference d;
        d.kind = edit::Difference::Kind::Changed;
        d.section = place.section;
        d.record = place.record;
        d.name = recordName(place, p, jb_);
        if (d.name.empty()) d.name = recordName(place, p, ja_);
        d.field = fieldText(p, place.fieldFrom);
        if (d.field.empty()) d.field = place.section;
        // A password is not shown, as in the dump: only that it changed.
        if (!p.empty() && (keyIs(p, p.size() - 1, "Password") || keyIs(p, p.size() - 2, "Password"))) {
            if (!oldValue.empty()) oldValue = "********";
            if (!newValue.empty()) newValue = "********";
        }
        d.oldValue = std::move(oldValue);
        d.newValue = std::move(newValue);
        d.text = text;
        out_.push_back(std::move(d));
    }

    void record(edit::Difference::Kind kind, const Path& p) {
        const Place place = placeOf(p);
        edit::Difference d;
        d.kind = kind;
        d.section = place.section;
        d.record = place.record;
        d.name = recordName(place, p, kind == edit::Difference::Kind::Added ? jb_ : ja_);
        out_.push_back(std::move(d));
    }

    // What the user calls the record: a player's civilization, a city's name, a rules record's name.
    std::string recordName(const Place& place, const Path& p, const Json& root) const {
        if (place.record < 0) return {};
        if (place.section == "LEAD") {
            const SaveFile& save = &root == &jb_ ? b_ : a_;
            const SAVE_Player* player = save.Player(int32_t(place.record));
            return player && player->used() ? cp_.toUtf8(player->GetName(0)) : std::string();
        }
        const Json* r = &root;
        for (size_t i = 0; i < place.fieldFrom && r; ++i) {
            if (const std::string* k = std::get_if<std::string>(&p[i])) {
                r = r->is_object() && r->contains(*k) ? &(*r)[*k] : nullptr;
            } else {
                const size_t n = std::get<size_t>(p[i]);
                r = r->is_array() && n < r->size() ? &(*r)[n] : nullptr;
            }
        }
        if (!r || !r->is_object()) return {};
        const Json* name = nullptr;
        if (place.section == "CITY" && r->contains("CITY5")) r = &(*r)["CITY5"];
        if (r->contains("Name")) name = &(*r)["Name"];
        if (!name) return {};
        if (name->is_string()) return name->get<std::string>();
        if (name->is_object() && name->contains("text") && (*name)["text"].is_string()) return (*name)["text"].get<std::string>();
        return {};
    }

    const SaveFile& a_;
    const SaveFile& b_;
    const Json& ja_;
    const Json& jb_;
    const CodePage& cp_;
    std::vector<edit::Difference> out_;
};

}  // namespace

std::vector<edit::Difference> compareSaves(const SaveFile& a, const SaveFile& b, const CodePage& cp) {
    DumpCodePage texts(cp);
    const Json ja = saveJson(a);
    const Json jb = saveJson(b);
    return JsonComparer(a, b, ja, jb, cp).run();
}

}  // namespace vorn::cli

/*
 * Helpers behind the save editor's windows: they word the message of a refused save, check that
 * the fields a page's controls bind to exist in the loaded save, read the ';'-separated items of a
 * control's tag, build the history chart's per-player series, and parse the filter's numeric
 * criteria and tri-state flag boxes. The tag helpers share forEachItem, which splits on ';' and
 * drops empty items, and equalNoCase, so items match in any case. unresolvedBindings finds fields
 * through fieldNamed, which walks a record's whole field tree. No state is kept between calls.
 */
#include "tools/saveeditor/sge_window_support.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

#include "core/platform.h"
#include "edit/save_document.h"
#include "savegame/save_file.h"
#include "savegame/save_sections_late.h"
#include "scenario/scenario_fields.h"

namespace vorn::sge {

namespace {

// Sizes are compared first, so std::equal never reads past the end of b; each char goes through
// unsigned char because toupper of a negative char is undefined.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The loop runs while at <= size, so a final item without a trailing ';' is still visited;
// ";Filter=1;" yields only "Filter=1", since the empty items before and after it are skipped.
template <class Visit>
void forEachItem(std::string_view tag, Visit&& visit) {
    size_t at = 0;
    while (at <= tag.size()) {
        const size_t end = std::min(tag.find(';', at), tag.size());
        const std::string_view item = tag.substr(at, end - at);
        if (!item.empty()) visit(item);
        at = end + 1;
    }
}

}  // namespace

std::string refusalText(const std::filesystem::path& file, const std::string& reason) {
    const std::string name = platform::utf8Of(file);
    // rfind(name, 0) == 0 tests whether the reason starts with the file name: "a.sav: bad header"
    // for a.sav is returned as it is, "bad header" becomes "a.sav: bad header".
    if (reason.rfind(name, 0) == 0) return reason;
    return name + ": " + reason;
}

// An exact path anywhere in the tree wins. A suffix match needs a '.' just before it, so
// "FoundYear" matches "CITY1.FoundYear" but not "CITY1.XFoundYear"; two such matches give nullptr.
const Field* fieldNamed(const std::vector<Field>& fields, std::string_view name) {
    const Field* exact = nullptr;
    std::vector<const Field*> endings;
    const std::function<void(const std::vector<Field>&)> walk = [&](const std::vector<Field>& level) {
        for (const Field& f : level) {
            if (f.name == name) exact = &f;
            if (f.name.size() > name.size() && f.name.ends_with(name) && f.name[f.name.size() - name.size() - 1] == '.')
                endings.push_back(&f);
            walk(f.children);
        }
    };
    walk(fields);
    if (exact) return exact;
    return endings.size() == 1 ? endings.front() : nullptr;
}

// A save record tag is read from one sample record, a rules section tag from record 0 of the
// save's own rules. A tag of neither kind, or a throw while reading, leaves the field list empty,
// so that binding is reported as missing.
std::vector<FieldBinding> unresolvedBindings(SaveFile& save, const std::vector<FieldBinding>& bindings) {
    std::vector<FieldBinding> missing;
    for (const FieldBinding& b : bindings) {
        std::vector<Field> fields;
        try {
            if (edit::isSaveRecordTag(b.tag)) {
                // Slot 0 of the players is the barbarians'; every save has slot 1 in use.
                fields = edit::saveRecordFields(save, {b.tag, b.tag == "LEAD" ? 1 : 0});
            } else if (const auto id = sectionIdOfTag(b.tag)) {
                fields = scenarioRecordFields(save.BICRules(), *id, 0);
            }
        } catch (const std::exception&) {
        }
        if (!fieldNamed(fields, b.field)) missing.push_back(b);
    }
    return missing;
}

bool tagHasItem(std::string_view tag, std::string_view item) {
    bool found = false;
    forEachItem(tag, [&](std::string_view i) { found = found || equalNoCase(i, item); });
    return found;
}

// The item must be longer than prefix and suffix together, so an empty middle is skipped. The
// middle keeps its case: "bic::prto=embeded" gives "prto".
std::vector<std::string> embeddedRuleTags(std::string_view tag) {
    std::vector<std::string> tags;
    constexpr std::string_view prefix = "BIC::";
    constexpr std::string_view suffix = "=EMBEDED";
    forEachItem(tag, [&](std::string_view i) {
        if (i.size() > prefix.size() + suffix.size() && equalNoCase(i.substr(0, prefix.size()), prefix) &&
            equalNoCase(i.substr(i.size() - suffix.size()), suffix))
            tags.emplace_back(i.substr(prefix.size(), i.size() - prefix.size() - suffix.size()));
    });
    return tags;
}

bool hasOwnRulesSection(const SaveFile& save, std::string_view tag) {
    std::string upper(tag);
    // Uppercased because embeddedRuleTags hands back the tag in the case it was typed.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto id = sectionIdOfTag(upper);
    if (!id) return false;
    const BicSection* s = save.BICRules().section(*id);
    return s && s->isValid();
}

// The map keyed by slot yields the slot order. Each turn adds a point for every index present in
// both LeadID and the mode's list: a Score turn with LeadID {1,3} and Score {10,20} adds 10 to
// slot 1 and 20 to slot 3.
std::vector<HistographSeries> histographSeries(const SAVE_Histograph& histograph, HistographMode mode) {
    std::map<int32_t, HistographSeries> bySlot;
    for (const SAVE_Histograph_Turn& turn : histograph.Turns) {
        const auto& values = mode == HistographMode::Score   ? turn.Score
                             : mode == HistographMode::Power ? turn.Power
                                                             : turn.Culture;
        for (size_t i = 0; i < turn.LeadID.size() && i < values.size(); ++i) {
            const int32_t slot = turn.LeadID[i];
            if (slot < 0 || slot > 31) continue;
            HistographSeries& s = bySlot[slot];
            s.slot = slot;
            s.turns.push_back(turn.TurnID);
            s.values.push_back(values[i]);
        }
    }
    std::vector<HistographSeries> out;
    for (auto& [slot, s] : bySlot) out.push_back(std::move(s));
    return out;
}

std::optional<std::vector<int32_t>> acceptedValues(std::string_view text) {
    std::vector<int32_t> values;
    size_t at = 0;
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
    // Runs of separators are skipped one by one; from_chars must consume the whole item, so "4x"
    // or a number beyond int32 range makes the text rejected. "2, 4 6,4" gives {2,4,6}.
    while (at < text.size()) {
        if (separator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !separator(text[end])) ++end;
        int32_t v = 0;
        const char* first = text.data() + at;
        const char* last = text.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || ptr != last) return std::nullopt;
        values.push_back(v);
        at = end;
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

FlagChoice flagChoice(const std::vector<int>& states) {
    FlagChoice c;
    for (size_t bit = 0; bit < states.size() && bit < 32; ++bit) {
        // The shift is done on uint32_t so bit 31 does not overflow a signed int. Any state other
        // than 1 or 0 leaves the bit in neither mask: {1,-1,0} gives set 1 and clear 4.
        const auto mask = static_cast<int32_t>(uint32_t(1) << bit);
        if (states[bit] == 1) c.set |= mask;
        if (states[bit] == 0) c.clear |= mask;
    }
    return c;
}

}  // namespace vorn::sge

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class SaveFile;
class SAVE_Histograph;
struct Field;

namespace sge {

// The message of a save that is refused: the file, then the reason, as the command line's `info`
// says it. Reasons of the format reader begin with the file already; it is not named twice.
std::string refusalText(const std::filesystem::path& file, const std::string& reason);

// A control of a page bound to a field of the save: the record's tag ("UNIT", "CITY", "LEAD", or a
// section of the save's own rules such as "PRTO") and the field's path in that record, as `dump`
// and `edit --set` name it ("Damage", "CITY1.FoundYear"), or its last part when that is unique.
struct FieldBinding {
    std::string control;
    std::string tag;
    std::string field;
};
// The field a name means in a record's field tree: its full path, else the one field whose path
// ends in "." + name; nullptr when none or several.
const Field* fieldNamed(const std::vector<Field>& fields, std::string_view name);
// The bindings whose field the save's records (the first used one of each kind) do not have: a
// renamed field shows here rather than as an edit that does nothing.
std::vector<FieldBinding> unresolvedBindings(SaveFile& save, const std::vector<FieldBinding>& bindings);

// What the items of a control's tag make of it in the editor's present mode:
//   ";Filter=0;"  enabled only outside filter mode    ";Batch=0;"  enabled only outside batch mode
//   ";Filter=-1;" shown only outside filter mode      ";Batch=-1;" shown only outside batch mode
//   ";Filter=1;"  shown only in filter mode           ";Batch=1;"  shown only in batch mode
//   "BIC::PRTO=EMBEDED"  shown only when the save carries its own, valid PRTO section
// Items are compared with ";" added in front and behind, in any case.
struct ModeState {
    bool filter = false;
    bool batch = false;
};
struct TagEffect {
    bool visible = true;
    bool enabled = true;
    // Whether the tag says anything about showing the control (else its visibility is left alone:
    // a page of a tab strip is shown by the strip).
    bool decidesVisibility = false;
};
// `embedded(tag)` says whether the save has its own valid rules section of that tag.
template <class Embedded>
TagEffect tagEffect(std::string_view tag, ModeState mode, Embedded&& embedded);

// The rules section tags ("PRTO") a tag ties its control to through "BIC::<tag>=EMBEDED".
std::vector<std::string> embeddedRuleTags(std::string_view tag);
bool tagHasItem(std::string_view tag, std::string_view item);

// Whether the save's own rules (the embedded scenario) hold a valid section with this tag.
bool hasOwnRulesSection(const SaveFile& save, std::string_view tag);

// The values a numeric criterion of the filter accepts, typed as whole numbers separated by commas
// or blanks ("3", "2, 4 6"): sorted, each once; blank text accepts any value (an empty list).
// nullopt when an item is no number of a Long.
std::optional<std::vector<int32_t>> acceptedValues(std::string_view text);

// Flags1 bits of a row of tri-state boxes: a ticked box sets its bit, an unticked one clears it, a
// greyed one leaves it. `states` holds 1, 0 or -1 (greyed) for bits 0, 1, ...
struct FlagChoice {
    int32_t set = 0;
    int32_t clear = 0;
};
FlagChoice flagChoice(const std::vector<int>& states);

// What the history chart draws of each player.
enum class HistographMode { Score, Power, Culture };

struct HistographSeries {
    int32_t slot = 0;
    std::vector<int32_t> turns;   // TurnID of each point
    std::vector<int32_t> values;  // the mode's value at that turn
};

// One series per player slot (0 to 31) that has entries, in slot order; entries of a slot outside
// 0 to 31 are left out.
std::vector<HistographSeries> histographSeries(const SAVE_Histograph& histograph, HistographMode mode);

}  // namespace sge
}  // namespace vorn

template <class Embedded>
vorn::sge::TagEffect vorn::sge::tagEffect(std::string_view tag, ModeState mode, Embedded&& embedded) {
    TagEffect e;
    for (const char* item : {"Filter=-1", "Filter=1", "Batch=-1", "Batch=1"})
        if (tagHasItem(tag, item)) e.decidesVisibility = true;
    if (tagHasItem(tag, "Filter=0") && mode.filter) e.enabled = false;
    if (tagHasItem(tag, "Filter=-1") && mode.filter) e.visible = false;
    if (tagHasItem(tag, "Filter=1") && !mode.filter) e.visible = false;
    if (tagHasItem(tag, "Batch=0") && mode.batch) e.enabled = false;
    if (tagHasItem(tag, "Batch=-1") && mode.batch) e.visible = false;
    if (tagHasItem(tag, "Batch=1") && !mode.batch) e.visible = false;
    for (const std::string& section : embeddedRuleTags(tag)) {
        e.decidesVisibility = true;
        if (!embedded(section)) e.visible = false;
    }
    return e;
}

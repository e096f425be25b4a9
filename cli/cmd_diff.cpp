// vorn-cli diff A B: what differs between two scenarios or two saved games, field by field.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/save_edit.h"
#include "cli/text_options.h"
#include "edit/compare.h"

namespace vorn::cli {
namespace {

// Compares two documents of one kind and reports their differences as text lines or as JSON, with
// the exit status set from the outcome. runDiff opens both files through openDocument and refuses
// a pair where one is a saved game and the other a scenario. It then gets the list of differences
// and an identical flag from compareDocuments. The printing helpers share one way of labelling a
// record, and they convert texts from the code page only for scenarios. setupDiff registers the
// subcommand and keeps its option storage in shared pointers that the callback captures.
constexpr const char* kDiffHelp =
    R"(Lists what B changes against A, one line each:
  TECH[12] "Bronze Working" Cost: 40 -> 50
  added PRTO[60] "Trireme"           (index in B)
  removed BLDG[3] "Temple"           (index in A)
  added section CITY
Records are paired by position; where a section's count differs, named records are paired by
name, so a record put in or taken out in the middle shows as that. A text that looks the same on
both sides but differs in the bytes the file keeps after it shows as hex of all its bytes.
Byte-identical files print "identical".
Saved games (compressed ones too) are compared as they read, field by field: the players as LEAD,
the units, cities and later sections by their tags, the map's tiles as TILE, the save's own rules
as rules.TAG; a record's name follows its index where it has one.
  LEAD[1] "England" Gold1: 930 -> 500
  UNIT[100] Damage: 0 -> 2
  TILE[17] Part1.Resource: -1 -> 3
A password shows only that it changed. In texts, line breaks and other control characters show as
\n, \r, \t and \xNN (--json keeps them as they are).
--json: {"a": A, "b": B, "identical": BOOL, "differences": [{"change": "changed" | "added" |
"removed", "section", "record" (absent for a section), "name", "field", "old", "new"}]}
Exit status: 0 no difference, 1 differences, 2 a file does not read or the two are not of one kind.)";

using Json = nlohmann::ordered_json;

// Gives the word that both the text and the JSON output use for each kind; "?" is returned only
// for a value outside the three enumerators.
const char* changeName(edit::Difference::Kind k) {
    switch (k) {
        case edit::Difference::Kind::Changed: return "changed";
        case edit::Difference::Kind::Added: return "added";
        case edit::Difference::Kind::Removed: return "removed";
    }
    return "?";
}

// Texts of a scenario's differences are in its code page; those of a save's are UTF-8 already (no
// code page: `cp` is null).
std::string shown(const std::string& v, const CodePage* cp) { return cp ? cp->toUtf8(v) : v; }

// A text value is quoted after oneLineText makes its control characters visible, as in "Temple".
// Any other value passes through as the comparison gave it, so a Cost of 40 prints as 40.
std::string value(const edit::Difference& d, const std::string& v, const CodePage* cp) {
    return d.text ? "\"" + edit::oneLineText(shown(v, cp)) + "\"" : v;
}

// Builds the label that starts each line. A whole section (record below 0) gets its tag alone; a
// record gets TAG[index], then its name in quotes if it has one, as in TECH[12] "Bronze Working".
std::string recordLabel(const edit::Difference& d, const CodePage* cp) {
    std::string text = d.section;
    if (d.record >= 0) text += "[" + std::to_string(d.record) + "]";
    if (!d.name.empty()) text += " \"" + shown(d.name, cp) + "\"";
    return text;
}

// An added or removed entry prints as its change word and its label, with "section" inserted when
// no record index is set. A changed entry prints the field, then the old and new values joined by
// an arrow.
void printText(const std::vector<edit::Difference>& diffs, const CodePage* cp) {
    for (const edit::Difference& d : diffs) {
        if (d.kind != edit::Difference::Kind::Changed) {
            std::cout << changeName(d.kind) << (d.record < 0 ? " section " : " ") << recordLabel(d, cp) << '\n';
            continue;
        }
        std::cout << recordLabel(d, cp) << ' ' << d.field << ": " << value(d, d.oldValue, cp) << " -> " << value(d, d.newValue, cp)
                  << '\n';
    }
}

// Unlike the text form, texts are not flattened to one line here. The record, name, field, old and
// new keys are left out where they do not apply, so a reader must check whether each one is
// present.
Json toJson(const std::string& a, const std::string& b, bool identical, const std::vector<edit::Difference>& diffs,
            const CodePage* cp) {
    Json list = Json::array();
    for (const edit::Difference& d : diffs) {
        Json o = {{"change", changeName(d.kind)}, {"section", d.section}};
        if (d.record >= 0) o["record"] = d.record;
        if (!d.name.empty()) o["name"] = shown(d.name, cp);
        if (d.kind == edit::Difference::Kind::Changed) {
            o["field"] = d.field;
            o["old"] = d.text ? shown(d.oldValue, cp) : d.oldValue;
            o["new"] = d.text ? shown(d.newValue, cp) : d.newValue;
        }
        list.push_back(std::move(o));
    }
    return {{"a", a}, {"b", b}, {"identical", identical}, {"differences", std::move(list)}};
}

// Each failure before or during the comparison sets kExitBadInput; a comparison that throws is
// reported against A. After a successful run the status changes only when the files differ, and
// then it becomes kExitFinding.
void runDiff(const std::string& a, const std::string& b, const std::string& rulesDir, bool json, const CodePage& cp) {
    std::string error;
    auto da = openDocument(a, rulesDir, error);
    if (!da) {
        reportFailure(a, error);
        exitCode() = kExitBadInput;
        return;
    }
    auto db = openDocument(b, rulesDir, error);
    if (!db) {
        reportFailure(b, error);
        exitCode() = kExitBadInput;
        return;
    }
    if (da->isSave() != db->isSave()) {
        reportFailure(b, std::string("is a ") + (db->isSave() ? "saved game" : "scenario") + ", " + a + " is not");
        exitCode() = kExitBadInput;
        return;
    }
    std::vector<edit::Difference> diffs;
    bool identical = false;
    try {
        diffs = compareDocuments(*da, *db, cp, identical);
    } catch (const std::exception& e) {
        reportFailure(a, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    // The differences of a save already hold UTF-8, so a null code page makes shown pass their
    // texts through unchanged.
    const CodePage* texts = da->isSave() ? nullptr : &cp;
    if (json)
        std::cout << toJson(a, b, identical, diffs, texts).dump(2) << '\n';
    else if (identical)
        std::cout << "identical\n";
    else
        printText(diffs, texts);
    if (!identical) exitCode() = kExitFinding;
}

// The parser fills the option values after setupDiff returns, so they live in shared pointers that
// the callback captures. The code page option is read only when the callback runs.
void setupDiff(CLI::App& app) {
    auto* cmd = app.add_subcommand("diff", "Show what differs between two scenarios or two saved games, field by field");
    cmd->footer(kDiffHelp);
    auto a = std::make_shared<std::string>();
    auto b = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("A", *a, "the first file")->required();
    cmd->add_option("B", *b, "the second file, of the same kind")->required();
    cmd->add_option("--rules-dir", *rulesDir, "saved games: folder of the default rules files (default: the game's folders)");
    cmd->add_flag("--json", *json, "the differences as JSON");
    auto text = addCodePageOption(cmd);
    cmd->callback([a, b, rulesDir, json, text] { runDiff(*a, *b, *rulesDir, *json, text->page()); });
}

}  // namespace

VORN_CLI_COMMAND(35, setupDiff);

}  // namespace vorn::cli

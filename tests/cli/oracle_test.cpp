// Every operation of the command line on the real files: what it writes reads again and writes back
// byte for byte, checks clean, and differs from its input in what the operation is about and in
// nothing else; an operation that would change nothing says so and writes nothing.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "ops/diplomacy/cdd_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn::oracle {
namespace {

namespace fs = std::filesystem;

using Json = nlohmann::json;
using test::CliResult;
using test::quote;
using test::vornCli;

// One operation checked by the Oracle test; its name is also the test's suffix and what PrintTo
// shows. A row with an empty input is only read again and checked, with no diff. A row with empty
// meant and a non-empty input would fail: diff must report at least one difference, and none could
// match.
struct Row {
    std::string name;
    std::string input;               // under testdata: the file the result is compared with; empty: none
    std::vector<std::string> setup;  // commands run first
    std::string command;             // the operation, writing {OUT}
    // Patterns are full std::regex_match matches against the strings differences() builds, so
    // "TECH[12].Cost" matches R"(TECH\[12\]\.Cost)" but not R"(TECH\[1\])".
    std::vector<std::string> meant;  // each difference matches one of these, and each matches one
    // When set, only the refusal is checked: exit 2, "change nothing" or "changes nothing" on
    // stderr, and no OUT. Meant is ignored.
    bool changesNothing = false;     // refused with "changes nothing"
};

// {TD} testdata, {TMP} the row's folder, {IN} the input, {OUT} the result, {RD} the default rules'
// folder option; arguments between | are quoted.
std::string expand(std::string text, const fs::path& testdata, const fs::path& tmp, const fs::path& in,
                   const fs::path& out) {
    // Placeholders are replaced before the quoting pass. {RD} carries its own | marks, so its
    // folder is quoted like any other |-marked argument.
    const std::map<std::string, std::string> values = {
        {"{TD}", testdata.string()},
        {"{TMP}", tmp.string()},
        {"{IN}", in.string()},
        {"{OUT}", out.string()},
        {"{RD}", "--rules-dir |" + (testdata / "rules").string() + "|"}};
    // Each key is searched from the start of the text again, so every occurrence is replaced, not
    // just the first.
    for (const auto& [key, value] : values)
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    // "a b|c d|e" -> the words a and b, then 'c d', then e.
    std::string command;
    // Every | toggles quoting. The text before the first | is plain, the text between the first
    // and second | is quoted, and so on.
    bool quoted = false;
    std::string word;
    // The appended | flushes the last word. With an odd count of | in the text, that last word is
    // quoted too.
    for (const char c : text + "|") {
        if (c != '|') {
            word += c;
            continue;
        }
        // Example: "edit |a b| --out" gives "edit ", then quote("a b"), then " --out"; empty words
        // between adjacent | add only quote("").
        command += quoted ? quote(word) : word;
        word.clear();
        quoted = !quoted;
    }
    return command;
}

// "TECH[12].Cost", "GreatWonderCity[3]", "added PRTO[124]", "removed section LEAD".
std::vector<std::string> differences(const Json& diff) {
    // Reads the report of `diff --json`. Each entry has a section and a change, and may have a
    // record and, for changes, a field.
    std::vector<std::string> out;
    for (const Json& d : diff["differences"]) {
        std::string path = d["section"];
        if (d.contains("record")) path += "[" + std::to_string(d["record"].get<int64_t>()) + "]";
        // Added or removed entries name no field. {"section":"PRTO","record":124,"change":"added"}
        // gives "added PRTO[124]", and a removed LEAD with no record gives "removed section LEAD".
        if (d["change"] != "changed") {
            out.push_back(d["change"].get<std::string>() + (d.contains("record") ? " " : " section ") + path);
            continue;
        }
        const std::string field = d["field"];
        // A field that is itself an index is joined without a dot: section GreatWonderCity with
        // field "[3]" gives "GreatWonderCity[3]".
        out.push_back(path + (field.starts_with("[") ? "" : ".") + field);
    }
    return out;
}

// What the operation writes: a diplomacy file, a saved game (saves are edited into saves) or a
// scenario.
std::string extensionOf(const Row& row) {
    // Chosen from the command, not the input. export-map and convert-civ2 write .biq, and only
    // edit keeps a save a save.
    if (row.command.starts_with("cdd ")) return ".cdd";
    if (row.command.starts_with("edit ") && (row.input.ends_with(".sav") || row.input.ends_with(".SAV")))
        return ".sav";
    return ".biq";
}

// GoogleTest calls this to print a parameter in failure messages; without it a Row would print as
// raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class Oracle : public ::testing::TestWithParam<Row> {};

// The order is: run setup, run the command, then check in turn that OUT reads back byte for byte,
// checks clean, and differs from the input only where the row means.
TEST_P(Oracle, ResultReadsRoundTripsChecksCleanAndChangesWhatItMeans) {
    const Row& row = GetParam();
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path in = row.input.empty() ? fs::path() : testdata / row.input;
    const std::string extension = extensionOf(row);
    const fs::path out = tmp / ("out" + extension);
    // Written into every row's folder. Only AddUnit names it, as {TMP}/lancer.txt.
    const std::string lancer =
        "name=Oracle Lancer\ncost=40\nattack=4\ndefense=2\nmoves=2\nai-strategies=0\n"
        "animation=none\npedia=none\n";
    test::writeFileBytes(tmp / "lancer.txt", std::vector<uint8_t>(lancer.begin(), lancer.end()));
    // Setup writes the files the command reads, such as starts.cpf or map.pcx in the same folder.
    // A failing setup stops the row before the command runs.
    for (const std::string& setup : row.setup) {
        const CliResult r = vornCli(expand(setup, testdata, tmp.path(), in, out), tmp);
        ASSERT_EQ(r.exit, 0) << setup << ": " << r.err;
    }
    const CliResult r = vornCli(expand(row.command, testdata, tmp.path(), in, out), tmp);
    if (row.changesNothing) {
        EXPECT_EQ(r.exit, 2) << r.out;
        EXPECT_TRUE(test::matches(r.err, "change(s)? nothing")) << r.err;
        // OUT is compared to nothing here: a refusal must leave no file at all, not an empty one.
        EXPECT_FALSE(fs::exists(out));
        return;
    }
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_TRUE(fs::exists(out));

    // Passed to each later command, including for scenario results.
    const std::string rulesDir = " --rules-dir " + quote(testdata / "rules");
    // A diplomacy file is checked in process instead. It must read without error, and writing what
    // was read must give back the same bytes; there is no diff against the input.
    if (extension == ".cdd") {
        diplomacy::DiplomacyData data;
        diplomacy::CddError error;
        RecordingDiagnostics diag;
        const std::vector<uint8_t> bytes = test::readFileBytes(out);
        ASSERT_TRUE(diplomacy::readCdd(bytes, data, error, diag)) << error.detail;
        EXPECT_EQ(diplomacy::writeCdd(data), bytes);
        return;
    }
    const CliResult again = vornCli("roundtrip " + quote(out) + rulesDir, tmp);
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_TRUE(test::matches(again.out, "identical")) << again.out;
    const CliResult check = vornCli("check " + quote(out) + rulesDir, tmp);
    EXPECT_EQ(check.exit, 0) << check.out << check.err;
    // Rows that build a file from nothing stop here, with no input to compare with.
    if (in.empty()) return;

    const CliResult diff = vornCli("diff " + quote(in) + " " + quote(out) + rulesDir + " --json", tmp);
    // The test needs exit 1 from diff here, since an exit of 0 would mean the result equals its
    // input.
    ASSERT_EQ(diff.exit, 1) << diff.out << diff.err;
    // Counts, per pattern, whether any difference matched it, so that a pattern nothing matched
    // also fails the row.
    std::vector<bool> used(row.meant.size(), false);
    for (const std::string& d : differences(Json::parse(diff.out))) {
        bool known = false;
        for (size_t i = 0; i < row.meant.size(); ++i)
            if (std::regex_match(d, std::regex(row.meant[i]))) known = used[i] = true;
        EXPECT_TRUE(known) << "changed beyond the operation: " << d;
    }
    for (size_t i = 0; i < row.meant.size(); ++i) EXPECT_TRUE(used[i]) << "no difference " << row.meant[i];
}

const std::string kRules = "scenarios/Custom Rules Only.biq";
const std::string kDefaultRules = "rules/conquests.biq";
const std::string kMapOnly = "scenarios/Custom Map Only.biq";
const std::string kSave = "saves/unc-test.sav";
// Used as "added section " + kMapSections, so each map section the import adds matches the one
// pattern.
const std::string kMapSections = "(WCHR|WMAP|TILE|CONT|SLOC|CITY|UNIT|CLNY)";
const std::string kRulesSections =
    "(BLDG|CTZN|CULT|DIFF|ERAS|ESPN|EXPR|GOOD|GOVT|RULE|PRTO|RACE|TECH|TFRM|TERR|WSIZ|FLAV)";
// Two quoted arguments, the predecessor's map and its rules, with {TD} expanded later like any
// placeholder.
const std::string kNova = "|{TD}/civ2/maps/NOVA_SMALL.MP| |{TD}/civ2/rules/RULES.TXT|";
// A true last field marks a row that must be refused as changing nothing. Rows whose input is ""
// write a new file and are only read again and checked.
const std::vector<Row> kRows = {
    // Scenario edits.
    {"SetField", kRules, {}, "edit |{IN}| --out |{OUT}| --set |TECH[12].Cost=777|", {R"(TECH\[12\]\.Cost)"}},
    {"SetFieldToItsValue", kRules, {}, "edit |{IN}| --out |{OUT}| --set |TECH[12].Cost=10|", {}, true},
    {"RemoveRecord", kRules, {}, "edit |{IN}| --out |{OUT}| --remove |ESPN[8]|", {R"(removed ESPN\[8\])"}},
    {"SwapRecords",
     kRules,
     {},
     "edit |{IN}| --out |{OUT}| --swap |BLDG[1],BLDG[2]|",
     // The two, and the buildings that name them.
     {R"(BLDG\[[12]\]\..*)", R"(BLDG\[(30|37)\]\.BLDGContinentFree)", R"(BLDG\[75\]\.reqBuilding)"}},
    {"CopyRecord",
     kRules,
     {},
     "edit |{IN}| --out |{OUT}| --copy |PRTO[0]| --name Trireme",
     {R"(added PRTO\[124\])"}},
    {"SwapTwiceChangesNothing",
     kRules,
     {},
     "edit |{IN}| --out |{OUT}| --swap |BLDG[1],BLDG[2]| --swap |BLDG[1],BLDG[2]|",
     {},
     true},
    // Record copies and the unit wizard.
    {"CopyCommand",
     kRules,
     {},
     "copy |{IN}| --out |{OUT}| --record |PRTO[Galley]| --name Trireme",
     {R"(added PRTO\[124\])"}},
    {"AddUnit",
     kDefaultRules,
     {},
     "add-unit |{IN}| --out |{OUT}| --unit |{TMP}/lancer.txt|",
     {R"(added PRTO\[124\])"}},
    // Map operations.
    {"MapExport",
     "scenarios/Custom All.biq",
     {},
     "map export |{IN}| |{OUT}|",
     {"removed section " + kRulesSections, "removed section LEAD"}},
    {"MapImport",
     kDefaultRules,
     {},
     "map import |{IN}| --from |{TD}/" + kMapOnly + "| --out |{OUT}|",
     {"added section " + kMapSections}},
    {"MapImportOfItsOwnMap",
     kMapOnly,
     {},
     "map import |{IN}| --from |{IN}| --out |{OUT}| --rules |{TD}/" + kDefaultRules + "|",
     {},
     true},
    {"MapRemove",
     "scenarios/Custom Rules and Map.biq",
     {},
     "map remove |{IN}| --out |{OUT}|",
     {"removed section " + kMapSections}},
    {"ReadCpf",
     kMapOnly,
     {"map cpf |{TD}/scenarios/Custom Map Only with Units.biq| |{TMP}/starts.cpf|"},
     "map read-cpf |{IN}| |{TMP}/starts.cpf| --out |{OUT}|",
     {R"(TILE\[\d+\]\.C3CBonuses)"}},
    {"ReadCpfOfItsOwnStarts",
     "scenarios/MEM Europe (Small).biq",
     {"map cpf |{IN}| |{TMP}/starts.cpf|"},
     "map read-cpf |{IN}| |{TMP}/starts.cpf| --out |{OUT}|",
     {},
     true},
    // New maps: from the predecessor's maps, from a picture, from a saved game.
    {"ConvertCiv2WithRules",
     kDefaultRules,
     {},
     "convert-civ2 " + kNova + " |{OUT}| --edition conquests --rules |{IN}|",
     {"added section " + kMapSections, R"(VER#\[0\]\.Title)"}},
    {"ImageToMap",
     kDefaultRules,
     {"map2image |{TD}/" + kMapOnly + "| |{TMP}/map.pcx| {RD}"},
     "image2map |{TMP}/map.pcx| |{OUT}| --rules |{IN}|",
     {"added section " + kMapSections, R"(VER#\[0\]\.(Title|Description))"}},
    {"ExportMapOfSave", "", {}, "export-map |{TD}/" + kSave + "| |{OUT}| {RD}", {}},
    {"ExportMapOfSaveWithEverything",
     "",
     {},
     "export-map |{TD}/saves/COTM162.SAV| |{OUT}| --rules --parts all",
     {}},
    // Diplomacy data.
    {"CddNew", "", {}, "cdd new |{TD}/" + kMapOnly + "| |{OUT}| {RD}", {}},
    // Saved games.
    {"SaveSetGold",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --set |LEAD[1].Gold=500|",
     {R"(LEAD\[1\]\.Gold1)"}},
    {"SaveSetOwnRules",
     "saves/COTM162.SAV",
     {},
     "edit |{IN}| --out |{OUT}| --set |rules.RACE[2].Name=Gauls|",
     {R"(rules\.RACE\[2\]\.Name)"}},
    {"SaveAddUnit",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --add-unit 1,0,10,10",
     {R"(added UNIT\[89\])", R"(GAME\.UnitCount)",
      R"(LEAD\[1\]\.(NumUnits|PrototypeCount\[0\]|UnitsPerStrategyOwned\[\d+\]))"}},
    {"SaveDeleteUnit",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --delete-unit 88",
     {R"(removed UNIT\[88\])", R"(GAME\.UnitCount)",
      R"(LEAD\[1\]\.(NumUnits|PrototypeCount\[\d+\]|UnitsPerStrategyOwned\[\d+\]))"}},
    {"SaveDeleteCity",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --delete-city 0",
     // The city, and what counts or names cities after it.
     {R"(removed CITY\[0\])", R"(GAME\.CityCount)", R"(CitiesPerContinent\[\d+\])",
      R"(GreatWonderCity\[\d+\])", R"(TILE\[\d+\]\.Part1\.CITYonTILE)",
      R"(LEAD\[\d+\]\.(CapitalCity|NumCities|BuildingCount\[\d+\]|PrototypeInConstruction\[\d+\]|UnitsPerStrategyInConstruction\[\d+\]))"}},
    {"SaveRevealMap",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --reveal-map",
     {R"(TILE\[\d+\]\.Part4\.(KnownByMask|SeenByRecconMask))"}},
    {"SaveResetFogOfWar",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --reset-fow",
     {R"(TILE\[\d+\]\.Part4\.(SeenByUnitsMask|SeenByRecconMask))"}},
    {"SaveRemoveHuts",
     "saves/20111102-005808.SAV",
     {},
     "edit |{IN}| --out |{OUT}| {RD} --remove-huts",
     // The hut bit of the map's overlays (no player of this save remembers a hut).
     {R"(TILE\[\d+\]\.Part2\.Overlays)"}},
    {"SaveRemoveHutsWhereThereAreNone", kSave, {}, "edit |{IN}| --out |{OUT}| {RD} --remove-huts", {}, true},
    {"SaveBatch",
     kSave,
     {},
     "edit |{IN}| --out |{OUT}| {RD} --batch OwnerID=1 Damage=1",
     {R"(UNIT\[\d+\]\.Damage)"}},
    {"SaveImportOfItsOwnMap",
     kSave,
     {"export-map |{IN}| |{TMP}/own.biq| {RD}"},
     "edit |{IN}| --out |{OUT}| {RD} --import-map |{TMP}/own.biq|",
     {},
     true},
};

// Each row's name becomes the test's name, so names must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(EveryOperation, Oracle, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace vorn::oracle

#endif

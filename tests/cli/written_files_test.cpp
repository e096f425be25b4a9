// What the commands write holds what the game's own files of that kind hold, and the paths the
// commands print and take are one grammar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "scenario/bic2.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn::written_files {
namespace {

namespace fs = std::filesystem;

using Json = nlohmann::json;
using test::CliResult;
using test::quote;
using test::vornCli;

// The section tags of a scenario file in the order the file has them, as the reader meets them.
std::vector<std::string> sectionOrder(const fs::path& p) {
    RecordingDiagnostics diag;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(p));
    BIC2 scenario;
    EXPECT_TRUE(scenario.deserialize(s, diag)) << p << ": " << scenario.lastError;
    std::vector<std::string> tags{"VER#"};
    const std::string prefix = "Found BIC Section: ";
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::SessionLog && e.text.starts_with(prefix))
            tags.push_back(e.text.substr(prefix.size()));
    return tags;
}

// The bytes of a section as the file holds them.
std::vector<uint8_t> sectionBytes(const fs::path& p, SectionId id) {
    auto scenario = test::readScenarioFile(p);
    StreamBuffer s;
    SilentDiagnostics quiet;
    scenario->section(id)->serialize(s, scenario->formatVersion(), quiet);
    return s.takeBuffer();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) old_ = was;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The map of a whole scenario, exported, is the map-only file the game's editor saved of it; a
// map-only file exports as itself, with scenario properties only where its edition has them.
TEST(WrittenFiles, MapExportIsTheGamesOwnMapOnlyFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Custom All.biq", "Custom Map Only.biq"},
        {"Euro.bic", "Euro.bic"},                          // 3.08: GAME
        {"Earth (Standard).bic", "Earth (Standard).bic"},  // 2.07: no GAME
    };
    for (const auto& [from, real] : rows) {
        SCOPED_TRACE(from);
        const CliResult r =
            vornCli("map export " + quote(testdata / "scenarios" / from) + " " + quote(tmp / "map.biq"), tmp);
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(test::readFileBytes(tmp / "map.biq"), test::readFileBytes(testdata / "scenarios" / real));
        fs::remove(tmp / "map.biq");
    }
}

// Every writer of a new scenario gives it the sections, in the order, of a real file of its kind;
// the scenario properties of a map over the default rules are the editor's defaults, byte for byte.
TEST(WrittenFiles, NewScenariosHaveTheSectionsOfRealFilesOfTheirKind) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const ScopedEnv conquests("VORN_C3C_PATH", (testdata / "rules").string());
    const std::string rules = quote(testdata / "rules/conquests.biq");
    const std::string nova =
        quote(testdata / "civ2/maps/NOVA_SMALL.MP") + " " + quote(testdata / "civ2/rules/RULES.TXT") + " ";
    ASSERT_EQ(vornCli("map2image " + quote(testdata / "scenarios/Custom Map Only.biq") + " " +
                          quote(tmp / "map.pcx") + " --rules-dir " + quote(testdata / "rules"),
                      tmp)
                  .exit,
              0);
    ASSERT_EQ(vornCli("make-demo " + quote(tmp / "demo"), tmp).exit, 0);

    struct Row {
        std::string command;  // writes `out` in tmp
        std::string out;
        std::string realKind;  // a file of testdata of the same kind
        bool defaultGame;      // its GAME is the editor's default one
    };
    const std::vector<Row> rows = {
        {"convert-civ2 " + nova + quote(tmp / "a.biq") + " --edition conquests --rules " + rules, "a.biq",
         "scenarios/Custom Rules and Map.biq", true},
        {"convert-civ2 " + nova + quote(tmp / "b.biq") + " --edition conquests", "b.biq",
         "scenarios/Custom Map Only.biq", true},
        {"image2map " + quote(tmp / "map.pcx") + " " + quote(tmp / "c.biq") + " --rules " + rules, "c.biq",
         "scenarios/Custom Rules and Map.biq", true},
        {"export-map " + quote(testdata / "saves/unc-test.sav") + " " + quote(tmp / "d.biq") +
             " --rules-dir " + quote(testdata / "rules"),
         "d.biq", "scenarios/Custom Map Only.biq", false},
        {"map import " + rules + " --from " + quote(testdata / "scenarios/Custom Map Only.biq") + " --out " +
             quote(tmp / "e.biq"),
         "e.biq", "scenarios/Custom Rules and Map.biq", true},
        {"map remove " + quote(testdata / "scenarios/Custom Map Only.biq") + " --out " + quote(tmp / "f.biq"),
         "f.biq", "scenarios/Custom None.biq", true},
        {"", "demo/conquests.biq", "rules/conquests.biq", false},
        {"", "demo/Scenarios/Demo Islands.biq", "scenarios/Custom All.biq", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.out);
        if (!row.command.empty()) {
            const CliResult r = vornCli(row.command, tmp);
            ASSERT_EQ(r.exit, 0) << r.err;
        }
        const fs::path out = tmp / row.out, real = testdata / row.realKind;
        EXPECT_EQ(sectionOrder(out), sectionOrder(real));
        if (row.defaultGame) {
            EXPECT_EQ(sectionBytes(out, SectionId::GAME), sectionBytes(real, SectionId::GAME));
        }
    }
}

// The leaf fields of a dumped record that hold a value a user can type: "path=value" each.
void settableLeaves(const Json& fields, const std::string& prefix, std::vector<std::string>& out) {
    for (const Json& f : fields) {
        const std::string name = f["name"];
        if (f.contains("fields")) {
            settableLeaves(f["fields"], prefix, out);
            continue;
        }
        const std::string leaf = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
        if (leaf == "tag" || leaf == "length" || leaf == "_surplus") continue;  // the file's frame
        const std::string kind = f["kind"];
        if (f["size"] == 0) continue;  // a field past the end of a section the file holds short
        if (kind == "number") {
            out.push_back(prefix + name + "=" + f["value"].dump());
        } else if (kind == "text" && f["value"].is_string()) {
            // A text that fills its field to the last byte has no end a user could type.
            const std::string v = f["value"];
            size_t characters = 0;
            for (const char c : v) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            if (int64_t(characters) < f["size"].get<int64_t>()) out.push_back(prefix + name + "=" + v);
        }
    }
}

Json dump(const fs::path& file, const test::TempDir& tmp, const std::string& options = {}) {
    const CliResult r = vornCli("dump " + quote(file) + " --json --compact --show-password " + options, tmp);
    EXPECT_EQ(r.exit, 0) << r.err;
    return Json::parse(r.out);
}

// Each path the dump prints, set to the value the dump shows, is taken by --set and changes nothing.
TEST(PathGrammar, EveryDumpedPathIsTakenByEdit) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rulesDir = " --rules-dir " + quote(testdata / "rules");

    const fs::path scenario = testdata / "scenarios/Custom All.biq";
    std::vector<std::string> sets;
    const Json scenarioDump = dump(scenario, tmp);
    for (const Json& section : scenarioDump["sections"]) {
        const auto& records = section["records"];
        if (section["tag"] == "VER#" || records.empty()) continue;
        for (const size_t i : {size_t(0), records.size() - 1})
            settableLeaves(records[i]["fields"],
                           section["tag"].get<std::string>() + "[" + std::to_string(i) + "].", sets);
    }

    const fs::path save = testdata / "saves/unc-test.sav";
    std::vector<std::string> saveSets;
    const Json saveDump = dump(save, tmp, rulesDir);
    for (const Json& part : saveDump["fields"]) {
        const std::string name = part["name"];
        if (name == "LEAD[1]") {
            // A player has thousands of fields; every 40th of them keeps the table quick.
            std::vector<std::string> all;
            settableLeaves(part["fields"], "", all);
            for (size_t i = 0; i < all.size(); i += 40) saveSets.push_back(all[i]);
        }
        if ((name == "UNIT" || name == "CITY") && !part["fields"].empty()) {
            settableLeaves(part["fields"].front()["fields"], "", saveSets);
            settableLeaves(part["fields"].back()["fields"], "", saveSets);
        }
    }

    // A unit's or city's position is one move, X and Y together: 'UNIT[0].X=4,Y=6'.
    for (auto x = saveSets.begin(); x != saveSets.end(); ++x) {
        std::smatch m;
        if (!std::regex_match(*x, m, std::regex(R"(((?:UNIT|CITY)\[\d+\](?:\.CITY\d+)?)\.X=(-?\d+))"))) continue;
        const auto y = std::find_if(saveSets.begin(), saveSets.end(), [&](const std::string& s) {
            return s.starts_with(m[1].str() + ".Y=");
        });
        if (y == saveSets.end()) continue;
        *x += "," + y->substr(m[1].length() + 1);
        saveSets.erase(y);
        x = saveSets.begin();
    }
    for (const auto& [file, list, options] :
         {std::tuple{scenario, sets, std::string()}, std::tuple{save, saveSets, rulesDir}}) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_GT(list.size(), 100u);
        // A count the writer works out from its list is named all the same, and refused as such.
        std::vector<std::string> left = list;
        CliResult r;
        for (bool again = true; again;) {
            std::string command = "edit " + quote(file) + " --out " + quote(tmp / "out") + options;
            for (const std::string& s : left) command += " --set " + quote(s);
            r = vornCli(command, tmp);
            again = false;
            std::smatch m;
            if (std::regex_search(r.err, m,
                                  std::regex(R"(: (\S+) is worked out from the record when it is written)")))
                again = std::erase_if(
                            left, [&](const std::string& s) { return s.starts_with(m[1].str() + "="); }) > 0;
        }
        EXPECT_GT(left.size(), list.size() * 9 / 10);
        EXPECT_EQ(r.exit, 2);
        EXPECT_TRUE(test::matches(r.err, "operations change nothing")) << r.err.substr(0, 2000);
        EXPECT_FALSE(fs::exists(tmp / "out"));
    }
}

// Whether the dump has a field of that path: a save's fields carry their whole path, a scenario's
// the path within their record.
bool namedIn(const Json& fields, const std::string& name) {
    for (const Json& f : fields)
        if (f["name"] == name || (f.contains("fields") && namedIn(f["fields"], name))) return true;
    return false;
}
bool dumpNames(const Json& doc, const std::string& path) {
    if (doc["kind"] == "save") return namedIn(doc["fields"], path);
    const size_t open = path.find('['), close = path.find("].");
    for (const Json& section : doc["sections"])
        if (section["tag"] == path.substr(0, open)) {
            const size_t index = std::stoul(path.substr(open + 1, close - open - 1));
            return index < section["records"].size() &&
                   namedIn(section["records"][index]["fields"], path.substr(close + 2));
        }
    return false;
}

// A path set to a new value is the path the dump prints and the path diff names.
TEST(PathGrammar, DumpEditAndDiffNameAFieldAlike) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rulesDir = " --rules-dir " + quote(testdata / "rules");
    struct Row {
        fs::path file;
        std::string path, value;
    };
    const std::vector<Row> rows = {
        {testdata / "scenarios/Custom All.biq", "TECH[12].Cost", "777"},
        {testdata / "scenarios/Custom All.biq", "RACE[1].CityName[3]", "Nova Roma"},
        {testdata / "scenarios/Custom All.biq", "GAME[0].NumTurns[2]", "41"},
        {testdata / "saves/unc-test.sav", "UNIT[3].Damage", "2"},
        {testdata / "saves/unc-test.sav", "CITY[0].CITY5.Name", "Nova"},
        {testdata / "saves/unc-test.sav", "LEAD[1].Gold1", "1234"},
    };
    std::map<fs::path, Json> dumps;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        if (!dumps.contains(row.file)) dumps[row.file] = dump(row.file, tmp, rulesDir);
        EXPECT_TRUE(dumpNames(dumps[row.file], row.path)) << "the dump does not name it";
        const CliResult set = vornCli("edit " + quote(row.file) + " --out " + quote(tmp / "out") + rulesDir +
                                          " --set " + quote(row.path + "=" + row.value),
                                      tmp);
        ASSERT_EQ(set.exit, 0) << set.err;
        const CliResult diff =
            vornCli("diff " + quote(row.file) + " " + quote(tmp / "out") + rulesDir + " --json", tmp);
        const Json d = Json::parse(diff.out);
        ASSERT_EQ(d["differences"].size(), 1u) << diff.out;
        const Json& only = d["differences"][0];
        EXPECT_EQ(only["section"].get<std::string>() + "[" + std::to_string(only["record"].get<int>()) +
                      "]." + only["field"].get<std::string>(),
                  row.path);
        fs::remove(tmp / "out");
    }
}

}  // namespace
}  // namespace vorn::written_files

#endif

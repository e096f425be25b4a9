// vorn-cli edit and diff on saved games, run as a user runs them: fields of players, cities, units
// and the save's own rules set by name, differences named by field, texts in the save's code page.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "cli/field_locator.h"
#include "cli/json_fields.h"
#include "core/code_page.h"
#include "core/install_paths.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/scenario_files.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;
using cli::Json;

using test::CliResult;
using test::quote;
using test::vornCli;

class SaveEditing : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        rulesDir = " --rules-dir " + quote(testdata / "rules");
    }
    // A save read in this process, with the rules of the test data.
    std::unique_ptr<SaveFile> read(const std::vector<uint8_t>& bytes, SaveFieldTrace* trace = nullptr) {
        FixedInstallPaths paths(testdata / "rules");
        ScenarioFiles files(quiet, &paths);
        CachedDefaultRules rules(files, &paths);
        auto save = std::make_unique<SaveFile>(quiet, &rules);
        EXPECT_TRUE(save->deserialize(bytes, "test.sav", trace)) << save->lastError;
        return save;
    }
    Json diffJson(const fs::path& a, const fs::path& b, const std::string& more = {}) {
        const CliResult r = vornCli("diff --json " + quote(a) + " " + quote(b) + rulesDir + more, tmp);
        EXPECT_EQ(r.exit, 1) << r.err;
        return Json::parse(r.out.empty() ? std::string("{}") : r.out);
    }

    fs::path testdata;
    std::string rulesDir;
    test::TempDir tmp;
    SilentDiagnostics quiet;
};

// A byte changed in a player, a city, a unit, a tile and a later section of a real save is named
// by its section, record and field.
TEST_F(SaveEditing, DiffNamesTheFieldOfAByteChangedAnywhere) {
    const fs::path original = testdata / "expanded" / "COTM162.SAV";
    const std::vector<uint8_t> bytes = test::readFileBytes(original);
    cli::FieldLocator locator;
    read(bytes, &locator);
    struct Case {
        const char* section;
        int64_t record;
        const char* field;  // empty: the first field of the record
    };
    const Case cases[] = {
        {"LEAD", 3, "Gold1"},  {"CITY", 2, "Name"},          {"UNIT", 100, "Damage"},
        {"TILE", 17, ""},      {"HIST", -1, "RealYear"},     {"PALV", -1, "Unknown2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "[" + std::to_string(c.record) + "]." + c.field);
        const cli::FieldLocator::Place* at = nullptr;
        for (const auto& p : locator.places)
            if (p.section == c.section && (c.record < 0 || p.record == c.record) &&
                (*c.field == 0 || p.field == c.field)) {
                at = &p;
                break;
            }
        ASSERT_NE(at, nullptr);
        std::vector<uint8_t> changed = bytes;
        changed[size_t(at->offset)] ^= 1;
        const fs::path b = tmp / "changed.sav";
        test::writeFileBytes(b, changed);
        const Json doc = diffJson(original, b);
        ASSERT_EQ(doc["differences"].size(), 1u) << doc.dump(1);
        const Json& d = doc["differences"][0];
        EXPECT_EQ(d["change"], "changed");
        EXPECT_EQ(d["section"], c.section);
        if (c.record >= 0) {
            EXPECT_EQ(d["record"], at->record) << d.dump();
        }
        const std::string field = d["field"].get<std::string>();
        // The field's path ends with the name it was read under, or goes on into its entries.
        const std::string& name = at->field;
        EXPECT_TRUE(field == name || field.ends_with("." + name) || field.starts_with(name + "[") ||
                    field.find("." + name + "[") != std::string::npos)
            << field << " / " << name;
        EXPECT_NE(d["old"], d["new"]);
    }
    // A compressed save and its plain bytes are the same game.
    const CliResult same = vornCli("diff " + quote(testdata / "saves" / "COTM162.SAV") + " " + quote(original) + rulesDir, tmp);
    EXPECT_EQ(same.exit, 0) << same.err;
    EXPECT_EQ(same.out, "identical\n");
}

// edit --set on a save: fields of a player, a city, a unit and a record of the save's rules; the
// file given is left as it is, OUT is the plain save, and diff names every change.
TEST_F(SaveEditing, EditSetsFieldsOfPlayersCitiesUnitsAndRules) {
    const fs::path file = testdata / "saves" / "COTM162.SAV";
    const fs::path out = tmp / "out.sav";
    const CliResult r = vornCli("edit " + quote(file) + " --out " + quote(out) + rulesDir +
                          " --set 'LEAD[England].Gold=500' --set 'CITY[3].Name=Avalon' --set 'UNIT[100].Damage=2'"
                          " --set 'RACE[2].Name=Gauls' --set 'LEAD[1].Government=2'",
                      tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    auto save = read(test::readFileBytes(out));
    EXPECT_EQ(save->Player(1)->Gold(), 500);
    EXPECT_EQ(save->Player(1)->Government, 2);
    EXPECT_EQ(save->Rest().Cities[3].Name(), "Avalon");
    EXPECT_EQ(save->Rest().Units[100].Damage, 2);
    EXPECT_EQ(save->BICRules().RACES().Item(2).Name.StringValue(), "Gauls");

    const CliResult diff = vornCli("diff " + quote(file) + " " + quote(out) + rulesDir, tmp);
    EXPECT_EQ(diff.exit, 1) << diff.err;
    // The game adds Gold2 to Gold1: Gold sets Gold1 so that the sum is 500.
    EXPECT_NE(diff.out.find("LEAD[1] \"England\" Gold1: -12158 -> -12588"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("CITY[3] \"Avalon\" CITY5.Name: \""), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("UNIT[100] Damage: "), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("rules.RACE[2] \"Gauls\" Name: \""), std::string::npos) << diff.out;

    struct Refused {
        std::string op;
        std::string message;
    };
    const Refused refused[] = {
        {"--remove 'UNIT[3]'", "--remove is not available for saved games"},
        {"--swap 'CITY[1],CITY[2]'", "--swap is not available for saved games"},
        {"--copy 'UNIT[1]' --name x", "--copy is not available for saved games"},
        {"--set 'UNIT[100000].Damage=1'", "UNIT has no record 100000"},
        {"--set 'CITY[0].POPD.Count=9'", "cannot be set"},
        {"--set 'WXYZ[0].A=1'", "no section WXYZ"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.op);
        const fs::path none = tmp / "none.sav";
        const CliResult bad = vornCli("edit " + quote(file) + " --out " + quote(none) + rulesDir + " " + c.op, tmp);
        EXPECT_EQ(bad.exit, 2);
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
        EXPECT_FALSE(fs::exists(none));
    }
}

// The Chinese edition's save: names shown and typed in code page 936.
TEST_F(SaveEditing, ChineseSaveEditedAndComparedIn936) {
    const fs::path save = testdata / "saves" / "20111102-005808.SAV";
    const std::string cp = " --codepage 936";
    // The save has no cities: its civilization (RACE of its own rules, which its players show)
    // and leader names are the texts to change. Slot 1 plays RACE 7, 中国; slot 2 has no leader name
    // of its own and shows its civilization's until it is given one.
    const fs::path out = tmp / "qin.sav";
    const CliResult edit = vornCli("edit " + quote(save) + " --out " + quote(out) + rulesDir + cp +
                             " --set 'RACE[中国].Name=秦国' --set 'LEAD[2].LeaderName=曼科'",
                         tmp);
    ASSERT_EQ(edit.exit, 0) << edit.err;
    const CliResult info = vornCli("info " + quote(out) + rulesDir + cp, tmp);
    EXPECT_EQ(info.exit, 0) << info.err;
    EXPECT_NE(info.out.find("秦国"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("曼科"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("中国"), std::string::npos) << info.out;

    const CliResult diff = vornCli("diff " + quote(save) + " " + quote(out) + rulesDir + cp, tmp);
    EXPECT_EQ(diff.exit, 1) << diff.err;
    EXPECT_NE(diff.out.find("rules.RACE[7] \"秦国\" Name: \"中国\" -> \"秦国\""), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("LEAD[2] \"印加\" LeaderName: \"\" -> \"曼科\""), std::string::npos) << diff.out;
    const Json doc = diffJson(save, out, cp);
    ASSERT_EQ(doc["differences"].size(), 2u) << doc.dump(1);
    EXPECT_EQ(doc["differences"][0]["old"], "中国");
    EXPECT_EQ(doc["differences"][0]["new"], "秦国");

    // A character 936 cannot hold is refused by name and nothing is written.
    const fs::path none = tmp / "none.sav";
    const CliResult lacking = vornCli("edit " + quote(save) + " --out " + quote(none) + rulesDir + cp +
                                " --set 'RACE[7].Name=대한'",
                            tmp);
    EXPECT_EQ(lacking.exit, 2);
    EXPECT_NE(lacking.err.find("'대'"), std::string::npos) << lacking.err;
    EXPECT_FALSE(fs::exists(none));

    // A code page no converter knows is bad input before anything is read.
    const CliResult bad = vornCli("edit " + quote(save) + " --out " + quote(none) + rulesDir +
                            " --codepage 99999 --set 'RACE[7].Name=x'",
                        tmp);
    EXPECT_EQ(bad.exit, 2);
    EXPECT_NE(bad.err.find("99999"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(none));
    for (const char* command : {"info", "dump", "diff", "check"}) {
        SCOPED_TRACE(command);
        const std::string second = std::string(command) == "diff" ? " " + quote(save) : "";
        const CliResult r = vornCli(std::string(command) + " " + quote(save) + second + rulesDir + " --codepage 99999", tmp);
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find("99999"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vorn

#endif

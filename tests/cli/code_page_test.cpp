// The game's texts on the command line in the code page of the edition that wrote them: the Chinese
// save in 936, the guess that names it, names typed into a field, columns that line up by width.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "cli/json_fields.h"
#include "cli/text_table.h"
#include "core/code_page.h"
#include "core/install_paths.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/scenario_files.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using cli::Json;

constexpr const char* kChineseSave = "saves/20111102-005808.SAV";

TEST(TextColumns, LineUpByDisplayWidthAndCutWithAnEllipsis) {
    struct Case {
        const char* text;
        int width;
        bool right;
        const char* shown;
    };
    const Case cases[] = {
        {"Rome", 6, false, "Rome  "},
        {"Rome", 6, true, "  Rome"},
        {"中国", 6, false, "中国  "},                 // two columns a character
        {"Zürich", 7, false, "Zürich "},              // one column for two bytes
        {"e\xCC\x81tat", 5, false, "e\xCC\x81tat "},  // a combining mark takes none
        {"Constantinople", 8, false, "Constan…"},
        {"中国人民", 5, false, "中国…"},
        {"中国人民", 6, false, "中国… "},  // a wide character does not fit the last free column
        {"中国人民", 8, false, "中国人民"},
        {"abc", 0, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::fitColumn(c.text, c.width, c.right), c.shown) << c.text << " in " << c.width;
        EXPECT_EQ(cli::displayWidth(cli::fitColumn(c.text, c.width, c.right)), c.width) << c.text;
    }
    const cli::TextTable table({{"slot", 4}, {"name", 6}, {"gold", 0}});
    EXPECT_EQ(table.header(), "slot name   gold");
    EXPECT_EQ(table.row({"1", "毛泽东思想", "10"}), "1    毛泽…  10");
}

TEST(DumpText, ATextThatDoesNotConvertKeepsItsBytes) {
    const cli::DumpCodePage chinese(*CodePage::find(936));
    EXPECT_EQ(cli::storedTextJson("\xD6\xD0\xB9\xFA"), Json("中国"));
    // A name cut inside its last character.
    EXPECT_EQ(cli::storedTextJson("\xD6\xD0\xB9"), (Json{{"text", "中\xEF\xBF\xBD"}, {"bytes", "d6d0b9"}}));
}

#if defined(VORN_CLI_PATH)
using test::CliResult;
using test::matches;
using test::quote;
using test::vornCli;

// The line of `text` that begins with `start`.
std::string lineStarting(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return line;
    return {};
}

// The display column where `word` begins in `line`.
int columnOf(const std::string& line, const std::string& word) {
    const size_t at = line.find(word);
    return at == std::string::npos ? -1 : cli::displayWidth(line.substr(0, at));
}

TEST(ChineseSave, InfoAndDumpShowTheNamesIn936AndTheDefaultSaysSo) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string save = quote((testdata / kChineseSave).string());
    const std::string rules = " --rules-dir " + quote((testdata / "rules").string());

    // Without --codepage the names are shown in the code page they look like, and the note says
    // how to see them otherwise.
    const CliResult plain = vornCli("info " + save + rules, tmp);
    EXPECT_EQ(plain.exit, 0) << plain.err;
    EXPECT_TRUE(matches(plain.out, "texts: +code page 936")) << plain.out;
    EXPECT_TRUE(matches(plain.out, "\n1 +中国 +毛泽东 ")) << plain.out;
    EXPECT_TRUE(
        matches(plain.out, "note: +the texts look like code page 936 .*and are shown in it; --codepage 1252"))
        << plain.out;
    const fs::path guessed = tmp / "guessed.json";
    ASSERT_EQ(vornCli("dump " + save + rules + " --out " + quote(guessed.string()), tmp).exit, 0);
    const auto guessedText = test::readFileBytes(guessed);
    const Json guessedDoc = Json::parse(guessedText.begin(), guessedText.end());
    EXPECT_EQ(guessedDoc["codePage"], 936);
    EXPECT_TRUE(matches(guessedDoc.value("codePageNote", ""), "shown in it"))
        << guessedDoc.value("codePageNote", "");

    // A code page given is kept; the note points to the one the texts look like.
    const CliResult forced = vornCli("info " + save + rules + " --codepage 1252", tmp);
    EXPECT_EQ(forced.exit, 0) << forced.err;
    EXPECT_TRUE(matches(forced.out, "note: +the texts look like code page 936 .*--codepage 936"))
        << forced.out;
    EXPECT_FALSE(matches(forced.out, "中国"));

    // An English file has nothing to say.
    const CliResult english =
        vornCli("info " + quote((testdata / "saves/unc-test.sav").string()) + rules, tmp);
    EXPECT_EQ(english.exit, 0) << english.err;
    EXPECT_TRUE(matches(english.out, "texts: +code page 1252")) << english.out;
    EXPECT_FALSE(matches(english.out, "note:")) << english.out;

    const CliResult info = vornCli("info " + save + rules + " --codepage 936", tmp);
    EXPECT_EQ(info.exit, 0) << info.err;
    EXPECT_TRUE(matches(info.out, "texts: +code page 936")) << info.out;
    EXPECT_TRUE(matches(info.out, "\n1 +中国 +毛泽东 +10 +专制政体 ")) << info.out;
    EXPECT_TRUE(matches(info.out, "\n4 +美国 +林肯 ")) << info.out;
    EXPECT_FALSE(matches(info.out, "note:")) << info.out;
    // The columns after the names line up on the screen, two columns to a character.
    const std::string header = lineStarting(info.out, "slot");
    for (const char* row : {"1 ", "2 ", "4 "})
        for (const char* column : {"leader", "gold", "government"}) {
            const std::string line = lineStarting(info.out, row);
            std::istringstream cells(line);
            std::string word;
            for (const char* c : {"slot", "civilization", "leader", "gold", "government"}) {
                cells >> word;
                if (std::string(c) == column) break;
            }
            EXPECT_EQ(columnOf(line, word), columnOf(header, column)) << line << " / " << column;
        }

    const fs::path json = tmp / "save.json";
    const CliResult dump =
        vornCli("dump " + save + rules + " --codepage 936 --out " + quote(json.string()), tmp);
    EXPECT_EQ(dump.exit, 0) << dump.err;
    const auto text = test::readFileBytes(json);
    const Json doc = Json::parse(text.begin(), text.end());
    EXPECT_EQ(doc["codePage"], 936);
    // A field of record `r` of a section of the save's own rules.
    Json scenario;
    for (const Json& f : doc["fields"])
        if (f["name"] == "rules")
            for (const Json& g : f["fields"])
                if (g["name"] == "rules.Scenario") scenario = g;
    auto rulesField = [&](const char* tag, size_t r, const char* name) -> Json {
        for (const Json& section : scenario["sections"])
            if (section["tag"] == tag)
                for (const Json& f : section["records"][r]["fields"])
                    if (f["name"] == name) return f["value"];
        return std::string("no ") + tag + " field " + name;
    };
    EXPECT_EQ(rulesField("BLDG", 0, "Name"), "宫殿");
    EXPECT_EQ(rulesField("RACE", 1, "Name"), "罗马");
    EXPECT_EQ(rulesField("RACE", 1, "Ruler"), "凯撒");
    EXPECT_EQ(rulesField("GOVT", 1, "Name"), "专制政体");

    // The code page is for showing only: the save still writes back byte for byte.
    const CliResult roundtrip = vornCli("roundtrip " + save + rules, tmp);
    EXPECT_EQ(roundtrip.out, "identical\n") << roundtrip.err;
}

// What edit --set will do with a name: converted into the field's code page, refused when it has a
// character the code page lacks; the new name written with the save shows in info.
TEST(ChineseSave, ANameTypedInChineseIsStoredIn936) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules rules(files, &paths);
    SaveFile save(quiet, &rules);
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(testdata / kChineseSave));
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;

    // Slot 1 plays RACE 7 and keeps no name of its own: it shows the civilization's.
    const CodePage cp = *CodePage::find(936);
    ASSERT_EQ(save.Player(1)->RaceID, 7);
    BIC_RaceStructure& china = save.BICRules().RACES().Item(7);
    ASSERT_EQ(cp.toUtf8(china.Name.StringValue()), "中国");
    const FieldText lacking = cp.encodeForField("대한", china.Name.Size());
    EXPECT_TRUE(lacking.refused);
    EXPECT_NE(lacking.problem.find("'대'"), std::string::npos) << lacking.problem;
    const FieldText name = cp.encodeForField("秦国", china.Name.Size());
    ASSERT_TRUE(name.ok()) << name.problem;
    china.Name.setStringValue(name.bytes);
    const fs::path changed = tmp / "changed.sav";
    test::writeFileBytes(changed, save.bytes());

    const CliResult info = vornCli("info " + quote(changed.string()) + " --codepage 936 --rules-dir " +
                                       quote((testdata / "rules").string()),
                                   tmp);
    EXPECT_EQ(info.exit, 0) << info.err;
    EXPECT_TRUE(matches(info.out, "\n1 +秦国 +毛泽东 ")) << info.out;
}

TEST(InfoCommand, SaysWhatEachPlayerCountCountsAndNamesAFileOfNeitherKind) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const CliResult info = vornCli("info " + quote((testdata / "saves/unc-test.sav").string()) +
                                       " --rules-dir " + quote((testdata / "rules").string()),
                                   tmp);
    EXPECT_TRUE(
        matches(info.out,
                "players: +4 civilizations besides the barbarians \\(1 human\\); still in the game: 2 "
                "civilizations and the barbarians\n"))
        << info.out;

    // A player record dumped to a file, named like a save.
    const fs::path lead = tmp / "PLAYER.SAV";
    test::writeFileBytes(lead, {'L', 'E', 'A', 'D', 0x10, 0, 0, 0, 1, 2, 3, 4});
    const CliResult neither = vornCli("info " + quote(lead.string()), tmp);
    EXPECT_EQ(neither.exit, 2);
    EXPECT_TRUE(matches(
        neither.err, "neither a scenario file nor a saved game: it begins with \"LEAD\" \\(4C 45 41 44\\)"))
        << neither.err;

    const CliResult unknown = vornCli("info " + quote(lead.string()) + " --codepage 99999", tmp);
    EXPECT_NE(unknown.exit, 0);
    EXPECT_TRUE(matches(unknown.err, "code page 99999 is not known")) << unknown.err;
}
#endif

}  // namespace
}  // namespace vorn

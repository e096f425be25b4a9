/*
 * Checks the unit INI reader and writer on hand-made texts and on a mod's real unit files. Parsing
 * a text and asking for its bytes gives the same text back. Sections and keys are matched without
 * case, and the first match wins. setValue edits a value in place, adds a missing key or section,
 * and refuses text that would change the file's layout without altering anything. copyUnitIni puts
 * two comment lines first and points bare file names back into the source folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gametext/unit_ini.h"
#include "tests/support/testdata.h"

namespace {

using vorn::gametext::copyUnitIni;
using vorn::gametext::GameTextRefused;
using vorn::gametext::UnitIni;

// The extension is compared without case, so .INI and .Ini files are checked as well as .ini.
bool isIni(const std::filesystem::path& p) {
    return vorn::gametext::equalsNoCase(p.extension().string(), ".ini");
}

TEST(UnitIni, EveryUnitIniOfTheModWritesBackByteForByte) {
    // The macro brings testdata into scope as the root of the test data used for the paths below.
    VORN_REQUIRE_TESTDATA(testdata);
    int files = 0;
    for (const auto& item :
         std::filesystem::recursive_directory_iterator(testdata / "mods/jamesmod/Art/Units")) {
        // Only regular files with an INI extension are checked; folders and other files in the
        // units tree are passed over.
        if (!item.is_regular_file() || !isIni(item.path())) continue;
        const std::string bytes = vorn::test::readFileText(item.path());
        const UnitIni ini = UnitIni::parse(bytes);
        // The round trip must reproduce every byte, including line ends, comments and spacing.
        EXPECT_EQ(ini.bytes(), bytes) << item.path();
        EXPECT_TRUE(ini.value("Animations", "DEFAULT").has_value()) << item.path();
        ++files;
    }
    // The minimum count keeps the loop from passing unnoticed when the folder holds fewer files;
    // an empty folder would give 0 and fail here.
    EXPECT_GE(files, 14);
}

TEST(UnitIni, LooksUpSectionsAndKeysWithoutCase) {
    const UnitIni ini = UnitIni::parse(
        "; made by hand\r\n[Speed]\r\nNormal Speed=225\r\n\r\n[ Animations ]\r\nDEFAULT = KingDefault.flc ; "
        "idle\r\n"
        "WALK= \r\nRUN=a.flc\r\nRUN=b.flc\r\n[Sound "
        "Effects]\r\nDEFAULT=x.wav\r\n[animations]\r\nATTACK1=late.flc");
    // Names come back in file order with the spaces inside the brackets trimmed, so "[ Animations
    // ]" gives "Animations". The later "[animations]" is listed on its own rather than merged with
    // the earlier section.
    EXPECT_EQ(ini.sections(),
              (std::vector<std::string>{"Speed", "Animations", "Sound Effects", "animations"}));
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // A value is trimmed and loses a trailing ; comment, so "DEFAULT = KingDefault.flc ; idle"
    // gives "KingDefault.flc". "WALK= " gives an empty string, which differs from the nullopt of a
    // missing key.
    const std::vector<Case> cases{
        {"speed", "normal speed", "225"},
        {"ANIMATIONS", "default", "KingDefault.flc"},
        {"Animations", "WALK", ""},
        {"Animations", "RUN", "a.flc"},           // the first of a repeated key
        {"Sound Effects", "DEFAULT", "x.wav"},    // the key of the section asked for
        {"Animations", "ATTACK1", std::nullopt},  // only the first section of a name counts
        {"Timing", "DEFAULT", std::nullopt},
        {"Speed", "Fast Speed", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(UnitIni, SetsValuesKeepingTheRestOfTheFile) {
    UnitIni ini = UnitIni::parse(
        "[Speed]\nNormal Speed=225\n\n[Animations]\nDEFAULT=a.flc   ; "
        "idle\nRUN=r.flc\n\n[Version]\nVERSION=1");
    // Lookup ignores case, but the file keeps the key's own spelling, and the spacing and "; idle"
    // comment after the value stay in place.
    ini.setValue("animations", "default", "b.flc");
    // A new key goes after the section's last key, before the blank line that separates it from
    // the next section.
    ini.setValue("Speed", "Fast Speed", "300");
    // A missing section is appended at the end of the file. Because the last line had no line end,
    // a newline is put before the new header, and the new key's line ends without one.
    ini.setValue("Palette", "PALETTE", "p.pcx");
    ini.setValue("Version", "Version", "2");
    EXPECT_EQ(
        ini.bytes(),
        "[Speed]\nNormal Speed=225\nFast Speed=300\n\n[Animations]\nDEFAULT=b.flc   ; idle\nRUN=r.flc\n\n"
        "[Version]\nVERSION=2\n[Palette]\nPALETTE=p.pcx");
    EXPECT_EQ(ini.value("Palette", "palette"), "p.pcx");

    // Refused edits start from CRLF text, so the unchanged check below also covers line ends.
    const std::string before = "[Animations]\r\nRUN=r.flc\r\n";
    struct Case {
        const char* name;
        std::function<void(UnitIni&)> change;
    };
    // Each refused input would change the file's layout. A ';' would start a comment, a line break
    // could add a section, '=' would split the key, an empty key would write a line with no key,
    // and ']' would close the header early.
    const std::vector<Case> refused{
        {"value with comment", [](UnitIni& i) { i.setValue("Animations", "RUN", "x.flc;y"); }},
        {"value with line break", [](UnitIni& i) { i.setValue("Animations", "RUN", "x\r\n[Evil]"); }},
        {"key with =", [](UnitIni& i) { i.setValue("Animations", "A=B", "x"); }},
        {"empty key", [](UnitIni& i) { i.setValue("Animations", "", "x"); }},
        {"section with ]", [](UnitIni& i) { i.setValue("Anim]ations", "RUN", "x"); }},
    };
    for (const auto& c : refused) {
        UnitIni i = UnitIni::parse(before);
        EXPECT_THROW(c.change(i), GameTextRefused) << c.name;
        // A refused edit must leave the bytes exactly as parsed, with no partial change.
        EXPECT_EQ(i.bytes(), before) << c.name;
    }
}

TEST(UnitIni, CopiedUnitPointsItsFilesIntoTheSourceFolder) {
    const std::string source =
        "[Speed]\r\nNormal Speed=225\r\n\r\n[Animations]\r\nBLANK=\r\nDEFAULT=KingDefault.flc\r\n"
        "WALK= \r\nRUN=..\\King Greek\\KingGreekRun.flc\r\nDEATH= KingDeath.flc ; falls\r\n; "
        "FIDGET=old.flc\r\n"
        "[Timing]\r\nDEFAULT=0.500000\r\n[Sound Effects]\r\nDEATH=KingDeath.wav\r\n"
        "[Version]\r\nVERSION=1\r\n[palette]\r\nPALETTE=Pal.pcx";
    const std::string expected =
        ";Edited by Vorn 12/13/2026 1:02:03 PM\r\n;King-->Queen\r\n"
        "[Speed]\r\nNormal Speed=225\r\n\r\n[Animations]\r\nBLANK=\r\nDEFAULT=..\\King\\KingDefault.flc\r\n"
        "WALK= \r\nRUN=..\\King Greek\\KingGreekRun.flc\r\nDEATH= ..\\King\\KingDeath.flc ; falls\r\n"
        "; FIDGET=old.flc\r\n"
        "[Timing]\r\nDEFAULT=0.500000\r\n[Sound Effects]\r\nDEATH=..\\King\\KingDeath.wav\r\n"
        "[Version]\r\nVERSION=1\r\n[palette]\r\nPALETTE=..\\King\\Pal.pcx";
    // The stamp text is passed in, so the output can be compared exactly.
    EXPECT_EQ(copyUnitIni(source, "King", "Queen", "12/13/2026 1:02:03 PM"), expected);

    // The comment lines take the file's own line ends; folder names are bytes of the code page.
    EXPECT_EQ(copyUnitIni("[Animations]\nRUN=r.flc\n", "Ch\xe2teau", "Keep", "now"),
              ";Edited by Vorn now\n;Ch\xe2teau-->Keep\n[Animations]\nRUN=..\\Ch\xe2teau\\r.flc\n");
}

TEST(UnitIni, CopiesTheRealKingIni) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::string source = vorn::test::readFileText(testdata / "mods/jamesmod/Art/Units/King/King.ini");
    const UnitIni from = UnitIni::parse(source);
    // The copy is parsed back so that its lines can be matched one for one with the source's.
    const UnitIni copy = UnitIni::parse(copyUnitIni(source, "King", "Queen", "stamp"));
    // Exactly two lines are added, so line i of the source is line i + 2 of the copy.
    ASSERT_EQ(copy.lines().size(), from.lines().size() + 2);
    EXPECT_EQ(copy.lines()[0].text, ";Edited by Vorn stamp");
    EXPECT_EQ(copy.lines()[1].text, ";King-->Queen");
    EXPECT_EQ(copy.value("Animations", "DEFAULT"), "..\\King\\KingDefault.flc");
    EXPECT_EQ(copy.value("Animations", "WALK"), "");
    // This sound value already leads out of the folder, so it is unchanged.
    EXPECT_EQ(copy.value("Sound Effects", "RUN"), "..\\King Greek\\KingGreekRun.amb");
    EXPECT_EQ(copy.value("Timing", "DEFAULT"), "0.500000");
    // An empty PALETTE stays empty rather than becoming a bare folder path.
    EXPECT_EQ(copy.value("Palette", "PALETTE"), "");
    // Only lines whose file moved differ, and each only by the folder put before it.
    int changed = 0;
    for (size_t i = 0; i < from.lines().size(); ++i) {
        const auto& a = from.lines()[i];
        const auto& b = copy.lines()[i + 2];
        // Each line keeps its own line end through the copy.
        EXPECT_EQ(a.end, b.end);
        if (a.text == b.text) continue;
        ++changed;
        const size_t eq = a.text.find('=');
        ASSERT_NE(eq, std::string::npos) << a.text;
        // A changed line must be the original up to and including its first '=', then ..\King\,
        // then the rest unchanged.
        EXPECT_EQ(b.text, a.text.substr(0, eq + 1) + "..\\King\\" + a.text.substr(eq + 1));
    }
    EXPECT_EQ(changed, 5);  // DEFAULT, RUN, DEATH, FORTIFY, FIDGET of Animations; its sounds lead out already
}

}  // namespace

// vorn-cli pedia, run as a user runs it: the mod folder's civilopedia checked against its scenario
// (findings confirmed in the files themselves, some planted), a demo folder whose only findings are its
// units without animations, and the real files read and written back.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::text;
using test::vornCli;

bool hasLine(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

TEST(PediaCommand, ChecksTheModFolderAgainstItsScenario) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    fs::copy(testdata / "mods" / "jamesmod", game, fs::copy_options::recursive);
    fs::permissions(game / "Text" / "Civilopedia.txt", fs::perms::owner_write, fs::perm_options::add);
    // A link to a key no article has, planted in the settler's text.
    std::string pedia = text(game / "Text" / "Civilopedia.txt");
    const size_t settler = pedia.find("#PRTO_Settler\n");
    ASSERT_NE(settler, std::string::npos);
    pedia.insert(settler + 14, "^See $LINK<the lost page=GCON_Planted_Missing>.\n");
    test::writeFileBytes(game / "Text" / "Civilopedia.txt", std::vector<uint8_t>(pedia.begin(), pedia.end()));

    const CliResult r = vornCli(
        "pedia check " + quote(game) + " --scenario " + quote(testdata / "expanded" / "James's Mod.biq"),
        tmp);
    EXPECT_EQ(r.exit, 1) << r.err;
    const std::string& out = r.out;
    EXPECT_TRUE(
        hasLine(out, "Civilopedia.txt: #PRTO_Settler links to GCON_Planted_Missing, which has no article"))
        << out;

    // Findings the published files really have.
    EXPECT_NE(pedia.find("=PRTO_Galleys>"), std::string::npos);
    EXPECT_EQ(pedia.find("#PRTO_Galleys\n"), std::string::npos);
    EXPECT_TRUE(
        hasLine(out, "Civilopedia.txt: #BLDG_Lighthouse links to PRTO_Galleys, which has no article"));
    EXPECT_NE(pedia.find("An [Offshore Platform} causes"), std::string::npos);
    EXPECT_NE(out.find("Civilopedia.txt: #BLDG_Offshore_Platform: \"[\" without its \"]\""),
              std::string::npos);
    EXPECT_EQ(pedia.find("#RACE_BARBARIANS"), std::string::npos);
    EXPECT_TRUE(
        hasLine(out, "Civilopedia.txt: rules record RACE_BARBARIANS (A Barbarian Chiefdom) has no article"));
    EXPECT_TRUE(hasLine(out, "Civilopedia.txt: article PRTO_Mounted_Warrior belongs to no rules record"));
    const std::string icons = text(game / "Text" / "PediaIcons.txt");
    EXPECT_NE(icons.find("#ICON_PRTO_Charles_V"), icons.rfind("#ICON_PRTO_Charles_V"));
    EXPECT_TRUE(hasLine(
        out,
        "PediaIcons.txt: #ICON_PRTO_Charles_V stands twice (lines 1411 and 1507); the game uses the first"));
    // The mod folder holds part of the art only: the leader heads are missing, and are named.
    EXPECT_FALSE(fs::exists(game / "Art" / "leaderheads"));
    EXPECT_TRUE(hasLine(out, "PediaIcons.txt: #RACE_ROMANS: art\\leaderheads\\CE.pcx is not there"));
    // A unit whose art folder is there (in other case than the entry names it) is not named.
    for (const auto& item : fs::directory_iterator(game / "Art" / "Units")) {
        if (!item.is_directory()) continue;
        const std::string folder = item.path().filename().string();
        EXPECT_EQ(out.find("Art\\Units\\" + folder + " is not there"), std::string::npos) << folder;
    }
    // Nothing is written by a check.
    EXPECT_FALSE(fs::exists(game / "Text" / "Civilopedia.txt.BAK"));

    // The published file ends in its #EOF line; cut short, it is said.
    EXPECT_EQ(out.find("#EOF"), std::string::npos);
    pedia.resize(pedia.rfind("#EOF") - 100);
    test::writeFileBytes(game / "Text" / "Civilopedia.txt", std::vector<uint8_t>(pedia.begin(), pedia.end()));
    const CliResult cut = vornCli(
        "pedia check " + quote(game) + " --scenario " + quote(testdata / "expanded" / "James's Mod.biq"),
        tmp);
    EXPECT_EQ(cut.exit, 1) << cut.err;
    EXPECT_TRUE(
        hasLine(cut.out, "Civilopedia.txt: the file ends without its #EOF line: it may have been cut short"))
        << cut.out;
}

// Units the game cannot show: a picture entry taken away, an INI without its DEFAULT animation (as
// one whose every entry is empty) and a folder without its INI are named; sound units are not.
TEST(PediaCommand, UnitsWithoutAPictureEntryOrADefaultAnimationAreNamed) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    fs::copy(testdata / "mods" / "jamesmod", game, fs::copy_options::recursive);
    for (const auto& e : fs::recursive_directory_iterator(game))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    const auto plant = [&](const fs::path& file, const std::string& from, const std::string& to) {
        std::string t = text(file);
        const size_t at = t.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
        test::writeFileBytes(file, std::vector<uint8_t>(t.begin(), t.end()));
    };
    plant(game / "Text" / "PediaIcons.txt", "#ICON_PRTO_Worker\n", "#ICON_PRTO_Worker_Gone\n");
    const fs::path king = game / "Art" / "Units" / "King" / "King.ini";
    const std::string kingIni = text(king);
    const size_t line = kingIni.find("DEFAULT=");
    ASSERT_NE(line, std::string::npos);
    plant(king, kingIni.substr(line, kingIni.find('\n', line) - line), "DEFAULT=");
    ASSERT_TRUE(fs::remove(game / "Art" / "Units" / "Engineer" / "Engineer.INI"));

    const CliResult r = vornCli(
        "pedia check " + quote(game) + " --scenario " + quote(testdata / "expanded" / "James's Mod.biq"),
        tmp);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(hasLine(r.out, "PediaIcons.txt: unit PRTO_Worker has no #ICON_PRTO_Worker entry")) << r.out;
    EXPECT_TRUE(hasLine(
        r.out, "PediaIcons.txt: #ANIMNAME_PRTO_King: Art\\Units\\King\\King.ini has no DEFAULT animation"))
        << r.out;
    EXPECT_TRUE(hasLine(
        r.out, "PediaIcons.txt: #ANIMNAME_PRTO_Engineer: Art\\Units\\Engineer\\Engineer.ini is not there"))
        << r.out;
    EXPECT_EQ(r.out.find("unit PRTO_Settler "), std::string::npos);
    EXPECT_EQ(r.out.find("Dreadnought.ini"), std::string::npos) << "its INI has its DEFAULT";
}

// The demo folder's unit art holds INIs but no animations, which the game could not draw: those
// are its only findings, one for each unit's folder.
TEST(PediaCommand, DemoFolderFindsOnlyItsUnitsWithoutAnimationsAndMissingFilesAreNamed) {
    test::TempDir tmp;
    const fs::path demo = tmp / "demo";
    ASSERT_EQ(vornCli("make-demo " + quote(demo), tmp).exit, 0);
    std::set<std::string> expected;
    for (const auto& e : fs::directory_iterator(demo / "Art" / "Units"))
        if (e.is_directory()) {
            const std::string f = e.path().filename().string();
            expected.insert("PediaIcons.txt: #ANIMNAME_PRTO_" + f + ": Art\\Units\\" + f + "\\" + f +
                            ".ini has no DEFAULT animation");
        }
    ASSERT_GT(expected.size(), 5u);
    const auto lines = [](const std::string& out) {
        std::set<std::string> found;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) found.insert(l);
        return found;
    };
    CliResult r = vornCli("pedia check " + quote(demo), tmp);
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_EQ(lines(r.out), expected);
    r = vornCli(
        "pedia check " + quote(demo) + " --scenario " + quote(demo / "Scenarios" / "Demo Islands.biq"), tmp);
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_EQ(lines(r.out), expected);

    fs::remove(demo / "Text" / "PediaIcons.txt");
    r = vornCli("pedia check " + quote(demo), tmp);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("has no Text\\PediaIcons.txt"), std::string::npos) << r.err;
    r = vornCli("pedia check " + quote(tmp / "nowhere"), tmp);
    EXPECT_EQ(r.exit, 2);
}

TEST(PediaCommand, RoundtripOfTheRealFiles) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) {
        const CliResult r = vornCli("pedia roundtrip " + quote(testdata / "mods/jamesmod/Text" / name), tmp);
        EXPECT_EQ(r.exit, 0) << name << r.err;
        EXPECT_EQ(r.out, "identical\n") << name;
    }
    const CliResult missing = vornCli("pedia roundtrip " + quote(tmp / "Civilopedia.txt"), tmp);
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("Civilopedia.txt: the file cannot be opened"), std::string::npos)
        << missing.err;
}

}  // namespace
}  // namespace vorn

#endif

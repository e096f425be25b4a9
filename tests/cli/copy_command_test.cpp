// vorn-cli copy, run as a user runs it, on the published (compressed) scenario and a temporary copy
// of the mod folder it belongs to.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "core/diagnostics.h"
#include "scenario/bic2.h"
#include "scenario/check.h"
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

// A unit copied twice with a game folder given: the scenario gains both records, and the game's
// texts and art gain entries for them.
TEST(CopyCommand, UnitWithGameFolderWritesScenarioTextsAndArt) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    // The mod folder is copied into the temporary folder because the command writes into the game
    // folder's Text and Art; the test data itself stays untouched.
    fs::copy(testdata / "mods" / "jamesmod", game, fs::copy_options::recursive);
    const fs::path scenario = testdata / "scenarios" / "James's Mod.biq";
    // --count 2 makes two copies. --name and --pedia-key are checked only on Item(135), the second
    // of the two new indices 134 and 135 that stdout reports.
    const CliResult r = vornCli("copy " + quote(scenario) + " --out " + quote(tmp / "out.biq") +
                                    " --record 'PRTO[Engineer]' --count 2 --name Sapper --pedia-key PRTO_Sapper"
                                    " --game-dir " + quote(game),
                                tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("copied PRTO[Engineer] 2 times to PRTO[134,135]"), std::string::npos) << r.out;

    // The output is read back by hand with silent diagnostics rather than through the CLI, so that
    // checkScenario can be run on the model directly.
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(tmp / "out.biq"));
    BIC2 out;
    ASSERT_TRUE(out.deserialize(s, quiet)) << out.lastError;
    // checkScenario returns its findings, and an empty list means the copied scenario has none.
    EXPECT_TRUE(checkScenario(out).empty());
    EXPECT_EQ(out.PRTOS().Item(135).Name.StringValue(), "Sapper");
    EXPECT_EQ(out.PRTOS().Item(135).ID.StringValue(), "PRTO_Sapper");
    // The leading newline makes this match a "#PRTO_Sapper" key at the start of a line, not the
    // same text inside another entry.
    EXPECT_NE(text(game / "Text" / "Civilopedia.txt").find("\n#PRTO_Sapper"), std::string::npos);
    // An INI file inside a new Art/Units/Sapper folder is the sign that the unit art was copied
    // under the new name.
    EXPECT_TRUE(fs::is_regular_file(game / "Art" / "Units" / "Sapper" / "Sapper.ini"));
    // The copies are drawn from the folder made for them, the Engineer still from its own.
    const std::string icons = text(game / "Text" / "PediaIcons.txt");
    EXPECT_NE(icons.find("#ANIMNAME_PRTO_Sapper\nSapper\n"), std::string::npos);
    // The copy's animation entry must not point at the Engineer folder.
    EXPECT_EQ(icons.find("#ANIMNAME_PRTO_Sapper\nEngineer"), std::string::npos);
    EXPECT_NE(icons.find("#ANIMNAME_PRTO_Engineer\nEngineer\n"), std::string::npos);
}

// With no --game-dir the copy still succeeds and writes OUT, but stdout names each pass that needs
// the game folder and was skipped.
TEST(CopyCommand, WithoutGameFolderNamesTheSkippedPasses) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const CliResult r = vornCli("copy " + quote(testdata / "scenarios" / "James's Mod.biq") + " --out " +
                                    quote(tmp / "out.biq") + " --record 'BLDG[Temple]' --pedia-key BLDG_Shrine",
                                tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("no game folder: building icon rows not copied"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no game folder: civilopedia and picture entries not copied"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(tmp / "out.biq"));
}

// Each argument set in the loop is refused. After all of them the Civilopedia text is byte for
// byte what it was, no backup was made, and no art folder was created.
TEST(CopyCommand, RefusedCopyWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    fs::copy(testdata / "mods" / "jamesmod", game, fs::copy_options::recursive);
    const fs::path scenario = testdata / "scenarios" / "James's Mod.biq";
    const std::string pedia = text(game / "Text" / "Civilopedia.txt");
    // The refused inputs: a civilization, a name with a slash, a pedia key given for a temple
    // copy, a terrain, and a building name that matches no record.
    for (const char* args : {"--record 'RACE[Rome]'", "--record 'PRTO[Engineer]' --name 'Sap/per'",
                             "--record 'BLDG[Temple]' --pedia-key BLDG_Palace", "--record 'TERR[0]'",
                             "--record 'BLDG[No Such Building]'"}) {
        // Each run shares the same OUT and game folder, so any one of them leaving a file would
        // fail this or a later iteration.
        SCOPED_TRACE(args);
        const CliResult r = vornCli("copy " + quote(scenario) + " --out " + quote(tmp / "out.biq") + " " + args +
                                        " --game-dir " + quote(game),
                                    tmp);
        EXPECT_EQ(r.exit, 2) << r.out;
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(tmp / "out.biq"));
    }
    EXPECT_EQ(text(game / "Text" / "Civilopedia.txt"), pedia);
    EXPECT_FALSE(fs::exists(game / "Text" / "Civilopedia.txt.BAK"));
    // "Sap" is the part of the name 'Sap/per' before the slash; its absence shows the slash was
    // not taken as a path separator when the art folder was made.
    EXPECT_FALSE(fs::exists(game / "Art" / "Units" / "Sap"));
}

// An OUT that cannot be written stops the copy before the game's files are touched, and says so;
// the same copy to a good OUT then goes through.
TEST(CopyCommand, OutThatCannotBeWrittenLeavesTheGameFilesAlone) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    // The game folder gets only Text and the City Screen art, which is what this building copy
    // touches.
    fs::create_directories(game / "Art");
    fs::copy(testdata / "mods" / "jamesmod" / "Text", game / "Text", fs::copy_options::recursive);
    fs::copy(testdata / "mods" / "jamesmod" / "Art" / "City Screen", game / "Art" / "City Screen",
             fs::copy_options::recursive);
    const std::string pedia = text(game / "Text" / "Civilopedia.txt");
    // "a file" is a regular file, so the path "a file/out.biq" under it cannot be created, and
    // that is the OUT that cannot be written.
    test::writeFileBytes(tmp / "a file", {'x'});
    const std::string copy = "copy " + quote(testdata / "scenarios" / "James's Mod.biq") +
                             " --record 'BLDG[Temple]' --pedia-key BLDG_Shrine --game-dir " + quote(game) +
                             " --out ";

    const CliResult r = vornCli(copy + quote(tmp / "a file" / "out.biq"), tmp);
    // This failure exits 1, not the 2 of refused input, and stderr must say that nothing was
    // written.
    EXPECT_EQ(r.exit, 1) << r.out;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(text(game / "Text" / "Civilopedia.txt"), pedia);
    // The game files are unchanged and no .BAK exists, which shows the copy stopped before it
    // touched them.
    EXPECT_FALSE(fs::exists(game / "Text" / "Civilopedia.txt.BAK"));

    // The same command line with a writable OUT. Since the first run left the game files as they
    // were, this run starts from the original text.
    const CliResult again = vornCli(copy + quote(tmp / "out.biq"), tmp);
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_NE(text(game / "Text" / "Civilopedia.txt").find("\n#BLDG_Shrine"), std::string::npos);
    // The successful run leaves the previous Civilopedia text in a .BAK beside the new one.
    EXPECT_EQ(text(game / "Text" / "Civilopedia.txt.BAK"), pedia);
}

}  // namespace
}  // namespace vorn

#endif

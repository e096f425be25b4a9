// vorn-cli civ export and import, run as a user runs them: a civilization of the mod's (compressed)
// scenario taken into another scenario with the mod's civilopedia in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/support/civ_pack_parts.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::matches;
using test::quote;
using test::text;
using test::vornCli;

// Exports Korea from the mod's scenario and imports it into another scenario whose game folder
// starts with near-empty civilopedia files, then checks the texts, art and scenario the import
// leaves behind.
TEST(CivCommand, ExportThenImportWithGameFolder) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path source = testdata / "scenarios" / "James's Mod.biq";
    const fs::path target = testdata / "scenarios" / "5 Mesoamerica.biq";
    const fs::path pack = tmp / "korea.civ";
    // The civilization is named in the brackets, not given by index. --game-dir points at the
    // mod's folder, where the export finds the text entries and art file it reports packing.
    CliResult r = vornCli("civ export " + quote(source) + " 'RACE[Korea]' " + quote(pack) + " --game-dir " +
                              quote(testdata / "mods" / "jamesmod"),
                          tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    // Korea is RACE 24 in the source. The count of text entries may vary, but the two units and
    // the one art file are fixed.
    EXPECT_TRUE(matches(r.out, "packed RACE\\[24\\] Korea: 2 units, [0-9]+ text entries, 1 art files"))
        << r.out;
    EXPECT_EQ(text(pack).substr(0, 7), "CIV3MOD");

    // A game folder whose civilopedia lacks the civilization (the mod spells its keys "RACE_Koreans").
    const fs::path game = tmp / "game";
    fs::create_directories(game / "Text");
    // Each text file holds only an #EOF line ending in CR LF. The civilopedia therefore lacks
    // Korea's keys, and the import has to write them itself.
    test::writeFileBytes(game / "Text" / "Civilopedia.txt", {'#', 'E', 'O', 'F', '\r', '\n'});
    test::writeFileBytes(game / "Text" / "PediaIcons.txt", {'#', 'E', 'O', 'F', '\r', '\n'});
    const fs::path out = tmp / "out.biq";
    r = vornCli("civ import " + quote(target) + " " + quote(pack) + " --out " + quote(out) + " --game-dir " +
                    quote(game),
                tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    // A tech the target scenario does not have is not an error: the import sets the reference to
    // none and says so.
    EXPECT_NE(r.out.find("the file has no TECH Bronze Working: set to none"), std::string::npos) << r.out;
    // In the target, Korea takes the next RACE index, 7, and its two units become PRTO 16 and 17.
    EXPECT_NE(r.out.find("added RACE[7] Korea with PRTO[16,17]"), std::string::npos) << r.out;
    const std::string pedia = text(game / "Text" / "Civilopedia.txt");
    // The patterns allow either CR LF or LF after each key.
    EXPECT_TRUE(matches(pedia, "(^|\n)#RACE_Koreans\r?\n")) << pedia.substr(0, 300);
    EXPECT_TRUE(matches(pedia, "\n#DESC_RACE_Koreans\r?\n"));
    EXPECT_TRUE(
        matches(text(game / "Text" / "PediaIcons.txt"), "\n#ANIMNAME_PRTO_Geobukseon\r?\nTurtleShip"));
    // The pack's art file lands in the game folder under the unit's own art directory.
    EXPECT_TRUE(fs::is_regular_file(game / "Art" / "Units" / "TurtleShip" / "Turtleship.ini"));

    // Checks that the written scenario has no errors, that roundtrip exits 0, and that info lists
    // eight civilizations ending with Korea.
    r = vornCli("check " + quote(out), tmp);
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    r = vornCli("roundtrip " + quote(out), tmp);
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    r = vornCli("info " + quote(out), tmp);
    EXPECT_TRUE(matches(r.out, "civs: +8 \\(A Barbarian Chiefdom, .*, Maya, Korea\\)")) << r.out;

    // The same pack again: the name is taken, nothing is written.
    r = vornCli("civ import " + quote(out) + " " + quote(pack) + " --out " + quote(tmp / "again.biq"), tmp);
    // Importing into the output again refuses with exit 2, because RACE 7 already has the name,
    // and no --out file is created.
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("RACE[7] has that name already"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "again.biq"));
}

// A truncated pack and an unknown civilization name are both refused with exit 2, and neither
// writes its output file.
TEST(CivCommand, RefusesDamagedPackAndUnknownCivilization) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path source = testdata / "scenarios" / "James's Mod.biq";
    const fs::path pack = tmp / "rome.civ";
    ASSERT_EQ(vornCli("civ export " + quote(source) + " 'RACE[1]' " + quote(pack), tmp).exit, 0);
    std::vector<uint8_t> bytes = test::readFileBytes(pack);
    // Dropping the last ten bytes leaves a pack whose structure no longer matches its length.
    bytes.resize(bytes.size() - 10);
    test::writeFileBytes(tmp / "cut.civ", bytes);

    CliResult r = vornCli("civ import " + quote(testdata / "scenarios" / "5 Mesoamerica.biq") + " " +
                              quote(tmp / "cut.civ") + " --out " + quote(tmp / "out.biq"),
                          tmp);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(matches(r.err, "cut\\.civ: the pack is damaged")) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "out.biq"));

    // No RACE record is named Atlantis, so the export has nothing to pack.
    r = vornCli("civ export " + quote(source) + " 'RACE[Atlantis]' " + quote(tmp / "x.civ"), tmp);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("RACE has no record Atlantis"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "x.civ"));
}

// Packs made to put files where the game or the system loads them: refused whole, with the
// scenario and the game folder left as they were.
TEST(CivCommand, HostilePackWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path pack = tmp / "korea.civ";
    ASSERT_EQ(vornCli("civ export " + quote(testdata / "scenarios" / "James's Mod.biq") + " 'RACE[Korea]' " +
                          quote(pack) + " --game-dir " + quote(testdata / "mods" / "jamesmod"),
                      tmp)
                  .exit,
              0);
    const fs::path game = tmp / "game";
    fs::create_directories(game / "Text");
    test::writeFileBytes(game / "Text" / "Civilopedia.txt", {'#', 'E', 'O', 'F', '\r', '\n'});
    test::writeFileBytes(game / "Text" / "PediaIcons.txt", {'#', 'E', 'O', 'F', '\r', '\n'});
    // Sorting makes two listings comparable whatever order the directory walk takes. Comparing
    // before and after covers the game folder, the pack and any out.biq.
    auto listing = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The names include a library at the game root, an executable among unit art, a scenario file
    // name, an absolute Windows path and the art file's own path.
    const std::string paths[] = {"ddraw.dll", "Art\\Units\\TurtleShip\\x.exe", "conquests.biq",
                                 "\\Windows\\System32\\Art\\x.pcx", "Art\\Units\\TurtleShip\\Turtleship.ini"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The exported pack is rebuilt with a FILE part naming `path`, then written over
        // hostile.civ for each case.
        test::writeFileBytes(
            tmp / "hostile.civ",
            test::withPackParts(test::readFileBytes(pack), {{"FILE", test::packFilePart(path, "MZ")}}));
        const std::vector<std::string> before = listing();
        const CliResult r = vornCli("civ import " + quote(testdata / "scenarios" / "5 Mesoamerica.biq") +
                                        " " + quote(tmp / "hostile.civ") + " --out " +
                                        quote(tmp / "out.biq") + " --game-dir " + quote(game),
                                    tmp);
        EXPECT_EQ(r.exit, 2);
        // The message names the pack and the art file it rejects.
        EXPECT_TRUE(matches(r.err, "hostile\\.civ: .*art file")) << r.err;
        // An unchanged listing shows the refusal wrote nothing, not even part of the game folder.
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
}  // namespace vorn

#endif

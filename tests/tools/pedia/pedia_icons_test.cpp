// The picture entries the civilopedia editor's own frames change: a building's icon layout, the
// art folders and splash pictures offered, and an entry made where the icon file lacks it.
#include <gtest/gtest.h>

#include <filesystem>

#include "edit/command.h"
#include "ops/pedia/pedia_document.h"
#include "ops/pedia/pedia_icons.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using pedia::BuildingLayout;

// Each case starts from a body whose first line is the layout word and second its row, then the
// pictures, and gives the lines expected after switching. Going to more pictures repeats the ones
// there; going to fewer keeps the first of each size.
TEST(PediaIcons, BuildingLayoutChangesKeepTheRowAndThePictures) {
    // One large and one small picture. Switching to ERA repeats each four times: four large, then
    // four small.
    const Lines single{"SINGLE", "30", "big.pcx", "small.pcx"};
    // Four large pictures, then four small. SINGLE keeps l1 and s1. CULTURE repeats l4 and s4 to
    // make five of each.
    const Lines era{"ERA", "27", "l1", "l2", "l3", "l4", "s1", "s2", "s3", "s4"};
    struct Case {
        Lines body;
        BuildingLayout layout;
        Lines changed;
    } cases[] = {
        {single,
         BuildingLayout::Era,
         {"ERA", "30", "big.pcx", "big.pcx", "big.pcx", "big.pcx", "small.pcx", "small.pcx", "small.pcx",
          "small.pcx"}},
        {era, BuildingLayout::Single, {"SINGLE", "27", "l1", "s1"}},
        {era,
         BuildingLayout::Culture,
         {"CULTURE", "27", "l1", "l2", "l3", "l4", "l4", "s1", "s2", "s3", "s4", "s4"}},
        // A short list splits at its middle; the layout word in any case.
        {{"era", "5", "a", "b", "c"}, BuildingLayout::Single, {"SINGLE", "5", "a", "c"}},
        {{"SINGLE", "9"}, BuildingLayout::Era, {"ERA", "9"}},
    };
    // The first body line goes into the failure message so a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(pedia::withBuildingLayout(c.body, c.layout), c.changed) << c.body[0];
    // A third argument of 3 gives three pictures of each size. That makes the two header lines
    // plus six pictures.
    EXPECT_EQ(pedia::withBuildingLayout(era, BuildingLayout::Culture, 3).size(), 2u + 6u);
    // Each of these is refused rather than guessed at: an empty body, a first line that is no
    // layout word, and a layout word with no row after it.
    for (const Lines& bad : {Lines{}, Lines{"art\\x.pcx", "y.pcx"}, Lines{"SINGLE"}})
        EXPECT_THROW(pedia::withBuildingLayout(bad, BuildingLayout::Era), edit::EditRefused);
    // The layout word is still recognised with blanks around it and in another case.
    EXPECT_EQ(pedia::buildingLayoutOf({" Culture ", "0"}), 3);
}

// The mod's buildings taken through layouts and back, then saved: PediaIcons.txt comes back byte for
// byte, a fifth culture group's pictures included, and each change says how many it keeps aside.
TEST(PediaIcons, LayoutChangesAndBackWriteTheModsPicturesAsRead) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path text = testdata / "mods/jamesmod/Text";
    using L = BuildingLayout;
    // One switch of layout, and the count that setBuildingLayout is expected to return: how many
    // pictures it kept aside.
    struct Step {
        L layout;
        size_t kept;
    };
    // Steps run in order on one document, so each step starts from the layout the step before
    // left.
    const struct Case {
        const char* key;
        std::vector<Step> steps;
    } cases[] = {
        {"ICON_BLDG_Temple", {{L::Era, 2}, {L::Culture, 0}}},
        {"ICON_BLDG_Temple", {{L::Single, 8}, {L::Era, 2}, {L::Culture, 0}}},
        {"icon_bldg_palace", {{L::Single, 8}, {L::Culture, 0}}},
        // Its second and third ERA pictures are the first's: no loss to name.
        {"ICON_BLDG_Airport", {{L::Single, 2}, {L::Culture, 0}, {L::Era, 0}}},
        {"ICON_BLDG_Art_of_War", {{L::Culture, 0}, {L::Single, 0}}},
    };
    // Read once from the test data. After every case's round trip, the saved file must equal these
    // bytes exactly.
    const auto original = test::readFileBytes(text / "PediaIcons.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case gets a fresh folder with its own copies, so saving never writes to the test
        // data and no case sees another's changes.
        test::TempDir dir;
        fs::copy_file(text / "Civilopedia.txt", dir / "Civilopedia.txt");
        fs::copy_file(text / "PediaIcons.txt", dir / "PediaIcons.txt");
        std::string error;
        auto doc = pedia::PediaDocument::open(dir / "Civilopedia.txt", dir / "PediaIcons.txt", {}, error);
        ASSERT_TRUE(doc) << error;
        // The mod's icon file has five culture groups. Going from CULTURE to ERA therefore sets 2
        // pictures aside: five of each size down to four.
        ASSERT_EQ(doc->cultureGroups(), 5u);
        for (const Step& s : c.steps)
            EXPECT_EQ(doc->setBuildingLayout(c.key, s.layout), s.kept) << int(s.layout);
        // Only the icon file is written. Civilopedia.txt in the folder stays as copied.
        ASSERT_TRUE(doc->saveFiles(pedia::PediaFiles::Icons)) << doc->lastError();
        EXPECT_EQ(test::readFileBytes(dir / "PediaIcons.txt"), original);
    }
}

TEST(PediaIcons, ListsTheArtFoldersAndSplashesThatExistScenarioFirst) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path mod = testdata / "mods/jamesmod";
    test::TempDir dir;
    const fs::path scenario = dir / "Scenario";
    // The scenario's folders in other cases: one of the mod's folder names again, and one of its own.
    fs::create_directories(scenario / "art/UNITS/engineer");
    fs::create_directories(scenario / "art/UNITS/Zeppelin");
    // A plain file next to the folders, to check that only directories are listed.
    test::writeFileBytes(scenario / "art/UNITS/not a folder.pcx", std::vector<uint8_t>{'x'});
    // Roots are searched in the order given. The empty path among them adds nothing.
    const auto folders = pedia::unitArtFolders({scenario, mod, fs::path()});
    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(folders[0], "engineer");
    EXPECT_EQ(folders[1], "Zeppelin");
    // The mod also has "Engineer". A name repeated in another case is listed once, with the
    // spelling of the first root that has it.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "Engineer"), 0)
        << "named once, as the scenario spells it";
    EXPECT_NE(std::find(folders.begin(), folders.end(), "Cargo Ship WWII"), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "not a folder.pcx"), folders.end());
    size_t inMod = 0;
    for (const auto& e : fs::directory_iterator(mod / "Art/Units")) inMod += e.is_directory() ? 1 : 0;
    // The mod's directories plus "Zeppelin" only. "engineer" took the place of the mod's
    // "Engineer" rather than adding to it.
    EXPECT_EQ(folders.size(), inMod + 1);

    fs::create_directories(scenario / "Art/Wonder Splash");
    for (const char* name : {"pyramid.pcx", "Great Wall.PCX", "readme.txt"})
        test::writeFileBytes(scenario / "Art/Wonder Splash" / name, std::vector<uint8_t>{'x'});
    // Only .pcx files are listed, whatever the case of the extension, so readme.txt is left out.
    // Names from all roots come back sorted.
    EXPECT_EQ(pedia::wonderSplashFiles({mod, scenario}), (Lines{"Great Wall.PCX", "pyramid.pcx"}));
    // The path is written with backslashes, relative to the game folder, as the icon file stores
    // it.
    EXPECT_EQ(pedia::wonderSplashPath("pyramid.pcx"), "Art\\Wonder Splash\\pyramid.pcx");
    // The mod alone offers no splash pictures.
    EXPECT_TRUE(pedia::wonderSplashFiles({mod}).empty());
}

// The icon file has one WON_SPLASH_ entry and one ANIMNAME_ entry. The civilopedia has a single
// article.
TEST(PediaIcons, AMissingEntryIsMadeAfterItsKindAndUndone) {
    test::TempDir dir;
    const std::string icons = "#WON_SPLASH_BLDG_Pyramids\npyr.pcx\n#ANIMNAME_PRTO_Warrior\nWarrior\n";
    const std::string pedia = "#BLDG_Colossus\ntext\n#EOF\n";
    test::writeFileBytes(dir / "PediaIcons.txt", std::vector<uint8_t>(icons.begin(), icons.end()));
    test::writeFileBytes(dir / "Civilopedia.txt", std::vector<uint8_t>(pedia.begin(), pedia.end()));
    std::string error;
    auto doc = pedia::PediaDocument::open(dir / "Civilopedia.txt", dir / "PediaIcons.txt", {}, error);
    ASSERT_TRUE(doc) << error;
    // No Colossus entry exists. It is placed after the last entry whose key starts with the prefix
    // given, so it lands before the ANIMNAME_ entry.
    doc->setIconEntry("WON_SPLASH_BLDG_Colossus", {"Art\\Wonder Splash\\colossus.pcx"}, "WON_SPLASH_");
    EXPECT_EQ(
        doc->book().icons().bytes(),
        "#WON_SPLASH_BLDG_Pyramids\npyr.pcx\n#WON_SPLASH_BLDG_Colossus\nArt\\Wonder Splash\\colossus.pcx\n"
        "#ANIMNAME_PRTO_Warrior\nWarrior\n");
    // An entry there already: only its lines change.
    doc->setIconEntry("animname_prto_warrior", {"Warrior Modern"}, "ANIMNAME_PRTO_");
    EXPECT_NE(doc->book().icons().bytes().find("#ANIMNAME_PRTO_Warrior\nWarrior Modern\n"),
              std::string::npos);
    // A line starting with "#" would read as a new entry's key, so the call is refused.
    EXPECT_THROW(doc->setIconEntry("WON_SPLASH_BLDG_X", {"#not a line"}, "WON_SPLASH_"), edit::EditRefused);
    // Two undos are enough to restore the bytes, so the refused call left no step on the stack.
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->book().icons().bytes(), icons);
    // Back to the bytes as opened, the document counts as unchanged again.
    EXPECT_FALSE(doc->isDirty());
}

}  // namespace
}  // namespace vorn

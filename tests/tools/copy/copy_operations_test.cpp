// Copies of rule records with the game's files they bring into line, on temporary copies of a real
// mod folder: the scenario checks clean and writes back what it reads, the icon, civilopedia and art
// files change only when the scenario is saved, and undo takes every file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "core/vorn/pcx.h"
#include "gametext/pedia_text.h"
#include "gametext/unit_ini.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"
#include "tests/support/testdata.h"
#include "tests/tools/copy/fixtures.h"
#include "ops/copy/copy_operations.h"

namespace vorn {
namespace {

using test::checkText;

namespace fs = std::filesystem;
using copytool::CopyDocument;
using copytool::CopyRequest;
using copytool::GameTree;

constexpr const char* kEditedAt = "2026-12-13 12:00:00";

std::string fileText(const fs::path& p) {
    const auto b = test::readFileBytes(p);
    return std::string(b.begin(), b.end());
}

std::unique_ptr<CopyDocument> openDoc(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p << ": " << scenario->lastError;
    return std::make_unique<CopyDocument>(std::move(scenario), p);
}

// The scenario as written reads back and writes the same bytes again.
void expectRoundTrip(const CopyDocument& doc) {
    const std::vector<uint8_t> bytes = doc.bytes();
    SilentDiagnostics quiet;
    StreamBuffer in;
    in.setBuffer(bytes);
    BIC2 again;
    ASSERT_TRUE(again.deserialize(in, quiet)) << again.lastError;
    StreamBuffer out;
    again.serialize(out, quiet);
    EXPECT_EQ(out.takeBuffer(), bytes);
    EXPECT_EQ(checkText(again), "");
}

int entriesWithKey(const fs::path& file, std::string_view key) {
    const auto text = gametext::PediaText::parse(fileText(file));
    return int(std::count_if(text.entries().begin(), text.entries().end(),
                             [&](const auto& e) { return e.key == key; }));
}

// Every file below `root` with its bytes.
std::map<fs::path, std::string> tree(const fs::path& root) {
    std::map<fs::path, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root)] = e.is_regular_file() ? fileText(e.path()) : std::string("<folder>");
    return out;
}

int32_t recordIndex(const BIC2& s, SectionId id, std::string_view name) {
    const auto i = findScenarioRecord(s, id, name);
    EXPECT_TRUE(i) << name;
    return i.value_or(-1);
}

// A temporary copy of the mod folder, and the scenario made for it read in place (its expanded
// bytes: the published file is compressed).
class ModCopy : public ::testing::Test {
protected:
    void SetUp() override {
        const auto data = test::testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        game_ = tmp_ / "game";
        fs::copy(testdata_ / "mods" / "jamesmod", game_, fs::copy_options::recursive);
        original_ = tree(game_);
    }
    std::unique_ptr<CopyDocument> open(const std::string& scenario) {
        auto doc = openDoc(testdata_ / "expanded" / scenario);
        tree_.roots = copytool::scenarioRoots(doc->model(), doc->path(), copytool::GameFolders::single(game_));
        tree_.editedAt = kEditedAt;
        return doc;
    }
    fs::path file(const std::string& rel) const { return game_ / rel; }

    test::TempDir tmp_;
    fs::path testdata_, game_;
    std::map<fs::path, std::string> original_;
    GameTree tree_;
};

TEST_F(ModCopy, UnitWithArtFolderAndNewKey) {
    auto doc = open("James's Mod.biq");
    BIC2& s = doc->model();
    const int32_t engineer = recordIndex(s, SectionId::PRTO, "Engineer");
    const int32_t primaries = s.PRTOS().FirstStrategyIndex();
    const copytool::CopyOutcome out = doc->copy({SectionId::PRTO, engineer, 1, "Sapper", "PRTO_Sapper"}, tree_);

    ASSERT_EQ(out.records, std::vector<int32_t>{primaries});
    EXPECT_EQ(s.PRTOS().Item(primaries).Name.StringValue(), "Sapper");
    EXPECT_EQ(s.PRTOS().Item(primaries).ID.StringValue(), "PRTO_Sapper");
    EXPECT_EQ(checkText(s), "");
    expectRoundTrip(*doc);
    // Nothing reaches the disk before the save.
    EXPECT_EQ(tree(game_), original_);

    ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
    const fs::path pedia = file("Text/Civilopedia.txt"), icons = file("Text/PediaIcons.txt");
    EXPECT_EQ(entriesWithKey(pedia, "PRTO_Sapper"), 1);
    EXPECT_EQ(entriesWithKey(pedia, "DESC_PRTO_Sapper"), 1);
    EXPECT_EQ(entriesWithKey(icons, "ICON_PRTO_Sapper"), 1);
    EXPECT_EQ(entriesWithKey(icons, "ANIMNAME_PRTO_Sapper"), 1);
    EXPECT_EQ(entriesWithKey(pedia, "PRTO_Engineer"), 1);
    // The source's INI is "Engineer.INI": found in any case; the copy's is named after its folder.
    const fs::path ini = file("Art/Units/Sapper/Sapper.ini");
    ASSERT_TRUE(fs::is_regular_file(ini));
    EXPECT_EQ(fileText(ini), gametext::copyUnitIni(fileText(file("Art/Units/Engineer/Engineer.INI")), "Engineer",
                                                   "Sapper", kEditedAt));
    // The files replaced are kept as they were.
    EXPECT_EQ(fileText(file("Text/Civilopedia.txt.BAK")), original_.at("Text/Civilopedia.txt"));
    EXPECT_EQ(fileText(file("Text/PediaIcons.txt.BAK")), original_.at("Text/PediaIcons.txt"));

    // Undone and saved again: the files hold what they held, the art folder is gone.
    doc->undo();
    EXPECT_EQ(s.PRTOS().Count(), 156);
    ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
    EXPECT_EQ(fileText(pedia), original_.at("Text/Civilopedia.txt"));
    EXPECT_EQ(fileText(icons), original_.at("Text/PediaIcons.txt"));
    EXPECT_FALSE(fs::exists(file("Art/Units/Sapper")));
}

// A renamed copy under a new key is drawn from the folder made for it: its ANIMNAME entry names
// that folder, not the source's (copied from the source's, it would, and the new folder would never
// be read). The source's entry stays.
TEST_F(ModCopy, RenamedUnitsAnimNameNamesItsNewFolder) {
    struct Case {
        const char* source;
        const char* name;
        const char* key;
        const char* sourceFolder;  // what the source's ANIMNAME entry names
    };
    const Case cases[] = {
        {"Engineer", "Sapper", "PRTO_Sapper", "Engineer"},
        {"Space Marine", "Star Marine", "PRTO_Star_Marine",
         "SpaceMarine"},  // folder not named after the unit
    };
    const auto animName = [](const fs::path& icons, const std::string& key) {
        const auto text = gametext::PediaText::parse(fileText(icons));
        std::vector<std::string> lines;
        for (const auto& l : text.body(key)) lines.push_back(l.text);
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto doc = open("James's Mod.biq");
        const int32_t source = recordIndex(doc->model(), SectionId::PRTO, c.source);
        const std::string sourceKey = doc->model().PRTOS().Item(source).ID.StringValue();
        doc->copy({SectionId::PRTO, source, 1, c.name, c.key}, tree_);
        ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
        const fs::path icons = file("Text/PediaIcons.txt");
        EXPECT_TRUE(fs::is_directory(file(std::string("Art/Units/") + c.name)));
        EXPECT_EQ(animName(icons, std::string("ANIMNAME_") + c.key), std::vector<std::string>{c.name});
        EXPECT_EQ(entriesWithKey(icons, std::string("ANIMNAME_") + c.key), 1);
        EXPECT_EQ(animName(icons, "ANIMNAME_" + sourceKey), std::vector<std::string>{c.sourceFolder});
        EXPECT_TRUE(gametext::PediaText::parse(fileText(icons)).contains("ICON_" + std::string(c.key)));
    }
}

// Space Marine has a strategy entry, and its art folder "SpaceMarine" is known only through
// PediaIcons' ANIMNAME entry.
TEST_F(ModCopy, UnitWithStrategyEntriesKeepsPrimariesFirst) {
    auto doc = open("James's Mod.biq");
    BIC2& s = doc->model();
    const int32_t marine = recordIndex(s, SectionId::PRTO, "Space Marine");
    const int32_t primaries = s.PRTOS().FirstStrategyIndex();
    const std::vector<uint8_t> before = doc->bytes();
    const auto out = doc->copy({SectionId::PRTO, marine, 2, "Star Marine", ""}, tree_);

    EXPECT_EQ(out.records, (std::vector<int32_t>{primaries, primaries + 1}));
    EXPECT_EQ(s.PRTOS().FirstStrategyIndex(), primaries + 2);
    EXPECT_EQ(s.PRTOS().Count(), 156 + 4);
    for (int32_t made : out.records) {
        int strategies = 0;
        for (int32_t k = 0; k < s.PRTOS().Count(); ++k) {
            const auto& u = s.PRTOS().Item(k);
            if (u.SameAs != made) continue;
            ++strategies;
            EXPECT_GE(k, primaries + 2);
            EXPECT_EQ(u.Name.StringValue(), "Star Marine");
        }
        EXPECT_EQ(strategies, 1);
    }
    EXPECT_EQ(checkText(s), "");
    expectRoundTrip(*doc);
    ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
    const fs::path ini = file("Art/Units/Star Marine/Star Marine.ini");
    ASSERT_TRUE(fs::is_regular_file(ini));
    EXPECT_EQ(fileText(ini), gametext::copyUnitIni(fileText(file("Art/Units/SpaceMarine/SpaceMarine.INI")),
                                                   "SpaceMarine", "Star Marine", kEditedAt));
    doc->undo();
    EXPECT_EQ(doc->bytes(), before);
    ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
    EXPECT_EQ(tree(game_), original_);

    // A unit without art of its own in the mod: the user is told, and no file is to change.
    const auto plain = doc->copy({SectionId::PRTO, recordIndex(s, SectionId::PRTO, "Rifleman"), 1, "Fusilier", ""}, tree_);
    EXPECT_NE(std::find(plain.notes.begin(), plain.notes.end(), "no unit art folder was made for Fusilier"),
              plain.notes.end());
    EXPECT_FALSE(doc->gameFiles().hasChanges());
}

// A wonder with a splash picture and a building without one, each copied twice under a new key.
TEST_F(ModCopy, BuildingIconRowsAndEntries) {
    struct Case {
        const char* source;
        const char* key;
        bool splash;
    };
    for (const Case& c : {Case{"BLDG_Pyramids", "BLDG_Pyramids_Two", true}, Case{"Temple", "BLDG_Shrine", false}}) {
        SCOPED_TRACE(c.source);
        auto doc = open("James's Mod.biq");
        BIC2& s = doc->model();
        const int32_t src = recordIndex(s, SectionId::BLDG, c.source);
        const int32_t L = s.BLDGS().Count();
        const auto out = doc->copy({SectionId::BLDG, src, 2, "", c.key}, tree_);
        EXPECT_EQ(out.records, (std::vector<int32_t>{L, L + 1}));
        for (int32_t k : out.records) EXPECT_EQ(s.BLDGS().Item(k).ID.StringValue(), c.key);
        EXPECT_EQ(checkText(s), "");
        expectRoundTrip(*doc);
        EXPECT_EQ(tree(game_), original_);
        ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();

        for (auto [rel, h] : {std::pair{"Art/City Screen/buildings-small.pcx", 33},
                              std::pair{"Art/City Screen/buildings-large.pcx", 41}}) {
            SCOPED_TRACE(rel);
            const auto old = companion::PcxImage::load(file(std::string(rel) + ".BAK"));
            const auto now = companion::PcxImage::load(file(rel));
            EXPECT_EQ(now.height(), std::max(old.height(), (L + 2) * h + 33));
            EXPECT_EQ(now.width(), old.width());
            // Rows of the sheet below the last building are spare: the copies take them over.
            for (int y = 0; y < std::min(old.height(), 33 + h * L); ++y)
                ASSERT_TRUE(std::equal(old.row(y), old.row(y) + old.width(), now.row(y))) << "row " << y;
            for (int32_t k : out.records)
                for (int y = 0; y < h; ++y)
                    ASSERT_TRUE(std::equal(old.row(33 + h * src + y), old.row(33 + h * src + y) + old.width(),
                                           now.row(33 + h * k + y)))
                        << "building " << k << " line " << y;
        }
        const fs::path pedia = file("Text/Civilopedia.txt"), icons = file("Text/PediaIcons.txt");
        EXPECT_EQ(entriesWithKey(pedia, c.key), 1);
        EXPECT_EQ(entriesWithKey(pedia, "DESC_" + std::string(c.key)), 1);
        EXPECT_EQ(entriesWithKey(icons, "ICON_" + std::string(c.key)), 1);
        EXPECT_EQ(entriesWithKey(icons, "WON_SPLASH_" + std::string(c.key)), c.splash ? 1 : 0);

        doc->undo();
        ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
        for (const char* rel : {"Text/Civilopedia.txt", "Text/PediaIcons.txt", "Art/City Screen/buildings-small.pcx",
                                "Art/City Screen/buildings-large.pcx"})
            EXPECT_EQ(fileText(file(rel)), original_.at(rel)) << rel;
        // Back to the mod as it came, backups gone, for the next case.
        fs::remove_all(game_);
        fs::copy(testdata_ / "mods" / "jamesmod", game_, fs::copy_options::recursive);
    }
}

// The mod keys its wonder splashes by civilopedia key, and the copies under a new key get theirs that
// way; a file that keys one by building number gets the copies' entries by their numbers too. Without
// the picture file the copies are still made, and the user is to be told.
TEST_F(ModCopy, WonderSplashesByKeyAndByNumber) {
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "numbered entry" : "the mod as it is");
        fs::remove_all(game_);
        fs::copy(testdata_ / "mods" / "jamesmod", game_, fs::copy_options::recursive);
        auto doc = open("James's Mod.biq");
        BIC2& s = doc->model();
        const int32_t src = recordIndex(s, SectionId::BLDG, "BLDG_Pyramids");
        const int32_t L = s.BLDGS().Count();
        const fs::path icons = file("Text/PediaIcons.txt");
        const std::string numberedKey = "WON_SPLASH_" + std::to_string(src);
        if (numbered)
            std::ofstream(icons, std::ios::binary | std::ios::app)
                << "\n#" << numberedKey << "\nold\\splash.pcx\n";
        const auto out = doc->copy({SectionId::BLDG, src, 2, "", "BLDG_Pyramids_Two"}, tree_);
        EXPECT_FALSE(out.splashFileMissing);
        ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
        const auto text = gametext::PediaText::parse(fileText(icons));
        EXPECT_EQ(entriesWithKey(icons, "WON_SPLASH_BLDG_Pyramids_Two"), 1);
        EXPECT_EQ(text.body("WON_SPLASH_BLDG_Pyramids_Two"), text.body("WON_SPLASH_BLDG_Pyramids"));
        for (int32_t k : {L, L + 1}) {
            const std::string key = "WON_SPLASH_" + std::to_string(k);
            ASSERT_EQ(entriesWithKey(icons, key), numbered ? 1 : 0) << key;
            if (numbered) {
                EXPECT_EQ(text.body(key), text.body(numberedKey)) << key;
            }
        }
        if (numbered) {  // in the order of the numbers, after the source's
            const auto at = [&](const std::string& key) { return text.find(key)->header; };
            EXPECT_LT(at(numberedKey), at("WON_SPLASH_" + std::to_string(L)));
            EXPECT_LT(at("WON_SPLASH_" + std::to_string(L)), at("WON_SPLASH_" + std::to_string(L + 1)));
        }
    }

    fs::remove(file("Text/PediaIcons.txt"));
    auto doc = open("James's Mod.biq");
    const auto out = doc->copy(
        {SectionId::BLDG, recordIndex(doc->model(), SectionId::BLDG, "BLDG_Pyramids"), 1, "", ""}, tree_);
    EXPECT_EQ(out.records.size(), 1u);
    EXPECT_TRUE(out.splashFileMissing);
}

// The mod's large sheet ends before the row of its last building: that sheet is left alone and the
// user told; the small one gets the row.
TEST_F(ModCopy, SourceRowOutsideTheSheetIsSkipped) {
    auto doc = open("James's Mod.biq");
    BIC2& s = doc->model();
    const int32_t last = s.BLDGS().Count() - 1;
    const auto out = doc->copy({SectionId::BLDG, last, 1, "", ""}, tree_);
    const fs::path large = file("Art/City Screen/buildings-large.pcx");
    EXPECT_NE(std::find_if(out.notes.begin(), out.notes.end(),
                           [&](const std::string& n) { return n.find("has no row " + std::to_string(last)) != n.npos; }),
              out.notes.end());
    const auto changed = doc->gameFiles().changedFiles();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].filename(), "buildings-small.pcx");
    EXPECT_EQ(checkText(s), "");
}

// The two texts of a small game folder where the source's entries end the files and it has no
// history page: the copies are made all the same.
TEST_F(ModCopy, EntriesAtTheEndOfTheFilesAreCopied) {
    const fs::path small = tmp_ / "small";
    fs::create_directories(small / "Text");
    test::writeFileBytes(small / "Text" / "Civilopedia.txt",
                         {'#', 'B', 'L', 'D', 'G', '_', 'T', 'e', 'm', 'p', 'l', 'e', '\r', '\n', 'H', 'i'});
    const std::string icons = "#ICON_BLDG_Temple\r\nERA\r\n3\r\na.pcx";
    test::writeFileBytes(small / "Text" / "PediaIcons.txt", std::vector<uint8_t>(icons.begin(), icons.end()));
    auto doc = openDoc(testdata_ / "expanded" / "5 Mesoamerica.biq");
    GameTree t{copytool::scenarioRoots(doc->model(), doc->path(), copytool::GameFolders::single(small)), kEditedAt};
    const int32_t temple = recordIndex(doc->model(), SectionId::BLDG, "Temple");
    doc->copy({SectionId::BLDG, temple, 1, "", "BLDG_Shrine"}, t);
    ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
    const auto pedia = gametext::PediaText::parse(fileText(small / "Text" / "Civilopedia.txt"));
    ASSERT_TRUE(pedia.contains("BLDG_Shrine"));
    EXPECT_EQ(pedia.entryLines("BLDG_Shrine").size(), pedia.entryLines("BLDG_Temple").size());
    const auto pic = gametext::PediaText::parse(fileText(small / "Text" / "PediaIcons.txt"));
    ASSERT_TRUE(pic.contains("ICON_BLDG_Shrine"));
    EXPECT_EQ(pic.entryLines("ICON_BLDG_Shrine").back().text, "a.pcx");
}

// 5 Mesoamerica names its own folder "..\\conquests\\Mesoamerica" (from Scenarios\\): texts found
// there, in any case, are changed in place of the game's; art it lacks comes from the game folder.
TEST_F(ModCopy, ScenarioOwnFolderComesFirst) {
    const fs::path own = game_ / "Conquests" / "Mesoamerica" / "Text";
    fs::create_directories(own);
    fs::create_directories(game_ / "Scenarios");
    for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) {
        const std::string body = std::string("#BLDG_Temple\r\nown ") + name + "\r\n#ICON_BLDG_Temple\r\nx\r\n";
        test::writeFileBytes(own / name, std::vector<uint8_t>(body.begin(), body.end()));
    }
    original_ = tree(game_);
    auto doc = open("5 Mesoamerica.biq");
    const auto out = doc->copy({SectionId::BLDG, recordIndex(doc->model(), SectionId::BLDG, "Temple"), 1, "", "BLDG_Shrine"},
                               tree_);
    std::vector<fs::path> changed;
    for (const fs::path& p : out.changedFiles) changed.push_back(fs::relative(p, game_));
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<fs::path>{"Art/City Screen/buildings-large.pcx", "Art/City Screen/buildings-small.pcx",
                                              "Conquests/Mesoamerica/Text/Civilopedia.txt",
                                              "Conquests/Mesoamerica/Text/PediaIcons.txt"}));
    ASSERT_TRUE(doc->save(tmp_ / "out.biq")) << doc->lastError();
    EXPECT_EQ(entriesWithKey(own / "Civilopedia.txt", "BLDG_Shrine"), 1);
    EXPECT_EQ(entriesWithKey(own / "PediaIcons.txt", "ICON_BLDG_Shrine"), 1);
    EXPECT_EQ(fileText(file("Text/Civilopedia.txt")), original_.at("Text/Civilopedia.txt"));
}

TEST_F(ModCopy, CivilizationsGetColoursAndTheSourcesAvailability) {
    auto doc = open("5 Mesoamerica.biq");
    BIC2& s = doc->model();
    const int32_t aztecs = recordIndex(s, SectionId::RACE, "Aztecs");
    const std::vector<uint8_t> before = doc->bytes();
    const auto out = doc->copy({SectionId::RACE, aztecs, 2, "", ""}, tree_);
    ASSERT_EQ(out.records, (std::vector<int32_t>{7, 8}));
    // Colours 0, 2, 4, 5, 8, 10 and 27 are taken: the copies get the lowest free ones.
    EXPECT_EQ(s.RACES().Item(7).UniqueColor, 1);
    EXPECT_EQ(s.RACES().Item(8).UniqueColor, 3);
    EXPECT_EQ(s.RACES().Item(7).Counter, 7);
    EXPECT_EQ(s.RACES().Item(8).Counter, 8);
    int withSource = 0;
    for (int32_t k = 0; k < s.PRTOS().Count(); ++k) {
        const uint32_t a = uint32_t(s.PRTOS().Item(k).Availability);
        const bool source = (a >> aztecs) & 1;
        withSource += source;
        EXPECT_EQ(((a >> 7) & 1) != 0, source) << "PRTO[" << k << "]";
        EXPECT_EQ(((a >> 8) & 1) != 0, source) << "PRTO[" << k << "]";
    }
    EXPECT_GT(withSource, 0);
    EXPECT_EQ(checkText(s), "");
    expectRoundTrip(*doc);
    doc->undo();
    EXPECT_EQ(doc->bytes(), before);
}

TEST_F(ModCopy, ResourceCopyGrowsTheMapsCounts) {
    auto doc = open("5 Mesoamerica.biq");
    BIC2& s = doc->model();
    const std::vector<uint8_t> before = doc->bytes();
    const int32_t goods = s.GOODS().Count();
    const std::vector<int32_t> counts = s.WMAPS().Item(0).ResourceOccurence;
    ASSERT_GT(counts.at(3), 0);
    doc->copy({SectionId::GOOD, 3, 1, "Obsidian", ""}, tree_);
    EXPECT_EQ(s.WMAPS().Item(0).NumResources, goods + 1);
    // The counts are the tiles of each resource: the copy lies on none.
    std::vector<int32_t> expected = counts;
    expected.push_back(0);
    EXPECT_EQ(s.WMAPS().Item(0).ResourceOccurence, expected);
    EXPECT_EQ(checkText(s), "");
    expectRoundTrip(*doc);
    doc->undo();
    EXPECT_EQ(doc->bytes(), before);
}

// Refused copies change nothing: not the scenario, not the files, not the undo stack.
TEST_F(ModCopy, RefusedCopiesChangeNothing) {
    struct Case {
        const char* what;
        SectionId section;
        const char* source;
        int32_t count;
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"33rd civilization", SectionId::RACE, "Rome", 1, "", ""},
        {"name that is no folder name", SectionId::PRTO, "Engineer", 1, "Sap/per", ""},
        {"device name", SectionId::PRTO, "Engineer", 1, "CON", ""},
        {"unit name taken", SectionId::PRTO, "Engineer", 1, "warrior", ""},
        {"name too long", SectionId::PRTO, "Engineer", 1, "A name far too long for its thirty-two byte field", ""},
        {"key taken in the section", SectionId::BLDG, "Temple", 1, "", "BLDG_Palace"},
        {"key taken in another section", SectionId::BLDG, "Temple", 1, "", "PRTO_Galley"},
        {"key taken in the civilopedia", SectionId::BLDG, "Temple", 1, "", "GCON_Keypad"},
        {"key with a blank", SectionId::BLDG, "Temple", 1, "", "BLDG_Big Temple"},
        {"no copies", SectionId::BLDG, "Temple", 0, "", ""},
        {"strategy entry", SectionId::PRTO, "155", 1, "", ""},
        {"terrain", SectionId::TERR, "0", 1, "", ""},
    };
    auto doc = open("James's Mod.biq");
    const std::vector<uint8_t> before = doc->bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t src = recordIndex(doc->model(), c.section, c.source);
        EXPECT_THROW(doc->copy({c.section, src, c.count, c.name, c.key}, tree_), edit::EditRefused);
        EXPECT_EQ(doc->bytes(), before);
        EXPECT_FALSE(doc->gameFiles().hasChanges());
        EXPECT_FALSE(doc->undoStack().canUndo());
    }
    ASSERT_TRUE(doc->save(tmp_ / "out.biq"));
    EXPECT_EQ(tree(game_), original_);
}

TEST_F(ModCopy, WithoutGameFolderOnlyTheScenarioChanges) {
    auto doc = open("James's Mod.biq");
    const int32_t pyramids = recordIndex(doc->model(), SectionId::BLDG, "BLDG_Pyramids");
    const auto out = doc->copy({SectionId::BLDG, pyramids, 1, "", "BLDG_Pyramids_Two"}, GameTree{});
    EXPECT_EQ(out.notes, (std::vector<std::string>{"no game folder: building icon rows not copied",
                                                   "no game folder: civilopedia and picture entries not copied"}));
    EXPECT_FALSE(doc->gameFiles().hasChanges());
    ASSERT_TRUE(doc->save(tmp_ / "out.biq"));
    EXPECT_EQ(tree(game_), original_);
}

TEST(CopyTool, UniqueColoursAndBits) {
    uint32_t used = 0b1011;
    EXPECT_EQ(copytool::AllocateUniqueColor(used), 2);
    EXPECT_EQ(used, 0b1111u);
    used = 0x7FFFFFFFu;
    EXPECT_EQ(copytool::AllocateUniqueColor(used), 31);
    EXPECT_EQ(used, 0xFFFFFFFFu);
    EXPECT_EQ(copytool::AllocateUniqueColor(used), -1);
    EXPECT_EQ(used, 0xFFFFFFFFu);
    for (auto [n, v] : {std::pair{0, 1u}, {5, 32u}, {31, 0x80000000u}, {32, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}})
        EXPECT_EQ(copytool::BitValue(n), v) << n;
}

}  // namespace
}  // namespace vorn

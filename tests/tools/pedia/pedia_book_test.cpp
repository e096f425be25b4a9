// The civilopedia editor's model on the mod folder's real files and on small files that show each
// rule: articles found for every rules record, files written back byte for byte, an edit changing
// only its own article's lines, and the game's 120-column lines for what the user typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/stream_buffer.h"
#include "edit/command.h"
#include "scenario/bic2.h"
#include "tests/support/testdata.h"
#include "ops/pedia/pedia_document.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using gametext::PediaText;
using pedia::ArticlePart;
using pedia::PediaBook;
using pedia::PediaDocument;
using pedia::PediaFiles;

std::string fileText(const fs::path& p) {
    const auto b = test::readFileBytes(p);
    return std::string(b.begin(), b.end());
}

void writeText(const fs::path& p, const std::string& s) {
    test::writeFileBytes(p, std::vector<uint8_t>(s.begin(), s.end()));
}

std::vector<pedia::RulesName> modRules(const fs::path& testdata) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(testdata / "expanded/James's Mod.biq"));
    BIC2 rules;
    EXPECT_TRUE(rules.deserialize(s, quiet)) << rules.lastError;
    return pedia::rulesNames(rules);
}

// A document over two small files in a temporary folder.
struct SmallFiles {
    test::TempDir dir;
    std::unique_ptr<PediaDocument> doc;

    SmallFiles(const std::string& civilopedia, const std::string& icons = "#ICON_PRTO_Warrior\nA.pcx\nB.pcx\n",
               std::vector<pedia::RulesName> rules = {}) {
        writeText(dir / "Civilopedia.txt", civilopedia);
        writeText(dir / "PediaIcons.txt", icons);
        std::string error;
        doc = PediaDocument::open(dir / "Civilopedia.txt", dir / "PediaIcons.txt", std::move(rules), error);
        EXPECT_TRUE(doc) << error;
    }
    std::string text() const { return doc->book().civilopedia().bytes(); }
};

constexpr const char* kSmall =
    "; header comment\n"
    "#GAME_CONCEPTS_KEYS\n"
    "GCON_Food\n"
    "GCON_Empty\n"
    "\n"
    "#GAME_CONCEPTS\n"
    "\n"
    "#GCON_Food\n"
    "Food\n"
    "^\n"
    "^Grows [cities]. See $LINK<Workers=PRTO_Worker>.\n"
    "\n"
    "#GCON_Empty\n"
    "Nothing Here\n"
    "\n"
    "; between two articles\n"
    "\n"
    "#PRTO_Worker\n"
    "First line without the marker\n"
    "^{Second}\n"
    "\n"
    "#DESC_BLDG_Lonely\n"
    "^Only a history page.\n"
    "\n"
    "#ODD_Key\n"
    "text\n"
    "#EOF\n"
    "kept after the end\n";

TEST(PediaBook, ModFolderLoadsWithAnArticleForEveryRulesRecordAndWritesBack) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path text = testdata / "mods/jamesmod/Text";
    std::string error;
    auto doc = PediaDocument::open(text / "Civilopedia.txt", text / "PediaIcons.txt", modRules(testdata), error);
    ASSERT_TRUE(doc) << error;
    const PediaBook& book = doc->book();
    ASSERT_GT(book.rules().size(), 300u);
    // The mod, like the game, has no article for the barbarians.
    EXPECT_EQ(book.rulesKeysWithoutArticle(), std::vector<std::string>{"RACE_BARBARIANS"});
    for (const auto& r : book.rules()) {
        const pedia::Article* a = book.find(r.key);
        if (r.key == "RACE_BARBARIANS") continue;
        ASSERT_TRUE(a) << r.key;
        EXPECT_EQ(a->title, r.title);
        EXPECT_EQ(a->category, r.category) << r.key;
        EXPECT_TRUE(a->fromRules);
    }
    std::map<int32_t, int> byBase;
    for (const auto& a : book.articles()) ++byBase[pedia::baseCategory(a.category)];
    EXPECT_EQ(byBase[pedia::kGameConcept], 77);
    EXPECT_EQ(book.gameConceptKeys().size(), 77u);
    EXPECT_EQ(byBase[pedia::kUnit], 135);
    // The wonders and the resource kinds come from the rules records.
    EXPECT_EQ(book.find("BLDG_Pyramids")->category, pedia::kGreatWonder);
    EXPECT_EQ(book.find("BLDG_Forbidden_Palace")->category, pedia::kSmallWonder);
    EXPECT_EQ(book.find("BLDG_Palace")->category, pedia::kBuilding);  // the mod's rules mark it so
    EXPECT_EQ(book.find("BLDG_Granary")->category, pedia::kBuilding);
    EXPECT_EQ(book.find("GOOD_Iron")->category, pedia::kStrategic);
    EXPECT_EQ(book.find("GOOD_Wine")->category, pedia::kLuxury);
    // A game concept's title is its first line; its text starts after it.
    EXPECT_EQ(book.find("GCON_Keypad")->title, "Number Keypad");
    EXPECT_EQ(book.partLines("GCON_Keypad", ArticlePart::Text).front(), "^");

    EXPECT_EQ(book.civilopedia().bytes(), fileText(text / "Civilopedia.txt"));
    EXPECT_EQ(book.icons().bytes(), fileText(text / "PediaIcons.txt"));
    EXPECT_FALSE(doc->civilopediaChanged());
    EXPECT_FALSE(doc->iconsChanged());

    // The picture entries of a unit, with an ERA building row read as the game does.
    std::vector<std::string> unitIcons;
    for (const auto& e : book.iconsOf("PRTO_Settler")) unitIcons.push_back(e.key);
    EXPECT_NE(std::find(unitIcons.begin(), unitIcons.end(), "ICON_PRTO_Settler"), unitIcons.end());
    EXPECT_NE(std::find(unitIcons.begin(), unitIcons.end(), "ANIMNAME_PRTO_Settler"), unitIcons.end());
    int eraRows = 0;
    for (const auto& e : book.iconEntries())
        if (e.layout == 2) {
            ++eraRows;
            EXPECT_EQ(e.kind, 3) << e.key;
            EXPECT_GE(e.values.size(), 9u) << e.key;  // the row, four large and four small pictures
        }
    EXPECT_GT(eraRows, 0);
}

TEST(PediaBook, AnEditOfTheModFolderChangesOnlyThatArticlesLines) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path src = testdata / "mods/jamesmod/Text";
    test::TempDir dir;
    fs::copy_file(src / "Civilopedia.txt", dir / "Civilopedia.txt");
    fs::copy_file(src / "PediaIcons.txt", dir / "PediaIcons.txt");
    fs::permissions(dir.path() / "Civilopedia.txt", fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(dir.path() / "PediaIcons.txt", fs::perms::owner_write, fs::perm_options::add);
    std::string error;
    auto doc = PediaDocument::open(dir / "Civilopedia.txt", dir / "PediaIcons.txt", modRules(testdata), error);
    ASSERT_TRUE(doc) << error;
    const std::string original = doc->book().civilopedia().bytes();

    const auto entry = *doc->book().civilopedia().find("PRTO_Settler");
    const auto [first, last] = doc->book().civilopedia().bodyRange("PRTO_Settler");
    std::string edited = doc->book().partText("PRTO_Settler", ArticlePart::Text);
    const std::string added(200, 'x');
    edited += "\n^A new paragraph " + added;
    doc->setPart("PRTO_Settler", ArticlePart::Text, edited);
    ASSERT_TRUE(doc->civilopediaChanged());
    ASSERT_TRUE(doc->save());

    const auto before = gametext::splitLines(original);
    const auto after = gametext::splitLines(fileText(dir / "Civilopedia.txt"));
    // The new line, cut at its blank and then at 120 in the run without one.
    ASSERT_EQ(after.size(), before.size() + 3);
    for (size_t i = 0; i < last; ++i) EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
    for (size_t i = last; i < before.size(); ++i) EXPECT_EQ(after[i + 3], before[i]) << "line " << i + 1;
    EXPECT_EQ(after[last].text, "^A new paragraph");
    EXPECT_EQ(after[last + 1].text, added.substr(0, 120));
    EXPECT_EQ(after[last + 2].text, added.substr(120));
    EXPECT_EQ(after[last].end, "\n");  // the file's own line ends
    EXPECT_GT(last, entry.header);
    EXPECT_EQ(fileText(dir / "PediaIcons.txt"), fileText(src / "PediaIcons.txt"));
    EXPECT_EQ(fileText(dir / "Civilopedia.txt.BAK"), original);
    EXPECT_FALSE(doc->isDirty());

    doc->undo();
    EXPECT_EQ(doc->book().civilopedia().bytes(), original);
    EXPECT_TRUE(doc->isDirty());
}

TEST(PediaBook, SmallFileKeepsEveryLineAndReadsArticlesAsTheGameDoes) {
    SmallFiles f(kSmall);
    EXPECT_EQ(f.text(), kSmall);
    const PediaBook& b = f.doc->book();
    ASSERT_EQ(b.articles().size(), 5u);
    EXPECT_EQ(b.find("gcon_food")->title, "Food");
    EXPECT_EQ(b.find("GCON_Food")->category, pedia::kGameConcept);
    EXPECT_EQ(b.partText("GCON_Food", ArticlePart::Text), "^\n^Grows [cities]. See $LINK<Workers=PRTO_Worker>.");
    // An empty game concept keeps its title.
    EXPECT_EQ(b.find("GCON_Empty")->title, "Nothing Here");
    EXPECT_EQ(b.partText("GCON_Empty", ArticlePart::Text), "");
    // A first line without the marker is kept as it stands.
    EXPECT_EQ(b.partLines("PRTO_Worker", ArticlePart::Text),
              (std::vector<std::string>{"First line without the marker", "^{Second}"}));
    EXPECT_EQ(b.find("PRTO_Worker")->category, pedia::kUnit);
    EXPECT_EQ(b.find("PRTO_Worker")->title, "Worker");  // no rules loaded: named from its key
    const pedia::Article* lonely = b.find("BLDG_Lonely");
    ASSERT_TRUE(lonely);
    EXPECT_FALSE(lonely->hasText);
    EXPECT_TRUE(lonely->hasDescription);
    EXPECT_EQ(b.find("ODD_Key")->category, pedia::kNoCategory);
}

TEST(PediaBook, EditsChangeOnlyTheirLinesAndUndoExactly) {
    SmallFiles f(kSmall);
    PediaDocument& d = *f.doc;
    // Emptying a game concept's text keeps its title line.
    d.setPart("GCON_Food", ArticlePart::Text, "");
    EXPECT_EQ(d.book().find("GCON_Food")->title, "Food");
    EXPECT_NE(f.text().find("#GCON_Food\nFood\n\n#GCON_Empty"), std::string::npos) << f.text();
    d.setTitle("GCON_Food", "Food Box");
    EXPECT_EQ(d.book().find("GCON_Food")->title, "Food Box");
    // A history page for the article that had none goes after its text.
    d.setPart("PRTO_Worker", ArticlePart::Description, "^History.");
    EXPECT_NE(f.text().find("^{Second}\n\n#DESC_PRTO_Worker\n^History.\n\n#DESC_BLDG_Lonely"), std::string::npos)
        << f.text();
    // The file's comments and what follows #EOF stay.
    EXPECT_NE(f.text().find("\n; between two articles\n\n#PRTO_Worker"), std::string::npos);
    EXPECT_TRUE(f.text().ends_with("#EOF\nkept after the end\n"));
    // An unchanged edit is no edit.
    const size_t commands = d.undoStack().count();
    d.setPart("PRTO_Worker", ArticlePart::Text, d.book().partText("PRTO_Worker", ArticlePart::Text));
    EXPECT_EQ(d.undoStack().count(), commands);
    // A line that would start an entry is refused, changing nothing.
    const std::string before = f.text();
    EXPECT_THROW(d.setPart("PRTO_Worker", ArticlePart::Text, "ok\n#PRTO_Evil"), edit::EditRefused);
    EXPECT_THROW(d.setTitle("PRTO_Worker", "Worker"), edit::EditRefused);
    EXPECT_EQ(f.text(), before);
    while (d.undoStack().canUndo()) d.undo();
    EXPECT_EQ(f.text(), kSmall);
}

// An article at the very end of a file that ends without a line end, its header ending otherwise than
// the file's other lines: each edit, undone, gives back the very bytes.
TEST(PediaBook, EditsAtTheEndOfAFileUndoToTheVeryBytes) {
    const std::string head = "#GAME_CONCEPTS_KEYS\r\nGCON_A\r\n\r\n#GAME_CONCEPTS\r\n\r\n#GCON_A\r\nA\r\n^Text\r\n\r\n";
    const std::vector<std::string> tails = {"#DESC_GCON_A\nold", "#DESC_GCON_A\n^old\r\nmore", "#DESC_GCON_A",
                                            "#GAME_CONCEPTS_KEYS2\nx"};
    for (const std::string& tail : tails) {
        SCOPED_TRACE(tail);
        SmallFiles f(head + tail);
        PediaDocument& d = *f.doc;
        d.setPart("GCON_A", ArticlePart::Description, "");
        d.setPart("GCON_A", ArticlePart::Description, "^new one\n^and two");
        d.setPart("GCON_A", ArticlePart::Description, "");
        d.setPart("GCON_A", ArticlePart::Text, "^changed");
        d.addGameConcept("B");
        while (d.undoStack().canUndo()) d.undo();
        EXPECT_EQ(f.text(), head + tail);
        while (d.undoStack().canRedo()) d.redo();
        const std::string redone = f.text();
        while (d.undoStack().canUndo()) d.undo();
        EXPECT_EQ(f.text(), head + tail);
        EXPECT_NE(redone, head + tail);
    }
}

TEST(PediaBook, TypedLinesAreWrappedAtTheGamesWidthAndOldOnesAreNot) {
    std::string para = "^";
    while (para.size() < 300) para += "word" + std::to_string(para.size()) + " ";
    para.pop_back();
    const std::string oldLong = "^" + std::string(130, 'o');
    SmallFiles f("#PRTO_A\n" + oldLong + "\n\n#EOF\n");
    f.doc->setPart("PRTO_A", ArticlePart::Text, oldLong + "\n" + para);
    const std::vector<std::string> lines = f.doc->book().partLines("PRTO_A", ArticlePart::Text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], oldLong);  // untouched, however long
    std::string joined;
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), pedia::kLineWidth);
        if (i > 1) {
            EXPECT_NE(lines[i][0], '^');
        }
        joined += (i > 1 ? " " : "") + lines[i];
    }
    EXPECT_EQ(joined, para);  // the game joins the pieces with a blank again
}

TEST(PediaBook, WrapLineCases) {
    const std::string x120(120, 'x');
    struct Case {
        std::string line;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},
        {x120, {x120}},
        {x120 + "y", {x120, "y"}},  // a run without a blank is broken at 120
        {"a " + std::string(118, 'b') + " cc", {"a " + std::string(118, 'b'), "cc"}},
        {"a " + std::string(119, 'b') + " c", {"a", std::string(119, 'b'), "c"}},
        {std::string(100, 'a') + " #5 " + std::string(30, 'c'), {std::string(100, 'a') + " #5", std::string(30, 'c')}},
        // Every blank would start a comment or a new line: cut inside the word at 120.
        {std::string(115, 'a') + " ;x ^y " + std::string(30, 'c'), {std::string(115, 'a') + " ;x ^", "y " + std::string(30, 'c')}},
    };
    for (const auto& c : cases) EXPECT_EQ(pedia::wrapLine(c.line), c.pieces) << c.line;
}

TEST(PediaBook, NewArticlesAndGameConcepts) {
    std::vector<pedia::RulesName> rules{{"PRTO_Worker", pedia::kUnit, "Worker"},
                                        {"PRTO_Scout", pedia::kUnit, "Scout"}};
    SmallFiles f(kSmall, "#ICON_PRTO_Worker\nA.pcx\n#ICON_TERR_Hills\nB.pcx\n", rules);
    PediaDocument& d = *f.doc;
    EXPECT_EQ(d.book().rulesKeysWithoutArticle(), std::vector<std::string>{"PRTO_Scout"});
    EXPECT_EQ(d.book().iconKeysWithoutArticle(), std::vector<std::string>{"TERR_Hills"});

    d.addArticle("PRTO_Scout");
    EXPECT_EQ(d.book().find("PRTO_Scout")->title, "Scout");
    EXPECT_NE(f.text().find("^{Second}\n\n#PRTO_Scout\n\n#DESC_BLDG_Lonely"), std::string::npos) << f.text();

    EXPECT_EQ(d.addGameConcept("Hidden_Bonus2"), "GCON_Hidden_Bonus2");
    EXPECT_EQ(d.book().find("GCON_Hidden_Bonus2")->category, pedia::kGameConcept);
    EXPECT_EQ(d.book().find("GCON_Hidden_Bonus2")->title, "Hidden Bonus2");
    EXPECT_EQ(d.book().gameConceptKeys().back(), "GCON_Hidden_Bonus2");
    EXPECT_NE(f.text().find("GCON_Empty\nGCON_Hidden_Bonus2\n\n#GAME_CONCEPTS\n"), std::string::npos) << f.text();
    EXPECT_NE(f.text().find("Nothing Here\n\n; between two articles\n\n#GCON_Hidden_Bonus2\nHidden Bonus2\n\n#PRTO_Worker"), std::string::npos)
        << f.text();

    const std::string before = f.text();
    for (const char* bad : {"Two Words", "GCON_", "a>b", "hidden_bonus2", "Food"})
        EXPECT_THROW(d.addGameConcept(bad), edit::EditRefused) << bad;
    for (const char* bad : {"", "PRTO_Worker", "prto_scout", "DESC_PRTO_Worker", "A=B", "EOF"})
        EXPECT_THROW(d.addArticle(bad), edit::EditRefused) << bad;
    EXPECT_EQ(f.text(), before);
    d.undo();
    d.undo();
    EXPECT_EQ(f.text(), kSmall);
    EXPECT_EQ(pedia::linkMarkup("Scouts", "PRTO_Scout"), "$LINK<Scouts=PRTO_Scout>");
    EXPECT_THROW(pedia::linkMarkup("a=b", "PRTO_Scout"), edit::EditRefused);
}

TEST(PediaBook, SavesEitherFileOrBothAndAFailedSaveLeavesTheOldFile) {
    SmallFiles f(kSmall, "#ICON_PRTO_Worker\r\nA.pcx\r\nB.pcx\r\n");
    PediaDocument& d = *f.doc;
    d.setIconLines("icon_prto_worker", "C.pcx\nB.pcx\n\n");
    EXPECT_EQ(d.book().icons().bytes(), "#ICON_PRTO_Worker\r\nC.pcx\r\nB.pcx\r\n");
    d.setPart("PRTO_Worker", ArticlePart::Text, "^New");
    ASSERT_TRUE(d.saveFiles(PediaFiles::Icons));
    EXPECT_EQ(fileText(f.dir / "PediaIcons.txt"), "#ICON_PRTO_Worker\r\nC.pcx\r\nB.pcx\r\n");
    EXPECT_EQ(fileText(f.dir / "Civilopedia.txt"), kSmall);
    EXPECT_TRUE(d.isDirty());
    EXPECT_FALSE(d.iconsChanged());

    // Save As into another folder: the document then belongs to the new file.
    fs::create_directory(f.dir / "other");
    ASSERT_TRUE(d.saveFiles(PediaFiles::Civilopedia, f.dir / "other/Civilopedia.txt"));
    EXPECT_EQ(d.path(), f.dir / "other/Civilopedia.txt");
    EXPECT_FALSE(d.isDirty());
    EXPECT_EQ(fileText(f.dir / "Civilopedia.txt"), kSmall);

    // A target that cannot be written: the document keeps its file and stays changed.
    d.setPart("PRTO_Worker", ArticlePart::Text, "^Newer");
    EXPECT_FALSE(d.saveFiles(PediaFiles::Both, f.dir / "missing/Civilopedia.txt"));
    EXPECT_NE(d.lastError().find("Civilopedia.txt"), std::string::npos) << d.lastError();
    EXPECT_EQ(d.path(), f.dir / "other/Civilopedia.txt");
    EXPECT_NE(fileText(f.dir / "other/Civilopedia.txt").find("^New\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.dir / "missing"));
    EXPECT_TRUE(d.isDirty());
    EXPECT_TRUE(d.civilopediaChanged());
}

TEST(PediaBook, MissingFileIsNamed) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(PediaDocument::open(dir / "Civilopedia.txt", dir / "PediaIcons.txt", {}, error));
    EXPECT_NE(error.find("Civilopedia.txt"), std::string::npos);
}

// A new article gets the picture entries of its kind, each after the last one of that kind, and
// they go again as one Undo step.
TEST(PediaBook, NewArticleGetsThePictureEntriesOfItsKind) {
    const std::string icons =
        "#ICON_PRTO_Warrior\nA.pcx\nB.pcx\n#TECH_Alphabet\nsmall.pcx\n#TECH_Alphabet_LARGE\nlarge.pcx\n"
        "#ANIMNAME_PRTO_Warrior\nWarrior\n";
    SmallFiles f(kSmall, icons);
    PediaDocument& d = *f.doc;
    d.addArticle("PRTO_Mounted_Scout");
    EXPECT_EQ(d.addPictureEntries("prto_mounted_scout"),
              (std::vector<std::string>{"ICON_PRTO_Mounted_Scout", "ANIMNAME_PRTO_Mounted_Scout"}));
    EXPECT_EQ(d.book().icons().bytes(),
              "#ICON_PRTO_Warrior\nA.pcx\nB.pcx\n"
              "#ICON_PRTO_Mounted_Scout\n"
              "art\\civilopedia\\icons\\units\\mountedscoutlarge.pcx\n"
              "art\\civilopedia\\icons\\units\\mountedscoutsmall.pcx\n"
              "#TECH_Alphabet\nsmall.pcx\n#TECH_Alphabet_LARGE\nlarge.pcx\n"
              "#ANIMNAME_PRTO_Warrior\nWarrior\n#ANIMNAME_PRTO_Mounted_Scout\nMounted Scout\n");
    std::vector<std::string> listed;
    for (const auto& e : d.book().iconsOf("PRTO_Mounted_Scout")) listed.push_back(e.key);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_THROW(d.addPictureEntries("PRTO_Mounted_Scout"), edit::EditRefused) << "it has them already";

    // A technology's small and large icons each go with their kind.
    d.addArticle("TECH_Writing");
    d.addPictureEntries("TECH_Writing");
    const std::string withTech = d.book().icons().bytes();
    EXPECT_LT(withTech.find("#TECH_Writing\n"), withTech.find("#TECH_Alphabet_LARGE"));
    EXPECT_GT(withTech.find("#TECH_Writing_LARGE\n"), withTech.find("#TECH_Alphabet_LARGE"));

    d.undo();
    d.undo();
    d.undo();
    EXPECT_EQ(d.book().icons().bytes(), icons);
    // A building's entry names the row after the last one of the building sheets.
    SmallFiles b(kSmall, "#ICON_BLDG_Temple\nERA\n7\nt1.pcx\n#ICON_BLDG_Palace\nCULTURE\n1\np.pcx\n#TECH_Alphabet\ns.pcx\n");
    b.doc->addArticle("BLDG_Hall_of_Fame");
    b.doc->addPictureEntries("BLDG_Hall_of_Fame");
    EXPECT_EQ(b.doc->book().icons().bytes(),
              "#ICON_BLDG_Temple\nERA\n7\nt1.pcx\n#ICON_BLDG_Palace\nCULTURE\n1\np.pcx\n"
              "#ICON_BLDG_Hall_of_Fame\nSINGLE\n8\n"
              "art\\civilopedia\\icons\\buildings\\halloffamelarge.pcx\n"
              "art\\civilopedia\\icons\\buildings\\halloffamesmall.pcx\n#TECH_Alphabet\ns.pcx\n");

    // Kinds whose entries cannot be made from the key alone, and keys with no article.
    EXPECT_THROW(d.addPictureEntries("GCON_Food"), edit::EditRefused);
    EXPECT_THROW(d.addPictureEntries("PRTO_Nobody"), edit::EditRefused);
}

}  // namespace
}  // namespace vorn

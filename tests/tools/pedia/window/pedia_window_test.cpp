// The civilopedia editor's window, driven offscreen by keyboard and mouse on a temporary copy of the
// mod folder, its scenario naming the articles: links followed and gone back over, an article
// edited and saved with only its own lines changed, new articles and links made in their windows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/widgets/file_dialogs.h"
#include "gametext/text_lines.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/pedia/pedia_window.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using pedia::PediaWindow;

fs::path toPath(const QString& p) {
    return fs::path(p.toStdU16String());
}

std::string fileText(const fs::path& p) {
    const auto b = readFileBytes(p);
    return std::string(b.begin(), b.end());
}

class PediaWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        game_ = toPath(path("game"));
        fs::create_directories(game_ / "Text");
        for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) {
            fs::copy_file(testdata_ / "mods/jamesmod/Text" / name, game_ / "Text" / name);
            fs::permissions(game_ / "Text" / name, fs::perms::owner_read | fs::perms::owner_write);
        }
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, path("game"));
        scenario_ = path("James's Mod.biq");
        fs::copy_file(testdata_ / "expanded/James's Mod.biq", toPath(scenario_));
        context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }

    std::unique_ptr<PediaWindow> openWindow() {
        auto w = std::make_unique<PediaWindow>(context);
        w->resize(1024, 768);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // Runs `act` on the modal window that `open` brings up.
    static void onDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            seen = true;
            act(dialog);
        });
        open();
        EXPECT_TRUE(seen);
    }

    fs::path testdata_, game_;
    QString scenario_;
    std::vector<QString> answers;
    std::vector<FileDialogRequest> requests;
};

TEST_F(PediaWindowTest, FollowsLinksAndEditsAndSavesOneArticleByKeyboard) {
    const fs::path text = game_ / "Text/Civilopedia.txt";
    const std::string original = fileText(text);
    auto w = openWindow();
    EXPECT_TRUE(diag.logged("PEDIAEDIT: Loading..."));
    // Opened on the game's own files; the scenario's rules then name the articles.
    ASSERT_TRUE(w->pediaDocument());
    ASSERT_TRUE(w->loadScenario(scenario_));
    EXPECT_TRUE(w->windowTitle().startsWith("VORN - Civilopedia Editor")) << w->windowTitle().toStdString();
    EXPECT_EQ(w->findChild<QGroupBox*>("frmDescription")->title(), "History");
    EXPECT_EQ(w->findChild<QCheckBox*>("chkEditMode")->text(), "Edit &Mode");

    // The categories of the language file; Units lists the units by their rules names.
    auto* parts = w->findChild<QListWidget*>("lstPart");
    auto* keys = w->findChild<QListWidget*>("lstKeys");
    ASSERT_EQ(parts->item(3)->text(), "Units");
    parts->setFocus();
    QTest::keyClick(parts, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(parts, Qt::Key_Down);
    EXPECT_EQ(keys->count(), 135);
    EXPECT_EQ(keys->item(0)->text(), "Settler");

    // A search over titles and texts.
    auto* search = w->findChild<QLineEdit*>("txtSearch");
    QTest::keyClicks(search, "CAPTURED");
    EXPECT_GE(keys->count(), 1);
    EXPECT_LT(keys->count(), 135);
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Delete);

    // The article's link, reached with Tab and followed with Return; Back and Forward.
    ASSERT_TRUE(w->showArticle("gcon_overpopulation"));
    EXPECT_EQ(w->currentKey(), "GCON_Overpopulation");
    EXPECT_EQ(w->findChild<QLineEdit*>("txtTitle")->text(), "Overpopulation");
    auto* view = w->findChild<QTextBrowser*>("rtfText");
    EXPECT_TRUE(view->toPlainText().contains("Overpopulation can also result in starvation."));
    EXPECT_FALSE(view->toPlainText().contains("$LINK"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(w->currentKey(), "GCON_Food");
    QTest::mouseClick(w->findChild<QPushButton*>("cmdBack"), Qt::LeftButton);
    EXPECT_EQ(w->currentKey(), "GCON_Overpopulation");
    QTest::mouseClick(w->findChild<QPushButton*>("cmdForward"), Qt::LeftButton);
    EXPECT_EQ(w->currentKey(), "GCON_Food");

    // Edit mode shows the notation; a typed paragraph is stored when edit mode ends.
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));
    EXPECT_EQ(w->findChild<QLineEdit*>("txtTitle")->text(), "Settler");
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    auto* edit = w->findChild<QPlainTextEdit*>("txtText");
    ASSERT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->toPlainText().startsWith("^\n^\n^{Building a Settler}"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "^{Tested}: a settler typed in by the window test.");
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    EXPECT_TRUE(view->toPlainText().contains("Tested: a settler typed in by the window test."));
    EXPECT_TRUE(w->pediaDocument()->isDirty());
    EXPECT_TRUE(w->isWindowModified());

    // Ctrl+S saves both files.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->statusBar()->currentMessage(), "Saved Civilopedia.txt (2 files)");
    EXPECT_FALSE(diag.findPopup(popup::kDone)) << "no box for what went well";
    EXPECT_FALSE(w->pediaDocument()->isDirty());
    const auto before = gametext::splitLines(original);
    const auto after = gametext::splitLines(fileText(text));
    ASSERT_EQ(after.size(), before.size() + 1);
    size_t at = 0;
    while (at < before.size() && before[at] == after[at]) ++at;
    EXPECT_EQ(after[at].text, "^{Tested}: a settler typed in by the window test.");
    for (size_t i = at; i < before.size(); ++i) ASSERT_EQ(after[i + 1], before[i]) << "line " << i + 1;
    EXPECT_LT(original.find("#PRTO_Settler"), original.find(before[at - 1].text + "\n"));
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt.BAK"), original);
    EXPECT_EQ(fileText(game_ / "Text/PediaIcons.txt"), fileText(testdata_ / "mods/jamesmod/Text/PediaIcons.txt"));

    // Ctrl+Z takes the paragraph back.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(view->toPlainText().contains("Tested:"));
    EXPECT_EQ(w->pediaDocument()->book().civilopedia().bytes(), original);
}

TEST_F(PediaWindowTest, IconLinesTypedAreKeptWhenAnotherEntryOrArticleIsChosen) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario_));
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));
    auto* entries = w->findChild<QListWidget*>("lstIconEntry");
    auto* lines = w->findChild<QPlainTextEdit*>("txtIconEntry");
    ASSERT_GE(entries->count(), 2);
    const QString first = entries->item(0)->text(), second = entries->item(1)->text();
    const auto body = [&](const QString& entry) {
        std::string t;
        for (const auto& l : w->pediaDocument()->book().icons().body(entry.toStdString())) t += l.text + "\n";
        return t;
    };
    const std::string secondBefore = body(second);

    // Typed without Set, then the next entry chosen with the keyboard.
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(lines, "art\\units\\typed\\typed.ini");
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_Down);
    EXPECT_EQ(body(first), "art\\units\\typed\\typed.ini\n");
    EXPECT_TRUE(w->pediaDocument()->isDirty());
    ASSERT_TRUE(entries->currentItem());
    EXPECT_EQ(entries->currentItem()->text(), second) << "the entry chosen stays chosen";
    EXPECT_EQ(lines->toPlainText().toStdString() + "\n", secondBefore);

    // Typed, then another article: stored for the entry it was typed for.
    QTest::keyClick(lines, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(lines, "X");
    ASSERT_TRUE(w->showArticle("PRTO_Worker"));
    EXPECT_EQ(body(second), secondBefore.substr(0, secondBefore.size() - 1) + "X\n");
    EXPECT_EQ(body(first), "art\\units\\typed\\typed.ini\n");
}

TEST_F(PediaWindowTest, AddsAGameConceptAndALinkThroughTheirWindows) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario_));
    auto* addAction = w->findChild<QAction*>("mnuAddEntry");
    ASSERT_TRUE(addAction);
    EXPECT_EQ(addAction->text(), "&Add Entry...");

    // The rules option lists the records without an article: the barbarians.
    onDialog([&] { addAction->trigger(); },
             [&](QDialog* d) {
                 EXPECT_EQ(d->windowTitle(), "VORN - Add Civilopedia Entry");
                 auto* list = d->findChild<QListWidget*>("lstKey");
                 ASSERT_EQ(list->count(), 1);
                 EXPECT_EQ(list->item(0)->text(), "RACE_BARBARIANS");
                 d->findChild<QRadioButton*>("optGCON")->click();
                 auto* key = d->findChild<QLineEdit*>("txtKey");
                 key->clear();
                 QTest::keyClicks(key, "Bad Key");
                 QTest::mouseClick(d->findChild<QPushButton*>("cmdAdd"), Qt::LeftButton);
                 EXPECT_TRUE(d->isVisible()) << "a key with a blank is refused";
                 EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
                 key->clear();
                 QTest::keyClicks(key, "Window_Test");
                 QTest::keyClick(key, Qt::Key_Return);
             });
    EXPECT_EQ(w->currentKey(), "GCON_Window_Test");
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdIconAdd")->isEnabled()) << "a game concept has no pictures";
    EXPECT_EQ(w->findChild<QLineEdit*>("txtTitle")->text(), "Window Test");
    ASSERT_TRUE(w->findChild<QCheckBox*>("chkEditMode")->isChecked());
    const auto& concepts = w->pediaDocument()->book().gameConceptKeys();
    EXPECT_EQ(concepts.back(), "GCON_Window_Test");

    // A typed word made a link to the settler's article.
    auto* edit = w->findChild<QPlainTextEdit*>("txtText");
    QTest::keyClicks(edit, "^Found cities with settlers.");
    QTest::keyClick(edit, Qt::Key_Left);
    for (int i = 0; i < 8; ++i) QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(edit->textCursor().selectedText(), "settlers");
    onDialog([&] { QTest::mouseClick(w->findChild<QPushButton*>("cmdLink"), Qt::LeftButton); },
             [&](QDialog* d) {
                 auto* list = d->findChild<QListWidget*>("lstKeys");
                 EXPECT_GE(d->width(), list->sizeHintForColumn(0)) << "the keys and titles fit";
                 // Typing keeps only the keys or titles that have the typed letters.
                 auto* filter = d->findChild<QLineEdit*>("txtFilter");
                 ASSERT_TRUE(filter);
                 QTest::keyClicks(filter, "prto_settl");
                 int shown = 0;
                 for (int i = 0; i < list->count(); ++i) shown += list->item(i)->isHidden() ? 0 : 1;
                 EXPECT_EQ(shown, 1);
                 ASSERT_TRUE(list->currentItem());
                 EXPECT_TRUE(list->currentItem()->text().startsWith("PRTO_Settler "));
                 QTest::keyClick(filter, Qt::Key_Return);
             });
    EXPECT_EQ(edit->toPlainText(), "^Found cities with $LINK<settlers=PRTO_Settler>.");
    // Ctrl+B puts the selection in braces.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Right);
    for (int i = 0; i < 5; ++i) QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), "^{Found} cities with $LINK<settlers=PRTO_Settler>.");
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    EXPECT_EQ(w->pediaDocument()->book().partText("GCON_Window_Test", pedia::ArticlePart::Text),
              "^{Found} cities with $LINK<settlers=PRTO_Settler>.");
    auto* view = w->findChild<QTextBrowser*>("rtfText");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(w->currentKey(), "PRTO_Settler");

    // A new unit's article gets its picture entries, the icons chosen to be edited.
    onDialog([&] { addAction->trigger(); },
             [&](QDialog* d) {
                 d->findChild<QRadioButton*>("optUnusedEntry")->click();
                 auto* key = d->findChild<QLineEdit*>("txtKey");
                 key->clear();
                 QTest::keyClicks(key, "PRTO_Window_Scout");
                 QTest::keyClick(key, Qt::Key_Return);
             });
    ASSERT_EQ(w->currentKey(), "PRTO_Window_Scout");
    auto* pictures = w->findChild<QListWidget*>("lstIconEntry");
    EXPECT_EQ(pictures->count(), 0);
    auto* addPictures = w->findChild<QPushButton*>("cmdIconAdd");
    EXPECT_EQ(addPictures->text(), "Add &Pictures");
    ASSERT_TRUE(addPictures->isEnabled());
    QTest::mouseClick(addPictures, Qt::LeftButton);
    ASSERT_EQ(pictures->count(), 2);
    ASSERT_TRUE(pictures->currentItem());
    EXPECT_EQ(pictures->currentItem()->text(), "ICON_PRTO_Window_Scout");
    EXPECT_TRUE(w->findChild<QPlainTextEdit*>("txtIconEntry")->toPlainText().endsWith("windowscoutsmall.pcx"));
    QTest::mouseClick(addPictures, Qt::LeftButton);
    EXPECT_EQ(pictures->count(), 2) << "refused: it has them";
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));

    // Bold over a whole paragraph keeps its "^" marks outside the braces.
    ASSERT_TRUE(w->showArticle("GCON_Window_Test"));
    w->setEditMode(true);
    edit->setPlainText("^Centred^\n^Next");
    edit->setFocus();
    edit->selectAll();
    w->findChild<QAction*>("btnItalic")->trigger();
    EXPECT_EQ(edit->toPlainText(), "^[Centred]^\n^[Next]");
}

TEST_F(PediaWindowTest, IsListedWithItsWindowAndScenario) {
    for (const ToolWindowType& t : toolList()) {
        if (t.id != ToolId::PediaEditor) continue;
        EXPECT_TRUE(t.built());
        EXPECT_EQ(t.opens, ToolFile::Scenario);
        std::unique_ptr<QWidget> w(t.create(context));
        t.loadFile(w.get(), scenario_);
        auto* pedia = qobject_cast<PediaWindow*>(w.get());
        ASSERT_TRUE(pedia && pedia->pediaDocument());
        EXPECT_EQ(pedia->pediaDocument()->book().find("PRTO_Settler")->title, "Settler");
        return;
    }
    ADD_FAILURE() << "the civilopedia editor is not listed";
}

// The files stay those of the game; the scenario picked names the articles and offers its records.
TEST_F(PediaWindowTest, TheScenarioPickedNamesTheArticlesOfTheFilesOpen) {
    auto w = openWindow();
    ASSERT_TRUE(w->pediaDocument());
    const fs::path opened = w->pediaDocument()->path();
    ASSERT_TRUE(w->pediaDocument()->book().rules().empty()) << "no game rules in the test's game folder";
    // With no rules, a unit is named from its key.
    EXPECT_EQ(w->pediaDocument()->book().find("PRTO_Settler")->title, "Settler");

    answers = {scenario_};
    auto* rulesAction = w->findChild<QAction*>("mnuRules");
    ASSERT_TRUE(rulesAction);
    EXPECT_EQ(rulesAction->text(), "&Rules from Scenario...");
    rulesAction->trigger();
    ASSERT_EQ(requests.size(), 1u);
    const pedia::PediaDocument& doc = *w->pediaDocument();
    EXPECT_EQ(doc.path(), opened);
    EXPECT_FALSE(doc.isDirty());
    ASSERT_GT(doc.book().rules().size(), 300u);
    for (const auto& r : doc.book().rules()) {
        if (const auto* a = doc.book().find(r.key)) {
            EXPECT_EQ(a->title, r.title) << r.key;
        }
    }
    EXPECT_EQ(doc.book().rulesKeysWithoutArticle(), std::vector<std::string>{"RACE_BARBARIANS"});
    EXPECT_TRUE(w->statusBar()->currentMessage().contains("James's Mod.biq"));

    // A file that is no scenario leaves the names as they were.
    const QString bad = path("bad.biq");
    writeFileBytes(toPath(bad), std::vector<uint8_t>{'x'});
    answers = {bad};
    rulesAction->trigger();
    EXPECT_GT(doc.book().rules().size(), 300u);
}

// Words typed in edit mode are stored before anything else changes the document, each its own
// Undo step; File > Update stores them and leaves the editor where the user can reach it.
TEST_F(PediaWindowTest, TypedTextSurvivesAPictureEntrySetAndUpdate) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario_));
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    auto* edit = w->findChild<QPlainTextEdit*>("txtText");
    auto* entries = w->findChild<QListWidget*>("lstIconEntry");
    auto* entry = w->findChild<QPlainTextEdit*>("txtIconEntry");
    ASSERT_GT(entries->count(), 0);
    const std::string entryKey = entries->currentItem()->text().toStdString();
    const auto partText = [&] { return w->pediaDocument()->book().partText("PRTO_Settler", pedia::ArticlePart::Text); };
    const auto entryText = [&] {
        std::string t;
        for (const auto& l : w->pediaDocument()->book().icons().body(entryKey)) t += l.text + "\n";
        return t;
    };
    const std::string textBefore = partText(), entryBefore = entryText();

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, " Typed before the picture.");
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::keyClicks(entry, "art\\units\\settler\\extra.pcx");
    QTest::mouseClick(w->findChild<QPushButton*>("cmdIconSet"), Qt::LeftButton);

    EXPECT_TRUE(edit->toPlainText().endsWith(" Typed before the picture."));
    EXPECT_EQ(partText(), textBefore + " Typed before the picture.");
    EXPECT_NE(entryText().find("extra.pcx"), std::string::npos);
    auto& stack = w->pediaDocument()->undoStack();
    ASSERT_EQ(stack.count(), 2u);
    stack.undo();
    EXPECT_EQ(entryText(), entryBefore);
    EXPECT_EQ(partText(), textBefore + " Typed before the picture.");
    stack.undo();
    EXPECT_EQ(partText(), textBefore);
    EXPECT_FALSE(w->pediaDocument()->isDirty());

    // Update: typed words stored, the editor still up and in edit mode.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, " Then updated.");
    w->findChild<QAction*>("mnuUpdate")->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkEditMode")->isChecked());
    EXPECT_EQ(partText(), textBefore + " Then updated.");
    EXPECT_TRUE(w->isWindowModified());
}

}  // namespace

}  // namespace vorn::test

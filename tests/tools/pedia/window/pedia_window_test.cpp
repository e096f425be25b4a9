// The civilopedia editor's window, driven offscreen by keyboard and mouse on a temporary copy of the
// mod folder, its scenario naming the articles: links followed and gone back over, an article
// edited and saved with only its own lines changed, new articles and links made in their windows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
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

// Goes through UTF-16 so that a name with characters beyond ASCII keeps them in the filesystem
// path.
fs::path toPath(const QString& p) {
    return fs::path(p.toStdU16String());
}

// The file's raw bytes, with no newline translation, so comparisons see exactly what was written.
std::string fileText(const fs::path& p) {
    const auto b = readFileBytes(p);
    return std::string(b.begin(), b.end());
}

// Gives each test a game folder of its own, holding copies of the mod's two text files. The
// registry's install paths point there, a copy of the scenario sits beside it, and file dialogs
// are answered from a queue.
class PediaWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        // Without the sample files there is nothing to open, so the test is skipped rather than
        // failed.
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        game_ = toPath(path("game"));
        fs::create_directories(game_ / "Text");
        for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) {
            fs::copy_file(testdata_ / "mods/jamesmod/Text" / name, game_ / "Text" / name);
            // copy_file carries over the source's permissions. Making the copies owner-writable
            // lets the window save over them and write its .BAK.
            fs::permissions(game_ / "Text" / name, fs::perms::owner_read | fs::perms::owner_write);
        }
        // All three install keys name the same folder, so whichever one the window reads finds the
        // copied texts.
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, path("game"));
        scenario_ = path("James's Mod.biq");
        fs::copy_file(testdata_ / "expanded/James's Mod.biq", toPath(scenario_));
        // Every request is recorded. The front answer of `answers` is used and removed; an empty
        // queue acts as a cancelled dialog.
        context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }

    // Shown at a fixed size and waited on until exposed, so key and mouse events reach visible
    // widgets.
    std::unique_ptr<PediaWindow> openWindow() {
        auto w = std::make_unique<PediaWindow>(context);
        w->resize(1024, 768);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // Runs `act` on the modal window that `open` brings up.
    static void onDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& act) {
        // The timer with zero delay fires once the modal dialog's own event loop runs inside
        // `open`. `act` must close the dialog, or `open` never returns.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            seen = true;
            act(dialog);
        });
        open();
        // False if `open` came back without any modal dialog for the timer to find.
        EXPECT_TRUE(seen);
    }

    fs::path testdata_, game_;
    QString scenario_;
    // Answers for the scripted file dialog, used front first.
    std::vector<QString> answers;
    // Every file dialog the window asked for, in order.
    std::vector<FileDialogRequest> requests;
};

TEST_F(PediaWindowTest, FollowsLinksAndEditsAndSavesOneArticleByKeyboard) {
    const fs::path text = game_ / "Text/Civilopedia.txt";
    const std::string original = fileText(text);
    auto w = openWindow();
    // The window reports loading as it opens, before any scenario is given.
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
    // Row 3 is Units, so Home and then three Downs select it.
    ASSERT_EQ(parts->item(3)->text(), "Units");
    parts->setFocus();
    QTest::keyClick(parts, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(parts, Qt::Key_Down);
    // The scenario's unit count, listed by the names in its rules.
    EXPECT_EQ(keys->count(), 135);
    EXPECT_EQ(keys->item(0)->text(), "Settler");

    // A search over titles and texts.
    auto* search = w->findChild<QLineEdit*>("txtSearch");
    QTest::keyClicks(search, "CAPTURED");
    EXPECT_GE(keys->count(), 1);
    EXPECT_LT(keys->count(), 135);
    // The search is cleared so the lists after it are complete again.
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Delete);

    // The article's link, reached with Tab and followed with Return; Back and Forward.
    ASSERT_TRUE(w->showArticle("gcon_overpopulation"));
    EXPECT_EQ(w->currentKey(), "GCON_Overpopulation");
    EXPECT_EQ(w->findChild<QLineEdit*>("txtTitle")->text(), "Overpopulation");
    auto* view = w->findChild<QTextBrowser*>("rtfText");
    EXPECT_TRUE(view->toPlainText().contains("Overpopulation can also result in starvation."));
    // The view shows link text only, never the $LINK notation.
    EXPECT_FALSE(view->toPlainText().contains("$LINK"));
    view->setFocus();
    // Tab brings focus to the article's first link, and Return follows it to GCON_Food.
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
    // The settler article opens with two empty-line markers before its heading.
    EXPECT_TRUE(edit->toPlainText().startsWith("^\n^\n^{Building a Settler}"));
    edit->setFocus();
    // Ctrl+End puts the new paragraph after the last line of the article.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "^{Tested}: a settler typed in by the window test.");
    // Leaving edit mode is what stores the typed text in the document.
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    EXPECT_TRUE(view->toPlainText().contains("Tested: a settler typed in by the window test."));
    EXPECT_TRUE(w->pediaDocument()->isDirty());
    EXPECT_TRUE(w->isWindowModified());

    // Ctrl+S saves both files.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    // Both files are written, though only the civilopedia changed.
    EXPECT_EQ(w->statusBar()->currentMessage(), "Saved Civilopedia.txt (2 files)");
    EXPECT_FALSE(diag.findPopup(popup::kDone)) << "no box for what went well";
    EXPECT_FALSE(w->pediaDocument()->isDirty());
    // Comparing line by line: up to `at` the lines match; then comes the one new line; after it,
    // every old line follows shifted down by one.
    const auto before = gametext::splitLines(original);
    const auto after = gametext::splitLines(fileText(text));
    ASSERT_EQ(after.size(), before.size() + 1);
    size_t at = 0;
    while (at < before.size() && before[at] == after[at]) ++at;
    EXPECT_EQ(after[at].text, "^{Tested}: a settler typed in by the window test.");
    for (size_t i = at; i < before.size(); ++i) ASSERT_EQ(after[i + 1], before[i]) << "line " << i + 1;
    // The line before the insertion comes after the #PRTO_Settler key, so the paragraph went into
    // the settler's own article.
    EXPECT_LT(original.find("#PRTO_Settler"), original.find(before[at - 1].text + "\n"));
    // The backup holds the file as it was before the save.
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt.BAK"), original);
    // The icon file is rewritten byte for byte as read.
    EXPECT_EQ(fileText(game_ / "Text/PediaIcons.txt"),
              fileText(testdata_ / "mods/jamesmod/Text/PediaIcons.txt"));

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
    // An entry's lines joined with a newline after each one, read from the document rather than
    // the field.
    const auto body = [&](const QString& entry) {
        std::string t;
        for (const auto& l : w->pediaDocument()->book().icons().body(entry.toStdString())) t += l.text + "\n";
        return t;
    };
    const std::string secondBefore = body(second);

    // Typed without Set, then the next entry chosen with the keyboard.
    lines->setFocus();
    // Ctrl+A then typing replaces all of the first entry's lines. Set is never pressed.
    QTest::keyClick(lines, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(lines, "art\\units\\typed\\typed.ini");
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_Down);
    // Moving to another entry stored the typed line for the entry it was typed under.
    EXPECT_EQ(body(first), "art\\units\\typed\\typed.ini\n");
    EXPECT_TRUE(w->pediaDocument()->isDirty());
    ASSERT_TRUE(entries->currentItem());
    EXPECT_EQ(entries->currentItem()->text(), second) << "the entry chosen stays chosen";
    // The field now shows the second entry's lines. The document's last newline has no counterpart
    // in the field, hence the added "\n".
    EXPECT_EQ(lines->toPlainText().toStdString() + "\n", secondBefore);

    // Typed, then another article: stored for the entry it was typed for.
    QTest::keyClick(lines, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(lines, "X");
    ASSERT_TRUE(w->showArticle("PRTO_Worker"));
    // Changing article stored the edit for the entry that was showing, so its last line gains the
    // X.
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
                 // A key with a blank is refused. One message is shown and the dialog stays open.
                 QTest::keyClicks(key, "Bad Key");
                 QTest::mouseClick(d->findChild<QPushButton*>("cmdAdd"), Qt::LeftButton);
                 EXPECT_TRUE(d->isVisible()) << "a key with a blank is refused";
                 EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
                 key->clear();
                 QTest::keyClicks(key, "Window_Test");
                 // Return in the key field accepts, as the Add button would.
                 QTest::keyClick(key, Qt::Key_Return);
             });
    // The chosen kind's prefix is put before the typed key.
    EXPECT_EQ(w->currentKey(), "GCON_Window_Test");
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdIconAdd")->isEnabled()) << "a game concept has no pictures";
    // The title comes from the key, with its underscore shown as a blank.
    EXPECT_EQ(w->findChild<QLineEdit*>("txtTitle")->text(), "Window Test");
    ASSERT_TRUE(w->findChild<QCheckBox*>("chkEditMode")->isChecked());
    const auto& concepts = w->pediaDocument()->book().gameConceptKeys();
    // New concepts go at the end of the concept keys.
    EXPECT_EQ(concepts.back(), "GCON_Window_Test");

    // A typed word made a link to the settler's article.
    auto* edit = w->findChild<QPlainTextEdit*>("txtText");
    // Left once steps back over the full stop, then eight Shift+Left select "settlers".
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
                 // The filter matches keys regardless of case. Only the settler's row stays
                 // visible, and it becomes the current row.
                 QTest::keyClicks(filter, "prto_settl");
                 int shown = 0;
                 for (int i = 0; i < list->count(); ++i) shown += list->item(i)->isHidden() ? 0 : 1;
                 EXPECT_EQ(shown, 1);
                 ASSERT_TRUE(list->currentItem());
                 EXPECT_TRUE(list->currentItem()->text().startsWith("PRTO_Settler "));
                 // Return in the filter inserts a link to the current row, with the selected word
                 // as its text.
                 QTest::keyClick(filter, Qt::Key_Return);
             });
    EXPECT_EQ(edit->toPlainText(), "^Found cities with $LINK<settlers=PRTO_Settler>.");
    // Ctrl+B puts the selection in braces.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    edit->setFocus();
    // Home, then one Right past "^", then five Shift+Right select "Found".
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Right);
    for (int i = 0; i < 5; ++i) QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), "^{Found} cities with $LINK<settlers=PRTO_Settler>.");
    // Leaving edit mode stores the text, and the view then shows the new link.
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
                 // optUnusedEntry takes a typed key. PRTO_ makes it a unit, which has pictures.
                 d->findChild<QRadioButton*>("optUnusedEntry")->click();
                 auto* key = d->findChild<QLineEdit*>("txtKey");
                 key->clear();
                 QTest::keyClicks(key, "PRTO_Window_Scout");
                 QTest::keyClick(key, Qt::Key_Return);
             });
    ASSERT_EQ(w->currentKey(), "PRTO_Window_Scout");
    auto* pictures = w->findChild<QListWidget*>("lstIconEntry");
    // A new article starts with no picture entries.
    EXPECT_EQ(pictures->count(), 0);
    auto* addPictures = w->findChild<QPushButton*>("cmdIconAdd");
    EXPECT_EQ(addPictures->text(), "Add &Pictures");
    ASSERT_TRUE(addPictures->isEnabled());
    // One click adds two entries and selects the ICON_ entry. Its lines name a small picture made
    // from the unit's name.
    QTest::mouseClick(addPictures, Qt::LeftButton);
    ASSERT_EQ(pictures->count(), 2);
    ASSERT_TRUE(pictures->currentItem());
    EXPECT_EQ(pictures->currentItem()->text(), "ICON_PRTO_Window_Scout");
    EXPECT_TRUE(
        w->findChild<QPlainTextEdit*>("txtIconEntry")->toPlainText().endsWith("windowscoutsmall.pcx"));
    // A second click adds nothing, since the entries exist.
    QTest::mouseClick(addPictures, Qt::LeftButton);
    EXPECT_EQ(pictures->count(), 2) << "refused: it has them";
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));

    // Bold over a whole paragraph keeps its "^" marks outside the braces.
    ASSERT_TRUE(w->showArticle("GCON_Window_Test"));
    // setPlainText bypasses typing. selectAll then covers both paragraphs, "^" marks included.
    w->setEditMode(true);
    edit->setPlainText("^Centred^\n^Next");
    edit->setFocus();
    edit->selectAll();
    w->findChild<QAction*>("btnItalic")->trigger();
    // Each line's words get their own brackets. The "^" marks stay outside them.
    EXPECT_EQ(edit->toPlainText(), "^[Centred]^\n^[Next]");
}

TEST_F(PediaWindowTest, IsListedWithItsWindowAndScenario) {
    // The tool list is searched for the civilopedia editor. Each tool entry says how to make its
    // window and what it opens.
    for (const ToolWindowType& t : toolList()) {
        if (t.id != ToolId::PediaEditor) continue;
        EXPECT_TRUE(t.built());
        EXPECT_EQ(t.opens, ToolFile::Scenario);
        std::unique_ptr<QWidget> w(t.create(context));
        // Loading the scenario through the tool entry both opens the game's files and names the
        // articles.
        t.loadFile(w.get(), scenario_);
        auto* pedia = qobject_cast<PediaWindow*>(w.get());
        ASSERT_TRUE(pedia && pedia->pediaDocument());
        EXPECT_EQ(pedia->pediaDocument()->book().find("PRTO_Settler")->title, "Settler");

        // "/pedia DIR": the folder's own rules name the articles, as pedia check names them.
        fs::copy_file(testdata_ / "rules/conquests.biq", game_ / "Conquests.biq");
        std::unique_ptr<QWidget> folder(t.create(context));
        t.loadFile(folder.get(), path("game"));
        auto* byFolder = qobject_cast<PediaWindow*>(folder.get());
        ASSERT_TRUE(byFolder && byFolder->pediaDocument());
        EXPECT_FALSE(byFolder->pediaDocument()->book().rules().empty());
        EXPECT_EQ(byFolder->pediaDocument()->book().find("PRTO_Settler")->title, "Settler");
        // Found and checked. Falling out of the loop means the editor is not listed.
        return;
    }
    ADD_FAILURE() << "the civilopedia editor is not listed";
}

TEST_F(PediaWindowTest, DownInTheLinkSearchChoosesTheRowThatEnterLinks) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario_));
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));
    w->setEditMode(true);
    auto* edit = w->findChild<QPlainTextEdit*>("txtText");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QString second;
    onDialog([&] { w->insertLink(); },
             [&](QDialog* d) {
                 auto* list = d->findChild<QListWidget*>("lstKeys");
                 auto* filter = d->findChild<QLineEdit*>("txtFilter");
                 // "prto_" leaves many rows shown, the first of them current.
                 QTest::keyClicks(filter, "prto_");
                 std::vector<QListWidgetItem*> shown;
                 for (int i = 0; i < list->count(); ++i)
                     if (!list->item(i)->isHidden()) shown.push_back(list->item(i));
                 ASSERT_GE(shown.size(), 3u);
                 ASSERT_EQ(list->currentItem(), shown[0]);
                 // Down in the filter moves both the current row and the focus down to the list.
                 QTest::keyClick(filter, Qt::Key_Down);
                 EXPECT_EQ(list->currentItem(), shown[1]);
                 EXPECT_EQ(d->focusWidget(), list) << "Down leaves the search field for the list";
                 // The row's key is kept in its user data. The inserted link must name that key.
                 second = shown[1]->data(Qt::UserRole).toString();
                 QTest::keyClick(list, Qt::Key_Return);
             });
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(edit->toPlainText().contains("=" + second + ">")) << edit->toPlainText().toStdString();
}

TEST_F(PediaWindowTest, ACutShortCivilopediaIsSaidWhenItOpens) {
    std::string text = fileText(game_ / "Text/Civilopedia.txt");
    // The file is cut 200 bytes before its #EOF marker, taking the marker and the end of the last
    // article with it.
    const size_t eof = text.rfind("#EOF");
    ASSERT_NE(eof, std::string::npos);
    text.resize(eof - 200);
    writeFileBytes(game_ / "Text/Civilopedia.txt", std::vector<uint8_t>(text.begin(), text.end()));
    auto w = openWindow();
    ASSERT_TRUE(w->pediaDocument());
    // It still opens, with exactly one message, and that message names the missing #EOF.
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Message)
            EXPECT_NE(e.text.find("#EOF"), std::string::npos) << e.text;
}

// The files stay those of the game; the scenario picked names the articles and offers its records.
TEST_F(PediaWindowTest, TheScenarioPickedNamesTheArticlesOfTheFilesOpen) {
    auto w = openWindow();
    ASSERT_TRUE(w->pediaDocument());
    const fs::path opened = w->pediaDocument()->path();
    // The test's game folder holds no rules file, so the book starts with none.
    ASSERT_TRUE(w->pediaDocument()->book().rules().empty()) << "no game rules in the test's game folder";
    // With no rules, a unit is named from its key.
    EXPECT_EQ(w->pediaDocument()->book().find("PRTO_Settler")->title, "Settler");

    // The next file dialog answers with the scenario copy.
    answers = {scenario_};
    auto* rulesAction = w->findChild<QAction*>("mnuRules");
    ASSERT_TRUE(rulesAction);
    EXPECT_EQ(rulesAction->text(), "&Rules from Scenario...");
    rulesAction->trigger();
    // Choosing rules asked for a file exactly once.
    ASSERT_EQ(requests.size(), 1u);
    const pedia::PediaDocument& doc = *w->pediaDocument();
    // Rules only rename articles. The document stays on the same files and is not marked changed.
    EXPECT_EQ(doc.path(), opened);
    EXPECT_FALSE(doc.isDirty());
    ASSERT_GT(doc.book().rules().size(), 300u);
    // Every rules record that has an article gives that article its title.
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
    // The rules loaded before are kept.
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
    // The entry selected when the article opens. Its lines are changed further down.
    const std::string entryKey = entries->currentItem()->text().toStdString();
    const auto partText = [&] {
        return w->pediaDocument()->book().partText("PRTO_Settler", pedia::ArticlePart::Text);
    };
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
    // Set on the picture entry must first store the words typed in the text field, so nothing
    // typed is lost.
    QTest::mouseClick(w->findChild<QPushButton*>("cmdIconSet"), Qt::LeftButton);

    EXPECT_TRUE(edit->toPlainText().endsWith(" Typed before the picture."));
    EXPECT_EQ(partText(), textBefore + " Typed before the picture.");
    EXPECT_NE(entryText().find("extra.pcx"), std::string::npos);
    auto& stack = w->pediaDocument()->undoStack();
    // Two Undo steps: the typed text, stored first, then the picture entry.
    ASSERT_EQ(stack.count(), 2u);
    // Undo takes the entry back first, leaving the typed text in place. The next Undo takes the
    // text back.
    stack.undo();
    EXPECT_EQ(entryText(), entryBefore);
    EXPECT_EQ(partText(), textBefore + " Typed before the picture.");
    stack.undo();
    EXPECT_EQ(partText(), textBefore);
    EXPECT_FALSE(w->pediaDocument()->isDirty());

    // Update: typed words stored, the editor still up and in edit mode.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, " Then updated.");
    // Update stores the typed words but leaves the window open and in edit mode, unsaved.
    w->findChild<QAction*>("mnuUpdate")->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkEditMode")->isChecked());
    EXPECT_EQ(partText(), textBefore + " Then updated.");
    EXPECT_TRUE(w->isWindowModified());
}

// The cursor of `edit` on line `line` at `column`, `length` characters selected.
void selectIn(QPlainTextEdit* edit, int line, int column, int length = 0) {
    // The cursor starts at the start of the block with that number. It is moved by `column`, then
    // extended by `length` with the anchor kept, so the selection is [column, column + length).
    QTextCursor c(edit->document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    c.setPosition(c.position() + length, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// Toolbar buttons check as the selection is; Centre and Left write the paragraph's "^", each one
// step of the field's Undo and, once stored, of the document's; a centred paragraph shows centred.
TEST_F(PediaWindowTest, ToolbarAlignsParagraphsAndShowsTheMarksOfTheSelection) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario_));
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));
    const std::string original =
        w->pediaDocument()->book().partText("PRTO_Settler", pedia::ArticlePart::Text);
    auto* bold = w->findChild<QAction*>("btnBold");
    auto* italic = w->findChild<QAction*>("btnItalic");
    auto* centre = w->findChild<QAction*>("btnCenter");
    auto* left = w->findChild<QAction*>("btnLeft");
    ASSERT_TRUE(bold && italic && centre && left);
    // The align buttons are off until edit mode, where the notation can be changed.
    EXPECT_FALSE(centre->isEnabled()) << "the markup is changed in edit mode";
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    ASSERT_TRUE(centre->isEnabled());
    auto* edit = w->findChild<QPlainTextEdit*>("txtText");
    edit->setFocus();

    // "^{Building a Settler}: A city that builds a [settler] loses ..." on the third line.
    const QString line = edit->document()->findBlockByNumber(2).text();
    ASSERT_TRUE(line.startsWith("^{Building a Settler}: A city that builds a [settler]"));
    const auto state = [&] {
        return std::string(bold->isChecked() ? "B" : "-") + (italic->isChecked() ? "I" : "-") +
               (centre->isChecked() ? "C" : "-") + (left->isChecked() ? "L" : "-");
    };
    // Column 5 falls inside "{Building a Settler}", so Bold shows checked and the paragraph shows
    // as left-aligned.
    selectIn(edit, 2, 5);
    EXPECT_EQ(state(), "B--L");
    // Three letters inside "[settler]": Italic, not Bold.
    selectIn(edit, 2, int(line.indexOf("settler]")), 3);
    EXPECT_EQ(state(), "-I-L");
    // Thirty characters from column 2 reach past the heading's "}", so not all the words selected
    // are bold.
    selectIn(edit, 2, 2, 30);
    EXPECT_EQ(state(), "---L") << "a selection reaching past the heading";
    // The cursor moved by keys follows too.
    selectIn(edit, 2, 0);
    for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(state(), "B--L");

    // Centre: the paragraph gets its "^" at the end; the cursor stays.
    centre->trigger();
    EXPECT_TRUE(edit->document()->findBlockByNumber(2).text().endsWith("^"));
    EXPECT_EQ(edit->textCursor().blockNumber(), 2);
    EXPECT_EQ(state(), "B-C-");
    // The field's Undo takes it back in one step, Redo again.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->document()->findBlockByNumber(2).text(), line);
    // After Undo the cursor is at the line's end, outside the braces. Only the alignment letters
    // are checked.
    EXPECT_EQ(state().substr(2), "-L") << "the cursor at the line's end, after the heading";
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->document()->findBlockByNumber(2).text(), line + "^");

    // Stored, it is one Undo step of the document; the view shows that paragraph centred, others not.
    QTest::mouseClick(w->findChild<QCheckBox*>("chkEditMode"), Qt::LeftButton);
    // The "^" is stored at the end of the third line. The text begins "^\n^\n", so the third line
    // starts at 4, and the first newline found from 6 is its end.
    EXPECT_EQ(w->pediaDocument()->book().partText("PRTO_Settler", pedia::ArticlePart::Text),
              original.substr(0, original.find('\n', 6)) + "^" + original.substr(original.find('\n', 6)));
    auto* view = w->findChild<QTextBrowser*>("rtfText");
    const QTextCursor heading = view->document()->find("Building a Settler");
    ASSERT_FALSE(heading.isNull());
    // Only the centred paragraph is centred in the view, and no "^" shows there.
    EXPECT_EQ(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCursor next = view->document()->find("Founding Cities");
    ASSERT_FALSE(next.isNull());
    EXPECT_NE(next.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(view->toPlainText().contains("^"));
    view->setTextCursor(heading);
    // With the cursor in the view's heading, the buttons reflect the markup under it.
    EXPECT_EQ(state(), "B-C-") << "the rendered view shows the marks at its cursor";
    // Ctrl+Z on the window undoes in the document, taking the stored centring back.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->pediaDocument()->book().partText("PRTO_Settler", pedia::ArticlePart::Text), original);

    // Left over two paragraphs takes each one's marks; Bold on bold words takes the braces away.
    w->setEditMode(true);
    edit->setPlainText("^{Head}^\n^Body goes\non^\n^Plain");
    edit->setFocus();
    // Twelve characters from column 3 span the first paragraph and the one after it. Both lose
    // their end marks.
    selectIn(edit, 0, 3, 12);
    left->trigger();
    EXPECT_EQ(edit->toPlainText(), "^{Head}\n^Body goes\non\n^Plain");
    selectIn(edit, 0, 2, 4);
    ASSERT_TRUE(bold->isChecked());
    // Bold on words already in braces removes the braces rather than adding more.
    bold->trigger();
    EXPECT_EQ(edit->toPlainText(), "^Head\n^Body goes\non\n^Plain");
    EXPECT_EQ(edit->textCursor().selectedText(), "Head") << "the words stay selected";
    EXPECT_FALSE(bold->isChecked());
    bold->trigger();
    EXPECT_EQ(edit->toPlainText(), "^{Head}\n^Body goes\non\n^Plain");
    EXPECT_TRUE(bold->isChecked());
}

// Each article kind's own frame shows its picture entry, offers what the folders hold, and stores
// a change as one Undo step of the icon file.
TEST_F(PediaWindowTest, DedicatedFramesShowAndStoreTheirPictureEntries) {
    // The mod's unit art folders as the game's, read in place; two splash pictures of the game.
    fs::create_directories(game_ / "Art");
    // A symlink so the mod's unit folders are read in place, without copying them.
    fs::create_directory_symlink(testdata_ / "mods/jamesmod/Art/Units", game_ / "Art/Units");
    fs::create_directories(game_ / "Art/Wonder Splash");
    for (const char* name : {"pyramid.pcx", "Sphinx.pcx"})
        writeFileBytes(game_ / "Art/Wonder Splash" / name, {'x'});
    // Leader heads in another case than the icon file writes the folder.
    fs::create_directories(game_ / "Art/Leaderheads");
    // The icon file writes "art\leaderheads". Only the .pcx files of this "Art/Leaderheads" folder
    // are expected in the picker.
    for (const char* name : {"CE.pcx", "CE_new.pcx", "notes.txt"})
        writeFileBytes(game_ / "Art/Leaderheads" / name, {'x'});
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario_));
    const auto entryText = [&](const std::string& key) {
        std::string t;
        for (const auto& l : w->pediaDocument()->book().icons().body(key)) t += l.text + "\n";
        return t;
    };
    const std::string iconsBefore = w->pediaDocument()->book().icons().bytes();
    auto* anim = w->findChild<QGroupBox*>("frmPRTO_ANIMNAME");
    auto* wonder = w->findChild<QGroupBox*>("frmBLDG_WONDER");
    auto* building = w->findChild<QGroupBox*>("frmBLDG_ONLY");
    auto* race = w->findChild<QGroupBox*>("frmRACE_ONLY");
    ASSERT_TRUE(anim && wonder && building && race);
    // One letter per frame visible: A for animation, W for wonder, B for building, R for
    // civilization.
    const auto shown = [&] {
        return std::string(anim->isVisible() ? "A" : "-") + (wonder->isVisible() ? "W" : "-") +
               (building->isVisible() ? "B" : "-") + (race->isVisible() ? "R" : "-");
    };

    // A unit: its art folders, the picker listing the folders that exist.
    ASSERT_TRUE(w->showArticle("PRTO_Settler"));
    EXPECT_EQ(shown(), "A---");
    EXPECT_EQ(anim->title(), "Animation Folder Name");
    auto* entries = w->findChild<QComboBox*>("lstAnimEntry");
    auto* folders = w->findChild<QComboBox*>("cboAnimFolder");
    auto* folder = w->findChild<QLineEdit*>("txtPRTOANIMNAME");
    ASSERT_TRUE(entries && folders && folder);
    // The settler has three animation entries: its own and two era ones.
    ASSERT_EQ(entries->count(), 3);
    EXPECT_EQ(entries->itemText(0), "ANIMNAME_PRTO_Settler");
    EXPECT_EQ(folder->text(), "Settler");
    std::vector<QString> onDisk;
    for (const auto& e : fs::directory_iterator(testdata_ / "mods/jamesmod/Art/Units"))
        if (e.is_directory()) onDisk.push_back(QString::fromStdString(e.path().filename().string()));
    // The picker lists exactly the directories on disk.
    ASSERT_EQ(folders->count(), int(onDisk.size()));
    for (const QString& f : onDisk) EXPECT_GE(folders->findText(f), 0) << f.toStdString();
    entries->setCurrentIndex(1);
    EXPECT_EQ(folder->text(), "Settler Modern Times");
    // Typed and confirmed with Return.
    folder->setFocus();
    folder->selectAll();
    QTest::keyClicks(folder, "Engineer");
    // Return stores the typed folder for the era entry selected.
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_EQ(entryText("ANIMNAME_PRTO_Settler_ERAS_Industrial_Age"), "Engineer\n");
    EXPECT_EQ(entries->currentIndex(), 1) << "the era chosen stays chosen";
    // Picked from the list with the keyboard.
    entries->setCurrentIndex(0);
    folders->setFocus();
    // The folder before Vietcong, so that Down lands on it and stores it.
    folders->setCurrentIndex(folders->findText("Vietcong") - 1);
    QTest::keyClick(folders, Qt::Key_Down);
    EXPECT_EQ(entryText("ANIMNAME_PRTO_Settler"), "Vietcong\n");
    // Two Undo steps so far: the typed folder and the picked one.
    EXPECT_EQ(w->pediaDocument()->undoStack().count(), 2u);

    // A wonder: its splash, the picker listing the splash pictures; and its icon layout.
    ASSERT_TRUE(w->showArticle("BLDG_Pyramids"));
    EXPECT_EQ(shown(), "-WB-");
    auto* splash = w->findChild<QLineEdit*>("txtWonSplash");
    auto* splashes = w->findChild<QComboBox*>("cboWonSplash");
    ASSERT_TRUE(splash && splashes);
    EXPECT_EQ(splash->text(), "art\\wonder splash\\pyramid.pcx");
    ASSERT_EQ(splashes->count(), 2);
    // The picker lists paths in the form wonderSplashPath writes, not in the case the entry was
    // read in.
    EXPECT_EQ(splashes->itemText(0), "Art\\Wonder Splash\\pyramid.pcx");
    EXPECT_EQ(splashes->itemText(1), "Art\\Wonder Splash\\Sphinx.pcx");
    splashes->setFocus();
    splashes->setCurrentIndex(0);
    QTest::keyClick(splashes, Qt::Key_Down);
    EXPECT_EQ(entryText("WON_SPLASH_BLDG_Pyramids"), "Art\\Wonder Splash\\Sphinx.pcx\n");
    // Typed, not confirmed: File > Update stores it all the same.
    splash->setFocus();
    QTest::keyClick(splash, Qt::Key_End);
    // Backspace takes the last character off. It is not confirmed with Return.
    QTest::keyClick(splash, Qt::Key_Backspace);
    w->findChild<QAction*>("mnuUpdate")->trigger();
    // Update stored the shortened path all the same.
    EXPECT_EQ(entryText("WON_SPLASH_BLDG_Pyramids"), "Art\\Wonder Splash\\Sphinx.pc\n");
    auto* layout = w->findChild<QComboBox*>("lstBLDGIconType");
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemText(1), "One per era");
    // Index 0 is SINGLE, 1 is one per era, and 2 is CULTURE.
    EXPECT_EQ(layout->currentIndex(), 0) << "SINGLE";

    // A building: the layout chosen rewrites its icon lines, the row kept.
    ASSERT_TRUE(w->showArticle("BLDG_Temple"));
    EXPECT_EQ(shown(), "--B-");
    EXPECT_EQ(layout->currentIndex(), 2) << "CULTURE";
    const std::string temple = entryText("ICON_BLDG_Temple");
    layout->setFocus();
    layout->setCurrentIndex(1);
    // Up from index 1 picks SINGLE. Only the first large and first small picture stay, and the row
    // 3 is kept.
    QTest::keyClick(layout, Qt::Key_Up);
    EXPECT_EQ(entryText("ICON_BLDG_Temple"),
              "SINGLE\n3\nart\\civilopedia\\icons\\buildings\\templeamerlarge.pcx\n"
              "art\\civilopedia\\icons\\buildings\\templeamersmall.pcx\n");
    EXPECT_EQ(layout->currentIndex(), 0);
    // Back to one per culture group: every picture as it was, the fifth group's too.
    QTest::keyClick(layout, Qt::Key_Down);
    EXPECT_FALSE(w->statusBar()->currentMessage().isEmpty()) << "the pictures kept aside are said";
    QTest::keyClick(layout, Qt::Key_Down);
    EXPECT_EQ(entryText("ICON_BLDG_Temple"), temple);

    // A civilization: its kinds of pictures by the language file's names; one chosen is edited below.
    ASSERT_TRUE(w->showArticle("RACE_ROMANS"));
    EXPECT_EQ(shown(), "---R");
    auto* kinds = w->findChild<QComboBox*>("lstRACEIconType");
    ASSERT_TRUE(kinds);
    ASSERT_GE(kinds->count(), 10);
    EXPECT_EQ(kinds->itemText(0), "Civilopedia icons");
    EXPECT_EQ(kinds->itemText(1), "Leader head and advisor");
    kinds->setFocus();
    // Down from the first kind picks the leader head kind, which selects the RACE_ROMANS entry.
    kinds->setCurrentIndex(0);
    QTest::keyClick(kinds, Qt::Key_Down);
    auto* lines = w->findChild<QPlainTextEdit*>("txtIconEntry");
    EXPECT_EQ(w->findChild<QListWidget*>("lstIconEntry")->currentItem()->text(), "RACE_ROMANS");
    EXPECT_EQ(lines->toPlainText(), "art\\leaderheads\\CE.pcx\nart\\advisors\\CE_all.pcx");
    // Its first picture picked among those of its folder.
    auto* faces = w->findChild<QComboBox*>("cboRaceIcon");
    auto* face = w->findChild<QLineEdit*>("txtRaceIcon");
    ASSERT_TRUE(faces && face);
    EXPECT_EQ(face->text(), "art\\leaderheads\\CE.pcx");
    // Both .pcx files of the folder are offered; notes.txt is not.
    ASSERT_EQ(faces->count(), 2);
    EXPECT_EQ(faces->itemText(0), "art\\leaderheads\\CE.pcx");
    EXPECT_EQ(faces->itemText(1), "art\\leaderheads\\CE_new.pcx");
    faces->setFocus();
    faces->setCurrentIndex(0);
    // Picking changes only the entry's first line. The advisor line stays.
    QTest::keyClick(faces, Qt::Key_Down);
    EXPECT_EQ(entryText("RACE_ROMANS"), "art\\leaderheads\\CE_new.pcx\nart\\advisors\\CE_all.pcx\n");

    // Game concepts have none of these; every change undoes.
    ASSERT_TRUE(w->showArticle("GCON_Food"));
    EXPECT_EQ(shown(), "----");
    auto& stack = w->pediaDocument()->undoStack();
    // Eight steps in all: two animation folders, two splash paths, three layout changes and one
    // leader head.
    EXPECT_EQ(stack.count(), 8u);
    while (stack.canUndo()) stack.undo();
    // Undoing all of them gives back the icon file as it was when the window opened.
    EXPECT_EQ(w->pediaDocument()->book().icons().bytes(), iconsBefore);
    EXPECT_NE(temple.find("CULTURE"), std::string::npos);
}

TEST_F(PediaWindowTest, HelpAboutShowsTheProgramsAboutOrItsNotice) {
    QWidget* shownOver = nullptr;
    // When set, the program's own About is shown over the window that asks for it.
    context.shell.showAbout = [&](QWidget* parent) { shownOver = parent; };
    {
        auto w = openWindow();
        auto* about = w->findChild<QAction*>("mnuAbout");
        ASSERT_TRUE(about);
        EXPECT_EQ(about->text(), "&About");
        EXPECT_EQ(w->findChild<QMenu*>("mnuHelp")->title(), "&Help");
        about->trigger();
        EXPECT_EQ(shownOver, w.get());
    }
    // Opened outside the program: a box of its own.
    context.shell.showAbout = nullptr;
    auto w = openWindow();
    onDialog([&] { w->findChild<QAction*>("mnuAbout")->trigger(); },
             [&](QDialog* d) {
                 EXPECT_TRUE(qobject_cast<QMessageBox*>(d));
                 d->accept();
             });
}

}  // namespace

}  // namespace vorn::test

// The common tool window, through a small tool of the test's own: captions, the unsaved-changes
// question, Undo / Redo and the progress window.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/platform/app_diagnostics.h"
#include "app/widgets/tool_window.h"
#include "edit/save_document.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"

namespace vorn::test {
namespace {

class FakeTool : public ToolWindow {
public:
    explicit FakeTool(const ToolContext& c) : ToolWindow(c, info()) {
        auto* central = new QWidget(this);
        setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        for (const char* name : {"cmdLoad", "cmdSave"}) {
            auto* b = new QPushButton(name, central);
            b->setObjectName(name);
            layout->addWidget(b);
        }
        QMenu* file = menuBar()->addMenu("File");
        file->setObjectName("mnuFile");
        file->addAction("Open")->setObjectName("mnuFileOpen");
        menuBar()->addMenu(editMenu());
        setDocumentSlot(&c.scenario);
    }

    // Another document in place of the current one, after the question.
    bool load(std::shared_ptr<NumberDocument> doc) {
        if (!confirmDiscard()) return false;
        context().scenario.set(std::move(doc));
        return true;
    }
    int refreshes = 0;

protected:
    void documentChanged() override { ++refreshes; }

private:
    static ToolWindowInfo info() {
        ToolWindowInfo i;
        i.captionSection = "FAKEOVERRIDE";
        i.category = LogCategory::CopyTool;
        return i;
    }
};

class ToolWindowTest : public WidgetFixture {
protected:
    // The file is in the game's code page, as a translator writes it.
    ToolWindowTest() {
        // clang-format off
        useLanguage({"@BEGIN TOOLSTRINGS", "&Bearbeiten", "&R\xfc" "ckg\xe4ngig", "&Wiederholen", "Abbrechen",
                     "@END TOOLSTRINGS",
                     "@BEGIN FAKEOVERRIDE", "Fake tool",
                     "@BEGIN BUTTONS", "Load it", "Save it", "@END BUTTONS",
                     "@BEGIN MENUS", "&File", "&Open...", "@END MENUS",
                     "@END FAKEOVERRIDE"});
        // clang-format on
        doc = std::make_shared<NumberDocument>(path("number.txt").toStdString());
        scenario.set(doc);
    }
    // Whether the unsaved-changes question was asked.
    bool askedAboutChanges() const {
        for (const auto& e : diag.entries)
            if (e.kind == RecordingDiagnostics::Entry::Question && e.number == popup::kUnsavedNamed)
                return true;
        return false;
    }

    std::shared_ptr<NumberDocument> doc;
};

TEST_F(ToolWindowTest, CaptionsComeFromTheLanguageFileByControlName) {
    FakeTool tool(context);
    tool.show();
    EXPECT_EQ(tool.windowTitle(), "VORN - Fake tool");
    EXPECT_EQ(tool.findChild<QPushButton*>("cmdLoad")->text(), "Load it");
    EXPECT_EQ(tool.findChild<QPushButton*>("cmdSave")->text(), "Save it");
    // The tool's menu entries are numbered without the common Edit menu.
    EXPECT_EQ(tool.findChild<QMenu*>("mnuFile")->title(), "&File");
    EXPECT_EQ(tool.findChild<QAction*>("mnuFileOpen")->text(), "&Open...");
    EXPECT_EQ(tool.editMenu()->title(), "&Bearbeiten");
    EXPECT_EQ(tool.undoAction()->text(), "&Rückgängig");
}

TEST_F(ToolWindowTest, UnsavedChangesAreAskedAboutBeforeClosingOrLoading) {
    struct Case {
        const char* what;
        bool dirty;
        std::vector<Answer> answers;
        bool closes;
        const char* onDisk;  // the file afterwards
    };
    const Case cases[] = {
        {"no changes: no question", false, {}, true, ""},
        {"Cancel: the window stays", true, {Answer::Cancel}, false, ""},
        {"the box closed otherwise: the window stays", true, {Answer::No}, false, ""},
        {"Discard: it goes, nothing written", true, {Answer::Discard}, true, ""},
        {"Save: the changes are written, then it goes", true, {Answer::Yes}, true, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diag.entries.clear();
        diag.answers = c.answers;
        QFile::remove(path("number.txt"));
        doc = std::make_shared<NumberDocument>(path("number.txt").toStdString());
        scenario.set(doc);
        if (c.dirty) doc->set(5);
        FakeTool tool(context);
        tool.show();
        EXPECT_EQ(tool.close(), c.closes);
        EXPECT_EQ(tool.isVisible(), !c.closes);
        ASSERT_EQ(askedAboutChanges(), c.dirty);
        if (c.dirty) {
            EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1) << "asked once";
            EXPECT_EQ(diag.entries.front().args, std::vector<std::string>{"number.txt"}) << "names the file";
        }
        EXPECT_EQ(diag.logged("CT: Bye"), c.closes);
        // Cancel keeps the changes; Discard loses them in the document too, which outlives the window;
        // Save writes them.
        const bool kept = c.dirty && !c.closes, saved = std::string(c.onDisk) == "5";
        EXPECT_EQ(doc->value, kept || saved ? 5 : 0);
        EXPECT_EQ(doc->isDirty(), kept);
        EXPECT_EQ(doc->undoStack().canUndo(), kept || saved);
        EXPECT_FALSE(doc->undoStack().canRedo());
        EXPECT_EQ(scenario.document(), doc.get());
        QFile f(path("number.txt"));
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string(), c.onDisk);
    }

    // A document whose saved state undo can no longer reach is let go from its slot, to be read again.
    doc->set(5);
    ASSERT_TRUE(doc->save());
    doc->undo();
    doc->set(7);
    {
        FakeTool tool(context);
        tool.show();
        diag.answers = {Answer::Discard};
        EXPECT_TRUE(tool.close());
    }
    EXPECT_EQ(scenario.document(), nullptr);
    scenario.set(doc);

    // Loading over changes: Cancel keeps the document, Discard replaces it; a saved document is not
    // asked about.
    diag.entries.clear();
    FakeTool tool(context);
    doc->set(6);
    auto other = std::make_shared<NumberDocument>();
    diag.answers = {Answer::Cancel};
    EXPECT_FALSE(tool.load(other));
    EXPECT_EQ(scenario.document(), doc.get());
    diag.answers = {Answer::Discard};
    EXPECT_TRUE(tool.load(other));
    EXPECT_EQ(scenario.document(), other.get());
    other->set(1);
    ASSERT_TRUE(other->save(path("other.txt").toStdString()));
    diag.entries.clear();
    EXPECT_TRUE(tool.load(doc));
    EXPECT_FALSE(askedAboutChanges());

    // The program ending closes the window without a question or a good-bye.
    doc->set(9);
    diag.entries.clear();
    tool.show();
    tool.closeForShutdown();
    EXPECT_FALSE(tool.isVisible());
    EXPECT_FALSE(askedAboutChanges());
    EXPECT_FALSE(diag.logged("CT: Bye"));
}

TEST_F(ToolWindowTest, UndoAndRedoFollowTheDocumentsUndoStack) {
    FakeTool tool(context);
    tool.show();
    QApplication::setActiveWindow(&tool);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    QAction* undo = tool.undoAction();
    QAction* redo = tool.redoAction();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    const int before = tool.refreshes;
    doc->set(3);
    doc->set(4);
    EXPECT_GT(tool.refreshes, before) << "the tool hears of every edit";
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "&Rückgängig Set number");

    QTest::keyClick(&tool, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->value, 3);
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text(), "&Wiederholen Set number");
    QTest::keyClick(&tool, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->value, 0);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(doc->isDirty());
    QTest::keyClick(&tool, Qt::Key_Z, Qt::ControlModifier);  // nothing left to undo
    EXPECT_EQ(doc->value, 0);
    QTest::keyClick(&tool, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc->value, 3);
    EXPECT_TRUE(doc->isDirty());

    // Another document takes the slot: the actions follow it.
    scenario.set(std::make_shared<NumberDocument>());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    QTest::keyClick(&tool, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc->value, 3) << "the old document is left alone";
}

TEST_F(ToolWindowTest, ProgressWindowCancelsWhereTheWorkAllows) {
    FakeTool tool(context);
    tool.show();
    tool.setProgressDelay(0);

    int steps = 0;
    bool sawButton = false;
    const bool finished = tool.runWithProgress(
        "Counting",
        [&](const ProgressFn& progress) {
            for (int i = 1; i <= 1000; ++i) {
                ++steps;
                if (!progress(i, 1000)) return;
                if (i == 10) {
                    QProgressDialog* dialog = tool.progressDialog();
                    ASSERT_TRUE(dialog);
                    EXPECT_EQ(dialog->labelText(), "Counting");
                    auto* cancel = dialog->findChild<QPushButton*>("cmdCancel");
                    ASSERT_TRUE(cancel);
                    sawButton = true;
                    EXPECT_EQ(cancel->text(), "Abbrechen");
                    cancel->click();
                }
            }
        },
        true);
    EXPECT_TRUE(sawButton);
    EXPECT_FALSE(finished);
    EXPECT_EQ(steps, 11) << "the work stopped at its next report";
    EXPECT_FALSE(tool.progressDialog());

    // Work that cannot stop (loading) shows progress with the setting; it has no Cancel button and
    // runs to its end.
    settings.ShowLoadProgress = true;
    steps = 0;
    const bool done = tool.runWithProgress(
        "Writing",
        [&](const ProgressFn& progress) {
            for (int i = 1; i <= 50; ++i) {
                ++steps;
                EXPECT_TRUE(progress(i, 50));
                EXPECT_FALSE(tool.progressDialog()->findChild<QPushButton*>());
            }
        },
        false);
    EXPECT_TRUE(done);
    EXPECT_EQ(steps, 50);

    // Without the setting a load shows none, however long it takes; it still runs to its end.
    settings.ShowLoadProgress = false;
    steps = 0;
    EXPECT_TRUE(tool.runWithProgress(
        "Reading",
        [&](const ProgressFn& progress) {
            for (int i = 1; i <= 50; ++i) {
                ++steps;
                EXPECT_TRUE(progress(i, 50));
                EXPECT_FALSE(tool.progressDialog());
            }
        },
        false));
    EXPECT_EQ(steps, 50);
}

// The box of the unsaved-changes question: Save, Discard and Cancel, and Enter or Escape keep the
// changes. An error box has the error icon.
TEST_F(ToolWindowTest, UnsavedQuestionDefaultsToCancelAndErrorsShowTheErrorIcon) {
    QtMessageBoxes boxes;
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QMessageBox::StandardButtons offered;
        QAbstractButton* def = nullptr;
        QAbstractButton* cancel = nullptr;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            offered = box->standardButtons();
            def = box->defaultButton();
            cancel = box->button(QMessageBox::Cancel);
            QTest::keyClick(box, Qt::Key(key));
        });
        EXPECT_EQ(boxes.question("VORN", "number.txt", Buttons::SaveDiscardCancel), Answer::Cancel);
        EXPECT_EQ(offered, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_TRUE(cancel && def == cancel);
    }
    // Each answer has an Alt letter of its own: Alt+D is Discard.
    QStringList captions;
    QKeySequence discardKeys;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        for (QAbstractButton* b : box->buttons()) captions << b->text();
        discardKeys = box->button(QMessageBox::Discard)->shortcut();
        box->button(QMessageBox::Discard)->click();
    });
    EXPECT_EQ(boxes.question("VORN", "number.txt", Buttons::SaveDiscardCancel), Answer::Discard);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Cancel", "&Discard", "&Save"}));
    EXPECT_EQ(discardKeys, QKeySequence(Qt::ALT | Qt::Key_D));
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        icon = box->icon();
        box->accept();
    });
    boxes.error("VORN", "/tmp/x.biq: cannot be written");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// A question asked while work is pending (a box the work opens after its first report, as a writer
// asking about a file it is about to write) stays on top and takes its answer: no progress window
// opens over it; the progress shows for the work after.
TEST_F(ToolWindowTest, ProgressWindowNeverCoversAQuestion) {
    FakeTool tool(context);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    tool.setProgressDelay(20);
    bool questionActive = false;
    bool progressUp = true;
    bool progressAfter = false;
    const bool finished = tool.runWithProgress(
        "Writing",
        [&](const ProgressFn& progress) {
            EXPECT_TRUE(progress(0, 2));
            QMessageBox box(QMessageBox::Question, "VORN", "Which?", QMessageBox::Ok, &tool);
            // Long after the progress window's delay.
            QTimer::singleShot(150, &box, [&] {
                questionActive = QApplication::activeModalWidget() == &box;
                progressUp = false;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) progressUp = true;
                QTest::keyClick(&box, Qt::Key_Return);
            });
            box.exec();
            EXPECT_TRUE(progress(1, 2));
            progressAfter = tool.progressDialog() && tool.progressDialog()->isVisible();
            EXPECT_TRUE(progress(2, 2));
        },
        true);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(questionActive) << "the question is the active dialog";
    EXPECT_FALSE(progressUp);
    EXPECT_TRUE(progressAfter);
    EXPECT_FALSE(tool.progressDialog());
}

TEST_F(ToolWindowTest, FinishedWorkIsSaidInTheStatusBarAndErrorsNameThePathOnce) {
    FakeTool tool(context);
    tool.show();
    tool.tellDone(tool.savedText("James's Mod.biq", 3));
    EXPECT_EQ(tool.statusBar()->currentMessage(), "Saved James's Mod.biq (3 files)");
    EXPECT_EQ(tool.savedText("a.biq", 1), "Saved a.biq");
    EXPECT_EQ(tool.loadedText("a.biq"), "Loaded a.biq");
    EXPECT_FALSE(diag.findPopup(popup::kDone));

    diag.entries.clear();
    tool.showError("/x/a.biq", "/x/a.biq: cannot be written");
    tool.showError("/x/a.biq", "cannot be written");
    tool.showError({}, "the map has no tiles");
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 3);
    std::vector<std::string> texts;
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Message) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"/x/a.biq: cannot be written", "/x/a.biq: cannot be written",
                                               "The map has no tiles"}));
}

// Escape is the close button: with unsaved changes it asks, and Cancel keeps the window open.
TEST_F(ToolWindowTest, EscapeClosesAsTheCloseButtonDoes) {
    FakeTool tool(context);
    tool.show();
    doc->set(5);
    diag.answers = {Answer::Cancel};
    QTest::keyClick(&tool, Qt::Key_Escape);
    EXPECT_TRUE(askedAboutChanges());
    EXPECT_TRUE(tool.isVisible());
    diag.answers = {Answer::Discard};
    QTest::keyClick(&tool, Qt::Key_Escape);
    EXPECT_FALSE(tool.isVisible());
}

// A window opens inside the screen's free area however big it asks to be, and at the size it was
// left at last time (also in the next run), kept per window.
TEST_F(ToolWindowTest, WindowsOpenInsideTheScreenAtTheirLastSize) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        FakeTool tool(context);
        tool.resize(area.width() + 400, area.height() + 300);
        tool.move(area.left() + 200, area.top() + 150);
        tool.show();
        EXPECT_TRUE(area.contains(tool.frameGeometry()))
            << "frame " << tool.frameGeometry().width() << "x" << tool.frameGeometry().height();
        tool.resize(area.width() / 2, area.height() / 2);
        tool.close();
    }
    Registry nextRun{RegistryLocation{dir.filePath("cfg")}};
    ToolContext later{language, settings, nextRun, diag, images, scenario, save, {}, {}};
    FakeTool again(later);
    again.show();
    EXPECT_EQ(again.size(), QSize(area.width() / 2, area.height() / 2));

    // Another window keeps a size of its own.
    QMainWindow* other = new FakeTool(later);
    other->setObjectName("frmOther");
    other->resize(300, 200);
    other->show();
    EXPECT_EQ(other->size(), QSize(300, 200));
    delete other;
}

// The window icon comes from the program's resources.
TEST_F(ToolWindowTest, WindowsCarryTheProgramIcon) {
    FakeTool tool(context);
    EXPECT_FALSE(tool.windowIcon().isNull());
    EXPECT_FALSE(tool.windowIcon().pixmap(32, 32).isNull());
}

// A tool that converts the game's texts itself, told of the code page to show them in.
class CodePageTool : public FakeTool {
public:
    CodePageTool(const ToolContext& c, bool follows) : FakeTool(c), follows_(follows) {}
    std::vector<int> told;

protected:
    bool codePageChanged(const CodePage& page) override {
        told.push_back(page.number());
        return follows_;
    }

private:
    bool follows_;
};

// A save of the Chinese edition is shown in 936 at once, with a note saying so and where another
// is chosen; a window that cannot follow only points to it; a change of the settings reaches the
// open windows.
TEST_F(ToolWindowTest, TheCodePageFollowsTheTextsAndTheSettings) {
    const auto data = testdataDir();
    if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
    std::string error;
    SilentDiagnostics quiet;
    std::shared_ptr<edit::Document> chinese =
        edit::SaveDocument::open(*data / "saves" / "20111102-005808.SAV", quiet, nullptr, {}, error);
    ASSERT_TRUE(chinese) << error;

    CodePageTool follows(context, true);
    CodePageTool keeps(context, false);
    scenario.set(chinese);
    EXPECT_EQ(follows.told, std::vector<int>{936});
    EXPECT_EQ(follows.shownCodePage().number(), 936);
    EXPECT_TRUE(follows.codePageNote().startsWith("Texts in code page 936"))
        << follows.codePageNote().toStdString();
    EXPECT_TRUE(follows.codePageNote().contains("Settings"));
    auto* label = follows.findChild<QLabel*>("lblCodePage");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), follows.codePageNote());
    EXPECT_EQ(keeps.shownCodePage().number(), 1252);
    EXPECT_TRUE(keeps.codePageNote().startsWith("The texts look like code page 936"))
        << keeps.codePageNote().toStdString();

    // An English document again: back to the settings' code page, nothing to say.
    scenario.set(doc);
    EXPECT_EQ(follows.told, (std::vector<int>{936, 1252}));
    EXPECT_TRUE(follows.codePageNote().isEmpty());
    EXPECT_TRUE(label->isHidden());

    // The settings change: the open windows are told at once; the one that cannot is named.
    settings.TextCodePage = 1251;
    follows.show();
    keeps.show();
    // After the first show: it gives the window its caption from the language file.
    follows.setWindowTitle("Follows");
    keeps.setWindowTitle("Keeps");
    EXPECT_EQ(ToolWindow::applyCodePageEverywhere(), QStringList{"Keeps"});
    EXPECT_EQ(follows.shownCodePage().number(), 1251);
    EXPECT_EQ(follows.told.back(), 1251);
}

}  // namespace
}  // namespace vorn::test

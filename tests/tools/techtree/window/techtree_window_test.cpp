// The tech-tree builder's window, driven offscreen by mouse and keyboard on a temporary copy of the
// real rules file.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "app/widgets/pcx_view.h"
#include "core/binary_file.h"
#include "demo/demo_folder.h"
#include "demo/drawing.h"
#include "scenario/check.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/techtree/techtree_window.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using techtree::Position;
using techtree::TechTreeWindow;

class TechTreeWindowTest : public WidgetFixture {
protected:
    // Tests are skipped, not failed, when the sample game files cannot be found.
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
    }
    // Copies into the fixture's temporary directory, overwriting any earlier copy, and gives the
    // owner read and write so that the copy can be saved.
    QString copyOf(const fs::path& from) {
        const fs::path to = fs::path(dir.path().toStdString()) / from.filename();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        return QString::fromStdString(to.string());
    }
    // The window is shown and exposed before loading so that painting, grabbing and mouse events
    // reach the page.
    std::unique_ptr<TechTreeWindow> openOn(const QString& file) {
        auto w = std::make_unique<TechTreeWindow>(context);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_TRUE(w->loadScenario(file));
        return w;
    }
    // Reads the place from the document's model, so it shows the record rather than the box the
    // page draws.
    Position placeOf(TechTreeWindow& w, int32_t tech) {
        const auto& t = w.scenarioDocument()->model().TECHS().Item(tech);
        return {t.X, t.Y};
    }

    fs::path testdata_;
};

TEST_F(TechTreeWindowTest, DraggingABoxMovesItsTechnologyAndSaveWritesIt) {
    const QString file = copyOf(testdata_ / "rules" / "conquests.biq");
    auto w = openOn(file);
    techtree::SciencePage* page = w->page();
    ASSERT_FALSE(page->boxes().empty());
    EXPECT_EQ(page->era(), 0);
    // Taken by value, because the page makes its boxes anew on each edit.
    const techtree::TechBox first = page->boxes().front();

    // Pressed inside the box, let go 30 pixels right and 20 down.
    const QPoint grip(first.x + 10, first.y + 10);
    QTest::mousePress(page, Qt::LeftButton, {}, grip);
    QTest::mouseMove(page, grip + QPoint(15, 5));
    // The box moves by press-to-release (+30, +20). The intermediate mouse move does not count.
    QTest::mouseRelease(page, Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(placeOf(*w, first.tech), (Position{first.x + 30, first.y + 20}));
    EXPECT_TRUE(w->scenarioDocument()->isDirty());
    EXPECT_EQ(page->boxes().front().x, first.x + 30) << "the page shows the record";

    // Let go past the screen's edge: the box stays on the screen.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(first.x + 40, first.y + 30));
    // Pressed 10 px inside the box, which is now at first.x + 30, and released at -300. The box
    // would land at -310, so it is clamped to 0.
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(-300, first.y + 30));
    EXPECT_EQ(placeOf(*w, first.tech).x, 0);

    // A release without a box pressed changes nothing.
    const size_t edits = w->scenarioDocument()->undoStack().count();
    // The release comes with no press before it.
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->scenarioDocument()->undoStack().count(), edits);

    // Ctrl+Z twice: back where it was, and clean.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    // Two undos reverse the two moves, so the document is clean again.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(placeOf(*w, first.tech), (Position{first.x, first.y}));
    EXPECT_FALSE(w->scenarioDocument()->isDirty());

    // Moved again and saved: the file holds the new place and checks clean.
    QTest::mousePress(page, Qt::LeftButton, {}, grip);
    QTest::mouseRelease(page, Qt::LeftButton, {}, grip + QPoint(0, 12));
    // The earlier moves were undone, so the saved Y is first.y + 12.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->scenarioDocument()->isDirty());
    SilentDiagnostics quiet;
    StreamBuffer s;
    // The file is reread from disk and parsed afresh to check what save wrote.
    s.setBuffer(readFileBytes(fs::path(file.toStdString())));
    BIC2 saved;
    ASSERT_TRUE(saved.deserialize(s, quiet)) << saved.lastError;
    EXPECT_EQ(saved.TECHS().Item(first.tech).Y, first.y + 12);
    EXPECT_TRUE(checkScenario(saved).empty());
}

TEST_F(TechTreeWindowTest, KeyboardChoosesMovesAndTurnsThePage) {
    auto w = openOn(copyOf(testdata_ / "rules" / "conquests.biq"));
    techtree::SciencePage* page = w->page();
    // The page takes focus so that key clicks reach it.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Tab);
    const int32_t first = page->boxes().front().tech;
    ASSERT_EQ(page->selected(), first);
    QTest::keyClick(page, Qt::Key_Tab);
    const int32_t second = page->boxes()[1].tech;
    ASSERT_EQ(page->selected(), second);
    QTest::keyClick(page, Qt::Key_Backtab);
    EXPECT_EQ(page->selected(), first);

    const Position was = placeOf(*w, first);
    // Each Right arrow moves the box 1 px and Shift+Down moves it 10 px, with one undo entry per
    // key: four in all.
    for (int i = 0; i < 3; ++i) QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(placeOf(*w, first), (Position{was.x + 3, was.y + 10}));
    EXPECT_EQ(w->scenarioDocument()->undoStack().count(), 4u) << "each step one edit";

    // Page Down and Up, and the arrows: no page before the first era or after the last.
    QTest::keyClick(page, Qt::Key_PageUp);
    // PageUp on the first era stays on era 0.
    EXPECT_EQ(page->era(), 0);
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(page->era(), 1);
    for (const techtree::TechBox& b : page->boxes())
        EXPECT_EQ(w->scenarioDocument()->model().TECHS().Item(b.tech).Era, 1);
    // A point inside the next-era arrow. Two clicks go from era 1 to 3, and a third leaves it at
    // 3.
    const QPoint next(techtree::kNextArrowX + 10, techtree::kNavigationTop + 20);
    QTest::mouseClick(page, Qt::LeftButton, {}, next);
    QTest::mouseClick(page, Qt::LeftButton, {}, next);
    EXPECT_EQ(page->era(), 3);
    QTest::mouseClick(page, Qt::LeftButton, {}, next);
    EXPECT_EQ(page->era(), 3);
    QTest::mouseClick(page, Qt::LeftButton, {},
                      QPoint(techtree::kPreviousArrowX + 10, techtree::kNavigationTop + 20));
    EXPECT_EQ(page->era(), 2);
}

// The current scenario outlives the window: a move the user chose to lose must not be there when
// the builder is opened again from the main menu, nor be written by a later save.
TEST_F(TechTreeWindowTest, ClosingWithoutSavingLosesTheMoveForTheNextWindow) {
    const QString file = copyOf(testdata_ / "rules" / "conquests.biq");
    auto w = openOn(file);
    const techtree::TechBox first = w->page()->boxes().front();
    w->page()->setFocus();
    // Tab selects the first box and Shift+Right moves it 10 px.
    QTest::keyClick(w->page(), Qt::Key_Tab);
    QTest::keyClick(w->page(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(w->scenarioDocument()->isDirty());

    // diag.answers supplies the reply to the unsaved-changes question. Cancel makes close() return
    // false.
    diag.answers = {Answer::Cancel};
    EXPECT_FALSE(w->close()) << "Cancel keeps the window and the move";
    EXPECT_EQ(placeOf(*w, first.tech).x, first.x + 10);

    diag.answers = {Answer::Discard};
    EXPECT_TRUE(w->close());
    w.reset();

    // This window is not given a file. It shows the current scenario, which must be clean, with
    // empty undo history and the box back in place.
    auto again = std::make_unique<TechTreeWindow>(context);
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    edit::ScenarioDocument* doc = again->scenarioDocument();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_FALSE(doc->undoStack().canUndo());
    EXPECT_FALSE(doc->undoStack().canRedo());
    EXPECT_FALSE(again->undoAction()->isEnabled());
    EXPECT_EQ(placeOf(*again, first.tech), (Position{first.x, first.y}));
    EXPECT_EQ(again->page()->boxes().front().x, first.x);
}

TEST_F(TechTreeWindowTest, TitleNamesTheFileAndMarksUnsavedWorkUndoNamesTheTechnology) {
    const QString file = copyOf(testdata_ / "rules" / "conquests.biq");
    auto w = openOn(file);
    EXPECT_TRUE(w->windowTitle().contains("conquests.biq")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().contains("Tech Tree Builder")) << "the language file's title stays";
    EXPECT_FALSE(w->isWindowModified());

    const techtree::TechBox first = w->page()->boxes().front();
    w->page()->setFocus();
    // A plain Down moves the selected box 1 px, which marks the title and names the tech in the
    // undo action.
    QTest::keyClick(w->page(), Qt::Key_Tab);
    QTest::keyClick(w->page(), Qt::Key_Down);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(w->undoAction()->text().contains(QString::fromStdString(first.name)))
        << w->undoAction()->text().toStdString();
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w->isWindowModified());
}

TEST_F(TechTreeWindowTest, MissingBackgroundsAreToldInOneMessageOncePerSession) {
    // A game folder without the science screen's backgrounds: every era's is missing.
    const fs::path game = fs::path(dir.path().toStdString()) / "C3C";
    // Only the folder exists, so no era background can be found.
    fs::create_directories(game / "Art" / "Advisors");
    // Points the registry at the new folder. rediscoverGamePaths rereads the variable.
    qputenv("VORN_C3C_PATH", QByteArray::fromStdString(game.string()));
    registry.rediscoverGamePaths();
    const QString file = copyOf(testdata_ / "rules" / "conquests.biq");
    auto w = openOn(file);
    // All four missing backgrounds are reported together in the single argument of one
    // kImageMissing popup.
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 1) << "one message, not one per era";
    const auto* told = diag.findPopup(popup::kImageMissing);
    ASSERT_TRUE(told);
    ASSERT_EQ(told->args.size(), 1u);
    for (const char* name : {"science_ancient", "science_middle", "science_industrial", "science_modern"})
        EXPECT_NE(told->args[0].find(name), std::string::npos) << told->args[0];
    w.reset();
    auto again = openOn(copyOf(testdata_ / "rules" / "conquests.biq"));
    // A second window in the same session adds no popup.
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 1) << "told once a session";
    // Restores the environment and the registry so that later tests see the usual game paths.
    qunsetenv("VORN_C3C_PATH");
    registry.rediscoverGamePaths();
}

TEST_F(TechTreeWindowTest, CtrlDragAndTheDialogChangePrerequisitesAsUndoableEdits) {
    const QString file = copyOf(testdata_ / "rules" / "conquests.biq");
    auto w = openOn(file);
    techtree::SciencePage* page = w->page();
    auto& techs = w->scenarioDocument()->model().TECHS();
    // A box that needs nothing (no circle can come of it) and another with a free place.
    // Copies: the page's boxes are made anew with every edit.
    std::optional<techtree::TechBox> from, to;
    // From needs nothing, and to has a free fourth place, so linking them can make no circle and
    // has room.
    for (const auto& b : page->boxes())
        if (!from && b.prerequisites.empty()) from = b;
    ASSERT_TRUE(from);
    for (const auto& b : page->boxes())
        if (!to && b.tech != from->tech && techs.Item(b.tech).prerequisite[3] < 0) to = b;
    ASSERT_TRUE(to);
    const int32_t a = from->tech, b = to->tech;
    // Points 20 px inside each box.
    const QPoint aAt(from->x + 20, from->y + 20), bAt(to->x + 20, to->y + 20);
    const techtree::Prerequisites had = techs.Item(b).prerequisite;

    // A Ctrl press on a and a release on b add a as a prerequisite of b, and a's box stays where
    // it was.
    QTest::mousePress(page, Qt::LeftButton, Qt::ControlModifier, aAt);
    QTest::mouseMove(page, bAt);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::ControlModifier, bAt);
    const auto& now = techs.Item(b).prerequisite;
    EXPECT_EQ(std::count(now.begin(), now.end(), a), 1);
    EXPECT_EQ(placeOf(*w, a), (Position{from->x, from->y})) << "a Ctrl+drag moves no box";
    EXPECT_TRUE(w->isWindowModified());
    // Again: it is one already, refused in words, nothing changed.
    QTest::mousePress(page, Qt::LeftButton, Qt::ControlModifier, aAt);
    // Repeating the link is refused with one message and adds no undo entry.
    QTest::mouseRelease(page, Qt::LeftButton, Qt::ControlModifier, bAt);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_EQ(w->scenarioDocument()->undoStack().count(), 1u);
    // One undo restores b's places and clears the modified mark.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(techs.Item(b).prerequisite, had);
    EXPECT_FALSE(w->isWindowModified());

    // The dialog from the box's context menu: its first place set to the root, the others emptied.
    bool answered = false;
    // The context menu and the dialog run their own modal loops inside sendEvent. This timer's
    // slot runs within those loops to pick the menu entry, then fill and accept the dialog.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->findChild<QAction*>("mnuPrerequisites")->trigger();
            menu->close();
        } else if (auto* dialog =
                       qobject_cast<techtree::PrerequisitesDialog*>(QApplication::activeModalWidget())) {
            EXPECT_TRUE(dialog->windowTitle().contains(QString::fromStdString(to->name)));
            // Place 0 gets the entry whose data is a. Index 0 of the other places leaves them
            // empty, as the {a, -1, -1, -1} check below expects.
            dialog->place(0)->setCurrentIndex(dialog->place(0)->findData(a));
            for (size_t i = 1; i < techtree::kPrerequisites; ++i) dialog->place(i)->setCurrentIndex(0);
            answered = true;
            // Stopped before accept so that the slot does not run again once the dialog is gone.
            poll.stop();
            dialog->accept();
        }
    });
    poll.start();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, bAt, page->mapToGlobal(bAt));
    // sendEvent returns only after the menu and dialog have been handled by the timer.
    QApplication::sendEvent(page, &menuEvent);
    poll.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(techs.Item(b).prerequisite, (techtree::Prerequisites{a, -1, -1, -1}));
    EXPECT_TRUE(w->undoAction()->text().contains("Prerequisites of"))
        << w->undoAction()->text().toStdString();

    // Saved: the file holds them; a later change clears the "Saved" line while the title marks it.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->statusBar()->currentMessage().isEmpty());
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(fs::path(file.toStdString())));
    BIC2 saved;
    ASSERT_TRUE(saved.deserialize(s, quiet)) << saved.lastError;
    EXPECT_EQ(saved.TECHS().Item(b).prerequisite, (techtree::Prerequisites{a, -1, -1, -1}));
    EXPECT_TRUE(checkScenario(saved).empty());
    // An undo after saving marks the title again and clears the status message.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty()) << w->statusBar()->currentMessage().toStdString();
}

// The lines' colour, counted on the drawn page.
int lineDots(QWidget* page) {
    const QImage shot = page->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == QColor(240, 220, 160);
    return n;
}

TEST_F(TechTreeWindowTest, LinesAreDrawnWhereNoBackgroundHasThemAndClosingLogsTheUnloading) {
    auto w = openOn(copyOf(testdata_ / "rules" / "conquests.biq"));
    techtree::SciencePage* page = w->page();
    // Lines are off by default, yet they are drawn while no era background is loaded.
    ASSERT_FALSE(page->drawLines);
    EXPECT_GT(lineDots(page), 0) << "no era background here: the lines are drawn";
    // A background of the game's (its own arrows drawn in): lines only when asked for.
    QImage dark(techtree::kScreenWidth, techtree::kScreenHeight, QImage::Format_RGB32);
    dark.fill(Qt::black);
    // A black screen-sized image is installed as era 0's background over the same boxes, so no
    // lines are drawn unless asked for.
    page->setPage(0, page->boxes(), dark, CodePage());
    EXPECT_EQ(lineDots(page), 0);
    // The first trigger turns lines on, the second turns them off, and clearing the background
    // brings them back.
    w->findChild<QAction*>("mnuDrawLines")->trigger();
    EXPECT_GT(lineDots(page), 0);
    w->findChild<QAction*>("mnuDrawLines")->trigger();
    w->findChild<QAction*>("mnuClearBackground")->trigger();
    EXPECT_GT(lineDots(page), 0) << "the background cleared away";

    EXPECT_TRUE(w->close());
    const auto lines = diag.logLines();
    // The last four log lines, in this order, are written by close().
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 4, lines.end()),
        (std::vector<std::string>{"TECHTREE: Unloading techtree backgrounds", "TECHTREE: Unloading techboxes",
                                  "TECHTREE: Unloading sceince navigation", "TECHTREE: Bye"}));
}

TEST_F(TechTreeWindowTest, AScenarioWithoutRulesIsRefused) {
    auto w = std::make_unique<TechTreeWindow>(context);
    // This scenario carries no rules of its own, so loading is refused with a kNoOwnRules popup,
    // no document and no boxes.
    EXPECT_FALSE(w->loadScenario(copyOf(testdata_ / "scenarios" / "Custom Map Only.biq")));
    EXPECT_TRUE(diag.findPopup(popup::kNoOwnRules));
    EXPECT_FALSE(w->scenarioDocument());
    EXPECT_TRUE(w->page()->boxes().empty());
}

TEST_F(TechTreeWindowTest, IsTheToolOfItsMainMenuButton) {
    // The tool list entry must be built, create a TechTreeWindow, and load a file through
    // loadFile.
    const auto tools = toolList();
    const auto it = std::find_if(tools.begin(), tools.end(),
                                 [](const auto& t) { return t.id == ToolId::TechTreeBuilder; });
    ASSERT_NE(it, tools.end());
    ASSERT_TRUE(it->built());
    std::unique_ptr<QWidget> w(it->create(context));
    it->loadFile(w.get(), copyOf(testdata_ / "rules" / "conquests.biq"));
    ASSERT_TRUE(qobject_cast<TechTreeWindow*>(w.get()));
    EXPECT_FALSE(static_cast<TechTreeWindow*>(w.get())->page()->boxes().empty());
    // The menu text comes from the shipped language file.
    EXPECT_EQ(w->findChild<QAction*>("mnuClearBackground")->text(), "&Clear background");
}

// The demo game folder as the game: its own box, arrow and background sheets.
class TechTreeSheetsTest : public WidgetFixture {
protected:
    // Writes the demo game folder and points the game path at it. TearDown undoes the path change.
    void SetUp() override {
        useShippedLanguage();
        game_ = fs::path(dir.path().toStdString()) / "game";
        demo::writeDemoFolder(game_);
        qputenv("VORN_C3C_PATH", QByteArray::fromStdString(game_.string()));
        registry.rediscoverGamePaths();
    }
    void TearDown() override {
        qunsetenv("VORN_C3C_PATH");
        registry.rediscoverGamePaths();
    }
    std::unique_ptr<TechTreeWindow> open() {
        auto w = std::make_unique<TechTreeWindow>(context);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_TRUE(
            w->loadScenario(QString::fromStdString((game_ / "Scenarios" / "Demo Islands.biq").string())));
        return w;
    }
    // Reads a PCX sheet from the demo folder, expecting PcxResult::Ok, and converts it for pixel
    // comparison.
    QImage sheet(const char* path) const {
        companion::PcxImage image;
        EXPECT_EQ(companion::PcxImage::read(game_ / path, image), companion::PcxResult::Ok) << path;
        return pcxToQImage(image);
    }
    static QImage shown(TechTreeWindow& w) { return w.page()->grab().toImage(); }
    // Points of a box outside the name written over it and off the frame of a chosen box.
    static constexpr QPoint kBoxPoints[] = {{3, 3}, {4, 45}, {146, 10}, {146, 45}};

    fs::path game_;
};

TEST_F(TechTreeSheetsTest, BoxesArrowsAndPlainBackgroundComeFromTheSheets) {
    auto w = open();
    ASSERT_FALSE(w->page()->boxes().empty());
    // A complete set of sheets leaves the status bar empty.
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty()) << w->statusBar()->currentMessage().toStdString();
    const QImage boxes = sheet("Art/Advisors/techboxes.pcx"),
                 navigation = sheet("Art/tech chooser/scienceNAV.pcx");
    const techtree::TechBox first = w->page()->boxes().front();
    // Each box look has its own cell in the box sheet, found at the cell's x with y 0.
    const techtree::SheetCell available = techtree::boxCell(techtree::BoxLook::Available),
                              researching = techtree::boxCell(techtree::BoxLook::Researching);
    // At each of kBoxPoints, the drawn box must match the Available cell.
    QImage page = shown(*w);
    for (const QPoint& at : kBoxPoints)
        EXPECT_EQ(page.pixelColor(QPoint(first.x, first.y) + at),
                  boxes.pixelColor(QPoint(available.x, 0) + at))
            << at.x() << "," << at.y();
    // The chosen box is drawn as the one being researched.
    w->page()->select(first.tech);
    page = shown(*w);
    // The chosen box takes its pixel at (146, 45) from the Researching cell. The two cells differ
    // there, so the check can tell them apart.
    EXPECT_EQ(page.pixelColor(first.x + 146, first.y + 45), boxes.pixelColor(researching.x + 146, 45));
    EXPECT_NE(boxes.pixelColor(researching.x + 146, 45), boxes.pixelColor(available.x + 146, 45));

    // The first era has only the arrow to the next; its magenta shows the page through.
    const QPoint arrowMiddle(techtree::kNextArrowX + 25, techtree::kNavigationTop + 20);
    // The next arrow's middle comes from arrowCell(true). Its corner is magenta in the sheet and
    // must not show as magenta, because the page shows through.
    EXPECT_EQ(page.pixelColor(arrowMiddle), navigation.pixelColor(techtree::arrowCell(true).x + 25, 20));
    EXPECT_NE(page.pixelColor(techtree::kNextArrowX, techtree::kNavigationTop), QColor(255, 0, 255));
    // From era 1 on the previous arrow is drawn, taken from the sheet starting at x 0.
    w->showEra(1);
    EXPECT_EQ(shown(*w).pixelColor(techtree::kPreviousArrowX + 15, techtree::kNavigationTop + 20),
              navigation.pixelColor(15, 20));

    // Without the era's background: the plain one.
    w->findChild<QAction*>("mnuClearBackground")->trigger();
    // With no era background, the plain background comes from foreign.pcx.
    EXPECT_EQ(shown(*w).pixelColor(100, 300), sheet("Art/Advisors/foreign.pcx").pixelColor(100, 300));
}

TEST_F(TechTreeSheetsTest, WithoutTheSheetsOrWithOthersOfAnotherSizeTheBoxesAreDrawnAsBefore) {
    for (const char* f :
         {"Art/Advisors/techboxes.pcx", "Art/tech chooser/scienceNAV.pcx", "Art/Advisors/foreign.pcx"})
        fs::remove(game_ / f);
    // With the three sheets removed, the page falls back to its own drawing and the plain colour
    // (58, 44, 30).
    auto without = open();
    const techtree::TechBox first = without->page()->boxes().front();
    without->findChild<QAction*>("mnuClearBackground")->trigger();
    const QImage before = shown(*without);
    EXPECT_EQ(before.pixelColor(100, 300), QColor(58, 44, 30)) << "the plain colour";
    // A sheet that is absent produces no status message.
    EXPECT_TRUE(without->statusBar()->currentMessage().isEmpty()) << "a sheet not there is not told";
    without.reset();

    // Sheets of a size the builder does not know: drawn as without them, and said.
    const demo::Canvas small(10, 10);
    for (const char* f :
         {"Art/Advisors/techboxes.pcx", "Art/tech chooser/scienceNAV.pcx", "Art/Advisors/foreign.pcx"})
        writeFileAtomically(game_ / f, small.image().encode());
    // The 10 x 10 images are drawn exactly as when the sheets are absent, for the boxes, the arrow
    // and the plain colour.
    auto odd = open();
    odd->findChild<QAction*>("mnuClearBackground")->trigger();
    const QImage after = shown(*odd);
    for (const QPoint& at : kBoxPoints)
        EXPECT_EQ(after.pixelColor(QPoint(first.x, first.y) + at),
                  before.pixelColor(QPoint(first.x, first.y) + at));
    EXPECT_EQ(after.pixelColor(techtree::kNextArrowX + 25, techtree::kNavigationTop + 20),
              before.pixelColor(techtree::kNextArrowX + 25, techtree::kNavigationTop + 20));
    EXPECT_EQ(after.pixelColor(100, 300), QColor(58, 44, 30));
    // The status message names each sheet together with its size.
    const QString said = odd->statusBar()->currentMessage();
    for (const char* name : {"techboxes.pcx (10 x 10)", "scienceNAV.pcx (10 x 10)", "foreign.pcx (10 x 10)"})
        EXPECT_TRUE(said.contains(name)) << said.toStdString();
}

}  // namespace
}  // namespace vorn::test

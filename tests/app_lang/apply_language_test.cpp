/*
 * Checks ApplyLanguage against a form built in code the way a designer file would build it. The
 * fixture loads a FORMOVERRIDE section with one subsection per control kind. Each kind's controls
 * take that subsection's entries in the order they appear in the form, skipping names on the
 * exclusion list. Labels may instead pick their entry through an OR<n> token in a tag property.
 * Flags choose which kinds change, and a path with | selects a subsection.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/lang/apply_language.h"
#include "lang_fixture.h"

namespace vorn {
namespace {

// A small tool window as a .ui file would build it: menus, a frame with options, buttons, labels.
struct Form {
    // Every widget is a child of window, so destroying window frees them; the pointers only reach
    // them.
    QMainWindow window;
    QMenu* file;
    QAction* open;
    QAction* exit;
    QMenu* help;
    QAction* about;
    QMenu* popupMenu;
    QAction* popupAction;
    QGroupBox* frame;
    QCheckBox* check1;
    QRadioButton* option;
    QCheckBox* check2;
    QPushButton* load;
    QPushButton* debug;
    QPushButton* save;
    QLabel* tagged1;
    QLabel* tagged0;
    QLabel* plainA;
    QLabel* status;
    QLabel* plainB;

    Form() {
        window.setWindowTitle("Original");
        // The menu order here fixes which MENUS entry each item gets; the separator takes none.
        file = window.menuBar()->addMenu("&File");
        file->setObjectName("mnuFile");
        open = file->addAction("&Open");
        file->addSeparator();
        exit = file->addAction("E&xit");
        help = window.menuBar()->addMenu("&Help");
        about = help->addAction("&About");
        about->setObjectName("mnuAbout");
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        frame = new QGroupBox("Frame", central);
        auto* frameLayout = new QVBoxLayout(frame);
        check1 = new QCheckBox("check 1", frame);
        option = new QRadioButton("option", frame);
        check2 = new QCheckBox("check 2", frame);
        frameLayout->addWidget(check1);
        frameLayout->addWidget(option);
        frameLayout->addWidget(check2);
        layout->addWidget(frame);
        load = new QPushButton("Load", central);
        debug = new QPushButton("Debug", central);
        // The tests exclude it as CMDDEBUG, so names match in any case.
        debug->setObjectName("cmdDebug");
        save = new QPushButton("Save", central);
        tagged1 = new QLabel("tagged 1", central);
        tagged1->setProperty("tag", "OR1");
        tagged0 = new QLabel("tagged 0", central);
        // The token may stand among semicolon-separated parts and may be in lower case.
        tagged0->setProperty("tag", "x;or0;y");
        plainA = new QLabel("plain A", central);
        status = new QLabel("status", central);
        status->setObjectName("lblStatus");
        plainB = new QLabel("plain B", central);
        for (QWidget* w :
             std::initializer_list<QWidget*>{load, debug, save, tagged1, tagged0, plainA, status, plainB})
            layout->addWidget(w);
        // Not in the menu bar, yet it follows File and Help in the MENUS entries.
        popupMenu = new QMenu("Popup", &window);
        popupAction = popupMenu->addAction("Remove map");
    }
};

class ApplyLanguageTest : public test::LangFixture {
protected:
    void SetUp() override {
        // LABELS entry 3 is empty, which decides what plainB gets.
        load("form.txt",
             "@VORN\n@VERSION 3\n@BEGIN FORMOVERRIDE\nTool Title\n"
             "@BEGIN MENUS\nDatei\nOeffnen\nBeenden\nHilfe\nKontext\nKarte entfernen\n@END MENUS\n"
             "@BEGIN BUTTONS\nLaden\nSpeichern\n@END BUTTONS\n"
             "@BEGIN LABELS\nL0\nL1\nL2\n\nL4\n@END LABELS\n"
             "@BEGIN FRAMES\nRahmen\n@END FRAMES\n"
             "@BEGIN OPTIONS\nO0\nO1\n@END OPTIONS\n"
             "@BEGIN PAGE\nPage Title\n@END PAGE\n"
             "@END FORMOVERRIDE\n");
        ASSERT_TRUE(messages().empty());
    }
    Form f;
};

TEST_F(ApplyLanguageTest, ReplacesEveryKindByOrder) {
    // Three object names are excluded, and kAll applies every kind.
    ApplyLanguage(&f.window, {"CMDDEBUG", "lblStatus", "mnuAbout"}, langflags::kAll, "FormOverride", table);
    // The section's first line becomes the title after a VORN - prefix.
    EXPECT_EQ(f.window.windowTitle(), "VORN - Tool Title");
    EXPECT_EQ(f.file->title(), "Datei");
    EXPECT_EQ(f.open->text(), "Oeffnen");
    EXPECT_EQ(f.exit->text(), "Beenden");
    EXPECT_EQ(f.help->title(), "Hilfe");
    EXPECT_EQ(f.about->text(), "&About");  // excluded, and not counted
    EXPECT_EQ(f.popupMenu->title(), "Kontext");
    EXPECT_EQ(f.popupAction->text(), "Karte entfernen");
    EXPECT_EQ(f.load->text(), "Laden");
    EXPECT_EQ(f.debug->text(), "Debug");
    EXPECT_EQ(f.save->text(), "Speichern");
    EXPECT_EQ(f.frame->title(), "Rahmen");
    EXPECT_EQ(f.check1->text(), "O0");
    EXPECT_EQ(f.option->text(), "O1");
    EXPECT_EQ(f.check2->text(), "check 2");  // no entry 2: the caption stays
    // Tags pick entries by number, whatever their position in the form.
    EXPECT_EQ(f.tagged1->text(), "L1");
    EXPECT_EQ(f.tagged0->text(), "L0");
    // Untagged labels follow the highest numbered one: entry 2, then entry 3, which is empty.
    EXPECT_EQ(f.plainA->text(), "L2");
    EXPECT_EQ(f.plainB->text(), "plain B");
    // Excluded as lblStatus, so it takes no entry.
    EXPECT_EQ(f.status->text(), "status");
}

TEST_F(ApplyLanguageTest, FlagsChooseKinds) {
    // Only button and check box kinds are touched, and the section name is given in another case.
    ApplyLanguage(&f.window, {}, langflags::kButtons | langflags::kCheckBoxes, "FORMOVERRIDE", table);
    EXPECT_EQ(f.window.windowTitle(), "Original");
    EXPECT_EQ(f.file->title(), "&File");
    EXPECT_EQ(f.frame->title(), "Frame");
    EXPECT_EQ(f.tagged1->text(), "tagged 1");
    EXPECT_EQ(f.load->text(), "Laden");
    EXPECT_EQ(f.debug->text(), "Speichern");  // counted now that it is not excluded
    // Load and Debug used entries 0 and 1, and BUTTONS has no entry 2.
    EXPECT_EQ(f.save->text(), "Save");
    EXPECT_EQ(f.check1->text(), "O0");
}

TEST_F(ApplyLanguageTest, SubsectionPathAndUnresolvedPath) {
    ApplyLanguage(&f.window, {}, langflags::kAll, "FORMOVERRIDE|page", table);
    // A subsection has no control lists of its own (that would be a third level): only the title.
    EXPECT_EQ(f.window.windowTitle(), "VORN - Page Title");
    EXPECT_EQ(f.load->text(), "Load");
    EXPECT_EQ(f.file->title(), "&File");

    Form g;
    // Neither an unknown subsection nor an unknown section changes the window or raises a message.
    ApplyLanguage(&g.window, {}, langflags::kAll, "FORMOVERRIDE|NOPAGE", table);
    ApplyLanguage(&g.window, {}, langflags::kAll, "MISSING", table);
    EXPECT_EQ(g.window.windowTitle(), "Original");
    EXPECT_EQ(g.load->text(), "Load");
    EXPECT_TRUE(messages().empty());
}

TEST_F(ApplyLanguageTest, SingleUntaggedLabelKeepsItsText) {
    QWidget w;
    auto* only = new QLabel("only", &w);
    auto* tagged = new QLabel("t", &w);
    tagged->setProperty("tag", "OR4");
    ApplyLanguage(&w, {}, langflags::kLabels, "FORMOVERRIDE", table);
    EXPECT_EQ(only->text(), "only");
    EXPECT_EQ(tagged->text(), "L4");
}

}  // namespace
}  // namespace vorn

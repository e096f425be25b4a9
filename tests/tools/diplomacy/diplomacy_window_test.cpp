// The diplomacy data editor, offscreen, driven through its menus, lists, fields and buttons as a user
// drives it: New from a scenario, two parties, contact, a deal with an item, Save, Load; a file handed
// over at start; a damaged file and a scenario without a map leave what was open.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include "app/widgets/file_dialogs.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/diplomacy/diplomacy_window.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using diplomacy::DealItem;
using diplomacy::Party;

class DiplomacyWindowTest : public WidgetFixture {
protected:
    DiplomacyWindowTest() {
        useShippedLanguage();
        context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }

    template <class W>
    W* find(DiplomacyWindow& w, const char* name) {
        W* found = w.findChild<W*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    void trigger(DiplomacyWindow& w, const char* action) {
        QAction* a = w.findChild<QAction*>(action);
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
    // Types a number into a field and leaves it, as the user confirms it.
    void type(QSpinBox* box, int value) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Enter);
    }
    bool asked(int number) const {
        for (const auto& e : diag.entries)
            if ((e.kind == RecordingDiagnostics::Entry::Question ||
                 e.kind == RecordingDiagnostics::Entry::Popup) &&
                e.number == number)
                return true;
        return false;
    }

    std::vector<QString> answers;
    std::vector<FileDialogRequest> requests;
};

TEST_F(DiplomacyWindowTest, NewPickTwoPartiesSetContactAddADealSaveAndLoad) {
    VORN_REQUIRE_TESTDATA(testdata);
    const QString scenario = QString::fromStdString((testdata / "scenarios" / "5 Mesoamerica.biq").string());
    const QString file = path("meso.cdd");
    DiplomacyWindow w(context);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Captions come from the language file.
    EXPECT_EQ(find<QPushButton>(w, "cmdBackToDeals")->text(), "Back to the deals");
    EXPECT_EQ(find<QCheckBox>(w, "chkRefuseContact1")->text(), "Refuses contact");
    EXPECT_EQ(find<QGroupBox>(w, "fraDeals")->title(), "Deals and relations");
    // Contact is one for both directions, and the boxes say so.
    EXPECT_TRUE(find<QCheckBox>(w, "chkContact0")->text().contains("both ways"));
    EXPECT_TRUE(find<QCheckBox>(w, "chkContact1")->text().contains("both ways"));
    EXPECT_TRUE(w.windowTitle().contains("(new file)")) << w.windowTitle().toStdString();

    answers = {scenario};
    trigger(w, "mnuNew");
    ASSERT_TRUE(w.scenario());
    EXPECT_FALSE(asked(popup::kDiplomacyDiscard)) << "nothing was open";
    QListWidget* races0 = find<QListWidget>(w, "lstRACE0");
    QListWidget* leaders1 = find<QListWidget>(w, "lstLEAD1");
    ASSERT_EQ(races0->count(), 6);
    EXPECT_EQ(races0->item(1)->text(), "Moche");
    EXPECT_EQ(leaders1->item(0)->text(), "Player 1 (Maya)");

    races0->setCurrentRow(1);
    find<QRadioButton>(w, "optTypeLead1")->click();
    leaders1->setCurrentRow(0);
    ASSERT_EQ(w.party(0), (Party{2, 1}));
    ASSERT_EQ(w.party(1), (Party{3, 0}));

    EXPECT_FALSE(w.isWindowModified());
    find<QCheckBox>(w, "chkContact1")->click();
    EXPECT_TRUE(w.isWindowModified());
    type(find<QSpinBox>(w, "txtWWPoints0"), 25);
    const auto* doc = w.diplomacy();
    ASSERT_NE(doc->relation({3, 0}, {2, 1}), nullptr);
    EXPECT_EQ(doc->relation({3, 0}, {2, 1})->contact, 1);
    EXPECT_EQ(doc->relation({2, 1}, {3, 0})->contact, 1);
    EXPECT_EQ(doc->relation({2, 1}, {3, 0})->warWeariness, 25);
    EXPECT_TRUE(find<QCheckBox>(w, "chkContact0")->isChecked());
    find<QCheckBox>(w, "chkRefuseContact1")->click();
    type(find<QSpinBox>(w, "txtRefuseContact1"), 5);
    EXPECT_EQ(doc->relation({3, 0}, {2, 1})->refuseContact, 5);
    EXPECT_EQ(doc->relation({2, 1}, {3, 0})->refuseContact, -1);

    find<QPushButton>(w, "cmdAddDeal")->click();
    ASSERT_EQ(w.currentDeal(), 0);
    QListWidget* items = find<QListWidget>(w, "picDiplomacyDeal");
    ASSERT_EQ(items->count(), 1);
    EXPECT_EQ(items->item(0)->text().left(19), "Deal (heading item)");
    type(find<QSpinBox>(w, "txtDealEnd"), 100);
    // The date the turn is, shown whole beside it, and beside the heading's second value.
    items->setCurrentRow(0);
    QApplication::processEvents();
    for (const char* name : {"lblDealEndDate", "lblData2Date"}) {
        QLabel* date = find<QLabel>(w, name);
        EXPECT_TRUE(date->text().endsWith(")")) << name;
        EXPECT_GE(date->width(), date->sizeHint().width()) << name << ": " << date->text().toStdString();
    }
    find<QPushButton>(w, "cmdAddItem")->click();
    ASSERT_EQ(items->currentRow(), 1);
    QComboBox* kind = find<QComboBox>(w, "cboItemKind");
    kind->setCurrentIndex(kind->findData(7));
    emit kind->activated(kind->currentIndex());
    EXPECT_EQ(find<QLabel>(w, "lblData2")->text(), "Gold per turn (amount)");
    EXPECT_EQ(find<QLabel>(w, "lblData1")->text(), "unknown first value");
    // The items list what their values mean, the heading's end as a date.
    EXPECT_TRUE(items->item(0)->text().startsWith(
        "Deal (heading item): Number of items that follow 1, Turn the deal ends 100 ("))
        << items->item(0)->text().toStdString();
    EXPECT_TRUE(items->item(1)->text().startsWith("Gold per turn: ")) << items->item(1)->text().toStdString();
    EXPECT_TRUE(items->item(1)->text().contains("Gold per turn (amount) 0"))
        << items->item(1)->text().toStdString();
    // Kinds without a name in the game's data say so, here and in the list of kinds.
    EXPECT_EQ(kind->itemText(kind->findData(3)), "unknown kind 3");
    EXPECT_EQ(kind->itemText(kind->findData(4)), "unknown kind 4");
    // Typed but not confirmed: Save takes it over.
    QSpinBox* data2 = find<QSpinBox>(w, "txtData2");
    data2->setFocus();
    data2->selectAll();
    QTest::keyClicks(data2, "3");

    answers = {file};
    trigger(w, "mnuSave");
    ASSERT_EQ(requests.back().kind, FileDialogRequest::Save);
    ASSERT_TRUE(fs::exists(file.toStdString()));
    EXPECT_FALSE(doc->isDirty());
    EXPECT_TRUE(w.windowTitle().contains("meso.cdd")) << w.windowTitle().toStdString();
    EXPECT_FALSE(w.isWindowModified());
    // The heading counts the one item that follows it.
    const std::vector<DealItem> expected{{-1, 1, 100}, {7, 0, 3}};
    EXPECT_EQ(doc->data().deals.at(0).items, expected);
    EXPECT_EQ(w.currentDeal(), -1) << "Save goes back to the deal list";
    // The deal is listed with its parties and its end as a date.
    QListWidget* deals = find<QListWidget>(w, "picDiplomacy");
    ASSERT_EQ(deals->count(), 3);  // the deal and the two directions
    EXPECT_EQ(deals->item(1)->text(), "Player 1 (Maya) towards Moche: contact, refuses contact (5)");
    EXPECT_TRUE(deals->item(0)->text().startsWith("Moche and Player 1 (Maya): 2 items, ends "))
        << deals->item(0)->text().toStdString();

    // Loaded in another window: named and dated by the scenario it was saved with.
    DiplomacyWindow other(context);
    answers = {file};
    trigger(other, "mnuLoad");
    ASSERT_TRUE(other.diplomacy());
    EXPECT_EQ(other.diplomacy()->data(), doc->data());
    EXPECT_FALSE(other.diplomacy()->isDirty());
    EXPECT_EQ(other.party(0), std::nullopt) << "a load clears the selection";
    ASSERT_TRUE(other.scenario());
    QListWidget* otherDeals = find<QListWidget>(other, "picDiplomacy");
    EXPECT_EQ(otherDeals->item(0)->text(), deals->item(0)->text());
    find<QListWidget>(other, "lstRACE0")->setCurrentRow(1);
    find<QListWidget>(other, "lstRACE1")->setCurrentRow(2);
    EXPECT_TRUE(find<QPushButton>(other, "cmdAddDeal")->isEnabled());

    // A copy of the file never saved here knows no scenario: numbers until one is picked for the names,
    // and the file stays as loaded.
    const QString copy = path("copy.cdd");
    fs::copy_file(file.toStdString(), copy.toStdString());
    DiplomacyWindow third(context);
    answers = {copy};
    trigger(third, "mnuLoad");
    EXPECT_FALSE(third.scenario());
    QListWidget* thirdDeals = find<QListWidget>(third, "picDiplomacy");
    EXPECT_TRUE(thirdDeals->item(0)->text().startsWith("Race 1 (not in the scenario)"))
        << thirdDeals->item(0)->text().toStdString();
    answers = {scenario};
    trigger(third, "mnuScenario");
    ASSERT_TRUE(third.scenario());
    EXPECT_EQ(third.diplomacy()->data(), doc->data());
    EXPECT_FALSE(third.diplomacy()->isDirty());
    EXPECT_TRUE(thirdDeals->item(0)->text().startsWith("Moche and Player 1 (Maya)"))
        << thirdDeals->item(0)->text().toStdString();

    // A load in the window of New keeps New's scenario.
    answers = {file};
    trigger(w, "mnuLoad");
    ASSERT_TRUE(w.scenario());
    EXPECT_TRUE(deals->item(0)->text().startsWith("Moche and Player 1 (Maya)"))
        << deals->item(0)->text().toStdString();
}

TEST_F(DiplomacyWindowTest, NumbersTypedAreKeptWhenAnotherPartyOrItemIsChosenByKeyboard) {
    VORN_REQUIRE_TESTDATA(testdata);
    DiplomacyWindow w(context);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    answers = {QString::fromStdString((testdata / "scenarios" / "5 Mesoamerica.biq").string())};
    trigger(w, "mnuNew");
    ASSERT_TRUE(w.scenario());
    QListWidget* races0 = find<QListWidget>(w, "lstRACE0");
    QListWidget* races1 = find<QListWidget>(w, "lstRACE1");
    races0->setCurrentRow(1);
    races1->setCurrentRow(2);
    const Party a{2, 1}, b{2, 2};
    ASSERT_EQ(w.party(0), a);
    ASSERT_EQ(w.party(1), b);

    // Typed, not confirmed; the next civilization chosen with the arrow keys.
    QSpinBox* weariness = find<QSpinBox>(w, "txtWWPoints0");
    weariness->setFocus();
    weariness->selectAll();
    QTest::keyClicks(weariness, "31");
    races1->setFocus();
    QTest::keyClick(races1, Qt::Key_Down);
    EXPECT_EQ(w.party(1), (Party{2, 3}));
    const auto* doc = w.diplomacy();
    ASSERT_NE(doc->relation(a, b), nullptr);
    EXPECT_EQ(doc->relation(a, b)->warWeariness, 31);
    EXPECT_EQ(weariness->value(), 0) << "the new pair's own value";

    // An item's number typed, then another item chosen.
    races1->setCurrentRow(2);
    find<QPushButton>(w, "cmdAddDeal")->click();
    ASSERT_EQ(w.currentDeal(), 0);
    find<QPushButton>(w, "cmdAddItem")->click();
    QListWidget* items = find<QListWidget>(w, "picDiplomacyDeal");
    ASSERT_EQ(items->currentRow(), 1);
    QSpinBox* data1 = find<QSpinBox>(w, "txtData1");
    data1->setFocus();
    data1->selectAll();
    QTest::keyClicks(data1, "4");
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Up);
    EXPECT_EQ(items->currentRow(), 0);
    EXPECT_EQ(doc->data().deals.at(0).items.at(1).data1, 4);
}

TEST_F(DiplomacyWindowTest, AFileHandedOverAtStartIsLoaded) {
    diplomacy::DiplomacyDocument made;
    made.addDeal({2, 0}, {2, 3});
    made.setContact({2, 0}, {2, 3}, true);
    ASSERT_TRUE(made.save(path("start.cdd").toStdString()));

    ToolWindowType type;
    for (const ToolWindowType& t : toolList())
        if (t.id == ToolId::DiplomacyEditor) type = t;
    ASSERT_TRUE(type.built());
    ASSERT_TRUE(type.switchLoadsFiles);
    std::unique_ptr<QWidget> window(type.create(context));
    type.loadFile(window.get(), path("start.cdd"));
    auto* w = qobject_cast<DiplomacyWindow*>(window.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->diplomacy()->path(), fs::path(path("start.cdd").toStdString()));
    EXPECT_EQ(w->diplomacy()->data(), made.data());
    // Without a scenario the parties are shown by number.
    QListWidget* deals = w->findChild<QListWidget*>("picDiplomacy");
    ASSERT_EQ(deals->count(), 3);
    EXPECT_TRUE(
        deals->item(0)->text().startsWith("Race 0 (not in the scenario) and Race 3 (not in the scenario)"));
}

TEST_F(DiplomacyWindowTest, DamagedFileAndScenarioWithoutMapKeepWhatIsOpen) {
    VORN_REQUIRE_TESTDATA(testdata);
    DiplomacyWindow w(context);
    answers = {QString::fromStdString((testdata / "scenarios" / "5 Mesoamerica.biq").string())};
    trigger(w, "mnuNew");
    ASSERT_TRUE(w.scenario());
    find<QListWidget>(w, "lstRACE0")->setCurrentRow(0);
    find<QListWidget>(w, "lstRACE1")->setCurrentRow(2);
    find<QPushButton>(w, "cmdAddDeal")->click();
    find<QPushButton>(w, "cmdBackToDeals")->click();
    const auto* before = w.diplomacy();
    ASSERT_EQ(before->data().deals.size(), 1u);

    // A damaged file: message 4, and the unsaved deal is still there.
    test::writeFileBytes(path("bad.cdd").toStdString(), {'V', 'O', 'R', 'N', 'D', 'P', 'L', 'O', 2, 0,
                                                         0,   0,   'D', 'E', 'A', 'L', 50,  0,   0, 0});
    diag.answers = {Answer::Discard};  // the unsaved changes: discard
    answers = {path("bad.cdd")};
    trigger(w, "mnuLoad");
    EXPECT_TRUE(asked(popup::kUnsavedNamed));
    EXPECT_TRUE(asked(popup::kDiplomacyVersion));
    // The message names the file and gives the reason the command line gives.
    {
        SilentDiagnostics quiet;
        std::string reason;
        ASSERT_FALSE(diplomacy::DiplomacyDocument::open(path("bad.cdd").toStdString(), quiet, reason));
        ASSERT_FALSE(reason.empty());
        const auto* told = diag.findPopup(popup::kDiplomacyVersion);
        ASSERT_TRUE(told);
        ASSERT_EQ(told->args.size(), 2u);
        EXPECT_EQ(told->args[0], path("bad.cdd").toStdString());
        EXPECT_EQ(told->args[1], reason);
    }
    EXPECT_EQ(w.diplomacy(), before);
    EXPECT_EQ(w.diplomacy()->data().deals.size(), 1u);

    // New over it: asked; a scenario without a map is refused with 109 and nothing changes.
    diag.answers = {Answer::Yes};
    answers = {QString::fromStdString((testdata / "scenarios" / "Custom Rules Only.biq").string())};
    trigger(w, "mnuNew");
    EXPECT_TRUE(asked(popup::kDiplomacyDiscard));
    EXPECT_TRUE(asked(popup::kDiplomacyNoMap));
    EXPECT_EQ(w.diplomacy(), before);
    EXPECT_EQ(w.scenario()->races.size(), 6u);
    EXPECT_EQ(find<QListWidget>(w, "lstRACE0")->count(), 6);

    // Answering no to the question keeps everything without asking for a scenario.
    const size_t dialogs = requests.size();
    diag.answers = {Answer::No};
    trigger(w, "mnuNew");
    EXPECT_EQ(requests.size(), dialogs);
    EXPECT_EQ(w.diplomacy(), before);
}

// The heading's count is the file's business: the editor shows what the model keeps, after items
// come and go and after a count typed over it.
TEST_F(DiplomacyWindowTest, HeadingShowsTheCountOfTheItemsThatFollow) {
    VORN_REQUIRE_TESTDATA(testdata);
    DiplomacyWindow w(context);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    answers = {QString::fromStdString((testdata / "scenarios" / "5 Mesoamerica.biq").string())};
    trigger(w, "mnuNew");
    find<QListWidget>(w, "lstRACE0")->setCurrentRow(1);
    find<QListWidget>(w, "lstRACE1")->setCurrentRow(2);
    find<QPushButton>(w, "cmdAddDeal")->click();
    ASSERT_EQ(w.currentDeal(), 0);
    QListWidget* items = find<QListWidget>(w, "picDiplomacyDeal");
    QSpinBox* data1 = find<QSpinBox>(w, "txtData1");
    const auto headingShown = [&] {
        items->setCurrentRow(0);
        return data1->value();
    };
    const auto headingKept = [&] { return w.diplomacy()->data().deals.at(0).items.front().data1; };

    for (int i = 0; i < 2; ++i) find<QPushButton>(w, "cmdAddItem")->click();
    ASSERT_EQ(items->count(), 3);
    EXPECT_EQ(headingKept(), 2);
    EXPECT_EQ(headingShown(), 2);
    EXPECT_TRUE(items->item(0)->text().contains("2")) << items->item(0)->text().toStdString();

    type(data1, 9);
    EXPECT_EQ(headingKept(), 2);
    EXPECT_EQ(data1->value(), 2) << "the typed count gives way to the kept one";

    items->setCurrentRow(2);
    find<QPushButton>(w, "cmdDeleteItem")->click();
    EXPECT_EQ(headingKept(), 1);
    EXPECT_EQ(headingShown(), 1);
}

}  // namespace

}  // namespace vorn::test

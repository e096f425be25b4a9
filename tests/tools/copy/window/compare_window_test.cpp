// The copy tool's scenario comparison and section order windows, driven offscreen on real scenarios
// read in place (neither window writes anything).
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "app/widgets/file_dialogs.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/copy/compare_window.h"
#include "tools/copy/copy_window.h"
#include "tools/copy/section_order_window.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using copytool::CompareWindow;
using copytool::CopyWindow;
using copytool::SectionOrderWindow;

QString qPath(const fs::path& p) {
    return QString::fromStdU16String(p.u16string());
}

QStringList texts(const QTreeWidgetItem* item) {
    return {item->text(0), item->text(1), item->text(2)};
}

QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& caption) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == caption) return parent->child(i);
    return nullptr;
}

QTreeWidgetItem* sectionItem(QTreeWidget* tree, const QString& tag) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->data(0, CompareWindow::kTagRole).toString() == tag)
            return tree->topLevelItem(i);
    return nullptr;
}

class CompareWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        settings.SaveOnCopy = false;
        settings.UntestedFeatures = true;
        // The mod's folder as the game's: the copy tool finds its icon sheets there, and writes nothing.
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key,
                                   qPath(testdata_ / "mods" / "jamesmod") + "/");
        context.fileDialog = [this](const FileDialogRequest&) -> std::optional<QString> {
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }

    QString file(const char* rel) const { return qPath(testdata_ / rel); }

    std::unique_ptr<CopyWindow> copyWindow(const char* scenario) {
        auto w = std::make_unique<CopyWindow>(context);
        w->resize(1024, 768);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        if (scenario) {
            EXPECT_TRUE(w->loadScenario(file(scenario)));
        }
        return w;
    }

    fs::path testdata_;
    std::vector<QString> answers;
};

// The mod against the game's rules: every section that differs, each record with its fields and
// the values of both files, as `vorn-cli diff` lists them.
TEST_F(CompareWindowTest, ShowsTheDifferencesOfTwoRealScenariosBySectionAndRecord) {
    CompareWindow w(context, {});
    w.show();
    answers = {file("scenarios/James's Mod.biq"), file("rules/conquests.biq")};
    QTest::mouseClick(w.findChild<QPushButton*>("cmdBrowseLeft"), Qt::LeftButton);
    EXPECT_TRUE(w.differences().empty()) << "nothing is compared before both sides are chosen";
    QTest::mouseClick(w.findChild<QPushButton*>("cmdBrowseRight"), Qt::LeftButton);

    QTreeWidget* tree = w.tree();
    QStringList tags;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tags << tree->topLevelItem(i)->data(0, CompareWindow::kTagRole).toString();
    EXPECT_EQ(tags,
              (QStringList{"VER#", "BLDG", "CTZN", "ERAS", "GOOD", "GOVT", "PRTO", "RACE", "TECH", "GAME"}));
    EXPECT_EQ(w.findChild<QLabel*>("lblSummary")->text(), "1126 differences in 10 sections");
    EXPECT_EQ(tree->headerItem()->text(1), "James's Mod.biq");
    EXPECT_EQ(tree->headerItem()->text(2), "conquests.biq");

    // A section with its differences and its records on both sides; a changed field under its record.
    QTreeWidgetItem* bldg = sectionItem(tree, "BLDG");
    ASSERT_TRUE(bldg);
    EXPECT_EQ(texts(bldg), (QStringList{"BLDG Buildings (10)", "83 records", "83 records"}));
    QTreeWidgetItem* hydro = child(bldg, "BLDG[17] \"Hydro Plant\"");
    ASSERT_TRUE(hydro);
    ASSERT_EQ(hydro->childCount(), 1);
    EXPECT_EQ(texts(hydro->child(0)), (QStringList{"reqtech", "48", "61"}));
    // Texts quoted, as the file's code page reads them.
    QTreeWidgetItem* era = child(sectionItem(tree, "ERAS"), "ERAS[0] \"Ancient Times\"");
    ASSERT_TRUE(era);
    EXPECT_EQ(texts(era->child(0)), (QStringList{"Name", "\"Ancient Era\"", "\"Ancient Times\""}));

    // Records only one side has: paired by name, so the others keep their own indices.
    QTreeWidgetItem* govt = sectionItem(tree, "GOVT");
    QTreeWidgetItem* removed = child(govt, "GOVT[8] \"Fundamentalism\"");
    ASSERT_TRUE(removed);
    EXPECT_EQ(texts(removed).mid(1), (QStringList{"[8]", "absent"}));
    EXPECT_EQ(removed->childCount(), 0);
    QTreeWidgetItem* added = child(sectionItem(tree, "PRTO"), "PRTO[57] \"Mounted Warrior\"");
    ASSERT_TRUE(added);
    EXPECT_EQ(texts(added).mid(1), (QStringList{"absent", "[57]"}));
    EXPECT_EQ(govt->text(0), "GOVT Governments (104)");
}

TEST_F(CompareWindowTest, SectionFilterShowsOneSectionAndAllAgain) {
    CompareWindow w(context, {});
    w.show();
    ASSERT_TRUE(w.setLeftFile(file("scenarios/James's Mod.biq")));
    ASSERT_TRUE(w.setRightFile(file("rules/conquests.biq")));
    QComboBox* filter = w.sectionChoice();
    ASSERT_EQ(filter->count(), 11) << "every section that differs, after the entry for all of them";
    EXPECT_EQ(filter->itemText(0), "All sections");
    const auto visible = [&] {
        QStringList shown;
        for (int i = 0; i < w.tree()->topLevelItemCount(); ++i)
            if (!w.tree()->topLevelItem(i)->isHidden())
                shown << w.tree()->topLevelItem(i)->data(0, CompareWindow::kTagRole).toString();
        return shown;
    };
    // Chosen by keyboard as a user does: the list opens at "All sections".
    filter->setFocus();
    filter->setCurrentIndex(filter->findData("TECH"));
    EXPECT_EQ(visible(), QStringList{"TECH"});
    EXPECT_EQ(filter->currentText(), "TECH Technology (42)");
    filter->setCurrentIndex(0);
    EXPECT_EQ(visible().size(), 10);
}

// Left: the open scenario of the copy tool. A record of a listed section is selected in the copy
// tool's list, a record only the right file has loads that file there first.
TEST_F(CompareWindowTest, OpenInCopyToolSelectsTheRecord) {
    auto copy = copyWindow("scenarios/James's Mod.biq");
    CompareWindow* w = copy->showComparison();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->findChild<QLineEdit*>("txtLeft")->text().contains("(open scenario)"));
    answers = {file("rules/conquests.biq")};
    ASSERT_TRUE(w->browseRight());
    QPushButton* open = w->findChild<QPushButton*>("cmdOpenInCopyTool");

    // A field of a building: its record is chosen.
    QTreeWidgetItem* hydro = child(sectionItem(w->tree(), "BLDG"), "BLDG[17] \"Hydro Plant\"");
    ASSERT_TRUE(hydro);
    w->tree()->setCurrentItem(hydro->child(0));
    ASSERT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    QListWidget* buildings = copy->list(SectionId::BLDG);
    ASSERT_TRUE(buildings->currentItem());
    EXPECT_EQ(buildings->currentItem()->data(Qt::UserRole).toInt(), 17);
    EXPECT_EQ(buildings->currentItem()->text(), "Hydro Plant");

    // A removed technology is the open scenario's, at its own index.
    QTreeWidgetItem* tech = nullptr;
    QTreeWidgetItem* techs = sectionItem(w->tree(), "TECH");
    for (int i = 0; i < techs->childCount() && !tech; ++i)
        if (techs->child(i)->text(2) == "absent") tech = techs->child(i);
    ASSERT_TRUE(tech);
    const int index = tech->data(0, CompareWindow::kLeftIndexRole).toInt();
    w->tree()->setCurrentItem(tech);
    EXPECT_TRUE(w->openSelectedInCopyTool());
    EXPECT_EQ(copy->list(SectionId::TECH)->currentItem()->data(Qt::UserRole).toInt(), index);
    EXPECT_EQ(copy->copyDocument()->path().filename(), "James's Mod.biq");

    // Governments are not in the copy tool: nothing to open.
    w->tree()->setCurrentItem(child(sectionItem(w->tree(), "GOVT"), "GOVT[8] \"Fundamentalism\""));
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(w->openSelectedInCopyTool());

    // A unit's strategy entry that moved: the mod's index of it, not the rules' shown beside it,
    // and the copy tool lists its unit.
    QTreeWidgetItem* sub = child(sectionItem(w->tree(), "PRTO"), "PRTO[127] \"Nuclear Submarine\"");
    ASSERT_TRUE(sub);
    EXPECT_EQ(texts(sub).mid(1), (QStringList{"[138]", "[127]"}));
    const BIC_Prototype& units = copy->copyDocument()->model().PRTOS();
    const int primary = units.Item(138).SameAs;
    ASSERT_GE(primary, 0);
    ASSERT_EQ(units.Item(primary).Name.StringValue(), "Nuclear Submarine");
    w->tree()->setCurrentItem(sub);
    EXPECT_TRUE(w->openSelectedInCopyTool());
    EXPECT_EQ(copy->list(SectionId::PRTO)->currentItem()->data(Qt::UserRole).toInt(), primary);

    // A unit only the game's rules have: those rules come into the copy tool.
    w->tree()->setCurrentItem(child(sectionItem(w->tree(), "PRTO"), "PRTO[57] \"Mounted Warrior\""));
    EXPECT_TRUE(w->openSelectedInCopyTool());
    EXPECT_EQ(copy->copyDocument()->path().filename(), "conquests.biq");
    EXPECT_EQ(copy->list(SectionId::PRTO)->currentItem()->text(), "Mounted Warrior");
}

TEST_F(CompareWindowTest, IdenticalScenariosAndACancelledComparison) {
    CompareWindow w(context, {});
    w.show();
    ASSERT_TRUE(w.setLeftFile(file("scenarios/Euro.bic")));
    ASSERT_TRUE(w.setRightFile(file("scenarios/Euro.bic")));
    EXPECT_EQ(w.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.findChild<QLabel*>("lblSummary")->text(), "No differences: the two scenarios hold the same.");

    // The progress window shows at once; its Cancel ends the comparison, and nothing half done stays.
    w.setProgressDelay(0);
    bool cancelled = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Reading the file has a progress window too, without Cancel.
        QProgressDialog* p = w.progressDialog();
        QPushButton* cancel = p ? p->findChild<QPushButton*>("cmdCancel") : nullptr;
        if (cancel && !cancelled) {
            cancelled = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    press.start(0);
    ASSERT_TRUE(w.setRightFile(file("scenarios/Earth (Standard).bic")));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(w.differences().empty());
    EXPECT_EQ(w.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.findChild<QLabel*>("lblSummary")->text(), "Comparison cancelled.");

    press.stop();
    EXPECT_TRUE(w.compare());
    EXPECT_GT(w.differences().size(), 20000u) << "a whole other map";
}

// The section order needs rules; the comparison reads its own files and is always there.
TEST_F(CompareWindowTest, TheSectionOrderNeedsRulesTheComparisonNothing) {
    struct Case {
        const char* scenario;
        bool untested;
        bool order, compare;
    };
    for (const Case& c :
         {Case{nullptr, false, false, true}, Case{"scenarios/Custom Map Only.biq", true, false, true},
          Case{"scenarios/Custom All.biq", false, true, true},
          Case{"scenarios/Custom All.biq", true, true, true}}) {
        SCOPED_TRACE(std::string(c.scenario ? c.scenario : "none") + (c.untested ? " untested" : ""));
        settings.UntestedFeatures = c.untested;
        scenario.clear();
        auto w = copyWindow(c.scenario);
        QAction* order = w->findChild<QAction*>("mnuBICOrder");
        QAction* compare = w->findChild<QAction*>("mnuBICcompare");
        ASSERT_TRUE(order && compare);
        EXPECT_EQ(order->isEnabled(), c.order);
        EXPECT_EQ(compare->isEnabled(), c.compare);
        EXPECT_EQ(compare->text(), "Scenario co&mparison...");
        compare->trigger();
        EXPECT_EQ(w->findChild<CompareWindow*>() != nullptr, c.compare);
    }
}

// The rows `info` prints: the file's sections in their order, with records and bytes that add up
// to the file; an edit of the open scenario shows at once.
TEST_F(CompareWindowTest, SectionOrderListsTheSectionsAsStoredAndFollowsEdits) {
    auto copy = copyWindow("scenarios/Custom All.biq");
    SectionOrderWindow* w = copy->showSectionOrder();
    ASSERT_TRUE(w);
    QTableWidget* table = w->table();
    const auto row = [&](int r) {
        return QStringList{table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text(),
                           table->item(r, 3)->text()};
    };
    ASSERT_EQ(table->rowCount(), 28);
    EXPECT_EQ(row(0), (QStringList{"VER#", "Version", "1", "732"}));
    EXPECT_EQ(row(1), (QStringList{"BLDG", "Buildings", "83", "22584"}));
    EXPECT_EQ(row(20), (QStringList{"TILE", "Tiles", "5000", "245008"}));
    EXPECT_EQ(row(27), (QStringList{"LEAD", "Players", "8", "912"}));
    const auto size = fs::file_size(testdata_ / "scenarios" / "Custom All.biq");
    EXPECT_EQ(w->findChild<QLabel*>("lblFile")->text(),
              QString("Custom All.biq: 28 sections, %1 bytes uncompressed").arg(qulonglong(size)));

    copy->list(SectionId::BLDG)->setCurrentRow(0);
    copy->countField(SectionId::BLDG)->setText("1");
    ASSERT_TRUE(copy->copySelected());
    EXPECT_EQ(row(1)[2], "84");
    copy->undoAction()->trigger();
    EXPECT_EQ(row(1), (QStringList{"BLDG", "Buildings", "83", "22584"}));
}

}  // namespace
}  // namespace vorn::test

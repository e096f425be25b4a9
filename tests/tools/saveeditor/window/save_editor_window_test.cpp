// The saved-game editor's window, driven offscreen by keyboard on real saved games: every page
// fills from the save, the filter and batch modes show and hide what their tags say, a unit edited
// through its fields is saved and read back, and undo takes every edit back to the bytes read.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QDialog>
#include <QMouseEvent>
#include <array>
#include <bit>
#include <filesystem>
#include <map>
#include <set>

#include "app/widgets/file_dialogs.h"
#include "app/widgets/map_view.h"
#include "mapimage/map_source.h"
#include "mapimage/terrain_sheets.h"
#include "core/vorn/decompress_file.h"
#include "core/vorn/pcx.h"
#include "edit/save_document.h"
#include "scenario/prto.h"
#include "scenario/scenario_files.h"
#include "savegame/default_rules.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/saveeditor/save_editor_window.h"
#include "tools/saveeditor/save_names.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/terrain_edit.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using saveeditor::SaveEditorWindow;

// Converts through UTF-16, which QString and fs::path both take without going through a narrow
// code page.
fs::path toPath(const QString& p) {
    return fs::path(p.toStdU16String());
}

// Wraps the tag in semicolons so a search for ";Batch=1;" matches whole items at the start or end
// as well: tag "Batch=1;Filter=0" becomes ";Batch=1;Filter=0;".
QString tagOf(const QWidget* w) {
    return ';' + w->property("tag").toString() + ';';
}

// Fixture for driving the editor window: the sample files, a game folder with default rules, and a
// scripted file dialog whose requests are recorded.
class SaveEditorWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        // Without the sample files every test of this fixture is skipped rather than failed.
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        // The game folder holds the default rules a save without its own falls back on.
        const fs::path game = toPath(path("game"));
        // The game folder gets the default rules file, and all three registry keys point at it.
        fs::create_directories(game);
        fs::copy_file(testdata_ / "rules" / "conquests.biq", game / "conquests.biq");
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, path("game"));
        // The dialog stub records each request and answers from the front of answers. With no
        // answer left it returns nullopt, which acts as a cancelled dialog.
        context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }

    // A writable copy of a sample save.
    QString saveCopy(const std::string& name) {
        // Copies the sample over any earlier copy. The permissions make it writable, since the
        // test data may be read-only.
        const fs::path to = toPath(path(QString::fromStdString(name)));
        fs::copy_file(testdata_ / "saves" / name, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        return QString::fromStdU16String(to.u16string());
    }

    // The window must be exposed and active, or keyboard shortcuts sent to it offscreen do not
    // arrive.
    std::unique_ptr<SaveEditorWindow> openWindow() {
        auto w = std::make_unique<SaveEditorWindow>(context);
        w->resize(1100, 800);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QApplication::setActiveWindow(w.get());
        w->activateWindow();
        return w;
    }

    // The save opened through Ctrl+O.
    std::unique_ptr<SaveEditorWindow> openOn(const std::string& name) {
        auto w = openWindow();
        // The answer is queued before Ctrl+O, so the open dialog returns the fresh copy.
        answers = {saveCopy(name)};
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(w->saveDocument()) << name;
        return w;
    }

    // A save read back from disk the way the editor reads one.
    std::unique_ptr<edit::SaveDocument> readBack(const fs::path& p) {
        // Builds a separate document from the file, with silent diagnostics, the default rules
        // from the test data, and a decompressor for compressed saves, so nothing the window holds
        // is reused.
        SilentDiagnostics quiet;
        ScenarioFiles files(quiet);
        FixedDefaultRules rules(files.GetCachedScenario(testdata_ / "rules" / "conquests.biq"));
        std::string error;
        auto doc = edit::SaveDocument::open(
            p, quiet, &rules,
            [](const fs::path& from, const fs::path& to) {
                SilentDiagnostics q;
                return companion::DecompressFile(from, to, false, q);
            },
            error);
        // A failed read reports the path and the reader's error.
        EXPECT_TRUE(doc) << p << ": " << error;
        return doc;
    }

    template <class T>
    T* child(QWidget* w, const char* name) {
        // Searches all descendants by objectName. A missing control is reported by name; the null
        // returned is not checked here.
        T* c = w->findChild<T*>(name);
        EXPECT_TRUE(c) << name;
        return c;
    }

    // answers is consumed front first by the dialog stub, and requests keeps every dialog asked
    // for, in order.
    fs::path testdata_;
    std::vector<QString> answers;
    std::vector<FileDialogRequest> requests;
};

// After a keyboard open, each page is reached by Ctrl+digit with focus inside it, and each page's
// controls show the values the model holds.
TEST_F(SaveEditorWindowTest, EveryPageFillsFromTheSaveAndIsReachedByKeyboard) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    // Opening took exactly one dialog, an Open.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Open);
    SaveFile& save = w->saveDocument()->model();
    EXPECT_TRUE(w->windowTitle().contains("COTM162.SAV")) << w->windowTitle().toStdString();

    // Ctrl+1 .. Ctrl+7 bring each page to the front, and the keyboard goes into it.
    for (int page = SaveEditorWindow::PageCount - 1; page >= 0; --page) {
        // Qt's digit keys are consecutive, so Key_1 + page gives Ctrl+1 for page 0 up to Ctrl+7
        // for page 6.
        QTest::keyClick(w.get(), Qt::Key(Qt::Key_1 + page), Qt::ControlModifier);
        EXPECT_EQ(w->tabStrip()->currentIndex(), page) << SaveEditorWindow::pageName(page).toStdString();
        QWidget* focus = QApplication::focusWidget();
        // The focused widget must lie inside the page now in front.
        EXPECT_TRUE(focus && w->tabStrip()->widget(page)->isAncestorOf(focus))
            << SaveEditorWindow::pageName(page).toStdString();
    }
    // Ctrl+PageDown walks the strip.
    QTest::keyClick(w.get(), Qt::Key_PageDown, Qt::ControlModifier);
    // The loop ends on page 0, so one Ctrl+PageDown must land on the Cities page.
    EXPECT_EQ(w->tabStrip()->currentIndex(), SaveEditorWindow::CitiesPage);
    // From Cities, one Ctrl+PageUp goes back to the first page and the next wraps round to the
    // last page, History.
    QTest::keyClick(w.get(), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->tabStrip()->currentIndex(), SaveEditorWindow::HistoryPage);

    // Units: one row per unit, the first one's fields.
    QTest::keyClick(w.get(), Qt::Key_1, Qt::ControlModifier);
    auto* units = child<QListWidget>(w.get(), "lstUNITS");
    ASSERT_GT(save.Rest().Units.size(), 0u);
    EXPECT_EQ(units->count(), int(save.Rest().Units.size()));
    // End moves the list to its last row, and the selected unit must follow.
    QTest::keyClick(units, Qt::Key_End);
    const int last = w->selectedUnit();
    ASSERT_EQ(last, int(save.Rest().Units.size()) - 1);
    const SAVE_Unit& unit = save.Unit(last);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtX")->value(), unit.X);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtY")->value(), unit.Y);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtDamage")->value(), unit.Damage);
    // The type list stores each prototype id as item data, so the current data must be the unit's
    // type.
    EXPECT_EQ(child<QComboBox>(w.get(), "lstPRTO")->currentData().toInt(), unit.PrototypeID);
    EXPECT_FALSE(child<QComboBox>(w.get(), "lstPRTO")->currentText().isEmpty());

    // Cities: names as the save has them, the chosen city's fields and citizens.
    auto* cities = child<QListWidget>(w.get(), "lstCITY");
    ASSERT_GT(save.Rest().Cities.size(), 0u);
    EXPECT_EQ(cities->count(), int(save.Rest().Cities.size()));
    w->selectCity(0);
    const SAVE_City& city = save.City(0);
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtCityName")->text().toStdString(), city.Name());
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtShields")->value(), city.Shields());
    EXPECT_EQ(child<QListWidget>(w.get(), "lstCitizen")->count(), city.Citizens.Count());

    // Players: every used slot, the chosen one's treasury and known technologies.
    auto* players = child<QListWidget>(w.get(), "lstLEAD");
    // Counts the player slots 0 to 31 that exist and are used; the player list must show just
    // those.
    int used = 0;
    for (int s = 0; s < 32; ++s) used += save.Player(s) && save.Player(s)->used();
    EXPECT_EQ(players->count(), used);
    w->selectPlayer(1);
    const SAVE_Player& player = *save.Player(1);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtGold")->value(), player.Gold());
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtLEADName")->text().toStdString(), player.Name.StringValue());
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtLEADName")->placeholderText().toStdString(), player.GetName(0));
    EXPECT_FALSE(child<QLineEdit>(w.get(), "txtLEADLeaderName")->placeholderText().isEmpty());
    EXPECT_EQ(child<QComboBox>(w.get(), "lstGOVT")->currentData().toInt(), player.Government);
    auto* techs = child<QListWidget>(w.get(), "lstTECH");
    int known = 0, shown = 0;
    // Technology row t stands for technology t. maskBit(..., 1) reads player 1's bit, the player
    // selected above, so checked rows must equal known technologies.
    for (int t = 0; t < techs->count(); ++t) {
        shown += techs->item(t)->checkState() == Qt::Checked;
        known += SAVE_GAME::maskBit(save.Game().KnownTech[size_t(t)], 1);
    }
    EXPECT_EQ(shown, known);
    // At least one known technology, so the comparison above is not of two zeros.
    EXPECT_GT(known, 0);

    // Diplomacy: the relations of the chosen pair.
    auto* a = child<QComboBox>(w.get(), "lstDiploA");
    auto* b = child<QComboBox>(w.get(), "lstDiploB");
    // The diplomacy page's two player lists carry slot numbers as item data.
    const int pa = a->currentData().toInt(), pb = b->currentData().toInt();
    ASSERT_GE(pa, 0);
    ASSERT_GE(pb, 0);
    EXPECT_EQ(child<QCheckBox>(w.get(), "chkContact")->isChecked(), save.Player(pa)->Contact[size_t(pb)] != 0);
    EXPECT_EQ(child<QCheckBox>(w.get(), "chkWar")->isChecked(), save.Player(pa)->WarStatus[size_t(pb)] != 0);
    EXPECT_EQ(child<QListWidget>(w.get(), "picDiplomacyDeal")->count(),
              save.Player(pa)->Deals[size_t(pb)].NumberOfEntries());

    // Game.
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtYear")->value(), save.Game().GameYear);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtEndTurn")->value(), save.Game().TurnLimit);

    // Map: drawn from the save, with its summary.
    QTest::keyClick(w.get(), Qt::Key_6, Qt::ControlModifier);
    // The map page must hold a map, drawn at the save's width.
    ASSERT_TRUE(w->mapView()->map());
    EXPECT_EQ(w->mapView()->map()->width(), save.Map().Width());
    const QString summary = child<QPlainTextEdit>(w.get(), "txtMapSummary")->toPlainText();
    EXPECT_TRUE(summary.contains(QString::number(save.Map().Width()))) << summary.toStdString();
    // A click on a tile with a city chooses that city.
    const int target = int(save.Rest().Cities.size()) - 1;
    w->selectCity(0);
    // The signal is emitted directly, standing for a click on the map at that city's tile.
    emit w->mapView()->tileSelected(save.City(target).X(), save.City(target).Y());
    EXPECT_EQ(w->selectedCity(), target);

    // History: a line per player of the histograph and the summary text.
    QTest::keyClick(w.get(), Qt::Key_7, Qt::ControlModifier);
    ASSERT_GT(save.Histograph().TurnCount(), 0);
    // Collects the distinct slot numbers 0 to 31 in the histograph's turns; the chart must draw
    // one series per such player.
    std::set<int32_t> inChart;
    for (const auto& turn : save.Histograph().Turns)
        for (int32_t id : turn.LeadID)
            if (id >= 0 && id < 32) inChart.insert(id);
    EXPECT_EQ(w->histographChart()->series().size(), inChart.size());
    EXPECT_TRUE(child<QPlainTextEdit>(w.get(), "txtHistograph")->toPlainText().contains("Average Score"));
    // Power draws other values than score.
    auto* mode = child<QComboBox>(w.get(), "lstHistographMode");
    // The score series are copied, then mode 1 (Power) is chosen, and the first series must now
    // hold other values.
    const auto score = w->histographChart()->series();
    mode->setCurrentIndex(1);
    EXPECT_NE(w->histographChart()->series()[0].values, score[0].values);
}

// Tab from a page's first control must visit its controls in reading order, left to right and top
// to bottom.
TEST_F(SaveEditorWindowTest, TabWalksThePagesControlsInReadingOrder) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    // Shows the page, focuses its first control, then presses Tab steps − 1 times, collecting each
    // focused control's objectName.
    const auto walk = [&](int page, const char* first, size_t steps) {
        w->showPage(page);
        child<QWidget>(w.get(), first)->setFocus();
        QStringList names{QApplication::focusWidget()->objectName()};
        for (size_t i = 1; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    EXPECT_EQ(walk(SaveEditorWindow::UnitsPage, "lstUnitsections", 17).join(' ').toStdString(),
              "lstUnitsections lstUNITS cmdAdd cmdDelete txtX txtY lstUnitOwner lstPRTO lstEXPR txtDamage "
              "txtMovements lstInCity chkUnitSpecialFlag txtAttack txtDefense txtMoves txtBombard");
    EXPECT_EQ(walk(SaveEditorWindow::CitiesPage, "lstCITY", 11).join(' ').toStdString(),
              "lstCITY cmdCityDelete txtCityName cmdRename lstCityOwner txtCITYX txtCITYY txtFounded txtFood "
              "txtShields txtPollution");
    EXPECT_EQ(walk(SaveEditorWindow::DiplomacyPage, "lstDiploA", 8).join(' ').toStdString(),
              "lstDiploA lstDiploB chkContact chkEmbassy chkSpy chkWar txtRefuseContact txtWW");
    EXPECT_EQ(walk(SaveEditorWindow::MapPage, "lstMapPlayer", 4).join(' ').toStdString(),
              "lstMapPlayer picMap txtMapSummary lstCombineWith");
}

// Every control carrying a tag obeys its Batch and Filter items: 1 shows it only in that mode, -1
// hides it in that mode, 0 disables it in that mode. Leaving a mode restores each control's
// earlier state.
TEST_F(SaveEditorWindowTest, FilterAndBatchModesApplyEveryControlsTag) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    std::map<QWidget*, bool> hidden, enabled;
    std::vector<QWidget*> tagged;
    // The hidden and enabled state of every tagged control is recorded before either mode, to
    // compare after leaving it.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->property("tag").isValid()) {
            tagged.push_back(c);
            hidden[c] = c->isHidden();
            enabled[c] = c->isEnabled();
        }
    ASSERT_FALSE(tagged.empty());
    const auto has = [](QWidget* c, const char* item) { return tagOf(c).contains(QLatin1String(item)); };
    int batchOnly = 0, outsideBatch = 0;
    for (QWidget* c : tagged) {
        // Outside both modes: nothing shown only in a mode.
        if (has(c, ";Batch=1;") || has(c, ";Filter=1;")) {
            EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
        }
        batchOnly += has(c, ";Batch=1;");
        outsideBatch += has(c, ";Batch=-1;");
    }
    // Both kinds must occur, so the batch checks below test something.
    EXPECT_GT(batchOnly, 0);
    EXPECT_GT(outsideBatch, 0);

    // Ctrl+B: batch mode.
    QTest::keyClick(w.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(w->batchMode());
    for (QWidget* c : tagged) {
        const std::string name = c->objectName().toStdString();
        // In batch mode, Batch=-1 hides the control, Batch=1 shows it, and Batch=0 disables it.
        if (has(c, ";Batch=-1;")) {
            EXPECT_TRUE(c->isHidden()) << name;
        }
        if (has(c, ";Batch=1;")) {
            EXPECT_FALSE(c->isHidden()) << name;
        }
        if (has(c, ";Batch=0;")) {
            EXPECT_FALSE(c->isEnabled()) << name;
        }
    }
    // Batch mode works on units only, so the Cities tab is disabled.
    EXPECT_FALSE(w->tabStrip()->isTabEnabled(SaveEditorWindow::CitiesPage));
    // Closing the batch page gives every control back its state.
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdBatchCancel"), Qt::LeftButton);
    EXPECT_FALSE(w->batchMode());
    for (QWidget* c : tagged) {
        EXPECT_EQ(c->isHidden(), hidden[c]) << c->objectName().toStdString();
        EXPECT_EQ(c->isEnabled(), enabled[c]) << c->objectName().toStdString();
    }

    // Ctrl+F: filter mode, left by applying the filter.
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->filterMode());
    for (QWidget* c : tagged) {
        const std::string name = c->objectName().toStdString();
        if (has(c, ";Filter=-1;")) {
            EXPECT_TRUE(c->isHidden()) << name;
        }
        if (has(c, ";Filter=1;")) {
            EXPECT_FALSE(c->isHidden()) << name;
        }
        if (has(c, ";Filter=0;")) {
            EXPECT_FALSE(c->isEnabled()) << name;
        }
    }
    // Applying the filter leaves filter mode. Only the hidden states are compared afterwards.
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);
    EXPECT_FALSE(w->filterMode());
    for (QWidget* c : tagged) EXPECT_EQ(c->isHidden(), hidden[c]) << c->objectName().toStdString();
    // Only the page in front is shown: the modes leave the strip's pages alone.
    for (int page = 0; page < SaveEditorWindow::PageCount; ++page)
        EXPECT_EQ(w->tabStrip()->widget(page)->isVisible(), page == w->tabStrip()->currentIndex()) << page;
}

// The part tagged for the save's own PRTO rules shows only when the save carries them. The unit
// type list still fills from the default rules.
TEST_F(SaveEditorWindowTest, PartsTiedToTheSavesOwnUnitRulesShowOnlyWithThem) {
    // COTM162 carries its own rules, unc-test.sav only VER# and GAME.
    for (const auto& [name, own] : {std::pair{"COTM162.SAV", true}, std::pair{"unc-test.sav", false}}) {
        auto w = openOn(name);
        ASSERT_TRUE(w->saveDocument()) << name;
        auto* type = child<QGroupBox>(w.get(), "fraPRTO");
        // The group box's tag must name its dependency, so its visibility is bound to the rules
        // and not fixed.
        EXPECT_TRUE(tagOf(type).contains(";BIC::PRTO=EMBEDED;"));
        // It is hidden exactly when the save lacks its own rules.
        EXPECT_EQ(type->isHidden(), !own) << name;
        // The unit page itself fills from the default rules either way.
        EXPECT_FALSE(child<QComboBox>(w.get(), "lstPRTO")->currentText().isEmpty()) << name;
        // Leaving batch mode keeps the part hidden when the rules are not there.
        w->setBatchMode(true);
        w->setBatchMode(false);
        EXPECT_EQ(type->isHidden(), !own) << name;
    }
}

// The type fields show the unit type's values from the save's own rules, and an edit there changes
// that rule record, as one undo step.
TEST_F(SaveEditorWindowTest, TheUnitTypesValuesAreThoseOfTheSavesOwnRules) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    // The save's own PRTO section; the cast yields null when there is none, and the assertion
    // stops the test.
    const auto* prto = dynamic_cast<const BIC_Prototype*>(doc.model().BICRules().section(SectionId::PRTO));
    ASSERT_TRUE(prto);
    // A unit whose type attacks, defends and moves.
    int u = -1;
    // The first unit whose type attacks, defends and moves, so every field checked holds a nonzero
    // value.
    for (size_t i = 0; i < doc.model().Rest().Units.size() && u < 0; ++i) {
        const auto& type = prto->Item(doc.model().Unit(int(i)).PrototypeID);
        if (type.attack > 0 && type.Defense > 0 && type.moves > 0) u = int(i);
    }
    ASSERT_GE(u, 0);
    w->selectUnit(u);
    const int32_t id = doc.model().Unit(u).PrototypeID;
    const auto& type = prto->Item(id);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtAttack")->value(), type.attack);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtDefense")->value(), type.Defense);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtMoves")->value(), type.moves);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtBombard")->value(), type.BombardStrenght);
    const int32_t attack = type.attack;
    auto* txtAttack = child<QSpinBox>(w.get(), "txtAttack");
    txtAttack->setFocus();
    // Up raises attack by one step, and Tab leaves the field.
    QTest::keyClick(txtAttack, Qt::Key_Up);
    QTest::keyClick(txtAttack, Qt::Key_Tab);
    // The rule record itself changed, so every unit of this type shares the new attack.
    EXPECT_EQ(prto->Item(id).attack, attack + 1);
    EXPECT_EQ(doc.undoStack().count(), 1u);
    // Ctrl+Z restores the record, and the field shows the restored value.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(prto->Item(id).attack, attack);
    EXPECT_EQ(txtAttack->value(), attack);
}

// Damage typed and left, Y stepped by its arrow, an invalid Y refused: saved, read back with the
// changes, then undone to the bytes read.
TEST_F(SaveEditorWindowTest, AUnitEditedThroughItsFieldsIsSavedReadBackAndUndone) {
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    const std::vector<uint8_t> original = doc.bytes();
    SaveFile& save = doc.model();
    // A unit from the middle of the list, not the first or last.
    const int u = int(save.Rest().Units.size()) / 2;
    w->selectUnit(u);
    ASSERT_EQ(w->selectedUnit(), u);
    const int32_t x = save.Unit(u).X, y = save.Unit(u).Y, id = save.Unit(u).ID;
    const int32_t damage = save.Unit(u).Damage;

    // Damage typed in and left with Tab: one edit.
    auto* txtDamage = child<QSpinBox>(w.get(), "txtDamage");
    txtDamage->setFocus();
    txtDamage->selectAll();
    // The new damage always differs from the old: 2, unless it already is 2, then 1.
    const int newDamage = damage == 2 ? 1 : 2;
    QTest::keyClicks(txtDamage, QString::number(newDamage));
    EXPECT_EQ(doc.undoStack().count(), 0u) << "nothing is committed while typing";
    QTest::keyClick(txtDamage, Qt::Key_Tab);
    EXPECT_EQ(save.Unit(u).Damage, newDamage);
    EXPECT_EQ(doc.undoStack().count(), 1u);
    EXPECT_TRUE(doc.isDirty());

    // The up-down buttons commit at once, one edit each; Y steps to the next tile of the column
    // (x + y stays even).
    auto* txtY = child<QSpinBox>(w.get(), "txtY");
    txtY->setFocus();
    // Y moves by two, so x + y stays even. It moves up unless that would leave the map: with
    // height 80 and y 78, the step is -2.
    const int step = y + 2 < save.Map().Height() ? 2 : -2;
    // One arrow press moves Y by the whole step of two.
    QTest::keyClick(txtY, step > 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(save.Unit(u).Y, y + step);
    EXPECT_EQ(save.Unit(u).X, x);
    EXPECT_EQ(doc.undoStack().count(), 2u);
    // Leaving the field after a step adds nothing.
    QTest::keyClick(txtY, Qt::Key_Tab);
    EXPECT_EQ(doc.undoStack().count(), 2u);
    // A position that is no tile is refused and the field shows the unit's again.
    txtY->setFocus();
    txtY->selectAll();
    // y + step + 1 makes x + y odd, which is no tile.
    QTest::keyClicks(txtY, QString::number(y + step + 1));
    QTest::keyClick(txtY, Qt::Key_Tab);
    // The refused value leaves the model as it was and the field showing it, with no undo entry.
    EXPECT_EQ(save.Unit(u).Y, y + step);
    EXPECT_EQ(txtY->value(), y + step);
    EXPECT_EQ(doc.undoStack().count(), 2u);
    // The refusal is the only message shown so far.
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);

    // Save As writes a file that reads back with the change.
    const QString target = path("edited.sav");
    answers = {target};
    // Ctrl+Shift+S is Save As. The stub answers with the target path, and success shows only in
    // the status bar.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(w->statusBar()->currentMessage(), "Saved edited.sav") << "the save was not written";
    EXPECT_FALSE(diag.findPopup(popup::kDone)) << "no box for what went well";
    EXPECT_FALSE(doc.isDirty());
    auto back = readBack(toPath(target));
    ASSERT_TRUE(back);
    const SAVE_Unit* found = nullptr;
    // The unit is found in the file read back by its ID.
    for (const SAVE_Unit& unit : back->model().Rest().Units)
        if (unit.ID == id) found = &unit;
    ASSERT_TRUE(found) << "unit " << id << " is gone";
    EXPECT_EQ(found->Damage, newDamage);
    EXPECT_EQ(found->Y, y + step);
    EXPECT_EQ(found->X, x);

    // Undo of everything (the fog of war recalculated on saving too) gives back the bytes read.
    while (doc.undoStack().canUndo()) QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(save.Unit(u).Damage, damage);
    EXPECT_EQ(txtDamage->value(), damage) << "the field shows the value again";
    // Every undo together restores the exact bytes read.
    EXPECT_TRUE(doc.bytes() == original);
}

// Each choice in the filter lists (owner, type, experience, city owner, production) must list
// exactly the units and cities a plain count selects.
TEST_F(SaveEditorWindowTest, TheFilterSelectsTheUnitsAndCitiesACountMadeHereSelects) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    const SaveFile& save = w->saveDocument()->model();
    const auto& units = save.Rest().Units;
    const auto& cities = save.Rest().Cities;
    // Values the save has: the first unit's owner, type and experience, another unit type, the first
    // city's owner and production.
    const SAVE_Unit& u0 = units.front();
    // otherType ends as the last unit type that differs from unit 0's. The assertion fails if
    // every unit shares one type.
    int32_t otherType = u0.PrototypeID;
    for (const SAVE_Unit& u : units)
        if (u.PrototypeID != u0.PrototypeID) otherType = u.PrototypeID;
    ASSERT_NE(otherType, u0.PrototypeID);
    const SAVE_City& c0 = cities.front();
    // The production list's item data packs type and id as BuildType × 65536 + BuildID: type 2, id
    // 6 gives 131078.
    const int production = c0.BuildType() * (1 << 16) + c0.BuildID();

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<int>>> chosen;  // list, values (more than one: a set)
        std::function<bool(const SAVE_Unit&)> unit;
        std::function<bool(const SAVE_City&)> city;
    };
    // Keys name the filter lists: LEAD is the unit owner, PRTO the unit type, EXPR the experience,
    // LEAD1 the city owner, and PROD the city production.
    const Case cases[] = {
        {"nothing chosen", {}, [](const SAVE_Unit&) { return true; }, [](const SAVE_City&) { return true; }},
        {"one owner", {{"LEAD", {u0.OwnerID}}}, [&](const SAVE_Unit& u) { return u.OwnerID == u0.OwnerID; },
         [](const SAVE_City&) { return true; }},
        {"two unit types",
         {{"PRTO", {u0.PrototypeID, otherType}}},
         [&](const SAVE_Unit& u) { return u.PrototypeID == u0.PrototypeID || u.PrototypeID == otherType; },
         [](const SAVE_City&) { return true; }},
        {"owner and experience",
         {{"LEAD", {u0.OwnerID}}, {"EXPR", {u0.ExperienceID}}},
         [&](const SAVE_Unit& u) { return u.OwnerID == u0.OwnerID && u.ExperienceID == u0.ExperienceID; },
         [](const SAVE_City&) { return true; }},
        {"city owner", {{"LEAD1", {c0.Owner()}}}, [](const SAVE_Unit&) { return true; },
         [&](const SAVE_City& c) { return c.Owner() == c0.Owner(); }},
        {"production", {{"PROD", {production}}}, [](const SAVE_Unit&) { return true; },
         [&](const SAVE_City& c) { return c.BuildType() == c0.BuildType() && c.BuildID() == c0.BuildID(); }},
    };
    for (const Case& c : cases) {
        // Each case enters filter mode afresh.
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(w->filterMode()) << c.what;
        // Each list goes back to a single choice on row 0, the row every list starts on, so an
        // earlier case's choices do not carry over.
        for (const char* key : {"LEAD", "RACE", "PRTO", "EXPR", "LEAD1", "PROD", "QUEUE"}) {
            const QString k = QString::fromLatin1(key);
            child<QCheckBox>(w.get(), qPrintable("chkFilter" + k))->setChecked(false);
            child<QListWidget>(w.get(), qPrintable("lstFilter" + k))->setCurrentRow(0);
        }
        for (const auto& [key, values] : c.chosen) {
            const QString k = QString::fromLatin1(key);
            // The check box allows several rows to be chosen, needed only when a case names more
            // than one value.
            if (values.size() > 1) child<QCheckBox>(w.get(), qPrintable("chkFilter" + k))->setChecked(true);
            auto* list = child<QListWidget>(w.get(), qPrintable("lstFilter" + k));
            list->clearSelection();
            // Selects the rows whose item data is among the case's values.
            for (int r = 0; r < list->count(); ++r)
                if (std::count(values.begin(), values.end(), list->item(r)->data(Qt::UserRole).toInt()))
                    list->item(r)->setSelected(true);
            // Every value must have been found in the list, or the case would test a different
            // filter.
            ASSERT_EQ(list->selectedItems().size(), qsizetype(values.size())) << c.what << " " << key;
        }
        QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);
        const auto unitCount = std::count_if(units.begin(), units.end(), c.unit);
        const auto cityCount = std::count_if(cities.begin(), cities.end(), c.city);
        // A case must leave out at least one unit or city. Example: 100 units and 20 cities give a
        // bound of 120, or 121 for the case with nothing chosen, which may select everything.
        EXPECT_LT(unitCount + cityCount, qsizetype(units.size() + cities.size()) + (c.chosen.empty() ? 1 : 0))
            << c.what << ": a case that selects everything proves nothing";
        EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), unitCount) << c.what;
        EXPECT_EQ(child<QListWidget>(w.get(), "lstCITY")->count(), cityCount) << c.what;
    }
    // Without the filter in use every unit and city is listed again.
    QTest::keyClick(w.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(w->filterInUse());
    EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), int(units.size()));
    EXPECT_EQ(child<QListWidget>(w.get(), "lstCITY")->count(), int(cities.size()));
}

// The filter on one owner, then a batch damage change: Cancel changes nothing, Yes changes exactly
// those units as one undo step, a batch X that leaves some units off their tiles is refused, and
// batch delete removes them all.
TEST_F(SaveEditorWindowTest, BatchMovesExactlyTheFilteredUnits) {
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    SaveFile& save = doc.model();
    // The owner with the most units, counted here.
    std::map<int32_t, int> perOwner;
    for (const SAVE_Unit& unit : save.Rest().Units) ++perOwner[unit.OwnerID];
    const auto owner = std::max_element(perOwner.begin(), perOwner.end(),
                                        [](auto& l, auto& r) { return l.second < r.second; })->first;
    const std::vector<SAVE_Unit> before = save.Rest().Units;

    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    auto* owners = child<QListWidget>(w.get(), "lstFilterLEAD");
    // Making the owner's row current replaces the single choice on row 0.
    for (int r = 0; r < owners->count(); ++r)
        if (owners->item(r)->data(Qt::UserRole).toInt() == owner) owners->setCurrentRow(r);
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);
    EXPECT_TRUE(w->filterInUse());
    EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), perOwner[owner]);

    QTest::keyClick(w.get(), Qt::Key_B, Qt::ControlModifier);
    auto* damage = child<QLineEdit>(w.get(), "txtBatchDamage");
    // The batch fields are line edits, so an empty field means "unchanged".
    QTest::keyClicks(damage, "3");
    // The confirmation question takes its answer from this queue; Cancel must leave every unit as
    // it was.
    diag.answers = {Answer::Cancel};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdDoBatchChange"), Qt::LeftButton);
    EXPECT_TRUE(save.Rest().Units == before) << "cancelled";
    diag.answers = {Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdDoBatchChange"), Qt::LeftButton);
    ASSERT_EQ(save.Rest().Units.size(), before.size());
    // Only the owner's units change, and only their Damage.
    for (size_t i = 0; i < before.size(); ++i) {
        SAVE_Unit expected = before[i];
        if (expected.OwnerID == owner) expected.Damage = 3;
        EXPECT_TRUE(save.Rest().Units[i] == expected) << "unit " << i;
    }
    EXPECT_EQ(doc.undoStack().count(), 1u);
    // The question says how many units the change reaches, the status bar how many it changed.
    const auto lastQuestion = [&] {
        for (auto e = diag.entries.rbegin(); e != diag.entries.rend(); ++e)
            if (e->kind == RecordingDiagnostics::Entry::Question) return *e;
        return RecordingDiagnostics::Entry{};
    };
    EXPECT_EQ(lastQuestion().number, popup::kBatchConfirm);
    // The confirmation names how many units the change will reach.
    EXPECT_EQ(lastQuestion().args, std::vector<std::string>{std::to_string(perOwner[owner])});
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("Changed %1 units.").arg(perOwner[owner]));

    // One X for units on rows of both kinds puts some of them off the tiles: refused, nothing moves.
    damage->clear();
    // Records the row parities of the owner's units. With both present, one X makes x + y odd for
    // some unit: X 4 on row 3 gives 7.
    std::set<int> rows;
    for (const SAVE_Unit& unit : before)
        if (unit.OwnerID == owner) rows.insert(unit.Y % 2);
    // The check runs only when the owner has units on both kinds of row.
    if (rows.size() == 2) {
        QTest::keyClicks(child<QLineEdit>(w.get(), "txtBatchX"), "4");
        diag.answers = {Answer::Yes};
        const int messages = diag.count(RecordingDiagnostics::Entry::Message);
        QTest::mouseClick(child<QPushButton>(w.get(), "cmdDoBatchChange"), Qt::LeftButton);
        // The refusal leaves one undo entry and adds one message.
        EXPECT_EQ(doc.undoStack().count(), 1u);
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), messages + 1);
        child<QLineEdit>(w.get(), "txtBatchX")->clear();
    }

    // Batch delete takes exactly those units.
    diag.answers = {Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdBatchDelete"), Qt::LeftButton);
    EXPECT_EQ(save.Rest().Units.size(), before.size() - size_t(perOwner[owner]));
    EXPECT_EQ(lastQuestion().args, std::vector<std::string>{std::to_string(perOwner[owner])});
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("Deleted %1 units.").arg(perOwner[owner]));
    for (const SAVE_Unit& unit : save.Rest().Units) EXPECT_NE(unit.OwnerID, owner);
    // The filter still selects that owner, who now has no units.
    EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), 0);
}

// A tri-state box goes from greyed to ticked to unticked, one click each.
void clickFlag(QWidget* w, const char* prefix, int bit, int clicks) {
    auto* box = w->findChild<QCheckBox*>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(bit));
    ASSERT_TRUE(box) << prefix << bit;
    ASSERT_EQ(box->checkState(), Qt::PartiallyChecked) << "a flag box starts greyed";
    // Clicks at x 4, on the box's indicator at its left, not on its text.
    for (int i = 0; i < clicks; ++i) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    ASSERT_EQ(box->checkState(), clicks == 1 ? Qt::Checked : Qt::Unchecked);
}

// Flag boxes in batch mode set, clear or leave single bits, bit 31 included, and the carrier list
// loads the filtered units onto a unit of another owner; then "on no unit" unloads them.
TEST_F(SaveEditorWindowTest, BatchFlagBoxesSetClearOrLeaveTheirBitAndTheCarrierListLoadsTheUnits) {
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    SaveFile& save = doc.model();
    const std::vector<SAVE_Unit> before = save.Rest().Units;
    std::map<int32_t, int> perOwner;
    for (const SAVE_Unit& unit : before) ++perOwner[unit.OwnerID];
    // At least two owners are needed, since the carrier must belong to another owner.
    ASSERT_GE(perOwner.size(), 2u);
    // The owner is the lowest owner number. The carrier ends as the last unit of any other owner.
    const int32_t owner = perOwner.begin()->first;
    int32_t carrier = -1;
    for (const SAVE_Unit& unit : before)
        if (unit.OwnerID != owner) carrier = unit.ID;
    // A bit some unit has (to clear) and one some unit lacks (to set), the top bit of the Long among them.
    uint32_t any = 0, all = ~0u;
    for (const SAVE_Unit& unit : before) {
        any |= uint32_t(unit.Flags1);
        all &= uint32_t(unit.Flags1);
    }
    ASSERT_NE(any, 0u);
    // Example: Flags1 values 0x20 and 0xA0 give any 0xA0, so clearBit 5; all is 0x20, so ~all's
    // lowest bit is 0 and setBit is 0.
    const int clearBit = std::countr_zero(any);
    const int setBit = all == ~0u ? -1 : std::countr_zero(~all);
    ASSERT_GE(setBit, 0);
    ASSERT_NE(setBit, clearBit);
    // Bit 31 is the sign bit of the signed field, so it is set as a case of its own.
    const int topBit = 31;

    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    auto* owners = child<QListWidget>(w.get(), "lstFilterLEAD");
    for (int r = 0; r < owners->count(); ++r)
        if (owners->item(r)->data(Qt::UserRole).toInt() == owner) owners->setCurrentRow(r);
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);

    QTest::keyClick(w.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(w->batchMode());
    ASSERT_TRUE(child<QCheckBox>(w.get(), "chkBatchFlag0")->isVisible());
    clickFlag(w.get(), "chkBatchFlag", setBit, 1);
    clickFlag(w.get(), "chkBatchFlag", topBit, 1);
    // Two clicks leave the box unticked, which clears the bit.
    clickFlag(w.get(), "chkBatchFlag", clearBit, 2);
    auto* loaded = child<QComboBox>(w.get(), "lstBatchLoaded");
    const int carrierRow = loaded->findData(carrier);
    // The carrier's row must lie past the list's first two rows.
    ASSERT_GT(carrierRow, 1) << "every unit can be chosen as the carrier";
    loaded->setCurrentIndex(carrierRow);
    diag.answers = {Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdDoBatchChange"), Qt::LeftButton);
    ASSERT_EQ(save.Rest().Units.size(), before.size());
    // Unsigned masks keep 1u << 31 well defined, and the result is cast back to the signed field.
    const uint32_t set = (1u << setBit) | (1u << topBit), cleared = 1u << clearBit;
    for (size_t i = 0; i < before.size(); ++i) {
        SAVE_Unit expected = before[i];
        if (expected.OwnerID == owner) {
            expected.Flags1 = int32_t((uint32_t(expected.Flags1) | set) & ~cleared);
            expected.LoadedOnUnit = carrier;
        }
        EXPECT_TRUE(save.Rest().Units[i] == expected) << "unit " << i;
    }
    EXPECT_EQ(doc.undoStack().count(), 1u);

    // "On no unit" takes them off again; the flag boxes back to greyed leave every bit.
    for (QCheckBox* box : w->findChildren<QCheckBox*>(QRegularExpression("^chkBatchFlag\\d+$")))
        box->setCheckState(Qt::PartiallyChecked);
    const std::vector<SAVE_Unit> loadedUnits = save.Rest().Units;
    // Data -1 is the "on no unit" entry.
    loaded->setCurrentIndex(loaded->findData(-1));
    diag.answers = {Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdDoBatchChange"), Qt::LeftButton);
    for (size_t i = 0; i < before.size(); ++i) {
        SAVE_Unit expected = loadedUnits[i];
        if (expected.OwnerID == owner) expected.LoadedOnUnit = -1;
        EXPECT_TRUE(save.Rest().Units[i] == expected) << "unit " << i;
    }
    // Each confirmed batch is one undo entry: two in all.
    EXPECT_EQ(doc.undoStack().count(), 2u);
}

// The text boxes for X, Y, damage and moves used (one number or a set), the flag boxes and the
// carrier list select the units a plain count selects; text that is no number is named and changes
// nothing.
TEST_F(SaveEditorWindowTest, TheFiltersNumbersCarriersAndFlagsSelectTheUnitsTheySay) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    auto& units = w->saveDocument()->model().Rest().Units;
    ASSERT_GE(units.size(), 8u);
    // A small fixture in the save: two damaged units, one with moves used, bit 5 of Flags1 on one unit
    // only, two units on board a third.
    for (SAVE_Unit& u : units) {
        u.Damage = 0;
        u.movesused = 0;
        u.Flags1 &= ~(1 << 5);
        u.LoadedOnUnit = -1;
    }
    units[1].Damage = 2;
    units[2].Damage = 3;
    units[3].movesused = 7;
    units[4].Flags1 |= 1 << 5;
    // Unit 7 carries units 5 and 6 and is the only carrier, so the carrier list holds three rows.
    const int32_t carrier = units[7].ID;
    units[5].LoadedOnUnit = carrier;
    units[6].LoadedOnUnit = carrier;
    const SAVE_Unit u0 = units[0];
    // otherX ends as the last X that differs from unit 0's.
    int32_t otherX = u0.X;
    for (const SAVE_Unit& u : units)
        if (u.X != u0.X) otherX = u.X;
    ASSERT_NE(otherX, u0.X);

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QString>> typed;  // box, text
        std::vector<std::pair<int, int>> flags;              // bit, clicks
        std::vector<int> carriers;
        std::function<bool(const SAVE_Unit&)> unit;
    };
    const QString x0 = QString::number(u0.X);
    // Number sets may be separated by commas or spaces, with spaces around.
    const Case cases[] = {
        {"one x", {{"txtFilterX", x0}}, {}, {}, [&](const SAVE_Unit& u) { return u.X == u0.X; }},
        {"a set of x",
         {{"txtFilterX", QStringLiteral(" %1,%2 ").arg(u0.X).arg(otherX)}},
         {},
         {},
         [&](const SAVE_Unit& u) { return u.X == u0.X || u.X == otherX; }},
        {"x and y",
         {{"txtFilterX", x0}, {"txtFilterY", QString::number(u0.Y)}},
         {},
         {},
         [&](const SAVE_Unit& u) { return u.X == u0.X && u.Y == u0.Y; }},
        {"damage", {{"txtFilterDamage", "2"}}, {}, {}, [](const SAVE_Unit& u) { return u.Damage == 2; }},
        {"a set of damage",
         {{"txtFilterDamage", "3 2"}},
         {},
         {},
         [](const SAVE_Unit& u) { return u.Damage >= 2; }},
        {"moves used",
         {{"txtFilterMovesUsed", "7"}},
         {},
         {},
         [](const SAVE_Unit& u) { return u.movesused == 7; }},
        {"flag ticked", {}, {{5, 1}}, {}, [](const SAVE_Unit& u) { return (u.Flags1 & (1 << 5)) != 0; }},
        {"flag unticked", {}, {{5, 2}}, {}, [](const SAVE_Unit& u) { return (u.Flags1 & (1 << 5)) == 0; }},
        {"on board", {}, {}, {carrier}, [&](const SAVE_Unit& u) { return u.LoadedOnUnit == carrier; }},
        {"on no unit", {}, {}, {-1}, [](const SAVE_Unit& u) { return u.LoadedOnUnit == -1; }},
        {"on board or on no unit but damaged",
         {{"txtFilterDamage", "2,3"}},
         {},
         {carrier, -1},
         [](const SAVE_Unit& u) { return u.Damage >= 2; }},
    };
    for (const Case& c : cases) {
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(w->filterMode()) << c.what;
        // Each case clears the text boxes and greys the flag boxes, so only its own choices count.
        for (const char* box : {"txtFilterX", "txtFilterY", "txtFilterDamage", "txtFilterMovesUsed"})
            child<QLineEdit>(w.get(), box)->clear();
        for (QCheckBox* box : w->findChildren<QCheckBox*>(QRegularExpression("^chkFilterFlag\\d+$")))
            box->setCheckState(Qt::PartiallyChecked);
        auto* carriers = child<QListWidget>(w.get(), "lstFilterUNITS");
        // Several carriers can be chosen only when the case names more than one.
        child<QCheckBox>(w.get(), "chkFilterUNITS")->setChecked(c.carriers.size() > 1);
        carriers->clearSelection();
        // Row 0 is the carrier list's default choice.
        carriers->setCurrentRow(0);
        ASSERT_EQ(carriers->count(), 3) << "any, on no unit and the one carrier";
        // For a case that names carriers, row 0 is unselected, so only the named rows count.
        if (!c.carriers.empty()) carriers->clearSelection();
        for (int r = 0; r < carriers->count(); ++r)
            if (std::count(c.carriers.begin(), c.carriers.end(),
                           carriers->item(r)->data(Qt::UserRole).toInt()))
                carriers->item(r)->setSelected(true);
        for (const auto& [box, text] : c.typed) QTest::keyClicks(child<QLineEdit>(w.get(), box), text);
        for (const auto& [bit, clicks] : c.flags) clickFlag(w.get(), "chkFilterFlag", bit, clicks);
        QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);
        // Valid input leaves filter mode on applying.
        ASSERT_FALSE(w->filterMode()) << c.what;
        const auto count = std::count_if(units.begin(), units.end(), c.unit);
        // Each case selects some units but not all.
        EXPECT_GT(count, 0) << c.what;
        EXPECT_LT(count, qsizetype(units.size()))
            << c.what << ": a case that selects everything proves nothing";
        EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), count) << c.what;
    }

    // A number that is none is named, and the filter stays as it was.
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    const int listed = child<QListWidget>(w.get(), "lstUNITS")->count();
    const int messages = diag.count(RecordingDiagnostics::Entry::Message);
    // "3x" is no number. Applying must keep filter mode, show one message quoting the text, and
    // leave the list as it was.
    QTest::keyClicks(child<QLineEdit>(w.get(), "txtFilterMovesUsed"), "3x");
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);
    EXPECT_TRUE(w->filterMode());
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), messages + 1);
    EXPECT_NE(diag.entries.back().text.find("\"3x\""), std::string::npos) << diag.entries.back().text;
    EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), listed);
}

// Spin boxes and line fields take typed text and commit when left.
void typeInto(QWidget* field, const QString& text) {
    // Selects everything first, so the typed text replaces the value, and Tab leaves the field to
    // commit it.
    field->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// Enter commits the field being edited; a value typed and not committed is not lost when another
// record is chosen, by mouse or from the keyboard.
TEST_F(SaveEditorWindowTest, EnterCommitsAndChoosingAnotherRecordKeepsWhatWasTyped) {
    // Enter commits without leaving the field; a value typed and not committed is written to the
    // unit it was typed for when another unit is chosen by mouse or by program.
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    SaveFile& save = w->saveDocument()->model();
    auto* units = child<QListWidget>(w.get(), "lstUNITS");
    auto* damage = child<QSpinBox>(w.get(), "txtDamage");
    ASSERT_GT(units->count(), 3);

    units->setCurrentRow(0);
    const int first = w->selectedUnit();
    damage->setFocus();
    damage->selectAll();
    QTest::keyClicks(damage, "2");
    // Return commits the typed value, and the selection stays.
    QTest::keyClick(damage, Qt::Key_Return);
    EXPECT_EQ(save.Unit(first).Damage, 2) << "Enter";
    EXPECT_EQ(w->selectedUnit(), first);

    // Typed, then another unit clicked in the list.
    damage->setFocus();
    damage->selectAll();
    QTest::keyClicks(damage, "1");
    const QRect row = units->visualItemRect(units->item(2));
    // A click on row 2 commits the pending "1" to the first unit before the selection moves.
    QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(save.Unit(first).Damage, 1) << "clicked away";
    // List rows carry unit indices as item data.
    EXPECT_EQ(w->selectedUnit(), units->item(2)->data(Qt::UserRole).toInt());

    // Typed, then another unit chosen through the program (the map, a search).
    const int second = w->selectedUnit();
    damage->setFocus();
    damage->selectAll();
    QTest::keyClicks(damage, "3");
    // Selecting through the program commits the pending "3" to the previous unit as well.
    w->selectUnit(units->item(3)->data(Qt::UserRole).toInt());
    EXPECT_EQ(save.Unit(second).Damage, 3) << "chosen elsewhere";
    // The field now shows the newly chosen unit's damage.
    EXPECT_EQ(damage->value(), save.Unit(w->selectedUnit()).Damage);
}

// Each edit below must add one undo step, change the bytes, name its record in the Undo text where
// given, undo to the bytes before and redo to those after; in the end everything is back to the
// bytes read.
TEST_F(SaveEditorWindowTest, EachPagesEditIsOneUndoableChangeOfTheSave) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    SaveFile& save = doc.model();
    const std::vector<uint8_t> original = doc.bytes();
    const size_t units = save.Rest().Units.size(), cities = save.Rest().Cities.size();
    QWidget* win = w.get();
    // chooseOther moves a combo box one entry down, or up when it is on the last entry, so another
    // value is always chosen.
    const auto click = [&](const char* name) { QTest::mouseClick(child<QPushButton>(win, name), Qt::LeftButton); };
    const auto chooseOther = [&](const char* name) {
        auto* box = child<QComboBox>(win, name);
        box->setFocus();
        QTest::keyClick(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
    };
    // The pair of players of the diplomacy page.
    int pa = -1, pb = -1;
    // Slot 3's deals towards slot 1 hold a gold-per-turn trade: the deal edits choose it.
    const auto dealPair = [&](int a, int b) {
        // Chooses the pair by the slot numbers in the combos' item data.
        auto* la = child<QComboBox>(win, "lstDiploA");
        auto* lb = child<QComboBox>(win, "lstDiploB");
        la->setCurrentIndex(la->findData(a));
        lb->setCurrentIndex(lb->findData(b));
    };
    int dealRow = -1;
    std::vector<SAVE_Player_Diplomacy_Entry> dealsBefore;
    // Finds the first entry of the given kind in slot 3's deals towards slot 1 and selects its
    // row. ASSERT_GE leaves only the lambda, so the edit then goes on.
    const auto selectDealOfKind = [&](int32_t kind) {
        const auto& entries = save.Player(3)->Deals[1].Entries;
        dealRow = -1;
        for (size_t e = 0; e < entries.size() && dealRow < 0; ++e)
            if (entries[e].EntryType == kind) dealRow = int(e);
        ASSERT_GE(dealRow, 0);
        child<QListWidget>(win, "picDiplomacyDeal")->setCurrentRow(dealRow);
    };

    // done checks the model after the edit, changes is false for edits that may leave the bytes
    // alone, and undo returns the expected text after "&Undo ".
    struct Edit {
        const char* what;
        int page;
        std::function<void()> act;
        std::function<bool()> done;
        bool changes = true;  // the save's bytes change
        // The Edit menu's undo text, which names the record changed by its name.
        std::function<QString()> undo = {};
    };
    const auto playerName = [&](int slot) { return QString::fromStdString(save.Player(slot)->GetName(0)); };
    // A city with a building, and the row of the first building it has; the technology row that
    // player 1 does not know.
    int builder = -1;
    // What the building and technology rows chose: the page fills its lists again after an edit.
    int chosen = -1;
    QString chosenName;
    // builder is the first city with any building built.
    for (size_t c = 0; c < cities && builder < 0; ++c)
        for (int b = 0; b < save.City(int(c)).BuildingInformation.Count(); ++b)
            if (save.City(int(c)).BuildingBuilt.Bit(b)) builder = int(c);
    ASSERT_GE(builder, 0);
    // The row's id and text are kept before the edit, because the page fills its lists again
    // afterwards.
    const auto choose = [&](QListWidgetItem* item) {
        chosen = item->data(Qt::UserRole).toInt();
        chosenName = item->text();
    };
    // No hut stands on this map, but players still see three on theirs.
    const auto anyHut = [&save] {
        return std::any_of(save.Map().Tiles.begin(), save.Map().Tiles.end(), [](const SAVE_Map_Tile& t) {
            return t.hasGoodyHut() || std::any_of(t.Part4.BonusesKnown.begin(), t.Part4.BonusesKnown.end(),
                                                  [](uint8_t b) { return b & kOverlayGoodyHut; });
        });
    };
    // Some hut must exist, so removing huts changes something.
    ASSERT_TRUE(anyHut());
    const Edit edits[] = {
        {"unit added", SaveEditorWindow::UnitsPage, [&] { click("cmdAdd"); },
         [&] { return save.Rest().Units.size() == units + 1 && w->selectedUnit() == int(units); }},
        {"unit deleted", SaveEditorWindow::UnitsPage,
         [&] {
             w->selectUnit(3);
             click("cmdDelete");
         },
         [&] { return save.Rest().Units.size() == units - 1; }},
        {"city deleted", SaveEditorWindow::CitiesPage,
         [&] {
             w->selectCity(2);
             click("cmdCityDelete");
         },
         [&] { return save.Rest().Cities.size() == cities - 1; }},
        {"citizen added", SaveEditorWindow::CitiesPage,
         [&] {
             w->selectCity(0);
             click("cmdCTZNAdd");
         },
         [&] {
             // The new citizen is listed, and its birth date is the current turn.
             return save.City(0).Citizens.Count() == child<QListWidget>(win, "lstCitizen")->count() &&
                    save.City(0).Citizens.Citizens.back().BirthDate == save.Game().TurnID;
         }},
        {"citizen killed", SaveEditorWindow::CitiesPage,
         [&] {
             w->selectCity(0);
             child<QListWidget>(win, "lstCitizen")->setCurrentRow(0);
             click("cmdCTZNKill");
         },
         [&] { return save.City(0).Citizens.Count() == child<QListWidget>(win, "lstCitizen")->count(); }},
        {"city renamed", SaveEditorWindow::CitiesPage,
         [&] {
             w->selectCity(1);
             typeInto(child<QLineEdit>(win, "txtCityName"), "Nova Roma");
             click("cmdRename");
         },
         [&] { return save.City(1).Name() == "Nova Roma"; }},
        {"food, Enter and then Tab", SaveEditorWindow::CitiesPage,
         [&] {
             w->selectCity(1);
             auto* food = child<QSpinBox>(win, "txtFood");
             food->setFocus();
             food->selectAll();
             QTest::keyClicks(food, QString::number(save.City(1).Food() + 7));
             // Return commits; the Tab after it must not commit again, since the loop expects
             // exactly one step.
             QTest::keyClick(food, Qt::Key_Return);
             QTest::keyClick(food, Qt::Key_Tab);
         },
         [&] { return save.City(1).Food() == child<QSpinBox>(win, "txtFood")->value(); }, true,
         [&] { return "Set TotalFood of " + QString::fromStdString(save.City(1).Name()); }},
        {"gold", SaveEditorWindow::PlayersPage,
         [&] {
             w->selectPlayer(1);
             typeInto(child<QSpinBox>(win, "txtGold"), "12345");
         },
         [&] { return save.Player(1)->Gold() == 12345; }, true,
         [&] { return "Set Gold of " + playerName(1); }},
        {"year built", SaveEditorWindow::CitiesPage,
         [&] {
             w->selectCity(builder);
             auto* buildings = child<QListWidget>(win, "lstCITYBLDG");
             buildings->setCurrentRow(0);
             choose(buildings->currentItem());
             // A year before year zero, to check that negative years are stored.
             typeInto(child<QSpinBox>(win, "txtImprovementYear"), "-1234");
         },
         [&] { return save.City(builder).BuildingInformation.YearBuilt(chosen) == -1234; }, true,
         [&] {
             return "Set year built of " + chosenName + " in " +
                    QString::fromStdString(save.City(builder).Name());
         }},
        {"technology given", SaveEditorWindow::PlayersPage,
         [&] {
             w->selectPlayer(1);
             auto* techs = child<QListWidget>(win, "lstTECH");
             int row = 0;
             while (row < techs->count() && techs->item(row)->checkState() == Qt::Checked) ++row;
             ASSERT_LT(row, techs->count());
             choose(techs->item(row));
             // Ticking the row is the edit.
             techs->item(row)->setCheckState(Qt::Checked);
         },
         [&] { return save.Game().KnownTech[size_t(chosen)] & 2; }, true,
         [&] { return "Give " + chosenName + " to " + playerName(1); }},
        {"government", SaveEditorWindow::PlayersPage,
         [&] {
             w->selectPlayer(1);
             chooseOther("lstGOVT");
         },
         [&] {
             return save.Player(1)->Government == child<QComboBox>(win, "lstGOVT")->currentData().toInt();
         }},
        {"leader renamed", SaveEditorWindow::PlayersPage,
         [&] {
             w->selectPlayer(1);
             typeInto(child<QLineEdit>(win, "txtLEADLeaderName"), "Boudica");
         },
         [&] { return save.Player(1)->LeaderName.StringValue() == "Boudica"; }},
        {"deal added", SaveEditorWindow::DiplomacyPage,
         [&] {
             pa = child<QComboBox>(win, "lstDiploA")->currentData().toInt();
             pb = child<QComboBox>(win, "lstDiploB")->currentData().toInt();
             // A new deal's head, its kind chosen by name.
             auto* kind = child<QComboBox>(win, "lstDealKind");
             // The kind is chosen by its displayed name. Its data must be -1.
             kind->setCurrentIndex(kind->findText("Deal (heading item)"));
             ASSERT_EQ(kind->currentData().toInt(), -1);
             click("cmdAddDeal");
         },
         [&] {
             return save.Player(pa)->Deals[size_t(pb)].NumberOfEntries() ==
                    child<QListWidget>(win, "picDiplomacyDeal")->count();
         }},
        {"contact", SaveEditorWindow::DiplomacyPage, [&] { child<QCheckBox>(win, "chkContact")->click(); },
         [&] {
             // Contact is compared as a truth value with the box.
             return (save.Player(pa)->Contact[size_t(pb)] != 0) == child<QCheckBox>(win, "chkContact")->isChecked();
         },
         true, [&] { return "Set contact of " + playerName(pa) + " towards " + playerName(pb); }},
        {"war weariness", SaveEditorWindow::DiplomacyPage,
         [&] {
             typeInto(child<QSpinBox>(win, "txtWW"),
                      QString::number(save.Player(pa)->WarWeariness[size_t(pb)] + 3));
         },
         [&] { return save.Player(pa)->WarWeariness[size_t(pb)] == child<QSpinBox>(win, "txtWW")->value(); },
         true, [&] { return "Set war weariness of " + playerName(pa) + " towards " + playerName(pb); }},
        {"deal kind", SaveEditorWindow::DiplomacyPage,
         [&] {
             dealPair(3, 1);
             // The kind 7 entry of slot 3 towards slot 1; the edit must change its kind to the one
             // shown.
             selectDealOfKind(7);
             chooseOther("lstDealKind");
         },
         [&] {
             const int32_t kind = save.Player(3)->Deals[1].Entry(dealRow).EntryType;
             return kind != 7 && kind == child<QComboBox>(win, "lstDealKind")->currentData().toInt();
         },
         true, [&] { return "Set deal of " + playerName(3) + " towards " + playerName(1); }},
        {"deal end", SaveEditorWindow::DiplomacyPage,
         [&] {
             dealPair(3, 1);
             selectDealOfKind(7);
             typeInto(child<QSpinBox>(win, "txtDealEnd"), "300");
         },
         [&] {
             // The head of the deal ends then; the field shows the date of that turn.
             return save.Player(3)->Deals[1].Entry(0).Data2 == 300 &&
                    child<QLabel>(win, "lblDealEndDate")->text().toStdString() ==
                        sge::turnDateText(save, 300);
         },
         true, [&] { return "Set end of deal of " + playerName(3) + " towards " + playerName(1); }},
        {"deal moved to another player", SaveEditorWindow::DiplomacyPage,
         [&] {
             dealPair(3, 1);
             dealsBefore = save.Player(3)->Deals[1].Entries;
             selectDealOfKind(7);
             // Changing the party moves the entry to slot 3's deals towards another player.
             chooseOther("lstDealParty");
         },
         [&] {
             // The page follows the deal: the list now shown holds it at the end.
             const int to = child<QComboBox>(win, "lstDiploB")->currentData().toInt();
             const auto& now = save.Player(3)->Deals[size_t(to)].Entries;
             return to != 1 && to == child<QComboBox>(win, "lstDealParty")->currentData().toInt() &&
                    save.Player(3)->Deals[1].Entries.size() < dealsBefore.size() &&
                    now.back().EntryType == 7 &&
                    child<QListWidget>(win, "picDiplomacyDeal")->count() == int(now.size());
         }},
        {"unit flag", SaveEditorWindow::UnitsPage,
         [&] {
             w->selectUnit(0);
             QListWidgetItem* bit3 = child<QListWidget>(win, "chkUnitSpecialFlag")->item(3);
             // Toggles bit 3 of Flags1, value 8.
             bit3->setCheckState(bit3->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
         },
         [&] {
             return bool(save.Unit(0).Flags1 & 8) ==
                    (child<QListWidget>(win, "chkUnitSpecialFlag")->item(3)->checkState() == Qt::Checked);
         },
         true,
         [&] {
             // The Undo text says Set or Clear after the edit, followed by the unit's type name.
             return QString(save.Unit(0).Flags1 & 8 ? "Set" : "Clear") + " bit 3 of Flags1 of " +
                    QString::fromStdString(
                        save.effectiveSection(SectionId::PRTO)->recordName(save.Unit(0).PrototypeID));
         }},
        {"game year", SaveEditorWindow::GamePage, [&] { typeInto(child<QSpinBox>(win, "txtYear"), "-2500"); },
         [&] { return save.Game().GameYear == -2500; }, true, [] { return QString("Set game year"); }},
        {"victory point limit", SaveEditorWindow::GamePage,
         [&] { typeInto(child<QSpinBox>(win, "txtVPLimit"), "4321"); },
         [&] { return save.Game().VictoryPointLimit == 4321; }},
        {"end turn", SaveEditorWindow::GamePage, [&] { typeInto(child<QSpinBox>(win, "txtEndTurn"), "321"); },
         [&] { return save.Game().TurnLimit == 321; }},
        {"extended rule", SaveEditorWindow::GamePage,
         [&] {
             auto* rules = child<QListWidget>(win, "chkExtRule");
             // The extended list has 16 rows; row 3 is rule bit 19, which is 16 + 3.
             ASSERT_EQ(rules->count(), 16);
             QListWidgetItem* item = rules->item(3);
             item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
         },
         [&] {
             return save.Game().getRuleBit(19) ==
                    (child<QListWidget>(win, "chkExtRule")->item(3)->checkState() == Qt::Checked);
         }},
        {"map revealed", SaveEditorWindow::MapPage, [&] { click("cmdMapReveal"); },
         [&] { return saveeditor::hiddenTiles(save) == 0; }},
        {"huts removed", SaveEditorWindow::MapPage, [&] { click("cmdRemoveHuts"); },
         [&] { return !anyHut(); }},
        {"unit sight recalculated", SaveEditorWindow::MapPage,
         [&] { child<QAction>(win, "mnuRecalculateSight")->trigger(); },
         [&] {
             // After recalculating, each unit's tile must mark its owner's bit as seen.
             return std::all_of(save.Rest().Units.begin(), save.Rest().Units.end(), [&](const SAVE_Unit& u) {
                 return (save.Map().getTileAt(u.X, u.Y)->SeenByUnitsMask() >> u.OwnerID) & 1;
             });
         }},
        {"fog of war reset", SaveEditorWindow::MapPage,
         [&] {
             // The fog-of-war reset asks a question; No still records one step.
             diag.answers = {Answer::No};
             click("cmdFOWReset");
         },
         [&] { return diag.count(RecordingDiagnostics::Entry::Question) > 0; }},
        {"maps combined", SaveEditorWindow::MapPage, [&] { click("cmdCombineMaps"); }, [] { return true; },
         false},
    };
    for (const Edit& e : edits) {
        // Each edit runs on its own page.
        w->showPage(e.page);
        const std::vector<uint8_t> before = doc.bytes();
        const size_t steps = doc.undoStack().index();
        e.act();
        EXPECT_EQ(doc.undoStack().index(), steps + 1) << e.what;
        EXPECT_TRUE(e.done()) << e.what;
        EXPECT_TRUE(!e.changes || doc.bytes() != before) << e.what << " changed nothing";
        if (e.undo) {
            EXPECT_EQ(w->undoAction()->text().toStdString(), ("&Undo " + e.undo()).toStdString()) << e.what;
        }
        const std::vector<uint8_t> after = doc.bytes();
        // Undo, redo and undo again, so each edit is checked both ways and the next edit starts
        // from the unedited save.
        QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(doc.bytes() == before) << e.what << " is not undone";
        QTest::keyClick(win, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(doc.bytes() == after) << e.what << " is not redone";
        QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
    }
    // back() is read only when the count is nonzero, so there is always an entry for it.
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 0) << diag.entries.back().text;
    // Every edit undone: the exact bytes read.
    EXPECT_TRUE(doc.bytes() == original);
    // The pages show what the save holds again.
    EXPECT_EQ(child<QSpinBox>(win, "txtEndTurn")->value(), save.Game().TurnLimit);
    EXPECT_EQ(child<QListWidget>(win, "lstUNITS")->count(), int(units));
}

// Exporting the map as a scenario without starting locations writes a file that parses with a map;
// the map export asks about rules (Cancel writes nothing); importing back is one undo step.
TEST_F(SaveEditorWindowTest, TheMapIsExportedAsAScenarioAndImportedBackAsOneEdit) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    w->showPage(SaveEditorWindow::GamePage);
    // Starting locations are left out of the scenario.
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        if (box->property("tag").toString() == "SLOC") box->setChecked(false);
    w->showPage(SaveEditorWindow::MapPage);
    const QString scenario = path("exported.biq");
    answers = {scenario};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdScenarioExport"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(toPath(scenario))) << diag.entries.back().text;
    EXPECT_EQ(requests.back().kind, FileDialogRequest::Save);
    // The save dialog opens in a folder named Scenarios.
    EXPECT_TRUE(requests.back().folder.endsWith("Scenarios")) << requests.back().folder.toStdString();
    EXPECT_FALSE(doc.isDirty()) << "exporting changes nothing of the save";
    {
        // The exported file is parsed by a separate reader.
        SilentDiagnostics quiet;
        ScenarioFiles files(quiet);
        auto opened = files.OpenScenarioFile(toPath(scenario), 0);
        ASSERT_TRUE(opened);
        BIC2 back;
        ASSERT_TRUE(files.ParseScenario(opened->file, back));
        EXPECT_TRUE(back.hasMap());
        // A missing SLOC section counts as zero locations.
        EXPECT_EQ(back.section(SectionId::SLOC) ? back.section(SectionId::SLOC)->Count() : 0, 0);
    }

    // The map export asks whether the rules go along; Cancel writes nothing.
    const QString map = path("map.biq");
    answers = {map};
    diag.answers = {Answer::Cancel};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdExportMap"), Qt::LeftButton);
    // Cancel on the rules question writes no file.
    EXPECT_FALSE(fs::exists(toPath(map)));

    // The exported map comes back as one edit; the save's map bytes are those it had.
    const std::vector<uint8_t> before = doc.bytes();
    answers = {scenario};
    // Go on, keep the save's rules; take the resources, also over the save's own, and take off those
    // the scenario lacks.
    diag.answers = {Answer::Yes, Answer::No, Answer::Yes, Answer::Yes, Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdMapImport"), Qt::LeftButton);
    ASSERT_TRUE(diag.findPopup(popup::kImportMapDone))
        << (diag.entries.empty() ? std::string() : diag.entries.back().text);
    for (int question : {popup::kImportResources, popup::kImportResourcesValid, popup::kImportResourcesAll})
        EXPECT_TRUE(std::any_of(diag.entries.begin(), diag.entries.end(), [&](const auto& e) {
            return e.kind == RecordingDiagnostics::Entry::Question && e.number == question;
        })) << question;
    EXPECT_TRUE(diag.answers.empty());
    // The whole import is one undo entry, undone to the earlier bytes.
    EXPECT_EQ(doc.undoStack().count(), 1u);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.bytes() == before);
}

// With unsaved edits, No keeps the open document and its change, and Yes lets the other save
// replace it.
TEST_F(SaveEditorWindowTest, UnsavedChangesAreAskedAboutBeforeAnotherSaveIsOpened) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    w->showPage(SaveEditorWindow::GamePage);
    typeInto(child<QSpinBox>(w.get(), "txtEndTurn"), "400");
    ASSERT_TRUE(w->saveDocument()->isDirty());
    const edit::Document* first = w->saveDocument();
    diag.answers = {Answer::No};
    EXPECT_FALSE(w->loadSave(saveCopy("unc-test.sav")));
    // Either the unsaved-changes box is shown or exactly one question is asked.
    EXPECT_TRUE(diag.findPopup(popup::kUnsavedChanges) || diag.count(RecordingDiagnostics::Entry::Question) == 1);
    EXPECT_EQ(w->saveDocument(), first);
    EXPECT_EQ(w->saveDocument()->model().Game().TurnLimit, 400);
    diag.answers = {Answer::Yes};
    EXPECT_TRUE(w->loadSave(saveCopy("unc-test.sav")));
    EXPECT_NE(w->saveDocument(), first);
    EXPECT_EQ(child<QSpinBox>(w.get(), "txtEndTurn")->value(), w->saveDocument()->model().Game().TurnLimit);
}

// Another save is asked about once, before the file dialog, and the dialog opens beside the save
// open; the editor opened again on the program's current save names it.
TEST_F(SaveEditorWindowTest, OpeningAnotherSaveAsksOnceAndStartsBesideTheSaveOpen) {
    // Opening another save with unsaved edits asks once, then opens the dialog in the open save's
    // folder; a new window reopens the last save.
    auto w = openOn("unc-test.sav");
    const fs::path games = toPath(path("games"));
    fs::create_directories(games);
    // The second save lies in its own games folder, so the dialog's start folder can be told
    // apart.
    fs::copy_file(toPath(saveCopy("COTM162.SAV")), games / "COTM162.SAV");
    ASSERT_TRUE(w->loadSave(QString::fromStdU16String((games / "COTM162.SAV").u16string())));
    w->showPage(SaveEditorWindow::GamePage);
    typeInto(child<QSpinBox>(w.get(), "txtEndTurn"), "400");
    ASSERT_TRUE(w->saveDocument()->isDirty());
    diag.entries.clear();
    // Discard answers the one question before the file dialog.
    diag.answers = {Answer::Discard};
    answers = {saveCopy("unc-test.sav")};
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
    EXPECT_EQ(toPath(requests.back().folder), games);
    ASSERT_TRUE(w->saveDocument());
    EXPECT_EQ(w->saveDocument()->path().filename(), "unc-test.sav");

    const size_t units = w->saveDocument()->model().Rest().Units.size();
    // Destroying the window and making another must show the save last opened and its units.
    w.reset();
    auto again = openWindow();
    EXPECT_TRUE(again->windowTitle().endsWith(" - unc-test.sav")) << again->windowTitle().toStdString();
    EXPECT_EQ(child<QListWidget>(again.get(), "lstUNITS")->count(), int(units));
}

// A value chosen beside "(any)" in a list of several choices takes its place, and "(any)" chosen
// again takes theirs: the filter then selects what the list shows.
TEST_F(SaveEditorWindowTest, AnyAndAChosenOwnerExcludeEachOther) {
    // In a list of several choices, clicking a value deselects "(any)", and clicking "(any)"
    // deselects the value.
    auto w = openOn("COTM162.SAV");
    const auto& units = w->saveDocument()->model().Rest().Units;
    const int32_t owner = units.front().OwnerID;
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->filterMode());
    // Several choices are allowed, so exclusion is the list's rule and not single selection.
    child<QCheckBox>(w.get(), "chkFilterLEAD")->setChecked(true);
    auto* list = child<QListWidget>(w.get(), "lstFilterLEAD");
    ASSERT_TRUE(list->item(0)->isSelected());
    // Scrolls the value's row into view and clicks its centre. A missing value is a failure.
    const auto click = [&](int value) {
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->data(Qt::UserRole).toInt() == value) {
                list->scrollToItem(list->item(r));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(r)).center());
                return;
            }
        ADD_FAILURE() << "no entry " << value;
    };
    // Applies the filter and returns how many units are listed.
    const auto listed = [&] {
        QTest::mouseClick(child<QPushButton>(w.get(), "cmdApplyFilter"), Qt::LeftButton);
        return child<QListWidget>(w.get(), "lstUNITS")->count();
    };
    click(owner);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->data(Qt::UserRole).toInt(), owner);
    const auto owned =
        std::count_if(units.begin(), units.end(), [&](const SAVE_Unit& u) { return u.OwnerID == owner; });
    // The owner must not own every unit, or the two counts would match trivially.
    ASSERT_LT(owned, qsizetype(units.size()));
    EXPECT_EQ(listed(), owned);
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    // Data -1 is "(any)"; choosing it leaves it as the only selection, and every unit is listed.
    click(-1);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->data(Qt::UserRole).toInt(), -1);
    EXPECT_EQ(listed(), int(units.size()));
}

// The city's name field takes what the file's 24 bytes hold, with the NUL after it.
TEST_F(SaveEditorWindowTest, TheCityNameFieldTakesNoMoreThanTheFileHolds) {
    auto w = openOn("COTM162.SAV");
    w->showPage(SaveEditorWindow::CitiesPage);
    w->selectCity(0);
    auto* name = child<QLineEdit>(w.get(), "txtCityName");
    name->selectAll();
    // Of 40 typed characters the field keeps 23, and renaming then stores those 23 without a
    // message.
    QTest::keyClicks(name, QString(40, 'x'));
    EXPECT_EQ(name->text(), QString(23, 'x'));
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdRename"), Qt::LeftButton);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 0);
    EXPECT_EQ(w->saveDocument()->model().City(0).Name(), std::string(23, 'x'));
}

// A save cut short, or one a fuzzer damaged, after a good one: refused with the reason the command
// line's `info` gives, and nothing of the save before stays on the pages or in the title.
TEST_F(SaveEditorWindowTest, ADamagedSaveIsRefusedWithItsReasonAndClearsThePages) {
    // Each damaged file, loaded after a good save, is refused with one message giving the path and
    // reason, and nothing of the earlier save remains in the title, pages, map or status bar.
    const std::vector<uint8_t> whole = readFileBytes(testdata_ / "saves" / "unc-test.sav");
    const fs::path cut = toPath(path("cut short.sav"));
    // The first 150000 bytes of a sample save.
    writeFileBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + 150000));
    // Cut inside the map, with fewer bytes than a tag left where its tiles go on.
    const std::vector<uint8_t> expanded = readFileBytes(testdata_ / "expanded" / "COTM162.SAV");
    const fs::path cutLate = toPath(path("cut at a million.sav"));
    // The first million bytes of the expanded sample.
    writeFileBytes(cutLate, std::vector<uint8_t>(expanded.begin(), expanded.begin() + 1000000));
    const fs::path damaged = testdata_ / "damaged" / "writes-unreadable.sav";
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {cut,
         "section length 128 runs past the end of the save (section TILE, record 643) at byte offset 149876"},
        {cutLate,
         "the save is cut short: its data ends at byte 1000000, inside the map (\"WRLD\") that begins at "
         "offset 219127"},
        {damaged, "Error parsing SaveFile: the save has no map (WRLD)"},
    };
    for (const auto& c : cases) {
        // A fresh window on a good save, with a city, a player and a tile chosen, so traces of it
        // can be looked for after the refusal.
        auto w = openOn("COTM162.SAV");
        ASSERT_TRUE(w->saveDocument());
        w->selectCity(0);
        w->selectPlayer(1);
        const QString player = QString::fromStdString(w->saveDocument()->model().Player(1)->GetName(0));
        ASSERT_FALSE(player.isEmpty());
        // A tile chosen on the map and a word in the status bar.
        w->showPage(SaveEditorWindow::MapPage);
        const SAVE_City& city = w->saveDocument()->model().City(0);
        emit w->mapView()->tileSelected(city.X(), city.Y());
        ASSERT_FALSE(child<QLabel>(w.get(), "lblMapTile")->text().isEmpty());
        w->showPage(SaveEditorWindow::UnitsPage);
        // A status message planted to check that the refusal clears it.
        w->statusBar()->showMessage("Saved COTM162.SAV");
        diag.entries.clear();
        const QString file = QString::fromStdU16String(c.file.u16string());
        // loadSave returns false on refusal.
        EXPECT_FALSE(w->loadSave(file));
        // One message; no box of a raw fault that offers to read the same bytes again.
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 0) << c.file;
        ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1) << c.file;
        // The path once, then the reason.
        EXPECT_EQ(diag.entries.back().text, c.file.string() + ": " + c.reason);
        EXPECT_FALSE(w->saveDocument());
        EXPECT_FALSE(w->windowTitle().contains("COTM162")) << w->windowTitle().toStdString();
        EXPECT_FALSE(w->windowTitle().contains(QString::fromStdString(c.file.filename().string())));
        EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->count(), 0);
        EXPECT_EQ(child<QListWidget>(w.get(), "lstCITY")->count(), 0);
        EXPECT_EQ(child<QListWidget>(w.get(), "lstLEAD")->count(), 0);
        EXPECT_TRUE(child<QLineEdit>(w.get(), "txtCityName")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(w.get(), "txtLEADName")->text().isEmpty());
        // Spin boxes are disabled and show no text, not a leftover or zero value.
        for (const char* field : {"txtX", "txtShields", "txtGold", "txtYear", "txtEndTurn"}) {
            auto* spin = child<QSpinBox>(w.get(), field);
            EXPECT_FALSE(spin->isEnabled()) << field;
            EXPECT_TRUE(spin->text().isEmpty()) << field << " shows " << spin->text().toStdString();
        }
        w->showPage(SaveEditorWindow::MapPage);
        EXPECT_FALSE(w->mapView()->map());
        EXPECT_TRUE(child<QLabel>(w.get(), "lblMapTile")->text().isEmpty());
        EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty())
            << w->statusBar()->currentMessage().toStdString();
        // No list or label names a player of the save before.
        for (auto* box : w->findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                EXPECT_FALSE(box->itemText(i).contains(player)) << box->objectName().toStdString();
        for (auto* list : w->findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                EXPECT_FALSE(list->item(i)->text().contains(player)) << list->objectName().toStdString();
        for (auto* label : w->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(player)) << label->objectName().toStdString();
    }
}

// What the pages show of a real save by name: rule bits, a unit's flags and the units beside it, a
// deal's kind, party and end, dates, and the players of the history.
TEST_F(SaveEditorWindowTest, ThePagesNameWhatTheSaveHoldsByNumber) {
    // The pages show by name what the save holds by number: rule bits, unit flags, the units on
    // the same tile, a deal's kind, party and end, dates, and the history's players.
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    SaveFile& save = w->saveDocument()->model();

    // Game: the rule bits by name, the victory kinds that score points marked; the extended bits
    // are not known.
    w->showPage(SaveEditorWindow::GamePage);
    auto* rules = child<QListWidget>(w.get(), "chkRule");
    // Sixteen standard rule bits, each named.
    ASSERT_EQ(rules->count(), 16);
    EXPECT_EQ(rules->item(0)->text(), "bit 0: domination victory");
    EXPECT_EQ(rules->item(11)->text(), "bit 11: regicide");
    EXPECT_EQ(rules->item(13)->text(), "bit 13: victory locations (a victory kind that scores points)");
    EXPECT_EQ(rules->item(15)->text(), "bit 15: allow cultural conversions");
    auto* extended = child<QListWidget>(w.get(), "chkExtRule");
    // Extended rows are numbered 16 + row and named unknown.
    for (int i = 0; i < extended->count(); ++i)
        EXPECT_EQ(extended->item(i)->text(), QStringLiteral("bit %1 (unknown)").arg(16 + i));
    // Turn 238 of this game falls in 1220.
    EXPECT_EQ(child<QLabel>(w.get(), "lblYearNow")->text(), "1220 AD");

    // Units: the flags set, and the other units on the tile by name. One unit of this save has bits
    // 5 and 7 of Flags1 set.
    int flagged = -1, stacked = -1;
    const auto& units = save.Rest().Units;
    for (size_t i = 0; i < units.size(); ++i) {
        // Flags1 0xA0 is 128 + 32, which is bits 7 and 5.
        if (units[i].Flags1 == 0xA0) flagged = int(i);
        // The first unit that shares its tile with another unit.
        for (size_t o = 0; stacked < 0 && o < units.size(); ++o)
            if (o != i && units[o].X == units[i].X && units[o].Y == units[i].Y) stacked = int(i);
    }
    ASSERT_GE(flagged, 0);
    ASSERT_GE(stacked, 0);
    w->showPage(SaveEditorWindow::UnitsPage);
    w->selectUnit(flagged);
    auto* flags = child<QListWidget>(w.get(), "chkUnitSpecialFlag");
    ASSERT_EQ(flags->count(), 32);
    // Only bits 2 and 5 have names; every other bit reads "(unknown)".
    for (int bit = 0; bit < 32; ++bit) {
        const QString name = bit == 2   ? QStringLiteral("bit 2: attacked this turn")
                             : bit == 5 ? QStringLiteral("bit 5: has generated a leader")
                                        : QStringLiteral("bit %1 (unknown)").arg(bit);
        EXPECT_EQ(flags->item(bit)->text(), name);
        EXPECT_EQ(flags->item(bit)->checkState() == Qt::Checked, bit == 5 || bit == 7) << bit;
    }
    w->selectUnit(stacked);
    auto* onTile = child<QListWidget>(w.get(), "lstInCity");
    ASSERT_GT(onTile->count(), 0);
    // The last unit on the tile is listed by name rather than a bare number, and ends with ") at
    // x,y".
    const QString other = onTile->item(onTile->count() - 1)->text();
    EXPECT_FALSE(other.startsWith('#')) << other.toStdString();
    EXPECT_TRUE(other.contains(QStringLiteral(") at %1,%2").arg(units[size_t(stacked)].X).arg(units[size_t(stacked)].Y)))
        << other.toStdString();

    // Cities: founded on the first turn of the game.
    w->selectCity(0);
    EXPECT_EQ(child<QLabel>(w.get(), "lblFounded")->text(), "4000 BC");

    // Diplomacy: slot 3's deal towards slot 1, a gold-per-turn trade that ends on turn 254.
    auto* a = child<QComboBox>(w.get(), "lstDiploA");
    auto* b = child<QComboBox>(w.get(), "lstDiploB");
    a->setCurrentIndex(a->findData(3));
    b->setCurrentIndex(b->findData(1));
    auto* deals = child<QListWidget>(w.get(), "picDiplomacyDeal");
    ASSERT_GE(deals->count(), 2);
    // The label the pages give slot 1.
    const QString party = QString::fromStdString(saveeditor::playerLabel(save, 1));
    QStringList lines;
    for (int r = 0; r < deals->count(); ++r) lines << deals->item(r)->text();
    const QString all = lines.join('\n');
    // The heading row starts with index 0, its kind and its party, and ends with the end date of
    // turn 254.
    EXPECT_TRUE(lines[0].startsWith("0: Deal (heading item) with " + party)) << all.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(ends %1)")
                                      .arg(QString::fromStdString(sge::turnDateText(save, 254)))))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Gold per turn with " + party + ", 0, 2")) << all.toStdString();

    // History: players by name, averages as whole numbers.
    w->showPage(SaveEditorWindow::HistoryPage);
    const QString history = child<QPlainTextEdit>(w.get(), "txtHistograph")->toPlainText();
    // The history lists players by slot and label, and the averages have no decimals.
    EXPECT_TRUE(history.contains("1: " + party + "\n")) << history.toStdString();
    EXPECT_TRUE(history.contains(QRegularExpression("Average Score: \\d+\n"))) << history.toStdString();
    EXPECT_FALSE(history.contains(QRegularExpression("Average \\w+: \\d+\\."))) << history.toStdString();
}

// The game keeps a deal in the lists of both players, not always with the same entries (slot 3 of
// this save holds a gold-per-turn item towards slot 1 that slot 1's list lacks). Each side is edited
// on its own, so the page shows the other side's list under the one edited, and turns the pair round.
TEST_F(SaveEditorWindowTest, BothSidesOfAPairsDealsAreShownAndAnEditChangesTheSideShown) {
    // The page shows the other side's list beneath, notes when the two differ, and swaps sides
    // with the other side's selected row; an edit changes only the side shown.
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    const SaveFile& save = w->saveDocument()->model();
    w->showPage(SaveEditorWindow::DiplomacyPage);
    auto* a = child<QComboBox>(w.get(), "lstDiploA");
    auto* b = child<QComboBox>(w.get(), "lstDiploB");
    auto* mine = child<QListWidget>(w.get(), "picDiplomacyDeal");
    auto* theirs = child<QListWidget>(w.get(), "picDiplomacyDealOther");
    auto* sides = child<QLabel>(w.get(), "lblDealOtherSide");
    const auto texts = [](const QListWidget* list) {
        QStringList t;
        for (int r = 0; r < list->count(); ++r) t << list->item(r)->text();
        return t;
    };
    const struct {
        int a, b;
        bool same;
    } pairs[] = {{1, 3, false}, {3, 1, false}, {3, 6, true}, {6, 3, true}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.a) + " towards " + std::to_string(p.b));
        a->setCurrentIndex(a->findData(p.a));
        b->setCurrentIndex(b->findData(p.b));
        ASSERT_EQ(mine->count(), save.Player(p.a)->Deals[size_t(p.b)].NumberOfEntries());
        ASSERT_EQ(theirs->count(), save.Player(p.b)->Deals[size_t(p.a)].NumberOfEntries());
        ASSERT_GT(theirs->count(), 0);
        EXPECT_EQ(save.Player(p.a)->Deals[size_t(p.b)] == save.Player(p.b)->Deals[size_t(p.a)], p.same);
        // The note mentions "other entries" only when the lists differ.
        EXPECT_EQ(sides->text().contains("other entries"), !p.same) << sides->text().toStdString();
        EXPECT_TRUE(theirs->item(0)->text().contains(
            "with " + QString::fromStdString(saveeditor::playerLabel(save, p.a))));
        // Turned round, the other side's list is the one edited.
        const QStringList other = texts(theirs), edited = texts(mine);
        // The other side's last row is selected before swapping, and after the swap that row is
        // current in the edited list.
        theirs->setCurrentRow(theirs->count() - 1);
        QTest::mouseClick(child<QPushButton>(w.get(), "cmdDealOtherSide"), Qt::LeftButton);
        EXPECT_EQ(a->currentData().toInt(), p.b);
        EXPECT_EQ(b->currentData().toInt(), p.a);
        EXPECT_EQ(texts(mine), other);
        EXPECT_EQ(texts(theirs), edited);
        EXPECT_EQ(mine->currentRow(), mine->count() - 1);
    }

    // The end of slot 1's deal towards slot 3 changed: slot 3's list keeps its own, and says so.
    a->setCurrentIndex(a->findData(1));
    b->setCurrentIndex(b->findData(3));
    // Slot 3's entries towards slot 1 are copied, to prove the edit of slot 1's side leaves them
    // alone.
    const std::vector<SAVE_Player_Diplomacy_Entry> kept = save.Player(3)->Deals[1].Entries;
    const QStringList shownBefore = texts(theirs);
    mine->setCurrentRow(0);
    typeInto(child<QSpinBox>(w.get(), "txtDealEnd"), "300");
    // The end goes into Data2 of the first entry of slot 1's deal towards slot 3.
    EXPECT_EQ(save.Player(1)->Deals[3].Entry(0).Data2, 300);
    EXPECT_EQ(save.Player(3)->Deals[1].Entries, kept);
    EXPECT_EQ(texts(theirs), shownBefore);
    EXPECT_TRUE(mine->item(0)->text().endsWith(
        QStringLiteral("(ends %1)").arg(QString::fromStdString(sge::turnDateText(save, 300)))));
    EXPECT_EQ(w->saveDocument()->undoStack().count(), 1u);
}

// The build queue offers what city 0 can build, named by the rules. Add, move up, move down and
// remove are each one undo step, stored as type and id in the queue slots.
TEST_F(SaveEditorWindowTest, TheBuildQueueTakesWhatTheCityCanBuildByNameEachChangeOneUndo) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    SaveFile& save = doc.model();
    const std::vector<uint8_t> original = doc.bytes();
    QWidget* win = w.get();
    w->showPage(SaveEditorWindow::CitiesPage);
    w->selectCity(0);
    auto* choices = child<QComboBox>(win, "lstQueueAdd");
    auto* queue = child<QListWidget>(win, "lstQueue");
    // City 0 starts with an empty queue.
    ASSERT_EQ(queue->count(), 0);
    // The choices list must match queueChoices in count and order: a building first, a unit last.
    const std::vector<saveeditor::QueueEntry> offered = saveeditor::queueChoices(save, 0);
    ASSERT_EQ(choices->count(), int(offered.size()));
    // The last choice is a unit, the first a building; each named as the rules name it.
    ASSERT_EQ(offered.back().type, 2);
    ASSERT_EQ(offered.front().type, 1);
    const QString unit =
        QString::fromStdString(save.effectiveSection(SectionId::PRTO)->recordName(offered.back().id));
    const QString building =
        QString::fromStdString(save.effectiveSection(SectionId::BLDG)->recordName(offered.front().id));
    EXPECT_EQ(choices->itemText(choices->count() - 1), unit);
    EXPECT_EQ(choices->itemText(0), building);

    // Checks the listed names and the stored slots together. stored holds (id, type) pairs in slot
    // order.
    const auto shows = [&](const QStringList& names, const std::vector<std::pair<int32_t, int32_t>>& stored) {
        QStringList rows;
        for (int r = 0; r < queue->count(); ++r) rows << queue->item(r)->text();
        EXPECT_EQ(rows, names);
        EXPECT_EQ(save.City(0).QueuesUsed(), int(stored.size()));
        for (size_t q = 0; q < stored.size(); ++q) {
            EXPECT_EQ(save.City(0).Part5.QueueBuildID[q], stored[q].first) << q;
            EXPECT_EQ(save.City(0).Part5.QueueBuildType[q], stored[q].second) << q;
        }
    };
    // Each button press must add exactly one undo step.
    const auto click = [&](const char* name) {
        const size_t steps = doc.undoStack().index();
        QTest::mouseClick(child<QPushButton>(win, name), Qt::LeftButton);
        EXPECT_EQ(doc.undoStack().index(), steps + 1) << name;
    };
    choices->setCurrentIndex(choices->count() - 1);
    click("cmdQueueAdd");
    // Added below the chosen entry.
    choices->setCurrentIndex(0);
    click("cmdQueueAdd");
    shows({unit, building}, {{offered.back().id, 2}, {offered.front().id, 1}});
    EXPECT_EQ(w->undoAction()->text(),
              "&Undo Queue " + building + " in " + QString::fromStdString(save.City(0).Name()));
    // The added entry becomes current.
    EXPECT_EQ(queue->currentRow(), 1);
    click("cmdQueueUp");
    shows({building, unit}, {{offered.front().id, 1}, {offered.back().id, 2}});
    // The moved entry stays current at its new row.
    EXPECT_EQ(queue->currentRow(), 0);
    click("cmdQueueDown");
    shows({unit, building}, {{offered.back().id, 2}, {offered.front().id, 1}});
    queue->setCurrentRow(0);
    click("cmdQueueRemove");
    shows({building}, {{offered.front().id, 1}});
    // The slot given up is empty again, as the game leaves it.
    EXPECT_EQ(save.City(0).Part5.QueueBuildID[1], -1);
    EXPECT_EQ(save.City(0).Part5.QueueBuildType[1], 0);
    // One undo takes back one change.
    QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
    shows({unit, building}, {{offered.back().id, 2}, {offered.front().id, 1}});
    while (doc.undoStack().canUndo()) QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.bytes() == original);
    EXPECT_EQ(queue->count(), 0);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 0);
}

// The Chinese edition's save under the default code page: the window says which code page its
// names look like and where it is chosen.
TEST_F(SaveEditorWindowTest, ASaveInAnotherEditionsCodePageSaysWhichOneItLooksLike) {
    // A save whose texts look like another code page names that code page in the status bar and
    // says where it is chosen.
    auto w = openOn("20111102-005808.SAV");
    ASSERT_TRUE(w->saveDocument());
    const QString note = w->statusBar()->currentMessage();
    EXPECT_EQ(note, "The texts look like code page 936 (Chinese Simplified, GBK), not 1252 (Western European); "
                    "choose it under Settings, \"Code page of the game's texts\".");
    // A save in the code page chosen says nothing.
    w->loadSave(saveCopy("COTM162.SAV"));
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty()) << w->statusBar()->currentMessage().toStdString();
}

// Saving recalculates unit sight only when AutoCalculateSight is on, adding an undo step; either
// way the old file is kept beside the new one.
TEST_F(SaveEditorWindowTest, SavingRecalculatesSightOnlyWithTheSettingAndKeepsABackup) {
    for (const bool recalculate : {false, true}) {
        settings.AutoCalculateSight = recalculate;
        const QString file = saveCopy("unc-test.sav");
        auto w = openWindow();
        ASSERT_TRUE(w->loadSave(file));
        edit::SaveDocument& doc = *w->saveDocument();
        // What the first unit's owner sees, forgotten: the recalculation marks it again.
        const int32_t owner = doc.model().Unit(0).OwnerID;
        // The owner's bit is cleared on every tile directly in the model, so only a recalculation
        // can set it again.
        for (auto& t : doc.model().Map().Tiles) t.Part4.SeenByUnitsMask &= ~(1 << owner);
        const size_t steps = doc.undoStack().count();
        const std::vector<uint8_t> before = readFileBytes(toPath(file));
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(doc.isDirty()) << recalculate;
        // The old file is kept beside the new one.
        bool backup = false;
        // A backup is a file starting with unc-test, not ending in ".sav", that holds the old
        // bytes.
        for (const auto& e : fs::directory_iterator(toPath(path(""))))
            if (e.path().filename().string().starts_with("unc-test") && e.path().extension() != ".sav" &&
                readFileBytes(e.path()) == before)
                backup = true;
        EXPECT_TRUE(backup) << recalculate;
        auto back = readBack(toPath(file));
        ASSERT_TRUE(back);
        int seen = 0;
        for (const auto& t : back->model().Map().Tiles) seen += (t.SeenByUnitsMask() >> owner) & 1;
        // Seen tiles exist in the file written only when sight was recalculated.
        EXPECT_EQ(seen > 0, recalculate);
        EXPECT_EQ(doc.undoStack().count() > steps, recalculate);
        // The files are removed, so the next pass cannot find this pass's backup.
        for (const auto& e : fs::directory_iterator(toPath(path(""))))
            if (e.path().filename().string().starts_with("unc-test")) fs::remove(e.path());
    }
}

// Huts taken off a real map (the Chinese edition's save has 14): the status bar says how many, and the file written has that many fewer.
TEST_F(SaveEditorWindowTest, RemovingHutsSaysHowManyAndTheFileWrittenHasThatManyFewer) {
    // Removing huts reports how many went, and the file written has that many fewer; revealing the
    // map reports how many tiles were hidden.
    auto w = openOn("20111102-005808.SAV");
    ASSERT_TRUE(w->saveDocument());
    const int32_t huts = saveeditor::countHuts(w->saveDocument()->model());
    // This sample holds 14 huts.
    ASSERT_EQ(huts, 14);
    w->showPage(SaveEditorWindow::MapPage);
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdRemoveHuts"), Qt::LeftButton);
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Removed %1 goody huts from the map").arg(huts)))
        << w->statusBar()->currentMessage().toStdString();
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w->saveDocument()->isDirty());
    auto back = readBack(w->saveDocument()->path());
    ASSERT_TRUE(back);
    auto original = readBack(testdata_ / "saves" / "20111102-005808.SAV");
    ASSERT_TRUE(original);
    // Compared with the original file, the file written lacks exactly the count reported.
    EXPECT_EQ(saveeditor::countHuts(original->model()) - saveeditor::countHuts(back->model()), huts);

    // Revealing says how many tiles some player did not know.
    const int32_t hidden = saveeditor::hiddenTiles(w->saveDocument()->model());
    ASSERT_GT(hidden, 0);
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdMapReveal"), Qt::LeftButton);
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("Revealed %1 tiles.").arg(hidden));
    EXPECT_EQ(saveeditor::hiddenTiles(w->saveDocument()->model()), 0);
}

// The map page follows the save: another file, another "Seen by", an edit of the map.
TEST_F(SaveEditorWindowTest, TheMapPageRedrawsWhenTheSaveOrTheViewerChanges) {
    // The map follows the "Seen by" choice, an edit of the tiles, its undo, and another save; an
    // edit of the tiles leaves the unit list unfilled.
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    QTest::keyClick(w.get(), Qt::Key_6, Qt::ControlModifier);
    // Counts cells drawn as unknown, visiting only tiles where x + y is even: x starts at y % 2
    // and steps by two.
    const auto unknownTiles = [&] {
        const mapimage::MapSource* map = w->mapView()->map();
        int unknown = 0;
        for (int y = 0; map && y < map->height(); ++y)
            for (int x = y % 2; x < map->width(); x += 2)
                unknown += map->cellAt(x, y)->sight == mapimage::Sight::Unknown;
        return unknown;
    };
    ASSERT_TRUE(w->mapView()->map());
    // The first "Seen by" entry shows every tile.
    EXPECT_EQ(unknownTiles(), 0);
    auto* seenBy = child<QComboBox>(w.get(), "lstMapPlayer");
    // Player 1's view leaves some tiles unknown.
    seenBy->setCurrentIndex(seenBy->findData(1));
    EXPECT_GT(unknownTiles(), 0) << "what player 1 does not know";
    // An edit of the tiles redraws the map and leaves the other pages' lists as they are.
    // (A mark on a row is lost when the list is filled again.)
    child<QListWidget>(w.get(), "lstUNITS")->item(0)->setData(Qt::UserRole + 1, "kept");
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdMapReveal"), Qt::LeftButton);
    EXPECT_EQ(unknownTiles(), 0) << "revealed";
    EXPECT_EQ(child<QListWidget>(w.get(), "lstUNITS")->item(0)->data(Qt::UserRole + 1).toString(), "kept");
    // The title ends with " *" once there are unsaved changes.
    EXPECT_TRUE(w->windowTitle().endsWith(" *")) << w->windowTitle().toStdString();
    // Undo is a change like any other: every page follows it.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_GT(unknownTiles(), 0) << "undone";

    diag.answers = {Answer::Yes};  // the reveal is let go
    ASSERT_TRUE(w->loadSave(saveCopy("unc-test.sav")));
    ASSERT_TRUE(w->mapView()->map());
    EXPECT_EQ(w->mapView()->map()->width(), w->saveDocument()->model().Map().Width());
    // The new map has the new save's width, which is not zero.
    EXPECT_NE(w->mapView()->map()->width(), 0);
}

// The choice of game graphics appears once the game folder holds terrain sheets. It is looked for
// when the map is drawn again, and kept when the viewer changes.
TEST_F(SaveEditorWindowTest, TheMapPageOffersGameGraphicsOnceTheGameFolderHasTerrainSheets) {
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    QTest::keyClick(w.get(), Qt::Key_6, Qt::ControlModifier);
    MapView* view = w->mapView();
    ASSERT_TRUE(view->map());
    EXPECT_FALSE(view->gameGraphicsChoice()->isVisible()) << "no Art\\Terrain in the game folder";

    // The sheets are looked for again as the map is drawn again, until there are some.
    const fs::path terrain = toPath(path("game")) / "Art" / "Terrain";
    fs::create_directories(terrain);
    // Writes a grey sheet for each expected sheet name. A write must return a positive count.
    for (int s = 0; s < mapimage::kSheetCount; ++s)
        ASSERT_GT(companion::PcxImage(mapimage::kSheetWidth, mapimage::kSheetHeight, companion::greyPalette(), 7)
                      .write(terrain / (std::string(mapimage::sheetName(s)) + ".pcx")),
                  0);
    auto* seenBy = child<QComboBox>(w.get(), "lstMapPlayer");
    ASSERT_GT(seenBy->count(), 1);
    // Changing "Seen by" redraws the map, which looks for the sheets again.
    seenBy->setCurrentIndex(1);
    ASSERT_TRUE(view->gameGraphicsChoice()->isVisible());
    QTest::mouseClick(view->gameGraphicsChoice(), Qt::LeftButton);
    EXPECT_TRUE(view->gameGraphics());
    // Another player's view keeps the choice.
    seenBy->setCurrentIndex(0);
    EXPECT_TRUE(view->gameGraphics());
}

// With no huts, one message says so and the save stays clean.
TEST_F(SaveEditorWindowTest, RemovingHutsFromAMapWithoutAnySaysSoAndChangesNothing) {
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    w->showPage(SaveEditorWindow::MapPage);
    QTest::mouseClick(child<QPushButton>(w.get(), "cmdRemoveHuts"), Qt::LeftButton);
    EXPECT_FALSE(w->saveDocument()->isDirty());
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_EQ(diag.entries.back().text, "No goody huts on the map.");
}

// Starts from a starting-position file are put on the map and the others taken off, reported in
// one box, as one undo step; a start on no tile, a damaged file and a cut file are refused and
// change nothing.
TEST_F(SaveEditorWindowTest, AStartingPositionFilesStartsAreLoadedOntoTheMap) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    edit::SaveDocument& doc = *w->saveDocument();
    const SAVE_Map& map = doc.model().Map();
    const std::vector<uint8_t> before = doc.bytes();
    // A start is marked by value 8 in both Part1 and Part2 of the tile's bonuses.
    const auto start = [](const SAVE_Map_Tile& t) { return (t.Part1.Bonuses & 8) != 0 && (t.Part2.Bonuses & 8) != 0; };
    // Three civilizations: one at 10,10 with a FOW block, one at 21,5, and one with no position.
    const std::string text = "@BEGIN CIV\nNAME=One\nID=1\nCORDS=10,10\n@BEGIN FOW\n x\nxox\n x\n@END FOW\n@END CIV\n"
                             "@BEGIN CIV\nNAME=Two\nID=2\nCORDS=21,5\n@END CIV\n"
                             "@BEGIN CIV\nNAME=Nowhere\nID=3\n@END CIV\n";
    const QString file = path("starts.cpf");
    writeFileBytes(toPath(file), std::vector<uint8_t>(text.begin(), text.end()));
    const std::set<int64_t> starts = {map.TileAt(10, 10), map.TileAt(21, 5)};
    // Counts the tiles carrying the start mark that are not among the two new starts; the report
    // must name that number as taken off.
    int takenOff = 0;
    for (size_t t = 0; t < map.Tiles.size(); ++t)
        takenOff += (map.Tiles[t].Part1.Bonuses & 8) && !starts.count(int64_t(t));
    answers = {file};
    child<QAction>(w.get(), "mnuLoadCPF")->trigger();
    ASSERT_EQ(w->statusBar()->currentMessage(), "Loaded starts.cpf")
        << (diag.entries.empty() ? "" : diag.entries.back().text);
    // What it did, in a box: the starts put on, those taken off and the civilization without one.
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    const auto said = std::find_if(diag.entries.begin(), diag.entries.end(), [](const auto& e) {
        return e.kind == RecordingDiagnostics::Entry::Message;
    });
    EXPECT_EQ(said->text, "starts.cpf: 2 starting positions put on the map, " + std::to_string(takenOff) +
                              " taken off; 1 civilizations of the file have no position.");
    diag.entries.clear();
    EXPECT_EQ(requests.back().kind, FileDialogRequest::Open);
    EXPECT_TRUE(requests.back().filters.front().contains("*.cpf"));
    // The two starts and no other tile.
    for (size_t t = 0; t < map.Tiles.size(); ++t) EXPECT_EQ(start(map.Tiles[t]), starts.count(int64_t(t)) > 0) << t;
    EXPECT_EQ(doc.undoStack().count(), 1u);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.bytes() == before);

    // A start on no tile is refused with a message, a damaged file with the reader's; nothing changes.
    const std::string offTile = "@BEGIN CIV\nID=1\nCORDS=10,11\n@END CIV\n";
    writeFileBytes(toPath(file), std::vector<uint8_t>(offTile.begin(), offTile.end()));
    answers = {file};
    child<QAction>(w.get(), "mnuLoadCPF")->trigger();
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    // @END CIV with no @BEGIN CIV before it.
    const std::string damaged = "@END CIV\n";
    writeFileBytes(toPath(file), std::vector<uint8_t>(damaged.begin(), damaged.end()));
    answers = {file};
    child<QAction>(w.get(), "mnuLoadCPF")->trigger();
    EXPECT_TRUE(diag.findPopup(popup::kCpfCivEnd));
    // Cut short: refused, not read as a file without starts that takes every start away.
    const std::string cut = "@BEGIN CIV\nID=1\nCORDS=10,10\n";
    writeFileBytes(toPath(file), std::vector<uint8_t>(cut.begin(), cut.end()));
    answers = {file};
    child<QAction>(w.get(), "mnuLoadCPF")->trigger();
    ASSERT_FALSE(diag.entries.empty());
    EXPECT_NE(diag.entries.back().text.find("has no @END CIV"), std::string::npos) << diag.entries.back().text;
    EXPECT_TRUE(doc.bytes() == before);
    // Index 0: the earlier load is undone, and no refused file added a step.
    EXPECT_EQ(doc.undoStack().index(), 0u);
}

// Every caption a window of the editor shows, by control.
std::map<QObject*, QString> captions(QWidget* w) {
    // Text of each button, label, group box and action, keyed by object.
    std::map<QObject*, QString> c;
    for (QObject* o : w->findChildren<QObject*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(o)) c[o] = b->text();
        if (auto* l = qobject_cast<QLabel*>(o)) c[o] = l->text();
        if (auto* g = qobject_cast<QGroupBox*>(o)) c[o] = g->title();
        if (auto* a = qobject_cast<QAction*>(o)) c[o] = a->text();
    }
    return c;
}

// The last turn's date follows the turn limit on the game's scale, and undo restores the label.
TEST_F(SaveEditorWindowTest, TheLastTurnsDateFollowsTheTurnLimit) {
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    w->showPage(SaveEditorWindow::GamePage);
    auto* label = child<QLabel>(w.get(), "lblEndTurn");
    const QString before = label->text();
    EXPECT_FALSE(before.isEmpty());
    // The game's own scale: 4000 BC, 50 years a turn for the first 25 turns, 2050 AD after 540.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "4000 BC"}, {"25", "2750 BC"}, {"540", "2050 AD"}};
    for (const auto& [turn, date] : cases) {
        // Each limit typed is one committed edit; undoing all of them restores the first label.
        typeInto(child<QSpinBox>(w.get(), "txtEndTurn"), turn);
        EXPECT_EQ(label->text(), date) << turn;
    }
    while (w->saveDocument()->undoStack().canUndo()) QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(label->text(), before);
}

// The Alt letter of a caption ("&&" is a plain ampersand); none when it has no mnemonic.
std::optional<QChar> mnemonic(const QString& text) {
    // Scans for an ampersand followed by another character. "&&" is skipped as a literal
    // ampersand, and a lone ampersand at the end gives no letter. Example: "Save &As" gives A;
    // "R&&D" gives none.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return std::nullopt;
}

// On every page, and in the filter and batch modes, what Alt reaches is one control only: the page's
// labels, buttons and boxes, the tabs and the menus. No caption shows a stray ampersand.
TEST_F(SaveEditorWindowTest, EveryAltLetterReachesOneControlOnEachPage) {
    // On each page, then on the units page in filter and in batch mode, each Alt letter belongs to
    // one visible, enabled control, tab or menu, and no label without a field shows an ampersand.
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    // Each page, then the units page in filter mode and in batch mode.
    for (int step = 0; step < SaveEditorWindow::PageCount + 2; ++step) {
        // The two extra steps show the units page again, first with filter mode set, then with
        // batch mode set.
        const int page = step < SaveEditorWindow::PageCount ? step : SaveEditorWindow::UnitsPage;
        if (step == SaveEditorWindow::PageCount) w->setFilterMode(true);
        if (step == SaveEditorWindow::PageCount + 1) w->setBatchMode(true);
        w->showPage(page);
        // Each letter maps to the list of controls that claim it.
        std::map<QChar, QStringList> owners;
        const auto add = [&](const QString& text, const QString& who) {
            if (const auto letter = mnemonic(text)) owners[*letter] << who + " \"" + text + "\"";
        };
        // Only enabled tabs take a letter.
        for (int t = 0; t < w->tabStrip()->count(); ++t)
            if (w->tabStrip()->isTabEnabled(t)) add(w->tabStrip()->tabText(t), "tab");
        for (QAction* menu : w->menuBar()->actions()) add(menu->text(), "menu");
        for (QWidget* c : w->centralWidget()->findChildren<QWidget*>()) {
            // A disabled control takes no Alt letter; a label's letter goes to its field.
            auto* asLabel = qobject_cast<QLabel*>(c);
            // A label with a buddy gives its letter to that field, so the field's enabled state
            // decides.
            const QWidget* target = asLabel && asLabel->buddy() ? asLabel->buddy() : c;
            if (!c->isVisibleTo(w.get()) || !target->isEnabledTo(w.get())) continue;
            QString text;
            // Labels count only with a buddy, and group boxes only when checkable.
            if (auto* label = qobject_cast<QLabel*>(c))
                text = label->buddy() ? label->text() : QString();
            else if (auto* button = qobject_cast<QAbstractButton*>(c))
                text = button->text();
            else if (auto* group = qobject_cast<QGroupBox*>(c))
                text = group->isCheckable() ? group->title() : QString();
            // A plain label with no buddy would show its ampersand, so it must contain no
            // mnemonic.
            if (auto* label = qobject_cast<QLabel*>(c); label && !label->buddy() && label->textFormat() != Qt::RichText) {
                EXPECT_FALSE(mnemonic(label->text())) << "a label without a field shows its ampersand: "
                                                      << label->text().toStdString();
            }
            add(text, c->objectName());
        }
        // Each letter must belong to exactly one control.
        for (const auto& [letter, who] : owners)
            EXPECT_EQ(who.size(), 1) << SaveEditorWindow::pageName(page).toStdString()
                                     << (w->filterMode() ? " (filter)" : w->batchMode() ? " (batch)" : "") << ": Alt+"
                                     << QString(letter).toStdString() << " " << who.join(", ").toStdString();
    }
}

// The filter's lists take the room of a wider or taller window, and each name can be read whole.
TEST_F(SaveEditorWindowTest, FilterListsGrowWithTheWindowAndShowWholeNames) {
    auto w = openOn("COTM162.SAV");
    ASSERT_TRUE(w->saveDocument());
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->filterMode());
    auto* types = child<QListWidget>(w.get(), "lstFilterPRTO");
    // Events are processed, so the layout settles before each size is read.
    QCoreApplication::processEvents();
    const QSize before = types->size();
    w->resize(1600, 1100);
    QCoreApplication::processEvents();
    EXPECT_GT(types->width(), before.width());
    EXPECT_GT(types->height(), before.height());
    ASSERT_GT(types->count(), 1);
    // Each row's tooltip is its full text, so names cut off by the list's width can be read.
    for (int r = 0; r < types->count(); ++r) EXPECT_EQ(types->item(r)->toolTip(), types->item(r)->text());
}

// Every control that edits the save names a field its records have, on a save with its own rules
// and on one without: a field renamed in the model fails here.
TEST_F(SaveEditorWindowTest, EveryBoundFieldPathResolves) {
    // Every binding names an existing control and a field the save's records have, on saves with
    // and without their own rules.
    for (const char* name : {"COTM162.SAV", "unc-test.sav"}) {
        auto w = openOn(name);
        ASSERT_TRUE(w->saveDocument());
        std::set<std::string> controls;
        for (const sge::FieldBinding& b : w->bindings()) {
            EXPECT_FALSE(b.control.empty()) << b.tag << "." << b.field;
            // The control must exist in the window by that name.
            EXPECT_TRUE(w->findChild<QWidget*>(QString::fromStdString(b.control))) << b.control;
            controls.insert(b.control);
        }
        // Controls from several pages must be among those bound.
        for (const char* control : {"txtDamage", "txtFounded", "lstRACE", "txtAttack", "txtLEADName", "optSex"})
            EXPECT_TRUE(controls.count(control)) << control;
        std::vector<sge::FieldBinding> bindings = w->bindings();
        // A save without its own unit rules has no PRTO records to edit.
        if (!sge::hasOwnRulesSection(w->saveDocument()->model(), "PRTO"))
            std::erase_if(bindings, [](const sge::FieldBinding& b) { return b.tag == "PRTO"; });
        // Any binding whose tag and field name no record field is reported.
        for (const sge::FieldBinding& b : sge::unresolvedBindings(w->saveDocument()->model(), bindings))
            ADD_FAILURE() << name << ": " << b.control << " edits " << b.tag << "." << b.field << ", which is no field";
    }
    // The check itself: a name no record has is reported.
    auto w = openOn("COTM162.SAV");
    // A check of the check: a valid and a misspelt field are given, and exactly the misspelt one
    // is returned.
    const auto missing =
        sge::unresolvedBindings(w->saveDocument()->model(), {{"txtX", "UNIT", "Damage"}, {"txtY", "UNIT", "Damadge"}});
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].field, "Damadge");
}

// The shipped language file gives each control the caption it already has, and another language's
// texts replace those they name while others keep the defaults.
TEST_F(SaveEditorWindowTest, TheLanguageFileNamesEveryControlInTheWindowsOrder) {
    // The shipped file holds the window's own captions, each at its control's place.
    {
        SaveEditorWindow w(context);
        // Captions taken before showing are compared with those after showing.
        const auto before = captions(&w);
        QStringList tabs;
        for (int i = 0; i < w.tabStrip()->count(); ++i) tabs << w.tabStrip()->tabText(i);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.windowTitle(), "VORN - SaveGame Modifier");
        int compared = 0;
        for (const auto& [control, text] : captions(&w)) {
            // Controls Qt makes while showing (the tab strip's scroll buttons) have no captions of ours.
            const auto was = before.find(control);
            // Objects made only while showing have no entry before and are skipped.
            if (was == before.end()) continue;
            EXPECT_EQ(text, was->second) << control->objectName().toStdString();
            ++compared;
        }
        // Every control known before showing was compared.
        EXPECT_EQ(compared, int(before.size()));
        for (int i = 0; i < w.tabStrip()->count(); ++i) EXPECT_EQ(w.tabStrip()->tabText(i), tabs[i]);
    }
    // Another language's texts take their places.
    useLanguage({"@BEGIN SGEOVERRIDE", "Spielstand", "@BEGIN BUTTONS", "&Neu zeichnen", "@END BUTTONS",
                 "@BEGIN MENUS", "&Datei", "@END MENUS", "@BEGIN TABS", "&Einheiten", "&St\xc3\xa4" "dte",
                 "@END TABS", "@END SGEOVERRIDE"});
    SaveEditorWindow w(context);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The override replaces the title's second part.
    EXPECT_EQ(w.windowTitle(), "VORN - Spielstand");
    EXPECT_EQ(child<QPushButton>(&w, "cmdUpdateHistograph")->text(), "&Neu zeichnen");
    EXPECT_EQ(child<QMenu>(&w, "mnuFile")->title(), "&Datei");
    EXPECT_EQ(w.tabStrip()->tabText(0), "&Einheiten");
    // Tab 2 is not in the override, so it keeps its default caption.
    EXPECT_EQ(w.tabStrip()->tabText(2), "&Players");
}

// The tool list's entry for the editor opens on a save, keeps a set size once shown, and shows
// each page by name.
TEST_F(SaveEditorWindowTest, TheToolListOpensTheEditorOnASaveWithAPicturePerPage) {
    const auto tools = toolList();
    const auto it = std::find_if(tools.begin(), tools.end(),
                                 [](const ToolWindowType& t) { return t.id == ToolId::SaveGameEditor; });
    ASSERT_NE(it, tools.end());
    EXPECT_TRUE(it->switches.contains("/sge") && it->switches.contains("/saveedit"));
    ASSERT_TRUE(it->built());
    ASSERT_TRUE(it->gameVersionLimit);
    // The entry is refused for version 1.30.
    EXPECT_TRUE(it->refusedFor(1.30f));
    std::unique_ptr<QWidget> window(it->create(context));
    it->loadFile(window.get(), saveCopy("COTM162.SAV"));
    auto* w = qobject_cast<SaveEditorWindow*>(window.get());
    ASSERT_TRUE(w && w->saveDocument());
    // It keeps the size it is given once shown (showing places it inside the screen): what the modes
    // hide takes no room.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1024, 768);
    QCoreApplication::processEvents();
    // Hidden mode controls take no room, so the window keeps the size it was given.
    EXPECT_EQ(window->size(), QSize(1024, 768));
    ASSERT_EQ(it->pages.size(), size_t(SaveEditorWindow::PageCount));
    for (int page = 0; page < SaveEditorWindow::PageCount; ++page) {
        // Each page entry is named with the prefix save_editor_ and shows its own tab.
        EXPECT_EQ(it->pages[size_t(page)].name, "save_editor_" + SaveEditorWindow::pageName(page));
        it->pages[size_t(page)].show(window.get());
        EXPECT_EQ(w->tabStrip()->currentIndex(), page);
    }
}


// An edit fills again only the pages that show what it touched: the page in front at once, a hidden
// one when it is next shown. A load or an undo fills every page.
TEST_F(SaveEditorWindowTest, AnEditRefillsOnlyThePagesShowingWhatItTouched) {
    // An edit refills the page in front at once and a hidden page when it is next shown, and only
    // the pages showing what it touched; a load or an undo refills every page.
    auto w = openWindow();
    // A snapshot of each page's refresh count.
    const auto counts = [&] {
        std::array<int, SaveEditorWindow::PageCount> c{};
        for (int p = 0; p < SaveEditorWindow::PageCount; ++p) c[size_t(p)] = w->refreshCount(p);
        return c;
    };
    // The pages filled since `before`, once every page has been shown.
    const auto refilled = [&](const std::array<int, SaveEditorWindow::PageCount>& before) {
        std::set<int> pages;
        for (int p = 0; p < SaveEditorWindow::PageCount; ++p) w->showPage(p);
        for (int p = 0; p < SaveEditorWindow::PageCount; ++p)
            if (w->refreshCount(p) > before[size_t(p)]) pages.insert(p);
        return pages;
    };
    using W = SaveEditorWindow;
    const std::set<int> all = {W::UnitsPage, W::CitiesPage,  W::PlayersPage, W::DiplomacyPage,
                               W::GamePage,  W::MapPage,     W::HistoryPage};

    auto before = counts();
    answers = {saveCopy("COTM162.SAV")};
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(w->saveDocument());
    EXPECT_EQ(refilled(before), all) << "a load fills every page";
    edit::SaveDocument& doc = *w->saveDocument();
    SaveFile& save = doc.model();
    QWidget* win = w.get();

    struct Edit {
        const char* what;
        int page;
        std::function<void()> act;
        std::set<int> pages;
        // The values the pages show are the save's, once they have been shown.
        std::function<bool()> shown;
    };
    const Edit edits[] = {
        {"a unit's damage", W::UnitsPage,
         [&] {
             w->selectUnit(0);
             typeInto(child<QSpinBox>(win, "txtDamage"), QString::number(save.Unit(0).Damage + 1));
         },
         {W::UnitsPage, W::MapPage},
         [&] { return child<QSpinBox>(win, "txtDamage")->value() == save.Unit(0).Damage; }},
        {"a city's food", W::CitiesPage,
         [&] {
             w->selectCity(1);
             typeInto(child<QSpinBox>(win, "txtFood"), QString::number(save.City(1).Food() + 7));
         },
         {W::UnitsPage, W::CitiesPage, W::MapPage},
         [&] { return child<QSpinBox>(win, "txtFood")->value() == save.City(1).Food(); }},
        {"a player's gold", W::PlayersPage,
         [&] {
             w->selectPlayer(1);
             typeInto(child<QSpinBox>(win, "txtGold"), "12345");
         },
         {W::PlayersPage},
         [&] { return save.Player(1)->Gold() == 12345 && child<QSpinBox>(win, "txtGold")->value() == 12345; }},
        // The name stands in every list of players.
        {"a player's name", W::PlayersPage,
         [&] {
             w->selectPlayer(1);
             typeInto(child<QLineEdit>(win, "txtLEADName"), "Atlantis");
         },
         {W::UnitsPage, W::CitiesPage, W::PlayersPage, W::DiplomacyPage, W::MapPage, W::HistoryPage},
         [&] {
             auto* owners = child<QComboBox>(win, "lstCityOwner");
             return save.Player(1)->Name.StringValue() == "Atlantis" &&
                    owners->itemText(owners->findData(1)).contains("Atlantis");
         }},
        {"the map's tiles", W::MapPage,
         [&] { QTest::mouseClick(child<QPushButton>(win, "cmdMapReveal"), Qt::LeftButton); },
         {W::MapPage},
         [&] { return w->mapView()->map() && w->mapView()->map()->width() == save.Map().Width(); }},
        // The years of the game date the founding of the cities.
        {"the game's last turn", W::GamePage,
         [&] { typeInto(child<QSpinBox>(win, "txtEndTurn"), "321"); },
         {W::GamePage, W::CitiesPage},
         [&] { return save.Game().TurnLimit == 321 && child<QSpinBox>(win, "txtEndTurn")->value() == 321; }},
    };
    // After each edit only the page in front refreshed at once; hidden pages are unchanged until
    // refilled shows them.
    for (const Edit& e : edits) {
        w->showPage(e.page);
        before = counts();
        const size_t steps = doc.undoStack().index();
        e.act();
        ASSERT_EQ(doc.undoStack().index(), steps + 1) << e.what;
        EXPECT_GT(w->refreshCount(e.page), before[size_t(e.page)]) << e.what << ": the page in front at once";
        for (int p = 0; p < W::PageCount; ++p) {
            if (p == e.page) continue;
            EXPECT_EQ(w->refreshCount(p), before[size_t(p)]) << e.what << ": hidden page " << p;
        }
        EXPECT_EQ(refilled(before), e.pages) << e.what;
        // After the refill, the edited page shows the save's values.
        w->showPage(e.page);
        EXPECT_TRUE(e.shown()) << e.what;
    }

    // Undo may touch anything: every page follows it.
    before = counts();
    // Undo refills every page.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(save.Game().TurnLimit, 321);
    EXPECT_EQ(refilled(before), all);
    EXPECT_EQ(child<QSpinBox>(win, "txtEndTurn")->value(), save.Game().TurnLimit);
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// A rectangle dragged on the map page, plains and roads set on it through the terrain dialog: every
// land tile of it changes, its water stays water, and one undo gives back the save's bytes.
TEST_F(SaveEditorWindowTest, TerrainOfADraggedRectangleIsOneUndoStep) {
    // A rectangle dragged on the map, with plains and roads set through the terrain dialog, is one
    // undo step: land tiles change, water tiles keep no road, and undo restores the bytes.
    auto w = openOn("unc-test.sav");
    ASSERT_TRUE(w->saveDocument());
    const std::vector<uint8_t> original = w->saveDocument()->bytes();
    w->showPage(SaveEditorWindow::MapPage);
    MapView* view = w->mapView();
    ASSERT_TRUE(view->map());
    // A stretch of coast: land and water in one rectangle.
    const SAVE_Map& m = w->saveDocument()->model().Map();
    // The first tile with terrain kind 11 (the high four bits of Part2.Terrain) at least seven
    // tiles from every edge, leaving room for the rectangle.
    int x = -1, y = -1;
    for (size_t i = 0; i < m.Tiles.size() && x < 0; ++i) {
        const int tx = m.TileX(int64_t(i)), ty = m.TileY(int64_t(i));
        if ((m.Tiles[i].Part2.Terrain >> 4) == 11 && tx > 6 && ty > 6 && tx < m.Width() - 6 && ty < m.Height() - 6) {
            x = tx;
            y = ty;
        }
    }
    ASSERT_GE(x, 0);
    // Enlarged and centred, so both corners lie inside the viewport.
    view->setScale(8);
    view->centreOn({x, y});
    QWidget* port = view->viewport();
    // The corners (x − 2, y − 2) and (x + 2, y + 2) share the parity of (x, y), so both are tiles.
    const QPoint from = view->tileCentreInView({x - 2, y - 2}), to = view->tileCentreInView({x + 2, y + 2});
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    // Two moves with the left button held, the second at the far corner, make a drag rather than a
    // click.
    for (const QPoint p : {from + QPoint(6, 3), to}) {
        QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(port, &move);
    }
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    ASSERT_TRUE(view->selectedArea());
    EXPECT_TRUE(*view->selectedArea() == (MapView::Area{x - 2, y - 2, x + 2, y + 2}));
    // The tile label reports the rectangle's corners.
    EXPECT_EQ(child<QLabel>(w.get(), "lblMapTile")->text(),
              QStringLiteral("Tiles %1, %2 to %3, %4").arg(x - 2).arg(y - 2).arg(x + 2).arg(y + 2));

    // The dialog, by keyboard: plains chosen in its list, roads ticked.
    const std::vector<std::string> names = saveeditor::terrainNames(w->saveDocument()->model());
    // trigger below blocks in the dialog's own loop, so the dialog is driven from a timer that
    // fires once it is open.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* terrain = child<QComboBox>(dialog, "lstTerrain");
        terrain->setFocus();
        // names[1] is the terrain every land tile is then expected to have (kind 1).
        terrain->setCurrentIndex(terrain->findText(QString::fromStdString(names[1])));
        auto* road = child<QCheckBox>(dialog, "chkOverlay_road");
        road->setFocus();
        QTest::keyClick(road, Qt::Key_Space);
        ASSERT_EQ(road->checkState(), Qt::Checked);
        // A box no tile has takes one press to tick and one to clear (no third state between).
        auto* outpost = child<QCheckBox>(dialog, "chkOverlay_outpost");
        ASSERT_EQ(outpost->checkState(), Qt::Unchecked);
        outpost->setFocus();
        QTest::keyClick(outpost, Qt::Key_Space);
        EXPECT_EQ(outpost->checkState(), Qt::Checked);
        QTest::keyClick(outpost, Qt::Key_Space);
        EXPECT_EQ(outpost->checkState(), Qt::Unchecked);
        // Return accepts the dialog.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    w->findChild<QAction*>("mnuTerrain")->trigger();
    // The whole rectangle is one undo step.
    EXPECT_EQ(w->saveDocument()->undoStack().index(), 1u) << "one step";
    const SAVE_Map& after = w->saveDocument()->model().Map();
    int land = 0;
    for (int ty = y - 2; ty <= y + 2; ++ty)
        for (int tx = x - 2 + ((x + ty) & 1); tx <= x + 2; tx += 2) {
            const SAVE_Map_Tile& now = *after.getTileAt(tx, ty);
            // Kinds 11 and above are left as water and must get no road bit.
            if ((now.Part2.Terrain >> 4) >= 11) {
                EXPECT_EQ(now.Part2.Overlays & 1, 0) << tx << ", " << ty;
                continue;
            }
            ++land;
            // Land tiles become kind 1 with overlay bit 0, the road, set.
            EXPECT_EQ(now.Part2.Terrain >> 4, 1) << tx << ", " << ty;
            EXPECT_EQ(now.Part2.Overlays & 1, 1) << tx << ", " << ty;
        }
    EXPECT_GT(land, 0);
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Changed ")) << w->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(view->selectedArea()) << "the rectangle stays selected";

    // The dialog gone, the window is the active one again (offscreen says so itself).
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->saveDocument()->undoStack().index(), 0u);
    // One undo restores every tile of the rectangle, byte for byte.
    EXPECT_TRUE(w->saveDocument()->bytes() == original) << "one undo restores every tile";
}

}  // namespace
}  // namespace vorn::test

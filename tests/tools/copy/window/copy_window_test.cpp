// The copy tool's window, driven offscreen by keyboard and mouse on temporary copies of real files:
// a scenario with its mod folder as the game folder, so the copies bring the art and text files
// along when the scenario is saved.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <map>

#include "app/widgets/file_dialogs.h"
#include "app/lang/language.h"
#include "app/widgets/map_view.h"
#include "gametext/pedia_text.h"
#include "core/vorn/pcx.h"
#include "mapimage/map_source.h"
#include "mapimage/terrain_sheets.h"
#include "ops/copy/map_operations.h"
#include "ops/copy/start_positions.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/copy/copy_window.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using copytool::CopyWindow;

fs::path toPath(const QString& p) {
    return fs::path(p.toStdU16String());
}

// The scenario as it is on disk now, read the way the game reads it.
std::unique_ptr<BIC2> readBack(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p << ": " << scenario->lastError;
    return scenario;
}

std::string textOf(const fs::path& p) {
    const auto b = readFileBytes(p);
    return std::string(b.begin(), b.end());
}

std::string findings(const BIC2& s) {
    std::string t;
    for (const Finding& f : checkScenario(s)) t += f.text() + "\n";
    return t;
}

class CopyWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        // Copies wait for Save, but in the test of the setting.
        settings.SaveOnCopy = false;
        game_ = toPath(path("game"));
        fs::copy(testdata_ / "mods" / "jamesmod", game_, fs::copy_options::recursive);
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, path("game"));
        context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }

    // A writable copy of a test file, named as it is.
    QString scenarioCopy(const std::string& rel) {
        const fs::path from = testdata_ / rel;
        const fs::path to = toPath(path(QString::fromStdString(from.filename().string())));
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        return QString::fromStdU16String(to.u16string());
    }

    std::unique_ptr<CopyWindow> openWindow() {
        auto w = std::make_unique<CopyWindow>(context);
        w->resize(1024, 768);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    bool popupShown(int number) const { return diag.findPopup(number) != nullptr; }
    bool wasAsked(int number) const {
        return std::any_of(diag.entries.begin(), diag.entries.end(), [number](const auto& e) {
            return e.kind == RecordingDiagnostics::Entry::Question && e.number == number;
        });
    }

    fs::path testdata_, game_;
    std::vector<QString> answers;
    std::vector<FileDialogRequest> requests;
};

TEST_F(CopyWindowTest, CopiesAUnitByKeyboardAndMouseAndSavesItWithItsArt) {
    const QString file = scenarioCopy("expanded/James's Mod.biq");
    auto w = openWindow();
    EXPECT_TRUE(diag.logged("CT: Loading..."));
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdUnitCopy")->isEnabled()) << "nothing to copy before a file is open";

    // Ctrl+O opens the scenario.
    answers = {file};
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Open);
    ASSERT_TRUE(w->copyDocument());
    EXPECT_EQ(w->findChild<QLabel*>("lblBICStatus")->text(), "Rules only");
    EXPECT_TRUE(w->windowTitle().startsWith("VORN - Zelt")) << w->windowTitle().toStdString();

    // Six frames show, the four hidden ones never do; the captions are the language file's.
    for (SectionId id : {SectionId::EXPR, SectionId::TERR, SectionId::ERAS, SectionId::WSIZ})
        EXPECT_TRUE(w->frame(id)->isHidden()) << sectionTag(id);
    EXPECT_EQ(w->frame(SectionId::BLDG)->title(), "Improvements/Wonders");
    QListWidget* units = w->list(SectionId::PRTO);
    // Primary entries only: the strategy entries follow them in the file.
    BIC2& model = w->copyDocument()->model();
    EXPECT_EQ(units->count(), model.PRTOS().FirstStrategyIndex());
    EXPECT_EQ(w->list(SectionId::BLDG)->count(), 83);

    // The unit is picked by typing its name into the list; its icon shows.
    units->setFocus();
    QTest::keyClicks(units, "Engineer");
    ASSERT_TRUE(units->currentItem());
    ASSERT_EQ(units->currentItem()->text(), "Engineer");
    const int engineer = units->currentItem()->data(Qt::UserRole).toInt();
    EXPECT_FALSE(w->unitIcon()->pixmap().isNull());
    // The record's number in hexadecimal, as the game's tables count.
    EXPECT_EQ(w->findChild<QLabel*>("lblSelectedIndex")->text(),
              QString("Engineer (0x%1)").arg(QString::number(engineer, 16).toUpper()));

    // The number field takes whole numbers from 0 to 1000 only.
    QLineEdit* count = w->countField(SectionId::PRTO);
    QTest::keyClicks(count, "1a-5001");
    EXPECT_EQ(count->text(), "150");
    count->clear();
    QTest::keyClicks(count, "1");

    // The rename box enables its field (space bar), the new name goes in.
    QCheckBox* rename = w->findChild<QCheckBox*>("chkRenameUnits");
    QLineEdit* name = w->findChild<QLineEdit*>("txtUnitRename");
    EXPECT_FALSE(name->isEnabled());
    rename->setFocus();
    QTest::keyClick(rename, Qt::Key_Space);
    ASSERT_TRUE(name->isEnabled());
    QTest::keyClicks(name, "Sapper");

    const int32_t before = model.PRTOS().Count();
    QTest::mouseClick(w->findChild<QPushButton*>("cmdUnitCopy"), Qt::LeftButton);
    EXPECT_FALSE(popupShown(popup::kDone)) << "no box for what went well";
    EXPECT_EQ(w->statusBar()->currentMessage(), "Records copied: 1");
    EXPECT_TRUE(diag.logged("CT: Copying..."));
    EXPECT_GT(model.PRTOS().Count(), before);
    EXPECT_TRUE(units->findItems("Sapper", Qt::MatchExactly).size() == 1);
    EXPECT_TRUE(count->text().isEmpty()) << "a second click does not copy again";
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(w->undoAction()->isEnabled());
    // The art folder waits for the save.
    EXPECT_FALSE(fs::exists(game_ / "Art" / "Units" / "Sapper"));

    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->isWindowModified());
    const auto saved = readBack(toPath(file));
    EXPECT_EQ(findings(*saved), "");
    const auto sapper = findScenarioRecord(*saved, SectionId::PRTO, "Sapper");
    ASSERT_TRUE(sapper);
    EXPECT_EQ(saved->PRTOS().Item(*sapper).icon, saved->PRTOS().Item(engineer).icon);
    EXPECT_TRUE(fs::is_regular_file(game_ / "Art" / "Units" / "Sapper" / "Sapper.ini"));
    EXPECT_TRUE(fs::exists(toPath(file + ".BAK"))) << "the file replaced is kept";
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Saved James's Mod.biq ("))
        << w->statusBar()->currentMessage().toStdString();
}

// Tab walks each frame from its list down before the next frame, in the order the frames stand,
// then the buttons; no letter opens two things with Alt.
TEST_F(CopyWindowTest, TabFollowsTheFramesAndEveryAltLetterIsOnce) {
    const QString file = scenarioCopy("expanded/James's Mod.biq");
    auto w = openWindow();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(w->loadScenario(file));
    // Every name and key box ticked, so their fields take the focus too.
    for (QCheckBox* c : w->findChildren<QCheckBox*>()) c->setChecked(true);
    w->list(SectionId::BLDG)->setFocus();
    QStringList frames;  // the frame of each focus in turn, "buttons" below them
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QString where = "buttons";
        for (QWidget* p = focus->parentWidget(); p; p = p->parentWidget())
            if (auto* box = qobject_cast<QGroupBox*>(p)) where = box->objectName();
        if (frames.isEmpty() || frames.back() != where) frames << where;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const QStringList order{"fraBLDG", "fraUNITS", "fraTECH", "fraRACE", "fraCTZN", "fraGOOD", "buttons"};
    ASSERT_GE(frames.size(), order.size()) << frames.join(" ").toStdString();
    EXPECT_EQ(frames.mid(0, order.size()), order) << frames.join(" ").toStdString();

    // The menu titles and the buttons and boxes of the window: each Alt letter once.
    std::map<QChar, QStringList> letters;
    const auto add = [&](const QString& text) {
        const qsizetype at = text.indexOf('&');
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != '&') letters[text[at + 1].toLower()] << text;
    };
    for (QAction* a : w->menuBar()->actions()) add(a->text());
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(w.get())) add(b->text());
    for (const auto& [letter, texts] : letters)
        EXPECT_EQ(texts.size(), 1) << "Alt+" << QString(letter).toStdString() << ": "
                                   << texts.join(" | ").toStdString();
}

// Buildings copied where the picture file of the splashes is missing: the copies are made and the
// user is told they have no splash.
TEST_F(CopyWindowTest, BuildingCopiesWithoutThePictureFileAreTold) {
    const QString file = scenarioCopy("expanded/James's Mod.biq");
    fs::remove(game_ / "Text" / "PediaIcons.txt");
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(file));
    const int before = w->list(SectionId::BLDG)->count();
    w->list(SectionId::BLDG)->setCurrentRow(0);
    QTest::keyClicks(w->countField(SectionId::BLDG), "1");
    QTest::mouseClick(w->findChild<QPushButton*>("cmdUnitCopy"), Qt::LeftButton);
    EXPECT_EQ(w->list(SectionId::BLDG)->count(), before + 1);
    EXPECT_TRUE(popupShown(popup::kSplashPediaMissing));
}

// Another file loaded: nothing of the last one is shown as chosen.
TEST_F(CopyWindowTest, AnotherFileClearsTheLastOnesChoices) {
    const QString mod = scenarioCopy("expanded/James's Mod.biq");
    const QString other = scenarioCopy("rules/conquests.biq");
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(mod));
    QListWidget* civs = w->list(SectionId::RACE);
    civs->setFocus();
    civs->setCurrentRow(3);
    auto* label = w->findChild<QLabel*>("lblSelectedIndex");
    ASSERT_TRUE(label->text().endsWith("(0x3)")) << label->text().toStdString();
    w->list(SectionId::PRTO)->setCurrentRow(5);

    ASSERT_TRUE(w->loadScenario(other));
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(civs->currentRow(), 0);
    EXPECT_EQ(w->list(SectionId::PRTO)->currentRow(), 0);
}

// A copy of each kind that takes a new name and civilopedia key, through the window's boxes, saved
// where every file has its .BAK already: the copy has the name and key, the civilopedia and picture
// entries of the key are there, a unit its art folder; the old backups are kept byte for byte and
// no temporary file is left.
TEST_F(CopyWindowTest, RenamedCopiesOfEachKindGetTheirKeyAndEntries) {
    struct Case {
        SectionId section;
        const char* file;
        const char* source;
        const char* rename;  // the boxes
        const char* key;
        const char* name;
        const char* newKey;
    };
    const Case cases[] = {
        {SectionId::BLDG, "expanded/James's Mod.biq", "Temple", "chkBLDGRename", "chkBLDGChangeID", "Shrine",
         "BLDG_Shrine"},
        {SectionId::PRTO, "expanded/James's Mod.biq", "Engineer", "chkRenameUnits", "chkUnitChangeID",
         "Sapper", "PRTO_Sapper"},
        {SectionId::TECH, "expanded/James's Mod.biq", "Masonry", "chkTECHRename", "chkTECHChangeID",
         "Stonecraft", "TECH_Stonecraft"},
        {SectionId::RACE, "scenarios/Long Winded Changes v0.01 (BIC 2.05).bic", "Rome", "chkRACERename",
         "chkRACEChangeID", "Latium", "RACE_LATINS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sectionTag(c.section));
        fs::remove_all(game_);
        fs::copy(testdata_ / "mods" / "jamesmod", game_, fs::copy_options::recursive);
        const QString file = scenarioCopy(c.file);
        const fs::path pedia = game_ / "Text" / "Civilopedia.txt";
        const fs::path icons = game_ / "Text" / "PediaIcons.txt";
        // Backups of an earlier save, which nothing may replace.
        for (const fs::path& p : {toPath(file), pedia, icons}) {
            fs::path bak = p;
            bak += ".BAK";
            writeFileBytes(bak, std::vector<uint8_t>{'o', 'l', 'd'});
        }
        auto w = openWindow();
        ASSERT_TRUE(w->loadScenario(file));
        const std::string findingsBefore = findings(w->copyDocument()->model());
        QListWidget* list = w->list(c.section);
        const auto items = list->findItems(c.source, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << (list->count() ? list->item(1)->text().toStdString() : "an empty list");
        list->setCurrentItem(items[0]);
        const int source = items[0]->data(Qt::UserRole).toInt();
        QTest::keyClicks(w->countField(c.section), "1");
        for (const auto& [box, text] : {std::pair{c.rename, c.name}, std::pair{c.key, c.newKey}}) {
            QCheckBox* check = w->findChild<QCheckBox*>(box);
            ASSERT_TRUE(check) << box;
            EXPECT_FALSE(check->text().isEmpty());
            QTest::mouseClick(check, Qt::LeftButton);
            auto* field = w->findChild<QLineEdit*>(QString(box)
                                                       .replace("chk", "txt")
                                                       .replace("ChangeID", "ID")
                                                       .replace("RenameUnits", "UnitRename"));
            ASSERT_TRUE(field && field->isEnabled()) << box;
            QTest::keyClicks(field, text);
        }
        ASSERT_TRUE(w->copySelected());
        ASSERT_TRUE(w->save());
        EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Saved " + QFileInfo(file).fileName() + " ("))
            << w->statusBar()->currentMessage().toStdString();

        const auto saved = readBack(toPath(file));
        EXPECT_EQ(findings(*saved), findingsBefore);
        const auto copy = findScenarioRecord(*saved, c.section, c.name);
        ASSERT_TRUE(copy);
        EXPECT_GT(*copy, source);
        const std::vector<Field> fields = scenarioRecordFields(*saved, c.section, *copy);
        const Field* id = findField(fields, "ID");
        ASSERT_TRUE(id);
        EXPECT_EQ(id->text(), c.newKey);
        const auto pediaText = gametext::PediaText::parse(textOf(pedia));
        EXPECT_TRUE(pediaText.contains(c.newKey));
        EXPECT_TRUE(pediaText.contains("DESC_" + std::string(c.newKey)));
        if (c.section == SectionId::PRTO) {
            EXPECT_TRUE(
                fs::is_regular_file(game_ / "Art" / "Units" / c.name / (std::string(c.name) + ".ini")));
        }
        for (const fs::path& p : {toPath(file), pedia}) {
            fs::path bak = p;
            bak += ".BAK";
            EXPECT_EQ(textOf(bak), "old") << bak;
        }
        for (const auto& e : fs::recursive_directory_iterator(toPath(path(""))))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();

        // Another file: the boxes are empty and off again.
        ASSERT_TRUE(w->loadScenario(scenarioCopy("scenarios/Custom Rules Only.biq")));
        for (const auto& box : {c.rename, c.key})
            EXPECT_FALSE(w->findChild<QCheckBox*>(box)->isChecked()) << box;
        EXPECT_TRUE(w->countField(c.section)->text().isEmpty());
    }
}

TEST_F(CopyWindowTest, CopiesSeveralSectionsAtOnceAndUndoesEachCopy) {
    const QString file = scenarioCopy("expanded/James's Mod.biq");
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(file));
    BIC2& model = w->copyDocument()->model();
    const int32_t buildings = model.BLDGS().Count(), techs = model.TECHS().Count(), races = model.RACES().Count();

    // Two buildings under a new civilopedia key, and a technology.
    QListWidget* bldg = w->list(SectionId::BLDG);
    bldg->setFocus();
    QTest::keyClicks(bldg, "Barracks");
    ASSERT_EQ(bldg->currentItem()->text(), "Barracks");
    EXPECT_FALSE(w->buildingIcon()->pixmap().isNull());
    QTest::keyClicks(w->countField(SectionId::BLDG), "2");
    QTest::mouseClick(w->findChild<QCheckBox*>("chkBLDGChangeID"), Qt::LeftButton);
    QTest::keyClicks(w->findChild<QLineEdit*>("txtBLDGID"), "BLDG_Drill_Hall");
    QTest::keyClicks(w->countField(SectionId::TECH), "1");
    // A civilization past the 32 a unit's availability has room for is refused, and stops the copy
    // there: the sections before it are copied, the ones after it are not.
    QTest::keyClicks(w->countField(SectionId::RACE), "1");
    ASSERT_TRUE(w->copySelected());
    EXPECT_EQ(model.BLDGS().Count(), buildings + 2);
    EXPECT_EQ(model.BLDGS().Item(buildings + 1).ID.StringValue(), "BLDG_Drill_Hall");
    EXPECT_EQ(model.RACES().Count(), races);
    EXPECT_EQ(model.TECHS().Count(), techs) << "technologies come after civilizations";
    const bool toldWhy = std::any_of(diag.entries.begin(), diag.entries.end(), [](const auto& e) {
        return e.kind == RecordingDiagnostics::Entry::Message && e.text.find("32") != std::string::npos;
    });
    EXPECT_TRUE(toldWhy);
    EXPECT_EQ(findings(model), "");

    // Ctrl+Z takes the copy back; the window is clean again and closes without a question.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.BLDGS().Count(), buildings);
    EXPECT_EQ(w->list(SectionId::BLDG)->count(), buildings);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(w->close());
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 0);
    EXPECT_TRUE(diag.logged("CT: Bye"));
}

TEST_F(CopyWindowTest, SaveOnCopyWritesTheFileAtOnce) {
    settings.SaveOnCopy = true;
    const QString file = scenarioCopy("expanded/James's Mod.biq");
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(file));
    const int32_t citizens = w->copyDocument()->model().CTZNS().Count();
    QTest::keyClicks(w->countField(SectionId::CTZN), "3");
    ASSERT_TRUE(w->copySelected());
    EXPECT_FALSE(w->copyDocument()->isDirty());
    EXPECT_EQ(readBack(toPath(file))->CTZNS().Count(), citizens + 3);
}

TEST_F(CopyWindowTest, AsksBeforeUnsavedCopiesAreLost) {
    const QString file = scenarioCopy("expanded/James's Mod.biq");
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(file));
    QTest::keyClicks(w->countField(SectionId::CTZN), "1");
    ASSERT_TRUE(w->copySelected());
    const auto* doc = w->copyDocument();

    // Cancel: neither closing nor loading another file goes on; the question names the file.
    diag.answers = {Answer::Cancel, Answer::Cancel};
    EXPECT_FALSE(w->close());
    answers = {file};
    EXPECT_FALSE(w->chooseScenario());
    EXPECT_TRUE(requests.empty()) << "the open dialog comes after the question";
    EXPECT_EQ(w->copyDocument(), doc);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 2);
    EXPECT_EQ(diag.entries.back().args, std::vector<std::string>{"James's Mod.biq"});
    // Discard: the file is read again as it is on disk, after one question.
    diag.entries.clear();
    diag.answers = {Answer::Discard};
    answers = {file};
    QTest::mouseClick(w->findChild<QPushButton*>("cmdLoad"), Qt::LeftButton);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
    EXPECT_NE(w->copyDocument(), doc);
    EXPECT_FALSE(w->copyDocument()->isDirty());
    EXPECT_EQ(readBack(toPath(file))->CTZNS().Count(), w->copyDocument()->model().CTZNS().Count());
    EXPECT_EQ(w->statusBar()->currentMessage(), "Loaded James's Mod.biq");
    // Save: the copies are written, then the file is loaded.
    QTest::keyClicks(w->countField(SectionId::CTZN), "1");
    ASSERT_TRUE(w->copySelected());
    const int32_t citizens = w->copyDocument()->model().CTZNS().Count();
    diag.answers = {Answer::Yes};
    answers = {file};
    EXPECT_TRUE(w->chooseScenario());
    EXPECT_EQ(w->copyDocument()->model().CTZNS().Count(), citizens);
}

TEST_F(CopyWindowTest, MapOperationsOnAScenarioWithAMap) {
    const QString file = scenarioCopy("scenarios/Custom Rules and Map.biq");
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(file));
    EXPECT_EQ(w->findChild<QLabel*>("lblBICStatus")->text(), "Rules and map");
    for (const char* b : {"cmdMapStats", "cmdGenerateCPF", "cmdMapOptions"})
        EXPECT_TRUE(w->findChild<QPushButton*>(b)->isEnabled()) << b;

    // Statistics: every resource of the rules in the list, one per line.
    w->mapStatistics();
    const auto* stats = diag.findPopup(popup::kMapStatistics);
    ASSERT_TRUE(stats);
    ASSERT_EQ(stats->args.size(), 5u);
    EXPECT_EQ(std::stoll(stats->args[2]), std::stoll(stats->args[0]) + std::stoll(stats->args[1]));
    BIC2& model = w->copyDocument()->model();
    const std::string& resources = stats->args[4];
    for (int32_t i = 0; i < model.GOODS().Count(); ++i)
        EXPECT_NE(resources.find(" " + model.GOODS().Item(i).Name.StringValue()), std::string::npos) << resources;
    EXPECT_EQ(QString::fromStdString(resources).count(" and "), 1) << resources;

    // Starting positions: this map has none, which is said before a file is asked for.
    const size_t asked = requests.size();
    EXPECT_FALSE(w->generateCpf());
    EXPECT_EQ(requests.size(), asked);
    ASSERT_FALSE(diag.entries.empty());
    EXPECT_EQ(diag.entries.back().kind, RecordingDiagnostics::Entry::Message);
    EXPECT_NE(diag.entries.back().text.find("no starting locations"), std::string::npos) << diag.entries.back().text;
    // With one, the file the dialog names, proposed after the scenario.
    model.TILES().Item(0).C3CBonuses |= kStartLocationBonus;
    answers = {path("starts.cpf")};
    ASSERT_TRUE(w->generateCpf());
    EXPECT_EQ(requests.back().proposedName, "Custom Rules and Map.CPF");
    std::string error;
    const auto text = readFileBytes(toPath(path("starts.cpf")));
    const auto expected = cpfText(model, error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(std::string(text.begin(), text.end()), *expected);

    // Map options: a flag set through the window's dialog is one edit, not yet written.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        QCheckBox* round = dialog->findChild<QCheckBox*>("chkRoundWorld");
        round->setChecked(!round->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
        dialog->accept();
    });
    const bool wasRound = vorn::mapFlags(model).roundWorld;
    w->mapOptions();
    EXPECT_NE(vorn::mapFlags(model).roundWorld, wasRound);
    EXPECT_TRUE(w->copyDocument()->isDirty());
    EXPECT_EQ(vorn::mapFlags(*readBack(toPath(file))).roundWorld, wasRound);

    // The map opens in a window of its own.
    w->drawMap();
    ASSERT_TRUE(w->mapWindow());
    EXPECT_TRUE(w->mapWindow()->isVisible());
    EXPECT_TRUE(w->mapWindow()->map());

    // Removing the map writes the file at once, the flag change with it: asked first.
    diag.answers = {Answer::Cancel};
    EXPECT_FALSE(w->removeMap());
    EXPECT_TRUE(readBack(toPath(file))->hasMap());
    EXPECT_TRUE(wasAsked(popup::kRemoveMapNow));
    diag.answers = {Answer::Yes};
    ASSERT_TRUE(w->removeMap());
    EXPECT_FALSE(w->copyDocument()->isDirty());
    EXPECT_EQ(w->findChild<QLabel*>("lblBICStatus")->text(), "Rules only");
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdMapStats")->isEnabled());
    EXPECT_FALSE(w->mapMenu()->findChild<QAction*>("mnuMapExport")->isEnabled());
    EXPECT_FALSE(readBack(toPath(file))->hasMap());
    // ... and a map comes back from another file, written at once too.
    answers = {scenarioCopy("scenarios/Custom Map Only.biq")};
    diag.answers = {Answer::Yes};
    ASSERT_TRUE(w->importMap());
    EXPECT_TRUE(wasAsked(popup::kImportMapNow));
    EXPECT_TRUE(readBack(toPath(file))->hasMap());
    EXPECT_EQ(findings(*readBack(toPath(file))), "");
}

// What the map window shows now.
QImage picture(MapView& view) {
    return view.viewport()->grab().toImage();
}

// The picture a map window freshly opened on `scenario` shows.
QImage freshPicture(const BIC2& scenario, QSize size) {
    MapView view(languageTable());
    view.resize(size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.showScenario(scenario);
    return picture(view);
}

TEST_F(CopyWindowTest, MapWindowFollowsTheScenarioLoadedRemovedAndImported) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenarioCopy("scenarios/Custom Rules and Map.biq")));
    w->drawMap();
    MapView* view = w->mapWindow();
    ASSERT_TRUE(view && view->map());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const QImage first = picture(*view);
    EXPECT_EQ(first, freshPicture(w->copyDocument()->model(), view->size()));

    // Another file: the open window shows its map, not the one before.
    ASSERT_TRUE(w->loadScenario(scenarioCopy("scenarios/MEM Europe (Small).biq")));
    const BIC2& second = w->copyDocument()->model();
    ASSERT_TRUE(view->isVisible());
    const QImage now = picture(*view);
    EXPECT_NE(now, first);
    EXPECT_EQ(now, freshPicture(second, view->size()));
    const auto expected = mapimage::MapSource::fromScenario(second);
    ASSERT_TRUE(view->map());
    EXPECT_EQ(view->map()->width(), expected.width());
    EXPECT_EQ(view->map()->height(), expected.height());
    EXPECT_TRUE(view->windowTitle().endsWith("MEM Europe (Small).biq")) << view->windowTitle().toStdString();

    // Removed, the map leaves the window; imported, the new one shows in it.
    diag.answers = {Answer::Yes};  // it writes at once: asked first
    ASSERT_TRUE(w->removeMap());
    EXPECT_FALSE(view->map());
    const QString imported = scenarioCopy("scenarios/Custom Rules and Map.biq");
    answers = {imported};
    diag.answers = {Answer::Yes};
    ASSERT_TRUE(w->importMap()) << (diag.entries.empty() ? "" : diag.entries.back().text);
    ASSERT_TRUE(view->map());
    EXPECT_EQ(picture(*view), freshPicture(*readBack(toPath(imported)), view->size()));
}

TEST_F(CopyWindowTest, MapWindowOffersGameGraphicsWhereTheGameFolderHasTerrainSheets) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenarioCopy("scenarios/Custom Rules and Map.biq")));
    w->drawMap();
    MapView* view = w->mapWindow();
    ASSERT_TRUE(view && view->map());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_FALSE(view->gameGraphicsChoice()->isVisible()) << "the mod folder has no Art\\Terrain";
    const QImage plain = picture(*view);

    // Sheets of one colour in the game folder (beside the mod's art), named in another case than the
    // game's.
    const QRgb sheetColour = qRgb(201, 41, 31);
    companion::Palette palette{};
    palette[3] = 201, palette[4] = 41, palette[5] = 31;
    fs::create_directories(game_ / "Art" / "TERRAIN");
    for (int s = 0; s < mapimage::kSheetCount; ++s)
        ASSERT_GT(companion::PcxImage(mapimage::kSheetWidth, mapimage::kSheetHeight, palette, 1)
                      .write(game_ / "Art" / "TERRAIN" / (std::string(mapimage::sheetName(s)) + ".PCX")),
                  0);
    w->drawMap();
    ASSERT_TRUE(view->gameGraphicsChoice()->isVisible());
    EXPECT_EQ(picture(*view), plain) << "offered, not imposed";
    QTest::mouseClick(view->gameGraphicsChoice(), Qt::LeftButton);
    ASSERT_TRUE(view->gameGraphics());
    const QImage drawn = picture(*view);
    int fromSheets = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) fromSheets += drawn.pixel(x, y) == sheetColour;
    EXPECT_GT(fromSheets, drawn.width() * drawn.height() / 4);
}

TEST_F(CopyWindowTest, ScenarioWithoutRulesOrMapIsToldAndOffersNothing) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenarioCopy("scenarios/Custom None.biq")));
    EXPECT_TRUE(popupShown(popup::kNoRulesNoMap));
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdUnitCopy")->isEnabled());
    EXPECT_FALSE(w->frame(SectionId::PRTO)->isEnabled());
    EXPECT_EQ(w->list(SectionId::PRTO)->count(), 0);
    EXPECT_FALSE(w->copySelected());
}

TEST_F(CopyWindowTest, ToolsMenuOffersTheProgramsOtherWindowsThatThisBuildHas) {
    std::vector<ToolId> opened;
    QWidget* settingsOver = nullptr;
    context.shell.hasTool = [](ToolId id) { return id == ToolId::PediaEditor; };
    context.shell.openTool = [&](ToolId id) { opened.push_back(id); };
    context.shell.showSettings = [&](QWidget* parent) { settingsOver = parent; };
    auto w = openWindow();
    const auto entry = [&](const char* name) { return w->findChild<QAction*>(name); };
    EXPECT_FALSE(entry("mnuSaveEdit")->isVisible());
    ASSERT_TRUE(entry("mnuPediaEdit")->isVisible());
    EXPECT_FALSE(entry("mnuAbout")->isVisible()) << "the program gave no about window";
    entry("mnuPediaEdit")->trigger();
    entry("mnuSettings")->trigger();
    EXPECT_EQ(opened, std::vector<ToolId>{ToolId::PediaEditor});
    EXPECT_EQ(settingsOver, w.get());
    // The captions are the language file's, counted past the common Edit menu.
    EXPECT_EQ(entry("mnuPediaEdit")->text(), "&Civilopedia editor");
    EXPECT_EQ(entry("mnuDrawMap")->text(), "Open Map in window.");
}

TEST_F(CopyWindowTest, IsTheToolOfTheZeltButton) {
    const auto tools = toolList();
    const auto copy = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t.id == ToolId::CopyTool; });
    ASSERT_NE(copy, tools.end());
    ASSERT_TRUE(copy->built());
    EXPECT_TRUE(copy->switches.contains("/zelt"));
    std::unique_ptr<QWidget> w(copy->create(context));
    ASSERT_TRUE(qobject_cast<CopyWindow*>(w.get()));
    copy->loadFile(w.get(), scenarioCopy("expanded/James's Mod.biq"));
    EXPECT_TRUE(static_cast<CopyWindow*>(w.get())->copyDocument());
}


// A civilization exported by its button from one scenario and imported by the other button into
// another: one undo step; a damaged pack is refused with its reason and changes nothing.
TEST_F(CopyWindowTest, ExportsAndImportsACivilizationByItsButtons) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenarioCopy("expanded/James's Mod.biq")));
    auto* exportButton = w->findChild<QPushButton*>("cmdExportTool");
    auto* importButton = w->findChild<QPushButton*>("cmdImportTool");
    ASSERT_TRUE(exportButton && importButton);
    EXPECT_EQ(exportButton->text(), "E&xport civilization");
    EXPECT_EQ(importButton->text(), "Import ci&vilization");
    QListWidget* civs = w->list(SectionId::RACE);
    civs->setFocus();
    QTest::keyClicks(civs, "Korea");
    ASSERT_EQ(civs->currentItem()->text(), "Korea");
    const QString pack = path("korea.civ");
    answers = {pack};
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Save);
    EXPECT_EQ(requests[0].title, "Export the civilization as");
    EXPECT_EQ(requests[0].proposedName, "Korea.civ");
    EXPECT_EQ(textOf(toPath(pack)).substr(0, 7), "CIV3MOD");
    EXPECT_EQ(w->statusBar()->currentMessage(), "Civilization Korea exported to korea.civ");

    ASSERT_TRUE(w->loadScenario(scenarioCopy("expanded/5 Mesoamerica.biq")));
    BIC2& model = w->copyDocument()->model();
    const std::vector<uint8_t> before = w->copyDocument()->bytes();
    answers = {pack};
    QTest::mouseClick(importButton, Qt::LeftButton);
    ASSERT_EQ(model.RACES().Count(), 8);
    EXPECT_EQ(model.RACES().Item(7).Name.StringValue(), "Korea");
    EXPECT_EQ(civs->count(), 8);
    EXPECT_EQ(w->statusBar()->currentMessage(), "Civilization Korea added with 2 units");
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(findings(model), "");
    // What the target lacks is told.
    EXPECT_EQ(diag.entries.back().kind, RecordingDiagnostics::Entry::Message);
    EXPECT_NE(diag.entries.back().text.find("the file has no TECH Bronze Working"), std::string::npos);

    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->copyDocument()->bytes(), before);
    EXPECT_EQ(civs->count(), 7);
    EXPECT_FALSE(w->isWindowModified());

    auto bytes = readFileBytes(toPath(pack));
    bytes[bytes.size() / 2] ^= 1;
    writeFileBytes(toPath(path("damaged.civ")), bytes);
    diag.entries.clear();
    answers = {path("damaged.civ")};
    QTest::mouseClick(importButton, Qt::LeftButton);
    EXPECT_EQ(model.RACES().Count(), 7);
    EXPECT_FALSE(w->isWindowModified());
    ASSERT_FALSE(diag.entries.empty());
    EXPECT_NE(diag.entries.back().text.find("checksum does not match"), std::string::npos) << diag.entries.back().text;
}

}  // namespace
}  // namespace vorn::test

// The unit creation wizard's window, driven offscreen by keyboard on temporary copies of real files:
// the mod folder as the game folder and its scenario, so the unit's art and civilopedia entries land
// in the copy.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "app/widgets/file_dialogs.h"
#include "app/widgets/pcx_view.h"
#include "gametext/pedia_text.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/pedia/pedia_window.h"
#include "tools/tool_list.h"
#include "tools/unitwizard/unit_wizard_window.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using unitwizard::UnitWizardWindow;

fs::path toPath(const QString& p) {
    return fs::path(p.toStdU16String());
}

std::string fileText(const fs::path& p) {
    const auto b = readFileBytes(p);
    return std::string(b.begin(), b.end());
}

std::unique_ptr<BIC2> readBack(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p << ": " << scenario->lastError;
    return scenario;
}

std::string findings(const BIC2& s) {
    std::string t;
    for (const Finding& f : checkScenario(s)) t += f.text() + "\n";
    return t;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class UnitWizardWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        game_ = toPath(path("game"));
        fs::copy(testdata_ / "mods" / "jamesmod", game_, fs::copy_options::recursive);
        for (const auto& e : fs::recursive_directory_iterator(game_))
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, path("game"));
        scenarioFile_ = toPath(path("James's Mod.biq"));
        fs::copy_file(testdata_ / "expanded/James's Mod.biq", scenarioFile_);
        fs::permissions(scenarioFile_, fs::perms::owner_read | fs::perms::owner_write);
        context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            return QString::fromStdU16String(scenarioFile_.u16string());
        };
    }

    std::unique_ptr<UnitWizardWindow> openWindow() {
        auto w = std::make_unique<UnitWizardWindow>(context);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    // Ctrl+Page Down (N), Ctrl+Page Up (B), Ctrl+Return (F), wherever the focus is.
    static void press(QWidget* w, Qt::Key letter) {
        const Qt::Key key = letter == Qt::Key_N   ? Qt::Key_PageDown
                            : letter == Qt::Key_B ? Qt::Key_PageUp
                                                  : Qt::Key_Return;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w, key, Qt::ControlModifier);
    }

    // Answers the next message box with `button` once it shows; tells whether one did.
    void answerNextBox(QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxesShown++;
                box->button(button)->click();
            }
        });
    }

    // A unit Finish takes, entered on the pages of a window loaded with the scenario.
    static void describeLancer(UnitWizardWindow& w) {
        QTest::keyClicks(w.findChild<QLineEdit*>("txtName"), "Test Lancer");
        w.findChild<QListWidget*>("chkAIStrat")->item(0)->setCheckState(Qt::Checked);
        auto* animations = w.findChild<QListWidget*>("lstAnimations");
        for (int i = 0; i < animations->count(); ++i)
            if (animations->item(i)->text() == "DEFAULT") animations->setCurrentRow(i);
        w.goToPage(UnitWizardWindow::AnimationFiles);
        w.findChild<QLineEdit*>("txtAnimationFile")->setText("LancerDefault.flc");
    }
    // The lines of the Finish page's list of files.
    static QStringList finishList(UnitWizardWindow& w) {
        QStringList out;
        auto* list = w.findChild<QListWidget*>("lstFinishFiles");
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    fs::path testdata_, game_, scenarioFile_;
    std::vector<FileDialogRequest> requests;
    int boxesShown = 0;
};

TEST_F(UnitWizardWindowTest, WalksThePagesByKeyboardAndFinishesIntoTheScenario) {
    const auto before = readBack(scenarioFile_);
    const std::string findingsBefore = findings(*before);
    const int32_t units = before->PRTOS().Count();
    auto w = openWindow();
    EXPECT_TRUE(w->windowTitle().startsWith("VORN - Unit Creation Wizard")) << w->windowTitle().toStdString();
    EXPECT_EQ(w->findChild<QPushButton*>("cmdNext")->text(), "&Next >");
    EXPECT_EQ(w->page(), UnitWizardWindow::Welcome);
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdFinish")->isEnabled());

    // "Add to an existing Scenario" is taken at first; Next asks for the file and reads it.
    press(w.get(), Qt::Key_N);
    ASSERT_EQ(w->page(), UnitWizardWindow::SelectFile);
    EXPECT_TRUE(w->findChild<QRadioButton*>("optBIC1")->isChecked());
    press(w.get(), Qt::Key_N);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Open);
    ASSERT_EQ(w->page(), UnitWizardWindow::Generic);
    ASSERT_TRUE(w->scenarioDocument());

    // The name is typed where the focus is; the key follows it until it is typed itself.
    QTest::keyClicks(QApplication::focusWidget(), "Test Lancer");
    EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), "Test Lancer");
    EXPECT_EQ(w->findChild<QLineEdit*>("txtPediaEntry")->text(), "PRTO_Test_Lancer");
    // The lists come from the scenario: its civilizations and terrains.
    EXPECT_EQ(w->findChild<QListWidget*>("lstRACEAvailableTo")->count(),
              before->section(SectionId::RACE)->Count());
    EXPECT_GT(w->findChild<QListWidget*>("lstTERRIgnore")->count(), 10);

    press(w.get(), Qt::Key_N);  // Unit Stats: the focus is in the first field
    ASSERT_EQ(w->page(), UnitWizardWindow::Stats);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "40");
    press(w.get(), Qt::Key_N);  // Abilities, in the game's terms
    EXPECT_EQ(w->findChild<QListWidget*>("lstAbilities")->item(0)->text(), "Wheeled");
    press(w.get(), Qt::Key_N);  // Orders
    press(w.get(), Qt::Key_N);  // AI strategies: Offence and Defence checked with the space bar
    ASSERT_EQ(w->page(), UnitWizardWindow::Strategies);
    auto* strategies = w->findChild<QListWidget*>("chkAIStrat");
    EXPECT_EQ(QApplication::focusWidget(), strategies);
    strategies->setCurrentRow(0);
    QTest::keyClick(strategies, Qt::Key_Space);
    QTest::keyClick(strategies, Qt::Key_Down);
    QTest::keyClick(strategies, Qt::Key_Space);
    EXPECT_EQ(w->design().aiStrategies, (std::vector<int32_t>{0, 1}));
    press(w.get(), Qt::Key_B);  // and back again, keeping them
    EXPECT_EQ(w->page(), UnitWizardWindow::Orders);
    press(w.get(), Qt::Key_N);
    EXPECT_EQ(w->design().aiStrategies, (std::vector<int32_t>{0, 1}));
    press(w.get(), Qt::Key_N);  // Civilopedia: added to the scenario's files
    press(w.get(), Qt::Key_N);  // Animation: a new set
    press(w.get(), Qt::Key_N);  // Animation Files
    ASSERT_EQ(w->page(), UnitWizardWindow::AnimationFiles);
    auto* animations = w->findChild<QListWidget*>("lstAnimations");
    ASSERT_GT(animations->count(), 2);
    // Without a DEFAULT animation the game cannot draw the unit: Next says so and shows its row.
    press(w.get(), Qt::Key_N);
    ASSERT_EQ(w->page(), UnitWizardWindow::AnimationFiles);
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_NE(diag.entries.back().text.find("DEFAULT"), std::string::npos) << diag.entries.back().text;
    EXPECT_EQ(animations->currentRow(), 1);  // DEFAULT
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("txtAnimationFile"));
    QTest::keyClicks(QApplication::focusWidget(), "LancerDefault.flc");
    EXPECT_EQ(w->findChild<QLineEdit*>("txtTiming")->text(), "0.500000");
    press(w.get(), Qt::Key_N);  // Position: after the last unit
    press(w.get(), Qt::Key_N);
    ASSERT_EQ(w->page(), UnitWizardWindow::FinishPage);
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdNext")->isEnabled());

    // The page lists what Finish makes and replaces, the scenario last: each mark true of the disk now.
    std::vector<std::pair<QString, fs::path>> listed;
    auto* list = w->findChild<QListWidget*>("lstFinishFiles");
    ASSERT_TRUE(list);
    for (int i = 0; i < list->count(); ++i) {
        const QString line = list->item(i)->text();
        const qsizetype colon = line.indexOf(": ");
        ASSERT_GT(colon, 0) << line.toStdString();
        listed.emplace_back(line.left(colon), toPath(line.mid(colon + 2)));
        EXPECT_EQ(listed.back().first == "will be created", !fs::exists(listed.back().second))
            << line.toStdString();
        EXPECT_EQ(listed.back().first == "will be replaced", fs::exists(listed.back().second))
            << line.toStdString();
    }
    const auto mark = [&](const fs::path& p) {
        for (const auto& [m, q] : listed)
            if (q.lexically_normal() == p.lexically_normal()) return m;
        return QString("missing");
    };
    // The scenario has no folder of its own: one is made for its texts, the game's stay as they are.
    const fs::path own = game_ / "Scenarios/James's Mod";
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkOwnFolder")->isVisible());
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkOwnFolder")->isChecked());
    EXPECT_FALSE(w->findChild<QLabel*>("lblGameFiles")->isVisible());
    EXPECT_EQ(mark(game_ / "Art/Units/Test Lancer/Test Lancer.ini"), "will be created");
    EXPECT_EQ(mark(own / "Text/Civilopedia.txt"), "will be created");
    EXPECT_EQ(mark(own / "Text/PediaIcons.txt"), "will be created");
    EXPECT_EQ(mark(game_ / "Text/Civilopedia.txt"), "missing");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), std::make_pair(QString("will be replaced"), scenarioFile_));
    const std::string gamePedia = fileText(game_ / "Text/Civilopedia.txt");
    const std::string gameIcons = fileText(game_ / "Text/PediaIcons.txt");

    // Finish; "another unit?" is answered No and the window closes without a question.
    EXPECT_EQ(fs::exists(game_ / "Art/Units/Test Lancer"), false);
    press(w.get(), Qt::Key_F);
    for (const auto& [m, p] : listed) EXPECT_TRUE(fs::exists(p)) << p << " listed but not written";
    int asked = 0;
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Question) {
            EXPECT_EQ(e.number, popup::kAnotherUnit);
            ++asked;
        }
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(boxesShown, 0);
    EXPECT_TRUE(diag.logged("UCW: Bye"));

    const auto after = readBack(scenarioFile_);
    EXPECT_EQ(findings(*after), findingsBefore);
    ASSERT_EQ(after->PRTOS().Count(), units + 2);  // the unit and its Defence entry
    int found = 0;
    for (const auto& u : after->PRTOS().items())
        if (u.ID.StringValue() == "PRTO_Test_Lancer") {
            ++found;
            EXPECT_EQ(u.Cost, 40);
            EXPECT_EQ(u.Name.StringValue(), "Test Lancer");
        }
    EXPECT_EQ(found, 2);
    const std::string ini = fileText(game_ / "Art/Units/Test Lancer/Test Lancer.ini");
    EXPECT_NE(ini.find("[Animations]\r\nBLANK=\r\nDEFAULT=LancerDefault.flc\r\n"), std::string::npos) << ini;
    EXPECT_EQ(count(fileText(own / "Text/Civilopedia.txt"), "\n#PRTO_Test_Lancer"), 1u);
    EXPECT_EQ(count(fileText(own / "Text/PediaIcons.txt"), "\n#ANIMNAME_PRTO_Test_Lancer\n"), 1u);
    EXPECT_EQ(count(fileText(own / "Text/PediaIcons.txt"), "\n#ICON_PRTO_Test_Lancer\n"), 1u);
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt"), gamePedia);
    EXPECT_EQ(fileText(game_ / "Text/PediaIcons.txt"), gameIcons);
    const std::string folders = after->GAMES().Item(0).SearchFolders.StringValue();
    EXPECT_NE((";" + folders + ";").find(";James's Mod;"), std::string::npos) << folders;
}

// Told not to make the scenario's own folder, Finish names the game's own files it changes
// before it changes them.
TEST_F(UnitWizardWindowTest, TheGamesOwnFilesAreNamedBeforeTheyChange) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    describeLancer(*w);
    w->goToPage(UnitWizardWindow::FinishPage);
    ASSERT_EQ(w->page(), UnitWizardWindow::FinishPage);
    auto* own = w->findChild<QCheckBox*>("chkOwnFolder");
    auto* warning = w->findChild<QLabel*>("lblGameFiles");
    ASSERT_TRUE(own->isVisible());
    EXPECT_TRUE(own->text().contains("Scenarios\\James's Mod")) << own->text().toStdString();
    own->setChecked(false);
    ASSERT_TRUE(warning->isVisible());
    const QStringList named = warning->text().split("\n").mid(1);
    ASSERT_EQ(named.size(), 2) << warning->text().toStdString();
    EXPECT_EQ(toPath(named[0]).lexically_normal(), (game_ / "Text/Civilopedia.txt").lexically_normal());
    EXPECT_EQ(toPath(named[1]).lexically_normal(), (game_ / "Text/PediaIcons.txt").lexically_normal());
    ASSERT_TRUE(w->finish());
    EXPECT_EQ(count(fileText(game_ / "Text/Civilopedia.txt"), "\n#PRTO_Test_Lancer"), 1u);
    EXPECT_FALSE(fs::exists(game_ / "Scenarios"));
}

// The AI strategies page is done only with a strategy chosen: Next stays there and says so, the
// page list marks it not done, and Finish stays off without one.
TEST_F(UnitWizardWindowTest, AUnitWithoutAnAiStrategyGoesNoFurther) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    QTest::keyClicks(w->findChild<QLineEdit*>("txtName"), "Test Lancer");
    auto* steps = w->findChild<QListWidget*>("lstSteps");
    const auto mark = [&] { return steps->item(UnitWizardWindow::Strategies)->text(); };
    w->goToPage(UnitWizardWindow::FinishPage);
    ASSERT_EQ(w->page(), UnitWizardWindow::Strategies);
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_NE(diag.entries.back().text.find("AI strategy"), std::string::npos) << diag.entries.back().text;
    w->back();
    EXPECT_TRUE(mark().endsWith("(Undone)")) << mark().toStdString();

    w->findChild<QListWidget*>("chkAIStrat")->item(0)->setCheckState(Qt::Checked);
    auto* animations = w->findChild<QListWidget*>("lstAnimations");
    w->goToPage(UnitWizardWindow::AnimationFiles);
    for (int i = 0; i < animations->count(); ++i)
        if (animations->item(i)->text() == "DEFAULT") animations->setCurrentRow(i);
    w->findChild<QLineEdit*>("txtAnimationFile")->setText("LancerDefault.flc");
    w->goToPage(UnitWizardWindow::FinishPage);
    ASSERT_EQ(w->page(), UnitWizardWindow::FinishPage);
    EXPECT_TRUE(mark().endsWith("(Done)")) << mark().toStdString();
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdFinish")->isEnabled());
}

// Each of the three lists of resources needed has a label of its own.
TEST_F(UnitWizardWindowTest, EveryResourceListIsLabelled) {
    auto w = openWindow();
    QStringList labels;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->buddy() && l->buddy()->objectName().startsWith("lstGOODRequired")) labels << l->text();
    EXPECT_EQ(labels.size(), 3);
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), 3) << labels.join("|").toStdString();
    EXPECT_FALSE(labels.contains(QString()));
}

// The civilopedia pictures: those of a unit with the same icon, the one chosen among them, or new
// ones named after the unit.
TEST_F(UnitWizardWindowTest, TheCivilopediaPicturesAreChosen) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    BIC2& model = w->scenarioDocument()->model();
    const std::string icons = fileText(game_ / "Text/PediaIcons.txt");
    // The Worker given the Settler's icon: two units share it, each with pictures of its own.
    const int32_t settler = *findScenarioRecord(model, SectionId::PRTO, "Settler");
    const int32_t worker = *findScenarioRecord(model, SectionId::PRTO, "Worker");
    const int32_t icon = model.PRTOS().Item(settler).icon;
    model.PRTOS().Item(worker).icon = icon;
    const std::vector<unitwizard::Choice> sharing = unitwizard::pictureChoices(model, icon, icons);
    ASSERT_GE(sharing.size(), 2u);
    describeLancer(*w);
    w->goToPage(UnitWizardWindow::Stats);
    w->findChild<QSpinBox*>("txtIcon")->setValue(icon);
    w->goToPage(UnitWizardWindow::Pedia);
    ASSERT_EQ(w->page(), UnitWizardWindow::Pedia);
    auto* pictures = w->findChild<QComboBox*>("lstPediaPictures");
    ASSERT_EQ(pictures->count(), int(sharing.size()) + 1);
    for (size_t i = 0; i < sharing.size(); ++i)
        EXPECT_TRUE(pictures->itemText(int(i)).contains(QString::fromStdString(sharing[i].name)))
            << pictures->itemText(int(i)).toStdString();
    EXPECT_EQ(pictures->currentIndex(), 0);
    EXPECT_EQ(w->design().picturesOf, sharing[0].index);
    pictures->setCurrentIndex(1);
    EXPECT_EQ(w->design().picturesOf, sharing[1].index);
    pictures->setCurrentIndex(pictures->count() - 1);
    EXPECT_EQ(w->design().picturesOf, -1);
    pictures->setCurrentIndex(1);
    w->goToPage(UnitWizardWindow::FinishPage);
    ASSERT_TRUE(w->finish());
    const auto written =
        gametext::PediaText::parse(fileText(game_ / "Scenarios/James's Mod/Text/PediaIcons.txt"));
    const auto source = gametext::PediaText::parse(icons);
    const std::string key = "ICON_" + model.PRTOS().Item(sharing[1].index).ID.StringValue();
    std::vector<std::string> got, wanted;
    for (const auto& l : written.body("ICON_PRTO_Test_Lancer")) got.push_back(l.text);
    for (const auto& l : source.body(key))
        if (!l.text.empty()) wanted.push_back(std::string(gametext::trimBlanks(l.text)));
    wanted.resize(2);
    EXPECT_EQ(got, wanted);
}

// Next on the names' page says what is wrong with them there, the field at fault focused.
TEST_F(UnitWizardWindowTest, NamesAndKeysAreCheckedOnTheirPage) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    ASSERT_EQ(w->page(), UnitWizardWindow::Generic);
    auto* name = w->findChild<QLineEdit*>("txtName");
    auto* key = w->findChild<QLineEdit*>("txtPediaEntry");
    struct Case {
        const char *name, *key, *said;
        bool keyAtFault;
    } cases[] = {
        {"", "PRTO_Nameless", "needs a name", false},
        {"Lancer \u6f22", "PRTO_Lancer", "the name", false},  // not in the game's code page
        {"Second Settler", "PRTO_Settler", "already", true},
        {"Spaced", "PRTO_Has Blank", "blank", true},
    };
    for (const Case& c : cases) {
        name->setText(QString::fromUtf8(c.name));
        key->setText(c.key);
        const size_t before = diag.entries.size();
        w->next();
        EXPECT_EQ(w->page(), UnitWizardWindow::Generic) << c.key;
        ASSERT_EQ(diag.entries.size(), before + 1) << c.key;
        EXPECT_NE(diag.entries.back().text.find(c.said), std::string::npos) << diag.entries.back().text;
        EXPECT_EQ(QApplication::focusWidget(), c.keyAtFault ? key : name) << c.key;
    }
    // A page clicked in the page list is gone to, through the checks of the pages between.
    auto* steps = w->findChild<QListWidget*>("lstSteps");
    const auto click = [&](int row) {
        QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, steps->visualItemRect(steps->item(row)).center());
        QApplication::processEvents();
    };
    click(UnitWizardWindow::Orders);
    EXPECT_EQ(w->page(), UnitWizardWindow::Generic) << "the key is still at fault";
    name->setText("Fine Unit");
    key->setText("PRTO_Fine_Unit");
    click(UnitWizardWindow::Orders);
    EXPECT_EQ(w->page(), UnitWizardWindow::Orders);
    click(UnitWizardWindow::Stats);
    EXPECT_EQ(w->page(), UnitWizardWindow::Stats);
}

// With only Conquests there, the game's rules of the older editions are not offered.
TEST_F(UnitWizardWindowTest, OnlyTheEditionsPresentAreOffered) {
    for (const char* key : {"Civ3Path", "PTWPath"})
        registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, QString());
    auto w = openWindow();
    w->next();
    ASSERT_EQ(w->page(), UnitWizardWindow::SelectFile);
    EXPECT_FALSE(w->findChild<QRadioButton*>("optBIC2")->isEnabled()) << "civ3mod.bic needs an older edition";
    auto* newFromRules = w->findChild<QRadioButton*>("optBIC3");
    ASSERT_TRUE(newFromRules->isEnabled());
    newFromRules->setChecked(true);
    context.fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
        requests.push_back(r);
        return std::nullopt;
    };
    w->next();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Save);
    EXPECT_EQ(requests[0].defaultSuffix, "biq");
    ASSERT_EQ(requests[0].filters.size(), 2) << requests[0].filters.join("|").toStdString();
    EXPECT_TRUE(requests[0].filters[0].contains("*.biq"));
    EXPECT_FALSE(requests[0].filters.join("|").contains("*.bic"));
}

TEST_F(UnitWizardWindowTest, ClosingWithSomethingEnteredAsksFirst) {
    const auto bytes = readFileBytes(scenarioFile_);
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    EXPECT_EQ(w->page(), UnitWizardWindow::Generic);

    QTest::keyClicks(w->findChild<QLineEdit*>("txtName"), "Half Done");
    answerNextBox(QMessageBox::No);
    w->findChild<QPushButton*>("cmdClose")->click();
    EXPECT_EQ(boxesShown, 1);
    EXPECT_TRUE(w->isVisible()) << "No keeps the window and what was entered";
    EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), "Half Done");

    answerNextBox(QMessageBox::Yes);
    w->close();
    EXPECT_EQ(boxesShown, 2);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(readFileBytes(scenarioFile_), bytes);
    EXPECT_FALSE(fs::exists(game_ / "Art/Units/Half Done"));

    // An untouched window closes without a question.
    auto quiet = openWindow();
    quiet->close();
    EXPECT_EQ(boxesShown, 2);
    EXPECT_FALSE(quiet->isVisible());
}

// Finish where the scenario and the text files have their .BAK already: it finishes, the old
// backups stay byte for byte (the files replaced are kept as dated ones), no temporary file is left,
// and the status bar says what was saved.
TEST_F(UnitWizardWindowTest, FinishesOverExistingBackupsAndKeepsThem) {
    std::vector<fs::path> baks;
    for (const fs::path& p : {scenarioFile_, game_ / "Text/Civilopedia.txt", game_ / "Text/PediaIcons.txt"}) {
        fs::path bak = p;
        bak += ".BAK";
        writeFileBytes(bak, std::vector<uint8_t>{'o', 'l', 'd'});
        baks.push_back(bak);
    }
    auto w = openWindow();
    w->setProgressDelay(0);
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    QTest::keyClicks(w->findChild<QLineEdit*>("txtName"), "Backup Lancer");
    while (w->page() != UnitWizardWindow::FinishPage) {
        const int was = w->page();
        if (was == UnitWizardWindow::Strategies) {
            auto* strategies = w->findChild<QListWidget*>("chkAIStrat");
            strategies->setCurrentRow(0);
            QTest::keyClick(strategies, Qt::Key_Space);
        }
        if (was == UnitWizardWindow::AnimationFiles) {
            // The game draws no unit without its DEFAULT animation.
            w->findChild<QListWidget*>("lstAnimations")->setCurrentRow(1);
            QTest::keyClicks(w->findChild<QLineEdit*>("txtAnimationFile"), "LancerDefault.flc");
        }
        press(w.get(), Qt::Key_N);
        ASSERT_NE(w->page(), was);
    }
    ASSERT_TRUE(w->finish()) << (diag.entries.empty() ? "" : diag.entries.back().text);
    EXPECT_TRUE(findScenarioRecord(*readBack(scenarioFile_), SectionId::PRTO, "Backup Lancer"));
    for (const fs::path& bak : baks) EXPECT_EQ(fileText(bak), "old") << bak;
    int dated = 0;
    for (const auto& e : fs::recursive_directory_iterator(toPath(path("")))) {
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        const std::string name = e.path().filename().string();
        if (name.starts_with("James's Mod.biq.") && name != "James's Mod.biq.BAK") ++dated;
    }
    EXPECT_EQ(dated, 1) << "the scenario replaced is kept beside the old backup";
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Saved James's Mod.biq ("))
        << w->statusBar()->currentMessage().toStdString();
}

// The Icon number shows its cell of the scenario's units_32.pcx as it changes; a number beyond the
// sheet, or no sheet at all, leaves the number alone.
TEST_F(UnitWizardWindowTest, TheIconNumberShowsItsCellOfTheUnitSheet) {
    const QImage sheet = pcxToQImage(companion::PcxImage::load(game_ / "Art/Units/units_32.pcx"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString scenario = QString::fromStdU16String(scenarioFile_.u16string());
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(scenario));
    auto* icon = w->findChild<QSpinBox*>("txtIcon");
    auto* picture = w->findChild<QLabel*>("picUnitIcon");
    ASSERT_TRUE(icon && picture);
    const auto shown = [&] { return picture->isVisibleTo(picture->parentWidget()); };
    for (int index : {0, 15, 200}) {
        icon->setValue(index);
        const auto cell = unitwizard::unitIconCell(sheet.width(), sheet.height(), index);
        ASSERT_TRUE(cell) << index;
        EXPECT_TRUE(shown()) << index;
        // The sheet's magenta background is shown as transparent, every other pixel as it is.
        QImage expected = sheet.copy(cell->x, cell->y, unitwizard::kUnitIconSize, unitwizard::kUnitIconSize);
        int keyed = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (expected.pixel(x, y) == qRgb(255, 0, 255)) {
                    expected.setPixel(x, y, 0);
                    ++keyed;
                }
        EXPECT_GT(keyed, 0) << index << ": the cell has background around the unit";
        EXPECT_EQ(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected)
            << index;
    }
    icon->setValue(9999);
    EXPECT_FALSE(shown()) << "no cell that far down the sheet";

    fs::remove(game_ / "Art/Units/units_32.pcx");
    ASSERT_TRUE(w->loadScenario(scenario));
    icon->setValue(1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(icon->value(), 1);
}

// Actions the target's edition has not got, and the unused bits of the special actions, get no row;
// the rows left are the ones Finish stores.
TEST_F(UnitWizardWindowTest, ActionRowsFollowTheTargetsEdition) {
    const fs::path bix = toPath(path("ptw.bix"));
    fs::copy_file(testdata_ / "expanded/TETurkhan Test of Time (World Map & Cities).bix", bix);
    fs::permissions(bix, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        fs::path file;
        bool conquests;
    };
    for (const Case& c : {Case{scenarioFile_, true}, Case{bix, false}}) {
        SCOPED_TRACE(c.file.filename().string());
        auto w = openWindow();
        ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(c.file.u16string())));
        auto* special = w->findChild<QListWidget*>("chkPTWSpcOrder");
        auto* worker = w->findChild<QListWidget*>("chkPTWEngOrder");
        ASSERT_EQ(special->count(), 22);
        ASSERT_EQ(worker->count(), 17);
        for (int i = 0; i < special->count(); ++i)
            EXPECT_EQ(special->item(i)->isHidden(), (i >= 10 && i <= 13) || (i >= 14 && !c.conquests))
                << special->item(i)->text().toStdString();
        for (int i = 0; i < worker->count(); ++i)
            EXPECT_EQ(worker->item(i)->isHidden(), i == 16 && !c.conquests) << worker->item(i)->text().toStdString();
        // A hidden row checked anyway (the list's keys reach it) is not stored.
        special->item(12)->setCheckState(Qt::Checked);
        special->item(3)->setCheckState(Qt::Checked);
        EXPECT_EQ(w->design().specialActions, std::vector<int32_t>{3});
    }
}

// Opened by its switch the wizard is waited for behind the splash; the splash goes once, as it shows.
TEST_F(UnitWizardWindowTest, TheSplashGoesWhenTheWizardShows) {
    int splashClosed = 0;
    context.shell.closeSplash = [&] { ++splashClosed; };
    UnitWizardWindow w(context);
    EXPECT_EQ(splashClosed, 0) << "not before the window shows";
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(splashClosed, 1);
    w.hide();
    w.show();
    EXPECT_EQ(splashClosed, 1) << "showing it again leaves the splash alone";
}

TEST_F(UnitWizardWindowTest, TheToolListOpensTheWizardOnAScenario) {
    for (const ToolWindowType& t : toolList()) {
        if (t.id != ToolId::UnitWizard) continue;
        ASSERT_TRUE(t.create && t.loadFile);
        std::unique_ptr<QWidget> w(t.create(context));
        t.loadFile(w.get(), QString::fromStdU16String(scenarioFile_.u16string()));
        auto* wizard = qobject_cast<UnitWizardWindow*>(w.get());
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(wizard->scenarioDocument());
        EXPECT_EQ(wizard->target().write, scenarioFile_);
        return;
    }
    ADD_FAILURE() << "no unit wizard in the tool list";
}

// Single eras chosen for era animation: only they get art folders of their own.
TEST_F(UnitWizardWindowTest, TheErasChosenForEraAnimationGetFoldersOfTheirOwn) {
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    auto* eraSpecific = w->findChild<QCheckBox*>("chkEraSpecific");
    auto* eras = w->findChild<QListWidget*>("lstEraAnim");
    ASSERT_TRUE(eraSpecific && eras);
    ASSERT_EQ(eras->count(), w->scenarioDocument()->model().section(SectionId::ERAS)->Count());
    QStringList folders;  // "Test Lancer <era name>"
    for (const auto& era : w->scenarioDocument()->model().Ages().items())
        folders << "Test Lancer " + QString::fromStdString(era.Name.StringValue());
    EXPECT_EQ(eras->item(1)->text(), folders[1].mid(12));
    EXPECT_FALSE(eras->isEnabled()) << "only with era-specific animation";
    describeLancer(*w);
    eraSpecific->setChecked(true);
    EXPECT_TRUE(eras->isEnabled());
    EXPECT_TRUE(w->design().eras.empty()) << "all chosen, as at first: every era";

    for (int i : {0, 2}) eras->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w->design().eras, (std::vector<int32_t>{1, 3}));
    w->goToPage(UnitWizardWindow::FinishPage);
    ASSERT_EQ(w->page(), UnitWizardWindow::FinishPage);
    const QString listed = finishList(*w).join("\n");
    for (int i : {1, 3})
        EXPECT_TRUE(listed.contains(QString("%1/%1.ini").arg(folders[i]))) << folders[i].toStdString() << "\n"
                                                                           << listed.toStdString();
    for (int i : {0, 2}) EXPECT_FALSE(listed.contains(folders[i])) << folders[i].toStdString();

    // None chosen: no era has folders of its own.
    for (int i : {1, 3}) eras->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w->design().eraSpecific);
}

// Where the last page says the unit gets no article, its button finishes into the scenario's
// files and opens the civilopedia editor there on the new article.
TEST_F(UnitWizardWindowTest, TheCivilopediaEditorOpensOnTheNewArticle) {
    std::vector<std::tuple<ToolId, QString, QString>> opened;
    context.shell.hasTool = [](ToolId id) { return id == ToolId::PediaEditor; };
    context.shell.openToolOn = [&](ToolId id, const QString& file, const QString& item) {
        opened.emplace_back(id, file, item);
    };
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    describeLancer(*w);
    auto* note = w->findChild<QLabel*>("lblNoArticle");
    auto* button = w->findChild<QPushButton*>("cmdPediaEditor");
    w->goToPage(UnitWizardWindow::FinishPage);
    EXPECT_FALSE(note->isVisible()) << "the article goes into the scenario's files";
    EXPECT_FALSE(button->isVisible());

    w->goToPage(UnitWizardWindow::Pedia);
    w->findChild<QRadioButton*>("optPediaEntry2")->setChecked(true);  // "I will edit the files myself later."
    w->goToPage(UnitWizardWindow::FinishPage);
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("no civilopedia article")) << note->text().toStdString();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "Create one with the Civilopedia editor now");
    EXPECT_TRUE(opened.empty()) << "nothing opened before Finish";

    button->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::get<0>(opened[0]), ToolId::PediaEditor);
    EXPECT_EQ(toPath(std::get<1>(opened[0])), scenarioFile_);
    EXPECT_EQ(std::get<2>(opened[0]), "PRTO_Test_Lancer");
    EXPECT_EQ(count(fileText(game_ / "Scenarios/James's Mod/Text/Civilopedia.txt"), "\n#PRTO_Test_Lancer"),
              1u);
    EXPECT_EQ(readBack(scenarioFile_)->PRTOS().Count(),
              readBack(testdata_ / "expanded/James's Mod.biq")->PRTOS().Count() + 1);

    // What the link is handed opens the editor of the tool list on the article, in those files.
    for (const ToolWindowType& t : toolList()) {
        if (t.id != ToolId::PediaEditor) continue;
        ASSERT_TRUE(t.loadFile && t.showItem);
        std::unique_ptr<QWidget> editor(t.create(context));
        t.loadFile(editor.get(), std::get<1>(opened[0]));
        t.showItem(editor.get(), std::get<2>(opened[0]));
        EXPECT_EQ(static_cast<pedia::PediaWindow*>(editor.get())->currentKey(), "PRTO_Test_Lancer");
    }
}

// Without the scenario's civilopedia files there is nothing to open the editor on.
TEST_F(UnitWizardWindowTest, WithoutTheCivilopediaFilesTheNoteSaysWhyAndOffersNoEditor) {
    context.shell.openToolOn = [](ToolId, const QString&, const QString&) { ADD_FAILURE() << "opened"; };
    for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) fs::remove(game_ / "Text" / name);
    auto w = openWindow();
    ASSERT_TRUE(w->loadScenario(QString::fromStdU16String(scenarioFile_.u16string())));
    describeLancer(*w);
    w->goToPage(UnitWizardWindow::Pedia);
    w->findChild<QRadioButton*>("optPediaEntry3")->setChecked(true);  // the editor
    w->goToPage(UnitWizardWindow::FinishPage);
    auto* note = w->findChild<QLabel*>("lblNoArticle");
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("Civilopedia.txt")) << note->text().toStdString();
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdPediaEditor")->isVisible());
    EXPECT_TRUE(w->finish());
}

// The captions come from UCWOVERRIDE, else from UWIZOVERRIDE; the labels from its LABELS in the
// order of the pages, those the window writes itself left alone.
TEST_F(UnitWizardWindowTest, CaptionsAndLabelsFromTheOverrideSection) {
    // The shipped file names every label as the window does.
    std::vector<QString> builtIn;
    {
        useLanguage({});
        auto plain = openWindow();
        for (QLabel* l : plain->findChildren<QLabel*>())
            if (l->property("tag").isValid()) builtIn.push_back(l->text());
    }
    ASSERT_GT(builtIn.size(), 30u);
    useShippedLanguage();
    {
        auto shipped = openWindow();
        QList<QLabel*> labels;
        for (QLabel* l : shipped->findChildren<QLabel*>())
            if (l->property("tag").isValid()) labels << l;
        ASSERT_EQ(labels.size(), qsizetype(builtIn.size()));
        for (qsizetype i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text(), builtIn[size_t(i)]);
    }

    const QByteArrayList older{"@BEGIN UWIZOVERRIDE", "Einheitenassistent", "@BEGIN BUTTONS",
                               "Durchsuchen",         "< Zurueck",          "Weiter >",
                               "@END BUTTONS",        "@BEGIN LABELS",      "Der Name",
                               "Der Schluessel",      "@END LABELS",        "@END UWIZOVERRIDE"};
    useLanguage(older);
    {
        auto w = openWindow();
        EXPECT_EQ(w->windowTitle(), "VORN - Einheitenassistent");
        EXPECT_EQ(w->findChild<QPushButton*>("cmdNext")->text(), "Weiter >");
        EXPECT_EQ(w->findChild<QPushButton*>("cmdPediaEditor")->text(),
                  "Create one with the Civilopedia editor now");
        QStringList shown;
        for (QLabel* l : w->findChildren<QLabel*>()) shown << l->text();
        EXPECT_TRUE(shown.contains("Der Name") && shown.contains("Der Schluessel"))
            << shown.join("|").toStdString();
        EXPECT_TRUE(shown.contains("Technology needed")) << "a label the section lacks keeps its caption";
        EXPECT_TRUE(w->findChild<QLabel*>("picUnitIcon")->text().isEmpty());
        EXPECT_EQ(w->findChild<QLabel*>("lblStep")->text(), "Welcome");
    }
    QByteArrayList both = older;
    both << "@BEGIN UCWOVERRIDE"
         << "Unit Wizard"
         << "@END UCWOVERRIDE";
    useLanguage(both);
    EXPECT_EQ(openWindow()->windowTitle(), "VORN - Unit Wizard") << "the wizard's own section first";
}

}  // namespace
}  // namespace vorn::test

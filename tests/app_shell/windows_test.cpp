// The windows of the shell: the main menu's buttons, the settings, language and about windows.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

#include "app/lang/rich_label.h"
#include "app/platform/version_check.h"
#include "app/shell/frm_about.h"
#include "app/shell/frm_language.h"
#include "app/shell/frm_main.h"
#include "app/shell/frm_settings.h"
#include "tests/app_shell/shell_fixture.h"

namespace vorn::test {
namespace {

using WindowsTest = ShellFixture;

// Looks up a descendant widget by object name and type. A failed lookup is only a non-fatal
// failure that names the object, and the null result is still returned, so a caller that goes on
// to use it needs its own ASSERT, as the folder test does for its three line edits.
template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << name;
    return c;
}

TEST_F(WindowsTest, MainMenuCaptionsAndButtonsOfToolsNotInTheBuild) {
    // The tech-tree builder and image-to-map are not registered in this fixture.
    ASSERT_TRUE(startShell());
    FrmMain* main = shell->mainWindow();
    EXPECT_EQ(main->windowTitle(), "Vorn");
    // Entry i is the expected caption of cmdLabel(i) once its '&' is removed; entries 9 and 10 are
    // the two unregistered tools checked below.
    const char* captions[] = {"Exit",
                              "Zelt",
                              "SaveGame Modifier",
                              "Civilopedia Editor",
                              "About",
                              "Unit Creation Wizard",
                              "Settings",
                              "Civ2 Map Converter",
                              "Civilization Diplomacy Data editor",
                              "Tech Tree Builder",
                              "Image2Map"};
    // Relies on FrmMain::kButtons being no larger than the 11 entries of captions, since
    // captions[i] is read for every button.
    for (int i = 0; i < FrmMain::kButtons; ++i) {
        ASSERT_TRUE(main->cmdLabel(i));
        // Button objects are named by index, so button 7 is cmdLabel_7.
        EXPECT_EQ(main->cmdLabel(i)->objectName(), "cmdLabel_" + QString::number(i));
        // The menu gives each caption an Alt letter of its own.
        EXPECT_EQ(main->cmdLabel(i)->text().remove('&'), captions[i]);
    }
    // Buttons 9 and 10 have no window type in this fixture, so they stay in the menu but disabled,
    // with a tooltip saying why.
    for (int i : {9, 10}) {
        EXPECT_FALSE(main->cmdLabel(i)->isEnabled());
        EXPECT_EQ(main->cmdLabel(i)->toolTip(), "This tool is not part of this build of VORN.");
    }
    // With the fixture's default game version, the other nine buttons are all enabled and carry no
    // tooltip.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        EXPECT_TRUE(main->cmdLabel(i)->isEnabled()) << i;
        EXPECT_TRUE(main->cmdLabel(i)->toolTip().isEmpty()) << i;
    }
    // A caption from the language file replaces the built-in one.
    QFile::remove(path("prog/VORN.TXT"));
    // The file is written from scratch, so it holds only the header and the two override sections.
    QFile f(path("prog/VORN.TXT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each section runs from @BEGIN to @END and holds one entry per line. MAINOVERRIDE gives only
    // entry 0, and UWIZOVERRIDE gives one entry for the wizard button.
    f.write(
        "@VORN\r\n@VERSION 3\r\n@BEGIN UWIZOVERRIDE\r\nWizard\r\n@END UWIZOVERRIDE\r\n"
        "@BEGIN MAINOVERRIDE\r\nQuit\r\n@END MAINOVERRIDE\r\n");
    f.close();
    // The shell reads the language file only at start, so it is destroyed and started again. The
    // game version is set in between so that the new shell sees 1.30a.
    shell.reset();
    setGameVersion("1.30a");
    ASSERT_TRUE(startShell());
    main = shell->mainWindow();
    // The override text comes back with '&' put before its first letter, as the built-in captions
    // have.
    EXPECT_EQ(main->cmdLabel(0)->text(), "&Quit");
    EXPECT_EQ(main->cmdLabel(4)->text(), "&About") << "no entry 1: the built-in caption stays";
    EXPECT_EQ(main->cmdLabel(5)->text(), "&Wizard") << "UWIZOVERRIDE stands in for UCWOVERRIDE";
    // Button 2 (SaveGame Modifier) is switched off once the game version is above 1.29, and a
    // tooltip is set in its place.
    EXPECT_FALSE(main->cmdLabel(2)->isEnabled()) << "game version above 1.29";
    EXPECT_FALSE(main->cmdLabel(2)->toolTip().isEmpty());
}

// Every button of the main menu has an Alt letter of its own; Escape ends the program as the close
// button does. The windows carry the program's icon.
TEST_F(WindowsTest, MainMenuHasAltLettersAndEscapeQuits) {
    ASSERT_TRUE(startShell());
    FrmMain* main = shell->mainWindow();
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->windowIcon().isNull());
    // Letters are stored upper-cased, so "&a" on one button and "&A" on another count as a clash.
    QSet<QChar> letters;
    for (int i = 0; i < FrmMain::kButtons; ++i) {
        const QString text = main->cmdLabel(i)->text();
        const qsizetype at = text.indexOf('&');
        // The '&' must exist and must not be the last character, or text[at + 1] would read past
        // the end.
        ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << text.toStdString();
        // Checked before the insert, so a letter only fails when an earlier button already took
        // it.
        EXPECT_FALSE(letters.contains(text[at + 1].toUpper())) << text.toStdString();
        letters.insert(text[at + 1].toUpper());
    }
    EXPECT_EQ(main->cmdLabel(0)->text(), "&Exit");
    EXPECT_EQ(main->cmdLabel(1)->text(), "&Zelt");

    // Alt and the letter is the button's shortcut.
    EXPECT_EQ(main->cmdLabel(1)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Z));

    // Exit is reported asynchronously, so the test waits until exactly one exit code has been
    // recorded.
    QTest::keyClick(main, Qt::Key_Escape);
    VORN_WAIT_FOR(exitCodes.size() == 1);
    // The log line is matched exactly as the shell writes it.
    EXPECT_TRUE(lines.contains("SHUTDOWN: Initiating Shutdown Sequense"));
}

TEST_F(WindowsTest, ToolThatFailsToOpenBringsTheMainMenuBack) {
    // Two tool types that fail in different ways: one throws from create, the other returns
    // nullptr.
    ToolWindowType broken;
    broken.id = ToolId::TechTreeBuilder;
    broken.create = [](const ToolContext&) -> QWidget* {
        throw std::runtime_error("The scenario has no technologies");
    };
    // Registered before startShell, so buttons 9 and 7 are enabled and lead to these factories.
    tools.add(broken);
    ToolWindowType gaveUp;
    gaveUp.id = ToolId::MapConverter;
    gaveUp.create = [](const ToolContext&) -> QWidget* { return nullptr; };
    tools.add(gaveUp);
    ASSERT_TRUE(startShell());
    FrmMain* main = shell->mainWindow();
    // The exception is caught by the shell. The main menu stays visible and the exception's
    // message becomes the one box shown.
    main->cmdLabel(9)->click();
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The scenario has no technologies");
    // A nullptr from create counts as a quiet give-up: the menu comes back and the box count stays
    // at 1.
    main->cmdLabel(7)->click();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(boxes.shown.size(), 1u) << "a window that gave up is not reported";
}

TEST_F(WindowsTest, SettingsWindowOkStoresAndCancelDiscards) {
    ASSERT_TRUE(startShell());
    // showSettings hands back the window as a base pointer; these tests cast it to FrmSettings for
    // its own members.
    auto* window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    EXPECT_EQ(window->windowTitle(), "VORN - Settings");
    EXPECT_EQ(child<QPushButton>(window, "cmdOK")->text(), "OK");
    EXPECT_EQ(child<QLabel>(window, "lblLanguage")->text(), "Language:");
    EXPECT_EQ(child<QCheckBox>(window, "chkReturnToMainMenu")->text(),
              "Return to the main menu when a tool is closed");
    EXPECT_EQ(child<QTabWidget>(window, "TabStrip")->tabText(1), "Language");
    auto* lst = child<QListWidget>(window, "lstLanguage");
    // The fixture ships only the built-in English file, so the list has a single preselected
    // entry.
    ASSERT_EQ(lst->count(), 1);
    EXPECT_EQ(lst->currentItem()->text(), "English");
    // SaveOnCopy starts ticked; the cancel below proves that unticking it alone changes nothing.
    EXPECT_TRUE(child<QCheckBox>(window, "chkCTSaveonCopy")->isChecked());

    // Cancel: nothing changes.
    child<QCheckBox>(window, "chkCTSaveonCopy")->setChecked(false);
    child<QPushButton>(window, "cmdCancel")->click();
    EXPECT_TRUE(shell->settings().SaveOnCopy);
    bool stored = false;
    // stored starts false, so the expectation holds only if the read yields true.
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "SaveOnCopy", stored);
    EXPECT_TRUE(stored);

    // OK: the settings and the store.
    window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    child<QCheckBox>(window, "chkCTSaveonCopy")->setChecked(false);
    child<QCheckBox>(window, "chkUntestedFeatures")->setChecked(true);
    child<QCheckBox>(window, "chkCheckForUpdates")->setChecked(false);
    // Cleared so that the log check after OK sees only lines written by this click.
    lines.clear();
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_FALSE(shell->settings().SaveOnCopy);
    EXPECT_TRUE(shell->settings().UntestedFeatures);
    // Each variable starts opposite to its expected value, so every EXPECT below passes only if
    // the read returned the new setting.
    bool saveOnCopy = true, untested = false, check = true;
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "SaveOnCopy", saveOnCopy);
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "UntestedFeatures", untested);
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "CheckForUpdates", check);
    EXPECT_FALSE(saveOnCopy);
    EXPECT_TRUE(untested);
    EXPECT_FALSE(check);
    EXPECT_TRUE(lines.contains("SETTINGS: Settings saved."));
    // A message box appears only when the language changes, and here it stays English.
    EXPECT_TRUE(boxes.shown.empty()) << "the language did not change";
}

// The game's folders as found; Browse and typing change them; OK keeps only what changed, in the
// file the command line reads, and the running program uses the new folders at once.
TEST_F(WindowsTest, SettingsWindowGameFolders) {
    ASSERT_TRUE(startShell());
    // The address is kept to prove later that the same object is updated in place rather than
    // replaced.
    const gamepaths::GamePaths* paths = &registry->gamePaths();
    auto* window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    EXPECT_EQ(child<QTabWidget>(window, "TabStrip")->tabText(2), "Game folders");
    auto* civ3 = child<QLineEdit>(window, "txtCiv3Path");
    auto* ptw = child<QLineEdit>(window, "txtPTWPath");
    auto* c3c = child<QLineEdit>(window, "txtC3CPath");
    ASSERT_TRUE(civ3 && ptw && c3c);
    // A folder found in the settings is shown with a trailing '/'.
    EXPECT_EQ(civ3->text(), path("game") + "/");
    EXPECT_EQ(child<QLabel>(window, "lblFoundCiv3Path")->text(),
              "Found in settings: " + registry->storeFile(RegRoot::CurrentUser, kVornKey));
    EXPECT_EQ(c3c->text(), "");
    EXPECT_EQ(child<QLabel>(window, "lblFoundC3CPath")->text(), "Not found");

    // The line under a folder follows Browse and typing: chosen here, or not there.
    QStringList asked;
    // The folder chooser replaces the real dialog. It records the title and starting folder it was
    // given and answers with a folder that does not exist yet.
    window->setFolderChooser([&](const QString& title, const QString& folder) -> std::optional<QString> {
        asked << title << folder;
        return path("c3c");
    });
    child<QPushButton>(window, "cmdBrowseC3CPath")->click();
    // The starting folder is empty because the Conquests box was empty before Browse.
    EXPECT_EQ(asked, (QStringList{"Folder of Conquests", ""}));
    // The chosen folder gets the trailing '/' appended, as a found folder does.
    EXPECT_EQ(c3c->text(), path("c3c") + "/");
    // The label shows the folder with native separators, so the expected text is built the same
    // way.
    const QString missingC3c =
        "Not found: " + QDir::toNativeSeparators(path("c3c") + "/") + " does not exist";
    EXPECT_EQ(child<QLabel>(window, "lblFoundC3CPath")->text(), missingC3c);
    ptw->clear();
    // The label is rechecked on every keystroke, so typed text updates it without pressing OK.
    QTest::keyClicks(ptw, path("ptw"));
    EXPECT_TRUE(child<QLabel>(window, "lblFoundPTWPath")->text().endsWith(" does not exist"));

    // A folder that is not there is refused: the window stays, nothing is stored.
    child<QPushButton>(window, "cmdOK")->click();
    // A missing folder makes OK refuse. The window stays open and a box names the problem.
    EXPECT_TRUE(window->isVisible());
    ASSERT_FALSE(boxes.shown.empty());
    // The first folder refused is named (Play the World comes before Conquests).
    EXPECT_EQ(boxes.shown.back().text,
              "Not found: " + QDir::toNativeSeparators(path("ptw") + "/") + " does not exist");
    // Nothing from the refused OK reaches the store, so the Conquests value is still empty.
    QString unchanged;
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "C3CPath", unchanged);
    EXPECT_TRUE(unchanged.isEmpty()) << unchanged.toStdString();

    // Once the folders exist they are taken; the line says so as the folder is typed.
    QDir(root.path()).mkpath("c3c");
    QDir(root.path()).mkpath("ptw");
    // The extra slash is a keystroke, which triggers the recheck. It also makes the text equal to
    // path("ptw") + "/".
    QTest::keyClick(ptw, Qt::Key_Slash);
    EXPECT_EQ(child<QLabel>(window, "lblFoundPTWPath")->text(), "Chosen here");
    // Given without the slash, this is the same folder as the one found, so the label still says
    // it came from the settings.
    civ3->setText(path("game"));
    EXPECT_EQ(child<QLabel>(window, "lblFoundCiv3Path")->text(),
              "Found in settings: " + registry->storeFile(RegRoot::CurrentUser, kVornKey));
    // Both changed folders now exist, so OK is accepted and the window closes.
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_FALSE(window->isVisible());

    QString stored;
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "C3CPath", stored);
    EXPECT_EQ(stored, path("c3c") + "/");
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "PTWPath", stored);
    EXPECT_EQ(stored, path("ptw") + "/");
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "Civ3Path", stored);
    // The Civ3 folder matches what was found, so the stored value keeps its original form without
    // the slash that the box showed.
    EXPECT_EQ(stored, path("game")) << "a folder left as found is not written again";
    // The object the tools hold answers with the new folders.
    EXPECT_EQ(&registry->gamePaths(), paths);
    EXPECT_EQ(paths->C3CPath(), (path("c3c") + "/").toStdString());
    EXPECT_EQ(paths->PTWPath(), (path("ptw") + "/").toStdString());

    // The command line reads that file, at the place it looks for it.
    const gamepaths::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") return path("cfg").toStdString();
        return std::nullopt;
    };
    const gamepaths::DiscoveryOptions cli = gamepaths::userDiscoveryOptions(env);
    EXPECT_EQ(QString::fromStdString(cli.settingsSource),
              registry->storeFile(RegRoot::CurrentUser, kVornKey));
    // The third entry of the discovered settings holds the Conquests folder just stored.
    EXPECT_EQ(cli.settings[2], (path("c3c") + "/").toStdString());

    // Cancel keeps the folders; an emptied folder is found again.
    window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    // The changed text is discarded by Cancel, so the shared paths object keeps the stored folder.
    child<QLineEdit>(window, "txtC3CPath")->setText("/elsewhere");
    child<QPushButton>(window, "cmdCancel")->click();
    EXPECT_EQ(paths->C3CPath(), (path("c3c") + "/").toStdString());
    window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    // An emptied box with OK clears the setting. Discovery then finds no Conquests folder, and the
    // path becomes empty.
    child<QLineEdit>(window, "txtC3CPath")->clear();
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_EQ(paths->C3CPath(), "");
}

// The ".cdd" type becomes ours when the box is ticked and OK pressed, and not before.
TEST_F(WindowsTest, FileTypeRegisteredWhenTickedInTheSettings) {
    // This desktop entry is the file that records the .cdd type; its presence is what the test
    // checks.
    const QString desktop = path("xdg/applications/vorn.cddfile.desktop");
    ASSERT_TRUE(startShell());
    EXPECT_FALSE(QFile::exists(desktop));
    auto* window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    auto* tick = child<QCheckBox>(window, "chkAssociateFiles");
    ASSERT_TRUE(tick);
    EXPECT_FALSE(tick->isChecked());
    EXPECT_EQ(tick->text(), "Open diplomacy data files (.cdd) with VORN");
    tick->setChecked(true);
    // The tick alone writes nothing: after Cancel no desktop entry exists.
    child<QPushButton>(window, "cmdCancel")->click();
    EXPECT_FALSE(QFile::exists(desktop));

    // Set beforehand so the test can show that accepting the tick clears it.
    shell->settings().DontCheckAssociation = true;  // No was answered once, before
    window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    child<QCheckBox>(window, "chkAssociateFiles")->setChecked(true);
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_TRUE(QFile::exists(desktop));
    EXPECT_FALSE(shell->settings().DontCheckAssociation);
    bool stored = false;
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "AssociateFiles", stored);
    EXPECT_TRUE(stored);
    // Registering the file type shows no message box.
    EXPECT_TRUE(boxes.shown.empty());

    // Kept from then on: a start puts it back when it went missing.
    shell.reset();
    QFile::remove(desktop);
    ASSERT_TRUE(startShell());
    EXPECT_TRUE(QFile::exists(desktop));
}

// Without an update server there is no check to promise: the box is unticked and cannot be ticked.
// The backup box says what it does (a backup is kept by every write anyway).
TEST_F(WindowsTest, SettingsWindowOffersOnlyWhatTakesEffect) {
    ASSERT_TRUE(startShell());
    // The setting itself is on; only the window shows it unticked, because no server is
    // configured.
    ASSERT_TRUE(shell->settings().CheckForUpdates);
    auto* window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    auto* check = child<QCheckBox>(window, "chkCheckForUpdates");
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->toolTip(), "No update server is set");
    EXPECT_EQ(child<QCheckBox>(window, "chkDateMarkBaks")->text(),
              "Date and time in the name of every backup (.BAK)");
    child<QPushButton>(window, "cmdCancel")->click();

    // With a server value in the store, the reopened window shows the stored setting again, ticked
    // and enabled.
    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, kUpdateServerValue, QString("updates.example"));
    window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    check = child<QCheckBox>(window, "chkCheckForUpdates");
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(check->isEnabled());
    child<QPushButton>(window, "cmdCancel")->click();
}

// Another code page chosen reaches the open tool windows at once; one that cannot follow is named.
TEST_F(WindowsTest, ACodePageChosenTakesEffectInOpenWindows) {
    ASSERT_TRUE(startShell());
    // The tool is opened through the same handler the menu buttons use, by its ToolId number.
    shell->mainMenuClicked(int(ToolId::CopyTool));
    ASSERT_TRUE(tool(ToolId::CopyTool));
    // The open tool starts in the default code page, 1252.
    EXPECT_EQ(tool(ToolId::CopyTool)->shownCodePage().number(), 1252);
    // Built directly rather than through the menu, so it is given delete-on-close and shown by
    // hand.
    auto* window = shell->settingsWindow(nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    auto* cbo = child<QComboBox>(window, "cboCodePage");
    // findData picks the item by the code-page number stored as its data, not by its caption.
    cbo->setCurrentIndex(cbo->findData(1251));
    // Earlier boxes are cleared so that only the report from this OK is counted.
    boxes.shown.clear();
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_EQ(shell->settings().TextCodePage, 1251);
    // The stand-in tool converts no texts of its own: it is named as one to open again.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "These windows show the game's texts in the new code page once opened again: Copy tool");
}

TEST_F(WindowsTest, SettingsWindowChoosesTheCodePageOfTheGamesTexts) {
    ASSERT_TRUE(startShell());
    auto* window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    EXPECT_EQ(child<QLabel>(window, "lblCodePage")->text(), "Code page of the game's texts:");
    auto* cbo = child<QComboBox>(window, "cboCodePage");
    EXPECT_EQ(cbo->currentData().toInt(), 1252);
    // An item's caption is the number, two spaces, then the name.
    EXPECT_EQ(cbo->currentText(), "1252  Western European");
    cbo->setCurrentIndex(cbo->findData(936));
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_EQ(shell->settings().TextCodePage, 936);
    // The code page is stored as a 32-bit integer, and the read must give back 936.
    int32_t stored = 0;
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "TextCodePage", stored);
    EXPECT_EQ(stored, 936);

    // Another code page of the system's converter can be typed in; one it does not know is refused
    // with the window still open and nothing stored.
    window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    cbo = child<QComboBox>(window, "cboCodePage");
    EXPECT_EQ(cbo->currentData().toInt(), 936);
    // A number the converter does not know and a text that is not a number are both refused, with
    // a box quoting what was typed.
    for (const char* typed : {"99999", "Klingon"}) {
        cbo->setEditText(typed);
        child<QPushButton>(window, "cmdOK")->click();
        EXPECT_TRUE(window->isVisible()) << typed;
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_TRUE(boxes.shown.back().text.contains(typed)) << boxes.shown.back().text.toStdString();
    }
    EXPECT_EQ(shell->settings().TextCodePage, 936);
    cbo->setEditText("1251");
    // The typed text is parsed before OK, so chosenCodePage already gives 1251.
    EXPECT_EQ(window->chosenCodePage(), 1251);
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shell->settings().TextCodePage, 1251);
}

TEST_F(WindowsTest, SettingsWindowLoadsAnotherLanguageAtOnce) {
    QFile de(path("prog/DEUTSCH.TXT"));
    ASSERT_TRUE(de.open(QIODevice::WriteOnly));
    // The @LANGUAGE line gives the name the list shows. SETTINGSOVERRIDE holds one entry, which is
    // checked after OK.
    de.write(
        "@VORN\r\n@VERSION 3\r\n@LANGUAGE Deutsch\r\n@BEGIN POPUPMESSAGES\r\n\r\n"
        "@END POPUPMESSAGES\r\n@BEGIN SETTINGSOVERRIDE\r\nEinstellungen\r\n@END SETTINGSOVERRIDE\r\n");
    de.close();
    ASSERT_TRUE(startShell());
    auto* window = static_cast<FrmSettings*>(shell->mainWindow()->showSettings());
    auto* lst = child<QListWidget>(window, "lstLanguage");
    // The two entries are the built-in English file and this one.
    ASSERT_EQ(lst->count(), 2);
    for (int i = 0; i < lst->count(); ++i)
        if (lst->item(i)->text() == "Deutsch") lst->setCurrentRow(i);
    child<QPushButton>(window, "cmdOK")->click();
    EXPECT_EQ(shell->settings().LanguageFile, "DEUTSCH.TXT");
    QString stored;
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "LanguageFile", stored);
    EXPECT_EQ(stored, "DEUTSCH.TXT");
    // The new file is loaded into the shared table at once, so its first SETTINGSOVERRIDE entry is
    // readable straight away.
    EXPECT_EQ(languageTable().GetString(languageTable().FindSection("SETTINGSOVERRIDE"), 0), "Einstellungen");
    ASSERT_EQ(boxes.shown.size(), 1u) << "popup 69 tells the user";
}

TEST_F(WindowsTest, LanguageWindowPreselectsAndReturnsTheChoice) {
    const QList<LanguageChoice> list{{"English", "VORN.TXT"}, {"Deutsch", "Deutsch.txt"}};
    // The preselected file is given in a different case from the list entry.
    FrmLanguage window(list, "deutsch.TXT");
    auto* lst = child<QListWidget>(&window, "lstLanguage");
    ASSERT_EQ(lst->count(), 2);
    EXPECT_EQ(lst->currentItem()->text(), "Deutsch") << "file names compare in any case";
    EXPECT_EQ(window.chosenFile(), "Deutsch.txt");
    lst->setCurrentRow(0);
    EXPECT_EQ(window.chosenFile(), "VORN.TXT");
    child<QPushButton>(&window, "cmdOK")->click();
    // OK accepts the dialog; chosenFile still gives the row selected last.
    EXPECT_EQ(window.result(), QDialog::Accepted);

    // With a loaded language its captions come from the file.
    ASSERT_TRUE(startShell());
    FrmLanguage again(list, "VORN.TXT");
    EXPECT_EQ(again.windowTitle(), "VORN - Language");
    EXPECT_EQ(child<QLabel>(&again, "lblLanguage")->text(), "Choose the language of VORN:");
    EXPECT_EQ(again.chosenFile(), "VORN.TXT");
}

TEST_F(WindowsTest, AboutWindowShowsTheNoticeWithClickableLinks) {
    LanguageTable table;
    QFile f(path("prog/about.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The notice uses [B] and [LINK=...] markup with two links, one web and one local file. The
    // override section sets the caption of the close button.
    f.write(
        "@VORN\r\n@VERSION 3\r\n@ABOUTNOTICE [B]VORN[/B]\\r\\nSee [LINK=https://example.org/vorn]the "
        "page[/LINK] or [LINK=file:///etc/passwd]this[/LINK]\r\n"
        "@BEGIN ABOUTOVERRIDE\r\nAbout\r\n@BEGIN BUTTONS\r\nClose\r\n@END BUTTONS\r\n@END ABOUTOVERRIDE\r\n");
    f.close();
    table.LoadConstantFile(path("prog/about.txt"));
    // The version is passed as three numbers, and the notice must include the text "Version
    // 1.11.5".
    FrmAbout about({1, 11, 5000}, table);
    EXPECT_EQ(about.windowTitle(), "VORN - About");
    EXPECT_EQ(child<QPushButton>(&about, "cmdOK")->text(), "Close");
    RichLabel* label = about.label();
    EXPECT_TRUE(label->plainText().contains("Version 1.11.5"));
    QList<QUrl> opened;
    // The link opener is replaced by one that only records the URL it is asked to open.
    label->setLinkOpener([&](const QUrl& u) { opened << u; });
    // Sized and shown so the label lays out its runs and each run gets a rectangle to click.
    about.resize(500, 300);
    about.show();
    QString clicked;
    // Only the first run that carries a link is clicked. Its text is "the", so a link's words are
    // laid out as separate runs.
    for (const RichLabel::Run& run : label->runs())
        if (run.link >= 0 && clicked.isEmpty()) {
            QTest::mouseClick(label, Qt::LeftButton, {}, run.rect.center());
            clicked = run.text;
        }
    EXPECT_EQ(clicked, "the");
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/vorn")});
    // The file link is activated directly. It is not passed to the opener, which still holds only
    // the web link.
    label->activateLink("file:///etc/passwd");
    EXPECT_EQ(opened.size(), 1) << "only web and mail links are opened";
}

}  // namespace
}  // namespace vorn::test

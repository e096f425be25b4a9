// Start-up in its order, the command-line switches, the return rule, shutdown, a second instance and
// the crash-log offer, each on a shell with its own folders and settings store.
#include <QFileInfo>
#include <QLockFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/platform/logs_dat.h"
#include "app/shell/frm_main.h"
#include "app/shell/frm_splash.h"
#include "core/vorn/vorn.h"
#include "tests/app_shell/shell_fixture.h"

namespace vorn::test {
namespace {

using StartupTest = ShellFixture;

// Clearing LanguageFile makes the shell ask for a language; the Deutsch.txt header written here
// and the copied VORN.TXT are the two choices the callback must receive.
TEST_F(StartupTest, RunsItsStepsInOrderAndOpensTheMainMenu) {
    // First start: no language chosen yet, two language files to choose from.
    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, "LanguageFile", QString());
    QFile de(path("prog/Deutsch.txt"));
    ASSERT_TRUE(de.open(QIODevice::WriteOnly));
    de.write("@VORN\r\n@VERSION 3\r\n@LANGUAGE Deutsch\r\n");
    de.close();
    ShellOptions o = options();
    QList<LanguageChoice> offered;
    // Keeps the list it was offered and picks VORN.TXT, so loading goes on as on any later start.
    o.askLanguage = [&](const QList<LanguageChoice>& list, const QString&) {
        offered = list;
        return QString("VORN.TXT");
    };
    ASSERT_TRUE(startShell(o));
    EXPECT_EQ(offered.size(), 2);

    // The exact startup lines in order, spelled as the shell logs them; "Civ3 version: 1.29" comes
    // from the fixture's "1.29f" with the patch letter dropped.
    const QStringList expected{
        "STARTUP: Loading splashscreen...",
        "STARTUP: Loading registrysettings...",
        "STARTUP: Read settings...",
        "STARTUP: Get paths...",
        "STARTUP: System directory: " + path("sys") + "/",
        "STARTUP: Testing DLL usability...",
        "STARTUP: Usability test pass 1 - successful",
        "STARTUP: Usability test pass 2 - successful",
        "STARTUP: Usability test pass 3 - successful",
        "STARTUP: Checking to see if we can remove the system-global vorn.dll...",
        "STARTUP: Checking CDD-association",
        "STARTUP: Checking for undeleted logfiles (crashed seesions)...",
        "STARTUP: Finding Civ3 version...",
        "STARTUP: Civ3 version: 1.29",
        "STARTUP: Handing command line options",
    };
    // linesOf drops every other category, so lines such as SETTINGS or LANGUAGE between these
    // steps do not matter here.
    EXPECT_EQ(linesOf("STARTUP: "), expected);
    // The settings and the language file load between "Read settings..." and "Get paths...".
    const qsizetype read = lines.indexOf("STARTUP: Read settings...");
    EXPECT_LT(read, lines.indexOf("SETTINGS: Asking user for language."));
    EXPECT_LT(lines.indexOf("LANGUAGE: Loading VORN.TXT"), lines.indexOf("STARTUP: Get paths..."));

    EXPECT_FLOAT_EQ(shell->GameVersion, 1.29f);
    EXPECT_FALSE(shell->StartedFromCommandLine);
    EXPECT_GE(shell->ErrorMessagesSection, 0);
    ASSERT_TRUE(shell->mainWindow());
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    // The session log is on disk and registered while the program runs.
    EXPECT_TRUE(QFile::exists(path("data/s1.log")));
    // Exactly one entry: this run's own session log.
    EXPECT_EQ(LogsDat(path("data/logs.dat")).entries().size(), 1u);
    // The ".cdd" type is not taken on a first start: only the settings window registers it.
    EXPECT_FALSE(QFile::exists(path("xdg/applications/vorn.cddfile.desktop")));
    EXPECT_TRUE(boxes.shown.empty());
    // The main menu's timer closes the splash.
    VORN_WAIT_FOR(shell->splash() == nullptr);
    // SplashDone stays set after the splash is gone.
    EXPECT_TRUE(shell->SplashDone);
}

// Each case starts a fresh shell with its arguments and game version, then checks which tool, if
// any, replaced the main menu.
TEST_F(StartupTest, SwitchTable) {
    // Both files are created empty so they exist; missing.cdd never does.
    QFile a(path("one.cdd")), b(path("two.cdd"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    const QString one = path("one.cdd"), two = path("two.cdd"), missing = path("missing.cdd");
    // opened empty means the main menu; line must appear in the log; splashClosed is checked only
    // when a tool opened.
    struct Case {
        QStringList args;
        QByteArray version;
        std::optional<ToolId> opened;  // nothing: the main menu
        QString line;
        bool splashClosed;
    };
    // The cases show that switches ignore case and spaces and have aliases, that only the first
    // usable switch opens a tool ("/sge" refused on 1.30a lets "/ct" win), that "/cdd" wins
    // wherever it stands, and that unknown words leave the main menu.
    const Case cases[] = {
        {{"/SGE"}, "1.29f", ToolId::SaveGameEditor, "STARTUP: SGE starter found", true},
        {{" /saveedit "}, "1.29f", ToolId::SaveGameEditor, "STARTUP: SGE starter found", true},
        {{"/sge"}, "1.30a", std::nullopt, "STARTUP: Can't use SGE", false},
        {{"/sge", "/ct"}, "1.30a", ToolId::CopyTool, "STARTUP: ZELT starter found", false},
        {{"/pedia", "/ct"}, "1.29f", ToolId::PediaEditor, "STARTUP: pedia starter found", true},
        {{"file", "/Zelt"}, "1.29f", ToolId::CopyTool, "STARTUP: ZELT starter found", false},
        {{"/COPYTOOL"}, "1.29f", ToolId::CopyTool, "STARTUP: ZELT starter found", false},
        {{"/unitwizzard"}, "1.29f", ToolId::UnitWizard, "STARTUP: ucw starter found", false},
        {{"/uwiz"}, "1.29f", ToolId::UnitWizard, "STARTUP: ucw starter found", false},
        {{"/MPCNV", "/pedia"}, "1.29f", ToolId::MapConverter, "STARTUP: mpcnv starter found", false},
        {{"/mapconverter"}, "1.29f", ToolId::MapConverter, "STARTUP: mpcnv starter found", false},
        {{one, two, "/cdd", "/pedia", missing},
         "1.29f",
         ToolId::DiplomacyEditor,
         "STARTUP: cdd starter found - intercepting other flags",
         true},
        {{"/cdd", one}, "1.29f", ToolId::DiplomacyEditor, "STARTUP: Autoloading " + one + " in CDD", true},
        {{"/unknown", "pedia"}, "1.29f", std::nullopt, "STARTUP: Handing command line options", false},
        {{}, "1.29f", std::nullopt, "STARTUP: Handing command line options", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The old shell is reset before lines is cleared, so anything it logs while going down is
        // dropped too.
        shell.reset();
        lines.clear();
        created.clear();
        boxes.shown.clear();
        // Written before the start, since the shell reads version.txt while starting up.
        setGameVersion(c.version);
        ASSERT_TRUE(startWithArgs(c.args));
        EXPECT_TRUE(lines.contains(c.line));
        int toolsCreated = 0;
        for (const auto& [id, n] : created) toolsCreated += n;
        if (c.opened) {
            ASSERT_TRUE(tool(*c.opened));
            EXPECT_TRUE(tool(*c.opened)->isVisible());
            // One window in all, even when several switches are given.
            EXPECT_EQ(toolsCreated, 1) << "only the first switch counts";
            EXPECT_TRUE(shell->StartedFromCommandLine);
            EXPECT_FALSE(shell->mainWindow());
        } else {
            EXPECT_EQ(toolsCreated, 0);
            EXPECT_FALSE(shell->StartedFromCommandLine);
            ASSERT_TRUE(shell->mainWindow());
            EXPECT_TRUE(shell->mainWindow()->isVisible());
        }
        if (c.opened) {
            // A splash that is gone or hidden both count as closed.
            const bool splashUp = shell->splash() && shell->splash()->isVisible();
            EXPECT_EQ(!splashUp, c.splashClosed);
        }
    }
    // The last /cdd cases: every existing file around the switch was loaded, the missing one skipped.
    shell.reset();
    lines.clear();
    // Files on both sides of the switch are loaded in argument order; the missing one is skipped
    // and gets no "Autoloading" line.
    ASSERT_TRUE(startWithArgs({one, "/CDD", two, missing}));
    ASSERT_TRUE(tool(ToolId::DiplomacyEditor));
    EXPECT_EQ(tool(ToolId::DiplomacyEditor)->loaded, (QStringList{one, two}));
    EXPECT_TRUE(lines.contains("STARTUP: Autoloading " + two + " in CDD"));
    EXPECT_FALSE(lines.contains("STARTUP: Autoloading " + missing + " in CDD"));
}

// One box whose text names version 1.3, and the main menu that opens in place of the editor has
// cmdLabel(2) disabled.
TEST_F(StartupTest, SaveGameEditorRefusedAboveVersion129ShowsPopup68) {
    setGameVersion("1.30a");
    ASSERT_TRUE(startWithArgs({"/sge"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains("version 1.3,")) << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(shell->mainWindow()->cmdLabel(2)->isEnabled());
}

// A tool reaches the program's other windows through its context: the tools of this build (the
// saved-game editor not with a newer game), the settings and about windows, the splash.
TEST_F(StartupTest, ToolsOpenTheProgramsOtherWindowsThroughTheirContext) {
    // On 1.30a the saved-game editor is refused; "/ct" opens the copy tool directly, with no main
    // menu.
    setGameVersion("1.30a");
    ASSERT_TRUE(startWithArgs({"/ct"}));
    FakeTool* copy = tool(ToolId::CopyTool);
    ASSERT_TRUE(copy);
    const ToolContext::ShellLinks& links = copy->context().shell;
    EXPECT_TRUE(links.hasTool(ToolId::PediaEditor));
    EXPECT_FALSE(links.hasTool(ToolId::SaveGameEditor)) << "refused for game version 1.30";
    // The fixture never added this tool, so the links do not offer it.
    EXPECT_FALSE(links.hasTool(ToolId::TechTreeBuilder)) << "not in this build";

    links.openTool(ToolId::PediaEditor);
    ASSERT_TRUE(tool(ToolId::PediaEditor));
    EXPECT_TRUE(tool(ToolId::PediaEditor)->isVisible());
    EXPECT_EQ(created[ToolId::PediaEditor], 1);
    // On a file and an item of it: the open window loads the file, then shows the item.
    links.openToolOn(ToolId::PediaEditor, "scenario.biq", "PRTO_Lancer");
    EXPECT_EQ(created[ToolId::PediaEditor], 1);
    EXPECT_EQ(tool(ToolId::PediaEditor)->loaded, QStringList{"scenario.biq"});
    EXPECT_EQ(tool(ToolId::PediaEditor)->shown, QStringList{"PRTO_Lancer"});

    links.showSettings(copy);
    links.showAbout(copy);
    QStringList opened;
    // Only direct children that are windows: the settings and about windows are parented to the
    // tool passed in.
    for (QWidget* w : copy->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible()) opened << w->metaObject()->className();
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"vorn::FrmAbout", "vorn::FrmSettings"}));

    // The copy tool leaves the splash up, so closeSplash has something to close.
    ASSERT_TRUE(shell->splash() && shell->splash()->isVisible()) << "the copy tool keeps the splash";
    links.closeSplash();
    EXPECT_FALSE(shell->splash() && shell->splash()->isVisible());
}

// The return rule in four setups: from the main menu, from a switch, with a second tool still
// open, and with ReturnToMainMenu off.
TEST_F(StartupTest, ReturnRuleWithAndWithoutSwitch) {
    // From the main menu: closing the tool brings the main menu back.
    ASSERT_TRUE(startShell());
    FrmMain* main = shell->mainWindow();
    // Here label 1 opens the copy tool and hides the main menu.
    main->cmdLabel(1)->click();
    EXPECT_FALSE(main->isVisible());
    ASSERT_TRUE(tool(ToolId::CopyTool));
    EXPECT_TRUE(tool(ToolId::CopyTool)->isVisible());
    tool(ToolId::CopyTool)->close();
    // A wait, since the menu comes back only after the tool's close has been handled.
    VORN_WAIT_FOR(main->isVisible());
    EXPECT_TRUE(lines.contains("CT: Bye"));
    EXPECT_TRUE(exitCodes.isEmpty());

    // Opened by a switch: closing the tool ends the program.
    shell.reset();
    lines.clear();
    ASSERT_TRUE(startWithArgs({"/ct"}));
    tool(ToolId::CopyTool)->close();
    VORN_WAIT_FOR(exitCodes.size() == 1);
    // The tool's goodbye line is logged before the shutdown begins.
    EXPECT_LT(lines.indexOf("CT: Bye"), lines.indexOf("SHUTDOWN: Initiating Shutdown Sequense"));

    // A tool the first one opened keeps the program running until it closes too.
    shell.reset();
    lines.clear();
    exitCodes.clear();
    ASSERT_TRUE(startWithArgs({"/ct"}));
    // A second tool opened from the first one, as its menu would.
    tool(ToolId::CopyTool)->context().shell.openToolOn(ToolId::PediaEditor, "scenario.biq", "PRTO_Lancer");
    ASSERT_TRUE(tool(ToolId::PediaEditor));
    tool(ToolId::CopyTool)->close();
    // Gives any queued return rule time to run; the program must still be running.
    QTest::qWait(50);
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_TRUE(tool(ToolId::PediaEditor)->isVisible());
    tool(ToolId::PediaEditor)->close();
    VORN_WAIT_FOR(exitCodes.size() == 1);

    // "ReturnToMainMenu" off: the same from the main menu.
    shell.reset();
    exitCodes.clear();
    // With the setting off, a tool opened from the main menu ends the program on closing, as a
    // switch-opened one does.
    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, "ReturnToMainMenu", false);
    ASSERT_TRUE(startShell());
    shell->mainWindow()->cmdLabel(3)->click();
    tool(ToolId::PediaEditor)->close();
    VORN_WAIT_FOR(exitCodes.size() == 1);
}

// A tool opened from another tool's menu: closing it leaves the first tool alone with the main menu
// hidden; the menu comes back once no tool is left.
TEST_F(StartupTest, MainMenuReturnsOnlyWhenNoToolIsLeft) {
    ASSERT_TRUE(startShell());
    FrmMain* main = shell->mainWindow();
    main->cmdLabel(1)->click();
    FakeTool* copy = tool(ToolId::CopyTool);
    ASSERT_TRUE(copy);
    copy->context().shell.openTool(ToolId::PediaEditor);
    ASSERT_TRUE(tool(ToolId::PediaEditor));
    tool(ToolId::PediaEditor)->close();
    // Waits until the shell no longer holds the editor's window.
    VORN_WAIT_FOR(!tool(ToolId::PediaEditor));
    QTest::qWait(20);  // the return rule runs after the window is gone
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(copy->isVisible());
    copy->close();
    VORN_WAIT_FOR(main->isVisible());
    EXPECT_TRUE(exitCodes.isEmpty());
}

// cmdLabel(0) starts the shutdown; images, one tool and the about window are set up first so each
// shutdown step has something to do.
TEST_F(StartupTest, ShutdownFreesImagesClosesEveryWindowAndDeletesTheLog) {
    ASSERT_TRUE(startShell());
    VORN_WAIT_FOR(shell->splash() == nullptr);
    FrmMain* main = shell->mainWindow();
    ASSERT_TRUE(shell->showTool(ToolId::PediaEditor));
    QWidget* about = main->showAbout();
    SharedImages& images = shell->sharedImages();
    // Real image handles, kept in ints so the test can check afterwards that the shutdown freed
    // them.
    images.UnitIconsImage = newPCXImage(2, 2, nullptr, 0);
    images.SmallBuildingIconsImage = newPCXImage(2, 2, nullptr, 0);
    images.palettes = {newPCXImage(1, 1, nullptr, 0)};
    const int32_t unitIcons = images.UnitIconsImage, small = images.SmallBuildingIconsImage;
    ASSERT_GT(unitIcons, 0);
    const QString log = shell->sessionLog().fileName();
    ASSERT_TRUE(QFile::exists(log));

    // Cleared so that the whole log, compared below, holds only the shutdown's own lines.
    lines.clear();
    main->cmdLabel(0)->click();
    const QStringList expected{
        "SHUTDOWN: Initiating Shutdown Sequense",     "SHUTDOWN: Unloading palettes",
        "SHUTDOWN: Unloading terrain graphics",       "SHUTDOWN: Unloading unit icons",
        "SHUTDOWN: Unloading building icons",         "SHUTDOWN: Stopping Civilopedia editor",
        "SHUTDOWN: Stopping " + about->windowTitle(), "SHUTDOWN: Stopping Vorn",
        "SHUTDOWN: Unregistering Logging session",
    };
    // Compared whole: an extra or reordered line fails the test.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(exitCodes, QList<int>{0});
    // Freeing a handle again reports a bad handle, which shows the shutdown already freed it.
    EXPECT_EQ(freePCX(unitIcons), VORN_E_BAD_HANDLE) << "freed by the shutdown";
    EXPECT_EQ(freePCX(small), VORN_E_BAD_HANDLE);
    EXPECT_EQ(images.UnitIconsImage, 0);
    EXPECT_TRUE(images.palettes.empty());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_TRUE(LogsDat(path("data/logs.dat")).entries().empty());
    // The shell reports no open window once every close has been handled.
    VORN_WAIT_FOR(shell->openWindows().isEmpty());
    // No tool's return rule runs while the program ends.
    QTest::qWait(20);
    // Still one exit code: no closing window started a second shutdown.
    EXPECT_EQ(exitCodes.size(), 1);
}

// A log named in logs.dat but left on disk counts as a crashed session; answering No deletes it
// without opening it.
TEST_F(StartupTest, CrashedSessionLogOfferedAndDeletedOnNo) {
    QFile crashed(path("data/s7.log"));
    ASSERT_TRUE(crashed.open(QIODevice::WriteOnly));
    crashed.write("STARTUP: Loading splashscreen...\r\n");
    crashed.close();
    // Registered as a session that never unregistered, which is what the crash check looks for.
    LogsDat(path("data/logs.dat")).Register(crashed.fileName());
    boxes.answers = {Answer::No};
    ASSERT_TRUE(startShell());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(crashed.fileName()));
    EXPECT_TRUE(openedLogs.isEmpty());
    EXPECT_FALSE(QFile::exists(crashed.fileName()));
    // The crashed entry is gone; the one left belongs to this run.
    EXPECT_EQ(LogsDat(path("data/logs.dat")).entries().size(), 1u) << "only this run's own log";
}

// Without a data folder of its own the program keeps its logs in the user's state folder: a log that
// a run from the program's folder (a test, another user) left there is never offered as a crash.
TEST_F(StartupTest, SessionLogsLiveInTheUsersStateFolder) {
    // The variable is saved and restored right after the start, before any assertion, so a failed
    // start cannot leave it changed for later tests.
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
    QFile beside(path("prog/s1.log"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    LogsDat(path("prog/logs.dat")).Register(beside.fileName());
    ShellOptions o = options();
    // Without a data folder the shell falls back to XDG_STATE_HOME.
    o.dataFolder.clear();
    const bool started = startShell(o);
    // isNull tells a variable that was unset from one that was set but empty.
    if (before.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", before);
    ASSERT_TRUE(started);
    EXPECT_EQ(QFileInfo(shell->sessionLog().fileName()).absolutePath(), path("state/Ostrel/VORN"));
    EXPECT_TRUE(QFile::exists(path("state/Ostrel/VORN/logs.dat")));
    // The log folder grants no write to group or others and no read to others.
    EXPECT_EQ(QFile(path("state/Ostrel/VORN")).permissions() &
                  (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
              QFile::Permissions());
    EXPECT_TRUE(boxes.shown.empty()) << "no crash of another set of logs is offered";
    // The log in the program folder is left where it was.
    EXPECT_TRUE(beside.exists());
}

// A loopback server that counts the connections made to it.
struct CountingServer {
    // Listens on any free port of the loopback address.
    CountingServer() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        // Each pending connection is counted and closed at once.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) ++connections, s->close();
        });
    }
    // In host:port form, as stored under kUpdateServerValue.
    QString address() const { return "127.0.0.1:" + QString::number(server.serverPort()); }
    QTcpServer server;
    int connections = 0;
};

// With the data folder's lock held elsewhere the shell runs as a second instance and skips both
// the version check and the crash check.
TEST_F(StartupTest, SecondInstanceSkipsVersionCheckAndCrashCheck) {
    CountingServer server;
    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, kUpdateServerValue, server.address());
    QFile live(path("data/s3.log"));
    ASSERT_TRUE(live.open(QIODevice::WriteOnly));
    live.close();
    LogsDat(path("data/logs.dat")).Register(live.fileName());

    // The first instance holds the lock of the data folder.
    QLockFile first(path("data/vorn.lock"));
    // A timeout of 0 takes the lock at once or fails, standing for a running first instance.
    ASSERT_TRUE(first.tryLock(0));
    ShellOptions o = options();
    // Cleared so the shell detects the other instance itself from the lock.
    o.otherInstanceRunning.reset();
    // The network is reported usable, so only the instance check can keep the version check from
    // running.
    o.versionCheck.networkUsable = [] { return true; };
    ASSERT_TRUE(startShell(o));
    EXPECT_TRUE(shell->otherInstanceRunning());
    EXPECT_FALSE(shell->CheckForUpdates);
    EXPECT_FALSE(lines.contains("STARTUP: Checking for undeleted logfiles (crashed seesions)..."));
    EXPECT_FALSE(lines.contains("STARTUP: Checking for new version..."));
    EXPECT_TRUE(QFile::exists(live.fileName())) << "the other instance's live log is never offered";
    // Gives any connection attempt time to reach the server.
    QTest::qWait(50);
    EXPECT_EQ(server.connections, 0);

    // Alone, the same program checks both.
    shell.reset();
    // The same options again, now with no lock held.
    first.unlock();
    lines.clear();
    ASSERT_TRUE(startShell(o));
    EXPECT_FALSE(shell->otherInstanceRunning());
    EXPECT_TRUE(lines.contains("STARTUP: Checking for undeleted logfiles (crashed seesions)..."));
    EXPECT_TRUE(lines.contains("STARTUP: Checking for new version..."));
    // One connection: the version check ran once.
    VORN_WAIT_FOR(server.connections == 1);
}

// A usable companion library is required: a failed pass logs its reasons, starts the shutdown and
// leaves no main menu.
TEST_F(StartupTest, UnusableCompanionLibraryEndsTheProgram) {
    ShellOptions o = options();
    int calls = 0;
    // Calls are counted so only the second pass fails.
    o.companionVersion = [&]() -> std::optional<int32_t> {
        // Pass 2 raises an error, as an outdated library without the function would.
        if (++calls == 2) return std::nullopt;
        return 1;
    };
    // Kept to check that the passes change the current folder back.
    const QString before = QDir::currentPath();
    EXPECT_FALSE(startShell(o));
    EXPECT_EQ(QDir::currentPath(), before) << "the passes leave the current folder as it was";
    const QStringList expected{
        "STARTUP: Testing DLL usability...",
        "STARTUP: Usability test pass 1 - successful",
        "STARTUP: Failed",
        "STARTUP: The DLL is probably to old.",
        "STARTUP: Can't operate DLL correctly, trying to copy DLL to the system directory.",
        "STARTUP: No usable DLL found. Please reinstall the utility!",
        "SHUTDOWN: Initiating Shutdown Sequense",
    };
    // Only STARTUP and SHUTDOWN lines, compared as a slice from the first expected line.
    QStringList own;
    for (const QString& l : lines)
        if (l.startsWith("STARTUP: ") || l.startsWith("SHUTDOWN: ")) own << l;
    const qsizetype at = own.indexOf(expected.first());
    ASSERT_GE(at, 0);
    EXPECT_EQ(own.mid(at, expected.size()), expected);
    // The program still ends with code 0 after this failure.
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_FALSE(shell->mainWindow());
    // The copy into the system folder is tried but never writes there.
    EXPECT_TRUE(QDir(path("sys")).isEmpty()) << "nothing is written into the system folder";
    // The failure also lands in VORN.LOG in the data folder, not only in the observed lines.
    QFile toolLog(path("data/VORN.LOG"));
    ASSERT_TRUE(toolLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(toolLog.readAll().contains("No usable DLL found. Please reinstall the utility!"));

    // A version below 1 fails without the second line.
    shell.reset();
    lines.clear();
    // A version of 0 fails at the first pass, so no "to old" line appears.
    o.companionVersion = [] { return std::optional<int32_t>(0); };
    EXPECT_FALSE(startShell(o));
    EXPECT_TRUE(lines.contains("STARTUP: Failed"));
    EXPECT_FALSE(lines.contains("STARTUP: The DLL is probably to old."));
}

// A package claiming "*.cdd" for another type makes the shell ask once; No is stored as
// DontCheckAssociation, and the next start does not ask again.
TEST_F(StartupTest, ForeignCddAssociationAskedOnceAndNoIsRemembered) {
    QDir().mkpath(path("xdg/mime/packages"));
    QFile pkg(path("xdg/mime/packages/other.xml"));
    ASSERT_TRUE(pkg.open(QIODevice::WriteOnly));
    pkg.write(R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
 <mime-type type="application/x-other"><comment>Other data</comment><glob pattern="*.cdd"/></mime-type>
</mime-info>)");
    pkg.close();
    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, "AssociateFiles", true);
    boxes.answers = {Answer::No};
    ASSERT_TRUE(startShell());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains("application/x-other"));
    bool dont = false;
    // dont starts false, so it reads true only if the shell stored the setting.
    registry->RegReadValue(RegRoot::CurrentUser, kVornKey, "DontCheckAssociation", dont);
    EXPECT_TRUE(dont);

    shell.reset();
    boxes.shown.clear();
    ASSERT_TRUE(startShell());
    for (const auto& box : boxes.shown) EXPECT_FALSE(box.text.contains("application/x-other"));
}

// ReadGameVersion takes the line after "#VERSION" and drops a trailing patch letter.
TEST_F(StartupTest, GameVersionFromVersionTxt) {
    struct Case {
        QByteArray text;
        float version;
    };
    // The marker line may be padded; without a marker, or with nothing after it, the version is 0.
    const Case cases[] = {
        {"#VERSION\r\n1.29f\r\n", 1.29f},
        {"x\n  #VERSION  \n1.22b\n", 1.22f},
        {"#VERSION\n1.29\n", 1.29f},  // no patch letter: nothing is cut
        {"1.29f\n", 0.f},             // no "#VERSION" line
        {"#VERSION\n", 0.f},
    };
    for (const Case& c : cases) {
        QFile f(path("game/Text/version.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        EXPECT_FLOAT_EQ(Shell::ReadGameVersion(path("game") + "/"), c.version) << c.text.toStdString();
    }
    // The game's folders have mixed-case names.
    QDir(path("game")).rename("Text", "TEXT");
    QFile f(path("game/TEXT/version.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#VERSION\n1.29f\n");
    f.close();
    EXPECT_FLOAT_EQ(Shell::ReadGameVersion(path("game") + "/"), 1.29f);
    // An empty game path gives 0 as well.
    EXPECT_FLOAT_EQ(Shell::ReadGameVersion(QString()), 0.f);
}

}  // namespace
}  // namespace vorn::test

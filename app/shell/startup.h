#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/platform/app_diagnostics.h"
#include "app/lang/language.h"
#include "app/platform/session_log.h"
#include "app/platform/settings.h"
#include "app/platform/system_info.h"
#include "app/platform/tool_log.h"
#include "app/shell/tool_registry.h"
#include "app/widgets/document_slot.h"
#include "app/widgets/shared_images.h"
#include "app/widgets/tool_context.h"
#include "app/platform/version_check.h"

class QWidget;

namespace vorn {

class FrmMain;
class FrmSettings;
class FrmSplash;
class Registry;

// What the shell takes from the process; tests put in their own folders, stores and answers.
struct ShellOptions {
    ProgramInfo program;    // AppPath (ending in "/"), file name, version
    QStringList arguments;  // the command-line words, without the program itself
    // Where session logs, "logs.dat", "VORN.LOG" and the instance lock go; empty:
    // SessionFilesFolder(program.appPath).
    QString dataFolder;
    Registry* registry = nullptr;   // none: Registry::instance()
    MessageBoxes* boxes = nullptr;  // none: Qt message boxes
    ToolRegistry* tools = nullptr;  // none: a registry of toolList
    // The tools of the build, handed in by the program (the shell knows no tool).
    std::vector<ToolWindowType> toolList;
    // The companion library's getVersion; nothing when the call fails. Unset: libvorn's own.
    std::function<std::optional<int32_t>()> companionVersion;
    // The folder of the system's shared libraries; empty: the one Qt was loaded from.
    QString systemDirectory;
    FileOpener openLog;  // shows a crashed session's log; unset: the desktop's viewer
    // The settings window's Browse for a game folder (title, start folder); unset: the Qt dialog.
    std::function<std::optional<QString>(const QString& title, const QString& folder)> chooseFolder;
    // The language window of the first start, given the installed languages and the current file
    // name; the chosen file name, or empty. Unset: frmLanguage.
    std::function<QString(const QList<LanguageChoice>&, const QString& current)> askLanguage;
    // Host and the rest of the version check; the host is "UpdateServer" of the settings when empty.
    VersionCheckOptions versionCheck;
    // Sees every session-log line as it is written (category and text without prefix).
    std::function<void(LogCategory, const QString&)> logObserver;
    // Ends the process; unset: QCoreApplication::exit.
    std::function<void(int exitCode)> terminate;
    // Set when the test of "another instance runs" must not use the lock file.
    std::optional<bool> otherInstanceRunning;
    int splashTickMs = 100;     // tmrTimeout; 100 ticks are the version check's time-out
    int mainMenuTimerMs = 500;  // the main menu closes the splash on its first tick
};

// The program: start-up, the state every window reads, the main menu's rules, the return rule of
// tool windows, and the one way out (ShutdownSequence).
class Shell : public QObject {
    Q_OBJECT

public:
    explicit Shell(ShellOptions options);
    ~Shell() override;

    // The running shell, for the tool windows.
    static Shell* current();

    // The start-up procedure. False when it ended the program (ShutdownSequence ran).
    bool start();

    // The one way the program ends: frees the shared images, closes every window, ends the session
    // log and terminates. `callerWindow` null: the active window.
    void ShutdownSequence(QWidget* callerWindow = nullptr);

    // A click on cmdLabel(index) of the main menu.
    void mainMenuClicked(int index);
    // Opens a tool window (kept, one per tool) and shows it modeless; null when it could not be
    // opened (`error` gets the description of a fault).
    QWidget* showTool(ToolId id, QString* error = nullptr);
    void showMainMenu();
    // Closes the splash window, when it is still up (tools opened by a switch call it when loaded).
    void closeSplash();
    // Returns once the splash window's version check is idle, processing window events meanwhile.
    void waitForVersionCheck();
    // The return rule: after a tool window closed, the main menu or the end of the program.
    void toolClosed(ToolId id);

    // Process-wide state.
    QString AppPath;
    QString SystemDirectory;
    float GameVersion = 0;
    bool StartedFromCommandLine = false;
    bool SplashDone = false;
    bool CheckForUpdates = false;
    int ErrorMessagesSection = -1;

    bool otherInstanceRunning() const { return otherInstance_; }
    bool startupRunning() const { return startupRunning_; }
    bool shuttingDown() const { return shuttingDown_; }
    bool terminated() const { return terminated_; }
    int exitCode() const { return exitCode_; }

    Settings& settings() { return AppSettings(); }
    Registry& registry() { return *registry_; }
    Diagnostics& diagnostics() { return *diag_; }
    MessageBoxes& boxes() { return *boxes_; }
    SessionLog& sessionLog() { return *sessionLog_; }
    ToolLog& toolLog() { return *toolLog_; }
    const ToolRegistry& tools() const { return *tools_; }
    SharedImages& sharedImages() { return images_; }
    // The program's current scenario and saved game, shared by the tools.
    DocumentSlot& currentScenario() { return scenario_; }
    DocumentSlot& currentSave() { return save_; }
    // What a tool window is created with.
    ToolContext toolContext();
    const ShellOptions& options() const { return options_; }

    FrmMain* mainWindow() const;
    FrmSplash* splash() const;
    QWidget* toolWindow(ToolId id) const;
    // The windows the shell opened and that are still open, in the order they were opened.
    QList<QWidget*> openWindows() const;
    // Adds a window to that list (settings, about and language windows, tool windows).
    void track(QWidget* window);

    // The game's version from "Text\version.txt" of the base game's folder; 0 when not found.
    static float ReadGameVersion(const QString& civ3Path);
    // The first recognised switch decides; see the command-line table.
    void HandleCommandLine();

    // The settings window, not yet shown, with the shell's hooks.
    FrmSettings* settingsWindow(QWidget* parent);

    // The slow-start watch of the splash timer (the splash is up while start-up takes long).
    void splashTakingLong(int times);

private:
    void log(const QString& text, LogCategory category = LogCategory::Startup);
    bool testCompanionLibrary();
    bool companionPasses();
    // Keeps the ".cdd" type ours when the settings ask for it; `takeOver`: without a question.
    void checkAssociation(bool takeOver = false);
    QString askLanguage();
    void prepareTool(ToolId id, QWidget* window);
    bool openBySwitch(const ToolWindowType& type, qsizetype wordIndex);
    void finishTerminate();

    ShellOptions options_;
    Registry* registry_;
    std::unique_ptr<ToolRegistry> ownTools_;
    ToolRegistry* tools_;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    MessageBoxes* boxes_;
    std::unique_ptr<SessionLog> sessionLog_;
    std::unique_ptr<ToolLog> toolLog_;
    std::unique_ptr<AppDiagnostics> diag_;
    std::unique_ptr<QLockFile> instanceLock_;
    SystemInfo systemInfo_;
    SharedImages images_;
    DocumentSlot scenario_;
    DocumentSlot save_;
    QPointer<FrmMain> main_;
    QPointer<FrmSplash> splash_;
    std::map<ToolId, QPointer<QWidget>> toolWindows_;
    QList<QPointer<QWidget>> windows_;
    bool otherInstance_ = false;
    bool startupRunning_ = false;
    bool shuttingDown_ = false;
    bool terminated_ = false;
    int exitCode_ = 0;
};

}  // namespace vorn

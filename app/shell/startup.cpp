/*
 * Runs the shell's life. The constructor takes the tool registry, message boxes and registry from
 * ShellOptions or makes its own, and start walks numbered steps, from the session log through the
 * version file, before HandleCommandLine opens tools named by switches or the main menu. Tool
 * windows come from showTool and are tracked in windows_ and toolWindows_; when the last visible
 * one closes, toolClosed shows the menu again or shuts down. Boxes during start-up first wait for
 * a pending version check, so one question shows at a time. terminated_ is checked after each step
 * that can end the program.
 */
#include "app/shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>
#include <QWidget>

#include "app/platform/registry.h"
#include "app/shell/frm_about.h"
#include "app/shell/frm_language.h"
#include "app/shell/frm_main.h"
#include "app/shell/frm_settings.h"
#include "app/shell/frm_splash.h"
#include "app/widgets/program_icon.h"
#include "app/widgets/tool_window.h"
#include "core/popup_numbers.h"
#include "core/vorn/vorn.h"
#include "gamepaths/game_paths.h"

namespace vorn {

namespace {

// The most recently constructed shell, cleared by its destructor and returned by current().
Shell* g_current = nullptr;

QString withSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    return dir;
}

// Six significant digits: 1.29f widened to double prints "1.29", not its long expansion.
QString versionText(float v) {
    return QString::number(double(v), 'g', 6);
}

}  // namespace

Shell::Shell(ShellOptions options)
    : options_(std::move(options)), registry_(options_.registry ? options_.registry : &Registry::instance()) {
    if (options_.tools) {
        tools_ = options_.tools;
    } else {
        ownTools_ = std::make_unique<ToolRegistry>(options_.toolList);
        tools_ = ownTools_.get();
    }
    if (options_.boxes) {
        boxes_ = options_.boxes;
    } else {
        ownBoxes_ = std::make_unique<QtMessageBoxes>();
        boxes_ = ownBoxes_.get();
    }
    // Overwritten by each new shell.
    g_current = this;
}

Shell::~Shell() {
    // Set first so the destroyed handlers of tool windows do not queue toolClosed during teardown.
    shuttingDown_ = true;
    for (const QPointer<QWidget>& w : windows_)
        if (w) delete w.data();
    // The language table and registry outlive the shell, so their pointers to diag_ are cleared
    // before it goes; the table's only while it still points at this shell's diagnostics.
    if (languageTable().diagnostics() == diag_.get()) languageTable().setDiagnostics(nullptr);
    if (diag_) registry_->setDiagnostics(nullptr);
    if (g_current == this) g_current = nullptr;
}

Shell* Shell::current() {
    return g_current;
}

void Shell::log(const QString& text, LogCategory category) {
    if (diag_) diag_->sessionLog(category, text.toStdString());
}

FrmMain* Shell::mainWindow() const {
    return main_.data();
}

FrmSplash* Shell::splash() const {
    return splash_.data();
}

QWidget* Shell::toolWindow(ToolId id) const {
    auto it = toolWindows_.find(id);
    return it == toolWindows_.end() ? nullptr : it->second.data();
}

QList<QWidget*> Shell::openWindows() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : windows_)
        if (w) out.append(w.data());
    return out;
}

void Shell::track(QWidget* window) {
    // Null and duplicates are ignored; entries of destroyed windows read null and openWindows
    // skips them.
    if (!window) return;
    for (const QPointer<QWidget>& w : windows_)
        if (w == window) return;
    windows_.append(window);
}

bool Shell::start() {
    startupRunning_ = true;
    // Clears startupRunning_ on every return from start, so the splash timer stops counting the
    // wait as a slow start-up.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{startupRunning_};

    // Every window carries the program's icon.
    QApplication::setWindowIcon(programIcon());

    // 1. The program's folder.
    AppPath = withSlash(options_.program.appPath);
    // Without a data folder option, session files go where SessionFilesFolder puts them for the
    // program folder.
    const QString dataFolder =
        options_.dataFolder.isEmpty() ? SessionFilesFolder(AppPath) : withSlash(options_.dataFolder);

    // 2. The session log.
    SessionLogOptions logOptions;
    logOptions.folder = dataFolder;
    logOptions.program = options_.program;
    logOptions.commandLine = options_.arguments.join(' ');
    logOptions.registry = registry_;
    sessionLog_ = std::make_unique<SessionLog>(logOptions);
    toolLog_ = std::make_unique<ToolLog>(dataFolder, logOptions.commandLine);
    // Each line goes to the session log and, when one is set, to the observer from the options.
    auto sink = [this](LogCategory category, std::string_view text) {
        const QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
        sessionLog_->WriteSessionLog(int(category), line);
        if (options_.logObserver) options_.logObserver(category, line);
    };
    diag_ = std::make_unique<AppDiagnostics>(languageTable(), *boxes_, sink, toolLogSink(*toolLog_));
    // Any box raised through the diagnostics first waits for a pending version check.
    diag_->setBeforeBox([this] { waitForVersionCheck(); });
    sessionLog_->setErrorBox([this](const QString& title, const QString& text) {
        waitForVersionCheck();
        return boxes_->critical(title, text);
    });
    registry_->setDiagnostics(diag_.get());
    // The language table is shared by the process, so it is cleared and pointed at this program
    // folder and diagnostics before LoadSettings loads a file into it.
    languageTable().clear();
    languageTable().setProgramDirectory(AppPath);
    languageTable().setDiagnostics(diag_.get());
    sessionLog_->StartSessionLog();

    // 3. Whether to ask for a new version; never from a second instance.
    if (options_.otherInstanceRunning) {
        otherInstance_ = *options_.otherInstanceRunning;
    } else {
        instanceLock_ = std::make_unique<QLockFile>(dataFolder + "vorn.lock");
        instanceLock_->setStaleLockTime(0);
        // tryLock(0) fails at once, without waiting, when another process holds the lock.
        otherInstance_ = !instanceLock_->tryLock(0);
    }
    // A second instance never checks for updates.
    CheckForUpdates = ReadCheckForUpdates(*registry_) && !otherInstance_;

    // 4, 5. The splash window, which starts the version check.
    SplashDone = false;
    log("Loading splashscreen...");
    VersionCheckOptions check = options_.versionCheck;
    // With no host in the options, host and port come from the update server in the registry.
    if (check.host.isEmpty()) {
        QString server;
        registry_->RegReadValue(RegRoot::CurrentUser, kVornKey, kUpdateServerValue, server);
        VersionCheck::splitHost(server, check.host, check.port, check.port);
    }
    // The default question for a new version is a Yes/No box.
    if (!check.askDownload)
        check.askDownload = [this](const QString& text) {
            return boxes_->question(AppDiagnostics::kTitle, text, Buttons::YesNo);
        };
    splash_ = new FrmSplash(*this, check, options_.splashTickMs);
    track(splash_);
    splash_->show();
    // The check starts only with CheckForUpdates on; the splash shows and ticks either way.
    if (CheckForUpdates) splash_->startVersionCheck();

    // 6. The environment.
    log("Loading registrysettings...");
    log("Read settings...");
    SettingsHooks hooks;
    hooks.askLanguage = [this] { return askLanguage(); };
    hooks.loadLanguageFile = [](const QString& file) { languageTable().LoadConstantFile(file); };
    hooks.waitForVersionCheck = [this] { waitForVersionCheck(); };
    // May ask for a language or end the program, hence the check right after.
    LoadSettings(settings(), *registry_, *diag_, options_.program, hooks);
    if (terminated_) return false;

    log("Get paths...");
    SystemDirectory = options_.systemDirectory;
    // Falls back to Qt's libraries path when no system directory is given.
    if (SystemDirectory.isEmpty()) SystemDirectory = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
    SystemDirectory = withSlash(SystemDirectory);
    log("System directory: " + SystemDirectory);

    if (!testCompanionLibrary()) return false;
    checkAssociation();
    if (terminated_) return false;

    // 7.
    ErrorMessagesSection = languageTable().FindSection("ERRORMESSAGES", false);

    // 8. Logs of crashed sessions; another instance's live log is never offered.
    if (!otherInstance_) {
        log("Checking for undeleted logfiles (crashed seesions)...");
        sessionLog_->CheckCrashedSessions(*diag_, options_.openLog, [this] { waitForVersionCheck(); });
        if (terminated_) return false;
    }

    // 9. The game's version.
    log("Finding Civ3 version...");
    // 0 means the version file was not found or not read, and is then not logged.
    GameVersion = ReadGameVersion(registry_->Civ3Path());
    if (GameVersion != 0) log("Civ3 version: " + versionText(GameVersion));

    // 10 - 13.
    HandleCommandLine();
    // False when a switch or a start-up step ended the program.
    return !terminated_;
}

bool Shell::companionPasses() {
    const auto call = [this]() -> std::optional<int32_t> {
        // The call can be replaced through the options; no value counts as failure, and so does a
        // value below 1.
        if (options_.companionVersion) return options_.companionVersion();
        return ::getVersion();
    };
    const QString home = QDir::currentPath();
    const QString civ3 = registry_->Civ3Path();
    bool ok = true;
    // Stops after the first failed pass; pass 3 stays in the root when no game path is known.
    for (int pass = 1; pass <= 3 && ok; ++pass) {
        // The passes differ only in the current folder: the program's, the root, the game's.
        if (pass == 2) QDir::setCurrent(QDir::rootPath());
        if (pass == 3 && !civ3.isEmpty()) QDir::setCurrent(civ3);
        const std::optional<int32_t> v = call();
        if (!v) {
            log("Failed");
            log("The DLL is probably to old.");
            ok = false;
        } else if (*v < 1) {
            log("Failed");
            ok = false;
        } else {
            log("Usability test pass " + QString::number(pass) + " - successful");
        }
    }
    // File names given on the command line are relative to where the user started us.
    QDir::setCurrent(home);
    return ok;
}

bool Shell::testCompanionLibrary() {
    log("Testing DLL usability...");
    // The program folder is set for library lookup before the passes call into the library.
    systemInfo_.SetDllDirectory(AppPath);
    if (!companionPasses()) {
        // The library is never copied into a system folder: the program's own copy must work.
        log("Can't operate DLL correctly, trying to copy DLL to the system directory.");
        const QString text = "No usable DLL found. Please reinstall the utility!";
        log(text);
        toolLog_->WriteToolLog(int(ToolLogKind::Line), {text});
        // Shuts down before returning false, so start returns false too.
        ShutdownSequence(nullptr);
        return false;
    }
    log("Checking to see if we can remove the system-global vorn.dll...");
    return true;
}

void Shell::checkAssociation(bool takeOver) {
    log("Checking CDD-association");
    // Only a user who asked for it in the settings has the file type taken over.
    if (!settings().AssociateFiles) return;
    const QString type0 = "VORN.CDDfile";
    const QString description0 = "Civilization Diplomacy Data";
    const QString command0 = desktopExecCommand({AppPath + options_.program.exeName, "/cdd", "%1"});
    const QString icon0 = "vorn";
    QString type = type0, description = description0, command = command0, icon = icon0;
    // When this returns false, the four strings are read as the registration now in place, which
    // the question below shows.
    if (registry_->AssociateFile("cdd", type, description, command, icon, false)) return;
    const auto overwrite = [&] {
        QString t = type0, d = description0, c = command0, i = icon0;
        registry_->AssociateFile("cdd", t, d, c, i, true);
    };
    // The same type name already in place, or a take-over asked for in the settings window, is
    // overwritten without asking.
    if (type.compare(type0, Qt::CaseInsensitive) == 0 || takeOver) {
        overwrite();
        return;
    }
    // After a No, start-up asks no more; ticking the box in the settings window clears this flag.
    if (settings().DontCheckAssociation) return;
    const Answer a =
        diag_->ask(popup::kAssociation,
                   {type.toStdString(), description.toStdString(), command.toStdString(), icon.toStdString()},
                   Buttons::YesNo);
    if (a == Answer::Yes) {
        overwrite();
    } else {
        settings().DontCheckAssociation = true;
        // Kept at once: the question is not asked again even when the settings window is never used.
        SaveSettings(settings(), *registry_, *diag_);
    }
}

QString Shell::askLanguage() {
    QList<LanguageChoice> list;
    languageTable().EnumLanguages(list);
    // No files gives a box and an empty name. One file is used without asking; several go to the
    // options' chooser or a modal FrmLanguage, where cancel gives an empty name.
    if (list.isEmpty()) {
        boxes_->information(AppDiagnostics::kTitle, "No langauage file found!\nReinstall VORN");
        return {};
    }
    if (list.size() == 1) return list.first().fileName;
    if (options_.askLanguage) return options_.askLanguage(list, settings().LanguageFile);
    FrmLanguage window(list, settings().LanguageFile);
    track(&window);
    return window.exec() == QDialog::Accepted ? window.chosenFile() : QString();
}

float Shell::ReadGameVersion(const QString& civ3Path) {
    // No game folder, no version: 0.
    if (civ3Path.isEmpty()) return 0;
    const auto path = gamepaths::resolveCaseInsensitive(civ3Path.toStdString(), {"Text", "version.txt"});
    QFile file(QString::fromStdString(path.string()));
    // Files over 1 MiB are refused; lines are read in pieces of at most 4095 bytes.
    if (file.size() > (1 << 20) || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    bool next = false;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine(4096)).trimmed();
        if (next) {
            QString number = line;
            // "1.29f": the patch letter goes.
            if (!number.isEmpty() && number.back().isLetter()) number.chop(1);
            bool ok = false;
            const float v = number.toFloat(&ok);
            return ok ? v : 0;
        }
        // The number is the line after "#VERSION": "#VERSION" then "1.29f" gives 1.29, and a line
        // that fails to parse gives 0.
        next = line == "#VERSION";
    }
    return 0;
}

void Shell::prepareTool(ToolId id, QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    toolWindows_[id] = window;
    track(window);
    connect(window, &QObject::destroyed, this, [this, id] {
        if (shuttingDown_) return;
        // Queued with a zero timer so it runs after the destruction has finished and the window's
        // entry in toolWindows_ reads null.
        QTimer::singleShot(0, this, [this, id] { toolClosed(id); });
    });
}

ToolContext Shell::toolContext() {
    ToolContext::ShellLinks links;
    links.closeSplash = [this] { closeSplash(); };
    links.hasTool = [this](ToolId id) {
        // A tool counts only when registered and not refused for the game version found.
        const ToolWindowType* type = tools_->find(id);
        return type && !type->refusedFor(GameVersion);
    };
    links.openTool = [this](ToolId id) {
        QString error;
        if (!showTool(id, &error) && !error.isEmpty()) boxes_->information(AppDiagnostics::kTitle, error);
    };
    links.openToolOn = [this](ToolId id, const QString& file, const QString& item) {
        QString error;
        QWidget* window = showTool(id, &error);
        if (!window) {
            if (!error.isEmpty()) boxes_->information(AppDiagnostics::kTitle, error);
            return;
        }
        const ToolWindowType* type = tools_->find(id);
        if (!type) return;
        // The file and item go to the window only after showTool gave one; an empty file or item
        // is skipped.
        if (!file.isEmpty() && type->loadFile) type->loadFile(window, file);
        if (!item.isEmpty() && type->showItem) type->showItem(window, item);
    };
    links.showSettings = [this](QWidget* parent) {
        FrmSettings* window = settingsWindow(parent);
        // Opened window-modal without blocking, deleted on close and tracked so shutdown closes
        // it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        track(window);
        window->open();
    };
    links.showAbout = [this](QWidget* parent) {
        auto* about = new FrmAbout(options_.program.version, parent);
        about->setAttribute(Qt::WA_DeleteOnClose);
        track(about);
        about->open();
    };
    return ToolContext{languageTable(), settings(), *registry_, *diag_, images_, scenario_, save_, {}, links};
}

FrmSettings* Shell::settingsWindow(QWidget* parent) {
    auto* window = new FrmSettings(settings(), *registry_, *diag_, languageTable(), parent);
    // Ticked in the settings: the user asked for the file type, another program's or not.
    window->setAssociate([this] { checkAssociation(true); });
    if (options_.chooseFolder) window->setFolderChooser(options_.chooseFolder);
    window->setCodePageChanged([] { return ToolWindow::applyCodePageEverywhere(); });
    return window;
}

QWidget* Shell::showTool(ToolId id, QString* error) {
    // An open tool is shown and raised instead of a second one being made.
    if (QWidget* open = toolWindow(id)) {
        open->show();
        open->raise();
        return open;
    }
    const ToolWindowType* type = tools_->find(id);
    if (!type) return nullptr;
    QWidget* window = nullptr;
    try {
        window = type->create(toolContext());
        if (!window) return nullptr;
        prepareTool(id, window);
        window->show();
    } catch (const std::exception& e) {
        // An exception from create or show becomes the error text, and the caller shows it.
        if (error) *error = QString::fromUtf8(e.what());
        if (window) window->deleteLater();
        return nullptr;
    }
    return window;
}

void Shell::toolClosed(ToolId) {
    // The window has said its good-bye line.
    if (shuttingDown_ || terminated_) return;
    // A tool another one opened (the civilopedia editor on a new unit's article) stays open: the
    // program ends, or the main menu comes back, when the last tool closes.
    for (const auto& [id, window] : toolWindows_)
        if (window && window->isVisible()) return;
    // Started by a switch, or with ReturnToMainMenu off, the last tool closing ends the program.
    if (StartedFromCommandLine || !settings().ReturnToMainMenu)
        ShutdownSequence(nullptr);
    else
        showMainMenu();
}

void Shell::showMainMenu() {
    // The main menu is made once and reused.
    if (!main_) {
        main_ = new FrmMain(*this, options_.mainMenuTimerMs);
        track(main_);
    }
    main_->show();
    main_->raise();
    main_->activateWindow();
}

void Shell::closeSplash() {
    if (!splash_) return;
    // A check still under way (or its question) keeps going out of sight; the splash goes once it
    // is over.
    VersionCheck* check = splash_->versionCheck();
    if (check && check->pending()) {
        splash_->hide();
        // UniqueConnection keeps repeated calls from connecting close twice.
        connect(check, &VersionCheck::settled, splash_.data(), &QWidget::close, Qt::UniqueConnection);
        return;
    }
    splash_->close();
}

void Shell::waitForVersionCheck() {
    FrmSplash* s = splash_.data();
    VersionCheck* check = s ? s->versionCheck() : nullptr;
    if (!check || !check->pending()) return;
    // Also while the new-version question is open: one box at a time.
    QEventLoop loop;
    connect(check, &VersionCheck::settled, &loop, &QEventLoop::quit);
    connect(check, &QObject::destroyed, &loop, &QEventLoop::quit);
    // pending is tested again after connecting, so a check that settled in between does not leave
    // the loop waiting.
    if (check->pending()) loop.exec();
}

void Shell::HandleCommandLine() {
    // Stays true when a switch opened a tool, so toolClosed ends the program rather than showing
    // the menu.
    StartedFromCommandLine = true;
    log("Handing command line options");
    const QStringList& words = options_.arguments;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Switches are matched trimmed and lowercased, so " /SGE" finds the same tool as "/sge".
        const ToolWindowType* type = tools_->bySwitch(words[i].trimmed().toLower());
        if (!type) continue;
        log(type->starterLine);
        // A refused tool logs its line and shows the version popup after any check, then the next
        // word is tried.
        if (type->refusedFor(GameVersion)) {
            const GameVersionLimit& limit = *type->gameVersionLimit;
            log(limit.refusedLine);
            waitForVersionCheck();
            diag_->popup(limit.popup, {versionText(GameVersion).toStdString()});
        } else if (openBySwitch(*type, i)) {
            return;
        } else if (type->switchLoadsFiles) {
            // It takes the other words for itself: nothing else is looked at.
            break;
        }
        if (terminated_) return;
    }
    StartedFromCommandLine = false;
    showMainMenu();
}

bool Shell::openBySwitch(const ToolWindowType& type, qsizetype wordIndex) {
    // A tool not built counts as not opened.
    if (!type.built()) return false;
    if (!type.switchLoadsFiles) {
        QString error;
        QWidget* w = showTool(type.id, &error);
        if (!w && !error.isEmpty()) boxes_->information(AppDiagnostics::kTitle, error);
        if (!w) return false;
        // "/sge FILE": the first word after the switch that is no switch itself is the tool's file.
        // One that cannot be opened is the tool's to report; its window stays open.
        const QStringList& words = options_.arguments;
        // Only the first such word is loaded: "/sge a.biq b.biq" loads a.biq; a load error is
        // shown with the word.
        for (qsizetype j = wordIndex + 1; type.loadFile && j < words.size(); ++j) {
            const QString word = words[j].trimmed();
            if (word.isEmpty() || tools_->bySwitch(word.toLower())) continue;
            log(QString("Autoloading %1").arg(word));
            try {
                type.loadFile(w, word);
            } catch (const std::exception& e) {
                boxes_->information(AppDiagnostics::kTitle, word + ": " + QString::fromUtf8(e.what()));
            }
            break;
        }
        if (!type.keepsSplash) closeSplash();
        return true;
    }
    // Every other word that names a file is loaded, before or after the switch.
    const QStringList& words = options_.arguments;
    QWidget* window = toolWindow(type.id);
    try {
        if (!window && (window = type.create(toolContext()))) prepareTool(type.id, window);
        for (qsizetype j = 0; window && j < words.size(); ++j) {
            // Every word that is an existing file, before or after the switch, is loaded into one
            // window, and the splash closes before the first load.
            if (j == wordIndex || !QFileInfo(words[j]).isFile()) continue;
            closeSplash();
            log(type.loadLine.arg(words[j]));
            if (type.loadFile) type.loadFile(window, words[j]);
        }
    } catch (const std::exception& e) {
        boxes_->information(AppDiagnostics::kTitle, QString::fromUtf8(e.what()));
    }
    if (!window) return false;
    window->show();
    if (!type.keepsSplash) closeSplash();
    return true;
}

void Shell::mainMenuClicked(int index) {
    if (!main_) return;
    switch (index) {
        // Index 0 shuts down with the menu as caller; 4 and 6 open the about and settings windows
        // over the menu.
        case 0:
            ShutdownSequence(main_);
            return;
        case 4:
            main_->showAbout();
            return;
        case 6:
            main_->showSettings();
            return;
        case int(ToolId::ImageToMap): {
            QString error;
            QWidget* w = showTool(ToolId::ImageToMap, &error);
            // For this tool the menu hides only once the window opened.
            if (w) {
                main_->hide();
            } else if (!error.isEmpty()) {
                boxes_->information(AppDiagnostics::kTitle, error);
            }
            return;
        }
        default:
            break;
    }
    // Other indexes from 0 to 10 are tool ids: the menu hides first and comes back if the tool
    // does not open.
    if (index < 0 || index > 10) return;
    main_->hide();
    QString error;
    QWidget* w = showTool(ToolId(index), &error);
    if (!w) {
        // Also a window that gave up while loading (the tech-tree builder) lands here, silently.
        showMainMenu();
        if (!error.isEmpty()) boxes_->information(AppDiagnostics::kTitle, error);
    }
}

void Shell::splashTakingLong(int times) {
    // Called on each slow tick past the timeout: the first shows the main menu, the second only
    // logs, the third and later shut down.
    if (times == 1) {
        log("Load taking long time... Trying to speed up.");
        showMainMenu();
    } else if (times == 2) {
        log("About to give up. Something is most likely wrong.");
    } else {
        log("Giving up!");
        ShutdownSequence(nullptr);
    }
}

}  // namespace vorn

// vorn-screenshot DIR [--game DIR] [--scenario FILE] [--save FILE] [--other FILE]: starts the shell's windows in a
// throw-away settings store and writes a PNG of each into DIR: the main menu, the settings, language
// and about windows, the map view, and every tool window of the build (one picture per page of a
// window with pages), opened on the given files. Without --game a demo game folder is made and used.
// --other is the second scenario of the copy tool's comparison (default: the game's conquests.biq).
// Captions are the shipped language file's. Meant for QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/shell/frm_about.h"
#include "app/shell/frm_language.h"
#include "app/shell/frm_main.h"
#include "app/shell/startup.h"
#include "app/widgets/map_view.h"
#include "app/widgets/text_codec.h"
#include "core/vorn/decompress_file.h"
#include "demo/demo_folder.h"
#include "gamepaths/game_paths.h"
#include "savegame/default_rules.h"
#include "savegame/save_handler.h"
#include "scenario/scenario_files.h"
#include "tools/tool_list.h"

namespace {

// Every question is answered No, so nothing is associated and no crash log is offered for reading.
class NoBoxes : public vorn::MessageBoxes {
public:
    // Informational boxes are printed to stderr as "title: text", so no box ever stops an
    // unattended run waiting for a click.
    void information(const QString& title, const QString& text) override {
        std::fprintf(stderr, "vorn-screenshot: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    vorn::Answer question(const QString&, const QString&, vorn::Buttons) override { return vorn::Answer::No; }
    // Critical errors are printed the same way and answered Abort.
    vorn::ErrorChoice critical(const QString& title, const QString& text) override {
        std::fprintf(stderr, "vorn-screenshot: %s: %s\n", qPrintable(title), qPrintable(text));
        return vorn::ErrorChoice::Abort;
    }
    // No password is ever given.
    std::optional<QString> password(const QString&, const QString&) override { return std::nullopt; }
};

// Polls `ready` while running events in 20 ms slices, and gives up with false once more than 10000
// ms have passed. shoot ignores this result, so a window that never turns visible is still
// grabbed.
bool waitFor(const std::function<bool()>& ready) {
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A null window counts as a failure. On success the picture is out/<name>.png and its path is
// printed on stdout, one per line.
bool shoot(QWidget* w, const QDir& out, const QString& name) {
    if (!w) {
        std::fprintf(stderr, "vorn-screenshot: the %s window did not open\n", qPrintable(name));
        return false;
    }
    w->show();
    w->raise();
    waitFor([w] { return w->isVisible(); });
    // A few extra event passes let pending layout and paint events run before grab() renders the
    // widget into a pixmap.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QString file = out.filePath(name + ".png");
    if (!w->grab().save(file, "PNG")) {
        std::fprintf(stderr, "vorn-screenshot: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

struct Arguments {
    QString out, game, scenario, save, other;
};

// args[0] is the program and is skipped. Each option takes the next argument, and a repeated
// option keeps its last value. The first bare word is the output folder. A second bare word, an
// unknown "--" word, or an option with nothing after it makes the whole line invalid; for example
// "out --game g extra" fails at "extra".
std::optional<Arguments> parse(const QStringList& args) {
    Arguments a;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& w = args[i];
        QString* option = w == "--game"       ? &a.game
                          : w == "--scenario" ? &a.scenario
                          : w == "--save"     ? &a.save
                          : w == "--other"    ? &a.other
                                              : nullptr;
        if (option) {
            if (++i >= args.size()) return std::nullopt;
            *option = args[i];
        } else if (a.out.isEmpty() && !w.startsWith("--")) {
            a.out = w;
        } else {
            return std::nullopt;
        }
    }
    // The output folder is the one required argument.
    if (a.out.isEmpty()) return std::nullopt;
    return a;
}

// The map view on the save when one is given, else on the scenario, with the middle tile chosen and
// the mouse resting on it; then with the game's graphics (map_view_game) where the game folder has
// terrain sheets.
bool shootMapView(vorn::Shell& shell, const Arguments& a, const QDir& out) {
    vorn::Diagnostics& diag = shell.diagnostics();
    const vorn::CodePage codePage = vorn::textCodePage(shell.settings());
    // Decompression reports to a local SilentDiagnostics, not to the shell's diagnostics.
    vorn::ScenarioFiles files(diag, &shell.registry().gamePaths(),
                              [](const std::filesystem::path& from, const std::filesystem::path& to) {
                                  vorn::SilentDiagnostics quiet;
                                  return vorn::companion::DecompressFile(from, to, false, quiet);
                              });
    vorn::CachedDefaultRules rules(files, &shell.registry().gamePaths());
    vorn::SaveHandler saves(diag, &rules);
    saves.setTextCodePage(codePage);

    vorn::MapView view(vorn::languageTable());
    view.resize(1024, 768);
    view.setWindowTitle("VORN - Map");
    // Shown first: the map opens at the scale that fits the window.
    view.show();
    waitFor([&] { return view.isVisible(); });
    QCoreApplication::processEvents();
    // A save takes precedence over the scenario. Load failures return false with the loader's
    // lastError, and exceptions thrown while loading are caught and reported the same way.
    try {
        if (!a.save.isEmpty()) {
            if (!saves.LoadSavedGame(a.save.toStdString())) {
                std::fprintf(stderr, "vorn-screenshot: %s: %s\n", qPrintable(a.save),
                             saves.lastError.c_str());
                return false;
            }
            view.showSave(*saves.CurrentSave, -1, codePage);
        } else {
            if (a.scenario.isEmpty() || !files.LoadScenario(a.scenario.toStdString())) {
                std::fprintf(stderr, "vorn-screenshot: no scenario to draw the map of (%s)\n",
                             a.scenario.isEmpty() ? "none given" : files.lastError.c_str());
                return false;
            }
            view.showScenario(*files.CurrentScenario, files.DefaultRules.get(), codePage);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorn-screenshot: %s\n", e.what());
        return false;
    }
    // Lets the view take in the loaded map before the tile under the middle is looked up.
    QCoreApplication::processEvents();
    // Integer halves of the viewport; a 1000×740 viewport gives (500, 370).
    const QPoint middle(view.viewport()->width() / 2, view.viewport()->height() / 2);
    // Where no tile lies under the middle, nothing is selected or hovered and the picture shows
    // the map alone.
    if (auto tile = view.tileAt(middle)) {
        view.selectTile(tile);
        // A button-less move to the same point makes the view draw its hover state as if the mouse
        // rested there.
        QMouseEvent move(QEvent::MouseMove, middle, view.viewport()->mapToGlobal(middle), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    if (!shoot(&view, out, "map_view")) return false;
    // Drawn again with the game folder's terrain sheets, where it has them.
    const vorn::gamepaths::GamePaths& paths = shell.registry().gamePaths();
    std::vector<std::filesystem::path> roots;
    // Search roots in the order C3C, PTW, Civ3; empty paths are left out.
    for (const std::string& p : {paths.C3CPath(), paths.PTWPath(), paths.Civ3Path()})
        if (!p.empty()) roots.emplace_back(p);
    view.setTerrainSheets(
        std::make_shared<const vorn::mapimage::TerrainSheets>(vorn::mapimage::TerrainSheets::load(roots)));
    // Without terrain sheets the second picture is skipped and the step still counts as a success.
    if (!view.hasTerrainSheets()) return true;
    view.setGameGraphics(true);
    QCoreApplication::processEvents();
    return shoot(&view, out, "map_view_game");
}

// Each tool of the build, opened on the file it works on.
bool shootTools(vorn::Shell& shell, const Arguments& a, const QDir& out) {
    // A failed tool makes the result false, but the loop still goes on through all tools.
    bool ok = true;
    for (const auto& [id, type] : shell.tools().all()) {
        if (!type.built()) continue;
        std::unique_ptr<QWidget> window;
        try {
            window.reset(type.create(shell.toolContext()));
            // Only tools that open a scenario or a save get a file. For any other kind, or when
            // the option is empty, loadFile is not called.
            const QString file = type.opens == vorn::ToolFile::Scenario ? a.scenario
                                 : type.opens == vorn::ToolFile::Save   ? a.save
                                                                        : QString();
            if (window && type.loadFile && !file.isEmpty()) type.loadFile(window.get(), file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vorn-screenshot: tool %d: %s\n", int(id), e.what());
        }
        if (!window) {
            ok = false;
            continue;
        }
        window->resize(1024, 768);
        // A window without pages gives one picture named by screenshotName or "tool_<id>", for
        // example tool_7.png for id 7.
        if (type.pages.empty()) {
            const QString name =
                type.screenshotName.isEmpty() ? "tool_" + QString::number(int(id)) : type.screenshotName;
            ok = shoot(window.get(), out, name) && ok;
        } else {
            // For each page, page.show switches the window to it and page.open may return a
            // separate window opened with the --other file. That separate window is hidden after
            // its picture; a null from open is reported by shoot as a failure.
            for (const vorn::ToolPage& page : type.pages) {
                if (page.show) page.show(window.get());
                QWidget* shown = page.open ? page.open(window.get(), a.other) : window.get();
                ok = shoot(shown, out, page.name) && ok;
                if (shown && shown != window.get()) shown->hide();
            }
        }
        // The window is destroyed by the unique_ptr at the end of this iteration.
        window->hide();
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setApplicationName("VORN");
    QCoreApplication::setApplicationVersion(VORN_VERSION);
    // The windows are closed one after another while more pictures follow, so closing the last
    // visible one must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    std::optional<Arguments> args = parse(QCoreApplication::arguments());
    if (!args) {
        std::fprintf(stderr, "usage: vorn-screenshot DIR [--game DIR] [--scenario FILE] [--save FILE] [--other FILE]\n");
        // Exit code 2 for a bad command line, 1 for every other failure.
        return 2;
    }
    QDir out(args->out);
    // mkpath(".") creates the output folder with any missing parents; an existing folder is
    // accepted.
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "vorn-screenshot: cannot make %s\n", qPrintable(args->out));
        return 1;
    }

    // A program folder with the language files beside this program, and its own settings store,
    // so that the user's settings are neither read nor changed.
    QTemporaryDir root;
    QDir dir(root.path());
    // prog is the program folder, cfg holds the settings store, xdg the file associations, sys the
    // system directory, and data the data folder, as the options below assign them.
    for (const char* d : {"prog", "data", "cfg", "xdg", "sys"}) dir.mkpath(d);
    const QDir self(QCoreApplication::applicationDirPath());
    for (const QString& f : self.entryList({"*.TXT"}, QDir::Files))
        QFile::copy(self.filePath(f), dir.filePath("prog/" + f));
    // VORN.TXT is required because the settings store is pointed at it as the language file below.
    if (!QFile::exists(dir.filePath("prog/VORN.TXT"))) {
        std::fprintf(stderr, "vorn-screenshot: no VORN.TXT beside %s\n", qPrintable(self.path()));
        return 1;
    }
    // The game: the one given, else a demo folder made for the pictures.
    if (args->game.isEmpty()) {
        // The demo folder lives inside the temporary root and goes away with it.
        args->game = dir.filePath("demo");
        try {
            vorn::demo::writeDemoFolder(args->game.toStdString());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vorn-screenshot: the demo folder: %s\n", e.what());
            return 1;
        }
    }
    // An absolute path ending in "/" so that file names can be appended directly. The same string
    // is also written below as all three game paths.
    const QString game = QFileInfo(args->game).absoluteFilePath() + "/";
    // The demo scenario is used only when the game folder, given or demo, has it.
    if (args->scenario.isEmpty()) {
        const QString demo = game + "Scenarios/" + vorn::demo::kScenarioTitle + ".biq";
        if (QFile::exists(demo)) args->scenario = demo;
    }
    if (args->other.isEmpty() && QFile::exists(game + "conquests.biq")) args->other = game + "conquests.biq";

    vorn::gamepaths::DiscoveryOptions paths;
    // Every environment lookup answers nothing, home is the temporary root and there are no
    // prefixes, so game discovery sees none of the real environment.
    paths.env = [](const std::string&) { return std::optional<std::string>(); };
    paths.home = root.path().toStdString();
    paths.prefixes = std::vector<std::filesystem::path>{};
    // Associations go to the xdg folder, and their callback does nothing.
    vorn::Registry registry(vorn::RegistryLocation{dir.filePath("cfg")}, paths,
                            vorn::AssociationPlace{dir.filePath("xdg"), [](const QString&) {}});
    // The language file and the game paths must be in the store before the shell starts and reads
    // them.
    registry.RegWriteValue(vorn::RegRoot::CurrentUser, vorn::kVornKey, "LanguageFile", QString("VORN.TXT"));
    for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
        registry.RegWriteValue(vorn::RegRoot::CurrentUser, vorn::kVornKey, key, game);

    NoBoxes boxes;
    // Logs are never opened (openLog just returns true), terminate does nothing and no other
    // instance is assumed.
    vorn::ShellOptions o;
    o.program = vorn::ProgramInfo::current();
    o.program.appPath = dir.filePath("prog") + "/";
    o.dataFolder = dir.filePath("data");
    o.registry = &registry;
    o.boxes = &boxes;
    o.systemDirectory = dir.filePath("sys");
    o.openLog = [](const QString&) { return true; };
    o.otherInstanceRunning = false;
    o.terminate = [](int) {};
    o.toolList = vorn::toolList();
    vorn::Shell shell(std::move(o));
    // Fails when start() fails or the main window is not visible within the 10 s wait.
    if (!shell.start() || !waitFor([&] { return shell.mainWindow() && shell.mainWindow()->isVisible(); })) {
        std::fprintf(stderr, "vorn-screenshot: the program did not reach its main menu\n");
        return 1;
    }
    vorn::FrmMain* main = shell.mainWindow();
    // Each shoot call stands left of `&&`, so every picture is still attempted after an earlier
    // failure.
    bool ok = shoot(main, out, "main_menu");
    // The window opened from the main menu is closed after its picture; frm_main sets it to be
    // deleted on close.
    QWidget* settings = main->showSettings();
    ok = shoot(settings, out, "settings") && ok;
    if (settings) settings->close();
    QWidget* about = main->showAbout();
    ok = shoot(about, out, "about") && ok;
    if (about) about->close();
    QList<vorn::LanguageChoice> languages;
    vorn::languageTable().EnumLanguages(languages);
    // Built directly on the stack, with VORN.TXT as the current file so its entry is preselected.
    vorn::FrmLanguage language(languages, "VORN.TXT");
    ok = shoot(&language, out, "language") && ok;
    language.close();
    ok = shootMapView(shell, *args, out) && ok;
    ok = shootTools(shell, *args, out) && ok;
    // Runs the shell's shutdown on the main window before returning; 0 only when every picture was
    // written.
    shell.ShutdownSequence(main);
    return ok ? 0 : 1;
}

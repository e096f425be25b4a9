// vorn-screenshot DIR: starts the shell's windows in a throw-away settings store and writes a PNG
// of the main menu, the settings, language and about windows into DIR, captions as the shipped
// language file gives them. Meant for QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "app/shell/frm_about.h"
#include "app/shell/frm_language.h"
#include "app/shell/frm_main.h"
#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/shell/startup.h"

namespace {

// Every question is answered No, so nothing is associated and no crash log is offered for reading.
class NoBoxes : public vorn::MessageBoxes {
public:
    // Information boxes are dropped, so the run never blocks on a dialog.
    void information(const QString&, const QString&) override {}
    vorn::Answer question(const QString&, const QString&, vorn::Buttons) override { return vorn::Answer::No; }
    // Errors go to stderr and are answered Abort.
    vorn::ErrorChoice critical(const QString& title, const QString& text) override {
        std::fprintf(stderr, "vorn-screenshot: %s: %s\n", qPrintable(title), qPrintable(text));
        return vorn::ErrorChoice::Abort;
    }
    // A password request is answered as cancelled.
    std::optional<QString> password(const QString&, const QString&) override { return std::nullopt; }
};

// Pumps events in slices of up to 20 ms until ready() holds, and gives up with false after 10000
// ms.
bool waitFor(const std::function<bool()>& ready) {
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// False for a null window or an unwritable file; the name is also the file name, so "about" gives
// DIR/about.png.
bool shoot(QWidget* w, const QDir& out, const QString& name) {
    if (!w) {
        std::fprintf(stderr, "vorn-screenshot: the %s window did not open\n", qPrintable(name));
        return false;
    }
    w->show();
    w->raise();
    waitFor([w] { return w->isVisible(); });
    // A few more event passes let layout and painting settle before grab().
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QString file = out.filePath(name + ".png");
    if (!w->grab().save(file, "PNG")) {
        std::fprintf(stderr, "vorn-screenshot: cannot write %s\n", qPrintable(file));
        return false;
    }
    // Each written path goes to stdout.
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setApplicationName("VORN");
    QCoreApplication::setApplicationVersion(VORN_VERSION);
    // Closing the windows one after another must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // Exit code 2 for wrong usage, 1 for other failures, 0 when every shot was written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-screenshot DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "vorn-screenshot: cannot make %s\n", argv[1]);
        return 1;
    }

    // A program folder with the language files beside this program, and its own settings store,
    // so that the user's settings are neither read nor changed.
    QTemporaryDir root;
    QDir dir(root.path());
    // Program, data, settings-store, association and system folders, all under the throw-away
    // root.
    for (const char* d : {"prog", "data", "cfg", "xdg", "sys"}) dir.mkpath(d);
    const QDir self(QCoreApplication::applicationDirPath());
    // Every *.TXT beside this program is copied, so the language list offers the shipped files.
    for (const QString& f : self.entryList({"*.TXT"}, QDir::Files))
        QFile::copy(self.filePath(f), dir.filePath("prog/" + f));
    if (!QFile::exists(dir.filePath("prog/VORN.TXT"))) {
        std::fprintf(stderr, "vorn-screenshot: no VORN.TXT beside %s\n", qPrintable(self.path()));
        return 1;
    }
    vorn::gamepaths::DiscoveryOptions paths;
    // Discovery sees no environment variables, uses the temporary root as home and searches no
    // prefixes.
    paths.env = [](const std::string&) { return std::optional<std::string>(); };
    paths.home = root.path().toStdString();
    paths.prefixes = std::vector<std::filesystem::path>{};
    vorn::Registry registry(vorn::RegistryLocation{dir.filePath("cfg")}, paths,
                            vorn::AssociationPlace{dir.filePath("xdg"), [](const QString&) {}});
    // The language in the temporary store is set to VORN.TXT, checked for just above.
    registry.RegWriteValue(vorn::RegRoot::CurrentUser, vorn::kVornKey, "LanguageFile", QString("VORN.TXT"));

    NoBoxes boxes;
    vorn::ShellOptions o;
    o.program = vorn::ProgramInfo::current();
    o.program.appPath = dir.filePath("prog") + "/";
    o.dataFolder = dir.filePath("data");
    o.registry = &registry;
    o.boxes = &boxes;
    o.systemDirectory = dir.filePath("sys");
    o.openLog = [](const QString&) { return true; };
    // No other instance is assumed, so no lock file is taken.
    o.otherInstanceRunning = false;
    // A terminate that does nothing makes ShutdownSequence return instead of ending the process.
    o.terminate = [](int) {};
    vorn::Shell shell(std::move(o));
    // start gives false when start-up ended the program; otherwise the main menu must be visible
    // within 10 s.
    if (!shell.start() || !waitFor([&] { return shell.mainWindow() && shell.mainWindow()->isVisible(); })) {
        std::fprintf(stderr, "vorn-screenshot: the program did not reach its main menu\n");
        return 1;
    }
    vorn::FrmMain* main = shell.mainWindow();
    bool ok = shoot(main, out, "main_menu");
    QWidget* settings = main->showSettings();
    // shoot runs before the &&, so every shot is taken even after a failure, and ok stays false
    // once set.
    ok = shoot(settings, out, "settings") && ok;
    if (settings) settings->close();
    QWidget* about = main->showAbout();
    ok = shoot(about, out, "about") && ok;
    if (about) about->close();
    QList<vorn::LanguageChoice> languages;
    vorn::languageTable().EnumLanguages(languages);
    vorn::FrmLanguage language(languages, "VORN.TXT");
    ok = shoot(&language, out, "language") && ok;
    language.close();
    // Closes the remaining windows through the shell; with the empty terminate, main still returns
    // its own code.
    shell.ShutdownSequence(main);
    return ok ? 0 : 1;
}

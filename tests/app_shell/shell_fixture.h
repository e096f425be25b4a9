/*
 * Gives the shell tests a throwaway world: ShellFixture builds one temporary root holding program,
 * data, settings, XDG, system and game folders, a settings store whose game path points at that
 * game folder, and a tool registry whose six tools keep their declarations but open FakeTool
 * windows. options() wires a Shell to these pieces and sends its log lines, log openings and exit
 * codes into fields the tests read back, while ScriptedBoxes answers every dialog from a queue. A
 * test may change settings or the game version first, then calls startShell; the destructor resets
 * the shell before any member is destroyed, so the shell never outlives the registry, boxes or
 * tools it points to.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <deque>
#include <memory>

#include "app/platform/registry.h"
#include "app/shell/startup.h"
#include "app/widgets/tool_window.h"
#include "tools/tool_list.h"

// Waits, processing events, until the condition holds; a gtest failure when it never does.
#define VORN_WAIT_FOR(cond) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond
// The same wait as a fatal assertion: the test stops at once if the condition still fails after
// 5000 ms.
#define VORN_ASSERT_WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond

namespace vorn::test {

// Message boxes that answer from a queue and remember what they showed.
class ScriptedBoxes : public MessageBoxes {
public:
    // One dialog as shown, appended in call order; tests count these and search their text.
    struct Shown {
        QString title, text;
    };
    void information(const QString& title, const QString& text) override { shown.push_back({title, text}); }
    // Takes the next queued answer; with the queue empty the answer is No, so a test that queues
    // nothing declines every question.
    Answer question(const QString& title, const QString& text, Buttons) override {
        shown.push_back({title, text});
        if (answers.empty()) return Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Records the box and always chooses Abort.
    ErrorChoice critical(const QString& title, const QString& text) override {
        shown.push_back({title, text});
        return ErrorChoice::Abort;
    }
    // Never supplies a password, as if the user cancelled.
    std::optional<QString> password(const QString&, const QString&) override { return std::nullopt; }

    std::vector<Shown> shown;
    std::deque<Answer> answers;
};

// A window standing in for a tool of a later build step: only what the shell needs of it.
class FakeTool : public ToolWindow {
public:
    // The title set here is the one the shutdown's "Stopping ..." lines name; the category goes
    // into the window's info.
    FakeTool(const ToolContext& context, const QString& title, LogCategory category)
        : ToolWindow(context, info(category)) {
        setWindowTitle(title);
    }
    // Every file passed through loadFile, in order; shown does the same for showItem.
    QStringList loaded;
    QStringList shown;  // items shown (showItem)

private:
    // Only the category is set; every other field of the info keeps its default.
    static ToolWindowInfo info(LogCategory category) {
        ToolWindowInfo i;
        i.category = category;
        return i;
    }
};

// A program folder with the shipped language file, a data folder, a settings store, a game folder
// and an XDG data folder, all in one temporary folder; a shell built on them.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        // mkpath also creates the parents, so "game/Text" leaves the game folder ready for
        // version.txt.
        for (const char* d : {"prog", "data", "cfg", "xdg", "sys", "game/Text"}) QDir(root.path()).mkpath(d);
        // The LanguageFile setting below names this copy, so the shell finds the file without
        // asking for a language.
        QFile::copy(QStringLiteral(VORN_LANG_DIR) + "/VORN.TXT", path("prog/VORN.TXT"));
        gamepaths::DiscoveryOptions paths;
        // No environment variables, a home inside the root and no install prefixes: path discovery
        // cannot reach the real machine's folders.
        paths.env = [](const std::string&) { return std::optional<std::string>(); };
        paths.home = root.path().toStdString();
        paths.prefixes = std::vector<std::filesystem::path>{};
        // File associations are written under the xdg folder, and the callback does nothing.
        AssociationPlace assoc{path("xdg"), [](const QString&) {}};
        registry = std::make_unique<Registry>(RegistryLocation{path("cfg")}, paths, assoc);
        registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, "Civ3Path", path("game"));
        registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, "LanguageFile", QString("VORN.TXT"));
        // A default of 1.29f; a test that needs another version writes it again before starting
        // the shell.
        setGameVersion("1.29f");
        addTool(ToolId::CopyTool, "Copy tool", LogCategory::CopyTool);
        addTool(ToolId::SaveGameEditor, "Saved-game editor", LogCategory::Sge);
        addTool(ToolId::PediaEditor, "Civilopedia editor", LogCategory::PediaEdit);
        addTool(ToolId::UnitWizard, "Unit wizard", LogCategory::UnitWizard);
        addTool(ToolId::MapConverter, "Map converter", LogCategory::MapConverter);
        addTool(ToolId::DiplomacyEditor, "Diplomacy editor", LogCategory::Info);
    }
    ~ShellFixture() override { shell.reset(); }

    QString path(const QString& rel) const { return QDir(root.path()).filePath(rel); }
    void setGameVersion(const QByteArray& version) {
        QFile f(path("game/Text/version.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("; the game's version\r\n#VERSION\r\n" + version + "\r\n");
    }
    // The tool as the program declares it (switches, log lines), with a fake window.
    void addTool(ToolId id, const QString& title, LogCategory bye) {
        // Copies the program's own declaration, then replaces only create, loadFile and showItem,
        // so switches and log lines stay real.
        ToolWindowType t = *ToolRegistry(toolList()).declared(id);
        // Each window made is counted per tool, so a test can see how many windows one start
        // opened.
        t.create = [this, id, title, bye](const ToolContext& context) {
            ++created[id];
            return new FakeTool(context, title, bye);
        };
        // The casts hold because every window of these tools comes from the create above.
        t.loadFile = [](QWidget* w, const QString& file) { static_cast<FakeTool*>(w)->loaded << file; };
        t.showItem = [](QWidget* w, const QString& item) { static_cast<FakeTool*>(w)->shown << item; };
        tools.add(t);
    }

    // Each option points the shell at a fixture member or records into one, so nothing reaches the
    // real desktop.
    ShellOptions options(QStringList args = {}) {
        ShellOptions o;
        // The program folder is given with a trailing slash.
        o.program = {path("prog") + "/", "vorn", {1, 11, 5000}};
        o.arguments = std::move(args);
        o.dataFolder = path("data");
        o.registry = registry.get();
        o.boxes = &boxes;
        o.tools = &tools;
        // Version 1 passes the startup's usability passes; a version below 1 fails them.
        o.companionVersion = [] { return std::optional<int32_t>(1); };
        o.systemDirectory = path("sys");
        // Records the path and reports success without opening anything.
        o.openLog = [this](const QString& p) { return openedLogs << p, true; };
        // Set outright, so the shell skips detecting another instance; reset it to make the shell
        // check the data folder's lock.
        o.otherInstanceRunning = false;
        // Short timers, so the splash and main-menu timers fire within the tests' waits.
        o.splashTickMs = 5;
        o.mainMenuTimerMs = 5;
        // Records the code instead of ending the test process.
        o.terminate = [this](int code) { exitCodes << code; };
        // Each line is stored with its category prefix, e.g. "STARTUP: Get paths...", which is
        // what linesOf filters on.
        o.logObserver = [this](LogCategory c, const QString& text) {
            lines << QString::fromLatin1(categoryPrefix(c)) + text;
        };
        return o;
    }
    // Assigning a new Shell destroys any earlier one first; the result is whatever start()
    // reports.
    bool startShell(ShellOptions o) {
        shell = std::make_unique<Shell>(std::move(o));
        return shell->start();
    }
    bool startShell() { return startShell(options()); }
    bool startWithArgs(QStringList args) { return startShell(options(std::move(args))); }

    // The lines of one category prefix, in order.
    QStringList linesOf(const QString& prefix) const {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
    // Null when the shell holds no window for that tool; the cast holds only for the tools addTool
    // set up.
    FakeTool* tool(ToolId id) const { return static_cast<FakeTool*>(shell->toolWindow(id)); }

    QTemporaryDir root;
    std::unique_ptr<Registry> registry;
    ScriptedBoxes boxes;
    ToolRegistry tools;
    // Counts create calls per tool; it keeps counting across starts until a test clears it.
    std::map<ToolId, int> created;
    QStringList openedLogs;
    QList<int> exitCodes;
    QStringList lines;
    std::unique_ptr<Shell> shell;
};

}  // namespace vorn::test

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vorn {

struct ToolContext;

// The tools of the main menu; the number is the index of the tool's cmdLabel button.
enum class ToolId : int {
    CopyTool = 1,
    SaveGameEditor = 2,
    PediaEditor = 3,
    UnitWizard = 5,
    MapConverter = 7,
    DiplomacyEditor = 8,
    TechTreeBuilder = 9,
    ImageToMap = 10,
};

// The button of each tool, in the order of the main menu's table.
inline constexpr ToolId kAllTools[] = {
    ToolId::CopyTool,     ToolId::SaveGameEditor,  ToolId::PediaEditor,     ToolId::UnitWizard,
    ToolId::MapConverter, ToolId::DiplomacyEditor, ToolId::TechTreeBuilder, ToolId::ImageToMap};

// A tool that works only with the games up to some version (the saved-game editor).
struct GameVersionLimit {
    float newest = 0;     // the tool is refused for a game version above this
    QString refusedLine;  // logged ("STARTUP: ") when its switch is refused
    int popup = 0;        // told the user then, $1 the game's version
    int menuTip = 0;      // entry of "MAINOVERRIDE": the tip of its disabled main-menu button
    QString defaultTip;
};

// The file a tool opens when it is handed one (the screenshots and the /cdd switch do so).
enum class ToolFile { None, Scenario, Save, DiplomacyData };

// One page of a tool window, for the screenshots: `show` brings it to the front. A page may instead
// be a window the tool opens: `open` opens it (`other` a second file the screenshots were given,
// may be empty) and its picture is taken in place of the tool's.
struct ToolPage {
    QString name;  // the picture is "<name>.png"
    std::function<void(QWidget* window)> show;
    std::function<QWidget*(QWidget* window, const QString& other)> open;
};

// Everything the program knows of one tool: how the command line and the main menu reach it, and,
// when the tool is in this build, its window. The tools are listed once, in tools/tool_list.cpp.
struct ToolWindowType {
    ToolId id{};
    // Command-line words that open it (lower case) and the start-up log line of each.
    QStringList switches;
    QString starterLine;
    // Opened by its switch, the tool closes the splash window itself later (the copy tool shows
    // its loading progress there); otherwise start-up closes it.
    bool keepsSplash = false;
    // Its switch loads every other word of the command line that names a file (loadFile), each
    // after the log line `loadLine` ("%1" the file).
    bool switchLoadsFiles = false;
    QString loadLine;
    std::optional<GameVersionLimit> gameVersionLimit;

    // A new top-level window, not yet shown; empty when the tool is not in this build. Throwing is
    // reported to the user; a null result means the window gave up while loading (the main menu
    // comes back without a message).
    std::function<QWidget*(const ToolContext& context)> create;
    // Loads one file into an open window of the tool.
    std::function<void(QWidget* window, const QString& path)> loadFile;
    // Shows one item of the file loaded (the civilopedia editor: the article of a key).
    std::function<void(QWidget* window, const QString& item)> showItem;
    ToolFile opens = ToolFile::None;
    // The pages worth a picture each; none: the window as it opens, named `screenshotName`.
    QString screenshotName;
    std::vector<ToolPage> pages;

    bool built() const { return bool(create); }
    bool refusedFor(float gameVersion) const {
        return gameVersionLimit && gameVersion > gameVersionLimit->newest;
    }
};

}  // namespace vorn

#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/widgets/document_slot.h"
#include "app/widgets/tool_registration.h"

namespace vorn {

class Diagnostics;
class LanguageTable;
class Registry;
struct Settings;
struct SharedImages;
struct FileDialogRequest;

// What a tool window is given instead of reaching for the program's globals. The shell makes one
// for every tool; tests make their own over temporary folders.
struct ToolContext {
    LanguageTable& language;
    Settings& settings;
    // The settings store and the game's install folders (Civ3Path, PTWPath, C3CPath).
    Registry& registry;
    // Message boxes, questions, the session log and the tool log.
    Diagnostics& diagnostics;
    // Images that live until the program ends (freed by the shutdown sequence).
    SharedImages& images;
    // The program's current scenario and current saved game.
    DocumentSlot& scenario;
    DocumentSlot& save;
    // Answers the open and save dialogs instead of the Qt file dialog (tests, the screenshots): the
    // chosen path, or nothing for a cancelled dialog.
    std::function<std::optional<QString>(const FileDialogRequest&)> fileDialog;
    // What a tool asks of the program around it; each is empty outside the program (tests).
    struct ShellLinks {
        // Closes the splash window when it is still up: a tool opened by its switch calls it once
        // it has loaded what it shows first.
        std::function<void()> closeSplash;
        // Whether this build has the tool, and opening its window (or bringing it to the front).
        std::function<bool(ToolId)> hasTool;
        std::function<void(ToolId)> openTool;
        // Opening it on a file, as its switch would, and there on one of the file's items (the
        // civilopedia editor: the article of a key); an empty item shows what the file opens on.
        std::function<void(ToolId, const QString& file, const QString& item)> openToolOn;
        // The settings and about windows, over `parent`.
        std::function<void(QWidget* parent)> showSettings;
        std::function<void(QWidget* parent)> showAbout;
    } shell;
};

}  // namespace vorn

#pragma once

#include <QString>
#include <functional>
#include <map>

#include "core/diagnostics.h"

class QWidget;

namespace vorn {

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

// How the shell opens one tool window. A tool is in the build when its library registers one of
// these (VORN_TOOL_WINDOW below, or ToolRegistry::add before start-up).
struct ToolWindowType {
    ToolId id{};
    // A new top-level window, not yet shown. Throwing is reported to the user; a null result means
    // the window gave up while loading (the main menu comes back without a message).
    std::function<QWidget*()> create;
    // The diplomacy data editor's "load this file" operation (the /cdd switch); empty elsewhere.
    std::function<void(QWidget* window, const QString& path)> loadFile;
    // The good-bye line logged when the user closes the window ("Bye" in the copy tool's category).
    LogCategory byeCategory = LogCategory::Info;
    QString byeLine = QStringLiteral("Bye");
};

class ToolRegistry {
public:
    // The tools linked into this program.
    static ToolRegistry& instance();

    // Registers (or replaces) the window type of a tool; returns the tool's number.
    int add(ToolWindowType type);
    const ToolWindowType* find(ToolId id) const;
    bool contains(ToolId id) const { return find(id) != nullptr; }

private:
    std::map<ToolId, ToolWindowType> types_;
};

// The button of each tool, in the order of the main menu's table.
inline constexpr ToolId kAllTools[] = {
    ToolId::CopyTool,     ToolId::SaveGameEditor,  ToolId::PediaEditor,     ToolId::UnitWizard,
    ToolId::MapConverter, ToolId::DiplomacyEditor, ToolId::TechTreeBuilder, ToolId::ImageToMap};

}  // namespace vorn

// VORN_TOOL_WINDOW(makeTypeFunction): registers a tool window type at program start. A tool library
// that uses it must reach the program whole (an OBJECT library, or linked with WHOLE_ARCHIVE).
#define VORN_TOOL_WINDOW_CAT2(a, b) a##b
#define VORN_TOOL_WINDOW_CAT(a, b) VORN_TOOL_WINDOW_CAT2(a, b)
#define VORN_TOOL_WINDOW(fn)                                           \
    static const int VORN_TOOL_WINDOW_CAT(vornToolWindow_, __LINE__) = \
        ::vorn::ToolRegistry::instance().add(fn())

/*
 * Builds the description of every tool window the application offers: its command-line switches,
 * the log line written when a starter finds it, the kind of file it opens, and callbacks that
 * create the window and load a path into it. `create` returns a plain QWidget, which `loadFile`,
 * `showItem` and the page callbacks cast back to the concrete window class, so all callbacks of
 * one entry must agree on that class. Each page entry names a screenshot page and carries either a
 * callback that turns the window to that page or one that opens a second window and returns it.
 */
#include "tools/tool_list.h"

#include <QFileInfo>

#include "app/widgets/tool_files.h"
#include "core/popup_numbers.h"
#include "gamepaths/resolve.h"
#include "tools/copy/compare_window.h"
#include "tools/copy/copy_window.h"
#include "tools/copy/section_order_window.h"
#include "tools/diplomacy/diplomacy_window.h"
#include "tools/imagemap/imagemap_window.h"
#include "tools/mapconvert/map_converter_window.h"
#include "tools/pedia/pedia_window.h"
#include "tools/saveeditor/save_editor_window.h"
#include "tools/techtree/techtree_window.h"
#include "tools/unitwizard/unit_wizard_window.h"

namespace vorn {

std::vector<ToolWindowType> toolList() {
    std::vector<ToolWindowType> tools;
    // Appends a default ToolWindowType and fills its id, switches and starter line. The returned
    // reference points into `tools`, so it is only valid until the next call, because emplace_back
    // may reallocate; each block below is done with its tool before it makes the next one.
    const auto tool = [&](ToolId id, QStringList switches, QString starterLine) -> ToolWindowType& {
        ToolWindowType& t = tools.emplace_back();
        t.id = id;
        t.switches = std::move(switches);
        t.starterLine = std::move(starterLine);
        return t;
    };

    ToolWindowType& copyTool = tool(ToolId::CopyTool, {"/ct", "/zelt", "/copytool"}, "ZELT starter found");
    copyTool.keepsSplash = true;
    copyTool.opens = ToolFile::Scenario;
    copyTool.create = [](const ToolContext& context) -> QWidget* {
        return new copytool::CopyWindow(context);
    };
    copyTool.loadFile = [](QWidget* window, const QString& path) {
        static_cast<copytool::CopyWindow*>(window)->loadScenario(path);
    };
    copyTool.screenshotName = "copy_tool";
    // The first page's callback does nothing, so that screenshot is of the window as it opens. The
    // next two pages open the section-order and comparison windows and return them.
    copyTool.pages.push_back({"copy_tool", [](QWidget*) {}, {}});
    copyTool.pages.push_back({"copy_tool_sections", {}, [](QWidget* w, const QString&) -> QWidget* {
                                  return static_cast<copytool::CopyWindow*>(w)->showSectionOrder();
                              }});
    copyTool.pages.push_back({"copy_tool_compare", {}, [](QWidget* w, const QString& other) -> QWidget* {
                                  copytool::CompareWindow* c =
                                      static_cast<copytool::CopyWindow*>(w)->showComparison();
                                  // An empty `other` leaves the comparison's right side unset.
                                  if (!other.isEmpty()) c->setRightFile(other);
                                  return c;
                              }});

    ToolWindowType& saveEditor = tool(ToolId::SaveGameEditor, {"/sge", "/saveedit"}, "SGE starter found");
    // The saved-game editor is bounded by game version 1.29, as its message says; the limit also
    // carries the popup shown when a newer game is found.
    saveEditor.gameVersionLimit =
        GameVersionLimit{1.29f, "Can't use SGE", popup::kSgeGameVersion, 3,
                         "The saved-game editor works with game version 1.29 and older."};
    saveEditor.opens = ToolFile::Save;
    saveEditor.create = [](const ToolContext& context) -> QWidget* {
        return new saveeditor::SaveEditorWindow(context);
    };
    saveEditor.loadFile = [](QWidget* window, const QString& path) {
        static_cast<saveeditor::SaveEditorWindow*>(window)->loadSave(path);
    };
    saveEditor.screenshotName = "save_editor";
    // One page entry per editor page, named "save_editor_" plus the page's name. `page` is
    // captured by value, so each callback turns to its own page rather than to the loop's last
    // value.
    for (int page = 0; page < saveeditor::SaveEditorWindow::PageCount; ++page)
        saveEditor.pages.push_back(
            {"save_editor_" + saveeditor::SaveEditorWindow::pageName(page),
             [page](QWidget* w) { static_cast<saveeditor::SaveEditorWindow*>(w)->showPage(page); },
             {}});

    ToolWindowType& pedia = tool(ToolId::PediaEditor, {"/pedia"}, "pedia starter found");
    pedia.opens = ToolFile::Scenario;
    pedia.create = [](const ToolContext& context) -> QWidget* { return new pedia::PediaWindow(context); };
    pedia.loadFile = [](QWidget* window, const QString& path) {
        auto* w = static_cast<pedia::PediaWindow*>(window);
        // "/pedia DIR": the civilopedia files of a game or mod folder.
        if (!QFileInfo(path).isDir()) {
            w->loadScenario(path);
            return;
        }
        w->openFolder(path);
    };
    // Opens the editor on the article whose key is given.
    pedia.showItem = [](QWidget* window, const QString& key) {
        static_cast<pedia::PediaWindow*>(window)->showArticle(key);
    };
    pedia.screenshotName = "pedia_editor";

    ToolWindowType& unitWizard =
        tool(ToolId::UnitWizard, {"/unitwizzard", "/uwiz", "/ucw"}, "ucw starter found");
    unitWizard.keepsSplash = true;
    unitWizard.opens = ToolFile::Scenario;
    unitWizard.create = [](const ToolContext& context) -> QWidget* {
        return new unitwizard::UnitWizardWindow(context);
    };
    unitWizard.loadFile = [](QWidget* window, const QString& path) {
        static_cast<unitwizard::UnitWizardWindow*>(window)->loadScenario(path);
    };
    unitWizard.screenshotName = "unit_wizard";

    ToolWindowType& mapConverter =
        tool(ToolId::MapConverter, {"/mapconverter", "/mpcnv"}, "mpcnv starter found");
    mapConverter.keepsSplash = true;
    mapConverter.create = [](const ToolContext& context) -> QWidget* {
        return new mapconvert::MapConverterWindow(context);
    };
    // "/mpcnv FILE": the predecessor's map to convert, or its Rules.txt.
    mapConverter.loadFile = [](QWidget* window, const QString& path) {
        static_cast<mapconvert::MapConverterWindow*>(window)->openFile(path);
    };
    mapConverter.screenshotName = "map_converter";

    ToolWindowType& diplomacy =
        tool(ToolId::DiplomacyEditor, {"/cdd"}, "cdd starter found - intercepting other flags");
    // The CDD starter's log line says it intercepts the other flags. `loadLine` takes the path in
    // place of %1.
    diplomacy.switchLoadsFiles = true;
    diplomacy.loadLine = "Autoloading %1 in CDD";
    diplomacy.opens = ToolFile::DiplomacyData;
    diplomacy.create = [](const ToolContext& context) -> QWidget* { return new DiplomacyWindow(context); };
    diplomacy.loadFile = [](QWidget* window, const QString& path) {
        // qobject_cast instead of static_cast: a window of another class gets no file, where a
        // static_cast would misuse it.
        if (auto* w = qobject_cast<DiplomacyWindow*>(window)) w->loadFile(path);
    };
    diplomacy.screenshotName = "diplomacy_editor";

    // With no switches and no starter line, no command-line switch names this tool or the
    // image-to-map tool.
    ToolWindowType& techTree = tool(ToolId::TechTreeBuilder, {}, {});
    techTree.opens = ToolFile::Scenario;
    techTree.create = [](const ToolContext& context) -> QWidget* {
        return new techtree::TechTreeWindow(context);
    };
    techTree.loadFile = [](QWidget* window, const QString& path) {
        static_cast<techtree::TechTreeWindow*>(window)->loadScenario(path);
    };
    techTree.screenshotName = "tech_tree";

    ToolWindowType& imageMap = tool(ToolId::ImageToMap, {}, {});
    imageMap.create = [](const ToolContext& context) -> QWidget* {
        return new imagemap::ImageMapWindow(context);
    };
    imageMap.opens = ToolFile::Scenario;
    imageMap.loadFile = [](QWidget* window, const QString& path) {
        static_cast<imagemap::ImageMapWindow*>(window)->loadScenario(path);
    };
    imageMap.screenshotName = "image_to_map";
    return tools;
}

}  // namespace vorn

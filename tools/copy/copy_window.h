#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "app/widgets/tool_window.h"
#include "scenario/section_id.h"
#include "ops/copy/copy_operations.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn {

class CachedDefaultRules;
class MapView;
class ScenarioFiles;

struct MapStatistics;
struct ToolContext;
class CodePage;

namespace copytool {

class CompareWindow;
class SectionOrderWindow;

// Pop-up 45 with the map's statistics, its resource list in the words of "SGESTRINGS" and the
// resources' names decoded from `codePage`. The saved-game editor shows it too.
void showMapStatistics(const ToolContext& context, const CodePage& codePage, const MapStatistics& stats);

// The copy tool: one scenario, ten rule sections, copies of the selected record of each added on
// Copy, the map operations of the scenario. The scenario is the program's current scenario; every
// copy and map change is one undoable edit of it.
class CopyWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit CopyWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~CopyWindow() override;

    // The scenario open in the window, null when none is (or the current scenario is no copy
    // tool document).
    CopyDocument* copyDocument() const;

    // Asks before unsaved changes are lost, then reads `path`; false when it was not loaded (the
    // scenario open before stays).
    bool loadScenario(const QString& path);
    // The Load button: the open dialog, then loadScenario.
    bool chooseScenario();
    // The Copy button: every visible section with a number to add, in the game's section order.
    // False when nothing was copied.
    bool copySelected();
    bool save();
    bool saveAs();
    // The civilization packs: the selected civilization to a file, a file's civilization into the
    // scenario as one edit.
    bool exportCivilization();
    bool importCivilization();

    // The map operations.
    bool importMap();
    bool removeMap();
    bool exportMap();
    void mapOptions();
    void mapStatistics();
    bool generateCpf();
    void drawMap();
    // The open map window follows the scenario: another file, an edit, a map removed or imported.
    void redrawMap();
    QMenu* mapMenu() const { return mapMenu_; }
    MapView* mapWindow() const;

    // The section order of the open scenario, and the comparison with the open scenario on its left
    // (menus mnuBICOrder and mnuBICcompare); each window is made once and brought to the front.
    SectionOrderWindow* showSectionOrder();
    CompareWindow* showComparison();
    // Selects record `index` of `section` in its list, a unit's strategy entry as its unit. `file`
    // (empty: the open scenario) is loaded first when another is open, with the question before
    // unsaved changes are lost. False when the section is not listed or the record is not there.
    bool showRecord(const QString& file, SectionId section, int index);

    // The section frames, the buildings frame's and the units frame's picture.
    QGroupBox* frame(SectionId section) const;
    QListWidget* list(SectionId section) const;
    QLineEdit* countField(SectionId section) const;
    QLabel* buildingIcon() const { return picBLDGIcon_; }
    QLabel* unitIcon() const { return picUnitIcon_; }

protected:
    void documentChanged() override;
    bool saveBeforeDiscard() override { return save(); }
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        SectionId id;
        QGroupBox* frame = nullptr;
        QListWidget* list = nullptr;
        QLineEdit* count = nullptr;
        bool hidden = false;
        // A new name and a new civilopedia key for the copies, where the section has them.
        QCheckBox* renameCheck = nullptr;
        QLineEdit* renameField = nullptr;
        QCheckBox* keyCheck = nullptr;
        QLineEdit* keyField = nullptr;
    };

    void buildControls();
    void buildMenus();
    QGroupBox* addSection(QWidget* parent, SectionId id, const char* tag, const QString& caption, const char* listName,
                          const char* countName, const char* frameTag);
    const Section* section(SectionId id) const;
    void refreshLists();
    void updateControls();
    void updateTitle();
    void showSelected(SectionId id);
    void loadIcons();
    GameTree gameTree() const;
    std::shared_ptr<BIC2> defaultRules();
    bool openScenario(const QString& path);
    // Writes the scenario at once (the map import and removal do): popup 1, or the reason it failed.
    bool saveNow();
    void showRefused(const std::exception& e);
    // A tick with the field it enables, in a section frame; captions from "CTSTRINGS".
    std::pair<QCheckBox*, QLineEdit*> addNameBox(SectionId id, const QString& checkName,
                                                 const QString& fieldName, int text, const QString& fallback);
    // Another file: the names, keys and numbers typed for the last one go.
    void resetCopyBoxes();
    // Writes the scenario and the game's files with a progress window whose Cancel takes the
    // save back; said in the status bar, or the reason in an error box.
    bool writeScenario(const std::filesystem::path& target);
    QString ctString(int n, const QString& fallback) const;
    QString bicStatus(int n, const QString& fallback) const;

    std::vector<Section> sections_;
    QCheckBox* chkBLDGChangeID_ = nullptr;
    QLineEdit* txtBLDGID_ = nullptr;
    QLabel* picBLDGIcon_ = nullptr;
    QCheckBox* chkRenameUnits_ = nullptr;
    QLineEdit* txtUnitRename_ = nullptr;
    QLabel* picUnitIcon_ = nullptr;
    QLabel* lblSelectedIndex_ = nullptr;
    QLabel* lblBICStatus_ = nullptr;
    QPushButton* cmdLoad_ = nullptr;
    QPushButton* cmdUnitCopy_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdMapOptions_ = nullptr;
    QPushButton* cmdGenerateCPF_ = nullptr;
    QPushButton* cmdMapStats_ = nullptr;
    QPushButton* cmdExportTool_ = nullptr;
    QPushButton* cmdImportTool_ = nullptr;
    QAction* mnuLoad_ = nullptr;
    QAction* mnuSave_ = nullptr;
    QAction* mnuSaveAs_ = nullptr;
    QAction* mnuExit_ = nullptr;
    QMenu* mapMenu_ = nullptr;
    QAction* mnuMapImport_ = nullptr;
    QAction* mnuMapExport_ = nullptr;
    QAction* mnuMapRemove_ = nullptr;
    QAction* mnuDrawMap_ = nullptr;
    QAction* mnuBICOrder_ = nullptr;
    QAction* mnuBICcompare_ = nullptr;
    QPointer<MapView> mapWindow_;
    QPointer<SectionOrderWindow> orderWindow_;
    QPointer<CompareWindow> compareWindow_;

    // The icon sheets of the open scenario (units_32.pcx, buildings-small.pcx), null when not found.
    QImage unitIcons_;
    QImage buildingIcons_;
    const edit::Document* iconsFor_ = nullptr;
    QString baseTitle_;
    CodePage codePage_;
    std::unique_ptr<ScenarioFiles> files_;
    std::unique_ptr<CachedDefaultRules> rules_;
};

}  // namespace copytool
}  // namespace vorn

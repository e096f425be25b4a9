#pragma once

#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "tools/saveeditor/save_pages.h"
#include "tools/saveeditor/sge_window_support.h"
#include "ops/saveedit/unit_filter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vorn {

class CachedDefaultRules;
class MapView;
class ScenarioFiles;

namespace edit {
class SaveDocument;
}

namespace saveeditor {

class SaveCitiesPage;
class SaveDiplomacyPage;
class SaveGamePage;
class SavePlayersPage;
class SaveHistoryPage;
class SaveMapPage;
class SaveUnitsPage;

// A number field of a page: it commits when the user leaves it (or presses Enter) and at once on
// its up-down buttons, each of which moves the value by one.
class FieldSpin : public QSpinBox {
    Q_OBJECT

public:
    explicit FieldSpin(QWidget* parent = nullptr);
    void stepBy(int steps) override;
    // Takes the typed text and commits it, as leaving the field does.
    void commitNow();
    // Disabled and showing no number, for a field without a record behind it.
    void blank();

signals:
    void committed();
};

// The history page's chart: one line per player over the turns of the histograph.
class HistographChart : public QWidget {
    Q_OBJECT

public:
    explicit HistographChart(QWidget* parent = nullptr);
    void setSeries(std::vector<sge::HistographSeries> series, std::vector<QString> names);
    const std::vector<sge::HistographSeries>& series() const { return series_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<sge::HistographSeries> series_;
    std::vector<QString> names_;
};

// The relations of every pair of players as a grid, the chosen pair framed.
class RelationsChart : public QWidget {
    Q_OBJECT

public:
    enum Relation { None, Contact, Embassy, War };
    explicit RelationsChart(QWidget* parent = nullptr);
    // `relation(a, b)` for every pair of `playerSlots`.
    void setRelations(std::vector<int> playerSlots, std::function<Relation(int, int)> relation, int chosenA, int chosenB);
    QSize sizeHint() const override { return {260, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> playerSlots_;
    std::vector<std::vector<Relation>> grid_;
    int chosenA_ = -1, chosenB_ = -1;
};

// The saved-game editor: seven pages over the program's current saved game (units, cities, players,
// diplomacy, game, map, history), the unit filter and the batch change. Every field commits when it
// is left or stepped, each commit one undoable edit of the save document. The cities, players,
// diplomacy, game, map and history pages are widgets of their own; the window keeps the menus, the
// save, the filter and the modes, and asks the page model which pages an
// edit leaves out of date.
class SaveEditorWindow : public ToolWindow {
    Q_OBJECT

public:
    enum Page { UnitsPage, CitiesPage, PlayersPage, DiplomacyPage, GamePage, MapPage, HistoryPage, PageCount };
    // "units", "cities", ...: the names of the pages' pictures.
    static QString pageName(int page);

    explicit SaveEditorWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~SaveEditorWindow() override;

    edit::SaveDocument* saveDocument() const;

    // Asks before unsaved changes are lost, then reads `path`; false when it was not loaded.
    bool loadSave(const QString& path);
    bool chooseSave();
    // Writes the save to its own file, or to one chosen.
    bool save();
    bool saveAs();

    QTabWidget* tabStrip() const { return tabs_; }
    void showPage(int page);

    // The two modes; each change walks every control's tag.
    bool filterMode() const { return mode_.filter; }
    bool batchMode() const { return mode_.batch; }
    void setFilterMode(bool on);
    void setBatchMode(bool on);
    // The filter as the filter page sets it; in use or not.
    const UnitFilter& filter() const { return filter_; }
    const CityFilter& cityFilter() const { return cityFilter_; }
    bool filterInUse() const;
    void applyFilter();

    // The units page's selection: an index of the save's units, -1 for none.
    int selectedUnit() const;
    void selectUnit(int index);
    int selectedCity() const;
    void selectCity(int index);
    int selectedPlayer() const;
    void selectPlayer(int slot);

    // Buttons and menus of the pages.
    void addUnit();
    void deleteUnit();
    void deleteCity();
    void addCitizen();
    void killCitizen();
    void renameCity();
    void doBatchChange();
    void batchDelete();
    void addDeal();
    void deleteDeal();
    void mapStatistics();
    void resetFogOfWar();
    void revealMap();
    void removeHuts();
    void combineMaps();
    bool importMap();
    bool exportMap();
    bool exportScenario();
    // The starting positions of a starting-position file put on the save's map.
    void loadCpf();
    void updateHistograph();

    MapView* mapView() const;
    // Every control that edits a field of the save through its path.
    const std::vector<sge::FieldBinding>& bindings() const { return pages_.bindings(); }
    const sge::PageModel& pageModel() const { return pages_; }
    // How often each page was filled from the save: what a change refreshes, and what it leaves alone.
    int refreshCount(int page) const { return refreshCounts_[size_t(page)]; }
    HistographChart* histographChart() const;

    // What the pages share: the editor's texts, the players' names and the save's code page.
    QString sgeText(int n, const QString& fallback) const;
    QString playerName(int slot) const;
    const CodePage& codePage() const { return codePage_; }

protected:
    void documentChanged() override;
    bool codePageChanged(const CodePage& page) override { codePage_ = page; if (saveDocument() == shownDocument_) refreshAll(); return true; }
    QString commandText(const std::string& text) const override;
    void showEvent(QShowEvent* event) override;

private:
    // The pages edit the save through the window's commits.
    friend class SavePage;

    void buildMenus();

    FieldSpin* spin(QWidget* parent, const char* name, int min, int max, std::function<void(int)> commit);
    QLineEdit* textField(QWidget* parent, const char* name, std::function<void(const QString&)> commit);
    QComboBox* combo(QWidget* parent, const char* name, std::function<void(int)> commit);
    void tag(QWidget* w, const char* tag);
    void nameBinding(const char* control);

    // Every page from the save: after a load. The map is drawn when it is shown.
    void refreshAll();
    // Reads `path` without asking about unsaved changes: the caller asked.
    bool openSave(const QString& path);
    // Fills one page from the save again.
    void refreshPage(int page);
    // The page in front, when a change left it out of date.
    void refreshShownPage();
    void refreshPlayerLists();
    void updateTitle();
    void resetSelections();

    // Runs one edit; a refusal is told to the user and changes nothing.
    // `touches` says which records it reaches, and so which pages are filled again.
    bool run(const std::function<void(edit::SaveDocument&)>& edit,
             sge::DocumentChange touches = sge::DocumentChange::all());
    // An edit of the map's tiles only (fog, huts, what players know): the map page alone is redrawn.
    bool runOnMap(const std::function<void(edit::SaveDocument&)>& edit);
    // One field of a unit, city or player through the save document.
    void setField(const char* tag, int index, const char* field, const QString& value);
    void setFieldText(const char* tag, int index, const char* field, const QString& text, int size);

    // Said in the status bar and the log: what a bulk action did.
    void tell(const QString& text);
    void commitTyped();
    QStringList ruleNames(SectionId id) const;
    void fillRuleCombo(QComboBox* box, SectionId id, const QString& none = {});
    void fillPlayerCombo(QComboBox* box, const QString& first = {});
    void fillPlayerList(QListWidget* list, const QString& first);
    std::vector<int> usedSlots() const;
    CodePage codePage_;

    QTabWidget* tabs_ = nullptr;
    sge::ModeState mode_;
    UnitFilter filter_;
    CityFilter cityFilter_;
    bool filling_ = false;
    // The save the pages were last filled from.
    const void* shownDocument_ = nullptr;
    // What the edit under way touches; anything else that changes the save (undo, redo) may touch all.
    sge::DocumentChange pendingChange_ = sge::DocumentChange::all();
    sge::PageModel pages_;
    std::array<int, sge::kPageCount> refreshCounts_{};
    bool tabCaptionsApplied_ = false;

    SaveUnitsPage* unitsPage_ = nullptr;
    SaveCitiesPage* citiesPage_ = nullptr;
    SavePlayersPage* playersPage_ = nullptr;
    SaveDiplomacyPage* diplomacyPage_ = nullptr;
    SaveGamePage* gamePage_ = nullptr;
    SaveMapPage* mapPage_ = nullptr;
    SaveHistoryPage* historyPage_ = nullptr;

    QAction* mnuUseFilter_ = nullptr;
    QAction* mnuEditFilter_ = nullptr;
    QAction* mnuBatchEdit_ = nullptr;
    QString baseTitle_;
    std::unique_ptr<ScenarioFiles> files_;
    std::unique_ptr<CachedDefaultRules> rules_;
};

}  // namespace saveeditor
}  // namespace vorn

/*
 * The saved-game editor's window: it builds seven tab pages in tab order, its menus and keyboard
 * shortcuts, and passes most actions on to the page object that owns the controls. Every edit goes
 * through run, which records the DocumentChange it touches; documentChanged hands that to pages_
 * so only affected pages refresh, and a hidden page left stale refreshes when its tab comes to the
 * front. Tagged widgets are shown or enabled by the filter and batch modes held in mode_. The save
 * lives in the context's document slot, and replacing it resets every selection before all pages
 * refresh. The field factories spin, textField and combo drop commits while filling_ is set.
 */
#include "tools/saveeditor/save_editor_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"
#include "tools/saveeditor/save_cities_page_window.h"
#include "tools/saveeditor/save_diplomacy_page_window.h"
#include "tools/saveeditor/save_game_page_window.h"
#include "tools/saveeditor/save_players_page_window.h"
#include "tools/saveeditor/save_history_page_window.h"
#include "tools/saveeditor/save_map_page_window.h"
#include "tools/saveeditor/save_terrain_dialog_window.h"
#include "tools/saveeditor/save_units_page_window.h"

namespace vorn::saveeditor {

using namespace detail;

// With keyboard tracking off, typing does not commit digit by digit. The typed value is committed
// once, through editingFinished, when the user presses Enter or leaves the field.
FieldSpin::FieldSpin(QWidget* parent) : QSpinBox(parent) {
    setKeyboardTracking(false);
    setAccelerated(true);
    connect(this, &QSpinBox::editingFinished, this, &FieldSpin::committed);
}

// Arrow keys and the wheel never emit editingFinished, so each step commits here at once. Holding
// an arrow, which is accelerated, commits on every step.
void FieldSpin::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit committed();
}

// interpretText turns the typed text into value() first, so a listener reading the value sees what
// was typed although the focus has not left the field.
void FieldSpin::commitNow() {
    interpretText();
    emit committed();
}

// Only the shown text is cleared; value() keeps the last record's number. Disabling the field
// makes the handler built in spin() ignore any commit, because it checks isEnabled.
void FieldSpin::blank() {
    setEnabled(false);
    lineEdit()->clear();
}

// The names follow the tab order the constructor builds. An index outside 0..PageCount-1 gives an
// empty string.
QString SaveEditorWindow::pageName(int page) {
    static const char* const names[] = {"units", "cities", "players", "diplomacy", "game", "map", "history"};
    return page >= 0 && page < PageCount ? QString::fromLatin1(names[page]) : QString();
}

// The base class needs its ToolWindowInfo before the body runs, so the info is built by a lambda
// called in place. Its excludedControls are names whose text the window sets itself.
SaveEditorWindow::SaveEditorWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              ToolWindowInfo i;
              i.captionSection = "SGEOVERRIDE";
              i.category = LogCategory::Sge;
              // Texts the window writes itself.
              i.excludedControls = {"lblMapTile",     "lblYearNow",       "lblVPEstimation",
                                    "lblMapStatus",   "lblEndTurn",       "lblFounded",
                                    "lblDealEndDate", "lblDealOtherSide", "chkGameGraphics"};
              // Its text comes from the window's own strings (after the list of menus was set).
              i.excludedControls << "mnuRecalculateSight" << "mnuTerrain" << "cmdTerrain";
              // The Flags1 boxes are bit numbers.
              for (const char* prefix : {"chkFilterFlag", "chkBatchFlag"}) {
                  // These names match what flagBoxes gives: the group is the prefix plus "s" and
                  // each box is the prefix plus its bit. That makes 33 names per prefix, 66 in
                  // all.
                  i.excludedControls << QStringLiteral("%1s").arg(QLatin1String(prefix));
                  for (int bit = 0; bit < 32; ++bit)
                      i.excludedControls << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(bit);
              }
              return i;
          }(),
          parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmSaveEdit");
    setWindowTitle("VORN - SaveGame Modifier");
    log("Loading...");
    files_ = toolScenarioFiles(context);
    // files_ must already be set here. The cached rules are handed to SaveDocument::open for every
    // save loaded later.
    rules_ = std::make_unique<CachedDefaultRules>(*files_, &context.registry.gamePaths());

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    tabs_ = new QTabWidget(central);
    tabs_->setObjectName("TabStrip");
    outer->addWidget(tabs_);
    const QString captions[] = {"&Units", "&Cities", "&Players", "&Diplomacy", "&Game", "M&ap", "&History"};
    // Built in the order of the tabs: the language file names the controls in that order.
    QWidget* pages[] = {unitsPage_ = new SaveUnitsPage(*this),
                        citiesPage_ = new SaveCitiesPage(*this),
                        playersPage_ = new SavePlayersPage(*this),
                        diplomacyPage_ = new SaveDiplomacyPage(*this),
                        gamePage_ = new SaveGamePage(*this),
                        mapPage_ = new SaveMapPage(*this),
                        historyPage_ = new SaveHistoryPage(*this)};
    // Each page gets the name frmPart0 to frmPart6. For example, i = 2 is the players page and is
    // reached with Ctrl+3.
    for (int i = 0; i < PageCount; ++i) {
        pages[i]->setObjectName(QStringLiteral("frmPart%1").arg(i));
        tabs_->addTab(pages[i], captions[i]);
        // Ctrl+1 .. Ctrl+7 bring a page to the front; Ctrl+PageUp / PageDown walk the strip.
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(key, &QShortcut::activated, this, [this, i] { showPage(i); });
    }
    for (auto [key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
        auto* walk = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(walk, &QShortcut::activated, this, [this, step = step] {
            for (int i = 1; i < PageCount; ++i) {
                // PageCount is added so that a backward step wraps instead of going negative. For
                // example, from page 0 with step -1 and i = 1: (0 - 1 + 7) % 7 = 6, the history
                // page. Disabled tabs are skipped; if every other tab is disabled, nothing
                // happens.
                const int page = (tabs_->currentIndex() + step * i + PageCount) % PageCount;
                if (tabs_->isTabEnabled(page)) return showPage(page);
            }
        });
    }
    // QTabWidget reports -1 when no tab is current, so that case is checked before the index
    // becomes a Page.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) {
        // A page left out of date while hidden is filled as it comes to the front.
        if (page >= 0 && pages_.stale(sge::Page(page))) refreshShownPage();
    });
    // The menus must exist before setFilterMode and resetSelections run, since both use
    // mnuEditFilter_, mnuBatchEdit_ or mnuUseFilter_.
    buildMenus();
    setDocumentSlot(&context.save);
    // Selections are cleared before refreshAll, so indices chosen in the old save are not shown
    // against the new one.
    connect(&context.save, &DocumentSlot::replaced, this, [this] {
        resetSelections();
        refreshAll();
    });
    setFilterMode(false);
    refreshAll();
}

// Every SavePage found among the children is passed to cutControlsOff before Qt deletes the
// children.
SaveEditorWindow::~SaveEditorWindow() {
    QList<QObject*> pages;
    for (SavePage* page : findChildren<SavePage*>()) pages << page;
    cutControlsOff(pages);
}

void SaveEditorWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // The caption of the language file replaced the title with the save's name in it.
    updateTitle();
    // The title is updated on every show, but the tab captions are read from the language table
    // only on the first show.
    if (tabCaptionsApplied_) return;
    tabCaptionsApplied_ = true;
    // The tab captions have a subsection of their own.
    const LanguageTable& lang = context().language;
    // A negative subsection means the table has none. Then the loop body never runs and the
    // built-in captions stay. Otherwise each tab's current text is the fallback for its entry.
    const int tabs = lang.FindSubsection(lang.FindSection("SGEOVERRIDE"), "TABS");
    for (int i = 0; tabs >= 0 && i < tabs_->count(); ++i)
        tabs_->setTabText(i, lang.GetString(tabs, i, tabs_->tabText(i), true));
}

// This and the calls below only forward to the page that owns the controls, so code outside needs
// only the window.
MapView* SaveEditorWindow::mapView() const {
    return mapPage_->mapView();
}

void SaveEditorWindow::mapStatistics() {
    mapPage_->mapStatistics();
}

void SaveEditorWindow::resetFogOfWar() {
    mapPage_->resetFogOfWar();
}

void SaveEditorWindow::revealMap() {
    mapPage_->revealMap();
}

void SaveEditorWindow::removeHuts() {
    mapPage_->removeHuts();
}

void SaveEditorWindow::combineMaps() {
    mapPage_->combineMaps();
}

bool SaveEditorWindow::importMap() {
    return mapPage_->importMap();
}

bool SaveEditorWindow::exportMap() {
    return mapPage_->exportMap();
}

bool SaveEditorWindow::exportScenario() {
    return mapPage_->exportScenario();
}

void SaveEditorWindow::loadCpf() {
    mapPage_->loadCpf();
}

int SaveEditorWindow::selectedUnit() const {
    return unitsPage_->selectedUnit();
}

void SaveEditorWindow::selectUnit(int index) {
    unitsPage_->selectUnit(index);
}

void SaveEditorWindow::addUnit() {
    unitsPage_->addUnit();
}

void SaveEditorWindow::deleteUnit() {
    unitsPage_->deleteUnit();
}

void SaveEditorWindow::doBatchChange() {
    unitsPage_->doBatchChange();
}

void SaveEditorWindow::batchDelete() {
    unitsPage_->batchDelete();
}

// An empty result means the filter page refused its input. Then nothing changes and filter mode
// stays on. Checking mnuUseFilter_ refreshes the lists through its toggled signal only if it was
// unchecked, so the lists are refreshed here explicitly as well.
void SaveEditorWindow::applyFilter() {
    const std::optional<UnitFilter> f = unitsPage_->filterFromPage();
    if (!f) return;
    filter_ = *f;
    cityFilter_ = unitsPage_->cityFilterFromPage();
    log("Filter set");
    setFilterMode(false);
    mnuUseFilter_->setChecked(true);
    unitsPage_->refreshUnitList();
    citiesPage_->refreshCityList();
    citiesPage_->showCity();
}

int SaveEditorWindow::selectedCity() const {
    return citiesPage_->selectedCity();
}

void SaveEditorWindow::selectCity(int index) {
    citiesPage_->selectCity(index);
}

void SaveEditorWindow::deleteCity() {
    citiesPage_->deleteCity();
}

void SaveEditorWindow::addCitizen() {
    citiesPage_->addCitizen();
}

void SaveEditorWindow::killCitizen() {
    citiesPage_->killCitizen();
}

void SaveEditorWindow::renameCity() {
    citiesPage_->renameCity();
}

int SaveEditorWindow::selectedPlayer() const {
    return playersPage_->selectedPlayer();
}

void SaveEditorWindow::selectPlayer(int slot) {
    playersPage_->selectPlayer(slot);
}

void SaveEditorWindow::addDeal() {
    diplomacyPage_->addDeal();
}

void SaveEditorWindow::deleteDeal() {
    diplomacyPage_->deleteDeal();
}

HistographChart* SaveEditorWindow::histographChart() const {
    return historyPage_->chart();
}

void SaveEditorWindow::updateHistograph() {
    historyPage_->updateHistograph();
}

// Callers in this file treat a null result as "no save open" and return early.
edit::SaveDocument* SaveEditorWindow::saveDocument() const {
    return context().save.as<edit::SaveDocument>();
}

// A field's binding is made as its commit is, just before its control: the control names it.
void SaveEditorWindow::nameBinding(const char* control) {
    pages_.nameBinding(control);
}

// setFilterMode reads this "tag" property to decide whether each widget is shown and enabled in
// the current mode.
void SaveEditorWindow::tag(QWidget* w, const char* t) {
    w->setProperty("tag", QString::fromLatin1(t));
}

QString SaveEditorWindow::sgeText(int n, const QString& fallback) const {
    const LanguageTable& lang = context().language;
    // An entry that is present but empty also falls back. So the result is never empty when the
    // fallback is not.
    const QString t = lang.GetString(lang.FindSection("SGESTRINGS"), n, fallback, true);
    return t.isEmpty() ? fallback : t;
}

// The commit runs only for user edits. It is skipped while filling_ is set (a page writing a
// record's values into the field) and while the field is disabled, which is how blank() leaves it.
FieldSpin* SaveEditorWindow::spin(QWidget* parent, const char* name, int min, int max,
                                  std::function<void(int)> commit) {
    auto* s = new FieldSpin(parent);
    s->setObjectName(name);
    nameBinding(name);
    s->setRange(min, max);
    connect(s, &FieldSpin::committed, this, [this, s, commit = std::move(commit)] {
        if (!filling_ && s->isEnabled()) commit(s->value());
    });
    return s;
}

QLineEdit* SaveEditorWindow::textField(QWidget* parent, const char* name,
                                       std::function<void(const QString&)> commit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // isModified is set only by typing. It is cleared before commit because Enter followed by
    // leaving the field emits editingFinished twice; the second time nothing is committed.
    connect(e, &QLineEdit::editingFinished, this, [this, e, commit = std::move(commit)] {
        if (!filling_ && e->isModified()) {
            e->setModified(false);
            commit(e->text());
        }
    });
    return e;
}

QComboBox* SaveEditorWindow::combo(QWidget* parent, const char* name, std::function<void(int)> commit) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // Only a combo with a commit gets a binding name. activated fires only on a user choice, never
    // on setCurrentIndex. An index of -1, as blanking leaves, has no valid data and is skipped,
    // but a "none" entry stored as -1 does commit -1.
    if (commit) nameBinding(name);
    if (commit)
        connect(c, &QComboBox::activated, this, [this, c, commit = std::move(commit)](int) {
            if (!filling_ && c->currentData().isValid()) commit(c->currentData().toInt());
        });
    return c;
}

void SaveEditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction* load = menuAction(file, "mnuLoad", "&Load...", QKeySequence::Open);
    QAction* saveAction = menuAction(file, "mnuSave", "&Save", QKeySequence::Save);
    QAction* saveAsAction =
        menuAction(file, "mnuSaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QAction* loadCpfAction = menuAction(file, "mnuLoadCPF", "Load starting &positions...");
    file->addSeparator();
    QAction* exit = menuAction(file, "mnuExit", "E&xit");
    QMenu* editMenu = this->editMenu();
    menuBar()->addMenu(editMenu);
    editMenu->addSeparator();
    mnuEditFilter_ =
        menuAction(editMenu, "mnuEditFilter", "Edit &filter...", QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuUseFilter_ = menuAction(editMenu, "mnuUseFilter", "U&se filter", QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuUseFilter_->setCheckable(true);
    mnuBatchEdit_ =
        menuAction(editMenu, "mnuBatchEdit", "&Batch change...", QKeySequence(Qt::CTRL | Qt::Key_B));
    QMenu* mapMenu = menuBar()->addMenu("&Map");
    mapMenu->setObjectName("mnuMap");
    QAction* drawMap = menuAction(mapMenu, "mnuDrawMap", "&Draw map", QKeySequence(Qt::CTRL | Qt::Key_M));
    // These two captions come from the window's strings, which is why the constructor keeps the
    // language file from retexting them.
    QAction* recalculateSight =
        menuAction(mapMenu, "mnuRecalculateSight", sgeText(kRecalculateSightText, "Recalculate unit &sight"));
    QAction* terrain = menuAction(mapMenu, "mnuTerrain", sgeText(kTerrainMenuText, "&Terrain..."));
    QAction* help = menuBar()->addAction("A&bout...");
    help->setObjectName("mnuAbout");
    // The About entry is shown only when the shell supplies showAbout; the click handler below
    // calls it.
    help->setVisible(bool(context().shell.showAbout));

    connect(load, &QAction::triggered, this, [this] { chooseSave(); });
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    connect(saveAsAction, &QAction::triggered, this, [this] { saveAs(); });
    connect(loadCpfAction, &QAction::triggered, this, [this] { loadCpf(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // The carrier list of the filter is filled before filter mode shows it.
    connect(mnuEditFilter_, &QAction::triggered, this, [this] {
        unitsPage_->fillFilterCarriers();
        showPage(UnitsPage);
        setFilterMode(true);
    });
    // Turning the filter on or off refilters the unit and city lists and shows the current city
    // again.
    connect(mnuUseFilter_, &QAction::toggled, this, [this] {
        unitsPage_->refreshUnitList();
        citiesPage_->refreshCityList();
        citiesPage_->showCity();
    });
    connect(mnuBatchEdit_, &QAction::triggered, this, [this] {
        showPage(UnitsPage);
        setBatchMode(true);
    });
    connect(recalculateSight, &QAction::triggered, this,
            [this] { run([](edit::SaveDocument& d) { saveeditor::recalculateUnitSight(d); }); });
    connect(terrain, &QAction::triggered, this, [this] {
        showPage(MapPage);
        mapPage_->editTerrain();
    });
    // refreshAll skips the map page while it is hidden, so drawing the map refreshes it
    // explicitly.
    connect(drawMap, &QAction::triggered, this, [this] {
        showPage(MapPage);
        refreshPage(MapPage);
    });
    connect(help, &QAction::triggered, this, [this] { context().shell.showAbout(this); });
}

// Filter and batch mode exclude each other: turning filter on turns batch off. Each mode refills
// the lists it uses before widgets are re-enabled.
void SaveEditorWindow::setFilterMode(bool on) {
    mode_.filter = on;
    if (on) mode_.batch = false;
    if (mode_.filter) unitsPage_->fillFilterLists();
    if (mode_.batch) unitsPage_->fillCarriers();
    const edit::SaveDocument* doc = saveDocument();
    for (QWidget* w : findChildren<QWidget*>()) {
        const QVariant t = w->property("tag");
        if (!t.isValid()) continue;
        // tagEffect is given a test for whether the open save has a rules section of its own with
        // the given name. With no save, that test is false.
        const sge::TagEffect e = sge::tagEffect(
            t.toString().toStdString(), mode_,
            [doc](const std::string& s) { return doc && sge::hasOwnRulesSection(doc->model(), s); });
        // Visibility changes only when the tag decides it; the enabled state is always set.
        if (e.decidesVisibility) w->setHidden(!e.visible);
        w->setEnabled(e.enabled);
    }
    // Sizes are worked out again without what was hidden (a window not yet shown keeps the old).
    for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
    // Pages are enabled or not; their tabs say so.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabEnabled(i, tabs_->widget(i)->isEnabled());
    // Each mode disables the menu entry of the other.
    mnuEditFilter_->setEnabled(!mode_.batch);
    mnuBatchEdit_->setEnabled(!mode_.filter);
}

// setFilterMode(false) leaves batch as set here, so setBatchMode(true) ends in batch mode. With on
// = false, batch is turned off and filter mode is left as it was.
void SaveEditorWindow::setBatchMode(bool on) {
    mode_.batch = on;
    if (on) mode_.filter = false;
    setFilterMode(mode_.filter);
}

bool SaveEditorWindow::filterInUse() const {
    return mnuUseFilter_->isChecked();
}

bool SaveEditorWindow::chooseSave() {
    // Asked once, before the dialog: the answer stands for the file chosen in it.
    if (!confirmDiscard()) return false;
    // Another save is mostly looked for beside the one open.
    QString folder;
    if (const edit::SaveDocument* doc = saveDocument(); doc && !doc->path().empty())
        folder = pathText(doc->path().parent_path());
    const auto path = openFileDialog(context(), this, dialogtext::kOpenSave, {savedGameFilter()}, folder);
    return path && openSave(*path);
}

// A path given without the dialog still asks before the open save is dropped.
bool SaveEditorWindow::loadSave(const QString& path) {
    return confirmDiscard() && openSave(path);
}

bool SaveEditorWindow::openSave(const QString& path) {
    log("Loading " + path);
    std::unique_ptr<edit::SaveDocument> doc;
    std::string error;
    runWithProgress(
        sgeText(kReadingText, "Reading the saved game..."),
        [&](const ProgressFn&) {
            doc = edit::SaveDocument::open(
                filePath(path), context().diagnostics, rules_.get(),
                [](const std::filesystem::path& from, const std::filesystem::path& to) {
                    SilentDiagnostics quiet;
                    // SilentDiagnostics keeps the decompressor's own messages away from the user.
                    // Its failure reaches the user only through open's error text.
                    return companion::DecompressFile(from, to, false, quiet);
                },
                error);
        },
        false);
    if (!doc) {
        // The save before is given up already (the user let it go): its values must not stay on
        // the pages as if they were this file's.
        context().save.clear();
        statusBar()->clearMessage();
        context().diagnostics.message(sge::refusalText(filePath(path), error));
        return false;
    }
    // A save that loaded takes the setting for date-marked backup files before it goes into the
    // slot.
    doc->setDateMarkBAKs(context().settings.DateMarkBAKs);
    // A save of an edition in another script reads as garbage: say which code page its names look
    // like and where it is chosen, as the command line's `info` does.
    const std::string note = sge::codePageNote(doc->model(), codePage_);
    // Setting the slot emits replaced, which resets the selections and refreshes every page.
    context().save.set(std::shared_ptr<edit::Document>(std::move(doc)));
    statusBar()->clearMessage();
    if (!note.empty()) {
        QString text =
            sgeText(kCodePageNoteText, "%1; choose it under Settings, \"Code page of the game's texts\".")
                .replace("%1", QString::fromStdString(note));
        // The note goes at the start of the sentence, so its first letter is raised. The text is
        // never empty, because sgeText falls back on empty entries and the fallback is not empty.
        text[0] = text[0].toUpper();
        tell(text);
    }
    return true;
}

bool SaveEditorWindow::save() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    // The field being edited is committed first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    SaveOptions options;
    options.recalculateSight = context().settings.AutoCalculateSight;
    options.dateMarkBAKs = context().settings.DateMarkBAKs;
    bool ok = false;
    std::string error;
    runWithProgress(
        sgeText(kWritingText, "Writing the saved game..."),
        [&](const ProgressFn&) { ok = saveGame(*doc, {}, options, error); }, false);
    if (!ok) {
        showError(pathText(doc->path()), error);
        return false;
    }
    tellDone(savedText(pathText(doc->path().filename()), 1));
    return true;
}

bool SaveEditorWindow::saveAs() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    if (QWidget* f = focusWidget()) f->clearFocus();
    // The dialog offers the open file's name and the SAV extension.
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveSaveAs, {savedGameFilter()},
                                     pathText(doc->path().filename()), "SAV");
    if (!path) return false;
    SaveOptions options;
    options.recalculateSight = context().settings.AutoCalculateSight;
    options.dateMarkBAKs = context().settings.DateMarkBAKs;
    bool ok = false;
    std::string error;
    runWithProgress(
        sgeText(kWritingText, "Writing the saved game..."),
        [&](const ProgressFn&) { ok = saveGame(*doc, filePath(*path), options, error); }, false);
    if (!ok) {
        showError(*path, error);
        return false;
    }
    // The title is rebuilt from the document's path, so it names the file now written.
    updateTitle();
    tellDone(savedText(QFileInfo(*path).fileName(), 1));
    return true;
}

// The save's edits name its players, cities and rules by the names the file stores.
QString SaveEditorWindow::commandText(const std::string& text) const {
    // The names are decoded with the same code page as every other text the window shows.
    return fromGameText(codePage_, text);
}

bool SaveEditorWindow::run(const std::function<void(edit::SaveDocument&)>& edit, sge::DocumentChange touches) {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    // The change stays in pendingChange_ while the edit runs, for documentChanged to read.
    // Afterwards it goes back to "all", so any change not made through run refreshes every page.
    pendingChange_ = std::move(touches);
    try {
        edit(*doc);
        pendingChange_ = sge::DocumentChange::all();
        return true;
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        // The field shows the model's value again.
        documentChanged();
        pendingChange_ = sge::DocumentChange::all();
        return false;
    }
}

void SaveEditorWindow::setField(const char* tagName, int index, const char* field, const QString& value) {
    // An index below 0 means no record is selected, so nothing is written.
    if (index < 0) return;
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return;
    // Nothing to do when the value is the one the record has (Enter and leaving the field both
    // finish an edit).
    try {
        if (edit::isSaveRecordTag(tagName)) {
            const std::vector<Field> fields = edit::saveRecordFields(doc->model(), {tagName, index});
            // Only numeric fields are compared. For example, a field showing "5" over a record
            // that holds 5 returns here and adds no command. An exception from the lookup is
            // ignored and the write goes ahead.
            if (const Field* f = sge::fieldNamed(fields, field);
                f && f->kind == FieldKind::Number && QString::number(f->integer()) == value)
                return;
        } else if (const auto id = sectionIdOfTag(tagName)) {
            // A record of the save's own rules.
            if (BicSection* section = doc->model().BICRules().section(*id))
                for (const RecordField& f :
                     sectionRecordFields(*section, index, doc->model().BICRules().formatVersion()))
                    if (f.name == field &&
                        (f.type == FieldType::Long || f.type == FieldType::Int ||
                         f.type == FieldType::Byte) &&
                        QString::number(f.number()) == value)
                        return;
        }
    } catch (const std::exception&) {
    }
    run([&](edit::SaveDocument& d) { d.setField({tagName, index}, field, value.toStdString()); },
        {false, tagName, field});
}

void SaveEditorWindow::setFieldText(const char* tagName, int index, const char* field, const QString& text,
                                    int size) {
    if (index < 0) return;
    // The text is encoded in the save's code page within size bytes. If that fails, the problem is
    // reported and only the pages showing this field are refreshed, which puts the stored text
    // back.
    const FieldText t = toGameText(codePage_, text, size);
    if (!t.ok()) {
        context().diagnostics.message(t.problem);
        pendingChange_ = {false, tagName, field};
        documentChanged();
        return;
    }
    run([&](edit::SaveDocument& d) { d.setField({tagName, index}, field, t.bytes); }, {false, tagName, field});
}

// A value typed into a field belongs to the record shown: it is committed before another record
// takes the page (the focus may stay where it is).
void SaveEditorWindow::commitTyped() {
    QWidget* f = focusWidget();
    // A spin box commits through commitNow. A line edit commits only if typed into, by emitting
    // the signal that textField's handler listens for.
    if (auto* s = qobject_cast<FieldSpin*>(f))
        s->commitNow();
    else if (auto* e = qobject_cast<QLineEdit*>(f); e && e->isModified())
        emit e->editingFinished();
}

void SaveEditorWindow::tell(const QString& text) {
    log(text);
    statusBar()->showMessage(text);
}

void SaveEditorWindow::showPage(int page) {
    // Pages out of range and disabled tabs are ignored.
    if (page < 0 || page >= PageCount || !tabs_->isTabEnabled(page)) return;
    tabs_->setCurrentIndex(page);
    // The first control of the page takes the keyboard.
    QWidget* w = tabs_->widget(page);
    w->setFocus();
    // The page takes the focus, then the next widget in the focus chain if it lies inside the
    // page. A page with no focusable child keeps the focus itself.
    if (QWidget* next = w->nextInFocusChain(); next && w->isAncestorOf(next))
        next->setFocus(Qt::TabFocusReason);
}

void SaveEditorWindow::resetSelections() {
    // filling_ keeps the clearing of lists from committing values through the field handlers.
    filling_ = true;
    unitsPage_->clearSelection();
    citiesPage_->clearSelection();
    playersPage_->clearSelection();
    diplomacyPage_->clearSelection();
    filling_ = false;
    filter_ = {};
    cityFilter_ = {};
    // If the filter was on, unchecking it refilters the lists through toggled. With mode_ cleared,
    // the next setFilterMode leaves both modes off.
    mnuUseFilter_->setChecked(false);
    mode_ = {};
}

void SaveEditorWindow::documentChanged() {
    // Another save in the slot is filled once, by the slot's replaced() with fresh selections; the
    // frame calls this for it too, with the old selections.
    if (saveDocument() != shownDocument_) return;
    // Only the pages that show what the edit touched are filled again; the hidden ones when shown.
    pages_.changed(std::exchange(pendingChange_, sge::DocumentChange::all()));
    refreshShownPage();
}

bool SaveEditorWindow::runOnMap(const std::function<void(edit::SaveDocument&)>& edit) {
    // Map edits are marked as touching the TILE records, with no single field named.
    return run(edit, {false, "TILE", {}});
}

void SaveEditorWindow::refreshShownPage() {
    const int page = tabs_->currentIndex();
    // Only a stale page is refreshed; the title is updated in either case.
    if (page >= 0 && pages_.stale(sge::Page(page))) {
        refreshPage(page);
        // The rules a save has decide what its pages offer.
        setFilterMode(mode_.filter);
    }
    updateTitle();
}

std::vector<int> SaveEditorWindow::usedSlots() const {
    std::vector<int> playerSlots;
    const edit::SaveDocument* doc = saveDocument();
    // With no save, or a save whose players are not modelled, the list is empty.
    if (!doc || !doc->model().Tail().playersModelled()) return playerSlots;
    for (int s = 0; s < SAVE_Player::kSlots; ++s)
        if (const SAVE_Player* p = doc->model().Player(s); p && p->used()) playerSlots.push_back(s);
    return playerSlots;
}

QString SaveEditorWindow::playerName(int slot) const {
    const edit::SaveDocument* doc = saveDocument();
    return doc ? fromGameText(codePage_, playerLabel(doc->model(), slot)) : QString();
}

QStringList SaveEditorWindow::ruleNames(SectionId id) const {
    const edit::SaveDocument* doc = saveDocument();
    if (!doc) return {};
    const BicSection* s = doc->model().effectiveSection(id);
    return s ? recordNames(*s, codePage_) : QStringList();
}

void SaveEditorWindow::fillRuleCombo(QComboBox* box, SectionId id, const QString& none) {
    box->clear();
    // The "none" entry holds -1, which comboChoice reads as no choice. Each record holds its
    // index, and an unnamed record shows that index: a third unnamed record shows "2".
    if (!none.isEmpty()) box->addItem(none, -1);
    const QStringList names = ruleNames(id);
    for (int i = 0; i < names.size(); ++i)
        box->addItem(names[i].isEmpty() ? QString::number(i) : names[i], i);
}

void SaveEditorWindow::fillPlayerCombo(QComboBox* box, const QString& first) {
    box->clear();
    if (!first.isEmpty()) box->addItem(first, -1);
    // Each entry reads "slot: name" and holds the slot as its data.
    for (int s : usedSlots()) box->addItem(QStringLiteral("%1: %2").arg(s).arg(playerName(s)), s);
}

void SaveEditorWindow::fillPlayerList(QListWidget* list, const QString& first) {
    list->clear();
    if (!first.isEmpty()) {
        // The first entry holds -1, the default "(any)" value of chosenValues.
        auto* any = new QListWidgetItem(first, list);
        any->setData(Qt::UserRole, -1);
    }
    for (int s : usedSlots()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1: %2").arg(s).arg(playerName(s)), list);
        item->setData(Qt::UserRole, s);
    }
}

void SaveEditorWindow::updateTitle() {
    // The base is taken again when it is unset or when a language caption replaced the title. Only
    // the first two " - " parts are kept: "VORN - SaveGame Modifier - game.SAV *" gives "VORN -
    // SaveGame Modifier". A star follows the file name while the save has unsaved edits.
    if (baseTitle_.isEmpty() || !windowTitle().startsWith(baseTitle_))
        baseTitle_ = windowTitle().section(" - ", 0, 1);
    const edit::SaveDocument* doc = saveDocument();
    setWindowTitle(doc ? baseTitle_ + " - " + pathText(doc->path().filename()) + (doc->isDirty() ? " *" : "")
                       : baseTitle_);
}

void SaveEditorWindow::refreshAll() {
    // documentChanged compares against this pointer, so changes reported for another document are
    // ignored.
    shownDocument_ = saveDocument();
    pages_.changed(sge::DocumentChange::all());
    for (int page = 0; page < PageCount; ++page)
        if (page != MapPage || tabs_->currentIndex() == MapPage) refreshPage(page);
    updateTitle();
    // The rules a save has decide what its pages offer.
    setFilterMode(mode_.filter);
}

void SaveEditorWindow::refreshPage(int page) {
    // The page is marked refreshed before its refresh runs, and refreshCounts_ counts the
    // refreshes of each page.
    ++refreshCounts_[size_t(page)];
    pages_.refreshed(sge::Page(page));
    switch (page) {
    case UnitsPage:
        unitsPage_->refresh();
        break;
    case CitiesPage:
        citiesPage_->refresh();
        break;
    case PlayersPage:
        playersPage_->refresh();
        break;
    case DiplomacyPage:
        diplomacyPage_->refresh();
        break;
    case GamePage:
        gamePage_->refresh();
        break;
    case MapPage:
        mapPage_->refresh();
        break;
    case HistoryPage:
        historyPage_->refresh();
        break;
    }
}

}  // namespace vorn::saveeditor

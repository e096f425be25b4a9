// The map page: the picture, its fog of war and huts, map import and export.
#include "tools/saveeditor/save_map_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"
#include "tools/saveeditor/save_terrain_dialog_window.h"

namespace vorn::saveeditor {

using namespace detail;

// Builds the page: on the left, the player whose view is drawn, the map and a tile label; on the
// right, the summary, the partner for combining maps and the buttons. The buttons lead to the
// methods below, each of which edits through run() or runOnMap().
SaveMapPage::SaveMapPage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    QWidget* page = this;
    setProperty("tag", QStringLiteral("Filter=0;Batch=0"));
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 3);
    auto* who = new QHBoxLayout;
    // The combo's commit is empty; its change is handled by the connect below, which only redraws
    // the map and edits nothing.
    lstMapPlayer_ = combo(page, "lstMapPlayer", {});
    auto* whoLabel = new QLabel("Seen b&y:", page);
    whoLabel->setBuddy(lstMapPlayer_);
    who->addWidget(whoLabel);
    who->addWidget(lstMapPlayer_, 1);
    left->addLayout(who);
    connect(lstMapPlayer_, &QComboBox::currentIndexChanged, this, [this] {
        // refresh() refills this combo, which emits currentIndexChanged. The guard skips those
        // signals, and refresh() draws the map once at its end.
        if (!filling()) showMap();
    });
    map_ = new MapView(window_.context().language, page);
    map_->setObjectName("picMap");
    // A drag selects tiles for the terrain dialog; the middle button moves the map.
    map_->setAreaSelection(true);
    left->addWidget(map_, 1);
    lblMapTile_ = new QLabel(page);
    lblMapTile_->setObjectName("lblMapTile");
    left->addWidget(lblMapTile_);
    // Each city on the clicked tile is selected in turn, so with two cities the one with the
    // higher index stays selected, and both are named. Only the first unit's index is selected,
    // but all units there are counted. For example, units 5, 9 and 12 on the tile select unit 5
    // and add "units: 3".
    connect(map_, &MapView::tileSelected, this, [this](int x, int y) {
        edit::SaveDocument* doc = window_.saveDocument();
        if (!doc) return;
        // What stands on the tile becomes the selection of the units and cities pages.
        QStringList what;
        const auto& rest = doc->model().Rest();
        for (size_t c = 0; c < rest.Cities.size(); ++c)
            if (rest.Cities[c].X() == x && rest.Cities[c].Y() == y) {
                window_.selectCity(int(c));
                what << fromGameText(window_.codePage(), cityLabel(doc->model(), int32_t(c)));
            }
        int first = -1, count = 0;
        for (size_t u = 0; u < rest.Units.size(); ++u)
            if (rest.Units[u].X == x && rest.Units[u].Y == y) {
                if (first < 0) first = int(u);
                ++count;
            }
        if (first >= 0) {
            window_.selectUnit(first);
            what << window_.sgeText(kUnitText, "units: %1").replace("%1", QString::number(count));
        }
        // The label reads "Tile x, y"; what stands there follows after a colon only when something
        // was found.
        lblMapTile_->setText(window_.sgeText(kTileText, "Tile %1, %2").arg(x).arg(y) +
                             (what.isEmpty() ? QString() : ": " + what.join(", ")));
    });

    connect(map_, &MapView::areaSelected, this, [this](int x0, int y0, int x1, int y1) {
        if (x0 == x1 && y0 == y1) return;  // one tile: the click says what stands there
        lblMapTile_->setText(
            window_.sgeText(kTerrainAreaText, "Tiles %1, %2 to %3, %4").arg(x0).arg(y0).arg(x1).arg(y1));
    });

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 2);
    txtMapSummary_ = new QPlainTextEdit(page);
    txtMapSummary_->setObjectName("txtMapSummary");
    txtMapSummary_->setReadOnly(true);
    right->addWidget(txtMapSummary_, 1);
    // Combine maps: what the player seen by knows of the map and what this one knows become one.
    auto* combineRow = new QHBoxLayout;
    lstCombineWith_ = combo(page, "lstCombineWith", {});
    auto* combineLabel = new QLabel("Combine &with:", page);
    combineLabel->setBuddy(lstCombineWith_);
    combineRow->addWidget(combineLabel);
    combineRow->addWidget(lstCombineWith_, 1);
    right->addLayout(combineRow);
    auto* buttons = new QGridLayout;
    // Makes one button: creates it, names it, places it at row r and column c of the grid, and
    // connects its click to act.
    const auto button = [&](const char* name, const QString& text, int r, int c, std::function<void()> act) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(name);
        buttons->addWidget(b, r, c);
        connect(b, &QPushButton::clicked, this, std::move(act));
    };
    button("cmdMapStats", "Map s&tatistics", 0, 0, [this] { mapStatistics(); });
    button("cmdFOWReset", "&Reset fog of war", 0, 1, [this] { resetFogOfWar(); });
    button("cmdMapReveal", "Re&veal map", 1, 0, [this] { revealMap(); });
    button("cmdRemoveHuts", "Rem&ove huts", 1, 1, [this] { removeHuts(); });
    button("cmdCombineMaps", "Combi&ne maps", 2, 0, [this] { combineMaps(); });
    button("cmdMapImport", "&Import map...", 2, 1, [this] { importMap(); });
    button("cmdExportMap", "E&xport map...", 3, 0, [this] { exportMap(); });
    button("cmdScenarioExport", "Export &scenario...", 3, 1, [this] { exportScenario(); });
    button("cmdTerrain", window_.sgeText(kTerrainButtonText, "Terrain of ti&les..."), 4, 0,
           [this] { editTerrain(); });
    right->addLayout(buttons);
}

// Keeps the chosen players across a refill. The choices are read before the combos are filled
// again and put back afterwards. When a choice no longer exists, for example its player is gone,
// index 0 is shown: "(every player)" or "(the whole map)".
void SaveMapPage::refresh() {
    const int mapPlayer = comboChoice(lstMapPlayer_).value_or(-1);
    const int combineWith = comboChoice(lstCombineWith_).value_or(-1);
    setFilling(true);
    fillPlayerCombo(lstCombineWith_, window_.sgeText(kEveryPlayerText, "(every player)"));
    setCurrentData(lstCombineWith_, combineWith);
    if (lstCombineWith_->currentIndex() < 0) lstCombineWith_->setCurrentIndex(0);
    fillPlayerCombo(lstMapPlayer_, window_.sgeText(kWholeMapText, "(the whole map)"));
    setCurrentData(lstMapPlayer_, mapPlayer);
    if (lstMapPlayer_->currentIndex() < 0) lstMapPlayer_->setCurrentIndex(0);
    // Filling ends before showMap(), so the combos' signals during the refill draw nothing and the
    // map is drawn once.
    setFilling(false);
    showMap();
}

void SaveMapPage::mapStatistics() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return;
    copytool::showMapStatistics(window_.context(), window_.codePage(), saveMapStatistics(doc->model()));
}

void SaveMapPage::resetFogOfWar() {
    if (!window_.saveDocument()) return;
    // Yes and No choose whether the reset is passed true or false; Cancel returns before any edit.
    const Answer known = window_.context().diagnostics.ask(kResetKnownQuestion, {}, Buttons::YesNoCancel);
    if (known == Answer::Cancel) return;
    runOnMap([&](edit::SaveDocument& d) { saveeditor::resetFogOfWar(d, known == Answer::Yes); });
}

void SaveMapPage::revealMap() {
    if (!window_.saveDocument()) return;
    // Hidden tiles are counted before the edit, because after it none are hidden; the count is the
    // number the message reports.
    const int32_t hidden = hiddenTiles(window_.saveDocument()->model());
    if (runOnMap([](edit::SaveDocument& d) { saveeditor::revealMap(d); }))
        tell(window_.sgeText(kRevealedText, "Revealed %1 tiles.").replace("%1", QString::number(hidden)));
}

void SaveMapPage::removeHuts() {
    if (!window_.saveDocument()) return;
    saveeditor::HutsRemoved removed;
    // removed is filled inside the edit. When runOnMap() refuses, the refusal has already been
    // told, so nothing more is said.
    if (!runOnMap([&](edit::SaveDocument& d) { removed = saveeditor::removeHuts(d); })) return;
    // Nothing changed: say so rather than seem to have done it.
    if (!removed.any()) {
        window_.context().diagnostics.message(window_.sgeText(kNoHutsText, "No goody huts on the map.").toStdString());
        return;
    }
    tell(
        window_.sgeText(kHutsRemovedText, "Removed %1 goody huts from the map and %2 from what the players remember.")
            .replace("%1", QString::number(removed.onMap))
            .replace("%2", QString::number(removed.remembered)));
}

void SaveMapPage::combineMaps() {
    // Two players share what they know; with either list at "every player" all of them do.
    const int slot = comboChoice(lstMapPlayer_).value_or(-1);
    const int other = comboChoice(lstCombineWith_).value_or(-1);
    // Either combo on its first entry gives -1. For example, player 2 with "(every player)" calls
    // combineMaps(d, -1, -1), the case in which all players share what they know.
    const bool all = slot < 0 || other < 0;
    runOnMap([&](edit::SaveDocument& d) { saveeditor::combineMaps(d, all ? -1 : slot, all ? -1 : other); });
}

// Asks in order: confirmation, file, the rules (only when the scenario has its own), then three
// resource questions. A cancel, an unread file or a refusal from checkMapImport returns false
// before any edit.
bool SaveMapPage::importMap() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return false;
    // Only an answer of Yes goes on to the file dialog.
    if (window_.context().diagnostics.ask(popup::kImportMapConfirm, {}, Buttons::OkCancel) != Answer::Yes)
        return false;
    const auto path = openFileDialog(window_.context(), this, 13, scenarioFilters());
    if (!path) return false;
    std::unique_ptr<BIC2> scenario = readScenarioFile(scenarioFiles(), window_.context().diagnostics, *path);
    if (!scenario) return false;
    const MapImportCheck check = checkMapImport(doc->model(), *scenario);
    // A non-empty refusal is shown and nothing is imported.
    if (!check.refusal.empty()) {
        window_.context().diagnostics.message(check.refusal);
        return false;
    }
    MapImportOptions options;
    if (check.hasRules) {
        const Answer rules = window_.context().diagnostics.ask(popup::kImportRules, {}, Buttons::YesNoCancel);
        if (rules == Answer::Cancel) return false;
        options.withRules = rules == Answer::Yes;
    }
    // Whether the save keeps its own resources is asked apart from whether it takes the scenario's.
    Diagnostics& diag = window_.context().diagnostics;
    ResourceImport& r = options.resources;
    r.take = diag.ask(popup::kImportResources, {}, Buttons::YesNo) == Answer::Yes;
    // Whether the scenario's resources go over the save's own is asked only when they are taken at
    // all.
    r.overOwn = r.take && diag.ask(popup::kImportResourcesValid, {}, Buttons::YesNo) == Answer::Yes;
    r.removeMissing = diag.ask(popup::kImportResourcesAll, {}, Buttons::YesNo) == Answer::Yes;
    // The whole import is one undoable edit. It uses the default change, which touches every
    // record, so any page may be refilled.
    if (!run([&](edit::SaveDocument& d) { saveeditor::importMap(d, *scenario, options); })) return false;
    window_.context().diagnostics.popup(popup::kImportMapDone, {});
    return true;
}

// The extension picks the folder: "BIC" the path from Civ3Path(), "BIX" the one from PTWPath(),
// and any other extension the one from C3CPath(). An empty root gives an empty string.
QString SaveMapPage::exportFolder(const QString& extension) const {
    // The Scenarios folder of the edition the new file is for.
    const gamepaths::GamePaths& paths = window_.context().registry.gamePaths();
    const std::string root = extension == "BIC"   ? paths.Civ3Path()
                             : extension == "BIX" ? paths.PTWPath()
                                                  : paths.C3CPath();
    return root.empty() ? QString() : QDir(QString::fromStdString(root)).filePath("Scenarios");
}

bool SaveMapPage::exportMap() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return false;
    bool withRules = false;
    // The rules question is asked only when the save has its own RULE section; otherwise the map
    // is exported without rules.
    if (sge::hasOwnRulesSection(doc->model(), "RULE")) {
        const Answer a = window_.context().diagnostics.ask(popup::kExportWithRules, {}, Buttons::YesNoCancel);
        if (a == Answer::Cancel) return false;
        withRules = a == Answer::Yes;
    }
    return writeExport(*doc, mapExportOptions(withRules), "Exported the map to ");
}

bool SaveMapPage::exportScenario() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return false;
    std::set<std::string> offered, chosen;
    // Every box's upper-cased tag is offered, and only the checked ones are chosen, so the export
    // tells unchecked options apart from options it does not know.
    for (QCheckBox* box : scenarioExportBoxes()) {
        const std::string name = box->property("tag").toString().toUpper().toStdString();
        offered.insert(name);
        if (box->isChecked()) chosen.insert(name);
    }
    return writeExport(*doc, scenarioExportOptions(offered, chosen), "Exported the scenario to ");
}

// The extension comes from the save. The file name suggested is the save's base name with that
// extension; for example, "rome.SAV" exporting as BIQ suggests "rome.BIQ", and the filter is
// "*.biq".
bool SaveMapPage::writeExport(const edit::SaveDocument& doc, const MapExportOptions& options, const QString& logLine) {
    const QString ext = QString::fromStdString(exportExtension(doc.model()));
    const auto path = saveFileDialog(window_.context(), this, dialogtext::kSaveScenario,
                                     {FileFilter{dialogtext::kScenarioFiles, "*." + ext.toLower()}},
                                     QFileInfo(pathText(doc.path())).completeBaseName() + "." + ext, ext,
                                     exportFolder(ext));
    if (!path) return false;
    std::string error;
    // DateMarkBAKs from the settings goes with the write. A failure returns false with the error
    // shown against the chosen path.
    if (!saveeditor::exportScenario(doc.model(), options, filePath(*path), window_.context().settings.DateMarkBAKs,
                                    window_.context().diagnostics, error)) {
        window_.showError(*path, error);
        return false;
    }
    window_.log(logLine + *path);
    window_.tellDone(window_.savedText(QFileInfo(*path).fileName(), 1));
    return true;
}

void SaveMapPage::loadCpf() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return;
    const auto path = openFileDialog(window_.context(), this, kOpenCpfTitle, {{kCpfFilesText, "*.cpf"}});
    if (!path) return;
    std::string error;
    // The file is read as text up to kTextLimit. A read error is shown and nothing is edited.
    const std::optional<std::string> text = tryReadInputText(filePath(*path), kTextLimit, error);
    if (!text) {
        window_.context().diagnostics.message(error);
        return;
    }
    const std::optional<CpfFile> cpf = readCpf(*text, window_.context().diagnostics, error);
    if (!cpf) {
        // The parser may report through diagnostics itself; when it leaves error empty, nothing
        // more is said.
        if (!error.empty()) window_.context().diagnostics.message(path->toStdString() + ": " + error);
        return;
    }
    StartsLoaded loaded;
    // Putting the positions on the map is one undoable edit that uses the default change touching
    // every record. loaded counts what was placed, what was taken off, and which civilizations
    // have no position.
    if (!run([&](edit::SaveDocument& d) { loaded = loadStartPositions(d, *cpf); })) return;
    window_.log("Loaded the starting positions of " + *path);
    // Said in a box: the marks are small on the map, and the ones taken off are not seen at all.
    window_.context().diagnostics.message(
        window_
            .sgeText(kStartsLoadedText,
                     "%1: %2 starting positions put on the map, %3 taken off; %4 "
                     "civilizations of the file have no position.")
            .replace("%1", QFileInfo(*path).fileName())
            .replace("%2", QString::number(loaded.placed))
            .replace("%3", QString::number(loaded.removed))
            .replace("%4", QString::number(loaded.withoutPlace))
            .toStdString());
    window_.tellDone(window_.loadedText(QFileInfo(*path).fileName()));
}

// The tiles come from the dragged area, otherwise from the selected tile, otherwise from a default
// TileArea. The dialog may change the area, so dialog.area() is used afterwards.
void SaveMapPage::editTerrain() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc || !map_->map()) return;
    TileArea area;
    if (const auto a = map_->selectedArea())
        area = {a->x0, a->y0, a->x1, a->y1};
    else if (const auto t = map_->selectedTile())
        area = TileArea::tile(t->x, t->y);
    TerrainDialog dialog(doc->model(), area, window_.codePage(),
                         [this](int n, const QString& fallback) { return window_.sgeText(n, fallback); }, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const TerrainChange change = dialog.change();
    // An empty change makes no edit and adds nothing to the undo history.
    if (!change.empty()) applyTerrain(dialog.area(), change);
}

bool SaveMapPage::applyTerrain(const TileArea& area, const TerrainChange& change) {
    int32_t changed = 0;
    if (!runOnMap([&](edit::SaveDocument& d) { changed = saveeditor::editTerrain(d, area, change); })) return false;
    // Selecting the area again after the edit keeps the changed tiles marked on the redrawn map.
    map_->selectArea(MapView::Area{area.x0, area.y0, area.x1, area.y1});
    tell(window_.sgeText(kTerrainChangedText, "Changed %1 tiles.").replace("%1", QString::number(changed)));
    return true;
}

void SaveMapPage::showMap() {
    edit::SaveDocument* doc = window_.saveDocument();
    // Counts as a refresh of the map page, both from refresh() and from a change of the "Seen by"
    // player.
    markRefreshed(sge::Page::Map);
    // What was said of a tile of another save does not hold for this one.
    if (doc != tileOf_) lblMapTile_->clear();
    tileOf_ = doc;
    if (!doc) {
        map_->clearMap();
        txtMapSummary_->clear();
        return;
    }
    // The terrain sheets are loaded once per view, from the installed roots in the order C3CPath,
    // PTWPath, Civ3Path, skipping empty ones.
    if (!map_->hasTerrainSheets()) {
        // A save draws with the art of the latest edition installed.
        const gamepaths::GamePaths& paths = window_.context().registry.gamePaths();
        std::vector<std::filesystem::path> roots;
        for (const std::string& p : {paths.C3CPath(), paths.PTWPath(), paths.Civ3Path()})
            if (!p.empty()) roots.emplace_back(p);
        map_->setTerrainSheets(
            std::make_shared<const mapimage::TerrainSheets>(mapimage::TerrainSheets::load(roots)));
    }
    // A drawing that fails clears the map and shows the error in the tile label instead of
    // stopping the page.
    try {
        // Another view or an edit of the same map keeps its scale, place and selection.
        map_->refreshSave(doc->model(), comboChoice(lstMapPlayer_).value_or(-1), window_.codePage());
    } catch (const std::exception& e) {
        map_->clearMap();
        lblMapTile_->setText(QString::fromStdString(e.what()));
    }
    const LanguageTable& lang = window_.context().language;
    // Summary texts come from the MAPSUMMARY section with built-in fallbacks, and a written
    // backslash-n becomes a line break.
    const int section = lang.FindSection("MAPSUMMARY");
    const mapconvert::SummaryTexts fallback = mapconvert::defaultSummaryTexts();
    const auto entry = [&](int n, const std::string& f) {
        return lang.GetString(section, n, QString::fromStdString(f), true).replace("\\n", "\n").toStdString();
    };
    // A list entry is one line, whether or not the language file's text keeps its line break.
    const auto line = [](std::string t) {
        // An empty text also gets a '\n', so each resource and terrain entry takes one line.
        if (t.empty() || t.back() != '\n') t += '\n';
        return t;
    };
    // The first text is the summary's own and is kept as it is; only the resource and terrain
    // entry texts are forced to end with a line break.
    const mapconvert::SummaryTexts texts{entry(0, fallback.summary), line(entry(1, fallback.resource)),
                                         line(entry(2, fallback.terrain))};
    try {
        mapconvert::MapSummary summary = saveMapSummary(doc->model());
        // The names are the rules' bytes in the game's code page; the texts around them are UTF-8.
        summary.worldSize = window_.codePage().toUtf8(summary.worldSize);
        for (auto* list : {&summary.resources, &summary.terrains})
            for (auto& [name, tiles] : *list) name = window_.codePage().toUtf8(name);
        // A summary that throws shows its error in the summary box instead.
        txtMapSummary_->setPlainText(QString::fromStdString(mapconvert::summaryText(summary, texts)));
    } catch (const std::exception& e) {
        txtMapSummary_->setPlainText(QString::fromStdString(e.what()));
    }
}

}  // namespace vorn::saveeditor

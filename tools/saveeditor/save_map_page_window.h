#pragma once

#include "ops/saveedit/terrain_edit.h"
#include "savegame/map.h"
#include "tools/saveeditor/save_page_window.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace vorn {

class MapView;

namespace saveeditor {

// The map page: the picture as a player sees it, its fog of war and huts, map import and export.
class SaveMapPage : public SavePage {
    Q_OBJECT

public:
    explicit SaveMapPage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    MapView* mapView() const { return map_; }

    void mapStatistics();
    void resetFogOfWar();
    void revealMap();
    void removeHuts();
    void combineMaps();
    bool importMap();
    bool exportMap();
    bool exportScenario();
    // Asks where, writes the export with the backup rule and says so.
    bool writeExport(const edit::SaveDocument& doc, const MapExportOptions& options, const QString& logLine);
    // The starting positions of a starting-position file put on the save's map.
    void loadCpf();
    // The terrain dialog over the tiles selected on the map (the selected tile, or the map's first
    // when there is none), and its change made.
    void editTerrain();
    // The change on the rectangle: one undo step; the rectangle stays selected.
    bool applyTerrain(const TileArea& area, const TerrainChange& change);

private:
    void showMap();
    QString exportFolder(const QString& extension) const;

    MapView* map_ = nullptr;
    QComboBox* lstMapPlayer_ = nullptr;
    QComboBox* lstCombineWith_ = nullptr;
    QLabel* lblMapTile_ = nullptr;
    QPlainTextEdit* txtMapSummary_ = nullptr;
    const void* tileOf_ = nullptr;  // the save lblMapTile_ speaks of
};

}  // namespace saveeditor
}  // namespace vorn

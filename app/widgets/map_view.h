#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "mapimage/map_picture.h"
#include "mapimage/map_source.h"
#include "mapimage/terrain_sheets.h"

class QCheckBox;
class QLabel;

namespace vorn {

class BIC2;
class LanguageTable;
class SaveFile;

// What the status line names on a tile beyond what its picture shows, taken from the file: the
// rules' names of terrains and resources, cities and units.
struct MapDetails {
    std::array<QString, mapimage::kTerrainCount> terrainNames;  // empty: the language file's
    QStringList resourceNames;                                  // by GOOD index
    std::vector<int32_t> resources;                             // per tile, as the file lists them
    std::map<std::pair<int, int>, QString> cities;              // by (x, y)
    std::map<std::pair<int, int>, QStringList> units;           // unit types by (x, y)

    static MapDetails fromScenario(const BIC2& scenario, const BIC2* rules, const CodePage& codePage);
    static MapDetails fromSave(const SaveFile& save, const CodePage& codePage);
};

// The isometric map of a scenario or a saved game: wheel and +/- zoom, dragging and the arrow keys
// pan, a click selects a tile. The map wraps on the axes its flags say. Below the map, a status line
// names the tile under the mouse. Painting draws only the tiles in the part of the window that
// needs it, so a repaint costs the same on the largest map as on a small one.
class MapView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Tile sizes: a tile is 4 x scale pixels wide and 2 x scale high.
    static constexpr int kScales[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
    // A map opens at the largest scale up to kLargestFittingScale at which it fits the window,
    // but never below kDefaultScale.
    static constexpr int kDefaultScale = 4;
    static constexpr int kLargestFittingScale = 16;

    explicit MapView(const LanguageTable& language, QWidget* parent = nullptr);
    ~MapView() override;

    // The map of a scenario (its rules, or `rules` for a map-only file), or of a saved game with
    // what `player` knows of it (-1: everything). std::invalid_argument when there is no map.
    void showScenario(const BIC2& scenario, const BIC2* rules = nullptr, const CodePage& codePage = {});
    void showSave(const SaveFile& save, int player = -1, const CodePage& codePage = {});
    void showMap(mapimage::MapSource map, MapDetails details = {});
    void clearMap();
    // The map again after its file changed (another file loaded, an edit, another player's view):
    // the picture drawn so far is dropped and drawn anew. Scale, position and the selected tile stay
    // when the map keeps its size; another size opens as showMap does.
    void refreshScenario(const BIC2& scenario, const BIC2* rules = nullptr, const CodePage& codePage = {});
    void refreshSave(const SaveFile& save, int player = -1, const CodePage& codePage = {});
    void refreshMap(mapimage::MapSource map, MapDetails details = {});
    const mapimage::MapSource* map() const { return map_.get(); }

    int scale() const { return scale_; }
    // Keeps the picture point under `anchor` (viewport coordinates; the centre when none) in place.
    void setScale(int scale, std::optional<QPoint> anchor = std::nullopt);
    void zoomIn(std::optional<QPoint> anchor = std::nullopt);
    void zoomOut(std::optional<QPoint> anchor = std::nullopt);
    void setOverlays(mapimage::Overlays overlays);
    mapimage::Overlays overlays() const { return overlays_; }

    // The game's terrain sheets of the file's folders. Where there are any, the "Game graphics"
    // choice beside the status line draws the tiles with them; without, it is hidden and the tiles
    // are coloured. The choice stays as the user left it while sheets are given.
    void setTerrainSheets(std::shared_ptr<const mapimage::TerrainSheets> sheets);
    bool hasTerrainSheets() const { return sheets_ && sheets_->usable(); }
    void setGameGraphics(bool on);
    // Whether the tiles are drawn with the terrain sheets now.
    bool gameGraphics() const;
    QCheckBox* gameGraphicsChoice() const { return gameGraphics_; }

    // The picture pixel at the viewport's top-left corner.
    QPoint origin() const;
    // Moves the map by pixels of the picture; a wrapping axis comes round.
    void scrollByPixels(int dx, int dy);
    void centreOn(mapimage::TilePos tile);

    std::optional<mapimage::TilePos> tileAt(QPoint viewportPos) const;
    // Where the tile's centre is drawn in the viewport now (the copy nearest the centre on a wrap).
    QPoint tileCentreInView(mapimage::TilePos tile) const;

    std::optional<mapimage::TilePos> selectedTile() const { return selected_; }
    void selectTile(std::optional<mapimage::TilePos> tile);

    // A rectangle of map positions, corners included (x0 <= x1, y0 <= y1).
    struct Area {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Area&) const = default;
    };
    // With area selection on, a drag with the left button selects the rectangle between the tiles it
    // starts and ends on (the middle button still moves the map) and a click selects its tile as an
    // area of one; the area is drawn over the map.
    void setAreaSelection(bool on) { areaSelection_ = on; }
    std::optional<Area> selectedArea() const { return area_; }
    void selectArea(std::optional<Area> area);
    std::optional<mapimage::TilePos> hoveredTile() const { return hovered_; }

    // "Tile 12, 34: Grassland, river, road, city Rome"
    QString describeTile(mapimage::TilePos tile) const;
    QLabel* statusLine() const { return status_; }

signals:
    void tileSelected(int x, int y);
    void tileHovered(int x, int y);
    // Area selection: the rectangle chosen (also while the drag goes on).
    void areaSelected(int x0, int y0, int x1, int y1);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QString text(int n, const char* fallback) const;
    int fittingScale() const;
    void rebuildPicture();
    void updateScrollBars();
    void setOrigin(QPoint origin);
    void setHovered(std::optional<mapimage::TilePos> tile);
    void placeStatusLine();

    const LanguageTable& language_;
    std::unique_ptr<mapimage::MapSource> map_;
    std::unique_ptr<mapimage::MapPicture> picture_;
    std::shared_ptr<const mapimage::TerrainSheets> sheets_;
    MapDetails details_;
    mapimage::Overlays overlays_ = mapimage::kDefaultOverlays;
    int scale_ = 4;
    QPoint origin_;  // picture pixel at the viewport's top-left
    QImage buffer_;
    std::optional<mapimage::TilePos> selected_;
    std::optional<mapimage::TilePos> hovered_;
    QLabel* status_;
    QCheckBox* gameGraphics_;
    std::optional<QPoint> mouseAt_;  // in the viewport, while the mouse is over it
    QPoint pressPos_;
    QPoint lastDragPos_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    bool dragging_ = false;
    bool settingBars_ = false;
    bool areaSelection_ = false;
    std::optional<Area> area_;
    std::optional<mapimage::TilePos> areaStart_;  // the tile a selecting drag began on
};

}  // namespace vorn

#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "core/code_page.h"
#include "ops/saveedit/terrain_edit.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace vorn::saveeditor {

// Entries of "SGESTRINGS" of the terrain dialog.
constexpr int kTerrainMenuText = 32;   // the map menu's entry
constexpr int kTerrainTitleText = 33;  // the dialog's title
constexpr int kTerrainFromText = 34;   // the labels of the corners, the terrain and the resource
constexpr int kTerrainToText = 35;
constexpr int kTerrainTerrainText = 36;
constexpr int kTerrainResourceText = 37;
constexpr int kTerrainOverlaysText = 38;  // the frames of the overlays and the rivers
constexpr int kTerrainRiversText = 39;
constexpr int kTerrainFirstOverlayText = 40;  // 40 to 52: the overlays in the order of their bits
constexpr int kTerrainFirstRiverText = 53;    // 53 to 60: the river directions, N first, clockwise
constexpr int kTerrainChangedText = 61;       // the status bar after the change
constexpr int kTerrainAreaText = 62;          // the map page's label of a selected rectangle
constexpr int kTerrainButtonText = 63;        // the map page's button

// The terrain, overlays, resource and river bits of a rectangle of tiles. Each overlay and river
// box shows whether every tile of the rectangle has it (checked), none (unchecked) or some (the
// third state); only the boxes the user changes, and the lists set to something other than
// "(unchanged)", make the change.
class TerrainDialog : public QDialog {
    Q_OBJECT

public:
    using Texts = std::function<QString(int, const QString&)>;
    TerrainDialog(const SaveFile& save, const TileArea& area, const CodePage& codePage, Texts texts,
                  QWidget* parent = nullptr);

    TileArea area() const;
    TerrainChange change() const;

private:
    // The boxes show what the rectangle's tiles have now.
    void readArea();

    const SaveFile& save_;
    QSpinBox *x0_, *y0_, *x1_, *y1_;
    QComboBox* terrain_;
    QComboBox* resource_;
    std::vector<std::pair<QCheckBox*, int>> overlays_;  // box, bit
    std::array<QCheckBox*, 8> rivers_{};
    std::vector<Qt::CheckState> shownOverlays_;
    std::array<Qt::CheckState, 8> shownRivers_{};
};

}  // namespace vorn::saveeditor

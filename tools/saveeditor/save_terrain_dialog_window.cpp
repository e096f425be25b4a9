// The terrain dialog of the map page.
#include "tools/saveeditor/save_terrain_dialog_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/widgets/text_codec.h"

namespace vorn::saveeditor {

namespace {

// The data of the "(unchanged)" entry in both lists. It must differ from every real value: terrain
// entries carry indices from 0 up, and the resource list also uses -1 for "(none)". change()
// compares against it to decide whether a list contributes anything.
constexpr int kUnchanged = -2;  // the lists' first entry
// Fallback captions for the overlay boxes, indexed by the entry's position in overlayBits() and
// not by its bit. The same position is added to kTerrainFirstOverlayText to look up the translated
// caption.
constexpr const char* kOverlayLabels[] = {
    "Road",           "Railroad", "Mine",      "Irrigation", "Fortress",    "Goody hut", "Pollution",
    "Barbarian camp", "Crater",   "Barricade", "Airfield",   "Radar tower", "Outpost"};

// Maps how many of the tiles have a bit to a box state. For example, with 5 tiles, 0 gives
// Unchecked, 5 gives Checked and 3 gives PartiallyChecked. Callers pass only a positive tile
// count; readArea shows the third state itself when there are no tiles.
Qt::CheckState stateOf(int have, int of) {
    return have == 0 ? Qt::Unchecked : have == of ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace

TerrainDialog::TerrainDialog(const SaveFile& save, const TileArea& area, const CodePage& codePage,
                             Texts texts, QWidget* parent)
    : QDialog(parent), save_(save) {
    setObjectName("frmTerrain");
    setWindowTitle(texts(kTerrainTitleText, "Terrain"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const SAVE_Map& map = save.Map();
    // Builds one corner row with an x and a y spin box. The ranges are clamped with max(0, …) so a
    // map of width or height 0 still gets the valid range 0..0 instead of a maximum below the
    // minimum. The label's buddy is the x box, so the mnemonic focuses x.
    const auto corner = [&](const char* xName, const char* yName, int x, int y, QSpinBox*& xs, QSpinBox*& ys,
                            const QString& label) {
        xs = new QSpinBox(this);
        ys = new QSpinBox(this);
        xs->setObjectName(xName);
        ys->setObjectName(yName);
        xs->setRange(0, std::max(0, map.Width() - 1));
        ys->setRange(0, std::max(0, map.Height() - 1));
        xs->setValue(x);
        ys->setValue(y);
        auto* row = new QHBoxLayout;
        row->addWidget(xs);
        row->addWidget(ys);
        auto* l = new QLabel(label, this);
        l->setBuddy(xs);
        form->addRow(l, row);
    };
    corner("txtTerrainX0", "txtTerrainY0", area.x0, area.y0, x0_, y0_,
           texts(kTerrainFromText, "&From x, y:"));
    corner("txtTerrainX1", "txtTerrainY1", area.x1, area.y1, x1_, y1_, texts(kTerrainToText, "&To x, y:"));

    // Entries 9 and 11 of the texts are looked up by plain number. The "(unchanged)" text is
    // shared by the terrain and resource lists.
    const QString unchanged = texts(9, "(unchanged)");
    terrain_ = new QComboBox(this);
    terrain_->setObjectName("lstTerrain");
    terrain_->addItem(unchanged, kUnchanged);
    // Each terrain entry carries its index as data. A blank name is shown as that index, so the
    // entry is never empty.
    const std::vector<std::string> names = terrainNames(save);
    for (size_t i = 0; i < names.size(); ++i)
        terrain_->addItem(names[i].empty() ? QString::number(i) : fromGameText(codePage, names[i]), int(i));
    auto* terrainLabel = new QLabel(texts(kTerrainTerrainText, "T&errain:"), this);
    terrainLabel->setBuddy(terrain_);
    form->addRow(terrainLabel, terrain_);

    resource_ = new QComboBox(this);
    resource_->setObjectName("lstTerrainResource");
    resource_->addItem(unchanged, kUnchanged);
    resource_->addItem(texts(11, "(none)"), -1);
    // -1 stands for removing the resource. When the save has no effective GOOD section, only
    // "(unchanged)" and "(none)" are offered.
    if (const BicSection* goods = save.effectiveSection(SectionId::GOOD))
        for (int32_t i = 0; i < goods->Count(); ++i)
            resource_->addItem(fromGameText(codePage, goods->recordName(i)), i);
    auto* resourceLabel = new QLabel(texts(kTerrainResourceText, "&Resource:"), this);
    resourceLabel->setBuddy(resource_);
    form->addRow(resourceLabel, resource_);

    // Saves before Conquests keep the first eight overlays only.
    const bool conquests = save.version() >= kSaveC3C;
    auto* overlayBox = new QGroupBox(texts(kTerrainOverlaysText, "Overlays"), this);
    auto* overlayGrid = new QGridLayout(overlayBox);
    // n counts every entry of overlayBits(), skipped ones included. This keeps i aligned with
    // kOverlayLabels and the text numbers. Grid positions come from overlays_.size() instead, so a
    // skipped entry leaves no hole: the fifth box added goes to row 1, column 1.
    int n = 0;
    for (const OverlayBit& b : overlayBits()) {
        const int i = n++;
        if (!conquests && b.bit >= 8) continue;
        auto* box = new QCheckBox(texts(kTerrainFirstOverlayText + i, kOverlayLabels[i]), overlayBox);
        box->setObjectName(QStringLiteral("chkOverlay_") + b.name);
        overlayGrid->addWidget(box, int(overlays_.size()) / 3, int(overlays_.size()) % 3);
        overlays_.push_back({box, b.bit});
    }
    layout->addWidget(overlayBox);
    auto* riverBox = new QGroupBox(texts(kTerrainRiversText, "Rivers"), this);
    auto* riverGrid = new QGridLayout(riverBox);
    // The directions where they point: N at the top, clockwise.
    constexpr int kRow[8] = {0, 0, 1, 2, 2, 2, 1, 0}, kColumn[8] = {1, 2, 2, 2, 1, 0, 0, 0};
    for (int d = 0; d < 8; ++d) {
        auto* box = new QCheckBox(texts(kTerrainFirstRiverText + d, kRiverDirections[d]), riverBox);
        box->setObjectName(QStringLiteral("chkRiver") + kRiverDirections[d]);
        riverGrid->addWidget(box, kRow[d], kColumn[d]);
        rivers_[size_t(d)] = box;
    }
    layout->addWidget(riverBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changing any corner re-reads the rectangle. This also resets every box and the remembered
    // states, so ticks made before a corner changes are dropped.
    for (QSpinBox* s : {x0_, y0_, x1_, y1_})
        connect(s, &QSpinBox::valueChanged, this, [this] { readArea(); });
    // Must run after both box loops: readArea walks overlays_ and rivers_ and indexes every box.
    readArea();
    terrain_->setFocus();
}

// Counts, for each overlay bit and each river direction, how many tiles of the current area have
// it. It then sets each box and records the state it showed.
void TerrainDialog::readArea() {
    std::vector<int> overlayCount(overlays_.size(), 0);
    std::array<int, 8> riverCount{};
    int tiles = 0;
    // If walking the area or reading a tile throws, any counts already gathered are discarded
    // along with the tile total.
    try {
        for (const int64_t i : tilesIn(save_.Map(), area())) {
            const TileTerrain t = tileTerrain(save_, save_.Map().Tiles[size_t(i)]);
            ++tiles;
            for (size_t k = 0; k < overlays_.size(); ++k)
                overlayCount[k] += (t.overlays >> overlays_[k].second) & 1;
            for (int d = 0; d < 8; ++d) riverCount[size_t(d)] += (t.rivers >> d) & 1;
        }
    } catch (const std::exception&) {
        tiles = 0;  // no tile there: the boxes say "some" and change nothing unless set
    }
    shownOverlays_.clear();
    for (size_t k = 0; k < overlays_.size(); ++k) {
        // shownOverlays_ keeps the state each box was given. change() compares against it to find
        // the boxes the user actually altered.
        shownOverlays_.push_back(tiles ? stateOf(overlayCount[k], tiles) : Qt::PartiallyChecked);
        // The third state only where the tiles differ: one press ticks or clears a box.
        overlays_[k].first->setTristate(shownOverlays_.back() == Qt::PartiallyChecked);
        overlays_[k].first->setCheckState(shownOverlays_.back());
    }
    for (int d = 0; d < 8; ++d) {
        shownRivers_[size_t(d)] = tiles ? stateOf(riverCount[size_t(d)], tiles) : Qt::PartiallyChecked;
        rivers_[size_t(d)]->setTristate(shownRivers_[size_t(d)] == Qt::PartiallyChecked);
        rivers_[size_t(d)]->setCheckState(shownRivers_[size_t(d)]);
    }
}

// Read live from the spin boxes, so it always reflects the corners as they are now, not as they
// were when the dialog opened.
TileArea TerrainDialog::area() const {
    return TileArea::between(x0_->value(), y0_->value(), x1_->value(), y1_->value());
}

// Builds a change from differences only. A list contributes only when it is not on "(unchanged)";
// the resource's -1 passes through as a real choice. A box contributes only when it differs from
// the state readArea showed and is not partial. For example, a box shown checked and then unticked
// adds its bit to overlaysOff, while a partial box clicked to checked adds it to overlaysOn.
TerrainChange TerrainDialog::change() const {
    TerrainChange c;
    if (const int t = terrain_->currentData().toInt(); t != kUnchanged) c.terrain = t;
    if (const int r = resource_->currentData().toInt(); r != kUnchanged) c.resource = r;
    for (size_t k = 0; k < overlays_.size(); ++k) {
        const Qt::CheckState s = overlays_[k].first->checkState();
        if (s == shownOverlays_[k] || s == Qt::PartiallyChecked) continue;
        (s == Qt::Checked ? c.overlaysOn : c.overlaysOff) |= 1u << overlays_[k].second;
    }
    for (int d = 0; d < 8; ++d) {
        // The river bits work like the overlays, with direction d as the bit number.
        const Qt::CheckState s = rivers_[size_t(d)]->checkState();
        if (s == shownRivers_[size_t(d)] || s == Qt::PartiallyChecked) continue;
        (s == Qt::Checked ? c.riversOn : c.riversOff) |= uint8_t(1u << d);
    }
    return c;
}

}  // namespace vorn::saveeditor

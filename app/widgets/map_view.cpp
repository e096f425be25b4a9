/*
 * Shows a scenario's or saved game's map in a view that scrolls and zooms, with a status line that
 * describes the tile under the mouse. showScenario and showSave turn their input into a
 * mapimage::MapSource to draw and a MapDetails of names. showMap then clears the selection, picks
 * a zoom, builds a MapPicture at scale_ and centres it; the refresh calls keep the view when the
 * map size is unchanged. origin_ is the picture pixel at the viewport's top-left and changes only
 * through setOrigin, which wraps, clamps or centres it and keeps the scroll bars in step.
 * paintEvent renders only the damaged rectangle, and mouse events drive hovering, tile or area
 * selection and drag scrolling.
 */
#include "app/widgets/map_view.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "app/lang/language.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/window_place.h"
#include "savegame/save_file.h"
#include "scenario/bic2.h"

namespace vorn {

namespace {

using mapimage::MapCell;
using mapimage::TilePos;

// Where nothing of the map is.
const QColor kMapBackground(24, 24, 32);
const QColor kSelection(255, 255, 255);

// Entries of "MAPVIEWSTRINGS".
enum MapViewText {
    kTileText = 0,  // $1 x, $2 y
    kRiverText,
    kRoadText,
    kRailroadText,
    kHutText,
    kCityText,   // $1 its name
    kUnitsText,  // $1 their types
    kStartText,
    kUnknownText,
    kFoggedText,
    kResourceText,
    kCityUnnamedText,
    kUnitUnnamedText,
    kFirstTerrainText,  // 14 terrains in the Conquests order follow
    // The game-graphics texts follow the terrain names, so their indexes move with
    // mapimage::kTerrainCount.
    kGameGraphicsText = kFirstTerrainText + mapimage::kTerrainCount,
    kGameGraphicsTip,
    kGameGraphicsPartTip,  // $1 the sheets left out and why
};

// English terrain names in the Conquests order, used when neither the file nor the language table
// names a terrain.
constexpr const char* kTerrainFallback[mapimage::kTerrainCount] = {
    "Desert", "Plains", "Grassland", "Tundra",  "Flood plain", "Hills", "Mountains",
    "Forest", "Jungle", "Marsh",     "Volcano", "Coast",       "Sea",   "Ocean"};

// Gives a remainder in [0, m) for negative v as well: floorMod(-3, 10) is 7, where -3 % 10 is -3.
int floorMod(int v, int m) {
    const int r = v % m;
    return r < 0 ? r + m : r;
}

QString gameText(const CodePage& cp, const ByteString& s) {
    return fromGameText(cp, s.StringValue());
}

template <class C>
const C* presentSection(const BIC2* scenario, SectionId id) {
    if (!scenario) return nullptr;
    const auto* s = dynamic_cast<const C*>(scenario->section(id));
    // A section counts only if the file has one of type C, it is valid and it holds at least one
    // record. An empty section is treated as absent, so ownOrRules falls back to the rules.
    return s && s->isValid() && s->Count() > 0 ? s : nullptr;
}

template <class C>
const C* ownOrRules(const BIC2& scenario, const BIC2* rules, SectionId id) {
    const C* own = presentSection<C>(&scenario, id);
    // rules may be null; then the result is null when the scenario lacks the section.
    return own ? own : presentSection<C>(rules, id);
}

// Terrain records in the files' order; before Conquests the three waters come right after jungle.
void nameTerrains(MapDetails& d, const BIC_Terrain* terrains, bool conquests, const CodePage& cp) {
    if (!terrains) return;
    for (int32_t i = 0; i < terrains->Count(); ++i) {
        // Before Conquests, records from 9 on move two slots on: record 9 names slot 11 (Coast),
        // and Marsh and Volcano are left to the language table or the fallback. Records that land
        // past the last slot are dropped.
        const int t = conquests || i < 9 ? i : i + 2;
        if (t < mapimage::kTerrainCount) d.terrainNames[size_t(t)] = gameText(cp, terrains->Item(i).Name);
    }
}

void nameResources(MapDetails& d, const BIC_Good* goods, const CodePage& cp) {
    if (!goods) return;
    // Names are appended in record order, so a tile's resource number indexes this list directly.
    for (const BIC_GoodStructure& g : goods->items()) d.resourceNames << gameText(cp, g.Name);
}

QString prototypeName(const BIC_Prototype* prototypes, int32_t id, const CodePage& cp) {
    // A missing prototype section or a negative or out-of-range number gives an empty name.
    if (!prototypes || id < 0 || id >= prototypes->Count()) return {};
    return gameText(cp, prototypes->Item(id).Name);
}

}  // namespace

MapDetails MapDetails::fromScenario(const BIC2& scenario, const BIC2* rules, const CodePage& cp) {
    MapDetails d;
    // Format version kV12_00 and above is read with the Conquests terrain order.
    const bool conquests = scenario.formatVersion() >= kV12_00;
    nameTerrains(d, ownOrRules<BIC_Terrain>(scenario, rules, SectionId::TERR), conquests, cp);
    nameResources(d, ownOrRules<BIC_Good>(scenario, rules, SectionId::GOOD), cp);
    if (const auto* tiles = presentSection<BIC_Tile>(&scenario, SectionId::TILE)) {
        d.resources.reserve(size_t(tiles->Count()));
        // One resource number per tile record, in record order; describeTile looks them up by that
        // order.
        for (const BIC_TileStructure& t : tiles->items()) d.resources.push_back(t.Resource);
    }
    if (const auto* cities = presentSection<BIC_City>(&scenario, SectionId::CITY))
        for (const BIC_CityStructure& c : cities->items()) d.cities[{c.X, c.Y}] = gameText(cp, c.Name);
    const auto* prototypes = ownOrRules<BIC_Prototype>(scenario, rules, SectionId::PRTO);
    if (const auto* units = presentSection<BIC_Unit>(&scenario, SectionId::UNIT))
        for (const BIC_UnitStructure& u : units->items()) {
            QString name = prototypeName(prototypes, u.PRTOID, cp);
            // A unit whose prototype gives no name falls back to its own Name field.
            if (name.isEmpty()) name = gameText(cp, u.Name);
            // Each tile collects the names of all the units on it, in record order.
            d.units[{u.X, u.Y}] << name;
        }
    return d;
}

MapDetails MapDetails::fromSave(const SaveFile& save, const CodePage& cp) {
    MapDetails d;
    // Saves from kSaveC3C on use the Conquests terrain order.
    nameTerrains(d, save.effective<BIC_Terrain>(SectionId::TERR), save.version() >= kSaveC3C, cp);
    nameResources(d, save.effective<BIC_Good>(SectionId::GOOD), cp);
    d.resources.reserve(save.Map().Tiles.size());
    for (const SAVE_Map_Tile& t : save.Map().Tiles) d.resources.push_back(t.Part1.Resource);
    const SaveObjects objects = save.objects();
    if (objects.cities)
        for (const SaveCityInfo& c : *objects.cities) d.cities[{c.X, c.Y}] = gameText(cp, c.Name);
    const auto* prototypes = save.effective<BIC_Prototype>(SectionId::PRTO);
    // Unlike scenarios, saves have no fallback name, so a unit with an unknown prototype adds an
    // empty entry.
    if (objects.units)
        for (const SaveUnitInfo& u : *objects.units)
            d.units[{u.X, u.Y}] << prototypeName(prototypes, u.PrototypeID, cp);
    return d;
}

MapView::MapView(const LanguageTable& language, QWidget* parent)
    : QAbstractScrollArea(parent), language_(language) {
    setObjectName("MapView");
    viewport()->setMouseTracking(true);
    // The whole viewport is painted every time: no background fill by Qt.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Bars that come and go would resize the window under the mouse as maps are opened.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    status_ = new QLabel(this);
    status_->setObjectName("lblMapStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setContentsMargins(4, 1, 4, 1);
    gameGraphics_ = new QCheckBox(text(kGameGraphicsText, "Game graphics"), this);
    gameGraphics_->setObjectName("chkGameGraphics");
    gameGraphics_->hide();
    // Toggling rebuilds the picture, because the picture is made either with or without the
    // sheets.
    connect(gameGraphics_, &QCheckBox::toggled, this, [this] {
        rebuildPicture();
        viewport()->update();
    });
    // The bottom margin reserves a strip as tall as the taller of the label and the check box;
    // placeStatusLine places both in it.
    setViewportMargins(0, 0, 0, std::max(status_->sizeHint().height(), gameGraphics_->sizeHint().height()));
}

MapView::~MapView() = default;

QString MapView::text(int n, const char* fallback) const {
    const int section = language_.FindSection("MAPVIEWSTRINGS");
    // A missing section, or a missing or empty entry, gives the built-in English text.
    const QString t = section < 0 ? QString() : language_.GetString(section, n, QString(), true);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

void MapView::showScenario(const BIC2& scenario, const BIC2* rules, const CodePage& codePage) {
    mapimage::MapSource source = mapimage::MapSource::fromScenario(scenario, rules);
    showMap(std::move(source), MapDetails::fromScenario(scenario, rules, codePage));
}

void MapView::showSave(const SaveFile& save, int player, const CodePage& codePage) {
    mapimage::MapSource source = mapimage::MapSource::fromSave(save, player);
    showMap(std::move(source), MapDetails::fromSave(save, codePage));
}

void MapView::showMap(mapimage::MapSource map, MapDetails details) {
    map_ = std::make_unique<mapimage::MapSource>(std::move(map));
    details_ = std::move(details);
    selected_.reset();
    area_.reset();
    hovered_.reset();
    status_->clear();
    // The scale must be chosen before the picture is built, and the picture built before centring,
    // because centreOn does nothing without a picture.
    scale_ = fittingScale();
    rebuildPicture();
    centreOn({map_->width() / 2, map_->height() / 2});
}

void MapView::refreshScenario(const BIC2& scenario, const BIC2* rules, const CodePage& codePage) {
    mapimage::MapSource source = mapimage::MapSource::fromScenario(scenario, rules);
    refreshMap(std::move(source), MapDetails::fromScenario(scenario, rules, codePage));
}

void MapView::refreshSave(const SaveFile& save, int player, const CodePage& codePage) {
    mapimage::MapSource source = mapimage::MapSource::fromSave(save, player);
    refreshMap(std::move(source), MapDetails::fromSave(save, codePage));
}

void MapView::refreshMap(mapimage::MapSource map, MapDetails details) {
    // A map of a different size goes through showMap, which clears the selection and recentres; a
    // map of the same size keeps the view.
    if (!map_ || map_->width() != map.width() || map_->height() != map.height())
        return showMap(std::move(map), std::move(details));
    map_ = std::make_unique<mapimage::MapSource>(std::move(map));
    details_ = std::move(details);
    // The current origin is applied again to the new picture so the view stays where it was.
    const QPoint origin = origin_;
    rebuildPicture();
    setOrigin(origin);
    // The same tile may hold other things now.
    if (hovered_) status_->setText(describeTile(*hovered_));
    viewport()->update();
}

int MapView::fittingScale() const {
    // The whole map when it fits at a readable size; a large map opens at that size and scrolls.
    int best = kDefaultScale;
    // Picks the largest scale above kDefaultScale, up to kLargestFittingScale, whose picture fits
    // the viewport, and keeps kDefaultScale when none fits. map_ must be set before this is
    // called.
    for (int s : kScales) {
        if (s <= best || s > kLargestFittingScale) continue;
        // A map that does not wrap needs one extra column and row: a 100-wide map at scale 4 needs
        // 101 × 8 = 808 pixels, where a wrapping one needs 800.
        const int w = map_->wrapsX() ? map_->width() * 2 * s : (map_->width() + 1) * 2 * s;
        const int h = map_->wrapsY() ? map_->height() * s : (map_->height() + 1) * s;
        if (w <= viewport()->width() && h <= viewport()->height()) best = s;
    }
    return best;
}

void MapView::clearMap() {
    picture_.reset();
    map_.reset();
    details_ = {};
    selected_.reset();
    area_.reset();
    // Uses setHovered rather than a plain reset so that a tile description on the status line is
    // cleared.
    setHovered(std::nullopt);
    updateScrollBars();
    viewport()->update();
}

void MapView::rebuildPicture() {
    picture_.reset();
    // The picture gets the sheets only while game graphics are on and sheets are loaded.
    if (map_)
        picture_ = std::make_unique<mapimage::MapPicture>(*map_, scale_, overlays_,
                                                          gameGraphics() ? sheets_.get() : nullptr);
    updateScrollBars();
}

void MapView::setTerrainSheets(std::shared_ptr<const mapimage::TerrainSheets> sheets) {
    // Unusable sheets count as none, which also hides the check box.
    if (sheets && !sheets->usable()) sheets.reset();
    // The picture draws from the sheets it was made with: gone before they go.
    picture_.reset();
    sheets_ = std::move(sheets);
    gameGraphics_->setVisible(bool(sheets_));
    if (sheets_) {
        // problemText lists the sheets left out; when it is not empty, the tooltip names them.
        const std::string left = sheets_->problemText();
        gameGraphics_->setToolTip(
            left.empty()
                ? text(kGameGraphicsTip, "Draw the tiles with the game's terrain sheets (Art\\Terrain).")
                : SubstituteArgs(text(kGameGraphicsPartTip,
                                      "Draw the tiles with the game's terrain sheets (Art\\Terrain). "
                                      "Left out: $1"),
                                 {QString::fromStdString(left)}));
    }
    // The check box may have appeared or disappeared, which changes the width of the status line.
    placeStatusLine();
    rebuildPicture();
    viewport()->update();
}

void MapView::setGameGraphics(bool on) {
    // QCheckBox emits toggled only when its state changes, so setting the current state does not
    // rebuild the picture.
    gameGraphics_->setChecked(on);
}

bool MapView::gameGraphics() const {
    return sheets_ && gameGraphics_->isChecked();
}

void MapView::setOverlays(mapimage::Overlays overlays) {
    overlays_ = overlays;
    rebuildPicture();
    viewport()->update();
}

void MapView::setScale(int scale, std::optional<QPoint> anchor) {
    // The scale is clamped to the first and last entries of kScales, and an unchanged scale does
    // nothing.
    scale = std::clamp(scale, kScales[0], kScales[std::size(kScales) - 1]);
    if (scale == scale_) return;
    const QPoint at = anchor.value_or(QPoint(viewport()->width() / 2, viewport()->height() / 2));
    // The picture point under the anchor, in tiles' terms, stays under it.
    const double px = double(origin_.x() + at.x()) / scale_;
    const double py = double(origin_.y() + at.y()) / scale_;
    scale_ = scale;
    rebuildPicture();
    // Example: origin x 100 and anchor x 50 at scale 8 give 150 / 8 = 18.75; at scale 16 that
    // point is at 300, so the new origin x is 250.
    setOrigin(QPoint(int(std::lround(px * scale_)) - at.x(), int(std::lround(py * scale_)) - at.y()));
}

void MapView::zoomIn(std::optional<QPoint> anchor) {
    // Moves to the first kScales entry above the current scale; at the largest scale nothing
    // happens.
    for (int s : kScales)
        if (s > scale_) return setScale(s, anchor);
}

void MapView::zoomOut(std::optional<QPoint> anchor) {
    // Scans from the end of kScales for the first entry below the current scale.
    for (size_t i = std::size(kScales); i-- > 0;)
        if (kScales[i] < scale_) return setScale(kScales[i], anchor);
}

QPoint MapView::origin() const {
    return origin_;
}

void MapView::setOrigin(QPoint o) {
    // With no picture the origin is 0. On a wrapping axis floorMod reduces it into [0, picture). A
    // picture no larger than the view gets a negative origin that centres it: a 600-pixel picture
    // in an 800-pixel view gives -100. Otherwise the origin is clamped so the view stays inside
    // the picture.
    const auto axis = [](int v, int picture, int view, bool wraps) {
        if (picture <= 0) return 0;
        if (wraps) return floorMod(v, picture);
        // A picture smaller than the window stands in its middle.
        if (picture <= view) return -(view - picture) / 2;
        return std::clamp(v, 0, picture - view);
    };
    if (picture_) {
        o = QPoint(axis(o.x(), picture_->width(), viewport()->width(), map_->wrapsX()),
                   axis(o.y(), picture_->height(), viewport()->height(), map_->wrapsY()));
    } else {
        o = QPoint();
    }
    // Repaints only when the origin changed, but syncs the scroll bars either way.
    if (o != origin_) {
        origin_ = o;
        viewport()->update();
    }
    updateScrollBars();
    // The map moved under a still mouse.
    if (hovered_ && mouseAt_) setHovered(tileAt(*mouseAt_));
}

void MapView::updateScrollBars() {
    // Qt calls scrollContentsBy as the bars change here; settingBars_ makes it ignore those calls
    // instead of feeding the values back into setOrigin.
    settingBars_ = true;
    const auto axis = [](QScrollBar* bar, int origin, int picture, int view, bool wraps, int step) {
        // When there is nothing to scroll the range is empty and the value is left alone, so a
        // centred negative origin never reaches a bar.
        if (picture <= 0 || (!wraps && picture <= view)) {
            bar->setRange(0, 0);
        } else {
            // A wrapping axis can reach every origin from 0 to picture − 1. A non-wrapping axis
            // stops where the picture's far edge meets the view's.
            bar->setRange(0, wraps ? picture - 1 : picture - view);
            bar->setPageStep(std::max(1, std::min(view, picture)));
            bar->setSingleStep(step);
            bar->setValue(origin);
        }
    };
    const bool have = bool(picture_);
    // The single steps match the arrow keys: 4 × scale across and 2 × scale down.
    axis(horizontalScrollBar(), origin_.x(), have ? picture_->width() : 0, viewport()->width(),
         have && map_->wrapsX(), 4 * scale_);
    axis(verticalScrollBar(), origin_.y(), have ? picture_->height() : 0, viewport()->height(),
         have && map_->wrapsY(), 2 * scale_);
    settingBars_ = false;
}

// Qt's deltas are ignored because the bar values are the new origin. An axis whose bar has no
// range, such as a centred one, keeps its origin.
void MapView::scrollContentsBy(int, int) {
    if (settingBars_ || !picture_) return;
    QPoint o = origin_;
    if (horizontalScrollBar()->maximum() > 0) o.setX(horizontalScrollBar()->value());
    if (verticalScrollBar()->maximum() > 0) o.setY(verticalScrollBar()->value());
    setOrigin(o);
}

void MapView::scrollByPixels(int dx, int dy) {
    setOrigin(origin_ + QPoint(dx, dy));
}

void MapView::centreOn(TilePos tile) {
    if (!picture_) return;
    // tileCentre is in picture pixels; subtracting half the viewport puts the tile in the middle,
    // and setOrigin then wraps or clamps the result.
    const TilePos c = picture_->tileCentre(tile);
    setOrigin(QPoint(c.x - viewport()->width() / 2, c.y - viewport()->height() / 2));
}

std::optional<TilePos> MapView::tileAt(QPoint p) const {
    if (!picture_ || !viewport()->rect().contains(p)) return std::nullopt;
    // The origin moves viewport points into picture pixels; points outside the viewport give
    // nothing.
    return picture_->tileAt(origin_.x() + p.x(), origin_.y() + p.y());
}

QPoint MapView::tileCentreInView(TilePos tile) const {
    if (!picture_) return {};
    const TilePos c = picture_->tileCentre(tile);
    QPoint v(c.x - origin_.x(), c.y - origin_.y());
    // On a wrapping axis, the copy of the tile nearest the middle of the window.
    const auto nearest = [](int v, int picture, int middle) {
        // Example: with a 1000-pixel picture, v 950 and middle 400, (400 − 950) / 1000 = −0.55
        // rounds to −1, so the tile is drawn at −50.
        return v + picture * int(std::lround(double(middle - v) / picture));
    };
    if (map_->wrapsX()) v.setX(nearest(v.x(), picture_->width(), viewport()->width() / 2));
    if (map_->wrapsY()) v.setY(nearest(v.y(), picture_->height(), viewport()->height() / 2));
    return v;
}

void MapView::selectTile(std::optional<TilePos> tile) {
    // A position with no cell clears the selection. tileSelected is emitted only when a tile ends
    // up selected.
    if (tile && (!map_ || !map_->cellAt(tile->x, tile->y))) tile.reset();
    selected_ = tile;
    viewport()->update();
    if (tile) emit tileSelected(tile->x, tile->y);
}

void MapView::selectArea(std::optional<Area> area) {
    if (area) {
        area = Area{std::min(area->x0, area->x1), std::min(area->y0, area->y1), std::max(area->x0, area->x1),
                    std::max(area->y0, area->y1)};
        // The corners are ordered first. An area that reaches outside the map clears the
        // selection, and areaSelected carries the ordered corners.
        if (!map_ || area->x0 < 0 || area->y0 < 0 || area->x1 >= map_->width() || area->y1 >= map_->height())
            area.reset();
    }
    area_ = area;
    viewport()->update();
    if (area) emit areaSelected(area->x0, area->y0, area->x1, area->y1);
}

void MapView::setHovered(std::optional<TilePos> tile) {
    // An unchanged tile neither rewrites the status line nor emits tileHovered.
    if (tile == hovered_) return;
    hovered_ = tile;
    status_->setText(tile ? describeTile(*tile) : QString());
    if (tile) emit tileHovered(tile->x, tile->y);
}

QString MapView::describeTile(TilePos tile) const {
    const MapCell* c = map_ ? map_->cellAt(tile.x, tile.y) : nullptr;
    if (!c) return {};
    const QString where =
        SubstituteArgs(text(kTileText, "Tile $1, $2"), {QString::number(tile.x), QString::number(tile.y)});
    // A tile unknown to the player shows only its position.
    if (c->sight == mapimage::Sight::Unknown)
        return where + ": " + text(kUnknownText, "not known to the player");
    QStringList parts;
    if (c->terrain < mapimage::kTerrainCount) {
        const QString& named = details_.terrainNames[c->terrain];
        // The terrain name comes from the file, else from the language table's terrain entry, else
        // from the English fallback.
        parts << (named.isEmpty() ? text(kFirstTerrainText + c->terrain, kTerrainFallback[c->terrain])
                                  : named);
    }
    if (c->sight == mapimage::Sight::Known) parts << text(kFoggedText, "known, not in sight");
    if (c->rivers & 0xAA) parts << text(kRiverText, "river");
    // Railroad is named instead of road when both marks are set.
    if (c->marks & mapimage::kMarkRailroad)
        parts << text(kRailroadText, "railroad");
    else if (c->marks & mapimage::kMarkRoad)
        parts << text(kRoadText, "road");
    if (c->marks & mapimage::kMarkHut) parts << text(kHutText, "goody hut");
    if (c->resource != mapimage::ResourceKind::None) {
        // Resource numbers are indexed as row × (width / 2) + x / 2: with width 100, tile (7, 3)
        // reads entry 3 × 50 + 3 = 153. A missing entry, or a number outside resourceNames, gives
        // the generic text.
        const size_t index = size_t(tile.y) * size_t(map_->width() / 2) + size_t(tile.x / 2);
        const int32_t r = index < details_.resources.size() ? details_.resources[index] : -1;
        parts << (r >= 0 && r < details_.resourceNames.size() ? details_.resourceNames[r]
                                                              : text(kResourceText, "resource"));
    }
    if (c->start != mapimage::kNoOwner) parts << text(kStartText, "starting location");
    const auto city = details_.cities.find({tile.x, tile.y});
    // A city name comes from details_; a cell marked with a city but with no known name gets the
    // plain word.
    if (city != details_.cities.end())
        parts << SubstituteArgs(text(kCityText, "city $1"), {city->second});
    else if (c->city != mapimage::kNoOwner)
        parts << text(kCityUnnamedText, "city");
    const auto units = details_.units.find({tile.x, tile.y});
    if (units != details_.units.end())
        parts << SubstituteArgs(text(kUnitsText, "units: $1"), {units->second.join(", ")});
    else if (c->unit != mapimage::kNoOwner)
        parts << text(kUnitUnnamedText, "units");
    return where + ": " + parts.join(", ");
}

void MapView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect r = event->rect();
    if (!picture_) {
        painter.fillRect(r, kMapBackground);
        return;
    }
    // The buffer is reallocated only when the viewport size changes.
    if (buffer_.size() != viewport()->size())
        buffer_ = QImage(viewport()->size(), QImage::Format_RGBA8888_Premultiplied);
    // Tiles are opaque and the rest fully transparent black, so the bytes are premultiplied already.
    const qsizetype line = buffer_.bytesPerLine();
    // The target starts at the damaged rectangle's corner inside the buffer and keeps the buffer's
    // line length, so only that rectangle is rendered.
    mapimage::PixelView target{buffer_.bits() + r.y() * line + r.x() * 4, r.width(), r.height(), int(line)};
    picture_->renderArea({origin_.x() + r.x(), origin_.y() + r.y(), r.width(), r.height()}, target);
    // The background is drawn first so that the picture's transparent pixels show it.
    painter.fillRect(r, kMapBackground);
    painter.drawImage(r.topLeft(), buffer_, r);

    if (area_) {
        // Tile x lies 2N pixels from tile x + 1 and row y N pixels from row y + 1: the rectangle of
        // positions is a rectangle of the picture, from the first tile's left and top corners.
        const int n = scale_;
        const QPoint first = tileCentreInView({area_->x0, area_->y0});
        // Example at n = 8 with area (0,0)–(2,1): the box starts 16 pixels left of and 8 above the
        // centre of tile (0,0), and is 2 × 16 + 32 = 64 wide and 8 + 16 = 24 high.
        const QRect box(first - QPoint(2 * n, n),
                        QSize((area_->x1 - area_->x0) * 2 * n + 4 * n, (area_->y1 - area_->y0) * n + 2 * n));
        painter.setPen(QPen(kSelection, std::max(1, n / 3), Qt::DashLine));
        painter.setBrush(QColor(255, 255, 255, 48));
        painter.drawRect(box);
    }
    if (selected_) {
        const int n = scale_;
        const QPoint c = tileCentreInView(*selected_);
        const int w = picture_->width(), h = picture_->height();
        painter.setPen(QPen(kSelection, std::max(1, n / 3)));
        painter.setBrush(Qt::NoBrush);
        // On a wrapping axis the diamond is also drawn one picture width or height away on each
        // side, so it shows on both sides of the seam.
        for (int kx = -1; kx <= 1; ++kx)
            for (int ky = -1; ky <= 1; ++ky) {
                if ((kx && !map_->wrapsX()) || (ky && !map_->wrapsY())) continue;
                const QPoint at = c + QPoint(kx * w, ky * h);
                const QPoint diamond[4] = {at + QPoint(0, -n), at + QPoint(2 * n, 0), at + QPoint(0, n),
                                           at + QPoint(-2 * n, 0)};
                painter.drawPolygon(diamond, 4);
            }
    }
}

void MapView::placeStatusLine() {
    const QRect v = viewport()->geometry();
    const int h = std::max(status_->sizeHint().height(), gameGraphics_->sizeHint().height());
    // The choice at the right end of the line, when there is one.
    const int choice = !gameGraphics_->isHidden() ? gameGraphics_->sizeHint().width() + 8 : 0;
    status_->setGeometry(v.left(), v.bottom() + 1, v.width() - choice, h);
    if (choice) gameGraphics_->setGeometry(v.right() + 1 - choice, v.bottom() + 1, choice, h);
}

void MapView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    placeStatusLine();
    // The viewport size changed, so the origin is wrapped, clamped or centred again.
    setOrigin(origin_);
}

bool MapView::viewportEvent(QEvent* event) {
    // Leaving the viewport forgets the mouse, so setOrigin stops updating the hovered tile, and
    // clears the status line.
    if (event->type() == QEvent::Leave) {
        mouseAt_.reset();
        setHovered(std::nullopt);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MapView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel turn is left to the scroll area.
    if (delta == 0) return QAbstractScrollArea::wheelEvent(event);
    const QPoint at = event->position().toPoint();
    // The zoom keeps the point under the mouse in place.
    if (delta > 0)
        zoomIn(at);
    else
        zoomOut(at);
    event->accept();
}

void MapView::showEvent(QShowEvent* event) {
    // A window of its own opens inside the screen, whatever size its tool gave it.
    if (isWindow() && !event->spontaneous()) fitIntoScreen(this);
    QAbstractScrollArea::showEvent(event);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    const int dx = 4 * scale_, dy = 2 * scale_;
    switch (event->key()) {
        case Qt::Key_Left:
            scrollByPixels(-dx, 0);
            break;
        case Qt::Key_Right:
            scrollByPixels(dx, 0);
            break;
        case Qt::Key_Up:
            scrollByPixels(0, -dy);
            break;
        case Qt::Key_Down:
            scrollByPixels(0, dy);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            break;
        case Qt::Key_Minus:
            zoomOut();
            break;
        case Qt::Key_Escape:
            // Shown as a window of its own, the map closes with Escape as the tool windows do.
            if (!isWindow() || event->modifiers() != Qt::NoModifier)
                return QAbstractScrollArea::keyPressEvent(event);
            close();
            break;
        default:
            return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    pressButton_ = event->button();
    pressPos_ = lastDragPos_ = event->position().toPoint();
    dragging_ = false;
    areaStart_.reset();
    // Area selection starts from the pressed tile only in area mode with the left button; a press
    // off the map leaves no start.
    if (areaSelection_ && pressButton_ == Qt::LeftButton) areaStart_ = tileAt(pressPos_);
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & (Qt::LeftButton | Qt::MiddleButton)) {
        // A move of less than 4 pixels (Manhattan distance) from the press still counts as a
        // click.
        if (!dragging_ && (pos - pressPos_).manhattanLength() >= 4) dragging_ = true;
        // A left drag that began on a tile in area mode stretches the area to the tile under the
        // mouse, and leaves it unchanged while the mouse is off the map. Any other drag scrolls
        // the map.
        if (dragging_ && areaStart_ && (event->buttons() & Qt::LeftButton)) {
            if (const std::optional<TilePos> t = tileAt(pos))
                selectArea(Area{areaStart_->x, areaStart_->y, t->x, t->y});
        } else if (dragging_) {
            // The map follows the mouse.
            const QPoint d = pos - lastDragPos_;
            lastDragPos_ = pos;
            scrollByPixels(-d.x(), -d.y());
        }
    }
    mouseAt_ = pos;
    setHovered(tileAt(pos));
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left press and release with no drag counts as a click. It selects the tile and, in
    // area mode, also a one-tile area.
    if (event->button() == Qt::LeftButton && pressButton_ == Qt::LeftButton && !dragging_) {
        if (std::optional<TilePos> t = tileAt(event->position().toPoint())) {
            selectTile(t);
            if (areaSelection_) selectArea(Area{t->x, t->y, t->x, t->y});
        }
    }
    areaStart_.reset();
    pressButton_ = Qt::NoButton;
    dragging_ = false;
    event->accept();
}

}  // namespace vorn

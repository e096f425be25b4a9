// The map view on the players' largest scenario and on a saved game, offscreen: scrolling, zooming,
// selecting a tile and reading the status line; and a small map that neither wraps nor fills the
// window.
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include "app/widgets/map_view.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"

namespace vorn::test {
namespace {

using mapimage::TilePos;

std::unique_ptr<BIC2> readScenario(const std::filesystem::path& path) {
    auto sc = std::make_unique<BIC2>();
    StreamBuffer s;
    s.setBuffer(readFileBytes(path));
    SilentDiagnostics quiet;
    EXPECT_TRUE(sc->deserialize(s, quiet)) << path << ": " << sc->lastError;
    return sc;
}

void wheel(QWidget* viewport, QPoint at, int delta) {
    QWheelEvent e(at, viewport->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

// The colour drawn at a viewport point.
QRgb shown(MapView& view, QPoint at) {
    return view.viewport()->grab().toImage().pixel(at);
}

QRgb terrainRgb(uint8_t terrain) {
    const mapimage::Rgba c = mapimage::terrainColour(terrain);
    return qRgb(c[0], c[1], c[2]);
}

class MapViewTest : public WidgetFixture {
protected:
    MapViewTest() : view(language) { view.resize(800, 600); }

    // Shown and laid out, so that the window has its final size.
    void showView() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Moves the mouse over a tile (which must be in the window) and returns the status line.
    QString hover(TilePos tile) {
        const QPoint at = view.tileCentreInView(tile);
        EXPECT_TRUE(view.viewport()->rect().contains(at)) << tile.x << "," << tile.y;
        QTest::mouseMove(view.viewport(), at);
        EXPECT_EQ(view.hoveredTile(), tile);
        return view.statusLine()->text();
    }

    MapView view;
};

TEST_F(MapViewTest, LargestScenarioScrollsZoomsAndSelects) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto sc = readScenario(testdata / "expanded/TETurkhan Test of Time (World Map & Cities).bix");
    showView();
    view.showScenario(*sc);
    ASSERT_TRUE(view.map());
    ASSERT_EQ(view.map()->width(), 256);
    ASSERT_TRUE(view.map()->wrapsX());
    ASSERT_FALSE(view.map()->wrapsY());
    EXPECT_EQ(view.scale(), 4);
    const int pictureWidth = 256 * 2 * 4;

    // Suez is the first city; the status line names the tile from the file's own records.
    const BIC_CityStructure& suez = sc->CITIES().Item(0);
    const TilePos suezTile{suez.X, suez.Y};
    view.centreOn(suezTile);
    const QString status = hover(suezTile);
    EXPECT_TRUE(status.startsWith("Tile 151, 87: ")) << status.toStdString();
    EXPECT_TRUE(status.contains("city Suez")) << status.toStdString();
    const int terrain = sc->TILES().Item(sc->TILES().GetTileID(suez.X, suez.Y)).Terrain >> 4;
    const QString terrainName = QString::fromStdString(sc->TERRS().Item(terrain).Name.StringValue());
    EXPECT_TRUE(status.contains(terrainName)) << status.toStdString() << " / " << terrainName.toStdString();

    // A click selects the tile and tells the tool.
    QSignalSpy selected(&view, &MapView::tileSelected);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.tileCentreInView(suezTile));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 151);
    EXPECT_EQ(selected[0][1].toInt(), 87);
    EXPECT_EQ(view.selectedTile(), suezTile);

    // The wheel zooms around the mouse: the tile under it stays under it.
    const QPoint at = view.tileCentreInView(suezTile) + QPoint(3, 1);
    const auto before = view.tileAt(at);
    wheel(view.viewport(), at, 120);
    EXPECT_EQ(view.scale(), 6);
    EXPECT_EQ(view.tileAt(at), before);
    wheel(view.viewport(), at, -120);
    EXPECT_EQ(view.scale(), 4);
    QTest::keyClick(&view, Qt::Key_Plus);
    EXPECT_EQ(view.scale(), 6);
    QTest::keyClick(&view, Qt::Key_Minus);
    EXPECT_EQ(view.scale(), 4);

    // Arrow keys move one tile; the map comes round on its east-west wrap, and the picture drawn at
    // a tile is that tile's terrain.
    const QPoint o = view.origin();
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.origin(), o + QPoint(16, 0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.origin(), o + QPoint(16, 8));
    view.scrollByPixels(-o.x() - 16 - 100, 0);
    EXPECT_EQ(view.origin().x(), pictureWidth - 100) << "west of the first column comes the last";
    const TilePos westmost{0, 40};
    const QPoint w = view.tileCentreInView(westmost);
    ASSERT_TRUE(view.viewport()->rect().contains(w));
    const int westTerrain = sc->TILES().Item(sc->TILES().GetTileID(0, 40)).Terrain >> 4;
    EXPECT_EQ(shown(view, w + QPoint(-1, -view.scale())),
              terrainRgb(uint8_t(westTerrain >= 9 ? westTerrain + 2 : westTerrain)));
    EXPECT_TRUE(hover(westmost).startsWith("Tile 0, 40: "));

    // Dragging pans by the distance the mouse went.
    const QPoint start = view.origin();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, {400, 300});
    QTest::mouseMove(view.viewport(), {360, 280});
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, {360, 280});
    EXPECT_EQ(view.origin(), start + QPoint(40, 20));
    EXPECT_EQ(selected.size(), 1) << "a drag selects nothing";
    // North-south it does not wrap: the top stops the map.
    view.scrollByPixels(0, -100000);
    EXPECT_EQ(view.origin().y(), 0);
}

TEST_F(MapViewTest, SavedGameWithTheFogOfAPlayer) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules rules(files, &paths);
    SaveFile save(quiet, &rules);
    StreamBuffer s;
    s.setBuffer(readFileBytes(testdata / "expanded/COTM162.SAV"));
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;
    const SaveObjects objects = save.objects();
    ASSERT_TRUE(objects.cities && !objects.cities->empty());
    const SaveCityInfo& city = objects.cities->front();

    showView();
    view.showSave(save, city.Owner);
    view.centreOn({city.X, city.Y});
    const QString status = hover({city.X, city.Y});
    EXPECT_TRUE(status.contains("city " + QString::fromStdString(city.Name.StringValue())))
        << status.toStdString();
    EXPECT_FALSE(status.contains("not known")) << "a player knows the tiles of its own city";

    // Somewhere the owner has never been is dark and says so.
    std::optional<TilePos> unknown;
    for (int64_t i = 0; i < int64_t(save.Map().Tiles.size()) && !unknown; ++i)
        if (!(uint32_t(save.Map().Tiles[size_t(i)].KnownByMask()) & (1u << city.Owner)))
            unknown = TilePos{save.Map().TileX(i), save.Map().TileY(i)};
    ASSERT_TRUE(unknown);
    view.centreOn(*unknown);
    EXPECT_TRUE(hover(*unknown).endsWith(": not known to the player"));
    EXPECT_EQ(shown(view, view.tileCentreInView(*unknown)), qRgb(0, 0, 0));

    // Zoom in and out by keys and select by a click.
    QTest::keyClick(&view, Qt::Key_Equal);
    EXPECT_EQ(view.scale(), 6);
    view.centreOn(*unknown);
    QSignalSpy selected(&view, &MapView::tileSelected);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.tileCentreInView(*unknown));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(view.selectedTile(), unknown);
}

TEST_F(MapViewTest, SmallMapStandsInTheMiddleAndDoesNotScroll) {
    mapimage::MapSource map(8, 4, false, false);
    for (int y = 0; y < 4; ++y)
        for (int x = y % 2; x < 8; x += 2) map.cellAt(x, y)->terrain = 2;
    map.cellAt(3, 1)->terrain = 13;
    showView();
    view.showMap(std::move(map));
    // It opens as large as it fits, up to the largest fitting scale: 9 x 16 x 2 = 288 pixels wide.
    EXPECT_EQ(view.scale(), MapView::kLargestFittingScale);
    const QPoint o = view.origin();
    EXPECT_LT(o.x(), 0);
    EXPECT_LT(o.y(), 0);
    QTest::keyClick(&view, Qt::Key_Right);
    view.scrollByPixels(50, 50);
    EXPECT_EQ(view.origin(), o);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(shown(view, view.tileCentreInView({3, 1}) + QPoint(-1, -view.scale())), terrainRgb(13));
    EXPECT_EQ(hover({3, 1}), "Tile 3, 1: Ocean");
    // Off the map: nothing under the mouse, nothing selected by a click.
    QTest::mouseMove(view.viewport(), {5, 5});
    EXPECT_FALSE(view.hoveredTile());
    EXPECT_TRUE(view.statusLine()->text().isEmpty());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {5, 5});
    EXPECT_FALSE(view.selectedTile());
}

// A map of grassland, `width` x `height`, with one tile of another terrain.
mapimage::MapSource grassland(int width, int height, TilePos odd, uint8_t terrain) {
    mapimage::MapSource map(width, height, false, false);
    for (int y = 0; y < height; ++y)
        for (int x = y % 2; x < width; x += 2) map.cellAt(x, y)->terrain = 2;
    map.cellAt(odd.x, odd.y)->terrain = terrain;
    return map;
}

TEST_F(MapViewTest, RefreshDrawsTheChangedMapWhereTheUserLeftIt) {
    showView();
    view.showMap(grassland(200, 200, {100, 100}, 2));
    view.setScale(8);
    view.scrollByPixels(-130, 70);
    view.selectTile(TilePos{96, 100});
    const QPoint origin = view.origin();
    const QPoint at = view.tileCentreInView({100, 100}) + QPoint(-1, -view.scale());
    ASSERT_TRUE(view.viewport()->rect().contains(at));
    EXPECT_EQ(shown(view, at), terrainRgb(2));
    QTest::mouseMove(view.viewport(), view.tileCentreInView({100, 100}));
    EXPECT_EQ(view.statusLine()->text(), "Tile 100, 100: Grassland");

    // The file changed under the view: the same tile is ocean now.
    view.refreshMap(grassland(200, 200, {100, 100}, 13));
    EXPECT_EQ(view.scale(), 8);
    EXPECT_EQ(view.origin(), origin);
    EXPECT_EQ(view.selectedTile(), (TilePos{96, 100}));
    EXPECT_EQ(shown(view, at), terrainRgb(13));
    EXPECT_EQ(view.statusLine()->text(), "Tile 100, 100: Ocean");

    // A map of another size opens as a new one does: fitted and in the middle.
    view.refreshMap(grassland(8, 4, {3, 1}, 13));
    EXPECT_EQ(view.scale(), MapView::kLargestFittingScale);
    EXPECT_FALSE(view.selectedTile());
    EXPECT_EQ(shown(view, view.tileCentreInView({3, 1}) + QPoint(-1, -view.scale())), terrainRgb(13));
}

// A terrain sheet of one colour throughout.
companion::PcxImage plainSheet(QRgb colour, int width = mapimage::kSheetWidth,
                               int height = mapimage::kSheetHeight) {
    companion::Palette palette{};
    palette[3] = uint8_t(qRed(colour)), palette[4] = uint8_t(qGreen(colour)),
    palette[5] = uint8_t(qBlue(colour));
    return companion::PcxImage(width, height, palette, 1);
}

TEST_F(MapViewTest, GameGraphicsChoiceDrawsWithTheTerrainSheetsWhereThereAreAny) {
    showView();
    view.showMap(grassland(8, 4, {3, 1}, 13));
    QCheckBox* choice = view.gameGraphicsChoice();
    EXPECT_FALSE(choice->isVisible());
    const QPoint at = view.tileCentreInView({3, 1}) + QPoint(-1, -view.scale());
    EXPECT_EQ(shown(view, at), terrainRgb(13));

    const QRgb sheetColour = qRgb(200, 40, 30);
    auto sheets = std::make_shared<mapimage::TerrainSheets>();
    for (int s = 0; s < 8; ++s) ASSERT_TRUE(sheets->set(s, plainSheet(sheetColour)));
    EXPECT_FALSE(sheets->set(8, plainSheet(sheetColour, 10, 10)));
    view.setTerrainSheets(sheets);
    ASSERT_TRUE(choice->isVisible());
    EXPECT_EQ(choice->text(), "Game graphics");
    EXPECT_TRUE(choice->toolTip().contains("wooo.pcx is 10 x 10")) << choice->toolTip().toStdString();
    EXPECT_LE(view.statusLine()->geometry().right(), choice->geometry().left());
    // Offered, not imposed: the tiles keep their colours until it is chosen.
    EXPECT_FALSE(view.gameGraphics());
    EXPECT_EQ(shown(view, at), terrainRgb(13));

    QTest::mouseClick(choice, Qt::LeftButton);
    EXPECT_TRUE(view.gameGraphics());
    EXPECT_EQ(shown(view, at), sheetColour);
    EXPECT_EQ(hover({3, 1}), "Tile 3, 1: Ocean");
    view.setScale(2);
    EXPECT_EQ(shown(view, view.tileCentreInView({3, 1}) + QPoint(-1, -1)), sheetColour);

    // A file whose folders have no sheets: the choice goes, and with it the sheets' pictures.
    view.setTerrainSheets(std::make_shared<mapimage::TerrainSheets>());
    EXPECT_FALSE(choice->isVisible());
    EXPECT_FALSE(view.gameGraphics());
    EXPECT_EQ(shown(view, view.tileCentreInView({3, 1}) + QPoint(-1, -1)), terrainRgb(13));
}

// Shown as a window of its own (a tool's map window) it opens inside the screen and closes with
// Escape; inside a window Escape is left to that window.
TEST_F(MapViewTest, AsAWindowItFitsTheScreenAndClosesWithEscape) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    MapView window(language);
    window.setWindowFlag(Qt::Window);
    window.resize(area.width() + 300, area.height() + 500);
    window.show();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    QWidget holder;
    MapView inside(language, &holder);
    holder.show();
    QTest::keyClick(&inside, Qt::Key_Escape);
    EXPECT_TRUE(inside.isVisible());
}

}  // namespace
}  // namespace vorn::test

// The map view's repaint of a whole 1920 x 1080 window over the game's largest map, 362 x 362, with
// cities, units and roads all over the land and every overlay on: what one scroll step or zoom costs
// on screen (the picture, its copy to the window, the selection). Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "app/lang/language.h"
#include "app/widgets/map_view.h"
#include "demo/demo_map.h"
#include "demo/demo_rules.h"
#include "scenario/bic2.h"

namespace {

using namespace vorn;
using namespace vorn::mapimage;

// A generated 362 x 362 scenario with a late game's roads, cities and units on its land.
MapSource busyMap() {
    BIC2 sc;
    demo::addRules(sc, "Largest", "");
    demo::generateMap(sc, {362, 362, 10, 3, true, 0.3});
    demo::placeCivilizations(sc, demo::kPlayableCivs);
    MapSource m = MapSource::fromScenario(sc);
    int land = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = y % 2; x < m.width(); x += 2) {
            MapCell& c = *m.cellAt(x, y);
            if (c.terrain >= 11) continue;
            ++land;
            if (land % 5 == 0) c.marks |= kMarkRoad;
            if (land % 23 == 0) c.city = uint8_t(land % 32);
            if (land % 9 == 0) c.unit = uint8_t(land % 31);
        }
    return m;
}

void BM_MapViewFullRepaint(benchmark::State& state) {
    static const MapSource map = busyMap();
    LanguageTable language;
    MapView view(language);
    view.setOverlays(kAllOverlays);
    view.showMap(map);
    view.setScale(int(state.range(0)));
    view.show();
    // The viewport, not the window, is 1920 x 1080.
    view.resize(1920 + view.width() - view.viewport()->width(),
                1080 + view.height() - view.viewport()->height());
    QCoreApplication::processEvents();
    view.centreOn({181, 181});
    view.selectTile(TilePos{181, 181});
    if (view.viewport()->size() != QSize(1920, 1080)) {
        state.SkipWithError("the window could not be made 1920 x 1080");
        return;
    }
    for (auto _ : state) view.viewport()->repaint();
    state.counters["tiles"] = double(1920) * 1080 / (4.0 * state.range(0) * state.range(0));
}
BENCHMARK(BM_MapViewFullRepaint)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

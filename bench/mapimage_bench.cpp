// Map pictures of the game's largest map, 362 x 362: the whole overview, and the part a full-screen
// window of the map view shows, at the zooms a view uses.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "demo/demo_map.h"
#include "demo/demo_rules.h"
#include "mapimage/map_picture.h"
#include "scenario/bic2.h"

namespace {

using namespace vorn;
using namespace vorn::mapimage;

// A generated 362 x 362 scenario, made once.
const BIC2& largestScenario() {
    static const std::unique_ptr<BIC2> sc = [] {
        auto s = std::make_unique<BIC2>();
        demo::addRules(*s, "Largest", "");
        demo::generateMap(*s, {362, 362, 10, 3, true, 0.3});
        demo::placeCivilizations(*s, demo::kPlayableCivs);
        return s;
    }();
    return *sc;
}

// The scenario's map as a late game has it: cities, units and roads all over the land.
const MapSource& busyMap() {
    static const MapSource map = [] {
        MapSource m = MapSource::fromScenario(largestScenario());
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
    }();
    return map;
}

void BM_MapSourceFromScenario(benchmark::State& state) {
    const BIC2& sc = largestScenario();
    for (auto _ : state) benchmark::DoNotOptimize(MapSource::fromScenario(sc));
    state.SetItemsProcessed(state.iterations() * 362 * 181);
}
BENCHMARK(BM_MapSourceFromScenario)->Unit(benchmark::kMillisecond);

// The overview picture, as vorn-cli map-png and the view's overview make it (the image included).
void BM_Overview362(benchmark::State& state) {
    const MapPicture picture(busyMap(), int(state.range(0)),
                             state.range(1) ? kAllOverlays : kDefaultOverlays);
    for (auto _ : state) benchmark::DoNotOptimize(picture.render());
    state.counters["pixels"] = double(picture.width()) * picture.height();
}
BENCHMARK(BM_Overview362)
    ->ArgNames({"scale", "grid"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// One repaint of a 1920 x 1080 window over the middle of the map, every overlay on, into the
// view's own buffer.
void BM_Window1920x1080(benchmark::State& state) {
    const MapPicture picture(busyMap(), int(state.range(0)), kAllOverlays);
    const PixelRect area{picture.width() / 2 - 960, picture.height() / 2 - 540, 1920, 1080};
    std::vector<uint8_t> buffer(size_t(1920) * 1080 * 4);
    const PixelView target{buffer.data(), 1920, 1080, 1920 * 4};
    for (auto _ : state) {
        picture.renderArea(area, target);
        benchmark::ClobberMemory();
    }
    state.counters["tiles"] = double(1920) * 1080 / (4.0 * state.range(0) * state.range(0));
}
BENCHMARK(BM_Window1920x1080)
    ->ArgName("scale")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

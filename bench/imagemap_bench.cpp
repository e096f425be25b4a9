// Image to map and map to image at the game's largest map size, 362 x 362, on the demo rules.
#include <benchmark/benchmark.h>

#include "demo/demo_rules.h"
#include "scenario/tile.h"
#include "ops/imagemap/image_map.h"

namespace {

using namespace vorn;

// Side of the square image and map in pixels; the tiles counter reports half its square, 362 * 362
// / 2 = 65522.
constexpr int kSide = 362;

// Each call builds fresh demo rules, since imageToMap takes the rules by move and every timed run
// needs its own.
std::unique_ptr<BIC2> demoRules() {
    auto rules = std::make_unique<BIC2>();
    demo::addRules(*rules, "bench", "bench");
    return rules;
}

// Throws std::runtime_error carrying defaultPalette's message when the rules give no palette.
imagemap::TerrainPalette paletteOf(const BIC2& rules) {
    std::string error;
    auto p = imagemap::defaultPalette(rules, error);
    if (!p) throw std::runtime_error(error);
    return *p;
}

// Rings of land and water, every entry of the palette somewhere.
companion::PcxImage paintedImage(const imagemap::TerrainPalette& palette) {
    companion::PcxImage image(kSide, kSide, imagemap::pcxPalette(palette));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // This is the squared distance from the centre over 900. For example, (181, 181) is
            // ring 0 and (211, 181), 30 pixels to the right, is ring 1. Every third ring gets
            // index 13, and the other rings cycle the palette by (x / 7 + y / 5) % palette.size().
            const int ring = ((x - kSide / 2) * (x - kSide / 2) + (y - kSide / 2) * (y - kSide / 2)) / 900;
            image.setPixel(x, y, uint8_t(ring % 3 == 0 ? 13 : (x / 7 + y / 5) % palette.size()));
        }
    return image;
}

void BM_ImageToMap362(benchmark::State& state) {
    const imagemap::TerrainPalette palette = paletteOf(*demoRules());
    const companion::PcxImage image = paintedImage(palette);
    for (auto _ : state) {
        // Building the rules is kept out of the timing, so only the conversion is measured.
        state.PauseTiming();
        auto rules = demoRules();
        state.ResumeTiming();
        auto r = imagemap::imageToMap(image, std::move(rules), palette, "bench.pcx");
        if (!r.scenario) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.scenario.get());
        // Freeing the scenario is untimed too.
        state.PauseTiming();
        r.scenario.reset();
        state.ResumeTiming();
    }
    state.counters["tiles"] = kSide * kSide / 2;
}
BENCHMARK(BM_ImageToMap362)->Unit(benchmark::kMillisecond);

void BM_MapToImage362(benchmark::State& state) {
    const imagemap::TerrainPalette palette = paletteOf(*demoRules());
    // One map is made from the painted image before the loop, so only mapToImage is timed.
    auto made = imagemap::imageToMap(paintedImage(palette), demoRules(), palette, "bench.pcx");
    if (!made.scenario) {
        state.SkipWithError(made.error.c_str());
        return;
    }
    for (auto _ : state) {
        auto r = imagemap::mapToImage(*made.scenario, palette);
        benchmark::DoNotOptimize(r.image.pixels().data());
    }
}
BENCHMARK(BM_MapToImage362)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

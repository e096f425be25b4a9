// Converting a map of the predecessor game at the game's largest size, 362 x 362, into a Conquests
// map: every pass, the pictures of the tiles included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "demo/demo_rules.h"
#include "scenario/bic2.h"
#include "ops/mapconvert/map_converter.h"

namespace {

using namespace vorn;
using namespace vorn::mapconvert;

// Islands of every old terrain type in an ocean, a river on one land tile in seven, and 21 starts.
Civ2Map largestMap() {
    Civ2Map m;
    m.width = 362;
    m.height = 362;
    m.tileCount = 181 * 362;
    m.flat = false;
    for (int y = 0; y < m.height; ++y)
        for (int x = y % 2; x < m.width; x += 2) {
            const double h = std::sin(x * 0.07) + std::sin(y * 0.05) + 0.6 * std::sin((x + y) * 0.13);
            uint8_t type = 10;
            if (h > 0.4) {
                type = uint8_t((x * 7 + y * 13) / 11 % 10);
                if ((x + 3 * y) % 7 == 0) type |= 0x80;
            }
            m.terrain.push_back(type);
        }
    for (int i = 0; i < kStartPositions; ++i) {
        m.startX[size_t(i)] = uint16_t(10 + 16 * i);
        m.startY[size_t(i)] = uint16_t(20 + 16 * i);
    }
    return m;
}

TargetRules demoRules() {
    auto rules = std::make_shared<BIC2>();
    demo::addRules(*rules, "Rules", "");
    return {rules, "conquests.biq"};
}

void BM_ConvertLargestMap(benchmark::State& state) {
    const Civ2Map map = largestMap();
    const TargetRules rules = demoRules();
    for (auto _ : state) benchmark::DoNotOptimize(convertMap(map, nullptr, rules, false, ConversionOptions{}, "bench"));
    state.SetItemsProcessed(state.iterations() * map.tileCount);
}
BENCHMARK(BM_ConvertLargestMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

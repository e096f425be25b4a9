// The copy tool's map statistics on the largest map of the sample files (256 x 256, 32768 tiles):
// the count alone, and the whole of `vorn-cli map stats` (read the file, count, make the text).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/format_error.h"
#include "scenario/bic2.h"
#include "ops/copy/map_statistics.h"

namespace {

namespace fs = std::filesystem;

// VORN_TESTDATA wins when set and not empty; otherwise the folder set at build time is used.
fs::path largestMap() {
    fs::path dir = VORN_TESTDATA_DEFAULT;
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) dir = env;
    return dir / "expanded" / "TETurkhan Test of Time (World Map & Cities).bix";
}

// A file that is missing or cannot be read gives an empty vector, which readScenario then rejects.
std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Null when the bytes do not parse, throw a FormatError, or hold no map, so a missing sample file
// ends in a skipped benchmark rather than a crash.
std::unique_ptr<vorn::BIC2> readScenario(const std::vector<uint8_t>& bytes) {
    vorn::SilentDiagnostics quiet;
    vorn::StreamBuffer s;
    s.setBuffer(bytes);
    auto scenario = std::make_unique<vorn::BIC2>();
    try {
        if (scenario->deserialize(s, quiet) && scenario->hasMap()) return scenario;
    } catch (const vorn::FormatError&) {
    }
    return nullptr;
}

// The resource list joins its items with ", " and uses " and " before the last one. It fills $5 of
// the template, and the counts fill $1 to $4.
std::string statisticsText(const vorn::BIC2& scenario) {
    const vorn::MapStatistics stats = vorn::mapStatistics(scenario);
    const std::string list = vorn::resourceListText(
        stats, [](int32_t n, const std::string& name) { return std::to_string(n) + " " + name; }, ", ",
        " and ");
    return vorn::mapStatisticsText(
        stats, "Land tiles: $1\nWater tiles: $2\nAll tiles: $3\nContinents: $4\n$5", list);
}

// The file is read and parsed once before the loop, so only the counting and the text are timed.
void BM_MapStatistics(benchmark::State& state) {
    const auto scenario = readScenario(readAll(largestMap()));
    if (!scenario) return state.SkipWithError("the sample map is not there or does not read");
    for (auto _ : state) benchmark::DoNotOptimize(statisticsText(*scenario));
    state.counters["tiles"] = double(scenario->TILES().Count());
}
BENCHMARK(BM_MapStatistics)->Unit(benchmark::kMicrosecond);

void BM_MapStatsCommand(benchmark::State& state) {
    const fs::path path = largestMap();
    // Each iteration reads and parses the file again, as the command does on every run.
    for (auto _ : state) {
        const auto scenario = readScenario(readAll(path));
        if (!scenario) return state.SkipWithError("the sample map is not there or does not read");
        benchmark::DoNotOptimize(statisticsText(*scenario));
    }
    // Bytes processed counts the file's size on disk once for each iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}
BENCHMARK(BM_MapStatsCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Read and write throughput of a save's sections from the units on (units, cities, replay, ...), over
// the sample saves' own bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "savegame/save_rest.h"
#include "scenario/scenario_files.h"

namespace {

namespace fs = std::filesystem;

// VORN_TESTDATA wins when it is set and non-empty; otherwise the build's default folder is used.
fs::path testdata() {
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) return env;
    return VORN_TESTDATA_DEFAULT;
}

// A file that cannot be opened reads as an empty vector, which Sample then treats as not read.
std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A sample save loaded once, and the bytes of its sections from the units on.
struct Sample {
    vorn::SilentDiagnostics quiet;
    // Each object below takes a pointer to the one above it, so they are made in this order. As
    // members they are destroyed in reverse, save first, and quiet outlives them all.
    std::unique_ptr<vorn::FixedInstallPaths> paths;
    std::unique_ptr<vorn::ScenarioFiles> files;
    std::unique_ptr<vorn::CachedDefaultRules> rules;
    std::unique_ptr<vorn::SaveFile> save;
    std::vector<uint8_t> rest;

    explicit Sample(const char* relative) {
        paths = std::make_unique<vorn::FixedInstallPaths>(testdata() / "rules");
        files = std::make_unique<vorn::ScenarioFiles>(quiet, paths.get());
        rules = std::make_unique<vorn::CachedDefaultRules>(*files, paths.get());
        save = std::make_unique<vorn::SaveFile>(quiet, rules.get());
        vorn::StreamBuffer s;
        s.setBuffer(readAll(testdata() / relative));
        // On a missing file or a failed deserialize, rest stays empty, and both benchmarks check
        // for that before timing.
        if (s.Length() == 0 || !save->deserialize(s)) return;
        // The save wrote them back byte for byte: these are the file's own bytes.
        rest = save->Rest().bytes(*save);
    }
};

// Each iteration reads the section bytes into a fresh SaveRest against the loaded save, and
// throughput counts those bytes once per iteration.
void BM_ReadRest(benchmark::State& state, const char* relative) {
    Sample sample(relative);
    if (sample.rest.empty()) {
        state.SkipWithError("sample save not found or not read");
        return;
    }
    for (auto _ : state) {
        vorn::SaveRest rest;
        if (!rest.read(sample.rest, *sample.save)) state.SkipWithError("the sections do not read");
        benchmark::DoNotOptimize(rest.Units.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.rest.size()));
}

void BM_WriteRest(benchmark::State& state, const char* relative) {
    Sample sample(relative);
    if (sample.rest.empty()) {
        state.SkipWithError("sample save not found or not read");
        return;
    }
    // The sections are read once before the loop, so only bytes() is timed; throughput uses the
    // input size, not out.size().
    vorn::SaveRest rest;
    if (!rest.read(sample.rest, *sample.save)) {
        state.SkipWithError("the sections do not read");
        return;
    }
    for (auto _ : state) {
        const std::vector<uint8_t> out = rest.bytes(*sample.save);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.rest.size()));
}

// BENCHMARK_CAPTURE passes the relative path as the extra argument and names each run after its
// second argument, such as BM_ReadRest/COTM162.
BENCHMARK_CAPTURE(BM_ReadRest, COTM162, "expanded/COTM162.SAV")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadRest, unc_test, "saves/unc-test.sav")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteRest, COTM162, "expanded/COTM162.SAV")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteRest, unc_test, "saves/unc-test.sav")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

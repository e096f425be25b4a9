// The civilopedia is read whenever the copy tool or the civilopedia editor touches an article and
// written back after every change. Figures are bytes of the file per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gametext/pedia_text.h"

namespace {

using vorn::gametext::PediaText;

std::string civilopedia() {
    const char* env = std::getenv("VORN_TESTDATA");
    const std::filesystem::path root = env && *env ? env : VORN_TESTDATA_DEFAULT;
    std::ifstream in(root / "mods/jamesmod/Text/Civilopedia.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void BM_PediaRead(benchmark::State& state) {
    const std::string bytes = civilopedia();
    if (bytes.empty()) return state.SkipWithError("missing mods/jamesmod/Text/Civilopedia.txt");
    for (auto _ : state) {
        PediaText t = PediaText::parse(bytes);
        benchmark::DoNotOptimize(t.entries().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_PediaWrite(benchmark::State& state) {
    const PediaText t = PediaText::parse(civilopedia());
    if (t.lines().empty()) return state.SkipWithError("missing mods/jamesmod/Text/Civilopedia.txt");
    int64_t size = 0;
    for (auto _ : state) {
        const std::string out = t.bytes();
        size = int64_t(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// What the copy tool does for one building: read, copy the article pair, write.
void BM_PediaCopyArticle(benchmark::State& state) {
    const std::string bytes = civilopedia();
    if (bytes.empty()) return state.SkipWithError("missing mods/jamesmod/Text/Civilopedia.txt");
    for (auto _ : state) {
        PediaText t = PediaText::parse(bytes);
        t.copyArticle("BLDG_Pyramids", "BLDG_Ziggurat");
        const std::string out = t.bytes();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(BM_PediaRead);
BENCHMARK(BM_PediaWrite);
BENCHMARK(BM_PediaCopyArticle);

}  // namespace

BENCHMARK_MAIN();

// The civilopedia editor's model over the mod folder's Civilopedia.txt and PediaIcons.txt: both read
// into articles and picture entries, and both written back, as opening and saving in the editor do.
// Figures are bytes of the two files per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ops/pedia/pedia_book.h"

namespace {

using vorn::gametext::PediaText;
using vorn::pedia::PediaBook;

std::string modFile(const char* name) {
    const char* env = std::getenv("VORN_TESTDATA");
    const std::filesystem::path root = env && *env ? env : VORN_TESTDATA_DEFAULT;
    std::ifstream in(root / "mods/jamesmod/Text" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void BM_PediaEditorLoadAndWrite(benchmark::State& state) {
    const std::string text = modFile("Civilopedia.txt");
    const std::string icons = modFile("PediaIcons.txt");
    if (text.empty() || icons.empty()) return state.SkipWithError("missing mods/jamesmod/Text");
    for (auto _ : state) {
        const PediaBook book(PediaText::parse(text), PediaText::parse(icons), {});
        const std::string a = book.civilopedia().bytes();
        const std::string b = book.icons().bytes();
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() + icons.size()));
}
BENCHMARK(BM_PediaEditorLoadAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

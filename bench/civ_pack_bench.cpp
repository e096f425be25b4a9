// A civilization pack of many art files, up to near the cap on parts: Korea of the sample mod with one
// unit art folder of N small files. Read from its bytes alone, and read then taken into another
// scenario with an empty game folder (the edit made in memory, nothing written).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ops/copy/civ_pack.h"
#include "scenario/bic2.h"
#include "scenario/scenario_fields.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn::copytool;

fs::path testdata() {
    fs::path dir = VORN_TESTDATA_DEFAULT;
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) dir = env;
    return dir;
}

std::unique_ptr<CopyDocument> openScenario(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    vorn::SilentDiagnostics quiet;
    vorn::StreamBuffer s;
    s.setBuffer(bytes);
    auto model = std::make_unique<vorn::BIC2>();
    if (bytes.empty() || !model->deserialize(s, quiet)) return nullptr;
    return std::make_unique<CopyDocument>(std::move(model), p);
}

// The pack's bytes, empty when the sample files are not there.
std::vector<uint8_t> packOfManyFiles(int files) {
    const auto source = openScenario(testdata() / "expanded" / "James's Mod.biq");
    if (!source) return {};
    const auto korea = vorn::findScenarioRecord(source->model(), vorn::SectionId::RACE, "Korea");
    CivPack pack = exportCivPack(source->model(), korea.value_or(0), {}).pack;
    pack.entries.push_back({1, "ANIMNAME_PRTO_Geobukseon", {"Many"}});
    const std::string bytes(1024, 'x');
    for (int i = 0; i < files; ++i)
        pack.files.push_back({"Art\\Units\\Many\\frame" + std::to_string(i) + ".pcx", bytes});
    return encodeCivPack(pack);
}

void BM_ReadCivPack(benchmark::State& state) {
    const std::vector<uint8_t> bytes = packOfManyFiles(int(state.range(0)));
    if (bytes.empty()) return state.SkipWithError("sample files not found: set VORN_TESTDATA");
    for (auto _ : state) benchmark::DoNotOptimize(decodeCivPack(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadCivPack)->Arg(100)->Arg(1000)->Arg(9000)->Unit(benchmark::kMillisecond);

void BM_ImportCivPack(benchmark::State& state) {
    const std::vector<uint8_t> bytes = packOfManyFiles(int(state.range(0)));
    if (bytes.empty()) return state.SkipWithError("sample files not found: set VORN_TESTDATA");
    const fs::path game =
        fs::temp_directory_path() / ("vorn-bench-civpack-" + std::to_string(std::random_device{}()));
    fs::create_directories(game / "Text");
    for (const char* f : {"Civilopedia.txt", "PediaIcons.txt"})
        std::ofstream(game / "Text" / f) << "#EOF\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = openScenario(testdata() / "expanded" / "5 Mesoamerica.biq");
        GameTree tree;
        tree.roots = scenarioRoots(doc->model(), doc->path(), GameFolders::single(game));
        state.ResumeTiming();
        benchmark::DoNotOptimize(importCivPack(*doc, decodeCivPack(bytes), tree));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::error_code ec;
    fs::remove_all(game, ec);
}
BENCHMARK(BM_ImportCivPack)->Arg(100)->Arg(1000)->Arg(9000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

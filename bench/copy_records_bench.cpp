// A unit copy of the copy tool on the sample mod (a temporary copy of it): the Engineer copied under a
// new name and civilopedia key, with its civilopedia and PediaIcons entries and its art folder. Once
// in memory only (the scenario read, the copy made: the texts are read and parsed, nothing written),
// once with the save that writes the scenario and every changed file with its backup.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scenario/bic2.h"
#include "scenario/scenario_fields.h"
#include "ops/copy/copy_operations.h"

namespace {

namespace fs = std::filesystem;
using vorn::copytool::CopyDocument;

fs::path testdata() {
    fs::path dir = VORN_TESTDATA_DEFAULT;
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) dir = env;
    return dir;
}

std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A private copy of the mod folder for the run, and the scenario's bytes.
struct Setup {
    fs::path root = fs::temp_directory_path() / ("vorn-bench-copy-" + std::to_string(std::random_device{}()));
    fs::path game = root / "game";
    std::vector<uint8_t> scenario;
    bool ok = false;

    Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(root, ec);
        fs::copy(testdata() / "mods" / "jamesmod", game, fs::copy_options::recursive, ec);
        scenario = readAll(testdata() / "expanded" / "James's Mod.biq");
        ok = !ec && !scenario.empty();
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The mod's files as they came.
    void reset() const {
        std::error_code ec;
        fs::remove_all(game, ec);
        fs::copy(testdata() / "mods" / "jamesmod", game, fs::copy_options::recursive, ec);
    }
    std::unique_ptr<CopyDocument> open() const {
        vorn::SilentDiagnostics quiet;
        vorn::StreamBuffer s;
        s.setBuffer(scenario);
        auto model = std::make_unique<vorn::BIC2>();
        if (!model->deserialize(s, quiet)) return nullptr;
        return std::make_unique<CopyDocument>(std::move(model), root / "James's Mod.biq");
    }
};

void copyEngineer(benchmark::State& state, bool save) {
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("sample mod not found: set VORN_TESTDATA");
        return;
    }
    for (auto _ : state) {
        auto doc = setup.open();
        if (!doc) {
            state.SkipWithError("the scenario does not read");
            return;
        }
        vorn::copytool::GameTree tree{
            vorn::copytool::scenarioRoots(doc->model(), doc->path(), vorn::copytool::GameFolders::single(setup.game)),
            "2026-12-13 12:00:00"};
        const auto engineer = vorn::findScenarioRecord(doc->model(), vorn::SectionId::PRTO, "Engineer");
        const auto outcome = doc->copy({vorn::SectionId::PRTO, engineer.value_or(0), 1, "Sapper", "PRTO_Sapper"}, tree);
        benchmark::DoNotOptimize(outcome.changedFiles.size());
        if (save && !doc->save(setup.root / "out.biq")) {
            state.SkipWithError(doc->lastError().c_str());
            return;
        }
        state.PauseTiming();
        doc.reset();
        if (save) setup.reset();
        state.ResumeTiming();
    }
}

void BM_UnitCopyInMemory(benchmark::State& state) { copyEngineer(state, false); }
void BM_UnitCopyAndSave(benchmark::State& state) { copyEngineer(state, true); }

BENCHMARK(BM_UnitCopyInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnitCopyAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The saved-game editor on the larger sample save (the expanded copy of COTM162.SAV, 724 units):
// opening it and building the rows of the units page, and one batch change over all its units (the
// command with the copies its undo keeps). The default rules are read once, outside the timed loops.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/install_paths.h"
#include "edit/save_document.h"
#include "savegame/default_rules.h"
#include "scenario/scenario_files.h"
#include "ops/saveedit/unit_filter.h"

namespace {

namespace fs = std::filesystem;

fs::path testdata() {
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) return env;
    return VORN_TESTDATA_DEFAULT;
}

const fs::path& largerSave() {
    static const fs::path p = testdata() / "expanded" / "COTM162.SAV";
    return p;
}

struct Rules {
    vorn::SilentDiagnostics quiet;
    vorn::FixedInstallPaths paths{testdata() / "rules"};
    vorn::ScenarioFiles files{quiet, &paths};
    vorn::CachedDefaultRules rules{files, &paths};
};

Rules& sharedRules() {
    static Rules r;
    return r;
}

std::unique_ptr<vorn::edit::SaveDocument> open(benchmark::State& state) {
    std::string error;
    auto doc = vorn::edit::SaveDocument::open(largerSave(), sharedRules().quiet, &sharedRules().rules,
                                              nullptr, error);
    if (!doc) state.SkipWithError((largerSave().string() + ": " + error).c_str());
    return doc;
}

void BM_OpenAndFillUnitsPage(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) {
        auto doc = open(state);
        if (!doc) return;
        const std::vector<vorn::saveeditor::UnitRow> list = vorn::saveeditor::unitListRows(doc->model());
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["units"] = double(rows);
}
BENCHMARK(BM_OpenAndFillUnitsPage)->Unit(benchmark::kMillisecond);

void BM_BatchChangeOfEveryUnit(benchmark::State& state) {
    auto doc = open(state);
    if (!doc) return;
    vorn::saveeditor::BatchChange change;
    change.Damage = 1;
    change.flagsSet = 1 << 3;
    int32_t changed = 0;
    for (auto _ : state) {
        changed = vorn::saveeditor::batchChange(*doc, {}, change);
        state.PauseTiming();
        doc->undo();
        state.ResumeTiming();
    }
    state.counters["units"] = double(changed);
}
BENCHMARK(BM_BatchChangeOfEveryUnit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

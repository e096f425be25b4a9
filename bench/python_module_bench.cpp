// Opening COTM162.SAV (compressed, 724 units) as the Python module does and reading every field of
// every unit in a plain loop: the figure bench/python_open_units.py is measured against.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/documents.h"
#include "edit/save_document.h"

namespace {

namespace fs = std::filesystem;

fs::path testdata() {
    fs::path dir = VORN_TESTDATA_DEFAULT;
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) dir = env;
    return dir;
}

void BM_OpenSaveAndReadEveryUnitField(benchmark::State& state) {
    const fs::path save = testdata() / "saves" / "COTM162.SAV";
    const std::string rules = (testdata() / "rules").string();
    int64_t fields = 0;
    for (auto _ : state) {
        std::string error;
        auto opened = vorn::cli::openDocument(save, rules, error);
        if (!opened || !opened->isSave()) return state.SkipWithError("COTM162.SAV is not there or does not read");
        vorn::SaveFile& model = opened->save->model();
        const int32_t units = *opened->save->recordCount("UNIT");
        int64_t sum = 0;
        fields = 0;
        for (int32_t i = 0; i < units; ++i) {
            std::vector<vorn::Field> all = vorn::edit::saveRecordFields(model, {"UNIT", i});
            for (const vorn::Field* f : vorn::leafFields(all)) {
                // What the module hands Python: a number, or the text or bytes of the field.
                if (f->kind == vorn::FieldKind::Number)
                    sum += f->integer();
                else
                    sum += int64_t(f->text().size());
                ++fields;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["fields"] = double(fields);
}
BENCHMARK(BM_OpenSaveAndReadEveryUnitField)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The saved-game editor's window on the compressed COTM162.SAV (724 units): the save expanded, read and
// every list of the units page filled, as a user waits for it after choosing the file. The window exists
// already (a user opens it before the file); the default rules come from the test data's rules
// folder as the game folder. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/shared_images.h"
#include "app/widgets/tool_context.h"
#include "core/diagnostics.h"
#include "edit/save_document.h"
#include "tools/saveeditor/save_editor_window.h"

namespace {

using namespace vorn;

struct Program {
    Program() {
        const char* env = std::getenv("VORN_TESTDATA");
        const std::filesystem::path root = env && *env ? env : VORN_TESTDATA_DEFAULT;
        file = QString::fromStdString((root / "saves" / "COTM162.SAV").string());
        language.LoadConstantFile(QStringLiteral(VORN_LANG_DIR) + "/VORN.TXT");
        const QString game = QString::fromStdString((root / "rules").string());
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"}) registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, key, game);
    }
    QString file;
    QTemporaryDir dir;
    LanguageTable language{nullptr, dir.path()};
    Settings settings;
    Registry registry{RegistryLocation{dir.filePath("cfg")}};
    SilentDiagnostics diag;
    SharedImages images;
    DocumentSlot scenario, save;
    ToolContext context{language, settings, registry, diag, images, scenario, save, {}, {}};
};

// The file opened in the window that is up already.
void BM_SaveEditorOpenUntilTheUnitsAreListed(benchmark::State& state) {
    Program p;
    saveeditor::SaveEditorWindow w(p.context);
    w.resize(1100, 800);
    w.show();
    QCoreApplication::processEvents();
    int units = 0;
    for (auto _ : state) {
        if (!w.loadSave(p.file)) return state.SkipWithError("COTM162.SAV did not open");
        QCoreApplication::processEvents();
        units = w.findChild<QListWidget*>("lstUNITS")->count();
        state.PauseTiming();
        p.save.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["units"] = units;
}
BENCHMARK(BM_SaveEditorOpenUntilTheUnitsAreListed)->Unit(benchmark::kMillisecond);

// The window started on the file, as "/sge FILE" does: built, shown and the file opened in it.
void BM_SaveEditorStartedOnTheFile(benchmark::State& state) {
    Program p;
    int units = 0;
    for (auto _ : state) {
        saveeditor::SaveEditorWindow w(p.context);
        w.resize(1100, 800);
        w.show();
        if (!w.loadSave(p.file)) return state.SkipWithError("COTM162.SAV did not open");
        QCoreApplication::processEvents();
        units = w.findChild<QListWidget*>("lstUNITS")->count();
        state.PauseTiming();
        p.save.clear();
        state.ResumeTiming();
    }
    state.counters["units"] = units;
}
BENCHMARK(BM_SaveEditorStartedOnTheFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

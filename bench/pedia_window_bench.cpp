// The civilopedia editor's window opened on the mod folder's two files, as the game folder: read,
// the article list filled and the first article shown. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/shared_images.h"
#include "app/widgets/tool_context.h"
#include "core/diagnostics.h"
#include "tools/pedia/pedia_window.h"

namespace {

using namespace vorn;

// Each iteration builds, shows and, at the end of the loop body, destroys a window, all inside the
// timing; the setup before the loop is shared by every iteration.
void BM_PediaWindowOpen(benchmark::State& state) {
    const char* env = std::getenv("VORN_TESTDATA");
    const std::filesystem::path root = env && *env ? env : VORN_TESTDATA_DEFAULT;
    const QString game = QString::fromStdString((root / "mods/jamesmod").string());
    // The temporary directory holds the language table's files and the registry's cfg store, and
    // it is removed when the function returns.
    QTemporaryDir dir;
    LanguageTable language(nullptr, dir.path());
    language.LoadConstantFile(QStringLiteral(VORN_LANG_DIR) + "/VORN.TXT");
    Settings settings;
    Registry registry{RegistryLocation{dir.filePath("cfg")}};
    // All three install keys point at the mod folder, so it is taken as the game folder whichever
    // key is read.
    for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
        registry.RegWriteValue(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrel\\VORN"), key, game);
    SilentDiagnostics diag;
    SharedImages images;
    DocumentSlot scenario, save;
    ToolContext context{language, settings, registry, diag, images, scenario, save, {}, {}};
    for (auto _ : state) {
        pedia::PediaWindow w(context);
        w.resize(1024, 768);
        w.show();
        // Running the queued events lets the window fill the article list and show the first
        // article before the check below.
        QCoreApplication::processEvents();
        // A null document means the files did not open, and the benchmark stops with an error.
        if (!w.pediaDocument()) return state.SkipWithError("the mod folder's civilopedia did not open");
        benchmark::DoNotOptimize(w.currentKey().size());
    }
}
BENCHMARK(BM_PediaWindowOpen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when the environment names none, so a platform chosen by
    // the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

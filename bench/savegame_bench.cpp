// Load and write throughput of whole saved games over the sample saves' decompressed bytes (the
// decompression itself is not counted), and the memory a load takes. The default rules come from the
// sample rules folder and are read once, outside the timed loops, as the rules cache does in a run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/binary_file.h"
#include "core/format_error.h"
#include "core/install_paths.h"
#include "savegame/default_rules.h"
#include "savegame/save_file.h"
#include "scenario/scenario_files.h"

// Heap bytes in use and their peak, for the memory of one load.
namespace {
std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_peak{0};

void* counted(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const int64_t now = g_inUse.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void uncounted(void* p) {
    if (!p) return;
    g_inUse.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) {
    return counted(n);
}
void* operator new[](size_t n) {
    return counted(n);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}

namespace {

namespace fs = std::filesystem;

fs::path testdata() {
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) return env;
    return VORN_TESTDATA_DEFAULT;
}

std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The two sample saves as plain bytes: the uncompressed one and the expanded copy of the other.
const char* const kSaves[] = {"saves/unc-test.sav", "expanded/COTM162.SAV"};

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

bool load(vorn::SaveFile& save, vorn::StreamBuffer& s) {
    try {
        return save.deserialize(s);
    } catch (const vorn::FormatError&) {
        return false;
    }
}

void BM_LoadFromMemory(benchmark::State& state, fs::path path) {
    const std::vector<uint8_t> bytes = readAll(path);
    Rules& r = sharedRules();
    for (auto _ : state) {
        vorn::StreamBuffer s;
        s.setBuffer(bytes);
        vorn::SaveFile save(r.quiet, &r.rules);
        if (!load(save, s)) {
            state.SkipWithError(("does not read: " + save.lastError).c_str());
            break;
        }
        benchmark::DoNotOptimize(save.Game().TurnID);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The loader's way: the stream reads from the open file.
void BM_LoadFromFile(benchmark::State& state, fs::path path) {
    const int64_t size = int64_t(fs::file_size(path));
    Rules& r = sharedRules();
    for (auto _ : state) {
        vorn::BinaryFile f(path, vorn::BinaryFile::Mode::Read);
        vorn::StreamBuffer s;
        s.attachFile(&f);
        vorn::SaveFile save(r.quiet, &r.rules);
        if (!load(save, s)) {
            state.SkipWithError(("does not read: " + save.lastError).c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_Write(benchmark::State& state, fs::path path) {
    const std::vector<uint8_t> bytes = readAll(path);
    Rules& r = sharedRules();
    vorn::StreamBuffer in;
    in.setBuffer(bytes);
    vorn::SaveFile save(r.quiet, &r.rules);
    if (!load(save, in)) {
        state.SkipWithError("does not read");
        return;
    }
    for (auto _ : state) {
        vorn::StreamBuffer out;
        save.serialize(out);
        benchmark::DoNotOptimize(out.Length());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Heap taken at the peak of one load (the save's bytes in memory not counted) and what the loaded
// model keeps, against the save's size; the process's peak resident size as the system sees it.
void BM_PeakMemory(benchmark::State& state, fs::path path) {
    const std::vector<uint8_t> bytes = readAll(path);
    Rules& r = sharedRules();
    r.rules.defaultRules(vorn::Edition::Conquests);  // the cache is filled before measuring
    int64_t peak = 0, kept = 0;
    for (auto _ : state) {
        vorn::StreamBuffer s;
        s.setBuffer(bytes);
        const int64_t before = g_inUse.load();
        g_peak.store(before);
        auto save = std::make_unique<vorn::SaveFile>(r.quiet, &r.rules);
        if (!load(*save, s)) {
            state.SkipWithError("does not read");
            break;
        }
        peak = g_peak.load() - before;
        kept = g_inUse.load() - before;
        benchmark::DoNotOptimize(save.get());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["save_MB"] = double(bytes.size()) / 1e6;
    state.counters["load_peak_heap_MB"] = double(peak) / 1e6;
    state.counters["model_heap_MB"] = double(kept) / 1e6;
    state.counters["process_peak_rss_MB"] = double(usage.ru_maxrss) / 1e3;
}

int registerAll() {
    for (const char* rel : kSaves) {
        const fs::path p = testdata() / rel;
        if (!fs::exists(p)) continue;
        const std::string name = p.filename().string();
        benchmark::RegisterBenchmark(("peak_memory/" + name).c_str(), BM_PeakMemory, p)->Iterations(1);
        benchmark::RegisterBenchmark(("load_memory/" + name).c_str(), BM_LoadFromMemory, p);
        benchmark::RegisterBenchmark(("load_file/" + name).c_str(), BM_LoadFromFile, p);
        benchmark::RegisterBenchmark(("write/" + name).c_str(), BM_Write, p);
    }
    return 0;
}
const int registered = registerAll();

}  // namespace

BENCHMARK_MAIN();

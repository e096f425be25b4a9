// Load and write throughput of the scenario container over the sample game files (decompressed bytes),
// and the peak memory of loading the largest of them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/binary_file.h"
#include "core/format_error.h"
#include "scenario/bic2.h"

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

bool isPlainScenario(const std::vector<uint8_t>& b) {
    return b.size() >= 4 && b[0] == 'B' && b[1] == 'I' && b[2] == 'C';
}

// Uncompressed scenario files: the originals that are plain, and the expanded copies.
std::vector<fs::path> sampleFiles() {
    std::vector<fs::path> out;
    for (const char* dir : {"scenarios", "expanded", "rules"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(testdata() / dir, ec)) {
            auto ext = e.path().extension().string();
            if (ext != ".biq" && ext != ".bic" && ext != ".bix") continue;
            if (isPlainScenario(readAll(e.path()))) out.push_back(e.path());
        }
    }
    return out;
}

// Reads a whole scenario; false (the benchmark skipped) when this build cannot.
bool readScenario(benchmark::State& state, vorn::StreamBuffer& s, vorn::BIC2& scenario) {
    vorn::SilentDiagnostics quiet;
    bool ok = false;
    try {
        ok = scenario.deserialize(s, quiet);
    } catch (const vorn::FormatError&) {
    }
    if (!ok) state.SkipWithError("file does not read completely in this build");
    return ok;
}

void BM_LoadFromMemory(benchmark::State& state, fs::path path) {
    std::vector<uint8_t> bytes = readAll(path);
    for (auto _ : state) {
        vorn::StreamBuffer s;
        s.setBuffer(bytes);
        vorn::BIC2 scenario;
        if (!readScenario(state, s, scenario)) break;
        benchmark::DoNotOptimize(scenario.Sections());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_LoadFromFile(benchmark::State& state, fs::path path) {
    int64_t size = int64_t(fs::file_size(path));
    for (auto _ : state) {
        vorn::BinaryFile f(path, vorn::BinaryFile::Mode::Read);
        vorn::StreamBuffer s;
        s.attachFile(&f);
        vorn::BIC2 scenario;
        if (!readScenario(state, s, scenario)) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_Write(benchmark::State& state, fs::path path) {
    std::vector<uint8_t> bytes = readAll(path);
    vorn::SilentDiagnostics quiet;
    vorn::StreamBuffer in;
    in.setBuffer(bytes);
    vorn::BIC2 scenario;
    if (!readScenario(state, in, scenario)) return;
    for (auto _ : state) {
        vorn::StreamBuffer out;
        scenario.serialize(out, quiet);
        benchmark::DoNotOptimize(out.Length());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Resident memory in kB from /proc/self/status ("VmRSS", "VmHWM"); -1 where it cannot be read.
int64_t statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::strtoll(line.c_str() + key.size() + 1, nullptr, 10);
    return -1;
}

// Starts a new peak of resident memory for this process; false where the system cannot.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// Peak resident memory while loading the largest file, against its size. The peak of the process is
// started anew first, so the benchmarks that ran before do not count; `load_MB` is what the load
// added to the memory that was resident before it.
void BM_PeakMemoryOfLargest(benchmark::State& state) {
    fs::path largest;
    uintmax_t best = 0;
    for (const fs::path& p : sampleFiles())
        if (fs::file_size(p) > best) best = fs::file_size(p), largest = p;
    if (largest.empty()) {
        state.SkipWithError("no sample files");
        return;
    }
    std::vector<uint8_t> bytes = readAll(largest);
    vorn::SilentDiagnostics quiet;
    const bool fresh = resetPeak();
    const int64_t before = statusKb("VmRSS");
    for (auto _ : state) {
        vorn::StreamBuffer s;
        s.setBuffer(bytes);
        auto scenario = std::make_unique<vorn::BIC2>();
        try {
            scenario->deserialize(s, quiet);
        } catch (const vorn::FormatError&) {
        }
        benchmark::DoNotOptimize(scenario.get());
    }
    int64_t peak = fresh ? statusKb("VmHWM") : -1;
    if (peak < 0) {
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        peak = after.ru_maxrss;  // the whole run's peak: an upper bound
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_rss_MB"] = double(peak) / 1e3;
    if (fresh && before >= 0) state.counters["load_MB"] = double(peak - before) / 1e3;
    state.SetLabel(largest.filename().string());
}

// A damaged file whose TECH section holds records as short as map tiles (its TILE tag damaged into
// TECH): read and written back, as info and edit do. The time per record must not grow with their
// number.
void BM_ShortRecords(benchmark::State& state) {
    const auto count = int32_t(state.range(0));
    vorn::SilentDiagnostics quiet;
    std::vector<uint8_t> bytes;
    {
        vorn::BIC2 source;
        source.header.setStringValue("BICX");
        vorn::BIC_VersionStructure v;
        v.MajorVersion = 12;
        v.MinorVersion = 8;
        source.Version().Add(v);
        vorn::BIC_TechnologyStructure tile;
        tile.truncatedAt = 32;
        tile.surplus.assign(13, 0);
        for (int32_t i = 0; i < count; ++i) source.TECHS().Add(tile);
        vorn::StreamBuffer s;
        source.serialize(s, quiet);
        bytes = s.takeBuffer();
    }
    for (auto _ : state) {
        vorn::StreamBuffer in;
        in.setBuffer(bytes);
        vorn::BIC2 scenario;
        if (!readScenario(state, in, scenario)) return;
        vorn::StreamBuffer out;
        scenario.serialize(out, quiet);
        benchmark::DoNotOptimize(out.Length());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

int registerAll() {
    benchmark::RegisterBenchmark("short_records", BM_ShortRecords)
        ->Arg(20000)
        ->Arg(60000)
        ->Unit(benchmark::kMillisecond);
    for (const fs::path& p : sampleFiles()) {
        std::string name = p.parent_path().filename().string() + "/" + p.filename().string();
        benchmark::RegisterBenchmark(("load_memory/" + name).c_str(), BM_LoadFromMemory, p);
        benchmark::RegisterBenchmark(("load_file/" + name).c_str(), BM_LoadFromFile, p);
        benchmark::RegisterBenchmark(("write/" + name).c_str(), BM_Write, p);
    }
    benchmark::RegisterBenchmark("peak_memory_largest", BM_PeakMemoryOfLargest)->Iterations(1);
    return 0;
}
const int registered = registerAll();

}  // namespace

BENCHMARK_MAIN();

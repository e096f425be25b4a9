// Decompression runs on every load of a compressed save or scenario, PCX decoding on every tool
// start that shows the game's art. Figures are bytes of output per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/vorn/explode.h"
#include "core/vorn/file_io.h"
#include "core/vorn/pcx.h"

namespace {

using namespace vorn::companion;

// The VORN_TESTDATA environment variable, when set and not empty, takes precedence over the folder
// fixed at build time, so the same binary can run against another copy of the sample files.
std::filesystem::path testdata() {
    if (const char* env = std::getenv("VORN_TESTDATA"); env && *env) return env;
    return VORN_TESTDATA_DEFAULT;
}

std::vector<uint8_t> load(const std::string& relative) {
    std::vector<uint8_t> bytes;
    // A file that cannot be read comes back as an empty vector, which each benchmark below treats
    // as a missing file.
    if (!readWholeFile(testdata() / relative, bytes)) return {};
    return bytes;
}

void BM_Explode(benchmark::State& state, const std::string& relative) {
    const auto in = load(relative);
    if (in.empty()) {
        state.SkipWithError(("missing " + relative).c_str());
        return;
    }
    // The output vector is declared outside the timed loop and passed to every call; the
    // throughput below uses its size after the last iteration.
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (explode(in, out) != DecompressResult::Ok) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts decompressed bytes, not the compressed input; ratio is output over input,
    // so 1 MB expanded from 250 kB reads 4.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["ratio"] = double(out.size()) / double(in.size());
}

void BM_PcxDecode(benchmark::State& state, const std::string& relative) {
    const auto in = load(relative);
    if (in.empty()) {
        state.SkipWithError(("missing " + relative).c_str());
        return;
    }
    PcxImage img;
    for (auto _ : state) {
        if (PcxImage::decode(in, img) != PcxResult::Ok) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(img.pixels().data());
    }
    // Counts the decoded pixel bytes of one image per iteration, not the size of the PCX file.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.pixels().size()));
}

void BM_PcxEncode(benchmark::State& state, const std::string& relative) {
    PcxImage img;
    // Decoding happens once, outside the timed loop; a missing file loads as an empty vector,
    // fails to decode here and skips the benchmark.
    if (PcxImage::decode(load(relative), img) != PcxResult::Ok) {
        state.SkipWithError(("cannot read " + relative).c_str());
        return;
    }
    for (auto _ : state) {
        auto bytes = img.encode();
        benchmark::DoNotOptimize(bytes.data());
    }
    // Counts the image's pixel bytes rather than the encoded size, so the encode and decode
    // figures for buildings_large can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.pixels().size()));
}

BENCHMARK_CAPTURE(BM_Explode, mesoamerica_biq, std::string("scenarios/5 Mesoamerica.biq"));
BENCHMARK_CAPTURE(BM_Explode, jamesmod_biq, std::string("scenarios/James's Mod.biq"));
BENCHMARK_CAPTURE(BM_Explode, tet_bix,
                  std::string("scenarios/TETurkhan Test of Time (World Map & Cities).bix"));
BENCHMARK_CAPTURE(BM_Explode, cotm162_sav, std::string("saves/COTM162.SAV"));

BENCHMARK_CAPTURE(BM_PcxDecode, units_32, std::string("mods/jamesmod/Art/Units/units_32.pcx"));
BENCHMARK_CAPTURE(BM_PcxDecode, buildings_large,
                  std::string("mods/jamesmod/Art/City Screen/buildings-large.pcx"));
BENCHMARK_CAPTURE(BM_PcxDecode, science_ancient,
                  std::string("mods/jamesmod/Art/Advisors/science_ancient.pcx"));
BENCHMARK_CAPTURE(BM_PcxEncode, buildings_large,
                  std::string("mods/jamesmod/Art/City Screen/buildings-large.pcx"));

}  // namespace

BENCHMARK_MAIN();

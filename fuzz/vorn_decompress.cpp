// Implode streams from memory: any input decodes or is refused, within bounds and the output limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/vorn/explode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::companion;
    const ExplodeOptions options{.maxOutput = size_t(64) << 20};
    std::vector<uint8_t> out;
    const DecompressResult r = explode({data, size}, out, options);
    if (r != DecompressResult::Ok && !out.empty()) std::abort();
    if (out.size() > options.maxOutput) std::abort();
    return 0;
}

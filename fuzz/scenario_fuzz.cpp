// Scenario parsing from memory. A file that reads must write back to bytes that read again to the
// same bytes (what one write produced, the next write reproduces).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/format_error.h"
#include "scenario/bic2.h"

namespace {
bool parse(const std::vector<uint8_t>& bytes, vorn::BIC2& scenario) {
    vorn::SilentDiagnostics quiet;
    vorn::StreamBuffer s;
    s.setBuffer(bytes);
    try {
        return scenario.deserialize(s, quiet);
    } catch (const vorn::FormatError&) {
        return false;
    }
}

std::vector<uint8_t> write(const vorn::BIC2& scenario) {
    vorn::SilentDiagnostics quiet;
    vorn::StreamBuffer s;
    scenario.serialize(s, quiet);
    return s.takeBuffer();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    vorn::BIC2 first;
    if (!parse(input, first)) return 0;
    std::vector<uint8_t> once = write(first);
    vorn::BIC2 second;
    if (!parse(once, second)) std::abort();
    if (write(second) != once) std::abort();
    return 0;
}

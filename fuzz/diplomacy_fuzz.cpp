// Diplomacy data files from memory. Whatever the bytes, the reader refuses them or gives data that
// the writer turns into a file reading back as the same data, and that file is written again byte
// for byte.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/popup_numbers.h"
#include "ops/diplomacy/cdd_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::diplomacy;
    vorn::SilentDiagnostics quiet;
    DiplomacyData first;
    CddError error;
    if (!readCdd(std::span<const uint8_t>(data, size), first, error, quiet)) {
        if (error.popup != vorn::popup::kNotDiplomacyFile && error.popup != vorn::popup::kDiplomacyVersion)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = writeCdd(first);
    DiplomacyData second;
    if (!readCdd(written, second, error, quiet)) std::abort();
    // Negative item counts read as no items; otherwise nothing changes.
    if (!(second == first)) std::abort();
    if (writeCdd(second) != written) std::abort();
    return 0;
}

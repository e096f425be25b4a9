// Civilization packs from memory, sealed with their checksum. Whatever the bytes, the reader refuses
// them with its own error or gives a pack that is written and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ops/copy/civ_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::copytool;
    std::vector<uint8_t> bytes(data, data + size);
    const uint32_t crc = civPackChecksum(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(crc >> (8 * i)));
    CivPack pack;
    try {
        pack = decodeCivPack(bytes);
    } catch (const CivPackError&) {
        return 0;
    }
    const std::vector<uint8_t> written = encodeCivPack(pack);
    if (encodeCivPack(decodeCivPack(written)) != written) std::abort();
    return 0;
}

#pragma once

// Civilization packs as a hand-made or damaged file may hold them: parts the writer never writes,
// appended to a sound pack's bytes and sealed with a new checksum.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ops/copy/civ_pack.h"

namespace vorn::test {

// A number of the layout (32-bit little-endian) and a string (its length, then its bytes).
inline std::string packNumber(uint32_t n) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += char(uint8_t(n >> (8 * i)));
    return out;
}
inline std::string packString(std::string_view s) {
    return packNumber(uint32_t(s.size())) + std::string(s);
}

// A FILE part's content.
inline std::string packFilePart(std::string_view path, std::string_view bytes) {
    return packString(path) + packString(bytes);
}

// `pack` (a whole pack's bytes) with `parts` (tag, content) after its own, the count and checksum
// set again.
inline std::vector<uint8_t> withPackParts(std::vector<uint8_t> pack,
                                          const std::vector<std::pair<std::string, std::string>>& parts) {
    pack.resize(pack.size() - 4);
    uint32_t count = 0;
    for (int i = 3; i >= 0; --i) count = (count << 8) | pack[12 + size_t(i)];
    for (const auto& [tag, content] : parts) {
        const std::string part = tag.substr(0, 4) + packString(content);
        pack.insert(pack.end(), part.begin(), part.end());
        ++count;
    }
    for (int i = 0; i < 4; ++i) pack[12 + size_t(i)] = uint8_t(count >> (8 * i));
    const uint32_t crc = copytool::civPackChecksum(pack);
    for (int i = 0; i < 4; ++i) pack.push_back(uint8_t(crc >> (8 * i)));
    return pack;
}

}  // namespace vorn::test

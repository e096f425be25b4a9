/*
 * Parses a predecessor-game map file into a Civ2Map. readCiv2MapFile reads the bytes within a size
 * limit and hands them to readCiv2Map. That function decodes the little-endian header and checks
 * the size, tile count and file length against each other. It keeps only the first byte of each
 * tile record.
 */
#include "ops/mapconvert/civ2_map.h"

#include "core/input_file.h"

namespace vorn::mapconvert {
namespace {

uint16_t word(std::span<const uint8_t> b, size_t at) {
    // Little-endian; the caller keeps at + 1 inside the span, which the 98-byte header check
    // ensures for every header read.
    return uint16_t(b[at] | (b[at + 1] << 8));
}

}  // namespace

Civ2Map readCiv2Map(std::span<const uint8_t> bytes, const std::string& fileName) {
    auto fail = [&](const std::string& why) -> MapFileError { return MapFileError(fileName + ": " + why); };
    if (int64_t(bytes.size()) < kHeaderBytes)
        throw fail("holds " + std::to_string(bytes.size()) + " bytes, too few for the " +
                   std::to_string(kHeaderBytes) + "-byte header of a map");
    Civ2Map map;
    map.width = word(bytes, 0);
    map.height = word(bytes, 2);
    map.tileCount = word(bytes, 4);
    map.flat = word(bytes, 6) != 0;
    for (int i = 0; i < kStartPositions; ++i) {
        map.startX[size_t(i)] = word(bytes, 14 + 2 * size_t(i));
        // The 21 X values sit at bytes 14 to 55 and the 21 Y values at bytes 56 to 97.
        map.startY[size_t(i)] = word(bytes, 14 + 2 * kStartPositions + 2 * size_t(i));
    }
    const std::string size = std::to_string(map.width) + " x " + std::to_string(map.height);
    if (map.width <= 0 || map.height <= 0 || map.width % 2 != 0)
        throw fail("the header gives a map of " + size + "; a map has an even, positive width and a positive height");
    if (map.width > kLargestSide || map.height > kLargestSide)
        throw fail("the header gives a map of " + size + ", larger than the largest map of " +
                   std::to_string(kLargestSide) + " x " + std::to_string(kLargestSide));
    // Each row holds width / 2 tiles: width 80 and height 50 give 2000 tiles, so the file must
    // hold 98 + 6 * 2000 = 12098 bytes.
    const int64_t tiles = int64_t(map.width) / 2 * map.height;
    if (map.tileCount != tiles)
        throw fail("the header counts " + std::to_string(map.tileCount) + " tiles, a map of " + size + " has " +
                   std::to_string(tiles));
    const int64_t expected = kHeaderBytes + kTileBytes * tiles;
    if (int64_t(bytes.size()) != expected)
        throw fail("holds " + std::to_string(bytes.size()) + " bytes; a map of " + size + " has " +
                   std::to_string(expected) + " (" + std::to_string(kHeaderBytes) + " of header and " +
                   std::to_string(kTileBytes) + " per tile)");
    map.terrain.resize(size_t(tiles));
    for (int64_t i = 0; i < tiles; ++i) map.terrain[size_t(i)] = bytes[size_t(kHeaderBytes + kTileBytes * i)];
    return map;
}

Civ2Map readCiv2MapFile(const std::filesystem::path& path) {
    // No map of the game is larger than this; a larger file is refused before it is read whole.
    constexpr InputLimit kMaxFile{kHeaderBytes + kTileBytes * (kLargestSide / 2) * kLargestSide,
                                  "a map of the predecessor game"};
    std::vector<uint8_t> bytes;
    try {
        // InputError is rethrown as MapFileError so callers catch one type; the limit works out to
        // 98 + 6 * 181 * 362 = 393230 bytes.
        bytes = readInput(path, kMaxFile);
    } catch (const InputError& e) {
        throw MapFileError(e.what());
    }
    return readCiv2Map(bytes, path.filename().string());
}

}  // namespace vorn::mapconvert

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::mapconvert {

// A map of the predecessor game (".mp"): a header of 16-bit values, 21 start positions, then one
// 6-byte record per tile in map order, rows of width / 2 tiles on the squares where x + y is even.
inline constexpr int kStartPositions = 21;
inline constexpr uint16_t kNoPosition = 65535;
inline constexpr int64_t kHeaderBytes = 14 + 2 * 2 * kStartPositions;  // 98
inline constexpr int64_t kTileBytes = 6;
// The largest map the game takes.
inline constexpr int32_t kLargestSide = 362;
// Old terrain types the conversion table holds: desert to ocean.
inline constexpr int kOldTerrainTypes = 11;
inline constexpr int kOldOcean = 10;

// A file that is no map the converter can read; the message names the file.
class MapFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Civ2Map {
    int32_t width = 0;   // the width code: twice the tiles of a row, as the new map's Width
    int32_t height = 0;
    int32_t tileCount = 0;
    bool flat = false;  // a shape value of 0 is a round world
    std::array<uint16_t, kStartPositions> startX{};
    std::array<uint16_t, kStartPositions> startY{};
    std::vector<uint8_t> terrain;  // the first byte of each tile record

    static constexpr uint8_t kRiverBit = 0x80;
    int oldType(size_t tile) const { return terrain[tile] & 0x0F; }
    bool river(size_t tile) const { return (terrain[tile] & kRiverBit) != 0; }
    bool hasStart(int i) const { return startX[size_t(i)] != kNoPosition && startY[size_t(i)] != kNoPosition; }
};

// Reads a map from its bytes. The header's size, tile count and the file's length must agree, and the
// map must fit the largest map of the game; otherwise MapFileError naming `fileName` and the fault.
Civ2Map readCiv2Map(std::span<const uint8_t> bytes, const std::string& fileName);
// Reads the file; MapFileError also when it cannot be read.
Civ2Map readCiv2MapFile(const std::filesystem::path& path);

}  // namespace vorn::mapconvert

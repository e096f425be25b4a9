#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vorn::companion {

// Compressed saves and scenarios are PKWARE DCL "implode" streams. Byte 0 says how literals are
// stored (0 raw bytes, 1 Shannon-Fano coded), byte 1 the dictionary size (4, 5, 6 for 1, 2, 4 KiB);
// then an LSB-first bit stream of literals and length/distance pairs that ends in the end code
// (length 519).
//
// Result codes. The numbers are those the C interface hands out negated (see vorn.h).
enum class DecompressResult : int {
    Ok = 0,
    TruncatedInput = 1,     // the data ends before the end code (or has no header at all)
    BadLiteralMode = 2,     // first byte neither 0 nor 1
    BadDictionarySize = 3,  // second byte not 4, 5 or 6
    // A bit pattern that no code of the tables matches. The three fixed code tables are complete,
    // so a stream cannot produce it; it is kept so that a damaged table could never read garbage.
    InvalidCode = 4,
    DistanceTooFar = 5,    // a match reaches back before the first byte written
    OutputTooLarge = 6,    // the output would pass ExplodeOptions::maxOutput (or the source is too big to give less)
    CannotReadSource = 7,  // file to file: the source cannot be opened or read
    CannotWriteTarget = 8  // file to file: the target cannot be written
};

// Short English description, e.g. "truncated input". Never null.
const char* describe(DecompressResult r);

// More than any saved game or scenario holds (the largest map with every unit and city slot in use
// stays well below it). A stream may legally expand about 200-fold, so without this bound a small
// hostile file could ask for gigabytes of memory and of temporary disk.
inline constexpr size_t kMaxExpandedSize = size_t(64) << 20;

struct ExplodeOptions {
    // The decoder refuses to produce more than this.
    size_t maxOutput = kMaxExpandedSize;
};

// Decodes a whole stream. On success `out` holds exactly the decompressed bytes and `used` (when
// given) the bytes of `in` up to the end code; on failure `out` is empty. Never reads or writes out
// of bounds.
DecompressResult explode(std::span<const uint8_t> in, std::vector<uint8_t>& out,
                         const ExplodeOptions& options = {}, size_t* used = nullptr);

// The most a compressed file can hold and still expand within `options.maxOutput`: raw literals
// take 9 bits a byte.
inline uint64_t maxCompressedSize(const ExplodeOptions& options = {}) {
    return uint64_t(options.maxOutput) / 8 * 9 + 64;
}

// Whether the bytes begin like an implode stream (a valid literal mode and dictionary byte).
bool looksImploded(std::span<const uint8_t> head);

// File to file: reads `source` whole, decodes it and writes `target` through a temporary file beside
// it that is renamed into place, so a failure never leaves a partial target behind.
DecompressResult explodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                             const ExplodeOptions& options = {});

// Decodes a whole stream or throws FormatError with the description and the byte offset 0.
std::vector<uint8_t> explodeOrThrow(std::span<const uint8_t> in, const ExplodeOptions& options = {});

}  // namespace vorn::companion

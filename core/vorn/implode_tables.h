#pragma once

#include <array>
#include <cstdint>

// The fixed code tables of the DCL implode format, shared by the decoder and the tests' encoder.
namespace vorn::companion::implode {

// Code lengths in run-length form: each byte is (count - 1) << 4 | length, in symbol order.
inline constexpr uint8_t kLiteralLengths[] = {
    11, 124, 8,  7,  28, 7,  188, 13,  76,  4,   10,  8,   12, 10, 12, 10, 8,  23, 8,  9,  7,  6,  7,  8,  7,
    6,  55,  8,  23, 24, 12, 11,  7,   9,   11,  12,  6,   7,  22, 5,  7,  24, 6,  11, 9,  6,  7,  22, 7,  11,
    38, 7,   9,  8,  25, 11, 8,   11,  9,   12,  8,   12,  5,  38, 5,  38, 5,  11, 7,  5,  6,  21, 6,  10, 53,
    8,  7,   24, 10, 27, 44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173};
inline constexpr uint8_t kLengthLengths[] = {2, 35, 36, 53, 38, 23};
inline constexpr uint8_t kDistanceLengths[] = {2, 20, 53, 230, 247, 151, 248};

// Match length = kLengthBase[symbol] + that many extra bits; 519 is the end code.
inline constexpr std::array<uint16_t, 16> kLengthBase = {3,  2,  4,  5,  6,  7,  8,   9,
                                                         10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, 16> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr int kEndLength = 519;

inline constexpr int kMaxLiteralBits = 13;
inline constexpr int kMaxLengthBits = 7;
inline constexpr int kMaxDistanceBits = 8;

// Expands a run-length table into one length per symbol.
template <size_t N, size_t M>
constexpr std::array<uint8_t, N> expandLengths(const uint8_t (&runs)[M]) {
    std::array<uint8_t, N> out{};
    size_t at = 0;
    for (uint8_t r : runs)
        for (int i = 0; i <= (r >> 4) && at < N; ++i) out[at++] = uint8_t(r & 15);
    return out;
}

// Canonical codes: shorter codes first, equal lengths in symbol order. The stream carries each code
// most significant bit first and inverted; these are the plain values.
template <size_t N>
constexpr std::array<uint16_t, N> canonicalCodes(const std::array<uint8_t, N>& lengths) {
    std::array<uint16_t, N> codes{};
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (size_t s = 0; s < N; ++s)
            if (lengths[s] == len) codes[s] = uint16_t(code++);
        code <<= 1;
    }
    return codes;
}

}  // namespace vorn::companion::implode

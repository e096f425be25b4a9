#pragma once

// A small implode encoder for the tests: the sample files all use raw literals and a 4 KiB
// dictionary, so streams with coded literals and 1 or 2 KiB dictionaries are made here.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/vorn/implode_tables.h"

namespace vorn::test {

class ImplodeWriter {
public:
    ImplodeWriter(bool codedLiterals, int dictBits) : coded_(codedLiterals), dictBits_(dictBits) {
        out_ = {uint8_t(codedLiterals ? 1 : 0), uint8_t(dictBits)};
        using namespace companion::implode;
        literal_ = makeCodes(expandLengths<256>(kLiteralLengths));
        length_ = makeCodes(expandLengths<16>(kLengthLengths));
        distance_ = makeCodes(expandLengths<64>(kDistanceLengths));
    }

    int maxDistance(int length) const { return 64 << (length == 2 ? 2 : dictBits_); }

    void literal(uint8_t byte) {
        put(0, 1);
        if (coded_)
            putCode(literal_[byte]);
        else
            put(byte, 8);
    }

    void match(int length, int distance) {
        if (length < 2 || length > 518 || distance < 1 || distance > maxDistance(length))
            throw std::invalid_argument("match out of range");
        put(1, 1);
        putLength(length);
        const int low = length == 2 ? 2 : dictBits_;
        const uint32_t d = uint32_t(distance - 1);
        putCode(distance_[d >> low]);
        put(d & ((1u << low) - 1), low);
    }

    // The end code, then the last byte padded with zero bits.
    std::vector<uint8_t> finish() {
        put(1, 1);
        putLength(companion::implode::kEndLength);
        if (count_ > 0) out_.push_back(uint8_t(acc_));
        acc_ = 0;
        count_ = 0;
        return out_;
    }

    // Bits written so far after the two header bytes.
    size_t bitsWritten() const { return (out_.size() - 2) * 8 + size_t(count_); }

private:
    struct Code {
        uint32_t value = 0;  // most significant bit first
        int bits = 0;
    };

    // Codes handed out shortest first, symbols in order within a length.
    template <size_t N>
    static std::vector<Code> makeCodes(const std::array<uint8_t, N>& lengths) {
        std::vector<size_t> order(N);
        for (size_t i = 0; i < N; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return lengths[a] < lengths[b]; });
        std::vector<Code> codes(N);
        uint32_t next = 0;
        int prevLen = lengths[order[0]];
        for (size_t s : order) {
            next <<= (lengths[s] - prevLen);
            prevLen = lengths[s];
            codes[s] = {next++, lengths[s]};
        }
        return codes;
    }

    void put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            acc_ |= ((value >> i) & 1u) << count_;
            if (++count_ == 8) {
                out_.push_back(uint8_t(acc_));
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    // Codes go out most significant bit first and inverted.
    void putCode(const Code& c) {
        for (int i = c.bits - 1; i >= 0; --i) put(((c.value >> i) & 1u) ^ 1u, 1);
    }
    void putLength(int length) {
        using namespace companion::implode;
        for (size_t s = 0; s < 16; ++s) {
            if (length >= kLengthBase[s] && length < kLengthBase[s] + (1 << kLengthExtra[s])) {
                putCode(length_[s]);
                put(uint32_t(length - kLengthBase[s]), kLengthExtra[s]);
                return;
            }
        }
        throw std::invalid_argument("length out of range");
    }

    bool coded_;
    int dictBits_;
    std::vector<Code> literal_, length_, distance_;
    std::vector<uint8_t> out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

// Greedy compression with a hash of the next three bytes and a short chain; good enough to use
// every length and distance code on ordinary data.
inline std::vector<uint8_t> implode(const std::vector<uint8_t>& data, bool codedLiterals, int dictBits) {
    ImplodeWriter w(codedLiterals, dictBits);
    constexpr size_t kHashSize = 1 << 12;
    std::vector<int64_t> head(kHashSize, -1), prev(data.size(), -1);
    auto hashAt = [&](size_t i) {
        return ((size_t(data[i]) << 8 ^ size_t(data[i + 1]) << 4 ^ size_t(data[i + 2])) * 2654435761u) %
               kHashSize;
    };
    size_t i = 0;
    auto insert = [&](size_t at) {
        if (at + 2 >= data.size()) return;
        const size_t h = hashAt(at);
        prev[at] = head[h];
        head[h] = int64_t(at);
    };
    while (i < data.size()) {
        int bestLen = 0, bestDist = 0;
        if (i + 2 < data.size()) {
            int64_t cand = head[hashAt(i)];
            for (int chain = 0; chain < 32 && cand >= 0; ++chain, cand = prev[size_t(cand)]) {
                const int dist = int(i - size_t(cand));
                if (dist > w.maxDistance(3)) break;
                int len = 0;
                while (len < 518 && i + size_t(len) < data.size() &&
                       data[size_t(cand) + size_t(len)] == data[i + size_t(len)])
                    ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = dist;
                }
            }
        }
        // Two-byte matches only reach back 256 bytes.
        if (bestLen < 3 && i >= 1 && i + 1 < data.size()) {
            bestLen = 0;
            for (int dist = 1; dist <= std::min<int>(int(i), w.maxDistance(2)); ++dist)
                if (data[i - size_t(dist)] == data[i] && data[i - size_t(dist) + 1] == data[i + 1]) {
                    bestLen = 2;
                    bestDist = dist;
                    break;
                }
        }
        if (bestLen >= 2) {
            w.match(bestLen, bestDist);
            for (int k = 0; k < bestLen; ++k) insert(i + size_t(k));
            i += size_t(bestLen);
        } else {
            w.literal(data[i]);
            insert(i);
            ++i;
        }
    }
    return w.finish();
}

}  // namespace vorn::test

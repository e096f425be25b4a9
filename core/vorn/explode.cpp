/*
 * Decodes PKWARE DCL implode streams, either from memory or from file to file. Lookup tables for
 * literal, length and distance codes are built at compile time from the shared run-length code
 * lengths. decode reads the bit stream through a 64-bit buffer and resolves each code with one
 * table lookup. It writes into a vector that grows in bounded steps and always keeps spare room
 * for word-sized copies. The public entries wrap decode in three ways: explode empties the output
 * on failure, explodeFile adds a bounded file read and an atomic write, and explodeOrThrow turns
 * failure into an exception.
 */
#include "core/vorn/explode.h"

#include <algorithm>
#include <cstring>

#include "core/format_error.h"
#include "core/vorn/file_io.h"
#include "core/vorn/implode_tables.h"

namespace vorn::companion {
namespace {

using namespace implode;

// Lookup tables indexed by the next bits of the stream (first bit in bit 0). Each entry holds the
// symbol and the length of its code; 0 marks a pattern that no code matches.
struct DecodeTables {
    // Each table is sized by its longest code, so one index of that many stream bits always covers
    // a whole code. Shorter codes repeat across every entry that shares their low bits.
    std::array<uint16_t, 1 << kMaxLiteralBits> literal{};    // symbol | bits << 8
    std::array<uint32_t, 1 << kMaxLengthBits> length{};      // base | extra << 16 | bits << 24
    std::array<uint16_t, 1 << kMaxDistanceBits> distance{};  // symbol | bits << 8
};

// The stream pattern of a code: inverted, most significant bit first.
constexpr uint32_t streamPattern(uint32_t code, int bits) {
    uint32_t p = 0;
    // Bit i of the result is the inverted bit (bits-1-i) of the code. For example, code 0b110 with
    // 3 bits gives the pattern 0b100.
    for (int i = 0; i < bits; ++i) p |= (((code >> (bits - 1 - i)) & 1) ^ 1) << i;
    return p;
}

template <size_t N, size_t T, typename Entry, typename Make>
constexpr void fill(std::array<Entry, T>& table, int tableBits, const std::array<uint8_t, N>& lengths,
                    Make make) {
    const auto codes = canonicalCodes(lengths);
    for (size_t s = 0; s < N; ++s) {
        const int bits = lengths[s];
        const uint32_t p = streamPattern(codes[s], bits);
        // A code of `bits` bits fills every entry whose low `bits` bits equal its pattern,
        // whatever the higher bits hold. A 4-bit code in the 7-bit length table therefore fills 1
        // << 3 = 8 entries.
        for (uint32_t hi = 0; hi < (1u << (tableBits - bits)); ++hi) table[p | (hi << bits)] = make(s, bits);
    }
}

constexpr DecodeTables buildTables() {
    DecodeTables t;
    fill(t.literal, kMaxLiteralBits, expandLengths<256>(kLiteralLengths),
         [](size_t s, int bits) { return uint16_t(s | size_t(bits) << 8); });
    fill(t.length, kMaxLengthBits, expandLengths<16>(kLengthLengths), [](size_t s, int bits) {
        // Base length, extra-bit count and code length are packed into one word, so a single
        // lookup yields all three.
        return uint32_t(kLengthBase[s]) | uint32_t(kLengthExtra[s]) << 16 | uint32_t(bits) << 24;
    });
    fill(t.distance, kMaxDistanceBits, expandLengths<64>(kDistanceLengths),
         [](size_t s, int bits) { return uint16_t(s | size_t(bits) << 8); });
    return t;
}

// Evaluated at compile time, so no table setup runs when the program starts.
constexpr DecodeTables kTables = buildTables();

inline uint64_t loadLe64(const uint8_t* p) {
    uint64_t v;
    // memcpy reads the eight bytes without any alignment requirement. The big-endian swap below
    // makes the result little-endian on every host.
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Room past the written end for the 8-byte steps of match copies.
constexpr size_t kSlack = 16;
// The longest match is 264 plus 8 extra bits of at most 255, which is 519, the same value as the
// end code. This therefore bounds the bytes any one token can write.
constexpr size_t kLongestToken = kEndLength;

}  // namespace

const char* describe(DecompressResult r) {
    switch (r) {
        case DecompressResult::Ok:
            return "no error";
        case DecompressResult::TruncatedInput:
            return "truncated input";
        case DecompressResult::BadLiteralMode:
            return "bad literal mode in header";
        case DecompressResult::BadDictionarySize:
            return "bad dictionary size in header";
        case DecompressResult::InvalidCode:
            return "invalid code";
        case DecompressResult::DistanceTooFar:
            return "distance too far back";
        case DecompressResult::OutputTooLarge:
            return "it would expand to more than 64 MiB, more than any game file holds";
        case DecompressResult::CannotReadSource:
            return "cannot read source file";
        case DecompressResult::CannotWriteTarget:
            return "cannot write target file";
    }
    return "unknown error";
}

bool looksImploded(std::span<const uint8_t> head) {
    // Checks only the two header bytes, with the same ranges decode tests first. A span shorter
    // than two bytes never matches.
    return head.size() >= 2 && head[0] <= 1 && head[1] >= 4 && head[1] <= 6;
}

namespace {

DecompressResult decode(std::span<const uint8_t> input, std::vector<uint8_t>& out,
                        const ExplodeOptions& options, size_t* used) {
    if (input.empty()) return DecompressResult::TruncatedInput;
    // The header is checked in order, so a one-byte input with a bad mode reports BadLiteralMode
    // rather than truncation.
    if (input[0] > 1) return DecompressResult::BadLiteralMode;
    if (input.size() < 2) return DecompressResult::TruncatedInput;
    if (input[1] < 4 || input[1] > 6) return DecompressResult::BadDictionarySize;
    const bool codedLiterals = input[0] == 1;
    const unsigned dictBits = input[1];
    const size_t limit = options.maxOutput;

    const uint8_t* in = input.data() + 2;
    const uint8_t* const inEnd = input.data() + input.size();
    uint64_t bitbuf = 0;
    unsigned bitcnt = 0;
    unsigned phantom = 0;  // zero bits standing in for data past the end

    // Tops the bit buffer up to at least 56 bits. Bits beyond bitcnt may already hold the following
    // input bytes from an earlier word load; OR-ing the same bytes again leaves them unchanged.
    auto refill = [&]() {
        if (inEnd - in >= 8) {
            // With 8 or more bytes left, one word load is used. Only the whole bytes that fit are
            // counted as taken: with bitcnt 10, (63-10)>>3 = 6 bytes advance, and 10|56 = 58 bits
            // are held. The partly loaded bytes that follow are loaded again next time.
            bitbuf |= loadLe64(in) << bitcnt;
            in += (63 - bitcnt) >> 3;
            bitcnt |= 56;
        } else {
            // Near the end, bytes are added one at a time. Past the end, each missing byte adds 8
            // to phantom while bitbuf keeps zeros there, so a token that used those zeros can be
            // caught afterwards.
            while (bitcnt <= 56) {
                if (in < inEnd)
                    bitbuf |= uint64_t(*in++) << bitcnt;
                else
                    phantom += 8;
                bitcnt += 8;
            }
        }
    };
    auto consume = [&](unsigned n) {
        bitbuf >>= n;
        bitcnt -= n;
    };

    // The first capacity is eight times the input or 64 KiB, whichever is more, capped at the
    // limit, plus room for one token and the slack. A 10 KiB input gets 80 KiB plus 535 bytes.
    size_t cap =
        std::min(limit, std::max<size_t>(size_t(64) << 10, input.size() * 8)) + kLongestToken + kSlack;
    out.resize(cap);
    uint8_t* base = out.data();
    size_t pos = 0;

    for (;;) {
        // Before each token there must be room for the longest match plus the copy slack. Growth
        // doubles the capacity but stays within the limit plus that room, while still reaching it.
        if (cap - pos < kLongestToken + kSlack) {
            cap = std::max(pos + kLongestToken + kSlack, std::min(cap * 2, limit + kLongestToken + kSlack));
            out.resize(cap);
            // resize may move the buffer, so base has to be reloaded.
            base = out.data();
        }
        // One refill per token is enough. The longest token (flag bit, 7-bit length code, 8 extra
        // bits, 8-bit distance code and 6 low bits) takes 30 of the at least 56 bits held.
        refill();
        // A 0 flag bit starts a literal and a 1 starts a match.
        if ((bitbuf & 1) == 0) {
            unsigned value;
            if (!codedLiterals) {
                // A raw literal is the 8 bits after the flag, so it takes 9 bits in all.
                value = unsigned(bitbuf >> 1) & 0xFF;
                consume(9);
            } else {
                const uint16_t e = kTables.literal[(bitbuf >> 1) & ((1u << kMaxLiteralBits) - 1)];
                if (e == 0) return DecompressResult::InvalidCode;
                value = e & 0xFF;
                consume(1 + (e >> 8));
            }
            // If fewer real bits remain than phantom ones, this token read padding past the input
            // end. Nothing is written in that case.
            if (bitcnt < phantom) return DecompressResult::TruncatedInput;
            if (pos >= limit) return DecompressResult::OutputTooLarge;
            base[pos++] = uint8_t(value);
            continue;
        }
        consume(1);
        const uint32_t le = kTables.length[bitbuf & ((1u << kMaxLengthBits) - 1)];
        if (le == 0) return DecompressResult::InvalidCode;
        consume(le >> 24);
        const unsigned extra = (le >> 16) & 0xFF;
        // The base is followed by `extra` raw bits. For example, the symbol with base 10 and 1
        // extra bit gives 11 when that bit is 1.
        const size_t len = (le & 0xFFFF) + (unsigned(bitbuf) & ((1u << extra) - 1));
        consume(extra);
        if (len == kEndLength) {
            if (bitcnt < phantom) return DecompressResult::TruncatedInput;
            if (used) {
                // Bytes taken past the header times 8, less the real bits still buffered (bitcnt
                // minus phantom), gives the bits consumed. used rounds that up to whole bytes and
                // adds the header.
                const size_t bits = size_t(in - (input.data() + 2)) * 8 - (bitcnt - phantom);
                *used = 2 + (bits + 7) / 8;
            }
            break;
        }
        const uint16_t de = kTables.distance[bitbuf & ((1u << kMaxDistanceBits) - 1)];
        if (de == 0) return DecompressResult::InvalidCode;
        consume(de >> 8);
        // A 2-byte match takes only 2 low distance bits, so it reaches at most (63<<2|3)+1 = 256
        // back. Longer matches take dictBits low bits: with dictionary byte 6 that is up to 4096.
        const unsigned lowBits = len == 2 ? 2 : dictBits;
        const size_t dist = ((size_t(de & 0xFF) << lowBits) | (unsigned(bitbuf) & ((1u << lowBits) - 1))) + 1;
        consume(lowBits);
        if (bitcnt < phantom) return DecompressResult::TruncatedInput;
        // A distance beyond pos would read before the first output byte.
        if (dist > pos) return DecompressResult::DistanceTooFar;
        // Written as limit - min(limit, pos) so the unsigned subtraction can never wrap.
        if (len > limit - std::min(limit, pos)) return DecompressResult::OutputTooLarge;

        uint8_t* dst = base + pos;
        const uint8_t* src = dst - dist;
        // With a distance of at least 8, every 8-byte source word was fully written before it is
        // read, so word copies reproduce overlapping matches correctly.
        if (dist >= 8) {
            // Whole words may run up to 7 bytes past the match; the slack takes them.
            uint8_t* const end = dst + len;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (dist == 1) {
            // A distance of 1 repeats the previous byte len times.
            std::memset(dst, *src, len);
        } else {
            // Distances 2 to 7 overlap within a word, so bytes are copied one at a time and the
            // pattern repeats as it is written.
            for (size_t i = 0; i < len; ++i) dst[i] = src[i];
        }
        pos += len;
    }
    // Trims the slack and any unused capacity, leaving exactly the decoded bytes.
    out.resize(pos);
    return DecompressResult::Ok;
}

}  // namespace

DecompressResult explode(std::span<const uint8_t> input, std::vector<uint8_t>& out,
                         const ExplodeOptions& options, size_t* used) {
    // Clearing first means decode never sees stale bytes in out. On failure out is cleared again,
    // so partial output never reaches the caller.
    out.clear();
    const DecompressResult r = decode(input, out, options, used);
    if (r != DecompressResult::Ok) out.clear();
    return r;
}

DecompressResult explodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                             const ExplodeOptions& options) {
    // Raw literals take 9 bits a byte: a stream longer than this cannot stay within the limit.
    const uint64_t maxSource = maxCompressedSize(options);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(source, ec);
    // If the size cannot be queried, this early check is skipped and readWholeFile's own bound
    // still applies.
    if (!ec && size > maxSource) return DecompressResult::OutputTooLarge;
    std::vector<uint8_t> in;
    if (!readWholeFile(source, in, maxSource)) return DecompressResult::CannotReadSource;
    std::vector<uint8_t> out;
    const DecompressResult r = explode(in, out, options);
    if (r != DecompressResult::Ok) return r;
    // The target is written only after a complete decode, so a decode failure leaves any existing
    // target untouched.
    if (!writeFileReplacing(target, out)) return DecompressResult::CannotWriteTarget;
    return DecompressResult::Ok;
}

std::vector<uint8_t> explodeOrThrow(std::span<const uint8_t> in, const ExplodeOptions& options) {
    std::vector<uint8_t> out;
    const DecompressResult r = explode(in, out, options);
    if (r != DecompressResult::Ok)
        fail(std::string("cannot decompress: ") + describe(r), FormatContext{{}, {}, -1, 0});
    return out;
}

}  // namespace vorn::companion

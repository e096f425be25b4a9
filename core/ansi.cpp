/*
 * Converts text between single-byte Windows-1252 and UTF-8 through one 32-entry table for bytes
 * 0x80..0x9F; every other byte value stands for the code point of the same number. ansiToUtf8
 * decodes each byte and appends its UTF-8 form. utf8ToAnsi decodes sequences itself and maps each
 * code point back through ansiByte, writing '?' for a malformed sequence or a character with no
 * byte. nextUtf8 is a separate, strict decoder.
 */
#include "ansi.h"

#include <array>
#include <cstdint>

namespace vorn {
namespace {

// Unicode code points of bytes 0x80..0x9F in Windows-1252; the undefined ones map to their C1 control.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t decodeByte(unsigned char b) {
    // Bytes outside the table's window are their own code point, e.g. 0xE9 gives U+00E9.
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t(b);
}

char encodeChar(char32_t c) {
    const int b = ansiByte(c);
    return b < 0 ? '?' : char(b);
}

}  // namespace

int ansiByte(char32_t c) {
    // The range 0x80..0x9F is left out here: those code points have a byte only if the table lists
    // them.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    // A linear search over the 32 entries; index i gives byte 0x80 + i, the inverse of decodeByte.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return int(0x80 + i);
    return -1;
}

bool nextUtf8(std::string_view text, size_t& pos, char32_t& c) {
    if (pos >= text.size()) return false;
    const unsigned char b = text[pos];
    size_t n;
    char32_t value, least;
    if (b < 0x80) {
        c = b;
        ++pos;
        return true;
    } else if ((b & 0xE0) == 0xC0) {
        // `least` is the smallest code point that needs this many bytes, so a longer form than
        // needed is refused below.
        n = 2, value = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, value = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, value = b & 0x07, least = 0x10000;
    } else {
        // A continuation byte (10xxxxxx) or a byte 0xF8 and above cannot start a sequence.
        return false;
    }
    if (pos + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char cb = text[pos + k];
        if ((cb & 0xC0) != 0x80) return false;
        // E2 82 AC: value 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        value = (value << 6) | (cb & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    c = value;
    // `pos` moves only here, which keeps it unchanged on every false return.
    pos += n;
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9: 0xC0 | 0x3 = C3, then 0x80 | 0x29 = A9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string ansiToUtf8(std::string_view ansi) {
    std::string out;
    // Each input byte gives one to three UTF-8 bytes, so the output is at least this long.
    out.reserve(ansi.size());
    for (unsigned char b : ansi) appendUtf8(out, decodeByte(b));
    return out;
}

std::string utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = utf8[i];
        char32_t c;
        size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            n = 4;
        } else {
            // A stray continuation byte or an invalid lead byte gives one '?' and decoding goes on
            // at the next byte.
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text gives one '?' and ends the output.
        if (i + n > utf8.size()) {
            out += '?';
            break;
        }
        bool good = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char cb = utf8[i + k];
            if ((cb & 0xC0) != 0x80) good = false;
            c = (c << 6) | (cb & 0x3F);
        }
        out += good ? encodeChar(c) : '?';
        // After a bad continuation only the lead byte is skipped, so the byte that broke the
        // sequence is decoded again: "C3 41" gives "?A".
        i += good ? n : 1;
    }
    return out;
}

}  // namespace vorn

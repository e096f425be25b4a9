/*
 * Formats a printf-style string from a list of variant arguments. Numeric conversions go to the C
 * library's snprintf with a rebuilt specification; strings, characters and most padding are
 * handled here, with widths counted in UTF-8 characters. FormatPrintf parses flags, width and
 * precision into a Conversion, taking "*" values from Args, and convert then picks the cast by
 * conversion letter. Args is one cursor shared by every conversion of a call. Once it runs out,
 * next yields null, which the helpers read as 0 or "(null)".
 */
#include "app/lang/format_printf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/ansi.h"

namespace vorn {

namespace {

struct Conversion {
    bool left = false, plus = false, zero = false, space = false, alt = false;
    int width = 0;
    // -1 means no precision was given; "%.d" gives 0, which is different.
    int precision = -1;
    char conv = 0;
};

class Args {
public:
    explicit Args(const std::vector<PrintfArg>& a) : a_(a) {}
    // Null past the last argument; the index stops advancing there.
    const PrintfArg::Value* next() { return i_ < a_.size() ? &a_[i_++].value() : nullptr; }

private:
    const std::vector<PrintfArg>& a_;
    size_t i_ = 0;
};

int64_t asInteger(const PrintfArg::Value* v) {
    if (!v) return 0;
    if (auto p = std::get_if<int64_t>(v)) return *p;
    // An unsigned value above the signed maximum wraps to a negative number here, so the "d" case
    // checks isUnsigned64 before using this result.
    if (auto p = std::get_if<uint64_t>(v)) return int64_t(*p);
    if (auto p = std::get_if<double>(v)) {
        if (!std::isfinite(*p)) return 0;
        // An out-of-range double is clamped before the cast, because converting it to int64_t is
        // undefined; 9.2e18 is just under 2^63 (about 9.223e18).
        if (*p >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (*p <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return int64_t(*p);
    }
    // Base 0 reads "0x1F" as hex and "017" as octal. Parsing stops at the first non-digit, and
    // text with no digits gives 0.
    if (auto p = std::get_if<std::string>(v)) return std::strtoll(p->c_str(), nullptr, 0);
    return 0;
}

bool isUnsigned64(const PrintfArg::Value* v) {
    return v && std::holds_alternative<uint64_t>(*v);
}

double asDouble(const PrintfArg::Value* v) {
    if (!v) return 0;
    if (auto p = std::get_if<double>(v)) return *p;
    if (auto p = std::get_if<int64_t>(v)) return double(*p);
    if (auto p = std::get_if<uint64_t>(v)) return double(*p);
    if (auto p = std::get_if<std::string>(v)) return std::strtod(p->c_str(), nullptr);
    return 0;
}

std::string snprintfString(const std::string& fmt, auto value) {
    char small[128];
    // snprintf returns the full length without the terminator, so n >= 128 means the text was cut
    // and is written again. Example: a 200-character result gives n=200, a 201-byte buffer, then a
    // resize to 200.
    int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0) return {};
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    big.resize(size_t(n));
    return big;
}

std::string asText(const PrintfArg::Value* v) {
    if (!v || std::holds_alternative<std::monostate>(*v)) return "(null)";
    if (auto p = std::get_if<std::string>(v)) return *p;
    if (auto p = std::get_if<int64_t>(v)) return std::to_string(*p);
    if (auto p = std::get_if<uint64_t>(v)) return std::to_string(*p);
    // Every other alternative returned above, so only a double is left here.
    return snprintfString("%g", std::get<double>(*v));
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx), which in UTF-8 is one per
    // character.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The first `chars` characters of a UTF-8 text.
std::string utf8Prefix(const std::string& s, size_t chars) {
    size_t i = 0, n = 0;
    while (i < s.size()) {
        // Stops at the lead byte of character chars+1, so a multi-byte character is never split.
        // Example: "héllo" with chars 2 stops at byte 3 and gives "hé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars) break;
            ++n;
        }
        ++i;
    }
    return s.substr(0, i);
}

// Width padding counted in characters; zeros go after a sign and a "0x" prefix.
std::string pad(std::string body, const Conversion& s, bool zeroAllowed) {
    size_t len = utf8Length(body);
    if (s.width <= 0 || len >= size_t(s.width)) return body;
    size_t fill = size_t(s.width) - len;
    if (s.left) return body + std::string(fill, ' ');
    if (s.zero && zeroAllowed) {
        size_t at = 0;
        if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) at = 1;
        // Zeros go after the sign so the number stays readable. Example: "-1.5" at width 6 becomes
        // "-001.5".
        if (body.size() >= at + 2 && body[at] == '0' && (body[at + 1] == 'x' || body[at + 1] == 'X')) at += 2;
        return body.insert(at, fill, '0');
    }
    return std::string(fill, ' ') + body;
}

// glibc writes at least two exponent digits, the tool log's printf always three.
std::string threeDigitExponent(std::string s) {
    size_t e = s.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= s.size() || (s[e + 1] != '+' && s[e + 1] != '-')) return s;
    // Digits are counted after the sign. Example: "1.5e+01" has 2, gets one zero and becomes
    // "1.5e+001"; three or more are left alone.
    size_t digits = s.size() - (e + 2);
    if (digits < 3) s.insert(e + 2, 3 - digits, '0');
    return s;
}

std::string flagText(const Conversion& s, bool withZeroAndWidth) {
    std::string f = "%";
    if (s.left) f += '-';
    if (s.plus) f += '+';
    if (s.space) f += ' ';
    if (s.alt) f += '#';
    // Floats leave out width and zero, so pad applies the width after the exponent is widened.
    // Otherwise snprintf would fill to the width and the extra exponent digit would overrun it.
    if (withZeroAndWidth) {
        if (s.zero) f += '0';
        if (s.width > 0) f += std::to_string(s.width);
    }
    if (s.precision >= 0) f += "." + std::to_string(s.precision);
    return f;
}

std::string convert(const Conversion& s, Args& args) {
    switch (s.conv) {
        case 'd':
        case 'i': {
            const PrintfArg::Value* a = args.next();
            int64_t v = asInteger(a);
            // An unsigned value above the signed maximum prints as unsigned rather than as a
            // negative number.
            if (isUnsigned64(a) && std::get<uint64_t>(*a) > uint64_t(std::numeric_limits<int64_t>::max()))
                return snprintfString(flagText(s, true) + "llu", std::get<uint64_t>(*a));
            // A value that fits 32 bits goes through "d" as an int; a larger one needs "lld".
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                return snprintfString(flagText(s, true) + "d", int(v));
            return snprintfString(flagText(s, true) + "lld", static_cast<long long>(v));
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            const PrintfArg::Value* a = args.next();
            // A signed value becomes unsigned by wrapping. Example: -5000000000 prints as a 64-bit
            // pattern.
            uint64_t u = isUnsigned64(a) ? std::get<uint64_t>(*a) : uint64_t(asInteger(a));
            int64_t sv = asInteger(a);
            std::string conv(1, s.conv);
            // A signed value from INT32_MIN up to UINT32_MAX is cut to 32 bits, so both -1 and
            // 4294967295 give "ffffffff" with "x".
            if (!isUnsigned64(a) && sv >= std::numeric_limits<int32_t>::min() && sv <= int64_t(UINT32_MAX))
                return snprintfString(flagText(s, true) + conv, unsigned(uint32_t(sv)));
            if (isUnsigned64(a) && u <= UINT32_MAX)
                return snprintfString(flagText(s, true) + conv, unsigned(u));
            return snprintfString(flagText(s, true) + "ll" + conv, static_cast<unsigned long long>(u));
        }
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            double v = asDouble(args.next());
            std::string body = snprintfString(flagText(s, false) + std::string(1, s.conv), v);
            if (s.conv == 'e' || s.conv == 'E') body = threeDigitExponent(body);
            // Zero padding only for finite values, so "inf" and "nan" are padded with spaces.
            return pad(body, s, std::isfinite(v));
        }
        case 'c':
        case 'C': {
            const PrintfArg::Value* a = args.next();
            std::string ch;
            if (a && std::holds_alternative<std::string>(*a))
                ch = utf8Prefix(std::get<std::string>(*a), 1);
            else if (a && !std::holds_alternative<std::monostate>(*a))
                appendUtf8(ch, char32_t(uint32_t(asInteger(a))));
            return pad(ch, s, false);
        }
        case 's':
        case 'S': {
            std::string text = asText(args.next());
            // Precision counts characters and also cuts "(null)", as the header describes.
            if (s.precision >= 0) text = utf8Prefix(text, size_t(s.precision));
            return pad(text, s, false);
        }
        case 'p': {
            const PrintfArg::Value* a = args.next();
            auto ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(asInteger(a)));
            Conversion noZero = s;
            // The C standard leaves the 0 flag undefined for "p", so it is dropped before the
            // specification is handed to snprintf.
            noZero.zero = false;
            return snprintfString(flagText(noZero, true) + "p", ptr);
        }
        case 'n':
            // The argument is used up so later conversions still line up.
            args.next();
            return {};
        default:
            return {};
    }
}

}  // namespace

std::string FormatPrintf(std::string_view format, const std::vector<PrintfArg>& arguments) {
    // "%" is not in this list; it is handled before the lookup.
    static constexpr std::string_view kConversions = "cCdiouxXeEfgGnpsS";
    // Widths beyond this are a damaged format, not a wish for a megabyte of blanks.
    constexpr int kMaxWidth = 4096;
    Args args(arguments);
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // start is kept so that an unfinished or unknown specification can be copied verbatim.
        size_t start = i++;
        Conversion s;
        for (; i < format.size(); ++i) {
            char f = format[i];
            if (f == '-')
                s.left = true;
            else if (f == '+')
                s.plus = true;
            else if (f == '0')
                s.zero = true;
            else if (f == ' ')
                s.space = true;
            else if (f == '#')
                s.alt = true;
            else
                break;
        }
        if (i < format.size() && format[i] == '*') {
            const int64_t w = asInteger(args.next());
            // A negative width asks for left alignment; its size is taken unsigned, since the
            // smallest 64-bit number has no positive counterpart.
            s.left = s.left || w < 0;
            // Example: w = INT64_MIN gives a size of 2^63 with no overflow, which is then clamped
            // to 4096.
            const uint64_t size = w < 0 ? 0 - uint64_t(w) : uint64_t(w);
            s.width = int(std::min<uint64_t>(size, kMaxWidth));
            ++i;
        } else {
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                s.width = std::min(kMaxWidth, s.width * 10 + (format[i++] - '0'));
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            s.precision = 0;
            if (i < format.size() && format[i] == '*') {
                int64_t p = asInteger(args.next());
                // A negative "*" precision means no precision, as in C.
                s.precision = p < 0 ? -1 : int(std::min<int64_t>(p, kMaxWidth));
                ++i;
            } else {
                while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                    s.precision = std::min(kMaxWidth, s.precision * 10 + (format[i++] - '0'));
            }
        }
        // A format that ends inside a specification, such as "50%" or "%-5", is copied as it
        // stands; arguments already taken for "*" stay used.
        if (i >= format.size()) {
            out += format.substr(start);
            break;
        }
        s.conv = format[i++];
        if (s.conv == '%') {
            out += '%';
        } else if (kConversions.find(s.conv) != std::string_view::npos) {
            out += convert(s, args);
        } else {
            // Example: "%5q" is copied whole, "q" included.
            out += format.substr(start, i - start);
        }
    }
    return out;
}

}  // namespace vorn

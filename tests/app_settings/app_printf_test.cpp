// FormatPrintf against the C library's snprintf, and where the two differ on purpose.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <regex>

#include "app/lang/format_printf.h"

namespace vorn {
namespace {

// Formats with the C library into a 512-byte buffer. The result uses the length snprintf returns,
// and a negative result gives an empty string.
template <typename... A>
std::string c(const char* fmt, A... args) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, size_t(std::max(n, 0)));
}

// The tool log's printf writes three exponent digits where glibc writes two.
std::string threeDigitExponents(const std::string& s) {
    // Puts a 0 after the exponent sign when exactly two digits follow, so "1.5e+05" becomes
    // "1.5e+005". "$01" is group 1, then a literal 0, then group 2. The lookahead leaves "e+100"
    // alone.
    return std::regex_replace(s, std::regex("([eE][+-])(\\d\\d)(?!\\d)"), "$010$2");
}

// The arguments are passed both as a braced list for FormatPrintf and as real C varargs, so each
// test line states them once.
#define SAME_AS_C(fmt, ...) EXPECT_EQ(FormatPrintf(fmt, {__VA_ARGS__}), c(fmt, __VA_ARGS__)) << fmt
#define SAME_AS_C_E(fmt, ...) \
    EXPECT_EQ(FormatPrintf(fmt, {__VA_ARGS__}), threeDigitExponents(c(fmt, __VA_ARGS__))) << fmt

TEST(FormatPrintf, MatchesTheCLibrary) {
    SAME_AS_C("%d|%i", 42, -7);
    SAME_AS_C("%+d % d %+i", 42, 42, -3);
    SAME_AS_C("[%-6d][%06d][%.4d][%8.4d][%-+8.3d]", 42, -42, 7, -7, 5);
    SAME_AS_C("%d %d", INT_MIN, INT_MAX);
    SAME_AS_C("%u %o %#o %x %#x %#X %#08x", 3000000000u, 8, 8, 255, 255, 255, 255);
    // Negative values under %x, %X and %u print as 32-bit unsigned, e.g. -1 becomes ffffffff.
    SAME_AS_C("%x %X %u", -1, -2, -3);  // 32-bit like the C int
    SAME_AS_C("%#.0o %#x %.0d|", 0, 0, 0);
    SAME_AS_C("[%5.1f][%-10.3f][%+.0f][%#.0f][%f][% f]", 3.14159, -2.5, 2.5, 3.0, 1e20, 1.0);
    SAME_AS_C("[%g][%g][%G][%#g][%10.3g][%-10g][%+g]", 0.0001, 1e-5, 1e20, 1.5, 1234.5678, 0.5, 2.0);
    SAME_AS_C("[%010.2f][%-010.2f][%+08.1f]", -3.14159, 3.14159, 2.25);
    SAME_AS_C("[%c][%3c][%-3c]", 65, 66, 67);
    SAME_AS_C("[%s][%5s][%-5s][%.2s][%8.3s]", "abc", "ab", "ab", "abcdef", "abcdef");
    SAME_AS_C("[%*d][%-*d][%*d]", 6, 42, 6, 42, -6, 42);
    SAME_AS_C("[%.*f][%.*d][%*.*s]", 2, 3.14159, -1, 5, 7, 2, "xyz");
    SAME_AS_C("100%% %s", "sure");
    SAME_AS_C_E("[%e][%.2E][%+e][%e][%#.0e]", 12345.678, -0.000123, 0.0, 1e100, 2.0);
    SAME_AS_C_E("%E %e", 1e-300, 9.99999999e9);
}

TEST(FormatPrintf, ThreeDigitExponentsKeepTheWidth) {
    // The width counts the widened exponent, so "1.500000e+000" takes 13 of the 15 characters.
    EXPECT_EQ(FormatPrintf("[%15e]", {1.5}), "[  1.500000e+000]");
    EXPECT_EQ(FormatPrintf("[%015.2e]", {-1.5}), "[-000001.50e+000]");
    EXPECT_EQ(FormatPrintf("[%-12.1E]", {2.0}), "[2.0E+000    ]");
    // Infinities have no exponent to widen. The zero flag pads them with spaces, not zeros.
    EXPECT_EQ(FormatPrintf("[%e][%08e]", {INFINITY, -INFINITY}), "[inf][    -inf]");
}

TEST(FormatPrintf, ArgumentsThatAreMissingOrOfAnotherKind) {
    // Missing arguments act as empty: %s prints "(null)" and a precision of 3 cuts it to "(nu".
    // Numbers print 0 and %c prints nothing.
    EXPECT_EQ(FormatPrintf("%s|%.3s|%d|%f|%c|", {}), "(null)|(nu|0|0.000000||");
    EXPECT_EQ(FormatPrintf("%s %s", {PrintfArg(), static_cast<const char*>(nullptr)}), "(null) (null)");
    // Arguments are converted to what the conversion asks for. The text "12" prints as a number, 7
    // prints as text, and 4294967295 under %x gives ffffffff.
    EXPECT_EQ(FormatPrintf("%d %s %x", {"12", 7, 4294967295ll}), "12 7 ffffffff");
    EXPECT_EQ(FormatPrintf("%d %u", {5000000000ll, 18446744073709551615ull}),
              "5000000000 18446744073709551615");
    EXPECT_EQ(FormatPrintf("%d", {2.9}), "2");
    // %c takes the first character of a string. %C writes its number as the UTF-8 bytes of that
    // code point.
    EXPECT_EQ(FormatPrintf("%c%C", {"xyz", 0x20AC}), "x\xE2\x82\xAC");
    EXPECT_EQ(FormatPrintf("%p", {0x1234}), c("%p", reinterpret_cast<void*>(0x1234)));
}

TEST(FormatPrintf, OddFormats) {
    // "%n" takes its argument and writes nowhere.
    EXPECT_EQ(FormatPrintf("ab%ncd%d", {PrintfArg(), 5}), "abcd5");
    // Characters, not bytes, for widths and precisions of strings.
    EXPECT_EQ(FormatPrintf("[%-4s][%.1s][%3S]", {"\xC3\xA9",
                                                 "\xC3\xA9"
                                                 "a",
                                                 "\xE2\x82\xAC"}),
              "[\xC3\xA9   ][\xC3\xA9][  \xE2\x82\xAC]");
    // An unknown conversion and a % at the end are copied as they stand.
    EXPECT_EQ(FormatPrintf("%y %5", {1}), "%y %5");
    EXPECT_EQ(FormatPrintf("50%", {}), "50%");
    // The whole output of a huge width is capped at 4096 characters.
    EXPECT_EQ(FormatPrintf("%999999999d", {1}).size(), 4096u);  // a damaged width stays bounded
    // A width from an argument, down to the smallest 64-bit number: left-aligned, bounded.
    EXPECT_EQ(FormatPrintf("%*d|", {int64_t(INT64_MIN), 1}), "1" + std::string(4095, ' ') + "|");
    EXPECT_EQ(FormatPrintf("%*d|", {int64_t(INT64_MAX), 1}), std::string(4095, ' ') + "1|");
    EXPECT_EQ(
        FormatPrintf("Error: %s (%d) in %s::%s Line %d", {"Overflow", 6, "StreamBuffer", "getLong", 12}),
        "Error: Overflow (6) in StreamBuffer::getLong Line 12");
}

}  // namespace
}  // namespace vorn

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn {

// One argument of FormatPrintf. A default-constructed one (or a null C string) is "no value": it
// prints "(null)" for a string conversion and 0 for a number.
class PrintfArg {
public:
    using Value = std::variant<std::monostate, int64_t, uint64_t, double, std::string>;

    PrintfArg() = default;
    PrintfArg(int v) : v_(int64_t(v)) {}
    PrintfArg(long v) : v_(int64_t(v)) {}
    PrintfArg(long long v) : v_(int64_t(v)) {}
    PrintfArg(unsigned v) : v_(uint64_t(v)) {}
    PrintfArg(unsigned long v) : v_(uint64_t(v)) {}
    PrintfArg(unsigned long long v) : v_(uint64_t(v)) {}
    PrintfArg(double v) : v_(v) {}
    PrintfArg(const char* s) {
        if (s) v_ = std::string(s);
    }
    PrintfArg(std::string s) : v_(std::move(s)) {}
    PrintfArg(std::string_view s) : v_(std::string(s)) {}

    const Value& value() const { return v_; }

private:
    Value v_;
};

// The format with each conversion replaced by the next argument, after the C library's printf: "%",
// flags from "-+0 #", a width (digits or "*"), "." and a precision (digits or "*"), and one of
// "cCdiouxXeEfgGnpsS%". Where the C library of this platform differs from the one the tool log was
// designed on, the latter wins: exponents of "e"/"E" have three digits ("1.5e+000") and a missing
// string prints "(null)" (cut by the precision like any string). "n" prints nothing and never
// writes anywhere; it only uses up its argument. Strings are UTF-8; widths and precisions of "s"
// and "c" count characters. An integer that fits 32 bits converts as a 32-bit int (so -1 with "x"
// gives "ffffffff"), a larger one as 64 bits. An unknown conversion is copied as it stands.
std::string FormatPrintf(std::string_view format, const std::vector<PrintfArg>& args);

}  // namespace vorn

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorn {

// Where a parser stood when it gave up. Filled as far as it is known; -1 / empty means unknown.
struct FormatContext {
    std::string file;
    std::string section;  // tag such as "BLDG"
    int64_t record = -1;
    int64_t offset = -1;
};

// The one exception that leaves the format layer. The boundary (window, CLI) turns it into a message.
class FormatError : public std::runtime_error {
public:
    FormatError(std::string reason, FormatContext where);

    const std::string& reason() const { return reason_; }
    const FormatContext& where() const { return where_; }

private:
    std::string reason_;
    FormatContext where_;
};

[[noreturn]] void fail(std::string reason, FormatContext where = {});

// A run-time error in the sense of the game tools' error numbers (0x80040001 and up): raised by value
// classes on misuse, e.g. a variable-length string made binary.
class VornError : public std::runtime_error {
public:
    VornError(int64_t number, std::string source, std::string description);
    int64_t number() const { return number_; }
    const std::string& source() const { return source_; }

private:
    int64_t number_;
    std::string source_;
};

inline constexpr int64_t kFirstObjectError = 0x80040001;

}  // namespace vorn

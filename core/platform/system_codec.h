#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::platform {

// The operating system's converter for one Windows code page (iconv on POSIX systems; on Windows
// MultiByteToWideChar and WideCharToMultiByte take this place). Each call converts one whole text, so
// a character of a double-byte code page is never taken apart. One thread at a time.
class SystemCodec {
public:
    virtual ~SystemCodec() = default;
    // Bytes of the code page as UTF-8. Every byte that begins no character of the code page becomes
    // U+FFFD; false when there was one.
    virtual bool toUtf8(std::string_view bytes, std::string& utf8) const = 0;
    // Valid UTF-8 in the code page, with no best-fit substitutes. False at the first character the
    // code page cannot hold, with `at` its byte offset in `utf8`.
    virtual bool fromUtf8(std::string_view utf8, std::string& bytes, size_t& at) const = 0;
};

// The converter for Windows code page `number`; nothing when the system knows no such code page.
std::unique_ptr<SystemCodec> openSystemCodec(int number);

}  // namespace vorn::platform

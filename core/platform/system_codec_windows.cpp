#include "core/platform/system_codec.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vorn::platform {
namespace {

// UTF-16 as UTF-8; the text is whole, so there is nothing Windows cannot write.
void appendUtf8(const wchar_t* text, int length, std::string& utf8) {
    if (length <= 0) return;
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    const size_t start = utf8.size();
    utf8.resize(start + size_t(n));
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data() + start, n, nullptr, nullptr);
}

// The characters of `bytes` in UTF-16; false when a byte begins no character of the code page.
bool decode(UINT codePage, std::string_view bytes, std::wstring& wide) {
    wide.clear();
    if (bytes.empty()) return true;
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return false;
    wide.resize(size_t(n));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), wide.data(), n) == n;
}

// The bytes of `wide` in the code page; false when a character has no exact byte form there.
bool encode(UINT codePage, const wchar_t* wide, int length, std::string& bytes) {
    bytes.clear();
    if (length == 0) return true;
    if (codePage == CP_UTF8) {
        appendUtf8(wide, length, bytes);
        return true;
    }
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return false;
    bytes.resize(size_t(n));
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), n, nullptr, &usedDefault);
    return !usedDefault;
}

// Length in bytes of the UTF-8 sequence that begins with `lead`.
size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

class WindowsCodec : public SystemCodec {
public:
    WindowsCodec(UINT codePage, int longest) : codePage_(codePage), longest_(longest) {}

    // Windows passes the unassigned single bytes of the double-byte code pages through as the C1
    // controls U+0080..U+009F; no text of the game holds those, so they count as no character.
    bool passedThrough(const std::wstring& wide) const {
        if (longest_ < 2) return false;
        for (wchar_t c : wide)
            if (c >= 0x80 && c <= 0x9F) return true;
        return false;
    }

    bool toUtf8(std::string_view bytes, std::string& utf8) const override {
        utf8.clear();
        std::wstring wide;
        if (decode(codePage_, bytes, wide) && !passedThrough(wide)) {
            appendUtf8(wide.data(), int(wide.size()), utf8);
            return true;
        }
        // Character by character: the shortest run of bytes that is one character, else that byte
        // alone is replaced, as the game's texts are cut at any byte.
        size_t at = 0;
        while (at < bytes.size()) {
            bool found = false;
            for (int length = 1; length <= longest_ && at + size_t(length) <= bytes.size(); ++length) {
                if (decode(codePage_, bytes.substr(at, size_t(length)), wide) && !passedThrough(wide)) {
                    appendUtf8(wide.data(), int(wide.size()), utf8);
                    at += size_t(length);
                    found = true;
                    break;
                }
            }
            if (!found) {
                utf8 += "\xEF\xBF\xBD";
                ++at;
            }
        }
        return false;
    }

    bool fromUtf8(std::string_view utf8, std::string& bytes, size_t& at) const override {
        std::wstring wide;
        if (!decode(CP_UTF8, utf8, wide)) {
            at = 0;
            return false;
        }
        if (encode(codePage_, wide.data(), int(wide.size()), bytes)) return true;
        // Which character it was, counted in the UTF-8 text.
        bytes.clear();
        std::string one;
        size_t offset = 0;
        for (size_t i = 0; i < wide.size();) {
            const int units = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size()) ? 2 : 1;
            if (!encode(codePage_, wide.data() + i, units, one)) {
                at = offset;
                return false;
            }
            bytes += one;
            offset += utf8Length(static_cast<unsigned char>(utf8[offset]));
            i += size_t(units);
        }
        at = offset;
        return false;
    }

private:
    UINT codePage_;
    int longest_;
};

}  // namespace

std::unique_ptr<SystemCodec> openSystemCodec(int number) {
    if (number <= 0) return nullptr;
    const UINT codePage = number == 65001 ? CP_UTF8 : UINT(number);
    CPINFO info{};
    if (!IsValidCodePage(codePage) || !GetCPInfo(codePage, &info)) return nullptr;
    return std::make_unique<WindowsCodec>(codePage, int(info.MaxCharSize));
}

}  // namespace vorn::platform

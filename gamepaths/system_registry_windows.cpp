/*
 * Reads a string value under HKEY_LOCAL_MACHINE through RegGetValueW, converting the key and value
 * names from UTF-8 to UTF-16 and the result back. The read takes two calls: the first asks only
 * for the size in bytes, and the second fills a buffer sized from it.
 */
#include "gamepaths/system_registry.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vorn::gamepaths {
namespace {

std::wstring wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::optional<std::string> readMachineRegistryText(const std::string& key, const std::string& name) {
    const std::wstring wideKey = wide(key), wideName = wide(name);
    DWORD bytes = 0;
    // RRF_RT_REG_SZ accepts only plain string values, so a value of another type reads as nothing.
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, wideKey.c_str(), wideName.c_str(), flags, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Bytes become units plus one spare, so a value stored without its NUL still ends in one; for
    // example, 40 bytes give 21 units.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, wideKey.c_str(), wideName.c_str(), flags, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    return narrow(value);
}

}  // namespace vorn::gamepaths

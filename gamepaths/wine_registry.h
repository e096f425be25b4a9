#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::gamepaths {

// Registry value types as Wine's text files name them (REG_SZ = 1, ...).
enum class RegType : uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
};

struct RegFileValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;  // as the registry holds it: strings in UTF-16LE with their NUL
    std::string text() const;   // string types as UTF-8, cut at the first NUL; empty for others
};

// The keys of one of Wine's registry files ("system.reg", "user.reg"). Key paths are relative to
// the file's root, with single backslashes ("Software\Infogrames\Conquests"); look-ups ignore case.
class RegFile {
public:
    // Reads the file; only the keys listed in `wanted` are kept (all when empty), so a prefix's
    // tens of megabytes of registry cost no memory. A missing or unreadable file gives no keys.
    static RegFile load(const std::filesystem::path& file, const std::vector<std::string>& wanted = {});
    static RegFile parse(std::string_view text, const std::vector<std::string>& wanted = {});

    bool hasKey(std::string_view key) const;
    const RegFileValue* value(std::string_view key, std::string_view name) const;
    // "win32", "win64" or empty: the "#arch=" line of a prefix's registry file.
    const std::string& arch() const { return arch_; }

private:
    class Parser;
    std::string arch_;
    std::map<std::string, std::map<std::string, RegFileValue>> keys_;  // both levels lower-cased
};

// Decodes the body of a quoted string of a registry file (without the quotes): "\\" "\"" "\n" ...,
// "\x" with up to four hex digits (a UTF-16 unit), "\" with up to three octal digits. UTF-8 out.
std::string unescapeRegString(std::string_view body);

std::string asciiLower(std::string_view s);

}  // namespace vorn::gamepaths

// What the JSON of vorn-cli shows of stored bytes: hex of a run, a text in the dump's code page.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/code_page.h"

namespace vorn::cli {

// JSON that keeps its keys in the order they were added, so a dump follows the file layout.
using Json = nlohmann::ordered_json;

inline std::string hexBytes(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// The code page a dump shows a file's texts in, chosen from the texts, and what to say about it.
struct ShownCodePage {
    CodePage page;
    std::string note;
};
// Set by the command line (the texts' own code page unless --codepage was given); unset, a dump
// keeps the code page it was given.
using CodePageChooser =
    std::function<ShownCodePage(const std::vector<std::string>& texts, const CodePage& given)>;
inline CodePageChooser& dumpCodePageChooser() {
    static CodePageChooser chooser;
    return chooser;
}

// The code page the texts of a dump are converted from; set for the length of a dump by
// DumpCodePage.
inline CodePage& dumpCodePage() {
    static CodePage page;
    return page;
}
class DumpCodePage {
public:
    explicit DumpCodePage(CodePage page) : previous_(std::exchange(dumpCodePage(), std::move(page))) {}
    ~DumpCodePage() { dumpCodePage() = std::move(previous_); }
    DumpCodePage(const DumpCodePage&) = delete;
    DumpCodePage& operator=(const DumpCodePage&) = delete;

private:
    CodePage previous_;
};

// Stored text as UTF-8; a text with bytes that are no character of the code page as
// {"text": UTF-8 with U+FFFD for those bytes, "bytes": hex of what is stored}, so nothing is lost.
inline Json storedTextJson(std::string_view stored) {
    std::string utf8;
    if (dumpCodePage().decode(stored, utf8)) return utf8;
    const auto* b = reinterpret_cast<const uint8_t*>(stored.data());
    return Json{{"text", std::move(utf8)}, {"bytes", hexBytes(std::span(b, stored.size()))}};
}

}  // namespace vorn::cli

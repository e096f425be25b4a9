// Civilopedia-style entry files from memory: any input reads and writes back to the same bytes. Then
// the first entries are copied, renamed, removed and added to; each change either happens or is
// refused leaving the bytes as they were, and what it leaves reads back to the same entries.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gametext/pedia_text.h"

namespace {

using vorn::gametext::GameTextRefused;
using vorn::gametext::PediaText;

std::vector<std::string> keys(const PediaText& t) {
    std::vector<std::string> k;
    for (const auto& e : t.entries()) k.push_back(e.key);
    return k;
}

void check(const PediaText& t) {
    const std::string bytes = t.bytes();
    const PediaText again = PediaText::parse(bytes);
    if (again.bytes() != bytes || keys(again) != keys(t)) std::abort();
}

template <class Change>
void attempt(PediaText& t, Change change) {
    const std::string before = t.bytes();
    try {
        change();
    } catch (const GameTextRefused&) {
        if (t.bytes() != before) std::abort();
    }
    check(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    PediaText t = PediaText::parse(input);
    if (t.bytes() != input) std::abort();
    check(t);
    const std::vector<std::string> first = [&] {
        std::vector<std::string> k = keys(t);
        if (k.size() > 3) k.resize(3);
        return k;
    }();
    for (const std::string& key : first) {
        attempt(t, [&] { t.copyEntry(key, key + "_C"); });
        attempt(t, [&] { t.copyAllEntriesOf(key, key + "_A"); });
        attempt(t, [&] { t.copyArticle(key, key + "_P"); });
        attempt(t, [&] { t.copyBuildingIcons(key, key + "_I"); });
        attempt(t, [&] { t.insertEntry(key + "_N", {"", "^text"}, key); });
        attempt(t, [&] { t.renameEntry(key, key + "_R"); });
        attempt(t, [&] { t.removeEntry(key + "_R"); });
    }
    attempt(t, [&] { t.insertEntry("END_ENTRY", {"last"}); });
    return 0;
}

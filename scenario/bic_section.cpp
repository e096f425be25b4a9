#include "scenario/bic_section.h"

#include <algorithm>

namespace vorn {

void reportSurplusLog(Diagnostics& diag, std::string_view text, int64_t bytesLeft) {
    diag.sessionLog(LogCategory::BicGet, std::string(text) + std::to_string(bytesLeft));
}

bool zerosFrom(const StreamBuffer& s, int64_t offset) {
    const std::vector<uint8_t>& d = s.data();
    if (offset < 0 || offset > int64_t(d.size())) return false;
    return std::all_of(d.begin() + std::ptrdiff_t(offset), d.end(), [](uint8_t b) { return b == 0; });
}

void reportSurplusMessage(Diagnostics& diag, std::string_view tag, int64_t bytesLeft) {
    diag.languageError(LogCategory::BicGet, errmsg::kRecordSurplus, {std::string(tag), std::to_string(bytesLeft)});
}

}  // namespace vorn

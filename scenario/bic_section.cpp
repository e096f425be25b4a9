#include "scenario/bic_section.h"

namespace vorn {

void reportSurplusLog(Diagnostics& diag, std::string_view text, int64_t bytesLeft) {
    diag.sessionLog(LogCategory::BicGet, std::string(text) + std::to_string(bytesLeft));
}

void reportSurplusMessage(Diagnostics& diag, std::string_view tag, int64_t bytesLeft) {
    diag.languageError(LogCategory::BicGet, errmsg::kRecordSurplus, {std::string(tag), std::to_string(bytesLeft)});
}

}  // namespace vorn

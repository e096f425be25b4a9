/*
 * Exceptions of the format layer: FormatError joins a reason and the parser's position into its
 * message, fail throws it, and VornError adds a game-tool error number.
 */
#include "format_error.h"

namespace vorn {
namespace {

// "a.biq", "bad count", section BLDG, record 3 and offset 40 give "a.biq: bad count (section BLDG,
// record 3) at byte offset 40"; a record without a section is left out.
std::string describe(const std::string& reason, const FormatContext& w) {
    std::string s;
    if (!w.file.empty()) s += w.file + ": ";
    s += reason;
    if (!w.section.empty()) {
        s += " (section " + w.section;
        if (w.record >= 0) s += ", record " + std::to_string(w.record);
        s += ")";
    }
    if (w.offset >= 0) s += " at byte offset " + std::to_string(w.offset);
    return s;
}

}  // namespace

FormatError::FormatError(std::string reason, FormatContext where)
    : std::runtime_error(describe(reason, where)), reason_(std::move(reason)), where_(std::move(where)) {}

void fail(std::string reason, FormatContext where) { throw FormatError(std::move(reason), std::move(where)); }

VornError::VornError(int64_t number, std::string source, std::string description)
    : std::runtime_error(std::move(description)), number_(number), source_(std::move(source)) {}

}  // namespace vorn

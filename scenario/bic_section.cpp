/*
 * Implements the editing entry points of a section by handing each to the free edit functions,
 * together with the set of sections whose references they must keep in step. It also holds the
 * helpers that records use to report bytes beyond their known layout.
 */
#include "scenario/bic_section.h"

#include <algorithm>

#include "scenario/bic2.h"

namespace vorn {

// A section that belongs to a scenario edits within the whole scenario's scope, so indexes stored
// in other sections follow the edit. A section without a parent is the only member of its scope.
SectionSet BicSection::editScope() {
    if (Parent) return Parent->editScope();
    SectionSet alone;
    alone.at[size_t(id())] = this;
    alone.version = kV12_08;  // a lone collection: every field counts
    return alone;
}

Edit BicSection::swapRecords(int32_t i, int32_t j) { return vorn::swapRecords(editScope(), id(), i, j); }

Edit BicSection::insertRecord(int32_t at, const AnyRecord& record) {
    // A negative `at` appends: with 5 records, -1 inserts at index 5.
    return vorn::insertRecord(editScope(), id(), at < 0 ? Count() : at, record);
}

Edit BicSection::removeRecord(int32_t at) { return vorn::removeRecord(editScope(), id(), at); }

Edit BicSection::copyRecord(int32_t source, int32_t at) {
    if (source < 0 || source >= Count())
        throw std::out_of_range(std::string("no ") + tag() + " record " + std::to_string(source) + " to copy");
    std::shared_ptr<const AnyRecord> copy = recordCopy(source);
    // By default the copy lands right after its source. Passing `source` as well lets the insert
    // take over the source's entry in lists that hold one entry per record.
    return vorn::insertRecord(editScope(), id(), at < 0 ? source + 1 : at, *copy, source);
}

void reportSurplusLog(Diagnostics& diag, std::string_view text, int64_t bytesLeft) {
    diag.sessionLog(LogCategory::BicGet, std::string(text) + std::to_string(bytesLeft));
}

bool zerosFrom(const StreamBuffer& s, int64_t offset) {
    const std::span<const uint8_t> d = s.written();
    // An offset past the written data yields false. An offset exactly at the end leaves no bytes
    // to test, so all_of gives true.
    if (offset < 0 || offset > int64_t(d.size())) return false;
    return std::all_of(d.begin() + std::ptrdiff_t(offset), d.end(), [](uint8_t b) { return b == 0; });
}

void reportSurplusMessage(Diagnostics& diag, std::string_view tag, int64_t bytesLeft) {
    diag.languageError(LogCategory::BicGet, errmsg::kRecordSurplus, {std::string(tag), std::to_string(bytesLeft)});
}

}  // namespace vorn

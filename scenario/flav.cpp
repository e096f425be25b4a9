/*
 * Reads and writes FLAV by hand: a tag, a Long count, then each group through its own io, with the
 * stream's error context naming FLAV meanwhile.
 */
#include "scenario/flav.h"

#include <utility>

namespace vorn {

bool BIC_Flavor::deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) {
    // Marked so a tag mismatch can rewind, leaving the stream as it was for whatever reads next.
    s.Mark();
    int64_t n = 4;
    if (s.getString(n) != tag()) {
        present_ = false;
        s.rewind();
        return false;
    }
    present_ = true;
    diag.sessionLog(LogCategory::BicGet, std::string("Loading ") + displayName() + " (" + tag() + ")");
    // Saves the enclosing section name for error messages and puts it back once the groups are
    // read.
    std::string outerSection = std::exchange(s.context.section, tag());
    int32_t count = s.getLong(-1);
    if (count < 0) s.fail("negative record count " + std::to_string(count));
    // Each group needs at least its 4-byte count, so a count of 1000 with 100 bytes left fails
    // here, before reserve.
    if (int64_t(count) * 4 > s.available())
        s.fail("record count " + std::to_string(count) + " is larger than the data that follows");
    records_.clear();
    records_.reserve(size_t(count));
    FieldReader reader(s, version);
    for (int32_t i = 0; i < count; ++i) {
        s.context.record = i;
        records_.emplace_back();
        records_.back().io(reader);
    }
    s.context.record = -1;
    s.context.section = std::move(outerSection);
    s.unMark();
    return true;
}

void BIC_Flavor::serialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) const {
    if (!present_) return;
    diag.sessionLog(LogCategory::BicPut, std::string("Writing ") + displayName() + "(" + tag() + ")");
    s.putString(tag());
    s.putLong(int32_t(records_.size()));
    FieldWriter writer(s, version);
    for (const BIC_FLAVStructure& g : records_) const_cast<BIC_FLAVStructure&>(g).io(writer);
}

}  // namespace vorn

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "savegame/save_io.h"
#include "scenario/record_io.h"

namespace vorn::cli {

// Notes where every record field of the original bytes begins while they are read, so that the
// first difference of a rewrite can be named by section, record and field.
class FieldLocator : public FieldTrace, public SaveFieldTrace {
public:
    struct Place {
        int64_t offset;
        std::string section;
        int64_t record;
        std::string field;
    };
    void field(const StreamBuffer& s, const char* name) override {
        places.push_back({s.Tell(), s.context.section, s.context.record, name});
    }
    void field(int64_t offset, const FormatContext& where, const char* name) override {
        places.push_back({offset, where.section, where.record, name});
    }
    // "section TAG, record N, field NAME" of the last field that begins at or before `offset`;
    // `before` when none does.
    std::string describe(int64_t offset, const std::string& before) const {
        const Place* at = nullptr;
        for (const Place& p : places)
            if (p.offset <= offset) at = &p;
        if (!at) return before;
        std::string text = "section " + (at->section.empty() ? std::string("?") : at->section);
        if (at->record >= 0) text += ", record " + std::to_string(at->record);
        return text + ", field " + at->field;
    }

    std::vector<Place> places;
};

}  // namespace vorn::cli

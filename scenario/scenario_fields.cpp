/*
 * Looks up sections and records of a parsed scenario for the tools. It maps a tag to its section,
 * lists a record's fields at the scenario's version, and turns a user's key into a record index.
 * It also lays out the fields in front of a section's records. visitSection dispatches a section
 * id to the typed collection of its record class.
 */
#include "scenario/scenario_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vorn {

namespace {

// Checks the lengths first so std::equal never reads past `b`. Each byte goes through unsigned
// char so that bytes above 127 do not reach tolower as negative values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Scans kSectionTable in order; the first tag that matches decides the result.
std::optional<SectionId> sectionIdOfTag(std::string_view tag) {
    for (int i = 0; i < kSectionCount; ++i)
        if (sameIgnoringCase(tag, kSectionTable[size_t(i)].tag)) return SectionId(i);
    return std::nullopt;
}

std::vector<Field> scenarioRecordFields(const BIC2& scenario, SectionId id, int32_t index, bool* consistent) {
    // Set true before visiting so that recordFields only ever clears it; an index outside leaves
    // it true and returns no fields.
    if (consistent) *consistent = true;
    const ScenarioVersion v = scenario.formatVersion();
    return visitSection(scenario, id, [&](auto& c) {
        if (index < 0 || index >= c.Count()) return std::vector<Field>{};
        return recordFields(c.Item(index), v, consistent);
    });
}

std::string scenarioRecordName(const BIC2& scenario, SectionId id, int32_t index) {
    const BicSection* section = scenario.section(id);
    return section ? section->recordName(index) : std::string();
}

std::optional<int32_t> findScenarioRecord(const BIC2& scenario, SectionId id, std::string_view key) {
    const BicSection* section = scenario.section(id);
    if (!section || key.empty()) return std::nullopt;
    int32_t index = -1;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
    // The key is an index only if from_chars consumes all of it: "12" gives 12, while "12a" or "
    // 12" falls through to the name search. "-1" parses and is then out of range, so it yields
    // nothing.
    if (ec == std::errc() && end == key.data() + key.size()) {
        if (index < 0 || index >= section->Count()) return std::nullopt;
        return index;
    }
    const int32_t count = section->Count();
    for (int32_t i = 0; i < count; ++i)
        if (scenarioRecordName(scenario, id, i) == key) return i;
    const int32_t byId = visitSection(scenario, id, [&](auto& c) {
        // The ID scan is compiled only for record classes whose ID has StringValue; every other
        // section yields -1.
        if constexpr (requires { c.Item(0).ID.StringValue(); }) {
            for (int32_t i = 0; i < c.Count(); ++i)
                if (c.Item(i).ID.StringValue() == key) return i;
        }
        return int32_t(-1);
    });
    if (byId >= 0) return byId;
    // Runs last, so an exact name or ID match anywhere in the section wins over a match that
    // differs only in case.
    for (int32_t i = 0; i < count; ++i)
        if (sameIgnoringCase(scenarioRecordName(scenario, id, i), key)) return i;
    return std::nullopt;
}

// With offset 100 the tag sits at 100 and the count at 104. For CULT before kV4_00 the FieldWalker
// places headerLongs after the tag and moves the count past them.
std::vector<Field> sectionFrameFields(const BIC2& scenario, SectionId id, int64_t offset) {
    std::vector<Field> fields;
    const BicSection* section = scenario.section(id);
    fields.push_back(Field::layout("tag", offset, section->tag()));
    offset += 4;
    if (auto* cult = dynamic_cast<BIC_Culture*>(scenario.section(id)); cult && scenario.formatVersion() < kV4_00) {
        FieldWalker<ScenarioVersion> w(fields, scenario.formatVersion(), offset);
        w(cult->headerLongs, "headerLongs");
        w.finish();
        offset = w.offset();
    }
    fields.push_back(Field::layout("count", offset, section->Count()));
    return fields;
}

}  // namespace vorn

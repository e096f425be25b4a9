#include "scenario/section_summary.h"

#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "scenario/bic2.h"

namespace vorn {

std::vector<SectionSummary> sectionSummaries(const BIC2& scenario) {
    std::vector<SectionSummary> rows;
    SilentDiagnostics quiet;
    const ScenarioVersion v = scenario.formatVersion();
    for (int i = 0; i < kSectionCount; ++i) {
        const SectionId id = SectionId(i);
        const BicSection* sec = scenario.section(id);
        if (!sec || !sec->isValid()) continue;
        // The size is what the writer makes of it, so that the rows add up to the file.
        int64_t bytes = -1;
        try {
            StreamBuffer s;
            sec->serialize(s, id == SectionId::VER ? kV12_07 : v, quiet);
            bytes = int64_t(s.takeBuffer().size());
        } catch (const std::exception&) {
            // A file read only in part: its rows are still worth showing.
        }
        rows.push_back({id, sec->tag(), sec->displayName(), sec->Count(), bytes});
    }
    return rows;
}

}  // namespace vorn

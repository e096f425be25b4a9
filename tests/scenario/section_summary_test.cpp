// The section rows of `info` and the section order window, on real files.
#include <gtest/gtest.h>

#include "scenario/bic2.h"
#include "scenario/section_summary.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

// Laid end to end after the header, the rows cover the file: each begins with its tag where the
// file has it, so the order and the sizes are the file's.
TEST(SectionSummaries, RowsAreTheFilesSectionsInStoredOrderAndSize) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* name :
         {"scenarios/Custom All.biq", "scenarios/Custom Rules Only.biq", "scenarios/Euro.bic",
          "expanded/James's Mod.biq", "scenarios/Custom Map Only with Units.biq"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = test::readFileBytes(testdata / name);
        SilentDiagnostics quiet;
        bool ok = false;
        auto scenario = test::readScenario(bytes, quiet, ok);
        ASSERT_TRUE(ok);
        const std::vector<SectionSummary> rows = sectionSummaries(*scenario);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().tag, "VER#");
        size_t at = scenario->hasHeader() ? 4 : 0;
        for (const SectionSummary& row : rows) {
            ASSERT_LE(at + 4, bytes.size()) << row.tag;
            EXPECT_EQ(std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4), row.tag);
            EXPECT_EQ(row.records, scenario->section(row.id)->Count()) << row.tag;
            EXPECT_FALSE(row.name.empty());
            at += size_t(row.bytes);
        }
        EXPECT_EQ(at, bytes.size());
    }
}

}  // namespace
}  // namespace vorn

// A scenario file read for a tool window: a damaged one is said once, naming its path once.
#include "app/widgets/tool_files.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"

namespace vorn::test {
namespace {

using ToolFilesTest = WidgetFixture;

TEST_F(ToolFilesTest, ADamagedScenarioIsToldNamingItsPathOnce) {
    const auto data = testdataDir();
    if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
    // A real scenario cut short in the middle of its sections.
    std::vector<uint8_t> bytes = readFileBytes(*data / "scenarios" / "Custom Rules Only.biq");
    bytes.resize(bytes.size() / 2);
    const QString damaged = path("Damaged Rules.biq");
    writeFileBytes(filePath(damaged), bytes);

    auto files = toolScenarioFiles(context);
    EXPECT_FALSE(readScenarioFile(*files, diag, damaged));
    std::vector<std::string> said;
    for (const auto& e : diag.entries) {
        if (e.kind == RecordingDiagnostics::Entry::SessionLog ||
            e.kind == RecordingDiagnostics::Entry::ToolLog)
            continue;
        std::string text = e.text;
        for (const std::string& a : e.args) text += " " + a;
        said.push_back(text);
    }
    ASSERT_EQ(said.size(), 1u);
    const std::string name = damaged.toStdString();
    const size_t first = said[0].find(name);
    ASSERT_NE(first, std::string::npos) << said[0];
    EXPECT_EQ(said[0].find(name, first + 1), std::string::npos) << said[0];
}

}  // namespace
}  // namespace vorn::test

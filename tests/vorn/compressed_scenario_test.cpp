// Compressed scenarios open through the scenario file procedures with the built-in decoder: they
// read as their expanded twins do, and the decompressed copy does not outlive the open file.
#include <gtest/gtest.h>

#include "core/install_paths.h"
#include "core/vorn/decompress_file.h"
#include "scenario/scenario_files.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

// Adapts the file decoder to the Decompressor signature. Because it captures diag by reference,
// diag must outlive every ScenarioFiles that holds the callable.
Decompressor builtIn(Diagnostics& diag) {
    return [&diag](const std::filesystem::path& source, const std::filesystem::path& target) {
        return companion::DecompressFile(source, target, false, diag);
    };
}

TEST(CompressedScenario, OpensAsItsExpandedTwinAndLeavesNoTemporary) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* name : {"5 Mesoamerica.biq", "James's Mod.biq", "TETurkhan Test of Time (World Map & Cities).bix"}) {
        SCOPED_TRACE(name);
        RecordingDiagnostics diag;
        ScenarioFiles files(diag, nullptr, builtIn(diag));
        std::filesystem::path temporary;
        {
            auto opened = files.OpenScenarioFile(testdata / "scenarios" / name, popup::kCannotOpenScenario);
            ASSERT_TRUE(opened) << files.lastError;
            ASSERT_TRUE(opened->decompressed());
            temporary = opened->temporary;
            // The copy sits in its own folder directly under the system temp directory. Appending
            // "" gives both paths a trailing separator so they compare equal.
            EXPECT_EQ(temporary.parent_path().parent_path() / "", std::filesystem::temp_directory_path() / "");
            std::vector<uint8_t> bytes(size_t(opened->file.size()));
            opened->file.readAt(0, bytes.data(), int64_t(bytes.size()));
            EXPECT_TRUE(bytes == test::readFileBytes(testdata / "expanded" / name));
        }
        // Closing removes the whole folder, not just the file.
        EXPECT_FALSE(std::filesystem::exists(temporary.parent_path()));
    }
}

TEST(CompressedScenario, LoadsWithItsDefaultRulesAndWritesTheExpandedBytes) {
    VORN_REQUIRE_TESTDATA(testdata);
    RecordingDiagnostics diag;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(diag, &paths, builtIn(diag));
    ASSERT_TRUE(files.LoadScenario(testdata / "scenarios/James's Mod.biq")) << files.lastError;
    ASSERT_TRUE(files.CurrentScenario);
    // A scenario with no rules of its own falls back to the default rules found under the fixed
    // install path.
    EXPECT_TRUE(files.DefaultRules);
    EXPECT_TRUE(files.WriteScenario(*files.CurrentScenario) ==
                test::readFileBytes(testdata / "expanded/James's Mod.biq"));
}

TEST(CompressedScenario, ADamagedStreamIsRefusedWithTheCallersMessage) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir dir;
    std::vector<uint8_t> bytes = test::readFileBytes(testdata / "scenarios/5 Mesoamerica.biq");
    // Cutting the file in half leaves a compressed stream that ends too early.
    bytes.resize(bytes.size() / 2);
    test::writeFileBytes(dir / "cut.biq", bytes);
    RecordingDiagnostics diag;
    ScenarioFiles files(diag, nullptr, builtIn(diag));
    // 53 is the caller's popup number. The failure has to name the file and be shown as that popup
    // rather than as a message of the decoder's own.
    EXPECT_FALSE(files.OpenScenarioFile(dir / "cut.biq", 53));
    EXPECT_NE(files.lastError.find("cut.biq"), std::string::npos);
    bool shown = false;
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Popup && e.number == 53) shown = true;
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace vorn

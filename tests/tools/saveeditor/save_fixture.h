/*
 * A gtest fixture that opens the sample saves of the test data with the Conquests rules as their
 * default rules. It also gives the tests helpers to read written bytes back, to list the save
 * checker's findings and to list the differences between two saves. SetUp reads conquests.biq into
 * the FixedDefaultRules that open and readBack hand to each save they make, so both depend on
 * SetUp having run. kSamples names the saves that the tests' loops go through.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/save_edit.h"
#include "core/vorn/decompress_file.h"
#include "edit/save_document.h"
#include "savegame/save_check.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn::saveeditor::test {

namespace fs = std::filesystem;

// The real saves with the Conquests rules of the test data as their default rules.
class RealSave : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = vorn::test::testdataDir();
        // Without the test data every test of the fixture is skipped, not failed.
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        bool ok = false;
        std::shared_ptr<BIC2> r = vorn::test::readScenario(
            vorn::test::readFileBytes(testdata / "rules" / "conquests.biq"), quiet, ok);
        // A fatal failure here returns from SetUp with rules still empty, and gtest then does not
        // run the test body.
        ASSERT_TRUE(ok);
        rules = std::make_unique<FixedDefaultRules>(std::move(r));
    }
    std::unique_ptr<edit::SaveDocument> open(const std::string& name) {
        std::string error;
        // The callback is how open decompresses a source file into a target, reporting into its
        // own SilentDiagnostics.
        auto doc = edit::SaveDocument::open(
            testdata / "saves" / name, quiet, rules.get(),
            [](const fs::path& source, const fs::path& target) {
                SilentDiagnostics q;
                return companion::DecompressFile(source, target, false, q);
            },
            error);
        // Only an expectation: a failed open is reported with its error, and the caller gets
        // nullptr to check.
        EXPECT_NE(doc, nullptr) << name << ": " << error;
        return doc;
    }
    // The save the bytes read back as; nothing when they do not read.
    std::unique_ptr<SaveFile> readBack(const std::vector<uint8_t>& bytes) {
        auto save = std::make_unique<SaveFile>(quiet, rules.get());
        if (!save->deserialize(bytes)) return nullptr;
        return save;
    }
    static std::vector<std::string> findings(const SaveFile& save) {
        std::vector<std::string> out;
        for (const Finding& f : checkSave(save)) out.push_back(f.text());
        return out;
    }
    // "SECTION.field" of every difference, "+SECTION" / "-SECTION" for records added and removed.
    static std::vector<std::string> changedFields(const SaveFile& a, const SaveFile& b) {
        std::vector<std::string> out;
        const CodePage& cp = CodePage::findOrDefault(CodePage::kDefault);
        for (const edit::Difference& d : cli::compareSaves(a, b, cp)) {
            if (d.kind == edit::Difference::Kind::Added)
                out.push_back("+" + d.section);
            else if (d.kind == edit::Difference::Kind::Removed)
                out.push_back("-" + d.section);
            else
                out.push_back(d.section + "." + d.field);
        }
        return out;
    }

    fs::path testdata;
    SilentDiagnostics quiet;
    std::unique_ptr<FixedDefaultRules> rules;
};

inline const char* const kSamples[] = {"COTM162.SAV", "unc-test.sav"};

}  // namespace vorn::saveeditor::test

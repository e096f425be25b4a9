// The code page the players' real files look like: the Chinese edition's save is seen as 936, every
// other file keeps 1252 with nothing to say.
#include <gtest/gtest.h>

#include "core/code_page_guess.h"
#include "savegame/file_texts.h"
#include "savegame/save_file.h"
#include "scenario/bic2.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

TEST(CodePageGuessOfRealFiles, TheChineseSaveLooksLike936AndTheOthersKeep1252) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules rules(files, &paths);
    const CodePage windows1252;

    struct Case {
        const char* file;  // the compressed ones as the decompressor gives them
        int guess;
    };
    const Case saves[] = {
        {"saves/20111102-005808.SAV", 936},
        {"saves/unc-test.sav", 0},
        {"expanded/COTM162.SAV", 0},
    };
    for (const Case& c : saves) {
        SCOPED_TRACE(c.file);
        SaveFile save(quiet, &rules);
        StreamBuffer s;
        s.setBuffer(test::readFileBytes(testdata / c.file));
        ASSERT_TRUE(save.deserialize(s)) << save.lastError;
        const CodePageGuess guess = guessCodePage(saveTexts(save), windows1252);
        EXPECT_EQ(guess.number, c.guess);
        EXPECT_FALSE(guess.unclear);
        // Read in the code page it looks like, it has nothing more to say.
        if (c.guess) EXPECT_EQ(guessCodePage(saveTexts(save), CodePage::findOrDefault(c.guess)).number, 0);
    }

    int scenarios = 0;
    for (const char* folder : {"scenarios", "expanded", "rules"})
        for (const auto& entry : std::filesystem::directory_iterator(testdata / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".biq" && ext != ".bic" && ext != ".bix") continue;
            SCOPED_TRACE(entry.path().string());
            auto bytes = test::readFileBytes(entry.path());
            // Compressed files are read in their expanded form.
            if (!bytes.empty() && bytes[0] == 0) continue;
            BIC2 scenario;
            StreamBuffer s;
            s.setBuffer(std::move(bytes));
            ASSERT_TRUE(scenario.deserialize(s, quiet)) << scenario.lastError;
            const CodePageGuess guess = guessCodePage(scenarioTexts(scenario), windows1252);
            EXPECT_EQ(guess.number, 0);
            EXPECT_FALSE(guess.unclear);
            ++scenarios;
        }
    EXPECT_GE(scenarios, 17);
}

}  // namespace
}  // namespace vorn

// The one open and one save dialog: texts and file types from the language file, the folder of the
// last answer kept in the settings store, a cancelled dialog.
#include <QDir>

#include "app/widgets/file_dialogs.h"
#include "tests/app_widgets/widget_fixture.h"

namespace vorn::test {
namespace {

class FileDialogsTest : public WidgetFixture {
protected:
    FileDialogsTest() {
        useShippedLanguage();
        context.fileDialog = [this](const FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        };
    }
    std::vector<FileDialogRequest> asked;
    std::optional<QString> answer;
};

TEST_F(FileDialogsTest, FiltersPerEditionAndTheLastFolder) {
    answer = path("Scenarios/Big/Earth.biq");
    EXPECT_EQ(openFileDialog(context, nullptr, dialogtext::kOpenScenario, scenarioFilters()), answer);
    ASSERT_EQ(asked.size(), 1u);
    const FileDialogRequest& open = asked[0];
    EXPECT_EQ(open.kind, FileDialogRequest::Open);
    EXPECT_EQ(open.title, "Open a scenario or rules file");
    EXPECT_EQ(open.filters, (QStringList{"Scenario and rules files (*.bic *.BIC *.bix *.BIX *.biq *.BIQ)",
                                         "Civilization III scenarios (BIC) (*.bic *.BIC)",
                                         "Play the World scenarios (BIX) (*.bix *.BIX)",
                                         "Conquests scenarios (BIQ) (*.biq *.BIQ)", "All files (*)"}));
    EXPECT_TRUE(open.folder.isEmpty()) << "nothing chosen yet";

    // The next dialog opens where the last answer was, also in the next run of the program.
    Registry nextRun{RegistryLocation{dir.filePath("cfg")}};
    ToolContext later{language, settings, nextRun, diag, images, scenario, save, context.fileDialog, {}};
    answer = path("Saves/auto.sav");
    EXPECT_EQ(saveFileDialog(later, nullptr, dialogtext::kSaveSaveAs, {savedGameFilter()}, "Copy.SAV", "sav"),
              answer);
    ASSERT_EQ(asked.size(), 2u);
    const FileDialogRequest& saveAs = asked[1];
    EXPECT_EQ(saveAs.kind, FileDialogRequest::Save);
    EXPECT_EQ(saveAs.folder, path("Scenarios/Big"));
    EXPECT_EQ(saveAs.filters, (QStringList{"Saved games (*.sav *.SAV)", "All files (*)"}));
    EXPECT_EQ(saveAs.proposedName, "Copy.SAV");
    EXPECT_EQ(saveAs.defaultSuffix, "sav");
    EXPECT_EQ(lastDialogFolder(context), path("Saves"));

    // Cancelled: nothing, and the folder stays.
    answer.reset();
    EXPECT_FALSE(
        openFileDialog(context, nullptr, dialogtext::kOpenSave, {scenarioFilter(Edition::BaseGame)}));
    EXPECT_EQ(asked.back().filters.first(), "Civilization III scenarios (BIC) (*.bic *.BIC)");
    EXPECT_EQ(lastDialogFolder(context), path("Saves"));
    // A folder given by the tool wins over the remembered one.
    openFileDialog(context, nullptr, dialogtext::kOpenScenario, scenarioFilters(), path("Conquests"));
    EXPECT_EQ(asked.back().folder, path("Conquests"));
}

// Before any file was chosen a dialog opens in the game's scenarios, found in any case, not in
// the folder the program was started from; a remembered folder wins.
TEST_F(FileDialogsTest, TheFirstDialogOpensInTheGamesScenarios) {
    QDir(dir.path()).mkpath("Conquests/scenarios");
    registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, "C3CPath", path("Conquests"));
    registry.rediscoverGamePaths();
    openFileDialog(context, nullptr, dialogtext::kOpenScenario, scenarioFilters());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, path("Conquests/scenarios"));

    answer = path("Elsewhere/a.biq");
    openFileDialog(context, nullptr, dialogtext::kOpenScenario, scenarioFilters());
    openFileDialog(context, nullptr, dialogtext::kOpenScenario, scenarioFilters());
    EXPECT_EQ(asked.back().folder, path("Elsewhere"));
}

}  // namespace
}  // namespace vorn::test

// A switch with a file after it opens the real tool with that file loaded; a file that cannot be
// opened is said by the tool, naming the file, and the tool's window still opens.
#include <QLabel>

#include "app/widgets/tool_files.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/support/testdata.h"
#include "tools/pedia/pedia_window.h"
#include "tools/unitwizard/unit_wizard_window.h"

namespace vorn::test {
namespace {

class SwitchFilesTest : public ShellFixture {
protected:
    // The program's own tools, not the fixture's stand-ins.
    bool startReal(QStringList args) {
        ShellOptions o = options(std::move(args));
        // A folder of logs per start: the shell before was dropped without its shutdown.
        o.dataFolder = path("data" + QString::number(++starts));
        o.tools = nullptr;
        o.toolList = toolList();
        return startShell(o);
    }
    int starts = 0;
};

// What a tool window shows as loaded: its document's file, or for the map converter the status of
// its Rules.txt.
QString loadedFile(QWidget* window) {
    if (auto* pedia = qobject_cast<pedia::PediaWindow*>(window))
        return pedia->document() ? pathText(pedia->document()->path()) : QString();
    if (auto* wizard = qobject_cast<unitwizard::UnitWizardWindow*>(window))
        return wizard->scenarioDocument() ? pathText(wizard->scenarioDocument()->path()) : QString();
    if (auto* tool = qobject_cast<ToolWindow*>(window); tool && tool->document())
        return pathText(tool->document()->path());
    if (auto* status = window->findChild<QLabel*>("lblRulesStatus")) return status->text();
    return {};
}

TEST_F(SwitchFilesTest, EachSwitchOpensItsToolWithTheFileGiven) {
    VORN_REQUIRE_TESTDATA(testdata);
    // A save whose own rules need the default ones.
    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, "C3CPath", pathText(testdata / "rules"));
    const QString scenario = pathText(testdata / "scenarios" / "Custom All.biq");
    struct Row {
        QString word;
        QString file;
        ToolId tool;
        QString shows;  // part of what loadedFile gives
    };
    const std::vector<Row> rows = {
        {"/sge", pathText(testdata / "saves" / "unc-test.sav"), ToolId::SaveGameEditor, "unc-test.sav"},
        {"/ct", scenario, ToolId::CopyTool, "Custom All.biq"},
        {"/uwiz", scenario, ToolId::UnitWizard, "Custom All.biq"},
        {"/pedia", pathText(testdata / "mods" / "jamesmod"), ToolId::PediaEditor, "Civilopedia.txt"},
        {"/mpcnv", pathText(testdata / "civ2" / "rules" / "RULES.TXT"), ToolId::MapConverter, "RULES.TXT:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word.toStdString());
        shell.reset();
        boxes.shown.clear();
        ASSERT_TRUE(startReal({row.word, row.file}));
        QWidget* window = shell->toolWindow(row.tool);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(loadedFile(window).contains(row.shows)) << loadedFile(window).toStdString();
        EXPECT_TRUE(lines.contains("STARTUP: Autoloading " + row.file));
        for (const auto& box : boxes.shown)
            EXPECT_FALSE(box.text.contains(QFileInfo(row.file).fileName())) << box.text.toStdString();
    }
}

TEST_F(SwitchFilesTest, AFileThatCannotBeOpenedIsSaidAndTheToolStillOpens) {
    QFile truncated(path("short.sav"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write("CIV3");
    truncated.close();
    for (const QString& file : {path("short.sav"), path("missing.sav")}) {
        SCOPED_TRACE(file.toStdString());
        shell.reset();
        boxes.shown.clear();
        ASSERT_TRUE(startReal({"/sge", file}));
        QWidget* window = shell->toolWindow(ToolId::SaveGameEditor);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(loadedFile(window), "");
        bool named = false;
        for (const auto& box : boxes.shown) named = named || box.text.contains(QFileInfo(file).fileName());
        EXPECT_TRUE(named) << "the tool's message names the file";
    }
}

}  // namespace
}  // namespace vorn::test

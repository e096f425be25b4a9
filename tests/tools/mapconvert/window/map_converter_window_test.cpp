// The map converter's wizard, driven offscreen on the real maps and rules files.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <filesystem>

#include "app/widgets/file_dialogs.h"
#include "gamepaths/game_paths.h"
#include "scenario/bic2.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/mapconvert/map_converter_window.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using mapconvert::MapConverterWindow;
using mapconvert::OutputFormat;

std::unique_ptr<BIC2> readScenarioFileForTest(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    if (!scenario->deserialize(s, quiet)) return nullptr;
    return scenario;
}

class MapConverterWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        // Conquests is installed where the real rules file lies; the other editions are not.
        gamepaths::DiscoveryOptions options;
        const std::string rules = (testdata_ / "rules").string();
        options.env = [rules](const std::string& name) -> std::optional<std::string> {
            if (name == "VORN_C3C_PATH") return rules;
            return std::nullopt;
        };
        options.prefixes = std::vector<fs::path>{};
        options.home = dir.path().toStdString();
        gameRegistry_ = std::make_unique<Registry>(RegistryLocation{dir.filePath("cfg")}, options);
        gameContext_ = std::make_unique<ToolContext>(
            ToolContext{language, settings, *gameRegistry_, diag, images, scenario, save, {}, {}});
        gameContext_->fileDialog = [this](const FileDialogRequest& r) -> std::optional<QString> {
            requests_.push_back(r);
            if (answers_.empty()) return std::nullopt;
            const QString a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
    }
    std::unique_ptr<MapConverterWindow> open() {
        auto w = std::make_unique<MapConverterWindow>(*gameContext_);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    template <class T>
    static T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QString file(const std::string& rel) const { return QString::fromStdString((testdata_ / rel).string()); }

    fs::path testdata_;
    std::unique_ptr<Registry> gameRegistry_;
    std::unique_ptr<ToolContext> gameContext_;
    std::vector<QString> answers_;
    std::vector<FileDialogRequest> requests_;
};

// Rules.txt, a Conquests map, Start: the map and then the file to write are asked for, the progress
// runs to the end, the summary tells the new map, and the file has the start positions' peoples.
TEST_F(MapConverterWindowTest, WizardConvertsARealMapIntoAConquestsMap) {
    auto w = open();
    EXPECT_EQ(w->page(), MapConverterWindow::Welcome);
    EXPECT_EQ(child<QGroupBox>(*w, "fraWelcome")->title(), "Welcome");
    EXPECT_EQ(child<QGroupBox>(*w, "fraOptions")->title(), "Conversion Options");
    EXPECT_EQ(child<QGroupBox>(*w, "fraSummary")->title(), "Summary");
    EXPECT_EQ(child<QCheckBox>(*w, "chkRivers")->text(), "Convert Rivers");
    EXPECT_EQ(child<QRadioButton>(*w, "optDATA3")->text(), "C3C &map");
    EXPECT_EQ(child<QPushButton>(*w, "cmdConvert")->text(), "&Start");
    QTest::mouseClick(child<QPushButton>(*w, "cmdNext"), Qt::LeftButton);
    EXPECT_EQ(w->page(), MapConverterWindow::RulesPage);
    EXPECT_TRUE(w->loadRules(file("civ2/rules/RULES.TXT")));
    EXPECT_NE(child<QLabel>(*w, "lblRulesStatus")->text().indexOf("21 civilizations"), -1);
    EXPECT_EQ(child<QLabel>(*w, "lblCiv2Terrain7")->text(), "Glacier:");

    w->setOutputFormat(OutputFormat::ConquestsMap);
    w->showPage(MapConverterWindow::OptionsPage);
    // The Conquests terrains, the ocean of the usual table in their numbering.
    QComboBox* ocean = child<QComboBox>(*w, "lstTERR10");
    EXPECT_EQ(ocean->count(), 14);
    EXPECT_EQ(ocean->currentText(), "Ocean");
    EXPECT_EQ(ocean->currentIndex(), 13);
    EXPECT_EQ(child<QComboBox>(*w, "lstTERR8")->currentText(), "Marsh") << "swamp: Conquests has marsh";

    const QString out = dir.filePath("nova.biq");
    answers_ = {file("civ2/maps/NOVA_SMALL.MP"), out};
    w->showPage(MapConverterWindow::ConvertPage);
    QTest::mouseClick(child<QPushButton>(*w, "cmdConvert"), Qt::LeftButton);
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[1].defaultSuffix, "biq");
    EXPECT_EQ(w->page(), MapConverterWindow::SummaryPage);
    EXPECT_EQ(child<QProgressBar>(*w, "pbrConversion")->value(), 100);
    const QString summary = child<QTextEdit>(*w, "txtMapSummary")->toPlainText();
    EXPECT_NE(summary.indexOf("Land tiles: 2000"), -1) << summary.toStdString();
    EXPECT_NE(summary.indexOf("80 x 50"), -1) << summary.toStdString();
    EXPECT_TRUE(child<QPushButton>(*w, "cmdFinish")->isEnabled());
    // One resource or terrain a line, as the language file's entries give them.
    const QStringList lines = summary.split('\n');
    const auto lineOf = [&](const QString& head) {
        for (const QString& line : lines)
            if (line.startsWith(head)) return line;
        return QString();
    };
    EXPECT_TRUE(QRegularExpression("^Horses: \\d+$").match(lineOf("Horses")).hasMatch())
        << summary.toStdString();
    EXPECT_TRUE(QRegularExpression("^Tundra: \\d+$").match(lineOf("Tundra")).hasMatch())
        << summary.toStdString();
    EXPECT_TRUE(QRegularExpression("^Flood Plain: \\d+$").match(lineOf("Flood Plain")).hasMatch())
        << summary.toStdString();
    // The starts placed, and the peoples of the Rules.txt the map has no start for, one a line.
    EXPECT_TRUE(lines.contains("Start positions placed: 7, 7 of them with a civilization."))
        << summary.toStdString();
    const qsizetype without = lines.indexOf("Civilizations without a start position:");
    ASSERT_NE(without, -1) << summary.toStdString();
    EXPECT_TRUE(lines[without + 1].endsWith(": the map has no start position for them"))
        << summary.toStdString();
    // Written: the title names the file, with nothing unsaved.
    EXPECT_TRUE(w->windowTitle().contains("nova.biq")) << w->windowTitle().toStdString();
    EXPECT_FALSE(w->isWindowModified());

    auto written = readScenarioFileForTest(out.toStdString());
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->TERRS().isValid()) << "a map-only file";
    ASSERT_EQ(written->SLOCS().Count(), 7);
    for (const auto& s : written->SLOCS().items()) EXPECT_EQ(s.OwnerType, 2);
}

// Options set in one window are there in the next; the table keeps the numbering it was made in.
TEST_F(MapConverterWindowTest, OptionsAreKeptInTheSettings) {
    {
        auto w = open();
        w->setOutputFormat(OutputFormat::ConquestsMap);
        w->showPage(MapConverterWindow::OptionsPage);
        // A table of the user's own: desert made plains, swamp marsh (as the usual one has it).
        QComboBox* desert = child<QComboBox>(*w, "lstTERR0");
        desert->setCurrentIndex(1);
        emit desert->activated(1);
        QComboBox* swamp = child<QComboBox>(*w, "lstTERR8");
        swamp->setCurrentIndex(9);  // marsh
        emit swamp->activated(9);
        child<QCheckBox>(*w, "chkRivers")->setChecked(false);
        child<QSpinBox>(*w, "udCoastSize")->setValue(3);
        child<QSpinBox>(*w, "txtMinOceanTileSize")->setValue(444);
        w->close();
    }
    auto w = open();
    const auto o = w->options();
    EXPECT_EQ(w->outputFormat(), OutputFormat::ConquestsMap);
    EXPECT_FALSE(o.rivers);
    EXPECT_EQ(o.coastSize, 3);
    EXPECT_EQ(o.minOceanTiles, 444);
    EXPECT_TRUE(o.tableNumbering.conquests);
    EXPECT_EQ(o.table[0], 1);
    EXPECT_EQ(o.table[8], 9);
    EXPECT_EQ(o.table[10], 13);

    // For a format of the base game marsh has no place: grassland, and ocean in its numbering.
    w->setOutputFormat(OutputFormat::StandardMap);
    w->showPage(MapConverterWindow::OptionsPage);
    EXPECT_EQ(w->options().table[8], 2);
    EXPECT_EQ(w->options().table[10], 11);
}

// A damaged map is refused with a message naming it, and nothing is written; rules the game
// folder lacks are named too.
TEST_F(MapConverterWindowTest, RefusedInputsAreToldAndWriteNothing) {
    std::vector<uint8_t> bytes = readFileBytes(testdata_ / "civ2/maps/NOVA_SMALL.MP");
    bytes.resize(bytes.size() - 6);
    const fs::path damaged = fs::path(dir.path().toStdString()) / "cut.mp";
    writeFileBytes(damaged, bytes);
    auto w = open();
    w->setOutputFormat(OutputFormat::ConquestsMap);
    const QString out = dir.filePath("out.biq");
    EXPECT_FALSE(w->convertFiles(QString::fromStdString(damaged.string()), out));
    ASSERT_GE(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_NE(diag.entries.back().text.find("cut.mp: holds"), std::string::npos) << diag.entries.back().text;
    EXPECT_FALSE(fs::exists(out.toStdString()));

    w->setOutputFormat(OutputFormat::PtwMap);
    EXPECT_FALSE(w->convertFiles(file("civ2/maps/NOVA_SMALL.MP"), out));
    EXPECT_NE(diag.entries.back().text.find("civ3x.bix"), std::string::npos) << diag.entries.back().text;
    EXPECT_FALSE(fs::exists(out.toStdString()));
}

// Start reads and converts the map before the file to write is asked for: a damaged map is told
// and nothing more is asked.
TEST_F(MapConverterWindowTest, ADamagedMapIsToldBeforeTheFileToWriteIsAskedFor) {
    std::vector<uint8_t> bytes = readFileBytes(testdata_ / "civ2/maps/NOVA_SMALL.MP");
    bytes.resize(bytes.size() - 6);
    const fs::path damaged = fs::path(dir.path().toStdString()) / "cut.mp";
    writeFileBytes(damaged, bytes);
    auto w = open();
    w->setOutputFormat(OutputFormat::ConquestsMap);
    answers_ = {QString::fromStdString(damaged.string()), dir.filePath("never.biq")};
    w->showPage(MapConverterWindow::ConvertPage);
    QTest::mouseClick(child<QPushButton>(*w, "cmdConvert"), Qt::LeftButton);
    EXPECT_EQ(requests_.size(), 1u) << "only the map was asked for";
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_EQ(w->page(), MapConverterWindow::ConvertPage);
    EXPECT_FALSE(fs::exists(dir.filePath("never.biq").toStdString()));
}

// A map converted whose file to write was not given is unsaved work: the title names the map with
// "*", closing asks, and writing it over an existing file keeps that one as its backup.
TEST_F(MapConverterWindowTest, AConvertedMapNotYetWrittenIsAskedAboutAndWrittenOverAnOldFile) {
    int splashClosed = 0;
    gameContext_->shell.closeSplash = [&] { ++splashClosed; };
    auto w = open();
    EXPECT_EQ(splashClosed, 1) << "the splash goes when the tool shows";
    w->setOutputFormat(OutputFormat::ConquestsMap);
    // The map handed over at the start ("/mpcnv FILE") is converted without a question for it.
    ASSERT_TRUE(w->openFile(file("civ2/maps/NOVA_SMALL.MP")));
    answers_ = {};  // the file to write is cancelled
    w->showPage(MapConverterWindow::ConvertPage);
    QTest::mouseClick(child<QPushButton>(*w, "cmdConvert"), Qt::LeftButton);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, FileDialogRequest::Save);
    EXPECT_TRUE(w->windowTitle().contains("NOVA_SMALL.MP")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->isWindowModified());
    diag.answers = {Answer::No};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Question)
            EXPECT_EQ(e.args, (std::vector<std::string>{"the converted map"}));
    EXPECT_TRUE(w->isVisible());

    const fs::path out = fs::path(dir.path().toStdString()) / "nova.biq";
    writeFileBytes(out, {'o', 'l', 'd'});
    ASSERT_TRUE(w->writeConverted(QString::fromStdString(out.string())));
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(w->windowTitle().contains("nova.biq")) << w->windowTitle().toStdString();
    EXPECT_EQ(readFileBytes(out.string() + ".BAK"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(readScenarioFileForTest(out));
    // Without a Rules.txt the summary says why no start has a civilization.
    EXPECT_NE(child<QTextEdit>(*w, "txtMapSummary")->toPlainText().indexOf("No Rules.txt was loaded"), -1);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
}

}  // namespace
}  // namespace vorn::test

#pragma once

#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "ops/mapconvert/map_converter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTextEdit;

namespace vorn {
class LanguageTable;
}

namespace vorn::mapconvert {

// The summary of a scenario's map in the texts of the language file's "MAPSUMMARY" section, the
// names of the rules in the game's code page `codePage`.
QString mapSummaryText(const LanguageTable& language, const MapSummary& summary, const CodePage& codePage);

// The map converter's wizard: the old Rules.txt, the conversion options, the output format, the
// conversion with its progress, and the summary of the new map. The options are kept in the
// settings: read when the window opens, written when it closes.
class MapConverterWindow : public ToolWindow {
    Q_OBJECT

public:
    enum Page { Welcome, RulesPage, OptionsPage, OutputPage, ConvertPage, SummaryPage, PageCount };

    explicit MapConverterWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~MapConverterWindow() override;

    void showPage(int page);
    int page() const;
    // Reads the old Rules.txt; the status line says what it held or why it was not read.
    bool loadRules(const QString& path);
    // A file handed over at the start: an old map (".mp") is the one Convert takes without asking,
    // anything else the old Rules.txt.
    bool openFile(const QString& path);
    const QString& givenMap() const { return givenMap_; }
    // Asks for the old map (and, for the Scenario format, the rules file), converts it, and only
    // when that worked asks for the file to write. True when a file was written.
    bool convert();
    // Converts `mapPath` with the options shown; `rulesPath` is the target rules of the Scenario
    // format. The new map is held until written; problems are told through the diagnostics.
    bool convertMapFile(const QString& mapPath, const QString& rulesPath = {});
    // Writes the map converted last and shows its summary; true when written.
    bool writeConverted(const QString& outPath);
    // Both of the above.
    bool convertFiles(const QString& mapPath, const QString& outPath, const QString& rulesPath = {});

    ConversionOptions options() const;
    OutputFormat outputFormat() const;
    void setOutputFormat(OutputFormat format);
    // The settings' values, as the window keeps them.
    void readSettings();
    void writeSettings() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A map converted but not yet written.
    bool hasUnsavedWork() const override { return converted_ != nullptr; }
    QString unsavedName() const override;

private:
    QString text(int n, const QString& fallback) const;
    // The numbering and terrain names of the chosen format's target: its rules when they can be
    // read, else the game's usual names.
    void fillTerrainLists();
    const TargetRules* targetFor(OutputFormat format, const QString& rulesPath, QString& error);
    void updateButtons();
    void updateTitle();
    // The start positions placed and the civilizations left without one, for the summary.
    QString startsText(const ConversionResult& result) const;

    QStackedWidget* pages_;
    QPushButton* cmdLoadRules_;
    QLabel* lblRulesStatus_;
    std::array<QLabel*, kOldTerrainTypes> lblCiv2Terrain_{};
    std::array<QComboBox*, kOldTerrainTypes> lstTERR_{};
    QCheckBox* chkRivers_;
    QSpinBox* udCoastSize_;
    QSpinBox* udSeaSize_;
    QSpinBox* txtMinSeaTileSize_;
    QSpinBox* txtMinOceanTileSize_;
    std::array<QRadioButton*, 4> optDATA_{};
    QPushButton* cmdConvert_;
    QProgressBar* pbrConversion_;
    QLabel* lblConversionStatus_;
    QTextEdit* txtMapSummary_;
    QPushButton* cmdBack_;
    QPushButton* cmdNext_;
    QPushButton* cmdFinish_;
    QPushButton* cmdClose_;

    std::optional<Civ2Rules> oldRules_;
    TerrainTable table_ = defaultTerrainTable();
    QString givenMap_;
    TerrainNumbering tableNumbering_{};
    // Default rules read once per edition (null when not found), and the last rules file picked.
    std::map<Edition, std::shared_ptr<TargetRules>> defaults_;
    std::shared_ptr<TargetRules> picked_;
    // The map converted and not yet written, with the rules it was made for and the old map's file.
    std::unique_ptr<ConversionResult> converted_;
    const TargetRules* convertedFor_ = nullptr;
    QString convertedFrom_;
    QString written_;  // the file written last
    QString baseTitle_;
};

}  // namespace vorn::mapconvert

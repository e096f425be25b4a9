/*
 * Drives a wizard that turns an old map into the map of a new scenario, a BIC2 scenario, paging
 * through Rules.txt, options, output format, conversion and summary pages built in the constructor
 * in Page order. The terrain table `table_` is kept together with the numbering it is written in
 * (`tableNumbering_`), and `fillTerrainLists` renumbers it whenever the chosen format's target
 * rules change the numbering. `targetFor` supplies those target rules, caching each edition's
 * default rules and the last Scenario rules file picked. A conversion runs `convertMapFile`, which
 * holds the result in `converted_`, then `writeConverted`, which serializes it, writes it with a
 * backup, fills the summary page and drops the held result. The options are read from the registry
 * in the constructor and written back on every close.
 */
#include "tools/mapconvert/map_converter_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <utility>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "core/backup.h"
#include "core/vorn/decompress_file.h"
#include "gamepaths/game_paths.h"

namespace vorn::mapconvert {
namespace {

// Entries of "MPCNVSTRINGS".
enum Text {
    kWelcomeText,
    kRulesText,
    kRulesLoaded,
    kRulesNotLoaded,
    kOptionsText,
    kOutputText,
    kConvertText,
    kReady,
    kWritten,
    kNotes,
    kPageTitles,  // one per page
    // Each page title takes one entry, so with the six pages the buttons start at entry 16 and
    // every later entry moves if a page is added.
    kLoadRulesButton = kPageTitles + MapConverterWindow::PageCount,
    kStartButton,
    kBackButton,
    kNextButton,
    kFinishButton,
    kCloseButton,
    kRiversSwitch,
    kFormatNames,  // one per output format
    // Four format names, then four water labels, so `kStartsPlaced` comes eight entries after
    // `kFormatNames`.
    kWaterLabels = kFormatNames + 4,
    kStartsPlaced = kWaterLabels + 4,
    kWithoutStart,
    kNoRulesForStarts,
    kUnsavedMap,
};
// Entries of "COMMONDIALOGS".
constexpr int kOpenOldMap = 42;
constexpr int kOldMaps = 43;

// Fallback terrain names used when the target rules have no terrain list; for the non-Conquests
// numbering `fillTerrainLists` skips "Marsh" and "Volcano", mapping number 9 to "Coast".
const char* const kUsualNames[] = {"Desert",  "Plains",    "Grassland", "Tundra", "Flood Plain",
                                   "Hills",   "Mountains", "Forest",    "Jungle", "Marsh",
                                   "Volcano", "Coast",     "Sea",       "Ocean"};

// The settings' value names.
const QString kTableValue = QStringLiteral("TerrainConversion");
const QString kRiversValue = QStringLiteral("RiverConversion");
const QString kCoastValue = QStringLiteral("CostSize");
const QString kSeaValue = QStringLiteral("SeaSize");
const QString kMinSeaValue = QStringLiteral("MinSeaTileCount");
const QString kMinOceanValue = QStringLiteral("MinOceanTileCount");
const QString kMethodValue = QStringLiteral("MapMethod");

// A spin box ranging from 0 to `max`; values set outside that range are clamped by QSpinBox.
QSpinBox* spin(QWidget* parent, const char* name, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, max);
    return s;
}

// Latin-1 gives one character per byte, so any byte string from the rules converts without loss or
// rejection.
QString latin(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

// Takes the three texts from entries 0 to 2 of "MAPSUMMARY", with the built-in defaults as
// fallback, and turns the written "\n" sequences into real line breaks.
QString mapSummaryText(const LanguageTable& lang, const MapSummary& summary, const CodePage& codePage) {
    const int section = lang.FindSection("MAPSUMMARY");
    const SummaryTexts fallback = defaultSummaryTexts();
    auto entry = [&](int n, const std::string& f) {
        return lang.GetString(section, n, QString::fromStdString(f), true).replace("\\n", "\n").toStdString();
    };
    const SummaryTexts texts{entry(0, fallback.summary), entry(1, fallback.resource),
                             entry(2, fallback.terrain)};
    // The names are the rules' bytes in the game's code page; the texts around them are UTF-8.
    MapSummary named = summary;
    named.worldSize = codePage.toUtf8(named.worldSize);
    for (auto& list : {&named.resources, &named.terrains})
        for (auto& [name, tiles] : *list) name = codePage.toUtf8(name);
    return QString::fromStdString(summaryText(named, texts));
}

// Builds every page and control before `readSettings`, since reading the settings sets the
// controls and, by checking an output radio button, fills the terrain lists.
MapConverterWindow::MapConverterWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              ToolWindowInfo i;
              i.captionSection = "MPCNVOVERRIDE";
              // The controls' texts are texts of their own: the page shown is raised, which
              // changes the order controls would be counted in.
              i.captionFlags = langflags::kCaption;
              i.category = LogCategory::MapConverter;
              return i;
          }(),
          parent) {
    setObjectName("frmMapConverter");
    setWindowTitle("VORN - Civ2 Map Converter");
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    pages_ = new QStackedWidget(central);
    outer->addWidget(pages_, 1);

    // The page title entry is `kPageTitles` plus the pages already added, so the calls below must
    // come in the order of the Page enum; a negative `textEntry` makes `text` return the fallback
    // unchanged.
    auto addPage = [&](const char* name, const QString& title, int textEntry, const QString& fallback) {
        auto* box = new QGroupBox(text(kPageTitles + pages_->count(), title), pages_);
        box->setObjectName(name);
        auto* layout = new QVBoxLayout(box);
        auto* intro = new QLabel(text(textEntry, fallback), box);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        pages_->addWidget(box);
        return std::pair{box, layout};
    };

    addPage("fraWelcome", "Welcome", kWelcomeText,
            "This wizard makes a map of Civilization II into the map of a new scenario.")
        .second->addStretch();

    auto [rulesBox, rulesLayout] =
        addPage("fraRules", "Rules.txt", kRulesText,
                "Load the Rules.txt of the map to name the civilizations of its start "
                "positions and its terrain types. Without it the starts belong to no one.");
    cmdLoadRules_ = new QPushButton(text(kLoadRulesButton, "&Load Rules.txt"), rulesBox);
    cmdLoadRules_->setObjectName("cmdLoadRules");
    lblRulesStatus_ = new QLabel(text(kRulesNotLoaded, "No Rules.txt loaded."), rulesBox);
    lblRulesStatus_->setObjectName("lblRulesStatus");
    lblRulesStatus_->setWordWrap(true);
    rulesLayout->addWidget(cmdLoadRules_, 0, Qt::AlignLeft);
    rulesLayout->addWidget(lblRulesStatus_);
    rulesLayout->addStretch();

    auto [optionsBox, optionsLayout] = addPage("fraOptions", "Conversion Options", kOptionsText,
                                               "The terrain each old terrain type becomes, and the water.");
    auto* grid = new QGridLayout;
    // Six rows per column pair: e.g. `i` = 7 lands in row 1, label in column 2 and list in column
    // 3.
    for (int i = 0; i < kOldTerrainTypes; ++i) {
        lblCiv2Terrain_[size_t(i)] = new QLabel(optionsBox);
        lblCiv2Terrain_[size_t(i)]->setObjectName(QString("lblCiv2Terrain%1").arg(i));
        lstTERR_[size_t(i)] = new QComboBox(optionsBox);
        lstTERR_[size_t(i)]->setObjectName(QString("lstTERR%1").arg(i));
        grid->addWidget(lblCiv2Terrain_[size_t(i)], i % 6, (i / 6) * 2);
        grid->addWidget(lstTERR_[size_t(i)], i % 6, (i / 6) * 2 + 1);
        // `activated` fires only for a choice made by the user, so the `setCurrentIndex` calls in
        // `fillTerrainLists` do not write back into `table_`.
        connect(lstTERR_[size_t(i)], &QComboBox::activated, this,
                [this, i](int index) { table_[size_t(i)] = uint8_t(index); });
    }
    optionsLayout->addLayout(grid);
    chkRivers_ = new QCheckBox(text(kRiversSwitch, "Convert Rivers"), optionsBox);
    chkRivers_->setObjectName("chkRivers");
    optionsLayout->addWidget(chkRivers_);
    auto* water = new QGridLayout;
    udCoastSize_ = spin(optionsBox, "udCoastSize", kMaxDistance);
    udSeaSize_ = spin(optionsBox, "udSeaSize", kMaxDistance);
    txtMinSeaTileSize_ = spin(optionsBox, "txtMinSeaTileSize", 65535);
    txtMinOceanTileSize_ = spin(optionsBox, "txtMinOceanTileSize", 65535);
    const std::pair<const char*, QSpinBox*> fields[] = {{"Coast size", udCoastSize_},
                                                        {"Sea size", udSeaSize_},
                                                        {"Minimum size of a Sea", txtMinSeaTileSize_},
                                                        {"Minimum size of an Ocean", txtMinOceanTileSize_}};
    // `row` also picks the label's entry, kWaterLabels plus 0 to 3.
    int row = 0;
    for (auto [caption, box] : fields) {
        water->addWidget(new QLabel(text(kWaterLabels + row, caption), optionsBox), row, 0);
        water->addWidget(box, row++, 1);
    }
    optionsLayout->addLayout(water);
    optionsLayout->addStretch();

    auto [outputBox, outputLayout] =
        addPage("fraOutput", "Output Format", kOutputText, "The kind of file to write.");
    const char* formats[] = {"S&tandard non-rules map", "Sc&enario", "&PTW map", "C3C &map"};
    // The button index is the OutputFormat value; `outputFormat` and `setOutputFormat` rely on
    // that.
    for (int i = 0; i < 4; ++i) {
        optDATA_[size_t(i)] = new QRadioButton(text(kFormatNames + i, formats[i]), outputBox);
        optDATA_[size_t(i)]->setObjectName(QString("optDATA%1").arg(i));
        outputLayout->addWidget(optDATA_[size_t(i)]);
        // `toggled` fires both for the button turned off and for the one turned on; only the
        // second refills the lists, so each change fills them once.
        connect(optDATA_[size_t(i)], &QRadioButton::toggled, this, [this](bool on) {
            if (on) fillTerrainLists();
        });
    }
    outputLayout->addStretch();

    auto [convertBox, convertLayout] = addPage("fraConvert", "Convert Map", kConvertText,
                                               "Start asks for the map and for the file to write.");
    cmdConvert_ = new QPushButton(text(kStartButton, "&Start"), convertBox);
    cmdConvert_->setObjectName("cmdConvert");
    pbrConversion_ = new QProgressBar(convertBox);
    pbrConversion_->setObjectName("pbrConversion");
    pbrConversion_->setRange(0, 100);
    pbrConversion_->setValue(0);
    lblConversionStatus_ = new QLabel(text(kReady, "Ready."), convertBox);
    lblConversionStatus_->setObjectName("lblConversionStatus");
    convertLayout->addWidget(cmdConvert_, 0, Qt::AlignLeft);
    convertLayout->addWidget(pbrConversion_);
    convertLayout->addWidget(lblConversionStatus_);
    convertLayout->addStretch();

    // The summary page has no intro text: entry -1 yields the empty fallback.
    auto [summaryBox, summaryLayout] = addPage("fraSummary", "Summary", -1, {});
    txtMapSummary_ = new QTextEdit(summaryBox);
    txtMapSummary_->setObjectName("txtMapSummary");
    txtMapSummary_->setReadOnly(true);
    summaryLayout->addWidget(txtMapSummary_, 1);

    auto* buttons = new QHBoxLayout;
    cmdBack_ = new QPushButton(text(kBackButton, "< &Back"), central);
    cmdBack_->setObjectName("cmdBack");
    cmdNext_ = new QPushButton(text(kNextButton, "&Next >"), central);
    cmdNext_->setObjectName("cmdNext");
    cmdFinish_ = new QPushButton(text(kFinishButton, "&Finish"), central);
    cmdFinish_->setObjectName("cmdFinish");
    cmdClose_ = new QPushButton(text(kCloseButton, "&Close"), central);
    cmdClose_->setObjectName("cmdClose");
    buttons->addStretch();
    for (QPushButton* b : {cmdBack_, cmdNext_, cmdFinish_, cmdClose_}) buttons->addWidget(b);
    outer->addLayout(buttons);
    setCentralWidget(central);

    // `showPage` clamps, so stepping past either end stays on the first or last page.
    connect(cmdBack_, &QPushButton::clicked, this, [this] { showPage(page() - 1); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { showPage(page() + 1); });
    connect(cmdFinish_, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdLoadRules_, &QPushButton::clicked, this, [this] {
        const auto path = openFileDialog(this->context(), this, dialogtext::kTextFiles,
                                         {{dialogtext::kTextFiles, "*.txt"}});
        if (path) loadRules(*path);
    });
    connect(cmdConvert_, &QPushButton::clicked, this, [this] { convert(); });

    // Runs after every control exists; the labels are then numbered until a Rules.txt names them.
    readSettings();
    for (int i = 0; i < kOldTerrainTypes; ++i) lblCiv2Terrain_[size_t(i)]->setText(QString("%1:").arg(i));
    showPage(Welcome);
}

MapConverterWindow::~MapConverterWindow() {
    cutControlsOff();
}

// A negative entry skips the lookup; otherwise entry `n` of "MPCNVSTRINGS" is looked up with
// `fallback` passed along.
QString MapConverterWindow::text(int n, const QString& fallback) const {
    if (n < 0) return fallback;
    const LanguageTable& lang = context().language;
    return lang.GetString(lang.FindSection("MPCNVSTRINGS"), n, fallback, true);
}

void MapConverterWindow::showPage(int p) {
    // Clamped to 0 to 5; entering the options page refills the terrain lists so they match the
    // output format chosen on a later page.
    pages_->setCurrentIndex(std::clamp(p, 0, int(PageCount) - 1));
    if (page() == OptionsPage) fillTerrainLists();
    updateButtons();
}

int MapConverterWindow::page() const {
    return pages_->currentIndex();
}

void MapConverterWindow::updateButtons() {
    // Next stops at the Convert page: the Summary page is reached only when `writeConverted`
    // succeeds, and Back is off there.
    cmdBack_->setEnabled(page() > Welcome && page() != SummaryPage);
    cmdNext_->setEnabled(page() < ConvertPage);
    cmdFinish_->setEnabled(page() == SummaryPage);
}

bool MapConverterWindow::loadRules(const QString& path) {
    try {
        // On failure `oldRules_` is cleared, so a bad file also drops rules loaded earlier and
        // starts become unowned.
        oldRules_ = readCiv2RulesFile(filePath(path));
    } catch (const std::exception& e) {
        oldRules_.reset();
        lblRulesStatus_->setText(QString::fromStdString(e.what()));
        log("Rules.txt not loaded: " + QString::fromStdString(e.what()));
        return false;
    }
    // E.g. "RULES.TXT: 11 terrain types, 21 civilizations." when the entry uses $1, $2 and $3.
    lblRulesStatus_->setText(text(kRulesLoaded, "$1: $2 terrain types, $3 civilizations.")
                                 .replace("$1", QFileInfo(path).fileName())
                                 .replace("$2", QString::number(oldRules_->terrainNames.size()))
                                 .replace("$3", QString::number(oldRules_->leaders.size())));
    // Labels past the rules' terrain names keep their numbers.
    for (int i = 0; i < kOldTerrainTypes; ++i)
        lblCiv2Terrain_[size_t(i)]->setText(size_t(i) < oldRules_->terrainNames.size()
                                                ? latin(oldRules_->terrainNames[size_t(i)]) + ":"
                                                : QString("%1:").arg(i));
    log("Loaded " + path);
    return true;
}

QString MapConverterWindow::unsavedName() const {
    // The map is no file yet: it is named for the question "The changes to $1 ...".
    return text(kUnsavedMap, "the converted map");
}

bool MapConverterWindow::openFile(const QString& path) {
    // The suffix is compared case-insensitively, so ".MP" counts as a map; any other suffix is
    // treated as a Rules.txt.
    if (QFileInfo(path).suffix().compare("mp", Qt::CaseInsensitive) != 0) return loadRules(path);
    if (!QFileInfo(path).isFile()) {
        context().diagnostics.message(path.toStdString() + " is not there");
        return false;
    }
    // Kept until the next `convert`, which takes it without asking.
    givenMap_ = path;
    log("Map to convert: " + path);
    statusBar()->showMessage(QFileInfo(path).fileName());
    return true;
}

// Scenario takes `rulesPath` and keeps it in `picked_`; an empty path returns the last one picked,
// or null with an error when none was. Other formats read their edition's default rules once, and
// a failed read is cached as a null entry: the first call reports the exception text, later calls
// the "not found" message.
const TargetRules* MapConverterWindow::targetFor(OutputFormat format, const QString& rulesPath,
                                                 QString& error) {
    // Expands compressed rules files without reporting anything.
    const Decompressor expand = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        SilentDiagnostics quiet;
        return companion::DecompressFile(from, to, false, quiet);
    };
    try {
        if (format == OutputFormat::Scenario) {
            if (rulesPath.isEmpty()) {
                if (!picked_) error = "no rules file was chosen";
                return picked_.get();
            }
            picked_ = std::make_shared<TargetRules>(readTargetRules(filePath(rulesPath), expand));
            return picked_.get();
        }
        const Edition edition = editionOf(format);
        auto found = defaults_.find(edition);
        if (found == defaults_.end()) {
            std::shared_ptr<TargetRules> rules;
            try {
                rules = std::make_shared<TargetRules>(
                    defaultTargetRules(context().registry.gamePaths(), edition, expand));
            } catch (const std::exception& e) {
                error = QString::fromStdString(e.what());
            }
            // Stored even when null, so a missing default is not looked for again.
            found = defaults_.emplace(edition, rules).first;
            if (!rules) return nullptr;
        }
        if (!found->second)
            error = QString("the default rules \"%1\" of %2 are not found")
                        .arg(defaultRulesName(edition), editionName(edition));
        return found->second.get();
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
        return nullptr;
    }
}

// Asks `targetFor` with no rules path, so the Scenario format shows the rules picked last, if any.
void MapConverterWindow::fillTerrainLists() {
    const OutputFormat format = outputFormat();
    QString error;
    const TargetRules* target = targetFor(format, {}, error);
    TerrainNumbering numbering{format == OutputFormat::ConquestsMap};
    if (target) numbering = numberingOf(target->rules->formatVersion());
    std::vector<std::string> notes;
    // Must use the old `tableNumbering_` before it is overwritten; changes made on the way go into
    // `notes`.
    table_ = renumber(table_, tableNumbering_, numbering, notes);
    tableNumbering_ = numbering;
    QStringList names;
    if (target && target->rules->TERRS().isValid()) {
        // No more names than the numbering has numbers, even when the rules list more.
        for (int32_t t = 0; t < std::min(target->rules->TERRS().Count(), numbering.count()); ++t)
            names << latin(target->rules->TERRS().Item(t).Name.StringValue());
    } else {
        for (int t = 0; t < numbering.count(); ++t)
            names << kUsualNames[t < 9 || numbering.conquests ? t : t + 2];
    }
    // Fits each entry of the table to the list length, recording changes in `notes`.
    table_ = fitTable(table_, int(names.size()), notes);
    for (const std::string& note : notes) log(QString::fromStdString(note));
    for (int i = 0; i < kOldTerrainTypes; ++i) {
        QComboBox* list = lstTERR_[size_t(i)];
        list->clear();
        list->addItems(names);
        // Does not emit `activated`, so `table_` is unchanged here.
        list->setCurrentIndex(table_[size_t(i)]);
    }
}

// A snapshot of the controls at call time, with the table in its current numbering.
ConversionOptions MapConverterWindow::options() const {
    ConversionOptions o;
    o.table = table_;
    o.tableNumbering = tableNumbering_;
    o.rivers = chkRivers_->isChecked();
    o.coastSize = udCoastSize_->value();
    o.seaSize = udSeaSize_->value();
    o.minSeaTiles = txtMinSeaTileSize_->value();
    o.minOceanTiles = txtMinOceanTileSize_->value();
    return o;
}

OutputFormat MapConverterWindow::outputFormat() const {
    // The first checked button wins; with none checked, StandardMap.
    for (int i = 0; i < 4; ++i)
        if (optDATA_[size_t(i)]->isChecked()) return OutputFormat(i);
    return OutputFormat::StandardMap;
}

void MapConverterWindow::setOutputFormat(OutputFormat format) {
    // Checking the button fires `toggled`, which refills the terrain lists.
    optDATA_[size_t(format)]->setChecked(true);
}

void MapConverterWindow::readSettings() {
    Registry& reg = context().registry;
    const ConversionOptions defaults;
    QByteArray stored;
    // A stored table that `tableFromStored` rejects leaves the default table in its default
    // numbering.
    table_ = defaultTerrainTable();
    tableNumbering_ = {};
    if (reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kTableValue, stored)) {
        const auto bytes =
            std::span(reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size()));
        if (const auto t = tableFromStored(bytes)) {
            table_ = t->table;
            tableNumbering_ = t->numbering;
        }
    }
    bool rivers = defaults.rivers;
    // Each variable starts at the ConversionOptions default before its read.
    int32_t coast = defaults.coastSize, sea = defaults.seaSize, minSea = defaults.minSeaTiles,
            minOcean = defaults.minOceanTiles, method = 0;
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kRiversValue, rivers);
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kCoastValue, coast);
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kSeaValue, sea);
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kMinSeaValue, minSea);
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kMinOceanValue, minOcean);
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kMethodValue, method);
    chkRivers_->setChecked(rivers);
    udCoastSize_->setValue(coast);
    udSeaSize_->setValue(sea);
    txtMinSeaTileSize_->setValue(minSea);
    txtMinOceanTileSize_->setValue(minOcean);
    // A stored method outside 0 to 3 is clamped to the nearest format.
    setOutputFormat(OutputFormat(std::clamp(method, 0, 3)));
}

void MapConverterWindow::writeSettings() const {
    Registry& reg = context().registry;
    // The table is stored with its numbering so `readSettings` restores both and a later format
    // change can renumber it.
    const std::vector<uint8_t> table = storedTable(table_, tableNumbering_);
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kTableValue,
                      QByteArray(reinterpret_cast<const char*>(table.data()), qsizetype(table.size())));
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kRiversValue, chkRivers_->isChecked());
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kCoastValue, int32_t(udCoastSize_->value()));
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kSeaValue, int32_t(udSeaSize_->value()));
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kMinSeaValue, int32_t(txtMinSeaTileSize_->value()));
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kMinOceanValue, int32_t(txtMinOceanTileSize_->value()));
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kMethodValue, int32_t(outputFormat()));
}

void MapConverterWindow::closeEvent(QCloseEvent* event) {
    // Written on every close request, before the base class handles it.
    writeSettings();
    ToolWindow::closeEvent(event);
}

void MapConverterWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // `baseTitle_` is empty only on the first show, so the title is captured and the splash closed
    // once.
    if (baseTitle_.isEmpty()) {
        baseTitle_ = windowTitle();
        updateTitle();
        // Opened by its switch, the window was waited for behind the splash.
        if (context().shell.closeSplash) context().shell.closeSplash();
    }
}

void MapConverterWindow::updateTitle() {
    if (baseTitle_.isEmpty()) return;
    // A held conversion shows the old map's name; otherwise the file written last, or the bare
    // title when neither exists.
    const QString file = converted_ ? QFileInfo(convertedFrom_).fileName() : QFileInfo(written_).fileName();
    setWindowTitle(file.isEmpty() ? baseTitle_ : baseTitle_ + " - " + file + "[*]");
    // The "[*]" placeholder shows Qt's modified mark only while `converted_` is held.
    setWindowModified(converted_ != nullptr);
}

bool MapConverterWindow::convert() {
    // An unwritten conversion must be confirmed away first, since `convertMapFile` discards it.
    if (!confirmDiscard()) return false;
    // The map handed over at the start, once; later ones are asked for.
    const auto map = !givenMap_.isEmpty()
                         ? std::optional<QString>(std::exchange(givenMap_, {}))
                         : openFileDialog(context(), this, kOpenOldMap, {{kOldMaps, "*.mp"}});
    if (!map) return false;
    QString rulesPath;
    if (outputFormat() == OutputFormat::Scenario) {
        const auto rules = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
        if (!rules) return false;
        rulesPath = *rules;
    }
    // A map that cannot be converted is told before anything is asked of the file to write.
    if (!convertMapFile(*map, rulesPath)) return false;
    const ScenarioVersion version = converted_->scenario->formatVersion();
    // The suffix and the filter follow the converted scenario's format version; the default name
    // is the old map's base name.
    const QString suffix = QString(outputExtension(version)).toLower();
    const auto out =
        saveFileDialog(context(), this, dialogtext::kSaveScenario, {scenarioFilter(editionOf(version))},
                       QFileInfo(*map).completeBaseName() + "." + suffix, suffix);
    if (!out) return false;
    return writeConverted(*out);
}

bool MapConverterWindow::convertFiles(const QString& mapPath, const QString& outPath,
                                      const QString& rulesPath) {
    // The file is written only when the conversion succeeded.
    return convertMapFile(mapPath, rulesPath) && writeConverted(outPath);
}

bool MapConverterWindow::convertMapFile(const QString& mapPath, const QString& rulesPath) {
    Diagnostics& diag = context().diagnostics;
    // Cleared first, so a failed conversion leaves nothing held and the title unmarked.
    converted_.reset();
    updateTitle();
    QString error;
    const TargetRules* target = targetFor(outputFormat(), rulesPath, error);
    if (!target) {
        diag.message(error.toStdString());
        return false;
    }
    log("Converting map...");
    ConversionResult result;
    try {
        const Civ2Map map = readCiv2MapFile(filePath(mapPath));
        const std::string title = QFileInfo(mapPath).completeBaseName().toStdString();
        // With no Rules.txt loaded the old rules pass as null.
        result = convertMap(map, oldRules_ ? &*oldRules_ : nullptr, *target,
                            outputFormat() == OutputFormat::Scenario, options(), title,
                            [this](std::string_view stage, int64_t done, int64_t total) {
                                const QString s = QString::fromUtf8(stage.data(), qsizetype(stage.size()));
                                // A stage is logged once, when its text first appears.
                                if (lblConversionStatus_->text() != s) log(s);
                                lblConversionStatus_->setText(s);
                                // E.g. 250 of 1000 gives 25; a total of 0 gives 0 instead of
                                // dividing by zero.
                                pbrConversion_->setValue(total > 0 ? int(done * 100 / total) : 0);
                                // Repaints the progress while keeping clicks and keys out during
                                // the conversion.
                                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                            });
    } catch (const std::exception& e) {
        lblConversionStatus_->setText(QString::fromStdString(e.what()));
        diag.message(e.what());
        return false;
    }
    // The result, its target rules and the old map's path are set together, after success only.
    converted_ = std::make_unique<ConversionResult>(std::move(result));
    convertedFor_ = target;
    convertedFrom_ = mapPath;
    updateTitle();
    return true;
}

bool MapConverterWindow::writeConverted(const QString& outPath) {
    if (!converted_) return false;
    Diagnostics& diag = context().diagnostics;
    std::vector<uint8_t> bytes;
    {
        SilentDiagnostics quiet;
        StreamBuffer s;
        // Serialization messages are discarded.
        converted_->scenario->serialize(s, quiet);
        bytes = s.takeBuffer();
    }
    std::string writeError;
    const WriteResult written = writeFileWithBackup(filePath(outPath), bytes, BackupRule::MoveAside,
                                                    context().settings.DateMarkBAKs, diag, writeError);
    // Every result but Written returns false with `converted_` still held; only WriteFailed is
    // reported here.
    if (written != WriteResult::Written) {
        if (written == WriteResult::WriteFailed) diag.message(writeError);
        return false;
    }
    lblConversionStatus_->setText(text(kWritten, "Conversion Done"));
    pbrConversion_->setValue(100);
    log("Conversion Done: " + outPath);

    // A reference into `*converted_`, so the reset below must come after the summary is built.
    const ConversionResult& result = *converted_;
    QString summary =
        mapSummaryText(context().language, summarizeMap(*result.scenario, convertedFor_->rules.get()),
                       gameCodePage(context()));
    summary += "\n" + startsText(result);
    if (!result.notes.empty()) {
        summary += "\n" + text(kNotes, "Changed on the way:") + "\n";
        for (const std::string& note : result.notes) summary += QString::fromStdString(note) + "\n";
    }
    txtMapSummary_->setPlainText(summary);
    converted_.reset();
    // The written file now names the window, and the unsaved mark goes away.
    written_ = outPath;
    updateTitle();
    showPage(SummaryPage);
    return true;
}

// With no Rules.txt the starts are reported unowned; otherwise the civilizations left without a
// start are listed, if any.
QString MapConverterWindow::startsText(const ConversionResult& result) const {
    QString out = text(kStartsPlaced, "Start positions placed: $1, $2 of them with a civilization.")
                      .replace("$1", QString::number(result.startingLocations))
                      .replace("$2", QString::number(result.startsWithCivilization)) +
                  "\n";
    if (!oldRules_)
        return out +
               text(kNoRulesForStarts, "No Rules.txt was loaded: the start positions belong to no one.") +
               "\n";
    if (result.civilizationsWithoutStart.empty()) return out;
    out += text(kWithoutStart, "Civilizations without a start position:") + "\n";
    // The names are the old Rules.txt's bytes.
    for (const std::string& line : result.civilizationsWithoutStart) out += "  " + latin(line) + "\n";
    return out;
}

}  // namespace vorn::mapconvert

/*
 * Converts between terrain-coloured PCX images and scenario maps, with a dialog for editing the
 * terrain palette used for both directions. An image goes through makeMap: its palette mark picks
 * an edition, that edition's default rules are read, and ensurePalette makes `palette_` match the
 * edition. Then either the image's colours are taken into the palette, or imageToMap builds a new
 * ScenarioDocument. loadScenario goes the other way, through mapToImage. `palette_` is shared with
 * the editor, which fetches it through a callback on each refresh, so the window may replace it at
 * any time. After every change to `scenario_` or `mapImage_`, showMap must run so that the view,
 * summary, menus and title follow.
 */
#include "tools/imagemap/imagemap_window.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/lang/language.h"
#include "app/lang/rich_label.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/pcx_view.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "core/backup.h"
#include "gamepaths/game_paths.h"
#include "savegame/default_rules.h"
#include "scenario/cont.h"
#include "scenario/scenario_files.h"
#include "scenario/tile.h"
#include "scenario/wmap.h"
#include "tools/mapconvert/map_converter_window.h"

namespace vorn::imagemap {

namespace {

// Swatch i goes to row i / 4 and column i % 4, so entry 9 lands in row 2, column 1.
constexpr int kSwatchColumns = 4;

// The window's own texts ("I2MSTRINGS"), with the English of the shipped file as fallback.
QString i2mString(const LanguageTable& lang, int n, const QString& fallback) {
    // A missing section (index below zero) and an empty entry both give the fallback, so a label
    // is never blank.
    const int section = lang.FindSection("I2MSTRINGS");
    const QString text = section >= 0 ? lang.GetString(section, n, {}, true) : QString();
    return text.isEmpty() ? fallback : text;
}
// Same lookup as i2mString, but in the palette editor's section; it supplies the editor's title,
// buttons and status line.
QString paletteString(const LanguageTable& lang, int n, const QString& fallback) {
    const int section = lang.FindSection("PALETTE_EDITOR");
    const QString text = section >= 0 ? lang.GetString(section, n, {}, true) : QString();
    return text.isEmpty() ? fallback : text;
}

// The colour is opaque: Rgb carries no alpha.
QColor qColour(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// The only filter offered by every PCX open and save dialog in this window.
FileFilter pcxFilter() {
    return {dialogtext::kPcxImages, QStringLiteral("*.pcx")};
}

}  // namespace

// ---- the palette editor

PaletteEditor::PaletteEditor(const ToolContext& context, std::function<TerrainPalette*()> palette,
                             const CodePage& codePage, QWidget* parent)
    : QDialog(parent), context_(context), palette_(std::move(palette)), codePage_(codePage) {
    setObjectName("frmI2MPalette");
    setWindowTitle(paletteString(context.language, 0, "Terrain Palette"));
    // Cancelling QColorDialog gives an invalid colour, which becomes nullopt so that pickColour
    // leaves the entry unchanged.
    chooseColour = [this](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    auto* layout = new QVBoxLayout(this);
    swatches_ = new QWidget(this);
    swatches_->setObjectName("Picture1");
    grid_ = new QGridLayout(swatches_);
    grid_->setSpacing(4);
    layout->addWidget(swatches_);
    status_ = new QLabel(this);
    status_->setObjectName("lblStatus");
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    // Each button takes its label from the palette section by number, falls back to English, and
    // is appended left to right.
    const auto button = [&](const char* name, int text, const QString& fallback) {
        auto* b = new QPushButton(paletteString(context.language, text, fallback), this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* reset = button("cmdReset", 1, "&Reset");
    QPushButton* rules = button("cmdLoadRules", 2, "&Load rules...");
    QPushButton* save = button("cmdSave", 3, "&Save...");
    QPushButton* close = button("cmdClose", 4, "&Close");
    layout->addLayout(buttons);
    // Reset and Load rules redraw only when their callback is set and reports success;
    // openPaletteEditor sets both.
    connect(reset, &QPushButton::clicked, this, [this] {
        if (resetPalette && resetPalette()) refresh();
    });
    connect(rules, &QPushButton::clicked, this, [this] {
        if (loadRules && loadRules()) refresh();
    });
    // The save result is dropped here because savePalette reports its own write failures.
    connect(save, &QPushButton::clicked, this, [this] {
        const auto path =
            saveFileDialog(context_, this, dialogtext::kSaveImage, {pcxFilter()}, "palette.pcx", "pcx");
        if (path) savePalette(*path);
    });
    // Close only hides the dialog; the window keeps `editor_` and shows the same dialog again.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void PaletteEditor::refresh() {
    // Repeated takeAt(0) empties the grid, and deleting each widget as well as its item keeps old
    // swatches from lingering.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The palette is fetched again on every refresh because the window may have replaced it. A
    // null palette gives no swatches and an empty status line.
    TerrainPalette* palette = palette_();
    const int count = palette ? palette->size() : 0;
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& e = palette->entries[size_t(i)];
        auto* swatch = new QToolButton(swatches_);
        swatch->setObjectName(QString("swatch%1").arg(i));
        swatch->setText(fromGameText(codePage_, e.name));
        swatch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        swatch->setMinimumWidth(170);
        QPixmap chip(24, 16);
        chip.fill(qColour(e.colour));
        swatch->setIcon(QIcon(chip));
        swatch->setFocusPolicy(Qt::StrongFocus);
        // The index is captured rather than the entry, since the palette may be rebuilt before the
        // click; pickColour checks the index again.
        connect(swatch, &QToolButton::clicked, this, [this, i] { pickColour(i); });
        grid_->addWidget(swatch, i / kSwatchColumns, i % kSwatchColumns);
    }
    // $1 is the edition's name and $2 the number of entries.
    status_->setText(palette
                         ? SubstituteArgs(paletteString(context_.language, 5, "$1: $2 terrain colours"),
                                          {editionName(palette->edition), QString::number(palette->size())})
                         : QString());
}

void PaletteEditor::pickColour(int entry) {
    TerrainPalette* palette = palette_();
    // The index may be stale if the palette shrank after the swatches were built, so it is checked
    // against the current size.
    if (!palette || entry < 0 || entry >= palette->size() || !chooseColour) return;
    const auto c = chooseColour(qColour(palette->entries[size_t(entry)].colour));
    if (!c) return;
    // Only red, green and blue are stored, each narrowed to a byte.
    palette->entries[size_t(entry)].colour = {uint8_t(c->red()), uint8_t(c->green()), uint8_t(c->blue())};
    // refresh deletes the clicked swatch. Swatches are added in entry order, so itemAt(entry) is
    // the new swatch for the same entry, and focus moves to it.
    refresh();
    if (auto* w = grid_->itemAt(entry) ? grid_->itemAt(entry)->widget() : nullptr) w->setFocus();
}

// Encodes the palette as an image and writes it, moving any existing file aside. It returns true
// only for Written, and shows a message only for WriteFailed.
bool PaletteEditor::savePalette(const QString& path) {
    const TerrainPalette* palette = palette_();
    if (!palette) return false;
    context_.diagnostics.sessionLog(LogCategory::ImageToMap, "Saving Palette");
    const std::vector<uint8_t> bytes = paletteImage(*palette).encode();
    std::string error;
    const WriteResult r = writeFileWithBackup(filePath(path), bytes, BackupRule::MoveAside,
                                              context_.settings.DateMarkBAKs, context_.diagnostics, error);
    if (r != WriteResult::Written) {
        if (r == WriteResult::WriteFailed) context_.diagnostics.message(error);
        return false;
    }
    context_.diagnostics.sessionLog(LogCategory::ImageToMap, "Palette Saved");
    return true;
}

// ---- the window

ImageMapWindow::ImageMapWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              // The base class is built before any member, so its settings are made in an
              // immediately called lambda.
              ToolWindowInfo i;
              i.captionSection = "I2MOVERRIDE";
              i.category = LogCategory::ImageToMap;
              i.byeLine = "Done";
              return i;
          }(),
          parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmImage2Map");
    setWindowTitle("VORN - Image2Map");
    // `files_` is needed by every readScenarioFile call: default rules, a loaded scenario and
    // rules for the palette.
    files_ = toolScenarioFiles(context);
    auto* split = new QSplitter(this);
    view_ = new PcxView(context.language, split);
    view_->setObjectName("picMap");
    // The filter lets eventFilter see the view's resizes and refit the zoom.
    view_->installEventFilter(this);
    auto* summaryArea = new QScrollArea(split);
    summary_ = new RichLabel(summaryArea);
    summary_->setObjectName("txtMapSummary");
    summaryArea->setWidget(summary_);
    summaryArea->setWidgetResizable(true);
    summaryArea->setMinimumWidth(260);
    split->addWidget(view_);
    split->addWidget(summaryArea);
    // With stretch factors 3 and 1, the map takes three quarters of any extra width.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    buildMenus();
    updateActions();
    resize(900, 600);
    // The default asks with a modal dialog and returns nullopt on Cancel, in which case
    // chooseNewImage makes nothing.
    askImageSize = [this]() -> std::optional<QSize> {
        QDialog dialog(this);
        dialog.setObjectName("frmNewImage");
        dialog.setWindowTitle(i2mString(this->context().language, 4, "New Image"));
        auto* form = new QFormLayout(&dialog);
        // A map's width is even; the game takes sides up to 362 tiles.
        auto* width = new QSpinBox(&dialog);
        width->setObjectName("txtWidth");
        // Stepping by 2 from 100 keeps the width arrows on even values; the height steps by one.
        width->setRange(kMinSide, 362);
        width->setSingleStep(2);
        width->setValue(100);
        auto* height = new QSpinBox(&dialog);
        height->setObjectName("txtHeight");
        height->setRange(kMinSide, 362);
        height->setValue(100);
        form->addRow(i2mString(this->context().language, 5, "Width"), width);
        form->addRow(i2mString(this->context().language, 6, "Height"), height);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return QSize(width->value(), height->value());
    };
}

ImageMapWindow::~ImageMapWindow() {
    cutControlsOff();
}

void ImageMapWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    // The standard New, Open and Save keys follow the platform's own shortcuts.
    QAction* newImage = menuAction(file, "mnuNewImage", "&New Image...", QKeySequence::New);
    QAction* loadImage = menuAction(file, "mnuLoadImage", "Load &Image...", QKeySequence::Open);
    QAction* loadBic =
        menuAction(file, "mnuLoadBIC", "Load &Scenario...", QKeySequence(Qt::CTRL | Qt::Key_L));
    file->addSeparator();
    // Both save actions are kept as members so that updateActions can enable or disable them.
    mnuSaveBIC_ = menuAction(file, "mnuSaveBIC", "Save S&cenario...", QKeySequence::Save);
    mnuSaveImage_ =
        menuAction(file, "mnuSaveImage", "Save I&mage...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    QAction* exit = menuAction(file, "mnuExit", "E&xit");
    QMenu* options = menuBar()->addMenu("&Options");
    options->setObjectName("mnuOptions");
    QAction* palette = menuAction(options, "mnuPalette", "&Palette...", QKeySequence(Qt::CTRL | Qt::Key_P));
    // Compact has no handler; makeMap and loadScenario read its checked state, and makeMap may
    // switch it on.
    mnuCompact_ = menuAction(options, "mnuCompact", "&Compact", QKeySequence(Qt::CTRL | Qt::Key_K));
    mnuCompact_->setCheckable(true);

    connect(newImage, &QAction::triggered, this, [this] { chooseNewImage(); });
    connect(loadImage, &QAction::triggered, this, [this] { chooseImage(); });
    connect(loadBic, &QAction::triggered, this, [this] { chooseScenario(); });
    connect(mnuSaveBIC_, &QAction::triggered, this, [this] { chooseScenarioTarget(); });
    connect(mnuSaveImage_, &QAction::triggered, this, [this] { chooseImageTarget(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(palette, &QAction::triggered, this, [this] { openPaletteEditor(); });
}

// Saving a scenario needs one to be loaded, and saving an image needs a non-empty image.
void ImageMapWindow::updateActions() {
    mnuSaveBIC_->setEnabled(scenario_ != nullptr);
    mnuSaveImage_->setEnabled(mapImage_.width() > 0);
}

// The base may leave the event ignored; the clean-up line is logged only when the close goes
// ahead.
void ImageMapWindow::closeEvent(QCloseEvent* event) {
    ToolWindow::closeEvent(event);
    if (event->isAccepted()) log("Cleaning up");
}

// An edition without a default rules file gives a null name and an empty path, so the message
// names an empty file. A null return makes every caller abort.
std::unique_ptr<BIC2> ImageMapWindow::defaultRules(Edition edition) {
    const char* name = defaultRulesFileName(edition);
    const std::filesystem::path path =
        name ? context().registry.gamePaths().gameFile(edition, name) : std::filesystem::path();
    if (path.empty() || !std::filesystem::exists(path)) {
        context().diagnostics.message(
            SubstituteArgs(
                i2mString(context().language, 0, "The rules of $1 ($2) were not found in the game's folder."),
                {editionName(edition), name ? name : ""})
                .toStdString());
        return nullptr;
    }
    // The rules are read fresh on each call, because makeMap moves its copy into imageToMap.
    log(QString("Loding ") + name);
    return readScenarioFile(*files_, context().diagnostics, pathText(path));
}

// A palette of the same edition is kept, so colour edits survive. Any other edition rebuilds it
// from `rules`, discarding edits, and a failed rebuild leaves `palette_` empty.
bool ImageMapWindow::ensurePalette(const BIC2& rules) {
    const Edition edition = editionOf(rules.formatVersion());
    if (palette_ && palette_->edition == edition) return true;
    log("Createing Default Palette");
    std::string error;
    palette_ = defaultPalette(rules, error);
    if (!palette_) context().diagnostics.message(error);
    // The editor is refreshed even after a failure, since its swatches belong to the old palette.
    if (editor_) editor_->refresh();
    return palette_.has_value();
}

// Two refusals have their own popups; any other is shown as "file name: error".
void ImageMapWindow::refuse(Refusal why, const std::string& error, const QString& file) {
    switch (why) {
        case Refusal::PaletteDamaged:
            context().diagnostics.popup(popup::kPaletteDamaged, {});
            return;
        case Refusal::TooManyTiles:
            context().diagnostics.popup(popup::kTooManyTiles, {});
            return;
        default:
            context().diagnostics.message(pathText(filePath(file).filename()).toStdString() + ": " + error);
    }
}

void ImageMapWindow::chooseImage() {
    const auto path = openFileDialog(context(), this, dialogtext::kOpenImage, {pcxFilter()});
    if (!path) return;
    // A palette image only recolours the map shown: nothing is lost, nothing to ask.
    companion::PcxImage image;
    const bool palette = palette_ &&
                         companion::PcxImage::read(filePath(*path), image) == companion::PcxResult::Ok &&
                         isPaletteImage(*palette_, image);
    // Only an image that would replace the map asks before unsaved work is discarded.
    if (!palette && !confirmDiscard()) return;
    loadImage(*path);
}

bool ImageMapWindow::loadImage(const QString& path) {
    log("Loading Image: " + path);
    companion::PcxImage image;
    if (const auto r = companion::PcxImage::read(filePath(path), image); r != companion::PcxResult::Ok) {
        context().diagnostics.message(path.toStdString() + ": " + companion::describe(r));
        return false;
    }
    // Only the file name travels on: it becomes the map's name, the title text and the prefix of
    // messages.
    return makeMap(image, pathText(filePath(path).filename()));
}

void ImageMapWindow::chooseNewImage() {
    if (!confirmDiscard()) return;
    const auto size = askImageSize();
    if (size) newImage(size->width(), size->height());
}

bool ImageMapWindow::newImage(int width, int height) {
    log(QString("New Image %1 x %2").arg(width).arg(height));
    // Without a palette, the Conquests default rules supply one; with a palette, its edition is
    // kept.
    const Edition edition = palette_ ? palette_->edition : Edition::Conquests;
    if (!palette_) {
        std::unique_ptr<BIC2> rules = defaultRules(edition);
        if (!rules || !ensurePalette(*rules)) return false;
    }
    // The name reads, for example, "New Image 100 x 100".
    return makeMap(blankImage(*palette_, width, height), i2mString(context().language, 4, "New Image") +
                                                             QString(" %1 x %2").arg(width).arg(height));
}

bool ImageMapWindow::makeMap(const companion::PcxImage& image, const QString& name) {
    // An image whose palette fails the mark check is refused before any rules are read.
    const PaletteMark mark = paletteMark(image.palette());
    if (!mark.checked) {
        log("Palette damaged. Aborting");
        refuse(Refusal::PaletteDamaged, {}, name);
        return false;
    }
    // The image names its edition; one that does not is read with the palette in use (Conquests first).
    const Edition edition = mark.edition.value_or(palette_ ? palette_->edition : Edition::Conquests);
    // ensurePalette may swap the palette for this edition's default, so a palette image is always
    // compared with a palette of its own edition.
    std::unique_ptr<BIC2> rules = defaultRules(edition);
    if (!rules || !ensurePalette(*rules)) return false;
    // The palette editor's own image: its colours are the palette to paint with, it is no map.
    if (isPaletteImage(*palette_, image)) {
        std::string error;
        // On failure the message names the image, and the map shown is left as it was.
        if (!takeColours(*palette_, image, error)) {
            context().diagnostics.message(name.toStdString() + ": " + error);
            return false;
        }
        if (editor_) editor_->refresh();
        // The map shown is drawn in the colours it will be saved with.
        if (scenario_ && editionOf(scenario_->model().formatVersion()) == palette_->edition) {
            mapImage_.palette() = pcxPalette(*palette_);
            view_->setImage(mapImage_);
        }
        log("Palette Loaded");
        statusBar()->showMessage(SubstituteArgs(
            i2mString(context().language, 3, "The terrain palette's colours were taken from $1."), {name}));
        return true;
    }
    ImageToMapOptions options;
    // The option is read now, so toggling Compact later does not change a map already made.
    options.compact = mnuCompact_->isChecked();
    ImageToMapResult result;
    // imageToMap reports progress with a stage text, which is dropped; only the done and total
    // counts reach the dialog. The rules are moved in, so `rules` is empty afterwards.
    runWithProgress(
        i2mString(context().language, 1, "Converting the image..."),
        [&](const ProgressFn& report) {
            result = imageToMap(image, std::move(rules), *palette_, name.toStdString(), options,
                                [&](std::string_view, int64_t done, int64_t total) { report(done, total); });
        },
        false);
    // The conversion's log reaches the session log even when the conversion failed.
    for (const std::string& line : result.log) log(QString::fromStdString(line));
    if (!result.scenario) {
        refuse(result.refusal, result.error, name);
        return false;
    }
    changesText_.clear();
    // Each change adds one line; for example, 3 tiles painted with entry 2 that became entry 5
    // read "3 tiles painted <name 2> became <name 5>: …". Both indices are palette entries.
    for (const TerrainChange& c : result.changes)
        changesText_ +=
            SubstituteArgs(
                i2mString(context().language, 2,
                          "$1 tiles painted $2 became $3: water next to land is always coast."),
                {QString::number(c.tiles), fromGameText(codePage_, palette_->entries[size_t(c.entry)].name),
                 fromGameText(codePage_, palette_->entries[size_t(c.terrain)].name)}) +
            "\n";
    imageName_ = name;
    // A compact result switches Compact on, and nothing here switches it off again.
    if (result.compact) mnuCompact_->setChecked(true);
    // A map made from an image carries default rules, so the summary needs no separate rules.
    rulesForSummary_.reset();
    // The new document has no path, so the title shows `imageName_` and the save dialog proposes
    // "Converted Map".
    scenario_ = std::make_unique<edit::ScenarioDocument>(std::move(result.scenario));
    scenario_->setDiagnostics(context().diagnostics);
    scenario_->setDateMarkBAKs(context().settings.DateMarkBAKs);
    // Set to true so that closing, or loading another map, asks first.
    unsaved_ = true;
    // The source image itself is kept, so Save Image writes back the painted picture.
    mapImage_ = image;
    showMap();
    tellDone(loadedText(name));
    return true;
}

void ImageMapWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Only the first show sets the title. Until then `baseTitle_` is empty and updateTitle does
    // nothing, so the title from construction becomes the base.
    if (baseTitle_.isEmpty()) {
        baseTitle_ = windowTitle();
        updateTitle();
        // Opened by its switch, the window was waited for behind the splash.
        if (context().shell.closeSplash) context().shell.closeSplash();
    }
}

void ImageMapWindow::updateTitle() {
    if (baseTitle_.isEmpty()) return;
    QString file;
    // Gives, for example, "<base> - map.pcx[*]". Qt draws the [*] placeholder as "*" only while
    // the window is marked modified.
    if (scenario_) file = scenario_->path().empty() ? imageName_ : pathText(scenario_->path().filename());
    setWindowTitle(file.isEmpty() ? baseTitle_ : baseTitle_ + " - " + file + "[*]");
    setWindowModified(scenario_ && unsaved_);
}

void ImageMapWindow::chooseScenario() {
    if (!confirmDiscard()) return;
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    if (path) loadScenario(*path);
}

bool ImageMapWindow::loadScenario(const QString& path) {
    log("Loading " + path);
    // A null model ends the load here, and nothing in the window changes.
    std::unique_ptr<BIC2> model = readScenarioFile(*files_, context().diagnostics, path);
    if (!model) return false;
    // mapToImage is called with an empty palette only to get its error text for a scenario without
    // a map.
    if (!model->hasMap()) {
        log("Not a map");
        context().diagnostics.message(path.toStdString() + ": " + mapToImage(*model, {}).error);
        return false;
    }
    std::unique_ptr<BIC2> defaults;
    const BIC2* rules = model.get();
    // A scenario without its own rules borrows its edition's defaults for the palette, and keeps
    // them for the summary.
    if (!(model->Sections() & kRulesPresent)) {
        defaults = defaultRules(editionOf(model->formatVersion()));
        if (!defaults) return false;
        rules = defaults.get();
    }
    if (!ensurePalette(*rules)) return false;
    // Every check comes before any window state changes, so a failed load keeps the previous map
    // and its unsaved state.
    MapToImageResult image = mapToImage(*model, *palette_, mnuCompact_->isChecked());
    if (image.refusal != Refusal::None) {
        refuse(image.refusal, image.error, path);
        return false;
    }
    rulesForSummary_ = std::move(defaults);
    changesText_.clear();
    scenario_ = std::make_unique<edit::ScenarioDocument>(std::move(model), filePath(path));
    scenario_->setDiagnostics(context().diagnostics);
    scenario_->setDateMarkBAKs(context().settings.DateMarkBAKs);
    // A map read from a file matches that file, so nothing is unsaved.
    unsaved_ = false;
    mapImage_ = std::move(image.image);
    showMap();
    return true;
}

// Menus and title come last because they read the `scenario_` and `mapImage_` just shown.
void ImageMapWindow::showMap() {
    view_->setImage(mapImage_);
    fitMap();
    summary_->setMarkup(summaryText());
    updateActions();
    updateTitle();
}

void ImageMapWindow::fitMap() {
    // As large as the view holds it whole.
    const QSize room = view_->contentsRect().size();
    // The zoom is the largest whole factor at which both sides fit, kept between 1 and 16. For
    // example, an 800 x 500 room and a 100 x 100 map give min(8, 5) = 5, while a 1000-wide map
    // gives 0, which becomes 1. An empty image is skipped, so there is no division by zero.
    if (mapImage_.width() > 0 && mapImage_.height() > 0)
        view_->setZoom(std::clamp(
            std::min(room.width() / mapImage_.width(), room.height() / mapImage_.height()), 1, 16));
}

bool ImageMapWindow::eventFilter(QObject* watched, QEvent* event) {
    // The resize still goes on to the base; the filter only watches.
    if (watched == view_ && event->type() == QEvent::Resize) fitMap();
    return ToolWindow::eventFilter(watched, event);
}

QString ImageMapWindow::summaryText() const {
    if (!scenario_) return {};
    const QString summary = mapconvert::mapSummaryText(
        context().language, mapconvert::summarizeMap(scenario_->model(), rulesForSummary_.get()), codePage_);
    // The terrain changes follow only maps made from images, since loadScenario clears them.
    return changesText_.isEmpty() ? summary : summary + "\n" + changesText_;
}

void ImageMapWindow::chooseScenarioTarget() {
    if (!scenario_) return;
    // For a pattern such as "*.abc", mid(1) proposes "Converted Map.abc" and mid(2) gives the
    // default suffix "abc".
    const FileFilter filter = scenarioFilter(editionOf(scenario_->model().formatVersion()));
    const QString proposed = scenario_->path().empty() ? "Converted Map" + filter.patterns.mid(1)
                                                       : pathText(scenario_->path().filename());
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveScenario, {filter}, proposed,
                                     filter.patterns.mid(2));
    if (path) saveScenario(*path);
}

bool ImageMapWindow::saveScenario(const QString& path) {
    if (!scenario_) return false;
    // On failure `unsaved_` stays as it was, so the work is still protected.
    if (!scenario_->save(filePath(path))) {
        showError(path, scenario_->lastError());
        return false;
    }
    unsaved_ = false;
    updateTitle();
    tellDone(savedText(QFileInfo(path).fileName(), 1));
    return true;
}

void ImageMapWindow::chooseImageTarget() {
    // The same test as updateActions, repeated for direct calls.
    if (mapImage_.width() == 0) return;
    const auto path =
        saveFileDialog(context(), this, dialogtext::kSaveImage, {pcxFilter()}, "map.pcx", "pcx");
    if (path) saveImage(*path);
}

bool ImageMapWindow::saveImage(const QString& path) {
    if (mapImage_.width() == 0) return false;
    std::string error;
    // Saved as is: either the source image or the image made from a scenario, possibly recoloured
    // by a loaded palette image.
    const WriteResult r = writeFileWithBackup(filePath(path), mapImage_.encode(), BackupRule::MoveAside,
                                              context().settings.DateMarkBAKs, context().diagnostics, error);
    if (r != WriteResult::Written) {
        if (r == WriteResult::WriteFailed) context().diagnostics.message(error);
        return false;
    }
    log("Saved " + path);
    return true;
}

PaletteEditor* ImageMapWindow::openPaletteEditor() {
    // A palette is built only on first need. Its rules come from the scenario when it carries
    // them, otherwise from the default rules of the scenario's edition, or of Conquests when there
    // is no scenario.
    if (!palette_) {
        log("Begin Create Palette");
        std::unique_ptr<BIC2> rules =
            scenario_ && (scenario_->model().Sections() & kRulesPresent)
                ? nullptr
                : defaultRules(scenario_ ? editionOf(scenario_->model().formatVersion())
                                         : Edition::Conquests);
        // When the default rules were read they are used; otherwise the scenario's own model. With
        // neither, no palette can be built and no editor opens.
        const BIC2* from = rules ? rules.get() : scenario_ ? &scenario_->model() : nullptr;
        if (!from || !ensurePalette(*from)) return nullptr;
    }
    if (!editor_) {
        // The editor is created once, owned by the window, and reaches the palette through a
        // lambda, so each refresh sees the current `palette_`.
        editor_ = new PaletteEditor(
            context(), [this] { return palette_ ? &*palette_ : nullptr; }, codePage_, this);
        // The palette is dropped first; otherwise ensurePalette would keep the same-edition
        // palette and nothing would reset.
        editor_->resetPalette = [this] {
            log("Resetting Palette");
            const Edition edition = palette_->edition;
            palette_.reset();
            std::unique_ptr<BIC2> rules = defaultRules(edition);
            return rules && ensurePalette(*rules);
        };
        editor_->loadRules = [this] {
            const auto path =
                openFileDialog(context(), editor_, dialogtext::kOpenScenario, scenarioFilters());
            if (!path) return false;
            std::unique_ptr<BIC2> rules = readScenarioFile(*files_, context().diagnostics, *path);
            if (!rules) return false;
            // Dropping the palette forces a rebuild from the chosen file even when its edition
            // matches; if the rebuild fails, the palette stays empty.
            palette_.reset();
            if (!ensurePalette(*rules)) return false;
            log("Rules Loaded");
            return true;
        };
    }
    // The palette may have changed while the editor was hidden, so it is redrawn before being
    // shown.
    editor_->refresh();
    editor_->show();
    editor_->raise();
    return editor_;
}

// The base uses this name in its question about unsaved changes.
QString ImageMapWindow::unsavedName() const {
    // The map is no file yet: it is named for the question "The changes to $1 ...".
    return i2mString(context().language, 7, "the map made from the image");
}

}  // namespace vorn::imagemap

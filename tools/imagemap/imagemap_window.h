#pragma once

#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "core/vorn/pcx.h"
#include "edit/scenario_document.h"
#include "ops/imagemap/image_map.h"

class QAction;
class QGridLayout;
class QLabel;

namespace vorn {

class PcxView;
class RichLabel;
class ScenarioFiles;

namespace imagemap {

// The palette editor: one swatch per entry of the terrain palette; a click (or Space on the focused
// swatch) chooses its colour. Save writes the palette as an image to paint with.
class PaletteEditor : public QDialog {
    Q_OBJECT

public:
    // `palette` gives the palette in use (the window's; it may be replaced while the editor is open).
    PaletteEditor(const ToolContext& context, std::function<TerrainPalette*()> palette,
                  const CodePage& codePage, QWidget* parent = nullptr);

    // Asked for a swatch's new colour; the colour dialog unless a test answers.
    std::function<std::optional<QColor>(const QColor& current)> chooseColour;
    // Rebuilds the palette from the rules the window gives (reset), or from a rules file the user
    // chooses (Load rules); both set by the window.
    std::function<bool()> resetPalette;
    std::function<bool()> loadRules;

    void pickColour(int entry);
    bool savePalette(const QString& path);
    // The swatches again, after the palette changed under the editor.
    void refresh();

private:
    const ToolContext& context_;
    std::function<TerrainPalette*()> palette_;
    CodePage codePage_;
    QWidget* swatches_;
    QGridLayout* grid_;
    QLabel* status_;
};

// Image to map: a terrain palette image becomes the map of a new scenario; a scenario's map becomes
// such an image.
class ImageMapWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit ImageMapWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~ImageMapWindow() override;

    // A palette image saved by the palette editor gives the palette its colours; any other image
    // becomes a map.
    bool loadImage(const QString& path);
    // A new map from a blank image of that size, all ocean, to paint on once saved as an image.
    bool newImage(int width, int height);
    // Asked for the size of a new image; a dialog unless a test answers.
    std::function<std::optional<QSize>()> askImageSize;
    bool loadScenario(const QString& path);
    bool saveScenario(const QString& path);
    bool saveImage(const QString& path);
    PaletteEditor* openPaletteEditor();

    edit::ScenarioDocument* scenario() const { return scenario_.get(); }
    const companion::PcxImage& mapImage() const { return mapImage_; }
    const std::optional<TerrainPalette>& palette() const { return palette_; }
    QAction* compactAction() const { return mnuCompact_; }
    // The map summary in the language file's markup.
    QString summaryText() const;
    RichLabel* summaryLabel() const { return summary_; }
    PcxView* view() const { return view_; }

protected:
    bool hasUnsavedWork() const override { return unsaved_; }
    QString unsavedName() const override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void chooseImage();
    void chooseNewImage();
    // The map of `image` over the default rules of its edition; `name` is the file it came from.
    bool makeMap(const companion::PcxImage& image, const QString& name);
    // The file shown in the title and "*" while the map is not saved.
    void updateTitle();
    void chooseScenario();
    void chooseScenarioTarget();
    void chooseImageTarget();
    // The default rules of an edition, read fresh from the game's folder; told to the user when missing.
    std::unique_ptr<BIC2> defaultRules(Edition edition);
    bool ensurePalette(const BIC2& rules);
    void showMap();
    void fitMap();
    void refuse(Refusal why, const std::string& error, const QString& file);
    void updateActions();

    std::unique_ptr<ScenarioFiles> files_;
    CodePage codePage_;
    std::unique_ptr<edit::ScenarioDocument> scenario_;
    std::unique_ptr<BIC2> rulesForSummary_;  // the default rules, for a scenario without its own
    std::optional<TerrainPalette> palette_;
    companion::PcxImage mapImage_;
    bool unsaved_ = false;
    QString baseTitle_;
    QString imageName_;    // the image the unsaved map came from
    QString changesText_;  // what the map changed of the painted terrain
    PcxView* view_;
    RichLabel* summary_;
    QAction* mnuSaveBIC_ = nullptr;
    QAction* mnuSaveImage_ = nullptr;
    QAction* mnuCompact_ = nullptr;
    PaletteEditor* editor_ = nullptr;
};

}  // namespace imagemap
}  // namespace vorn

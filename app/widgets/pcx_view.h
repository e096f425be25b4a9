#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <filesystem>
#include <optional>

#include "core/vorn/pcx.h"

class QLabel;

namespace vorn {

class LanguageTable;

// An 8-bit PCX image as a QImage of its palette indices with the palette as colour table.
QImage pcxToQImage(const companion::PcxImage& image);

// Shows a PCX image of the game's art: zoom by wheel and +/- keys (whole pixels), and a status line
// with the pixel under the mouse, its palette index and colour.
class PcxView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kMaxZoom = 16;

    explicit PcxView(const LanguageTable& language, QWidget* parent = nullptr);

    // Reads the image through the companion library; the reason when it cannot be read.
    companion::PcxResult load(const std::filesystem::path& path);
    void setImage(const companion::PcxImage& image);
    void clear();
    const QImage& image() const { return image_; }

    int zoom() const { return zoom_; }
    void setZoom(int zoom);
    // The image pixel under a viewport point; nothing off the image.
    std::optional<QPoint> pixelAt(QPoint viewportPos) const;
    // Palette index of an image pixel, -1 outside.
    int paletteIndexAt(QPoint pixel) const;
    QLabel* statusLine() const { return status_; }

signals:
    void pixelHovered(int x, int y, int paletteIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollBars();
    QPoint offset() const;  // where the image's top-left is drawn in the viewport
    void showPixel(std::optional<QPoint> pixel);

    const LanguageTable& language_;
    QImage image_;
    int zoom_ = 1;
    QLabel* status_;
};

}  // namespace vorn

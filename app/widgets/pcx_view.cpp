/*
 * Shows an 8-bit PCX picture in a scroll area at whole-number zoom and reports the pixel under the
 * mouse. The picture is converted once into an indexed QImage, so painting scales palette indices
 * and the status line can read each pixel's index back. The scroll bars hold the position:
 * updateScrollBars sizes them from the zoomed image, and offset turns their values into where the
 * image is drawn. Painting, hit testing and zooming all go through offset.
 */
#include "app/widgets/pcx_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "app/lang/language.h"

namespace vorn {

namespace {

const QColor kPcxBackground(64, 64, 64);

}  // namespace

QImage pcxToQImage(const companion::PcxImage& image) {
    if (image.width() <= 0 || image.height() <= 0) return {};
    // Format_Indexed8 keeps each pixel as its palette index, which pixelIndex later returns for
    // the status line.
    QImage out(image.width(), image.height(), QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    const companion::Palette& p = image.palette();
    // The palette holds 256 entries of three bytes in red, green, blue order, so entry i starts at
    // byte 3 × i.
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(p[size_t(3 * i)], p[size_t(3 * i + 1)], p[size_t(3 * i + 2)]);
    out.setColorTable(colours);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes: a
    // 3-pixel-wide image still has 4-byte lines.
    for (int y = 0; y < image.height(); ++y) std::copy_n(image.row(y), image.width(), out.scanLine(y));
    return out;
}

PcxView::PcxView(const LanguageTable& language, QWidget* parent)
    : QAbstractScrollArea(parent), language_(language) {
    setObjectName("PcxView");
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and the status
    // line would not follow the mouse.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    status_ = new QLabel(this);
    status_->setObjectName("lblPcxStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setContentsMargins(4, 1, 4, 1);
    // Reserves a strip under the viewport for the status line, which resizeEvent places there.
    setViewportMargins(0, 0, 0, status_->sizeHint().height());
}

companion::PcxResult PcxView::load(const std::filesystem::path& path) {
    companion::PcxImage image;
    const companion::PcxResult r = companion::PcxImage::read(path, image);
    // A failed read empties the view, so an earlier image is not left showing.
    if (r == companion::PcxResult::Ok)
        setImage(image);
    else
        clear();
    return r;
}

void PcxView::setImage(const companion::PcxImage& image) {
    image_ = pcxToQImage(image);
    status_->clear();
    updateScrollBars();
    viewport()->update();
}

void PcxView::clear() {
    image_ = QImage();
    status_->clear();
    updateScrollBars();
    viewport()->update();
}

void PcxView::setZoom(int zoom) {
    zoom = std::clamp(zoom, 1, kMaxZoom);
    if (zoom == zoom_) return;
    // The pixel in the middle of the window stays there.
    const QPoint middle(viewport()->width() / 2, viewport()->height() / 2);
    // The image point under the middle at the old zoom. Example: zoom 4, 800-pixel-wide viewport,
    // scrolled by 100: (400 + 100) / 4 = 125; at zoom 8 the bar becomes 125 × 8 − 400 = 600.
    const QPointF at = QPointF(middle - offset()) / zoom_;
    zoom_ = zoom;
    // The ranges must grow for the new size first, because setValue clamps to the current range.
    updateScrollBars();
    horizontalScrollBar()->setValue(int(at.x() * zoom_) - middle.x());
    verticalScrollBar()->setValue(int(at.y() * zoom_) - middle.y());
    viewport()->update();
}

void PcxView::updateScrollBars() {
    const QSize shown = image_.size() * zoom_;
    const QSize v = viewport()->size();
    // The range is how far the zoomed image sticks out: a 320-pixel-wide image at zoom 2 in a
    // 500-pixel viewport gives 0 to 140. A smaller image gives 0 and is centred by offset.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - v.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - v.height()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setPageStep(v.height());
    horizontalScrollBar()->setSingleStep(zoom_ * 8);
    verticalScrollBar()->setSingleStep(zoom_ * 8);
}

QPoint PcxView::offset() const {
    // A small image stands in the middle of the window.
    const QSize shown = image_.size() * zoom_;
    const QSize v = viewport()->size();
    const int x =
        shown.width() < v.width() ? (v.width() - shown.width()) / 2 : -horizontalScrollBar()->value();
    const int y =
        shown.height() < v.height() ? (v.height() - shown.height()) / 2 : -verticalScrollBar()->value();
    return {x, y};
}

std::optional<QPoint> PcxView::pixelAt(QPoint p) const {
    if (image_.isNull() || !viewport()->rect().contains(p)) return std::nullopt;
    const QPoint rel = p - offset();
    // Integer division truncates towards zero, so without this a point just left of or above the
    // image, such as −1, would map to pixel 0.
    if (rel.x() < 0 || rel.y() < 0) return std::nullopt;
    const QPoint pixel(rel.x() / zoom_, rel.y() / zoom_);
    if (!image_.rect().contains(pixel)) return std::nullopt;
    return pixel;
}

int PcxView::paletteIndexAt(QPoint pixel) const {
    return image_.rect().contains(pixel) ? image_.pixelIndex(pixel) : -1;
}

void PcxView::showPixel(std::optional<QPoint> pixel) {
    if (!pixel) {
        status_->clear();
        return;
    }
    const int index = paletteIndexAt(*pixel);
    const QRgb c = image_.color(index);
    const int section = language_.FindSection("PCXVIEWSTRINGS");
    QString format = section < 0 ? QString() : language_.GetString(section, 0, QString(), true);
    if (format.isEmpty()) format = "$1, $2: colour $3 ($4, $5, $6)";
    status_->setText(SubstituteArgs(
        format, {QString::number(pixel->x()), QString::number(pixel->y()), QString::number(index),
                 QString::number(qRed(c)), QString::number(qGreen(c)), QString::number(qBlue(c))}));
    emit pixelHovered(pixel->x(), pixel->y(), index);
}

void PcxView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kPcxBackground);
    if (image_.isNull()) return;
    // Only the part of the image in the repainted area is scaled.
    const QPoint o = offset();
    const QRect wanted = event->rect().translated(-o);
    // Viewport pixels are divided down to image pixels, so a partly covered image pixel at either
    // edge is included. Example at zoom 4: viewport columns 10 to 17 of the image take image
    // columns 2 to 4.
    const QRect source(QPoint(wanted.left() / zoom_, wanted.top() / zoom_),
                       QPoint(wanted.right() / zoom_, wanted.bottom() / zoom_));
    const QRect part = source.intersected(image_.rect());
    if (part.isEmpty()) return;
    const QRect target(o + part.topLeft() * zoom_, part.size() * zoom_);
    painter.drawImage(target, image_, part);
}

void PcxView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect v = viewport()->geometry();
    // The status line sits directly under the viewport, in the margin set by the constructor.
    status_->setGeometry(v.left(), v.bottom() + 1, v.width(), status_->sizeHint().height());
    updateScrollBars();
}

void PcxView::scrollContentsBy(int, int) {
    // Nothing is moved here. paintEvent reads the position from the scroll bars through offset, so
    // a repaint is enough.
    viewport()->update();
}

bool PcxView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) status_->clear();
    return QAbstractScrollArea::viewportEvent(event);
}

void PcxView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return QAbstractScrollArea::wheelEvent(event);
    // Each notch doubles or halves. setZoom clamps the result, so halving at 1 stays at 1 and
    // doubling stops at kMaxZoom.
    setZoom(delta > 0 ? zoom_ * 2 : zoom_ / 2);
    event->accept();
}

void PcxView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            setZoom(zoom_ * 2);
            break;
        case Qt::Key_Minus:
            setZoom(zoom_ / 2);
            break;
        default:
            return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

void PcxView::mouseMoveEvent(QMouseEvent* event) {
    showPixel(pixelAt(event->position().toPoint()));
    event->accept();
}

}  // namespace vorn

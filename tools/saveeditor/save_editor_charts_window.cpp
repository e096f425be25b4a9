// The history chart and the relations grid the pages draw.
#include "tools/saveeditor/save_editor_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

// Has no keyboard focus. The minimum size leaves room for the plot next to the 210-pixel legend.
HistographChart::HistographChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(300, 220);
    setFocusPolicy(Qt::NoFocus);
}

// Takes the series and their legend names by value and moves them in. update() schedules a
// repaint, and the plot is computed only in paintEvent().
void HistographChart::setSeries(std::vector<sge::HistographSeries> series, std::vector<QString> names) {
    series_ = std::move(series);
    names_ = std::move(names);
    update();
}

void HistographChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const int legendWidth = 210;
    // Leaves 40 pixels on the left for the value labels, 25 at the bottom for the turn labels, and
    // 210 plus 10 on the right for the legend.
    const QRect plot = rect().adjusted(40, 10, -legendWidth - 10, -25);
    p.setPen(Qt::black);
    p.drawRect(plot);
    int32_t minTurn = std::numeric_limits<int32_t>::max(), maxTurn = std::numeric_limits<int32_t>::min();
    // The largest value starts at 1, so the vertical scale never divides by zero, and a chart that
    // is all zeros draws along the bottom.
    int32_t maxValue = 1;
    for (const auto& s : series_)
        for (size_t i = 0; i < s.turns.size(); ++i) {
            minTurn = std::min(minTurn, s.turns[i]);
            maxTurn = std::max(maxTurn, s.turns[i]);
            maxValue = std::max(maxValue, s.values[i]);
        }
    if (series_.empty()) return;
    // A single turn gives a span of 1 and not 0. For example, turns 10 to 60 on a 500-pixel plot
    // put turn 35 at left + 250, and a value of 50 with a largest value of 200 on a 160-pixel plot
    // sits 40 pixels above the bottom.
    const double spanTurns = std::max(1, maxTurn - minTurn);
    p.drawText(QRect(0, plot.top(), 36, 16), Qt::AlignRight, QString::number(maxValue));
    p.drawText(QRect(0, plot.bottom() - 16, 36, 16), Qt::AlignRight, "0");
    p.drawText(QRect(plot.left(), plot.bottom() + 4, 80, 18), Qt::AlignLeft, QString::number(minTurn));
    p.drawText(QRect(plot.right() - 80, plot.bottom() + 4, 80, 18), Qt::AlignRight, QString::number(maxTurn));
    int legendY = plot.top();
    // Each series draws in its slot's colour, and its legend row (a swatch, then the name cut to
    // fit with an ellipsis) lies 17 pixels below the row before it.
    for (size_t k = 0; k < series_.size(); ++k) {
        const auto& s = series_[k];
        const QColor colour = playerColour(s.slot);
        QPainterPath path;
        for (size_t i = 0; i < s.turns.size(); ++i) {
            const QPointF pt(plot.left() + (s.turns[i] - minTurn) / spanTurns * plot.width(),
                             plot.bottom() - double(s.values[i]) / maxValue * plot.height());
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colour, 2));
        p.drawPath(path);
        p.fillRect(QRect(plot.right() + 12, legendY + 4, 12, 8), colour);
        p.setPen(Qt::black);
        const QRect where(plot.right() + 28, legendY, legendWidth - 28, 16);
        // A series without a name is labelled by its slot number.
        const QString name = k < names_.size() ? names_[k] : QString::number(s.slot);
        p.drawText(where, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, where.width()));
        legendY += 17;
    }
}

RelationsChart::RelationsChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 200);
}

// Builds an n by n grid over the given slots by calling `relation` once for each ordered pair of
// distinct slots. The diagonal stays None. The function is not kept after this call.
void RelationsChart::setRelations(std::vector<int> playerSlots, std::function<Relation(int, int)> relation,
                                  int chosenA, int chosenB) {
    playerSlots_ = std::move(playerSlots);
    grid_.assign(playerSlots_.size(), std::vector<Relation>(playerSlots_.size(), None));
    for (size_t a = 0; a < playerSlots_.size(); ++a)
        for (size_t b = 0; b < playerSlots_.size(); ++b)
            if (a != b) grid_[a][b] = relation(playerSlots_[a], playerSlots_[b]);
    chosenA_ = chosenA;
    chosenB_ = chosenB;
    update();
}

void RelationsChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (playerSlots_.empty()) return;
    const int n = int(playerSlots_.size());
    const int head = 22;
    // The cell is the largest size that fits both the width and the height after the 22-pixel
    // headers, but never less than 6. For example, a 222 by 300 widget with 10 players gives
    // min(20, 27) = 20.
    const int cell = std::max(6, std::min((width() - head) / n, (height() - head) / n));
    QFont f = font();
    // The font grows no larger than 11 pixels and shrinks with small cells.
    f.setPixelSize(std::min(11, cell));
    p.setFont(f);
    for (int i = 0; i < n; ++i) {
        p.setPen(Qt::black);
        p.drawText(QRect(head + i * cell, 0, cell, head), Qt::AlignCenter,
                   QString::number(playerSlots_[size_t(i)]));
        p.drawText(QRect(0, head + i * cell, head - 2, cell), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(playerSlots_[size_t(i)]));
    }
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const QRect r(head + b * cell, head + a * cell, cell - 1, cell - 1);
            QColor c = Qt::white;
            switch (grid_[size_t(a)][size_t(b)]) {
                case None:
                    // Only a player's own diagonal cell is grey; the other cells with no relation
                    // are white.
                    c = a == b ? Qt::lightGray : Qt::white;
                    break;
                case Contact:
                    c = QColor(170, 200, 240);
                    break;
                case Embassy:
                    c = QColor(90, 170, 90);
                    break;
                case War:
                    c = QColor(210, 60, 60);
                    break;
            }
            p.fillRect(r, c);
            // The chosen pair is outlined by matching slot numbers and not grid positions. A slot
            // that is not in the chart outlines nothing.
            if (playerSlots_[size_t(a)] == chosenA_ && playerSlots_[size_t(b)] == chosenB_) {
                p.setPen(QPen(Qt::black, 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
        }
}

}  // namespace vorn::saveeditor

/*
 * Renders marked-up text as a word-wrapped widget with clickable links. setMarkup parses the
 * markup once into plain text plus tags and numbers the LINK tags in tag order. layOut turns that
 * into positioned runs, which runs() caches per widget width for painting, hovering and clicking,
 * while the size hints call layOut without caching. A click on a link goes through activateLink,
 * where linkUrl decides whether the target may be opened before the opener runs.
 */
#include "app/lang/rich_label.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace vorn {

RichLabel::RichLabel(QWidget* parent) : QWidget(parent) {
    opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Mouse tracking lets mouseMoveEvent arrive without a pressed button, so hovering can recolour
    // links and change the cursor.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height depends on width once words wrap, so layouts ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

RichLabel::RichLabel(const QString& markup, QWidget* parent) : RichLabel(parent) {
    setMarkup(markup);
}

void RichLabel::setMarkup(const QString& markup) {
    markup_ = markup;
    plain_ = ParseMarkup(markup, tags_);
    linkTargets_.clear();
    linkOfTag_.clear();
    // linkOfTag_ stays parallel to tags_; with tags B, LINK, LINK it becomes -1, 0, 1, and each
    // link index addresses linkTargets_.
    for (const MarkupTag& tag : tags_) {
        if (tag.name == "LINK") {
            linkOfTag_.append(int(linkTargets_.size()));
            linkTargets_.append(tag.argument);
        } else {
            linkOfTag_.append(-1);
        }
    }
    // The old hover index and cached runs belong to the previous text; resetting the width forces
    // runs() to lay out again.
    hovered_ = -1;
    laidOutWidth_ = -1;
    updateGeometry();
    update();
}

int RichLabel::layOut(int width, std::vector<Run>* out) const {
    const QMargins margins = contentsMargins();
    const int left = margins.left();
    // Clamped to left so a width narrower than the margins still leaves a usable line instead of a
    // negative right edge.
    const int right = std::max(left, width - margins.right());
    int y = margins.top();
    int x = left;
    std::vector<Run> line;

    auto flush = [&] {
        int ascent = 0;
        int descent = 0;
        for (const Run& r : line) {
            const QFontMetrics fm(r.font);
            ascent = std::max(ascent, fm.ascent());
            descent = std::max(descent, fm.descent());
        }
        // An empty line still takes the height of the widget font, so blank lines between
        // paragraphs keep their space.
        if (line.empty()) {
            const QFontMetrics fm(font());
            ascent = fm.ascent();
            descent = fm.descent();
        }
        for (Run& r : line) {
            r.rect.moveTop(y);
            r.rect.setHeight(ascent + descent);
            r.baseline = y + ascent;
            // Runs are only collected when a caller wants them; heightForWidth passes null and
            // uses just the returned height.
            if (out) out->push_back(std::move(r));
        }
        y += ascent + descent;
        x = left;
        line.clear();
    };

    // One word: its parts between tag boundaries, each with the font the tags covering it ask for.
    auto word = [&](qsizetype from, qsizetype to) {
        // Tag edges strictly inside the word split it, so "ab[B]cd[/B]" gives the parts "ab" and
        // "cd", each measured in its own font.
        std::vector<qsizetype> cuts{from, to};
        for (const MarkupTag& t : tags_)
            for (qsizetype p : {qsizetype(t.start), qsizetype(t.end)})
                if (p > from && p < to) cuts.push_back(p);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<Run> parts;
        int wordWidth = 0;
        QFont last = font();
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            Run r;
            r.text = plain_.mid(cuts[c], cuts[c + 1] - cuts[c]);
            QFont f = font();
            for (qsizetype i = 0; i < tags_.size(); ++i) {
                const MarkupTag& t = tags_[i];
                // A tag covers [start, end); a part belongs to it when the part's first character
                // does, since no tag edge falls inside a part.
                if (t.start > cuts[c] || cuts[c] >= t.end) continue;
                if (t.name == "B") {
                    f.setBold(true);
                } else if (t.name == "H") {
                    const int size = t.argument.trimmed().toInt();
                    // Sizes that are zero, negative or unparsable keep the widget font's size;
                    // larger ones are capped at 200 points.
                    if (size > 0) f.setPointSize(std::min(size, 200));
                } else if (t.name == "LINK") {
                    r.link = linkOfTag_[i];
                    f.setUnderline(true);
                }
            }
            r.font = f;
            last = f;
            const int w = QFontMetrics(f).horizontalAdvance(r.text);
            r.rect = QRect(wordWidth, 0, w, 0);
            wordWidth += w;
            parts.push_back(std::move(r));
        }
        // Only a word that is not first on its line wraps, so a word wider than the line stays on
        // a line of its own and overflows.
        if (x > left && x + wordWidth > right) flush();
        for (Run& r : parts) {
            r.rect.moveLeft(x + r.rect.x());
            line.push_back(std::move(r));
        }
        // The following space is measured in the word's last font, so a space after bold text is
        // as wide as a bold space.
        x += wordWidth + QFontMetrics(last).horizontalAdvance(' ');
    };

    qsizetype pos = 0;
    const qsizetype n = plain_.size();
    // Testing pos <= n makes empty text produce one empty line, and text ending in a line break
    // gets a final empty line as well.
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && plain_[end] != '\r' && plain_[end] != '\n') ++end;
        qsizetype w = pos;
        for (qsizetype i = pos; i <= end; ++i)
            if (i == end || plain_[i] == ' ') {
                // Each further space in a run of spaces advances x by one space width, so repeated
                // spaces are kept.
                if (i > w)
                    word(w, i);
                else if (i < end)
                    x += QFontMetrics(font()).horizontalAdvance(' ');
                w = i + 1;
            }
        flush();
        if (end >= n) break;
        // CR LF is taken as one break; a lone CR or LF is a break too.
        pos = end + ((plain_[end] == '\r' && end + 1 < n && plain_[end + 1] == '\n') ? 2 : 1);
    }
    return y + margins.bottom();
}

const std::vector<RichLabel::Run>& RichLabel::runs() const {
    if (laidOutWidth_ != width()) {
        runs_.clear();
        layOut(width(), &runs_);
        laidOutWidth_ = width();
    }
    return runs_;
}

int RichLabel::heightForWidth(int width) const {
    return layOut(width, nullptr);
}

QSize RichLabel::sizeHint() const {
    std::vector<Run> natural;
    // A quarter of INT_MAX keeps a single line that never wraps while leaving room for the
    // additions in layOut without overflow.
    layOut(INT_MAX / 4, &natural);
    int w = 0;
    for (const Run& r : natural) w = std::max(w, r.rect.right() + 1);
    // The natural width is capped at 600 pixels, and the height is then computed for that capped
    // width.
    w = std::min(w + contentsMargins().right(), 600);
    return {w, heightForWidth(w)};
}

QSize RichLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance('M') * 4, fontMetrics().height()};
}

int RichLabel::linkIndexAt(const QPoint& pos) const {
    for (const Run& r : runs())
        if (r.link >= 0 && r.rect.contains(pos)) return r.link;
    return -1;
}

QString RichLabel::linkAt(const QPoint& pos) const {
    const int link = linkIndexAt(pos);
    return link >= 0 ? linkTargets_[link] : QString();
}

std::optional<QUrl> RichLabel::linkUrl(const QString& target) {
    static const QRegularExpression mailAddress(QStringLiteral("^[^@\\s:/?#]+@[^@\\s:/?#]+$"));
    const QString t = target.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QUrl url;
    if (mailAddress.match(t).hasMatch())
        url = QUrl(QStringLiteral("mailto:") + t, QUrl::StrictMode);
    else if (t.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        url = QUrl(QStringLiteral("http://") + t, QUrl::StrictMode);
    else
        url = QUrl(t, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Only mailto with an address, or http and https with a host, pass; every other scheme, and a
    // URL missing those parts, is refused.
    if (scheme == "mailto" && !url.path().isEmpty()) return url;
    if ((scheme == "http" || scheme == "https") && !url.host().isEmpty()) return url;
    return std::nullopt;
}

void RichLabel::activateLink(const QString& target) {
    const std::optional<QUrl> url = linkUrl(target);
    if (!url) {
        emit linkRefused(target);
        return;
    }
    // Listeners hear of the link before the opener runs.
    emit linkActivated(target);
    if (opener_) opener_(*url);
}

void RichLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor text = palette().color(foregroundRole());
    const QColor link = palette().color(QPalette::Link);
    const QColor hover = palette().color(QPalette::Highlight);
    for (const Run& r : runs()) {
        painter.setFont(r.font);
        // The hovered link is drawn in the highlight colour, other links in the link colour, plain
        // text in the foreground colour.
        painter.setPen(r.link < 0 ? text : r.link == hovered_ ? hover : link);
        painter.drawText(QPoint(r.rect.x(), r.baseline), r.text);
    }
}

void RichLabel::mouseMoveEvent(QMouseEvent* event) {
    const int link = linkIndexAt(event->position().toPoint());
    if (link != hovered_) {
        hovered_ = link;
        if (link >= 0)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void RichLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QString target = linkAt(event->position().toPoint());
        // A link whose target is empty still goes to activateLink, which refuses it with
        // linkRefused; a click on a link is not passed on to the base class.
        if (!target.isEmpty() || linkIndexAt(event->position().toPoint()) >= 0) {
            activateLink(target);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void RichLabel::leaveEvent(QEvent* event) {
    if (hovered_ >= 0) {
        hovered_ = -1;
        unsetCursor();
        update();
    }
    QWidget::leaveEvent(event);
}

void RichLabel::changeEvent(QEvent* event) {
    // A font or margin change alters the layout without changing the width, so the width cache
    // alone would not notice it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        laidOutWidth_ = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

}  // namespace vorn

#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/lang/rich_text.h"

namespace vorn {

// Draws marked text (see rich_text.h) word by word: "[B]" bold, "[H=n]" point size n, "[LINK=target]"
// a link in the link colour, underlined, that opens its target when clicked. Lines break at CR LF
// (or LF) and words wrap at the right edge. Only http, https and mailto targets are ever opened; a
// bare mail address is taken as mailto and "www." as http.
class RichLabel : public QWidget {
    Q_OBJECT

public:
    // Opens a checked link; the program's default hands it to the desktop (QDesktopServices).
    using LinkOpener = std::function<void(const QUrl&)>;

    explicit RichLabel(QWidget* parent = nullptr);
    explicit RichLabel(const QString& markup, QWidget* parent = nullptr);

    void setMarkup(const QString& markup);
    const QString& markup() const { return markup_; }
    const QString& plainText() const { return plain_; }
    void setLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

    // The link target drawn at `pos` in widget coordinates, or empty.
    QString linkAt(const QPoint& pos) const;
    // The drawn rectangles of each word part, with the font it was drawn in: for tests and tooltips.
    struct Run {
        QString text;
        QFont font;
        QRect rect;
        int baseline = 0;
        int link = -1;  // index into the link targets, -1 for plain text
    };
    const std::vector<Run>& runs() const;
    // Opens `target` when it is a link the program may open; otherwise emits linkRefused.
    void activateLink(const QString& target);
    // The address to open for a link target, when it is an http, https or mailto address.
    static std::optional<QUrl> linkUrl(const QString& target);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void linkActivated(const QString& target);
    void linkRefused(const QString& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int layOut(int width, std::vector<Run>* out) const;
    int linkIndexAt(const QPoint& pos) const;

    QString markup_;
    QString plain_;
    QList<MarkupTag> tags_;
    QStringList linkTargets_;
    QList<int> linkOfTag_;  // link index of each LINK tag, -1 for other tags
    LinkOpener opener_;
    int hovered_ = -1;
    mutable std::vector<Run> runs_;
    mutable int laidOutWidth_ = -1;
};

}  // namespace vorn

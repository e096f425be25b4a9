#include "app/lang/alt_letters.h"

#include <QAbstractButton>
#include <QSet>

namespace vorn {

namespace {

// The letter a caption already has ("Se&x" -> 'X'); null when none.
QChar altLetter(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

}  // namespace

void giveAltLetters(const QList<QAbstractButton*>& buttons) {
    QSet<QChar> taken;
    for (const QAbstractButton* b : buttons)
        if (b && !altLetter(b->text()).isNull()) taken.insert(altLetter(b->text()));
    for (QAbstractButton* b : buttons) {
        if (!b || !altLetter(b->text()).isNull()) continue;
        const QString text = b->text();
        qsizetype chosen = -1;
        // Word starts first, then any letter or digit.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass)
            for (qsizetype i = 0; i < text.size() && chosen < 0; ++i) {
                const QChar c = text[i];
                const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
                if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c.toUpper()))
                    chosen = i;
            }
        QString marked = text;
        marked.replace('&', "&&");
        if (chosen < 0) {
            b->setText(marked);
            continue;
        }
        taken.insert(text[chosen].toUpper());
        // Ampersands before the letter were doubled: the letter moved by as many.
        const qsizetype shift = text.left(chosen).count('&');
        marked.insert(chosen + shift, '&');
        b->setText(marked);
    }
}

}  // namespace vorn

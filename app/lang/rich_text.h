#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vorn {

// One tag of the small markup: "[B]bold[/B]", "[H=14]big[/H]", "[LINK=https://...]text[/LINK]".
// Positions are in the plain text (QString positions); the tag covers [start, end).
struct MarkupTag {
    QString name;  // upper case: "LINK", "B", "H"
    int start = 0;
    int end = 0;
    QString argument;  // the text after "=", or empty
};

// The known tag names, "|"-separated.
inline constexpr const char* kMarkupTags = "LINK|B|H|";

// Removes every recognised tag pair from `text` and records them in `tags`, sorted by start (an
// enclosing tag before the tags it holds). Names are matched in any case; tags nest. An opening tag
// without its closing tag, and a closing tag without its opening one, stay in the text as they are.
QString ParseMarkup(const QString& text, QList<MarkupTag>& tags);

// Splits `text` at every `separator` into `parts`. With `trim` the text is trimmed first; with
// `respectMarkup` a separator inside a tag pair does not split. A text that does not end with the
// separator gets one appended first, so the last part is kept (and a text ending in it gives no
// empty last part).
void SplitMarked(const QString& text, const QString& separator, QStringList& parts, bool trim = false,
                 bool respectMarkup = true);

// Splits at single spaces, keeping empty words between two spaces; an empty text gives no words.
void SplitWords(const QString& text, QStringList& parts);

}  // namespace vorn

/*
 * Strips the bracket tags named in kMarkupTags from a text, and splits texts at separators without
 * cutting through tag pairs. matchTags scans the text once, keeping one stack of open tags per
 * name, and returns every matched pair with its positions in the marked text. ParseMarkup removes
 * those tag spans and maps the remaining positions to plain-text ones. SplitMarked turns the same
 * pairs into a depth count per character, so a separator inside a pair is not split at. SplitWords
 * is a plain split at single spaces.
 */
#include "app/lang/rich_text.h"

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

// A matched pair in the marked text: the start and length of the opening and closing tags, the
// name as spelled in kMarkupTags, and the text after "=" in the opening tag, which is empty when
// there is none.
struct TagPair {
    qsizetype openPos, openLen;
    qsizetype closePos, closeLen;
    QString name;
    QString argument;
};

// Every opening tag paired with its closing tag, each name counted on its own so that "[b][b]x[/b][/b]"
// pairs outer with outer. One pass; unpaired tags are left out.
std::vector<TagPair> matchTags(const QString& text) {
    const QStringList names = QString::fromLatin1(kMarkupTags).split('|', Qt::SkipEmptyParts);
    // A tag still waiting for its closing tag. There is one stack of these per name, so a closing
    // "[/B]" only pairs with the latest unclosed "[B]".
    struct Open {
        qsizetype pos, len;
        QString argument;
    };
    std::vector<std::vector<Open>> open(size_t(names.size()));
    std::vector<TagPair> pairs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '[') continue;
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const qsizetype nameStart = i + 1 + (closing ? 1 : 0);
        for (qsizetype k = 0; k < names.size(); ++k) {
            const QString& name = names[k];
            const qsizetype after = nameStart + name.size();
            // A name that would reach the end of the text leaves no room for "]" or "=", so no tag
            // is taken there. Names compare in any case.
            if (after >= text.size() ||
                QStringView(text).mid(nameStart, name.size()).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (closing) {
                if (text[after] != ']') continue;
                auto& stack = open[size_t(k)];
                if (!stack.empty()) {
                    const Open& o = stack.back();
                    pairs.push_back({o.pos, o.len, i, after + 1 - i, name, o.argument});
                    stack.pop_back();
                }
                // An unmatched closing tag is still skipped over, and it stays in the text because
                // no pair records it.
                i = after;
                break;
            }
            if (text[after] == ']') {
                open[size_t(k)].push_back({i, after + 1 - i, QString()});
                i = after;
                break;
            }
            if (text[after] == '=') {
                // An argument never holds "[": a tag left open by mistake must not swallow the next one.
                const qsizetype bracket = text.indexOf(']', after + 1);
                // No "]" after "=", or a "[" before it, means this name does not open a tag here.
                // The loop tries the next name, and if none match, the "[" is ordinary text.
                if (bracket < 0 || QStringView(text).mid(after + 1, bracket - after - 1).contains('['))
                    continue;
                open[size_t(k)].push_back({i, bracket + 1 - i, text.mid(after + 1, bracket - after - 1)});
                i = bracket;
                break;
            }
        }
    }
    // Pairs are pushed as they close, so inner pairs come before outer ones. Sorting by opening
    // position puts each enclosing pair first.
    std::sort(pairs.begin(), pairs.end(),
              [](const TagPair& a, const TagPair& b) { return a.openPos < b.openPos; });
    return pairs;
}

}  // namespace

QString ParseMarkup(const QString& text, QList<MarkupTag>& tags) {
    tags.clear();
    const std::vector<TagPair> pairs = matchTags(text);
    std::vector<std::pair<qsizetype, qsizetype>> removed;  // (position, length) in the marked text
    for (const TagPair& p : pairs) {
        removed.push_back({p.openPos, p.openLen});
        removed.push_back({p.closePos, p.closeLen});
    }
    // Tag spans never overlap, because the scan jumps past each tag it takes. Copying the text
    // between the sorted spans therefore gives the plain text.
    std::sort(removed.begin(), removed.end());
    // Position in the plain text of position `raw` of the marked text.
    auto plain = [&](qsizetype raw) {
        qsizetype shift = 0;
        for (const auto& [pos, len] : removed) {
            if (pos >= raw) break;
            // min covers a raw position that lies inside a removed span. Example "[B]ab[/B]": the
            // spans are (0,3) and (5,4), so plain(3) = 3 - 3 = 0 and plain(5) = 5 - 3 = 2, and B
            // covers [0, 2).
            shift += std::min(len, raw - pos);
        }
        return int(raw - shift);
    };
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const auto& [pos, len] : removed) {
        out += QStringView(text).mid(from, pos - from);
        from = pos + len;
    }
    out += QStringView(text).mid(from);
    for (const TagPair& p : pairs)
        tags.append({p.name.toUpper(), plain(p.openPos + p.openLen), plain(p.closePos), p.argument});
    // The sort is stable, so tags that start at the same plain position keep their opening order.
    // In "[B][H]x[/H][/B]" both start at 0 and B stays before H.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const MarkupTag& a, const MarkupTag& b) { return a.start < b.start; });
    return out;
}

void SplitMarked(const QString& text, const QString& separator, QStringList& parts, bool trim,
                 bool respectMarkup) {
    parts.clear();
    QString s = trim ? text.trimmed() : text;
    if (separator.isEmpty()) {
        parts.append(s);
        return;
    }
    // Example with separator ",": "a,b" becomes "a,b," and yields "a" and "b". An empty text
    // becomes "," and yields one empty part.
    if (!s.endsWith(separator)) s += separator;
    std::vector<int> depth(size_t(s.size()) + 1, 0);
    if (respectMarkup) {
        for (const TagPair& p : matchTags(s)) {
            // This is a difference array: +1 where an opening tag starts and -1 just after its
            // closing tag. After the prefix sum, the depth is above zero from the start of the
            // opening tag to the end of the closing tag. The extra slot is there because a closing
            // tag may end exactly at s.size().
            ++depth[size_t(p.openPos)];
            --depth[size_t(p.closePos + p.closeLen)];
        }
        for (size_t i = 1; i < depth.size(); ++i) depth[i] += depth[i - 1];
    }
    qsizetype start = 0;
    qsizetype i = 0;
    while (i + separator.size() <= s.size()) {
        if (depth[size_t(i)] == 0 && QStringView(s).mid(i, separator.size()) == separator) {
            parts.append(s.mid(start, i - start));
            i += separator.size();
            start = i;
        } else {
            ++i;
        }
    }
    // A tail is left only when the last separator was not split at, for example because it lies
    // inside a tag pair.
    if (start < s.size()) parts.append(s.mid(start));
}

void SplitWords(const QString& text, QStringList& parts) {
    parts.clear();
    // QString::split keeps empty parts, so "a  b" gives "a", "" and "b".
    if (!text.isEmpty()) parts = text.split(' ');
}

}  // namespace vorn

/*
 * Turns civilopedia article lines into HTML for display, and edits the markup of selected text.
 * renderMarkup joins file lines into the lines the game shows and makes centred ones into blocks.
 * renderLine converts {bold}, [italic] and $LINK<text=KEY>, recording numbered links and any
 * problems in the RenderedArticle. The editing helpers follow the same rules: runsOf opens and
 * closes marks the way renderLine does, and paragraphs start at lines beginning with "^", so the
 * marks the helpers find are the ones the preview shows.
 */
#include "ops/pedia/pedia_markup.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vorn::pedia {

namespace {

// Escapes the four characters that would otherwise be read as HTML tags, entities or the end of an
// attribute value.
void escape(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

struct ShownLine {
    std::string text;
    // Set when any file line joined into this shown line ends with a centring "^".
    bool centred = false;
};

// The lines the game shows: "^" starts one, other lines go on the one before. A "^" that ends a
// line of the file (not the lone "^" of an empty line) centres the shown line it belongs to.
std::vector<ShownLine> shownLines(const std::vector<std::string>& lines) {
    // Example: "^Title^", "more", "^next" give "Title more", centred, then "next"; a first line
    // without "^" still starts a shown line.
    std::vector<ShownLine> shown;
    for (const std::string& line : lines) {
        std::string_view rest(line);
        const bool starts = !rest.empty() && rest[0] == '^';
        if (starts) rest.remove_prefix(1);
        const bool centres = !rest.empty() && rest.back() == '^';
        if (centres) rest.remove_suffix(1);
        if (starts || shown.empty()) {
            shown.push_back({std::string(rest), centres});
        } else {
            shown.back().text += ' ';
            shown.back().text += rest;
            shown.back().centred = shown.back().centred || centres;
        }
    }
    return shown;
}

void renderLine(std::string_view line, RenderedArticle& out) {
    constexpr std::string_view kLink = "$LINK<";
    bool bold = false, italic = false;
    // A mark opens only when its closer appears later on the line. Otherwise a problem is recorded
    // and false is returned, so the mark is drawn as text. A second opener while the mark is on is
    // also drawn as text, with no problem recorded.
    const auto opener = [&](size_t at, char open, char close, bool& on, const char* tag) {
        if (on) return false;
        if (line.find(close, at + 1) == std::string_view::npos) {
            out.problems.push_back(std::string("\"") + open + "\" without its \"" + close + "\" in \"" +
                                   std::string(line) + "\"");
            return false;
        }
        out.html += tag;
        on = true;
        return true;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A link needs "=" before the first ">" after it. The href is the link's index in
        // out.links, so a click can be mapped back to its key, and the loop then jumps to the ">".
        if (line.substr(i, kLink.size()) == kLink) {
            const size_t end = line.find('>', i);
            const size_t eq = line.find('=', i);
            if (end != std::string_view::npos && eq < end) {
                const size_t from = i + kLink.size();
                MarkupLink link{std::string(line.substr(from, eq - from)), std::string(line.substr(eq + 1, end - eq - 1))};
                out.html += "<a href=\"" + std::to_string(out.links.size()) + "\">";
                escape(out.html, link.text);
                out.html += "</a>";
                out.links.push_back(std::move(link));
                i = end;
                continue;
            }
            // A broken link is reported, and its "$" falls through to be drawn as text, with the
            // rest of it read character by character.
            out.problems.push_back("a link without its \"=\" or \">\" in \"" + std::string(line) + "\"");
        }
        if (c == '{' && opener(i, '{', '}', bold, "<b>")) continue;
        if (c == '[' && opener(i, '[', ']', italic, "<i>")) continue;
        if (c == '}' && bold) {
            out.html += "</b>";
            bold = false;
            continue;
        }
        if (c == ']' && italic) {
            out.html += "</i>";
            italic = false;
            continue;
        }
        // Closers with no open mark, and every other character, go out as escaped text.
        escape(out.html, std::string_view(&c, 1));
    }
}

}  // namespace

RenderedArticle renderMarkup(const std::vector<std::string>& lines) {
    RenderedArticle out;
    out.html = "<div style=\"white-space: pre-wrap\">";
    // A centred line is a block of its own; the block already ends the line before and its own.
    // The lines after a block go in one of their own: text left after a block would be drawn on
    // the line of the block before it.
    bool first = true, afterBlock = false, inPlain = false;
    // Example: shown lines "A", "B" centred, "C", "D" give A, then a centred div with B, then one
    // div holding C<br>D. Plain lines after a block share one div, separated by <br>.
    for (const ShownLine& line : shownLines(lines)) {
        if (line.centred) {
            if (inPlain) out.html += "</div>";
            inPlain = false;
            out.html += "<div align=\"center\">";
            renderLine(line.text, out);
            out.html += "</div>";
            afterBlock = true;
        } else if (afterBlock) {
            out.html += "<div>";
            inPlain = true;
            if (line.text.empty()) out.html += "&nbsp;";  // an empty line as a block would vanish
            renderLine(line.text, out);
            afterBlock = false;
        } else {
            if (!first) out.html += "<br>";
            renderLine(line.text, out);
        }
        first = false;
    }
    if (inPlain) out.html += "</div>";
    out.html += "</div>";
    return out;
}

// Wraps each line's words, everything between the leading and trailing "^", spaces and tabs, in
// its own pair of marks, so no mark spans a line break; lines with no words stay as they are.
// Example: "^ bold ^" with { and } gives "^ {bold} ^".
std::string wrapMarkup(std::string_view selected, char open, char close) {
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t end = std::min(selected.find('\n', from), selected.size());
        std::string_view line = selected.substr(from, end - from);
        const size_t first = line.find_first_not_of("^ \t");
        if (first == std::string_view::npos) {
            out += line;
        } else {
            const size_t last = line.find_last_not_of("^ \t");
            out += line.substr(0, first);
            out += open;
            out += line.substr(first, last + 1 - first);
            out += close;
            out += line.substr(last + 1);
        }
        if (end == selected.size()) break;
        out += '\n';
        from = end + 1;
    }
    return out;
}

// Always yields at least one line: empty text gives one empty view, and a final "\n" gives an
// empty last line. The views point into `text`, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (true) {
        const size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        if (end == text.size()) break;
        from = end + 1;
    }
    return lines;
}

namespace {

// The columns of a run's opening and closing marks on one line; close starts at the line's end
// until the closer is met.
struct Run {
    size_t open;
    size_t close;  // the column of the closing mark
};

// The runs of `open` as renderLine takes them: a mark opens only with its closer later on the
// line, and a link is passed over whole.
std::vector<Run> runsOf(std::string_view line, char open) {
    constexpr std::string_view kLink = "$LINK<";
    const char close = open == '{' ? '}' : ']';
    std::vector<Run> runs;
    bool on = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.substr(i, kLink.size()) == kLink) {
            const size_t end = line.find('>', i);
            const size_t eq = line.find('=', i);
            if (end != std::string_view::npos && eq < end) {
                i = end;
                continue;
            }
        }
        // Same opening rule as renderLine's opener, so a run found here is one the preview shows
        // bold or italic.
        if (line[i] == open && !on && line.find(close, i + 1) != std::string_view::npos) {
            runs.push_back({i, line.size()});
            on = true;
        } else if (line[i] == close && on) {
            runs.back().close = i;
            on = false;
        }
    }
    return runs;
}

// The selection narrowed to its words, as wrapMarkup takes them; nothing when it has none.
std::optional<std::pair<size_t, size_t>> wordsOf(const LineSelection& s) {
    // The end is clamped to the line, and the result is a half-open range in the line's columns.
    // Example: "^ab c" selected whole gives [1, 5).
    const size_t to = std::min(s.to, s.line.size());
    if (s.from >= to) return std::nullopt;
    const std::string_view part = s.line.substr(s.from, to - s.from);
    const size_t first = part.find_first_not_of("^ \t");
    if (first == std::string_view::npos) return std::nullopt;
    const size_t last = part.find_last_not_of("^ \t");
    return std::pair{s.from + first, s.from + last + 1};
}

// The run that holds the span [from, to) of words (its own marks may be in it), or the place
// `from` when from == to.
const Run* holding(const std::vector<Run>& runs, size_t from, size_t to) {
    for (const Run& r : runs) {
        // A span may include both marks: in "a {bc} d" the run is 2 to 5, and it holds both "bc"
        // at [3, 5) and "{bc}" at [2, 6). A cursor is held from column 3, just after "{", through
        // column 5, just before "}".
        if (from == to ? r.open < from && from <= r.close : r.open <= from && to <= r.close + 1) return &r;
    }
    return nullptr;
}

struct Paragraph {
    size_t first;
    size_t last;
};

Paragraph paragraphOf(const std::vector<std::string_view>& lines, size_t line) {
    size_t first = std::min(line, lines.size() - 1);
    while (first > 0 && !lines[first].starts_with('^')) --first;
    size_t last = first;
    while (last + 1 < lines.size() && !lines[last + 1].starts_with('^')) ++last;
    return {first, last};
}

// Whether the line's last "^" centres: not the one that starts an empty line.
bool endsCentred(std::string_view line) {
    // The starting "^" is dropped first, so a line holding only "^" is not taken as centred.
    if (line.starts_with('^')) line.remove_prefix(1);
    return !line.empty() && line.back() == '^';
}

bool hasWords(std::string_view line) {
    return line.find_first_not_of("^ \t") != std::string_view::npos;
}

}  // namespace

bool selectionMarked(const std::vector<LineSelection>& selection, char open) {
    // Each selected line with words must lie inside a run of `open`; lines without words are
    // skipped. Only when no line has words does the cursor place on the first line decide.
    if (selection.empty()) return false;
    bool words = false;
    for (const LineSelection& s : selection) {
        const auto span = wordsOf(s);
        if (!span) continue;
        words = true;
        if (!holding(runsOf(s.line, open), span->first, span->second)) return false;
    }
    if (words) return true;
    const LineSelection& s = selection.front();
    return holding(runsOf(s.line, open), s.from, s.from) != nullptr;
}

std::vector<UnmarkedLine> unmarkSelection(const std::vector<LineSelection>& selection, char open) {
    std::vector<UnmarkedLine> out;
    bool words = false;
    // With words on any line, each line's own words are unmarked; without any, only the cursor
    // place on the first line is used, and the loop stops after it.
    for (const LineSelection& s : selection) words = words || wordsOf(s).has_value();
    for (const LineSelection& s : selection) {
        // Every handled line is returned, unchanged when no run holds its span.
        UnmarkedLine u{std::string(s.line), {}};
        const auto span = words ? wordsOf(s) : std::optional{std::pair{s.from, s.from}};
        const std::vector<Run> runs = runsOf(s.line, open);
        if (span)
            if (const Run* r = holding(runs, span->first, span->second)) {
                // The closer is erased first, so the opener's lower column still points at the
                // opener; removed holds both columns as they were before erasing.
                u.line.erase(r->close, 1);
                u.line.erase(r->open, 1);
                u.removed = {r->open, r->close};
            }
        out.push_back(std::move(u));
        if (!words) break;  // only the place of the cursor
    }
    return out;
}

bool paragraphCentred(std::string_view text, size_t line) {
    const auto lines = splitLines(text);
    const Paragraph p = paragraphOf(lines, line);
    // A paragraph is centred when any of its lines ends with a centring "^", since shownLines
    // joins those lines into one centred shown line.
    for (size_t i = p.first; i <= p.last; ++i)
        if (endsCentred(lines[i])) return true;
    return false;
}

std::string alignParagraphs(std::string_view text, size_t first, size_t last, bool centre) {
    const auto lines = splitLines(text);
    std::vector<std::string> out(lines.begin(), lines.end());
    size_t at = std::min(first, lines.size() - 1);
    const size_t end = std::min(last, lines.size() - 1);
    // Each step handles the whole paragraph holding `at` and jumps past it, so a range touching
    // part of a paragraph changes all of it; a first line after the last changes nothing.
    while (at <= end) {
        const Paragraph p = paragraphOf(lines, at);
        at = p.last + 1;
        if (centre) {
            bool centred = false;
            for (size_t i = p.first; i <= p.last; ++i) centred = centred || endsCentred(lines[i]);
            if (centred) continue;
            // Centring appends "^" to the paragraph's last line with words, passing over trailing
            // empty or lone "^" lines; an already centred paragraph is left alone.
            for (size_t i = p.last + 1; i-- > p.first;)
                if (hasWords(lines[i])) {
                    // Blanks after the mark would keep the game from seeing it.
                    const size_t keep = lines[i].find_last_not_of(" \t");
                    out[i] = std::string(lines[i].substr(0, keep + 1)) + '^';
                    break;
                }
        } else {
            // Uncentring strips every centring mark from each line of the paragraph and keeps the
            // "^" that starts a line.
            for (size_t i = p.first; i <= p.last; ++i)
                while (endsCentred(out[i])) out[i].pop_back();  // "^^" ends "text^" centred too
        }
    }
    std::string joined;
    // Rejoins with "\n", so text whose lines are all left unchanged comes back byte for byte.
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) joined += '\n';
        joined += out[i];
    }
    return joined;
}

}  // namespace vorn::pedia

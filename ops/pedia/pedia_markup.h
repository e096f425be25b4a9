#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::pedia {

// A link of an article: "$LINK<text=KEY>".
struct MarkupLink {
    std::string text;
    std::string key;
};

// An article's lines as the game shows them. A line beginning "^" starts a new line (a lone "^" is
// an empty one); other lines go on the line before, after a blank; a "^" ending a line centres it.
// "{bold}", "[italic]" and links are turned into HTML; markup that is not closed on its line shows
// as typed and is named in `problems`.
struct RenderedArticle {
    // In the file's code page, for a rich-text view; a link's href is its number in `links`.
    std::string html;
    std::vector<MarkupLink> links;
    std::vector<std::string> problems;
};

RenderedArticle renderMarkup(const std::vector<std::string>& lines);

// `selected` (lines split by '\n') with each line's words put between `open` and `close`: the "^"
// marks of a line's start and end stay outside, and a line with no words is left as it is.
std::string wrapMarkup(std::string_view selected, char open, char close);

// The selected part of one line of notation: columns [from, to) (from == to: the place of the cursor).
struct LineSelection {
    std::string_view line;
    size_t from = 0;
    size_t to = 0;
};

// Whether the words of the selection are all inside a "{...}" run (`open` '{') or a "[...]" run
// ('['), as the view shows the line: lines with no words selected do not count; with no words
// selected at all, the place of the first line's selection decides.
bool selectionMarked(const std::vector<LineSelection>& selection, char open);

// A line with the runs of `open` that hold its selection taken apart: their two marks dropped.
struct UnmarkedLine {
    std::string line;
    std::vector<size_t> removed;  // columns of the marks dropped, in the line as it was
};
std::vector<UnmarkedLine> unmarkSelection(const std::vector<LineSelection>& selection, char open);

// The lines of a text, "\n" between them (a text ending in "\n" ends with an empty line).
std::vector<std::string_view> splitLines(std::string_view text);

// Lines ("\n" between) belong to paragraphs: a line beginning "^" starts one, others go on the one
// before. A paragraph is centred when one of its lines ends with "^" (not the lone "^" of an
// empty line).
bool paragraphCentred(std::string_view text, size_t line);
// `text` with the paragraphs that hold lines `first` to `last` centred (a "^" at the end of their
// last line with words) or left (every such "^" taken away). Paragraphs without words stay.
std::string alignParagraphs(std::string_view text, size_t first, size_t last, bool centre);

}  // namespace vorn::pedia

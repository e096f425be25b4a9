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

}  // namespace vorn::pedia

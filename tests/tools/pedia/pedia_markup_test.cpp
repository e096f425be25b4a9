// The game's article markup as the editor shows it.
#include <gtest/gtest.h>

#include "ops/pedia/pedia_markup.h"

namespace vorn {
namespace {

using pedia::renderMarkup;

std::string body(const pedia::RenderedArticle& r) {
    const std::string open = "<div style=\"white-space: pre-wrap\">";
    EXPECT_TRUE(r.html.starts_with(open) && r.html.ends_with("</div>")) << r.html;
    return r.html.substr(open.size(), r.html.size() - open.size() - 6);
}

TEST(PediaMarkup, RendersTheGamesNotation) {
    struct Case {
        std::vector<std::string> lines;
        std::string html;
    } cases[] = {
        // "^" starts a line, a lone one is an empty line; other lines go on after a blank.
        {{"^", "^", "^First", "goes on", "^Second"}, "<br><br>First goes on<br>Second"},
        {{"No marker", "^Next"}, "No marker<br>Next"},
        {{"^{Heading}: the [settler] & <co>"}, "<b>Heading</b>: the <i>settler</i> &amp; &lt;co&gt;"},
        {{"^See $LINK<Food and growth=GCON_Food>, then $LINK<x=PRTO_Inventor's_Workshop>."},
         "See <a href=\"0\">Food and growth</a>, then <a href=\"1\">x</a>."},
        {{"^{Difficulty\t\tContent}"}, "<b>Difficulty\t\tContent</b>"},
        // Markup left open shows as typed.
        {{"^a {b", "^c [d", "^e $LINK<f>"}, "a {b<br>c [d<br>e $LINK&lt;f&gt;"},
        {{"^stray } and ]"}, "stray } and ]"},
        // A "^" ending a line centres it; the lone "^" of an empty line does not.
        {{"^Intro", "^{Heading}^", "^", "^Body", "goes on^", "^Last"},
         "Intro<div align=\"center\"><b>Heading</b></div><div>&nbsp;</div>"
         "<div align=\"center\">Body goes on</div><div>Last</div>"},
        // Lines after a centred one keep their empty line and start a line of their own.
        {{"^{Heading}^", "^", "^Next", "goes on", "^Last"},
         "<div align=\"center\"><b>Heading</b></div><div>&nbsp;<br>Next goes on<br>Last</div>"},
    };
    for (const auto& c : cases) EXPECT_EQ(body(renderMarkup(c.lines)), c.html) << c.lines.front();

    const auto r = renderMarkup({"^$LINK<Food=GCON_Food> {open", "^[x] $LINK<broken"});
    ASSERT_EQ(r.links.size(), 1u);
    EXPECT_EQ(r.links[0].text, "Food");
    EXPECT_EQ(r.links[0].key, "GCON_Food");
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_NE(r.problems[0].find("\"{\" without its \"}\""), std::string::npos) << r.problems[0];
    EXPECT_NE(r.problems[1].find("a link without"), std::string::npos) << r.problems[1];
    EXPECT_TRUE(renderMarkup({}).problems.empty());
}

// Bold and Italic put braces round the words only, never round the paragraph marks, and a
// selection over several lines closes its markup on every line.
TEST(PediaMarkup, WrapsTheWordsOfEachLineNotItsMarks) {
    struct Case {
        std::string selected, wrapped;
    } cases[] = {
        {"word", "{word}"},
        {"^Heading", "^{Heading}"},
        {"^Heading^", "^{Heading}^"},
        {"two words ", "{two words} "},
        {"end of one\n^start of next", "{end of one}\n^{start of next}"},
        {"^\n^Text", "^\n^{Text}"},
        {"^", "^"},
    };
    for (const auto& c : cases) EXPECT_EQ(pedia::wrapMarkup(c.selected, '{', '}'), c.wrapped) << c.selected;
    EXPECT_EQ(pedia::wrapMarkup("^a\nb", '[', ']'), "^[a]\n[b]");
}

// A selection given as "line|from|to" over `lines`.
std::vector<pedia::LineSelection> select(const std::vector<std::string>& lines, size_t fromLine, size_t from,
                                         size_t toLine, size_t to) {
    std::vector<pedia::LineSelection> out;
    for (size_t i = fromLine; i <= toLine; ++i)
        out.push_back({lines[i], i == fromLine ? from : 0, i == toLine ? to : lines[i].size()});
    return out;
}

TEST(PediaMarkup, TellsWhetherASelectionIsMarkedAsTheViewShowsIt) {
    struct Case {
        std::string line;
        size_t from, to;
        bool bold, italic;
    } cases[] = {
        {"^{Heading} text", 2, 9, true, false},    // the heading's words
        {"^{Heading} text", 1, 10, true, false},   // with its braces: the words decide
        {"^{Heading} text", 2, 15, false, false},  // reaches past the run
        {"^{Heading} text", 5, 5, true, false},    // the cursor inside
        {"^{Heading} text", 1, 1, false, false},   // the cursor before the brace
        {"^{Heading} text", 10, 10, false, false}, // after it
        {"^{a [b] c}", 5, 6, true, true},
        {"^{open only", 3, 5, false, false},       // shown as typed, so not bold
        {"^$LINK<{x}=K> {y}", 8, 9, false, false}, // inside a link: the link's text, not bold
        {"^$LINK<{x}=K> {y}", 15, 16, true, false},
    };
    for (const auto& c : cases) {
        const std::vector<pedia::LineSelection> s{{c.line, c.from, c.to}};
        EXPECT_EQ(pedia::selectionMarked(s, '{'), c.bold) << c.line << " " << c.from << "-" << c.to;
        EXPECT_EQ(pedia::selectionMarked(s, '['), c.italic) << c.line << " " << c.from << "-" << c.to;
    }
    // Over lines: every line with words selected must be bold; a line of marks only does not count.
    const std::vector<std::string> lines{"^{One}", "^", "^{Two} three"};
    EXPECT_TRUE(pedia::selectionMarked(select(lines, 0, 0, 2, 6), '{'));
    EXPECT_FALSE(pedia::selectionMarked(select(lines, 0, 0, 2, 12), '{'));
}

TEST(PediaMarkup, UnmarkingDropsTheMarksOfTheRunsHoldingTheSelection) {
    const std::vector<std::string> lines{"^{One} and {two}", "^{three} plain"};
    const auto out = pedia::unmarkSelection(select(lines, 0, 12, 1, 7), '{');
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].line, "^{One} and two");
    EXPECT_EQ(out[0].removed, (std::vector<size_t>{11, 15}));
    EXPECT_EQ(out[1].line, "^three plain");
    // The cursor alone inside a run takes that run apart.
    const auto place = pedia::unmarkSelection({{"^[a] [bc]", 6, 6}}, '[');
    ASSERT_EQ(place.size(), 1u);
    EXPECT_EQ(place[0].line, "^[a] bc");
}

TEST(PediaMarkup, CentresAndLeftAlignsWholeParagraphs) {
    struct Case {
        std::string text;
        size_t first, last;
        bool centre;
        std::string aligned;
    } cases[] = {
        {"^Title\n^Body", 0, 0, true, "^Title^\n^Body"},
        // A paragraph over lines ends with the mark on its last line, wherever the cursor is.
        {"^Long\ngoes on\n^Next", 0, 0, true, "^Long\ngoes on^\n^Next"},
        {"^Long\ngoes on\n^Next", 1, 2, true, "^Long\ngoes on^\n^Next^"},
        // Already centred, empty lines and trailing blanks.
        {"^Done^", 0, 0, true, "^Done^"},
        {"^\n^Text  ", 0, 1, true, "^\n^Text^"},
        {"First line without a marker", 0, 0, true, "First line without a marker^"},
        // Left takes every centring mark of the paragraph, not the lone "^" of an empty line.
        {"^Long^\ngoes on^\n^\n^^", 0, 3, false, "^Long\ngoes on\n^\n^"},
        {"^A^\n^B^", 1, 1, false, "^A^\n^B"},
        {"^Text^^", 0, 0, false, "^Text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pedia::alignParagraphs(c.text, c.first, c.last, c.centre), c.aligned) << c.text;

    const std::string text = "^Plain\n^Centred\ngoes on^";
    EXPECT_FALSE(pedia::paragraphCentred(text, 0));
    EXPECT_TRUE(pedia::paragraphCentred(text, 1));
    EXPECT_TRUE(pedia::paragraphCentred(text, 2));
    // What Centre writes renders centred.
    const std::string centred = pedia::alignParagraphs("^Plain\n^Title\ngoes on", 1, 1, true);
    std::vector<std::string> lines{"^Plain", "^Title", "goes on^"};
    EXPECT_EQ(centred, "^Plain\n^Title\ngoes on^");
    EXPECT_NE(renderMarkup(lines).html.find("<div align=\"center\">Title goes on</div>"), std::string::npos);
}

}  // namespace
}  // namespace vorn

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
         "<div align=\"center\">Body goes on</div>Last"},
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

}  // namespace
}  // namespace vorn

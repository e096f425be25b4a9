/*
 * Tests the string helpers behind the markup. ParseMarkup strips the tags it knows and reports
 * each one as a MarkupTag with a name, a range in the plain text and an argument. SplitMarked and
 * SplitWords cut text into an output list that the caller passes in and reuses. Each helper must
 * replace whatever the list held before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/lang/rich_text.h"

namespace vorn {
namespace {

using ::testing::ElementsAre;

// Formats each tag as "NAME start-end argument". Trimming drops the trailing space when the
// argument is empty, so a tag compares as "B 0-1".
std::vector<std::string> describe(const QList<MarkupTag>& tags) {
    std::vector<std::string> out;
    for (const MarkupTag& t : tags)
        out.push_back(QString("%1 %2-%3 %4")
                          .arg(t.name)
                          .arg(t.start)
                          .arg(t.end)
                          .arg(t.argument)
                          .trimmed()
                          .toStdString());
    return out;
}

std::vector<std::string> toStd(const QStringList& parts) {
    std::vector<std::string> out;
    for (const QString& p : parts) out.push_back(p.toStdString());
    return out;
}

TEST(ParseMarkup, Tags) {
    struct Case {
        const char* marked;
        const char* plain;
        std::vector<std::string> tags;
    };
    // Only B, H and LINK count. They match in any case and are reported in upper case. Unclosed
    // and stray tags stay in the text as written. Tags are listed by start, an outer tag before
    // one opened inside it, and overlapping tags keep their own ranges. In "[H=5 no bracket
    // [b]x[/b]" the H never closes, so its 16 characters stay in the text and B starts at 16.
    const Case cases[] = {
        {"[b]x[/b] y", "x y", {"B 0-1"}},
        {"[LINK=t]a b[/LINK]", "a b", {"LINK 0-3 t"}},
        {"[Link=mailto:a@b.org]mail[/link] me", "mail me", {"LINK 0-4 mailto:a@b.org"}},
        {"a[b]b[/b]c[h=2]d[/h]e", "abcde", {"B 1-2", "H 3-4 2"}},
        {"[H=14][b]big[/b] x[/H]", "big x", {"H 0-5 14", "B 0-3"}},
        {"[b]a[b]b[/b]c[/b]", "abc", {"B 0-3", "B 1-2"}},
        {"[b]x[h=3]y[/b]z[/h]", "xyz", {"B 0-2", "H 1-3 3"}},
        {"[b]never closed", "[b]never closed", {}},
        {"stray[/b] end", "stray[/b] end", {}},
        {"[bold]x[/bold] [i]y[/i]", "[bold]x[/bold] [i]y[/i]", {}},
        {"[H=5 no bracket [b]x[/b]", "[H=5 no bracket x", {"B 16-17"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // The stale OLD tag proves that ParseMarkup replaces the list rather than appending to it.
        QList<MarkupTag> tags{{"OLD", 0, 0, {}}};
        EXPECT_EQ(ParseMarkup(c.marked, tags), c.plain) << c.marked;
        EXPECT_EQ(describe(tags), c.tags) << c.marked;
    }
}

TEST(SplitMarked, KeepsMarkedRunsWhole) {
    QStringList parts;
    // With the last flag set, a separator inside [b]...[/b] does not split. With it cleared, the
    // markup is ignored.
    SplitMarked("a|[b]c|d[/b]|e", "|", parts, false, true);
    EXPECT_THAT(toStd(parts), ElementsAre("a", "[b]c|d[/b]", "e"));
    SplitMarked("a|[b]c|d[/b]|e", "|", parts, false, false);
    EXPECT_THAT(toStd(parts), ElementsAre("a", "[b]c", "d[/b]", "e"));
    // A separator inside a LINK argument is also protected, and a trailing separator adds no empty
    // last part.
    SplitMarked("[LINK=x|y]a|b[/LINK]|c|", "|", parts);
    EXPECT_THAT(toStd(parts), ElementsAre("[LINK=x|y]a|b[/LINK]", "c"));
    // The fourth flag trims only the ends of the whole text, so " b" keeps its space and the empty
    // part between ",," remains.
    SplitMarked("  a, b,,c  ", ",", parts, true);
    EXPECT_THAT(toStd(parts), ElementsAre("a", " b", "", "c"));
    // An unclosed tag protects nothing, so the separator after it splits as usual.
    SplitMarked("[b]open|never closed", "|", parts);
    EXPECT_THAT(toStd(parts), ElementsAre("[b]open", "never closed"));
    SplitMarked("one\r\ntwo", "\r\n", parts);
    EXPECT_THAT(toStd(parts), ElementsAre("one", "two"));
}

TEST(SplitWords, SingleSpaces) {
    QStringList parts{"stale"};
    // Every single space separates, so two spaces give an empty word between them, and the "stale"
    // entry is dropped.
    SplitWords("/cdd  a.cdd /ct", parts);
    EXPECT_THAT(toStd(parts), ElementsAre("/cdd", "", "a.cdd", "/ct"));
    SplitWords("", parts);
    EXPECT_TRUE(parts.isEmpty());
}

}  // namespace
}  // namespace vorn

/*
 * Tests RichLabel, a widget that lays bracket markup out into runs, each with its own text, font,
 * rectangle and baseline, and that passes clicked links to an opener the test supplies. The tests
 * read runs() right after setMarkup, so the layout is expected to be current at that point. Then
 * they send real mouse events to a run's centre. Links are checked two ways: the static linkUrl
 * filter works on plain strings, and a click either reaches the opener or emits linkRefused.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/lang/rich_label.h"

namespace vorn {
namespace {

// Returns the first run whose text matches exactly, or null. With repeated words only the first is
// found, and a word that markup splits into several runs is not found as a whole.
const RichLabel::Run* findRun(const RichLabel& label, const QString& text) {
    for (const RichLabel::Run& r : label.runs())
        if (r.text == text) return &r;
    return nullptr;
}

class RichLabelTest : public ::testing::Test {
protected:
    RichLabelTest() {
        // The opener only records URLs, so tests see what would have been opened without starting
        // anything. Links the label turns down never reach this list.
        label.setLinkOpener([this](const QUrl& url) { opened.append(url); });
        // A fixed size gives the layout a width to wrap against, and showing the label lets QTest
        // deliver mouse events to it.
        label.resize(800, 300);
        label.show();
    }
    void click(const QString& word) {
        const RichLabel::Run* r = findRun(label, word);
        // An ASSERT in a void helper returns only from click, so a missing word fails the test
        // while the caller keeps going.
        ASSERT_NE(r, nullptr) << word.toStdString();
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, r->rect.center());
    }
    RichLabel label;
    QList<QUrl> opened;
};

TEST_F(RichLabelTest, DrawsBoldSizesAndLinks) {
    // H=22 sets a point size and LINK takes its target after the equals sign. The text between the
    // tags becomes the runs.
    label.setMarkup("[B]Bold[/B] plain [H=22]big[/H] [LINK=https://example.org/vorn]site[/LINK]");
    const RichLabel::Run* bold = findRun(label, "Bold");
    const RichLabel::Run* plain = findRun(label, "plain");
    const RichLabel::Run* big = findRun(label, "big");
    const RichLabel::Run* site = findRun(label, "site");
    ASSERT_TRUE(bold && plain && big && site);
    EXPECT_TRUE(bold->font.bold());
    EXPECT_FALSE(plain->font.bold());
    EXPECT_EQ(big->font.pointSize(), 22);
    EXPECT_TRUE(site->font.underline());
    EXPECT_FALSE(plain->font.underline());
    // Runs on one line follow each other left to right without overlapping.
    EXPECT_LT(bold->rect.right(), plain->rect.left());
    EXPECT_LT(big->rect.right(), site->rect.left());
    // One line: the words share the baseline, and the big word makes the line taller.
    EXPECT_EQ(bold->baseline, big->baseline);
    // The big run's rectangle is taller than the plain font's height, so rectangles are sized from
    // each run's own font.
    EXPECT_GT(big->rect.height(), QFontMetrics(plain->font).height());
    EXPECT_EQ(label.linkAt(site->rect.center()), "https://example.org/vorn");
    // Off any link, linkAt gives an empty string.
    EXPECT_EQ(label.linkAt(plain->rect.center()), "");
}

TEST_F(RichLabelTest, PartlyMarkedWordIsDrawnInParts) {
    label.setMarkup("un[B]bold[/B]ed");
    // A word with a marked middle gives three runs in markup order: "un", "bold", "ed".
    ASSERT_EQ(label.runs().size(), 3u);
    EXPECT_EQ(label.runs()[1].text, "bold");
    EXPECT_TRUE(label.runs()[1].font.bold());
    // QRect::right is left + width - 1, so adding one must give the next run's left: no gap is put
    // between the parts of a word.
    EXPECT_EQ(label.runs()[0].rect.right() + 1, label.runs()[1].rect.left());
}

TEST_F(RichLabelTest, ClickOpensOnlyWebAndMailLinks) {
    QSignalSpy refused(&label, &RichLabel::linkRefused);
    // A bare address gains "mailto:" and is opened, while the file URL and the program name are
    // refused. The plain word is clicked to show that a click off any link opens and refuses
    // nothing.
    label.setMarkup(
        "[LINK=https://example.org]web[/LINK] [LINK=vorn@example.org]mail[/LINK] "
        "[LINK=file:///etc/passwd]file[/LINK] "
        "[LINK=calc.exe]program[/LINK] text");
    click("web");
    click("mail");
    click("file");
    click("program");
    click("text");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("https://example.org"));
    EXPECT_EQ(opened[1], QUrl("mailto:vorn@example.org"));
    ASSERT_EQ(refused.size(), 2);
    // linkRefused carries the link as it was written in the markup.
    EXPECT_EQ(refused[0][0].toString(), "file:///etc/passwd");
    EXPECT_EQ(refused[1][0].toString(), "calc.exe");
}

TEST(RichLabelLinks, OnlyHttpHttpsMailto) {
    EXPECT_EQ(RichLabel::linkUrl("http://example.org/a?b=c"), QUrl("http://example.org/a?b=c"));
    EXPECT_EQ(RichLabel::linkUrl("HTTPS://example.org"), QUrl("https://example.org"));
    EXPECT_EQ(RichLabel::linkUrl(" mailto:me@example.org "), QUrl("mailto:me@example.org"));
    EXPECT_EQ(RichLabel::linkUrl("www.example.org"), QUrl("http://www.example.org"));
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "C:\\Windows\\notepad.exe", "",
                            "http://", "ftp://example.org", "/usr/bin/xterm", "mailto:", "example.org"})
        EXPECT_FALSE(RichLabel::linkUrl(bad).has_value()) << bad;
}

TEST_F(RichLabelTest, LinesAndWrapping) {
    // CRLF and LF both end a line. Each new line starts at the same left edge with a larger
    // baseline.
    label.setMarkup("first\r\nsecond\nthird");
    const RichLabel::Run* first = findRun(label, "first");
    const RichLabel::Run* second = findRun(label, "second");
    const RichLabel::Run* third = findRun(label, "third");
    ASSERT_TRUE(first && second && third);
    EXPECT_LT(first->baseline, second->baseline);
    EXPECT_LT(second->baseline, third->baseline);
    EXPECT_EQ(first->rect.left(), second->rect.left());

    const QString words = "one two three four five six seven eight nine ten eleven twelve";
    label.setMarkup(words);
    // heightForWidth measures without resizing. At 80 pixels the twelve words must need more than
    // three times the height they take at 2000.
    const int wide = label.heightForWidth(2000);
    const int narrow = label.heightForWidth(80);
    EXPECT_GT(narrow, wide * 3);
    label.resize(80, narrow);
    int lines = 0;
    int lastBaseline = -1;
    for (const RichLabel::Run& r : label.runs()) {
        if (r.baseline != lastBaseline) ++lines;
        lastBaseline = r.baseline;
        // A word that starts a line may be wider than 80 on its own, so only words placed after
        // another are held to the width.
        if (r.rect.left() > 0) {
            EXPECT_LE(r.rect.right(), 80) << r.text.toStdString();
        }
    }
    EXPECT_GT(lines, 3);
    // Wrapping moves words but never splits or merges them, so there are still twelve runs.
    EXPECT_EQ(label.runs().size(), 12u);
}

TEST_F(RichLabelTest, HoverShowsHandOverLinks) {
    label.setMarkup("[LINK=https://example.org]link[/LINK] plain");
    // The cursor must become a pointing hand over a link run and turn back into an arrow over
    // plain text.
    QTest::mouseMove(&label, findRun(label, "link")->rect.center());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&label, findRun(label, "plain")->rect.center());
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vorn

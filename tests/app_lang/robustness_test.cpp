/*
 * Fuzzes the markup helpers and the language-file loader with texts joined from random pieces. The
 * generators have fixed seeds, so every run sees the same inputs and a failure can be repeated.
 * The markup test checks tag ranges, that splitting gives back the text, and that argument
 * substitution returns a string. The loader test writes an included file and a main file through
 * LangFixture in each round, then checks that the section table stays consistent.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/lang/rich_text.h"
#include "lang_fixture.h"

namespace vorn {
namespace {

// Random texts made of the pieces that matter to each parser; the parsers must hold their promises
// on all of them.
std::string randomText(std::mt19937& rng, const std::vector<std::string>& pieces, int count) {
    // pieces must not be empty, because size() - 1 would then wrap around to the largest size_t.
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string out;
    for (int i = 0; i < count; ++i) out += pieces[pick(rng)];
    return out;
}

TEST(MarkupRobustness, TagsStayInsideThePlainText) {
    std::mt19937 rng(1234);
    const std::vector<std::string> pieces = {"[b]",    "[/b]",    "[B]", "[h=", "[H=12]", "[/H]",
                                             "[LINK=", "[/link]", "]",   "[",   "/",      "|",
                                             "x",      " ",       "=",   "\r\n"};
    for (int round = 0; round < 2000; ++round) {
        // round % 40 gives texts of 0 to 39 pieces, so the empty text is covered too.
        const QString marked = QString::fromStdString(randomText(rng, pieces, round % 40));
        QList<MarkupTag> tags;
        const QString plain = ParseMarkup(marked, tags);
        // Taking tags out can only shorten the text.
        ASSERT_LE(plain.size(), marked.size());
        for (qsizetype i = 0; i < tags.size(); ++i) {
            ASSERT_LE(0, tags[i].start) << marked.toStdString();
            ASSERT_LE(tags[i].start, tags[i].end) << marked.toStdString();
            ASSERT_LE(tags[i].end, plain.size()) << marked.toStdString();
            if (i > 0) {
                // Tags must come sorted by start position.
                ASSERT_LE(tags[i - 1].start, tags[i].start);
            }
        }
        // Splitting never loses text: the parts and separators give back the text.
        QStringList parts;
        SplitMarked(marked, "|", parts);
        QString joined = parts.join("|");
        // A trailing separator gives no empty last part, so the joined parts may be one separator
        // short of the input.
        ASSERT_TRUE(joined == marked || joined + "|" == marked) << marked.toStdString();
        // The arguments look like placeholders themselves, and the result must still be a non-null
        // string whatever the markup.
        ASSERT_FALSE(SubstituteArgs(marked, {"$1", "$$"}).isNull());
    }
}

class LoaderRobustness : public test::LangFixture {};

TEST_F(LoaderRobustness, NestingNeverExceedsTwoLevels) {
    std::mt19937 rng(99);
    const std::vector<std::string> pieces = {"@BEGIN A\n",
                                             "@BEGIN B\n",
                                             "@START OVERRIDE\n",
                                             "@END A\n",
                                             "@END B\n",
                                             "@STOP\n",
                                             "@END\n",
                                             "@CONTINUE A\n",
                                             "@BEGIN PEDIAMENU\n",
                                             "@END PEDIAMENU\n",
                                             "NAME=x\n",
                                             "GROUP=zz\n",
                                             "@TYPE FLAG\n",
                                             "@TYPE KEY\n",
                                             "@TYPE PEDIAMENUS\n",
                                             "@TYPE STRING\n",
                                             "value\n",
                                             "k = v\n",
                                             "\n",
                                             "@INCLUDE r.txt\n",
                                             "@INCLUDE OVERLAP r.txt\n",
                                             "\\\n",
                                             "@\n",
                                             ";\n",
                                             "@VERSION 3\n",
                                             "@VERSION x\n"};
    for (int round = 0; round < 300; ++round) {
        // r.txt is rewritten before each load so the @INCLUDE pieces read a new random file. Both
        // files begin with the @VORN line.
        write("r.txt", "@VORN\n" + randomText(rng, pieces, 20));
        // Clearing the table keeps sections from earlier rounds out of this round's checks.
        table.clear();
        load("main.txt", "@VORN\n" + randomText(rng, pieces, 40));
        for (int i = 0; i < table.sectionCount(); ++i) {
            const LanguageSection& s = table.section(i);
            // The per-entry arrays must all be Count long, however the directives were cut off or
            // mixed.
            ASSERT_EQ(s.Count, s.Values.size());
            ASSERT_EQ(s.Count, s.Keys.size());
            ASSERT_EQ(size_t(s.Count), s.Numbers.size());
            // A parent always comes before its child, and -1 means no parent. A parent must have
            // no parent of its own, which keeps nesting to two levels.
            ASSERT_LT(s.Parent, i);
            if (s.Parent >= 0) {
                ASSERT_EQ(table.section(s.Parent).Parent, -1);
            }
        }
    }
}

}  // namespace
}  // namespace vorn

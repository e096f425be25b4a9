// The science screen's model on the real rules file: the technologies of each era, and moving a box
// as an edit that stays on the screen and is undone exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario/check.h"
#include "tests/support/testdata.h"
#include "tools/techtree/tech_tree.h"

namespace vorn::techtree {
namespace {

std::unique_ptr<BIC2> rules(const std::filesystem::path& testdata) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(testdata / "rules" / "conquests.biq"));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << scenario->lastError;
    return scenario;
}

TEST(TechTree, EachEraPageHoldsTheTechnologiesOfThatEra) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto s = rules(testdata);
    int32_t shown = 0;
    for (int era = 0; era < kEraPages; ++era) {
        const auto boxes = eraTechnologies(*s, era);
        EXPECT_FALSE(boxes.empty()) << era;
        for (const TechBox& b : boxes) {
            const auto& t = s->TECHS().Item(b.tech);
            EXPECT_EQ(t.Era, era);
            EXPECT_EQ(b.x, t.X);
            EXPECT_EQ(b.y, t.Y);
            for (int32_t p : b.prerequisites) EXPECT_GE(p, 0);
        }
        shown += int32_t(boxes.size());
    }
    int32_t inEras = 0;
    for (int32_t i = 0; i < s->TECHS().Count(); ++i) inEras += s->TECHS().Item(i).Era >= 0 && s->TECHS().Item(i).Era < kEraPages;
    EXPECT_EQ(shown, inEras);
    EXPECT_TRUE(eraTechnologies(BIC2(), 0).empty());
}

TEST(TechTree, MovesStayOnTheScreenAndUndoPutsTheBoxBack) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto s = rules(testdata);
    auto& t = s->TECHS().Item(5);
    const Position was{t.X, t.Y};
    // The other boxes of its page piled aside, clear of the screen's edges the cases go to.
    for (const TechBox& other : eraTechnologies(*s, t.Era))
        if (other.tech != 5) s->TECHS().Item(other.tech).X = 300, s->TECHS().Item(other.tech).Y = 500;
    struct Case {
        Position to, expected;
    };
    const Case cases[] = {
        {{400, 300}, {400, 300}},
        {{-40, 10}, {0, 10}},
        {{2000, 5000}, {kScreenWidth - kBoxWidth, kNavigationTop - kBoxHeight}},
        {{kScreenWidth - kBoxWidth, kNavigationTop - kBoxHeight}, {kScreenWidth - kBoxWidth, kNavigationTop - kBoxHeight}},
    };
    for (const Case& c : cases) {
        auto move = moveTechnology(*s, 5, c.to);
        ASSERT_TRUE(move);
        move->redo();
        EXPECT_EQ((Position{t.X, t.Y}), c.expected);
        EXPECT_TRUE(checkScenario(*s).empty());
        move->undo();
        EXPECT_EQ((Position{t.X, t.Y}), was);
    }
    EXPECT_FALSE(moveTechnology(*s, 5, was)) << "a box let go where it was is no edit";
    EXPECT_THROW(moveTechnology(*s, s->TECHS().Count(), {1, 1}), edit::EditRefused);
    EXPECT_THROW(moveTechnology(*s, -1, {1, 1}), edit::EditRefused);
}

TEST(TechTree, AMoveIsNamedAfterItsTechnologyAndNeverLaysABoxOverAnother) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto s = rules(testdata);
    const auto boxes = eraTechnologies(*s, 0);
    ASSERT_GE(boxes.size(), 2u);
    const TechBox& a = boxes[0];
    const TechBox& b = boxes[1];
    auto move = moveTechnology(*s, a.tech, {a.x + 1, a.y});
    if (!move) move = moveTechnology(*s, a.tech, {a.x - 1, a.y});
    ASSERT_TRUE(move);
    EXPECT_EQ(move->text(), "Move " + a.name);

    // Onto the other box, or partly over it: refused, and the record stays.
    for (const Position to : {Position{b.x, b.y}, Position{b.x + kBoxWidth - 1, b.y + kBoxHeight - 1}}) {
        EXPECT_THROW(moveTechnology(*s, a.tech, to), edit::EditRefused) << to.x << "," << to.y;
        EXPECT_EQ(s->TECHS().Item(a.tech).X, a.x);
    }
    // Touching edges is not lying over.
    const Position beside = snapToScreen({b.x + kBoxWidth, b.y});
    if (beside.x == b.x + kBoxWidth) {
        bool free = true;
        for (const TechBox& o : boxes)
            if (o.tech != a.tech && o.tech != b.tech && o.x < beside.x + kBoxWidth && beside.x < o.x + kBoxWidth &&
                o.y < beside.y + kBoxHeight && beside.y < o.y + kBoxHeight)
                free = false;
        if (free) {
            EXPECT_NO_THROW(moveTechnology(*s, a.tech, beside));
        }
    }

    // Boxes laid over each other in the file: the one on top may be moved off, not further onto it.
    auto& ra = s->TECHS().Item(a.tech);
    ra.X = b.x + 20;
    ra.Y = b.y;
    EXPECT_NO_THROW(moveTechnology(*s, a.tech, {b.x + 25, b.y}));
    ra.X = a.x;
    ra.Y = a.y;
}

TEST(TechTree, ArrowHeadsPointAtTheTechnology) {
    struct Case {
        double fromX, fromY, toX, toY;
    };
    for (const Case c : {Case{0, 0, 100, 0}, Case{100, 50, 0, 50}, Case{10, 10, 10, 200}, Case{0, 0, 60, 80}}) {
        const auto head = arrowHead(c.fromX, c.fromY, c.toX, c.toY);
        EXPECT_DOUBLE_EQ(head[0].first, c.toX);
        EXPECT_DOUBLE_EQ(head[0].second, c.toY);
        // Both corners of the base lie nearer the prerequisite than the tip does.
        const auto distance = [&](std::pair<double, double> p) { return std::hypot(p.first - c.fromX, p.second - c.fromY); };
        const double tip = std::hypot(c.toX - c.fromX, c.toY - c.fromY);
        EXPECT_LT(distance(head[1]), tip);
        EXPECT_LT(distance(head[2]), tip);
        EXPECT_NE(head[1], head[2]);
    }
}

}  // namespace
}  // namespace vorn::techtree

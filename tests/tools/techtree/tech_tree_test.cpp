// The science screen's model on the real rules file: the technologies of each era, and moving a box
// as an edit that stays on the screen and is undone exactly.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorn::techtree

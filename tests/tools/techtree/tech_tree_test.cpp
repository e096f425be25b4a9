// The science screen's model on the real rules file: the technologies of each era, and moving a box
// as an edit that stays on the screen and is undone exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario/check.h"
#include "tests/support/testdata.h"
#include "tools/techtree/tech_tree.h"

namespace vorn::techtree {
namespace {

// Parses rules/conquests.biq with diagnostics silenced. A failed parse is reported with lastError
// through EXPECT_TRUE, and the scenario is returned anyway.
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
    // Each era page must be non-empty. Every box must belong to its tech's era, sit at the
    // record's X/Y, and list only prerequisite indexes that are 0 or above.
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
    // The boxes shown over all pages must equal the number of techs whose Era lies in [0,
    // kEraPages), so no tech is lost or shown twice. The bool adds as 0 or 1.
    int32_t inEras = 0;
    for (int32_t i = 0; i < s->TECHS().Count(); ++i)
        inEras += s->TECHS().Item(i).Era >= 0 && s->TECHS().Item(i).Era < kEraPages;
    EXPECT_EQ(shown, inEras);
    // An empty scenario gives an empty page without failing.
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
    // Each case pairs the place asked for with the place the box must end up at after clamping.
    struct Case {
        Position to, expected;
    };
    // (-40, 10) clamps x to 0. (2000, 5000) clamps to the last place where the whole box fits: x =
    // kScreenWidth - kBoxWidth, and y = kNavigationTop - kBoxHeight, above the navigation strip. A
    // place exactly at those limits is kept.
    const Case cases[] = {
        {{400, 300}, {400, 300}},
        {{-40, 10}, {0, 10}},
        {{2000, 5000}, {kScreenWidth - kBoxWidth, kNavigationTop - kBoxHeight}},
        {{kScreenWidth - kBoxWidth, kNavigationTop - kBoxHeight},
         {kScreenWidth - kBoxWidth, kNavigationTop - kBoxHeight}},
    };
    for (const Case& c : cases) {
        // The command changes nothing until redo, which applies the clamped place. The scenario
        // must still check clean, and undo must restore the original X/Y.
        auto move = moveTechnology(*s, 5, c.to);
        ASSERT_TRUE(move);
        move->redo();
        EXPECT_EQ((Position{t.X, t.Y}), c.expected);
        EXPECT_TRUE(checkScenario(*s).empty());
        move->undo();
        EXPECT_EQ((Position{t.X, t.Y}), was);
    }
    // A move to the current place yields no command at all.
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
    // A one-pixel nudge to the right can come back empty if clamping leaves the box where it is,
    // so the left nudge is tried instead. The command is never redone, so a stays put.
    auto move = moveTechnology(*s, a.tech, {a.x + 1, a.y});
    if (!move) move = moveTechnology(*s, a.tech, {a.x - 1, a.y});
    ASSERT_TRUE(move);
    EXPECT_EQ(move->text(), "Move " + a.name);

    // Onto the other box, or partly over it: refused, and the record stays.
    for (const Position to : {Position{b.x, b.y}, Position{b.x + kBoxWidth - 1, b.y + kBoxHeight - 1}}) {
        // Refusal covers both an exact cover and a one-pixel overlap at b's far corner, and the
        // record keeps its X.
        EXPECT_THROW(moveTechnology(*s, a.tech, to), edit::EditRefused) << to.x << "," << to.y;
        EXPECT_EQ(s->TECHS().Item(a.tech).X, a.x);
    }
    // Touching edges is not lying over.
    const Position beside = snapToScreen({b.x + kBoxWidth, b.y});
    if (beside.x == b.x + kBoxWidth) {
        bool free = true;
        for (const TechBox& o : boxes)
            if (o.tech != a.tech && o.tech != b.tech && o.x < beside.x + kBoxWidth &&
                beside.x < o.x + kBoxWidth && o.y < beside.y + kBoxHeight && beside.y < o.y + kBoxHeight)
                free = false;
        if (free) {
            EXPECT_NO_THROW(moveTechnology(*s, a.tech, beside));
        }
    }

    // Boxes laid over each other in the file: the one on top may be moved off, not further onto it.
    auto& ra = s->TECHS().Item(a.tech);
    // The record itself is made to overlap b by placing it 20 px right of b. The move to 25 px
    // still overlaps b, by less, and is accepted.
    ra.X = b.x + 20;
    ra.Y = b.y;
    EXPECT_NO_THROW(moveTechnology(*s, a.tech, {b.x + 25, b.y}));
    // The record was changed directly and not through a command, so it is restored by hand.
    ra.X = a.x;
    ra.Y = a.y;
}

// The first technology with a prerequisite and a free place, one that needs it (directly), and the
// other way round one it needs.
struct Chain {
    // All three fields stay -1 when no such chain is found.
    int32_t tech = -1, dependent = -1, prerequisite = -1;
};
// Returns the first tech t whose first place is set and fourth is empty, paired with the first
// tech d that lists t, and t's first prerequisite.
Chain chainOf(BIC2& s) {
    for (int32_t t = 0; t < s.TECHS().Count(); ++t) {
        const auto& p = s.TECHS().Item(t).prerequisite;
        if (p[0] < 0 || p[3] >= 0) continue;
        for (int32_t d = 0; d < s.TECHS().Count(); ++d)
            for (int32_t q : s.TECHS().Item(d).prerequisite)
                if (q == t) return {t, d, p[0]};
    }
    return {};
}

TEST(TechTree, PrerequisitesChangeAsOneEditUndoneExactly) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto s = rules(testdata);
    const Chain c = chainOf(*s);
    ASSERT_GE(c.dependent, 0);
    auto& record = s->TECHS().Item(c.tech);
    const Prerequisites was = record.prerequisite;
    // Another technology that needs nothing: no circle can come of it.
    int32_t root = -1;
    // Root must need nothing and must not already be among c.tech's prerequisites, so that setting
    // it can neither duplicate a place nor close a circle.
    for (int32_t t = 0; t < s->TECHS().Count() && root < 0; ++t)
        if (t != c.tech && s->TECHS().Item(t).prerequisite == Prerequisites{-1, -1, -1, -1} &&
            std::find(was.begin(), was.end(), t) == was.end())
            root = t;
    ASSERT_GE(root, 0);

    // The cases set root alone, empty all places, keep the old first place and add root, and put
    // -5 in place 0. Any negative is stored as -1: max(-5, -1) is -1.
    const Prerequisites cases[] = {
        {root, -1, -1, -1}, {-1, -1, -1, -1}, {c.prerequisite, root, -1, -1}, {-5, root, -1, -1}};
    for (const Prerequisites& wanted : cases) {
        auto command = setPrerequisites(*s, c.tech, wanted);
        ASSERT_TRUE(command);
        // The command's text is built from the record's Name.
        EXPECT_EQ(command->text(), "Prerequisites of " + record.Name.StringValue());
        command->redo();
        for (size_t i = 0; i < kPrerequisites; ++i)
            EXPECT_EQ(record.prerequisite[i], std::max(wanted[i], -1)) << i;
        EXPECT_TRUE(checkScenario(*s).empty());
        command->undo();
        EXPECT_EQ(record.prerequisite, was);
    }
    EXPECT_FALSE(setPrerequisites(*s, c.tech, was)) << "the same four are no edit";

    // Adding fills one free place. Root must then appear exactly once, the count of set places
    // must grow by one, and undo must restore all four places exactly.
    auto add = addPrerequisite(*s, c.tech, root);
    ASSERT_TRUE(add);
    add->redo();
    EXPECT_EQ(std::count(record.prerequisite.begin(), record.prerequisite.end(), root), 1);
    EXPECT_EQ(std::count_if(record.prerequisite.begin(), record.prerequisite.end(),
                            [](int32_t p) { return p >= 0; }),
              std::count_if(was.begin(), was.end(), [](int32_t p) { return p >= 0; }) + 1);
    add->undo();
    EXPECT_EQ(record.prerequisite, was);
}

TEST(TechTree, PrerequisitesTheGameCouldNeverResearchAreRefused) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto s = rules(testdata);
    const Chain c = chainOf(*s);
    ASSERT_GE(c.dependent, 0);
    const int32_t count = s->TECHS().Count();
    const Prerequisites was = s->TECHS().Item(c.tech).prerequisite;
    // Each case is refused with EditRefused and leaves c.tech's places untouched. The rows cover a
    // tech needing itself, indexes at count (one past the end), a name given twice, and the
    // circles dependent -> tech -> dependent and prerequisite -> dependent -> tech ->
    // prerequisite.
    struct Case {
        int32_t tech;
        Prerequisites wanted;
        const char* why;
    } cases[] = {
        {c.tech, {c.tech, -1, -1, -1}, "itself"},
        {c.tech, {count, -1, -1, -1}, "no such prerequisite"},
        {count, {-1, -1, -1, -1}, "no such technology"},
        {c.tech, {c.prerequisite, c.prerequisite, -1, -1}, "named twice"},
        {c.tech, {c.dependent, -1, -1, -1}, "a circle of two"},
        {c.prerequisite, {c.dependent, -1, -1, -1}, "a circle through the technology"},
    };
    for (const Case& k : cases) {
        EXPECT_THROW(setPrerequisites(*s, k.tech, k.wanted), edit::EditRefused) << k.why;
        EXPECT_EQ(s->TECHS().Item(c.tech).prerequisite, was) << k.why;
    }
    // Adding a prerequisite that is already listed is refused.
    EXPECT_THROW(addPrerequisite(*s, c.tech, c.prerequisite), edit::EditRefused) << "there already";
    // Fills every empty place of c.dependent with the lowest index that is neither c.dependent nor
    // already listed, leaving no free place.
    auto& full = s->TECHS().Item(c.dependent).prerequisite;
    const Prerequisites dependentHad = full;
    int32_t other = 0;
    for (int32_t& p : full)
        if (p < 0) {
            while (other == c.dependent || std::find(full.begin(), full.end(), other) != full.end()) ++other;
            p = other;
        }
    // fifth is another unused index, so a refusal can only come from the lack of a free place.
    int32_t fifth = 0;
    while (fifth == c.dependent || std::find(full.begin(), full.end(), fifth) != full.end()) ++fifth;
    EXPECT_THROW(addPrerequisite(*s, c.dependent, fifth), edit::EditRefused) << "no place left";
    // The dependent's places are restored by hand, since they were set directly.
    full = dependentHad;
}

TEST(TechTree, ArrowHeadsPointAtTheTechnology) {
    struct Case {
        double fromX, fromY, toX, toY;
    };
    for (const Case c :
         {Case{0, 0, 100, 0}, Case{100, 50, 0, 50}, Case{10, 10, 10, 200}, Case{0, 0, 60, 80}}) {
        // head[0] is the tip, placed at the target point. head[1] and head[2] are the corners of
        // the base.
        const auto head = arrowHead(c.fromX, c.fromY, c.toX, c.toY);
        EXPECT_DOUBLE_EQ(head[0].first, c.toX);
        EXPECT_DOUBLE_EQ(head[0].second, c.toY);
        // Both corners of the base lie nearer the prerequisite than the tip does.
        const auto distance = [&](std::pair<double, double> p) {
            return std::hypot(p.first - c.fromX, p.second - c.fromY);
        };
        // For (0,0) to (100,0) the tip lies 100 from the source, so each base corner must lie less
        // than 100 from it and the two corners must differ.
        const double tip = std::hypot(c.toX - c.fromX, c.toY - c.fromY);
        EXPECT_LT(distance(head[1]), tip);
        EXPECT_LT(distance(head[2]), tip);
        EXPECT_NE(head[1], head[2]);
    }
}

}  // namespace
}  // namespace vorn::techtree

// What a control's tag makes of it in each mode, and the history chart's lines.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <string>

#include "savegame/save_sections_late.h"
#include "tools/saveeditor/sge_window_support.h"

namespace vorn::test {
namespace {

using sge::ModeState;

TEST(SgeTagRules, EachItemActsInItsModeOnly) {
    struct Case {
        const char* tag;
        ModeState mode;
        bool visible, enabled;
        bool decides = true;  // whether the tag decides the control's visibility at all
    };
    // The braces list {filter, batch}; none has both modes off.
    const ModeState none{}, filter{true, false}, batch{false, true};
    // Rules read from the rows: "X=0" disables the control in mode X and leaves visibility
    // undecided. "X=-1" hides it in mode X and shows it otherwise. "X=1" shows it only in mode X.
    // Keys match in any case, items are split on ';', and unknown items such as lbl= are ignored.
    // "Batch=10" and "XBatch=1" decide nothing.
    const Case cases[] = {
        {"", batch, true, true, false},
        {"Filter=0", filter, true, false, false},
        {"Filter=0", batch, true, true, false},
        {"Filter=-1", filter, false, true},
        {"Filter=-1", none, true, true},
        {"Filter=1", none, false, true},
        {"Filter=1", filter, true, true},
        {"Batch=0", batch, true, false, false},
        {"Batch=0", filter, true, true, false},
        {"Batch=-1", batch, false, true},
        {"Batch=1", none, false, true},
        {"Batch=1", batch, true, true},
        // Several items, any case; an item is whole: "Batch=10" is no "Batch=1".
        {"lbl=lblX;batch=-1;Filter=0", batch, false, true},
        {"lbl=lblX;batch=-1;Filter=0", filter, true, false},
        {"Batch=10", none, true, true, false},
        {"XBatch=1", none, true, true, false},
    };
    for (const Case& c : cases) {
        // The last argument answers whether an embedded-rules section is present. These rows hold
        // no BIC:: items, so a callback that always answers yes keeps them unaffected.
        const sge::TagEffect e = sge::tagEffect(c.tag, c.mode, [](const std::string&) { return true; });
        EXPECT_EQ(e.visible, c.visible) << c.tag << " filter " << c.mode.filter << " batch " << c.mode.batch;
        EXPECT_EQ(e.enabled, c.enabled) << c.tag << " filter " << c.mode.filter << " batch " << c.mode.batch;
        // decidesVisibility tells the caller whether the tag settled visibility or left it to
        // other logic.
        EXPECT_EQ(e.decidesVisibility, c.decides) << c.tag;
    }
}

TEST(SgeTagRules, EmbeddedRulesItemsAskForTheirSections) {
    // Only items of the form BIC::NAME=EMBEDED count. The prefix and value match in any case, the
    // name keeps its own case ("good"), and names come in tag order.
    EXPECT_EQ(sge::embeddedRuleTags("Batch=-1;BIC::PRTO=EMBEDED;bic::good=embeded"),
              (std::vector<std::string>{"PRTO", "good"}));
    // An empty name, a missing "=EMBEDED", or a missing "BIC::" prefix yields no section.
    EXPECT_TRUE(sge::embeddedRuleTags("BIC::=EMBEDED;BIC::PRTO;PRTO=EMBEDED").empty());

    // Collects every section name that tagEffect asks about across the calls below.
    std::set<std::string> asked;
    // only(have) builds a predicate that answers yes just for the names in have and records each
    // question in asked. have is captured by value so that each predicate keeps its own set.
    const auto only = [&](std::set<std::string> have) {
        return [&asked, have](const std::string& s) {
            asked.insert(s);
            return have.count(s) > 0;
        };
    };
    // The asked section is absent, so the control is hidden.
    EXPECT_FALSE(sge::tagEffect("BIC::PRTO=EMBEDED", {}, only({})).visible);
    EXPECT_TRUE(sge::tagEffect("BIC::PRTO=EMBEDED", {}, only({"PRTO"})).visible);
    EXPECT_TRUE(sge::tagEffect("BIC::PRTO=EMBEDED", {}, only({"PRTO"})).decidesVisibility);
    // Every named section must be present: TECH is absent, so the control is hidden even though
    // PRTO is present.
    EXPECT_FALSE(sge::tagEffect("BIC::PRTO=EMBEDED;BIC::TECH=EMBEDED", {}, only({"PRTO"})).visible);
    // TECH appears here only because of the call above, so that call asked about it after PRTO had
    // answered yes.
    EXPECT_EQ(asked, (std::set<std::string>{"PRTO", "TECH"}));
    // The rules do not make a control shown only in batch mode show outside it.
    EXPECT_FALSE(sge::tagEffect("Batch=1;BIC::PRTO=EMBEDED", {}, only({"PRTO"})).visible);
}

TEST(SgeHistograph, OneLinePerPlayerInTurnOrderWithoutSlotsOutsideTheGame) {
    SAVE_Histograph h;
    // Builds one turn from parallel arrays indexed by position. Culture gets 7 for every lead in
    // the turn.
    const auto turn = [](int32_t id, std::vector<int32_t> leads, std::vector<int32_t> score,
                         std::vector<int32_t> power) {
        SAVE_Histograph_Turn t;
        t.TurnID = id;
        t.LeadID = std::move(leads);
        t.Score = std::move(score);
        t.Power = std::move(power);
        t.Culture.assign(t.LeadID.size(), 7);
        return t;
    };
    // Turn 1 lists leads 3, 40, -1 and 1 in that order. Leads 40 and -1 produce no line, and lead
    // 1 sits at index 3 there.
    h.Turns = {turn(0, {1, 3}, {10, 30}, {1, 3}), turn(1, {3, 40, -1, 1}, {31, 99, 98, 11}, {4, 9, 9, 2}),
               turn(2, {1}, {12}, {5})};
    const auto score = sge::histographSeries(h, sge::HistographMode::Score);
    ASSERT_EQ(score.size(), 2u);
    // Lines come ordered by slot: 1 comes before 3 even though turn 1 lists 3 first.
    EXPECT_EQ(score[0].slot, 1);
    EXPECT_EQ(score[0].turns, (std::vector<int32_t>{0, 1, 2}));
    // Slot 1's turn-1 value 11 is found at lead 1's position in that turn (index 3), not at index
    // 1.
    EXPECT_EQ(score[0].values, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(score[1].slot, 3);
    // Slot 3 has no entry in turn 2, so its line just ends. The gap is not filled.
    EXPECT_EQ(score[1].values, (std::vector<int32_t>{30, 31}));
    const auto power = sge::histographSeries(h, sge::HistographMode::Power);
    // The power values are 1, 2 and 5: the 2 is index 3 of turn 1's {4, 9, 9, 2}.
    EXPECT_EQ(power[0].values, (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(sge::histographSeries(h, sge::HistographMode::Culture)[1].values, (std::vector<int32_t>{7, 7}));
    // A chart with no turns gives no lines.
    EXPECT_TRUE(sge::histographSeries(SAVE_Histograph{}, sge::HistographMode::Score).empty());
}

TEST(SgeFilterText, NumbersSeparatedByCommasOrBlanksOrNothingForAnyValue) {
    using V = std::vector<int32_t>;
    struct Case {
        const char* text;
        std::optional<V> values;
    };
    // Blank text, or separators alone, give an empty list. Values come back sorted with duplicates
    // removed (" 6, 2 4,,2 " gives 2, 4, 6). The full int32 range is accepted, while 2147483648,
    // stray letters, other separators and a lone sign give nullopt.
    const Case cases[] = {
        {"", V{}},
        {"  , ", V{}},
        {"3", V{3}},
        {" 6, 2 4,,2 ", V{2, 4, 6}},
        {"-1", V{-1}},
        {"2147483647,-2147483648", V{-2147483648, 2147483647}},
        {"2147483648", std::nullopt},
        {"3x", std::nullopt},
        {"3|5", std::nullopt},
        {"+", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sge::acceptedValues(c.text), c.values) << '"' << c.text << '"';
}

TEST(SgeFlagBoxes, TickedSetsUntickedClearsGreyedLeaves) {
    // Index i of the states is bit i. States 1, 0, -1, 1 set bits 0 and 3 (0b1001), clear bit 1
    // (0b0010), and leave bit 2 alone.
    const auto c = sge::flagChoice({1, 0, -1, 1});
    EXPECT_EQ(c.set, 0b1001);
    EXPECT_EQ(c.clear, 0b0010);
    // The last bit of a Long is a bit like the others.
    std::vector<int> states(32, -1);
    // Ticking bit 31 gives a set mask equal to INT32_MIN, the sign bit, with no overflow.
    states[31] = 1;
    states[30] = 0;
    EXPECT_EQ(sge::flagChoice(states).set, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(sge::flagChoice(states).clear, 1 << 30);
    // When every box is greyed, both masks are zero.
    EXPECT_EQ(sge::flagChoice(std::vector<int>(32, -1)).set, 0);
    EXPECT_EQ(sge::flagChoice(std::vector<int>(32, -1)).clear, 0);
}

}  // namespace
}  // namespace vorn::test

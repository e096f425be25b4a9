// Which pages of the saved-game editor an edit of the save reaches, and which are left out of date.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/saveeditor/save_pages.h"

namespace vorn::test {
namespace {

using sge::DocumentChange;
using sge::Page;

// Turns the flag array into a set of pages so that EXPECT_EQ compares the pages regardless of
// order and prints them on failure. Each index p below kPageCount whose flag is set becomes
// Page(p).
std::set<Page> pagesOf(const sge::PageSet& set) {
    std::set<Page> pages;
    for (int p = 0; p < sge::kPageCount; ++p)
        if (set[size_t(p)]) pages.insert(Page(p));
    return pages;
}

TEST(SgePageModel, AnEditReachesThePagesShowingWhatItTouched) {
    const std::set<Page> all = {Page::Units, Page::Cities, Page::Players, Page::Diplomacy,
                                Page::Game,  Page::Map,    Page::History};
    // This is every page in all except Game. A LEAD change to a name-like field, or to the whole
    // record, is expected to reach these pages.
    const std::set<Page> playerLists = {Page::Units,     Page::Cities, Page::Players,
                                        Page::Diplomacy, Page::Map,    Page::History};
    // The change is built as {false, tag, field}. Rows with an empty field ({}) expect the same
    // pages as a named field of that tag, or more of them.
    struct Case {
        DocumentChange change;
        std::set<Page> pages;
    };
    // Worked rows: a CITY change also reaches Units and Map; GAME EndTurn reaches Cities as well
    // as Game; PRTO Attack reaches Units only. An unknown tag such as GOVT, or an empty tag, falls
    // back to every page.
    const Case cases[] = {
        {DocumentChange::all(), all},
        {{false, "UNIT", "Damage"}, {Page::Units, Page::Map}},
        {{false, "UNIT", {}}, {Page::Units, Page::Map}},
        {{false, "CITY", "TotalFood"}, {Page::Cities, Page::Units, Page::Map}},
        // A city's name is no player's.
        {{false, "CITY", "Name"}, {Page::Cities, Page::Units, Page::Map}},
        {{false, "LEAD", "Gold"}, {Page::Players}},
        {{false, "LEAD", "Gender"}, {Page::Players}},
        {{false, "LEAD", "Name"}, playerLists},
        {{false, "LEAD", "LeaderName"}, playerLists},
        {{false, "LEAD", "RACE1.Noun"}, playerLists},
        {{false, "LEAD", {}}, playerLists},
        {{false, "DEAL", {}}, {Page::Diplomacy}},
        {{false, "GAME", "EndTurn"}, {Page::Game, Page::Cities}},
        {{false, "TILE", {}}, {Page::Map}},
        {{false, "PRTO", "Attack"}, {Page::Units}},
        // Records of other kinds may be named on any page.
        {{false, "GOVT", "Name"}, all},
        {{false, "", ""}, all},
    };
    // The tag and field are streamed so that a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(pagesOf(sge::pagesShowing(c.change)), c.pages) << c.change.tag << " " << c.change.field;
}

TEST(SgePageModel, PagesStayOutOfDateUntilRefreshed) {
    sge::PageModel model;
    // Each page is checked stale and then marked refreshed, so the loop leaves every page up to
    // date before the edits below.
    for (int p = 0; p < sge::kPageCount; ++p) {
        EXPECT_TRUE(model.stale(Page(p))) << "nothing is shown before the first fill";
        model.refreshed(Page(p));
    }
    // Per the table above, this marks Units and Map stale.
    model.changed({false, "UNIT", "Damage"});
    // The map is not refreshed yet when the game changes: it stays out of date.
    model.refreshed(Page::Units);
    // This adds Game and Cities. Staleness builds up across changes, and only refreshed() clears
    // it, one page at a time.
    model.changed({false, "GAME", "EndTurn"});
    // The expected stale pages are Map (left over from the UNIT edit), Game and Cities. Units was
    // refreshed between the two changes.
    for (int p = 0; p < sge::kPageCount; ++p) {
        const Page page = Page(p);
        EXPECT_EQ(model.stale(page), page == Page::Map || page == Page::Game || page == Page::Cities) << p;
    }
    // A whole-document change marks every page stale again, including the ones just refreshed.
    model.changed(DocumentChange::all());
    for (int p = 0; p < sge::kPageCount; ++p) EXPECT_TRUE(model.stale(Page(p))) << p;
}

TEST(SgePageModel, EachPageHoldsItsBindingsNamedByTheirControls) {
    sge::PageModel model;
    // The binding is made with an empty control name, so the nameBinding call after it fills the
    // name in.
    model.bind(Page::Units, {"", "UNIT", "Damage"});
    // This names the binding just made.
    model.nameBinding("txtDamage");
    // A control without a binding of its own does not take the last one's name.
    model.nameBinding("lstUNITS");
    // This binding already carries a control name, so the nameBinding call below leaves it as
    // "optSex".
    model.bind(Page::Players, {"optSex", "LEAD", "Gender"});
    model.nameBinding("optMale");
    model.bind(Page::Units, {"", "PRTO", "Attack"});
    model.nameBinding("txtAttack");

    // The three bindings are kept in the order they were bound, across pages.
    ASSERT_EQ(model.bindings().size(), 3u);
    EXPECT_EQ(model.bindings()[0].control, "txtDamage");
    EXPECT_EQ(model.bindings()[1].control, "optSex");
    // bindingsOf keeps only one page's bindings and keeps their order. A page with no bindings
    // gives an empty list.
    const auto units = model.bindingsOf(Page::Units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].field, "Damage");
    EXPECT_EQ(units[1].tag, "PRTO");
    EXPECT_EQ(units[1].control, "txtAttack");
    EXPECT_TRUE(model.bindingsOf(Page::Map).empty());
}

}  // namespace
}  // namespace vorn::test

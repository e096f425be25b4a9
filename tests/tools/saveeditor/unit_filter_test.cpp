// The unit filter, the batch change and batch delete over the filtered units of real saves, the unit
// list rows, and the FIELD=VALUE lists of the command line.
#include <algorithm>
#include <climits>

#include "tests/tools/saveeditor/save_fixture.h"
#include "ops/saveedit/unit_filter.h"

namespace vorn::saveeditor::test {
namespace {

// Collects the index of each unit the predicate keeps, scanning Units in order, so the result is
// ascending like the selections it is compared with. It is the independent count each filter case
// is checked against, and it is empty when no unit passes.
std::vector<int32_t> counted(const SaveFile& save, const std::function<bool(const SAVE_Unit&)>& keep) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < save.Rest().Units.size(); ++i)
        if (keep(save.Rest().Units[i])) out.push_back(int32_t(i));
    return out;
}

// For each sample save, builds filters from the values of the first and last unit, and checks that
// selectUnits and the filtered unitListRows pick the same indices as a plain scan with a
// hand-written predicate.
TEST_F(RealSave, FiltersSelectTheUnitsACountSelects) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const SaveFile& save = doc->model();
        // a and b are the first and last units. Each sample must hold at least one unit, because
        // front() and back() on an empty vector are undefined.
        const SAVE_Unit& a = save.Rest().Units.front();
        const SAVE_Unit& b = save.Rest().Units.back();
        // Pairs a filter with the predicate that should select exactly the same units, so any
        // difference names the case through SCOPED_TRACE.
        struct Case {
            const char* name;
            UnitFilter filter;
            std::function<bool(const SAVE_Unit&)> keep;
        };
        UnitFilter owner;
        // Criterion::one with a single value accepts that value only, as the "owner" predicate
        // expects.
        owner.OwnerID = Criterion::one(a.OwnerID);
        UnitFilter types;
        // A set of two values accepts either one. When a and b share a type, the set holds the
        // same value twice and still matches like a single value.
        types.PrototypeID = Criterion::of({a.PrototypeID, b.PrototypeID});
        UnitFilter ownerAndLevel;
        ownerAndLevel.OwnerID = Criterion::one(b.OwnerID);
        ownerAndLevel.ExperienceID = Criterion::one(b.ExperienceID);
        UnitFilter onNoUnit;
        // The cases expect a second argument equal to the value to mean "any": one(-1, -2) keeps
        // only units on no carrier, while one(-2, -2) below keeps every unit.
        onNoUnit.LoadedOnUnit = Criterion::one(-1, -2);
        UnitFilter anyLoad;
        anyLoad.LoadedOnUnit = Criterion::one(-2, -2);
        UnitFilter place;
        place.X = Criterion::one(a.X);
        place.Y = Criterion::one(a.Y);
        UnitFilter flags;
        // flagsSet 4 requires bit 2 of Flags1 to be on, and flagsClear 1 requires bit 0 to be off,
        // as the "flags" predicate spells out.
        flags.flagsSet = 4;
        flags.flagsClear = 1;
        UnitFilter anyOwner;
        // For OwnerID, one(-1) is expected to accept every unit, whereas the explicit set {-5}
        // below is expected to accept none.
        anyOwner.OwnerID = Criterion::one(-1);
        UnitFilter nobody;
        // A value given through of() is taken literally even when no unit has it, so the selection
        // must come back empty rather than fall back to "any".
        nobody.OwnerID = Criterion::of({-5});
        const Case cases[] = {
            {"none", {}, [](const SAVE_Unit&) { return true; }},
            {"owner", owner, [&](const SAVE_Unit& u) { return u.OwnerID == a.OwnerID; }},
            {"two types", types,
             [&](const SAVE_Unit& u) {
                 return u.PrototypeID == a.PrototypeID || u.PrototypeID == b.PrototypeID;
             }},
            {"owner and level", ownerAndLevel,
             [&](const SAVE_Unit& u) { return u.OwnerID == b.OwnerID && u.ExperienceID == b.ExperienceID; }},
            {"on no unit", onNoUnit, [](const SAVE_Unit& u) { return u.LoadedOnUnit == -1; }},
            {"loaded anywhere", anyLoad, [](const SAVE_Unit&) { return true; }},
            {"place", place, [&](const SAVE_Unit& u) { return u.X == a.X && u.Y == a.Y; }},
            {"flags", flags, [](const SAVE_Unit& u) { return (u.Flags1 & 4) && !(u.Flags1 & 1); }},
            {"any owner", anyOwner, [](const SAVE_Unit&) { return true; }},
            {"no such owner", nobody, [](const SAVE_Unit&) { return false; }},
        };
        // Each case compares the selection and the list rows with the same expected indices.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<int32_t> expected = counted(save, c.keep);
            // selectUnits must return ascending indices, because the comparison is element by
            // element with counted's ascending scan.
            EXPECT_EQ(selectUnits(save, c.filter), expected);
            // With a filter, unitListRows yields one row per selected unit in the same order, and
            // each row carries its unit's index.
            const std::vector<UnitRow> rows = unitListRows(save, c.filter);
            ASSERT_EQ(rows.size(), expected.size());
            for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].index, expected[i]);
        }
        // The narrower filters select something in these saves, so the table says something.
        EXPECT_LT(selectUnits(save, owner).size(), save.Rest().Units.size());
        // The place filter always keeps at least unit a, whose own tile it names, so an empty
        // result means X and Y are not being matched.
        EXPECT_FALSE(selectUnits(save, place).empty());
    }
}

// Sets up queues in cities 1 to 3 by hand, then checks selectCities against plain scans for owner,
// current production, queue contents and a combination of them. Each sample needs at least four
// cities.
TEST_F(RealSave, CityFiltersSelectByOwnerProductionAndQueue) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        // Two cities with something in their queues, beyond the used slots for a third.
        SAVE_City_CITY5& q1 = doc->model().City(1).Part5;
        SAVE_City_CITY5& q2 = doc->model().City(2).Part5;
        SAVE_City_CITY5& q3 = doc->model().City(3).Part5;
        // City 1 queues two entries, and its second entry, type 2 with id 6, is the one the queue
        // filter looks for.
        q1.QueueSlotsUsed = 2;
        q1.QueueBuildType = {1, 2};
        q1.QueueBuildID = {4, 6};
        // City 2 holds that same entry in its only used slot.
        q2.QueueSlotsUsed = 1;
        q2.QueueBuildType = {2};
        q2.QueueBuildID = {6};
        // City 3 uses one slot, holding type 1 with id 3. Its (2, 6) sits in the second entry,
        // past QueueSlotsUsed, so it must not make city 3 match the queue filter.
        q3.QueueSlotsUsed = 1;
        q3.QueueBuildType = {1, 2};
        q3.QueueBuildID = {3, 6};
        const SaveFile& save = doc->model();
        const auto& cities = save.Rest().Cities;
        const SAVE_City& a = cities.front();
        // queuedAt is the first city with any used queue slot. It is city 1 at the latest after
        // the edits above, and it supplies the owner for the combined case.
        auto queuedAt =
            std::find_if(cities.begin(), cities.end(), [](const SAVE_City& c) { return c.QueuesUsed() > 0; });
        ASSERT_NE(queuedAt, cities.end());
        // The production searched for in queues is BuildType 2 with BuildID 6, the entry placed in
        // cities 1 and 2.
        const Production inQueue{2, 6};
        // Scans only the used queue slots, comparing type and id together. Cities 1 and 2 match,
        // and city 3 does not, since its one used slot is (1, 3).
        auto inQueueOf = [&](const SAVE_City& c) {
            // The min with 9 keeps the scan within nine slots whatever QueuesUsed reports.
            for (int32_t i = 0; i < std::min(c.QueuesUsed(), 9); ++i)
                if (c.Part5.QueueBuildType[size_t(i)] == inQueue.BuildType &&
                    c.Part5.QueueBuildID[size_t(i)] == inQueue.BuildID)
                    return true;
            return false;
        };
        struct Case {
            const char* name;
            CityFilter filter;
            std::function<bool(const SAVE_City&)> keep;
        };
        // CityFilter is filled in aggregate order: an owner criterion, then a list of productions,
        // then a list of queued productions.
        const Case cases[] = {
            {"none", {}, [](const SAVE_City&) { return true; }},
            {"owner",
             {Criterion::one(a.Owner()), {}, {}},
             [&](const SAVE_City& c) { return c.Owner() == a.Owner(); }},
            {"production",
             {{}, {{a.BuildType(), a.BuildID()}}, {}},
             [&](const SAVE_City& c) {
                 return c.BuildType() == a.BuildType() && c.BuildID() == a.BuildID();
             }},
            {"queue", {{}, {}, {inQueue}}, inQueueOf},
            {"owner and queue",
             {Criterion::one(queuedAt->Owner()), {}, {inQueue}},
             [&](const SAVE_City& c) { return c.Owner() == queuedAt->Owner() && inQueueOf(c); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<int32_t> expected;
            for (size_t i = 0; i < cities.size(); ++i)
                if (c.keep(cities[i])) expected.push_back(int32_t(i));
            // Every case must select something: "owner" and "production" both keep city a, "queue"
            // keeps cities 1 and 2, and the combined case keeps queuedAt.
            EXPECT_FALSE(expected.empty());
            // The expected indices are built ascending, so selectCities must return them in index
            // order too.
            EXPECT_EQ(selectCities(save, c.filter), expected);
        }
    }
}

// A batch change that sets only X must move exactly the units its filter selects, as one undo
// step, alter no other field, and undo back to the bytes read.
TEST_F(RealSave, BatchWithOnlyXMovesExactlyTheSelectedUnits) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        // The raw bytes are kept so the undo at the end can be compared byte for byte.
        const std::vector<uint8_t> original = doc->bytes();
        // before is parsed from the bytes, separately from the document's model, so the batch
        // cannot alter it.
        const auto before = readBack(original);
        const SAVE_Unit first = doc->model().Unit(0);
        UnitFilter filter;
        // Filtering on the owner and the Y of unit 0 puts every selected unit on one row.
        filter.OwnerID = Criterion::one(first.OwnerID);
        filter.Y = Criterion::one(first.Y);
        const std::vector<int32_t> selected = selectUnits(doc->model(), filter);
        BatchChange change;
        // The new X is two columns on, wrapped at the width. On an even width the wrap keeps x's
        // parity (width 100, x 99 gives 1), so x + y stays as valid as unit 0's on the row all
        // selected units share.
        change.X = (first.X + 2) % doc->model().Map().Width();
        // batchChange returns how many units it changed, which must be the size of the selection.
        EXPECT_EQ(batchChange(*doc, filter, change), int32_t(selected.size()));
        // The whole batch is a single undo entry however many units it touches.
        EXPECT_EQ(doc->undoStack().count(), 1u);
        const auto after = readBack(doc->bytes());
        ASSERT_NE(after, nullptr);
        std::vector<SAVE_Unit> expected = before->Rest().Units;
        // The expected units are the old ones with X replaced on the selected indices only.
        for (int32_t i : selected) expected[size_t(i)].X = *change.X;
        EXPECT_TRUE(after->Rest().Units == expected);
        // The findings reported for the save are the same before and after, so the move introduces
        // no new inconsistency.
        EXPECT_EQ(findings(*after), findings(*before));
        // Every field changedFields names must be UNIT.X. An empty list passes this loop too, but
        // the unit comparison above already requires a change.
        for (const std::string& c : changedFields(*before, *after)) EXPECT_EQ(c, "UNIT.X");
        doc->undo();
        // Undo must restore the exact bytes, not just an equal model.
        EXPECT_TRUE(doc->bytes() == original);
    }
}

// Each out-of-range value in a batch over one owner's units must be refused with a message naming
// the problem, leaving no undo entry and the bytes unchanged.
TEST_F(RealSave, BatchRefusesToPutAUnitOffTheMapAndChangesNothing) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    const SaveFile& save = doc->model();
    const SAVE_Unit first = save.Rest().Units.front();
    UnitFilter owner;
    owner.OwnerID = Criterion::one(first.OwnerID);
    struct Case {
        const char* name;
        // A pointer to the BatchChange member lets one table set a different optional field in
        // each case.
        std::optional<int32_t> BatchChange::*field;
        int32_t value;
        const char* says;
    };
    const Case cases[] = {
        {"x beyond the width", &BatchChange::X, save.Map().Width(), "no tile"},
        {"negative y", &BatchChange::Y, -2, "no tile"},
        {"x + y odd", &BatchChange::X, first.X + 1, "no tile"},
        {"unknown prototype", &BatchChange::PrototypeID, save.effectiveCount(SectionId::PRTO),
         "unit prototype"},
        {"unknown experience", &BatchChange::ExperienceID, -1, "experience level"},
        {"unused owner", &BatchChange::OwnerID, 31, "not used"},
        {"no such carrier", &BatchChange::LoadedOnUnit, -7, "no unit"},
        {"moves beyond a Long", &BatchChange::moves, INT32_MAX, "cannot be used by a unit"},
        {"negative moves", &BatchChange::moves, -1, "cannot be used by a unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            BatchChange change;
            // Writes the case's value into whichever optional member the pointer names.
            change.*c.field = c.value;
            // The owner's first unit keeps its y: only the x given must make it odd.
            if (c.field == &BatchChange::X) change.Y = first.Y;
            // batchChange must throw EditRefused. If it returns instead, the case is marked
            // failed.
            batchChange(*doc, owner, change);
            ADD_FAILURE() << "not refused";
        } catch (const edit::EditRefused& e) {
            // The refusal's text must contain the expected phrase, and the full text is printed on
            // failure.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // The refusal must come before anything is written, for every unit of the selection: no
        // undo entry and identical bytes.
        EXPECT_EQ(doc->undoStack().count(), 0u);
        EXPECT_TRUE(doc->bytes() == original);
    }
}

// A batch over one owner sets bit 5, clears bit 0, leaves the other bits, converts whole moves
// into stored moves, and leaves the units it does not select untouched.
TEST_F(RealSave, BatchSetsClearsAndLeavesFlagsAndTakesMovesInWholeMoves) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    // The units before the batch, by value, for comparison after the change.
    const std::vector<SAVE_Unit> was = doc->model().Rest().Units;
    UnitFilter owner;
    owner.OwnerID = Criterion::one(was.front().OwnerID);
    const std::vector<int32_t> selected = selectUnits(doc->model(), owner);
    BatchChange change;
    // flagsSet and flagsClear are bit masks: 32 turns bit 5 on, 1 turns bit 0 off.
    change.flagsSet = 1 << 5;
    change.flagsClear = 1 << 0;
    // Two whole moves are stored as 2 × RoadMultiplier, so a multiplier of 3 gives movesused 6.
    change.moves = 2;
    change.Damage = 1;
    batchChange(*doc, owner, change);
    // The multiplier comes from the first record of the RULE section the save uses.
    const int32_t multiplier = doc->model().effective<BIC_Rules>(SectionId::RULE)->Item(0).RoadMultiplier;
    // A multiplier above 1 is needed to tell whole moves from stored moves; with 1, both would
    // read 2.
    ASSERT_GT(multiplier, 1);
    for (size_t i = 0; i < was.size(); ++i) {
        const SAVE_Unit& now = doc->model().Rest().Units[i];
        // The selection is ascending, which binary_search requires. Units outside it must be equal
        // in every field.
        if (!std::binary_search(selected.begin(), selected.end(), int32_t(i))) {
            ASSERT_TRUE(now == was[i]) << i;
            continue;
        }
        // Worked example: Flags1 0x21 becomes (0x21 | 0x20) & ~1, which is 0x20. Other bits pass
        // through.
        EXPECT_EQ(now.Flags1, (was[i].Flags1 | 32) & ~1) << i;
        EXPECT_EQ(now.movesused, 2 * multiplier) << i;
        EXPECT_EQ(now.Damage, 1) << i;
        // Fields the change does not name keep their old values.
        EXPECT_EQ(now.PrototypeID, was[i].PrototypeID) << i;
    }
}

// Deleting every unit of the last unit's type removes exactly those units, unloads cargo carried
// by any of them, and undoes to the bytes read.
TEST_F(RealSave, BatchDeleteDeletesTheSelectedUnits) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const std::vector<uint8_t> original = doc->bytes();
        const auto before = readBack(original);
        UnitFilter filter;
        // Using the last unit's own type guarantees at least one match.
        filter.PrototypeID = Criterion::one(before->Rest().Units.back().PrototypeID);
        const std::vector<int32_t> selected = selectUnits(*before, filter);
        ASSERT_FALSE(selected.empty());
        // batchDelete returns the number of units removed.
        EXPECT_EQ(batchDelete(*doc, filter), int32_t(selected.size()));
        const auto after = readBack(doc->bytes());
        ASSERT_NE(after, nullptr);
        std::vector<SAVE_Unit> expected;
        std::vector<int32_t> gone;
        // Splits the old units into the survivors, kept in order, and the IDs of the deleted ones.
        for (size_t i = 0; i < before->Rest().Units.size(); ++i)
            if (std::binary_search(selected.begin(), selected.end(), int32_t(i)))
                gone.push_back(before->Rest().Units[i].ID);
            else
                expected.push_back(before->Rest().Units[i]);
        // Survivors that were loaded on a deleted unit are expected on no unit (-1) afterwards.
        for (SAVE_Unit& u : expected)
            if (std::find(gone.begin(), gone.end(), u.LoadedOnUnit) != gone.end()) u.LoadedOnUnit = -1;
        EXPECT_TRUE(after->Rest().Units == expected);
        // Nothing of that type remains to select.
        EXPECT_TRUE(selectUnits(*after, filter).empty());
        EXPECT_EQ(findings(*after), findings(*before));
        doc->undo();
        EXPECT_TRUE(doc->bytes() == original);
    }
}

// Each row of the unfiltered unit list reads "index: type (owner's name) at x,y".
TEST_F(RealSave, UnitRowsNameTypeOwnerAndPlace) {
    auto doc = open("COTM162.SAV");
    ASSERT_NE(doc, nullptr);
    const SaveFile& save = doc->model();
    const std::vector<UnitRow> rows = unitListRows(save);
    ASSERT_EQ(rows.size(), save.Rest().Units.size());
    // Unit 5 is used, so the save must hold at least six units.
    const SAVE_Unit& u = save.Rest().Units[5];
    // The type name comes from the PRTO section the save uses. It must not be empty, or the row's
    // text would prove little.
    const std::string type = save.effectiveSection(SectionId::PRTO)->recordName(u.PrototypeID);
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(rows[5].text, "5: " + type + " (" + save.Player(u.OwnerID)->GetName(0) + ") at " +
                                std::to_string(u.X) + "," + std::to_string(u.Y));
}

// FIELD=VALUE lists: comma-separated pairs, "|" between values of one field, and Flags1.N=0 or 1
// for single bits. Malformed entries are refused.
TEST(UnitFilterText, FieldValueListsBecomeCriteriaAndChanges) {
    // Spaces around entries are allowed. Flags1.2=1 adds 4 to flagsSet, and Flags1.0=0 adds 1 to
    // flagsClear.
    const UnitFilter f = parseUnitFilter("OwnerID=3, PrototypeID=5|7 ,Flags1.2=1,Flags1.0=0,LoadedOnUnit=-1");
    EXPECT_EQ(f.OwnerID.accepted, std::vector<int32_t>{3});
    EXPECT_EQ(f.PrototypeID.accepted, (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(f.LoadedOnUnit.accepted, std::vector<int32_t>{-1});
    EXPECT_EQ(f.flagsSet, 4);
    EXPECT_EQ(f.flagsClear, 1);
    // A field not named stays "any".
    EXPECT_TRUE(f.X.isAny());
    // An empty text yields a filter that accepts everything.
    EXPECT_TRUE(parseUnitFilter("").OwnerID.isAny());

    // In a batch change, Flags1.4=1 sets bit 4 (16), and Damage=0 is a real value, not
    // "unchanged".
    const BatchChange b = parseBatchChange("Damage=0,X=12,moves=3,Flags1.4=1");
    EXPECT_EQ(b.Damage, 0);
    EXPECT_EQ(b.X, 12);
    EXPECT_EQ(b.moves, 3);
    EXPECT_EQ(b.flagsSet, 16);
    // Fields not named stay empty optionals, so the change leaves them alone.
    EXPECT_FALSE(b.Y.has_value());
    // An empty text gives a change that touches nothing.
    EXPECT_TRUE(parseBatchChange("").empty());

    // Refused filters: an unknown field name, a missing "=", a non-number, an empty value, bit 32,
    // a flag value other than 0 or 1, and a fraction.
    for (const char* bad :
         {"Owner=3", "OwnerID", "OwnerID=x", "OwnerID=", "Flags1.32=1", "Flags1.3=2", "X=1.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseUnitFilter(bad), edit::EditRefused);
    }
    // Refused changes: an empty value, an unknown field, a non-number and a negative bit.
    for (const char* bad : {"moves=", "Speed=2", "Damage=abc", "Flags1.-1=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseBatchChange(bad), edit::EditRefused);
    }
}

}  // namespace
}  // namespace vorn::saveeditor::test

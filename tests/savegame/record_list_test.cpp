// Index operations on a save's record lists.
#include <gtest/gtest.h>

#include "savegame/record_list.h"

namespace vorn {
namespace {

struct Rec {
    int32_t ID = 0;
    int32_t tag = 0;
};

std::vector<Rec> withIds(std::initializer_list<int32_t> ids) {
    std::vector<Rec> v;
    for (int32_t id : ids) v.push_back({id, id * 10});
    return v;
}

TEST(RecordList, FindWalksFromTheIndexOfTheId) {
    std::vector<Rec> same = withIds({0, 1, 2, 3, 4});
    for (int32_t id = 0; id < 5; ++id) EXPECT_EQ(findRecordById(same, id)->ID, id);
    // Identifiers off by some places are still found; a gap is not crossed twice.
    std::vector<Rec> shifted = withIds({3, 5, 6, 9, 12});
    EXPECT_EQ(findRecordById(shifted, 3)->tag, 30);
    EXPECT_EQ(findRecordById(shifted, 9)->tag, 90);
    EXPECT_EQ(findRecordById(shifted, 12)->tag, 120);
    EXPECT_EQ(findRecordById(shifted, 4), nullptr);
    EXPECT_EQ(findRecordById(shifted, 99), nullptr);  // the walk leaves the list
    EXPECT_EQ(findRecordById(shifted, -1), nullptr);
    std::vector<Rec> none;
    EXPECT_EQ(findRecordById(none, 0), nullptr);
}

TEST(RecordList, DeleteCountsFromTheEndForNegativeIndices) {
    std::vector<Rec> v = withIds({0, 1, 2, 3});
    int32_t count = 4;
    EXPECT_TRUE(deleteRecord(v, -1, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(v.back().ID, 2);
    EXPECT_TRUE(deleteRecord(v, 0, count));
    EXPECT_EQ(v.front().ID, 1);  // identifiers are not renumbered
    EXPECT_FALSE(deleteRecord(v, 5, count));
    EXPECT_FALSE(deleteRecord(v, -3, count));
    EXPECT_TRUE(deleteRecord(v, -2, count));
    EXPECT_TRUE(deleteRecord(v, 0, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(v.empty());
}

TEST(RecordList, AppendTakesTheNextId) {
    std::vector<Rec> v;
    int32_t count = 0;
    EXPECT_EQ(appendRecord(v, Rec{42, 0}, count).ID, 42);  // the first keeps its own
    EXPECT_EQ(appendRecord(v, Rec{0, 0}, count).ID, 43);
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace vorn

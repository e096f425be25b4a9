// The walkers every saved-game section goes through: sections cut short or carrying surplus bytes
// come back at their exact length, lengths come from the sizing walk, and lists never keep records
// the file did not have.
#include <gtest/gtest.h>

#include <concepts>

#include "core/versions.h"
#include "savegame/save_io.h"

namespace vorn {
namespace {

// A record of one section: 15 bytes of fields of every width.
struct Sample {
    static constexpr const char* kTag = "TEST";
    int32_t Long = 0;
    int16_t Int = 0;
    uint8_t Byte = 0;
    std::array<uint8_t, 3> Bytes{};
    ByteString Text{5};
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Long, "Long");
        f(Int, "Int");
        f(Byte, "Byte");
        f(Bytes, "Bytes");
        f(Text, "Text");
    }
};
constexpr int32_t kSampleBytes = 15;

std::vector<uint8_t> section(int32_t length) {
    std::vector<uint8_t> b = {'T', 'E', 'S', 'T', uint8_t(length), 0, 0, 0};
    for (int32_t i = 0; i < length; ++i) b.push_back(uint8_t(0x10 + i));
    return b;
}

std::vector<uint8_t> written(const Sample& s) {
    SaveWriter w(SaveVersion(24, 10));
    w.section(s);
    return w.take();
}

TEST(SaveWalk, ASectionOfAnyLengthIsWrittenBackAsRead) {
    for (int32_t length = 0; length <= kSampleBytes + 3; ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> bytes = section(length);
        SaveReader r(bytes, SaveVersion(24, 10));
        Sample s;
        ASSERT_TRUE(r.section(s));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(s.Extra.TruncatedAt, length < kSampleBytes ? length - int32_t(s.Extra.Surplus.size()) : -1);
        EXPECT_EQ(written(s), bytes);
        SaveSizer sizer(SaveVersion(24, 10));
        sizer.section(s);
        EXPECT_EQ(sizer.size, int64_t(bytes.size()));
    }
}

TEST(SaveWalk, FieldsPastACutReadAsZeroEvenWhereASmallerOneWouldFit) {
    // Five bytes: the Long, and one byte of the Int. The Byte after the Int is not taken from there.
    const std::vector<uint8_t> bytes = section(5);
    SaveReader r(bytes, SaveVersion(24, 10));
    Sample s;
    ASSERT_TRUE(r.section(s));
    EXPECT_EQ(s.Long, 0x13121110);
    EXPECT_EQ(s.Int, 0);
    EXPECT_EQ(s.Byte, 0);
    EXPECT_EQ(s.Extra.TruncatedAt, 4);
    EXPECT_EQ(s.Extra.Surplus, std::vector<uint8_t>{0x14});
    // An edit of a field the file did not have changes nothing written: the section keeps its length.
    s.Byte = 7;
    EXPECT_EQ(written(s), bytes);
    s.Long = 1;
    EXPECT_EQ(written(s)[8], 1);
}

TEST(SaveWalk, DamagedLengthsAndCountsAreFaults) {
    std::vector<uint8_t> past = section(4);
    past[4] = 9;
    std::vector<uint8_t> negative = section(4);
    negative[7] = 0x80;
    for (const auto& bytes : {past, negative}) {
        SaveReader r(bytes, SaveVersion(24, 10));
        Sample s;
        EXPECT_THROW(r.section(s), FormatError);
    }
    // Outside a section the data must hold every field.
    const std::vector<uint8_t> three = {1, 2, 3};
    SaveReader r(three, SaveVersion(24, 10));
    int32_t v = 0;
    EXPECT_THROW(r(v), FormatError);
    std::vector<int32_t> list;
    SaveReader counted(three, SaveVersion(24, 10));
    EXPECT_THROW(counted.list(list, 1000, "list"), FormatError);
}

TEST(SaveWalk, AListEndsAtTheFirstRecordThatDoesNotRead) {
    std::vector<uint8_t> bytes = section(kSampleBytes);
    const std::vector<uint8_t> second = section(2);
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), {'N', 'O', 'P', 'E', 0, 0, 0, 0});
    SaveReader r(bytes, SaveVersion(24, 10));
    std::vector<Sample> list;
    EXPECT_FALSE(r.records(list, 3, 8, "TEST"));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_NE(r.missingSection().find("no \"TEST\" section at offset 33 (there: \"NOPE\")"),
              std::string::npos)
        << r.missingSection();

    // Writing, a list must have the length its count says.
    SaveWriter w(SaveVersion(24, 10));
    EXPECT_THROW(w.records(list, 3, 8, "TEST"), std::logic_error);
}

TEST(SaveWalk, AnAreaRunsToTheEarliestOfItsTags) {
    const std::string text = "abcDATExyzPLGI";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<uint8_t> area;
    SaveReader r(bytes, SaveVersion(24, 10));
    r.area(area, {"PLGI", "DATE", "CNSL"});
    EXPECT_EQ(std::string(area.begin(), area.end()), "abc");
    EXPECT_TRUE(r.nextTagIs("DATE"));
    SaveReader none(bytes, SaveVersion(24, 10));
    none.area(area, {"CNSL"});
    EXPECT_TRUE(area.empty());
    EXPECT_EQ(none.offset(), 0u);
}

// A save's version and a scenario's are not to be compared: nothing converts one into the other.
static_assert(!std::equality_comparable_with<SaveVersion, FormatVersion>);
static_assert(!std::totally_ordered_with<SaveVersion, FormatVersion>);

TEST(SaveVersion, OrdersByMajorThenMinor) {
    EXPECT_LT(SaveVersion(18, 5), kSavePasswordBlock);
    EXPECT_GE(SaveVersion(18, 6), kSavePasswordBlock);
    EXPECT_GE(SaveVersion(19, 0), kSavePasswordBlock);
    EXPECT_LT(SaveVersion(17, 99), kSavePTW);
    EXPECT_EQ(SaveVersion(24, 10).text(), "24.10");
    EXPECT_TRUE(saveHasHeaderExtra(SaveVersion(24, 10)));
    EXPECT_FALSE(saveHasHeaderExtra(SaveVersion(18, 6)));
    EXPECT_FALSE(saveHasHeaderExtra(SaveVersion(17, 9)));
    EXPECT_TRUE(saveMapBeforePlayers(SaveVersion(24, 10)));
    EXPECT_FALSE(saveMapBeforePlayers(SaveVersion(24, 9)));
    EXPECT_FALSE(saveHasMinorField(16));
    EXPECT_TRUE(saveHasMinorField(17));
}

}  // namespace
}  // namespace vorn

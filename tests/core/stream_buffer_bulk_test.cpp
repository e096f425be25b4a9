// Whole records taken in place, and the spare room that appending writes grow into.
#include <gtest/gtest.h>

#include "core/binary_file.h"
#include "core/stream_buffer.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

TEST(StreamBufferBulk, TakeBytesHonoursEveryOpenLimitAndTheEndOfTheData) {
    StreamBuffer s;
    s.setBufferString("0123456789");
    // The outer limit allows 8 bytes from offset 0. After one byte is read, the inner limit allows
    // 5 bytes from offset 1.
    s.Mark();
    s.setMaxLength(8);
    s.getByte();
    s.Mark();
    s.setMaxLength(5);
    // A take larger than the open limit, or a negative count, returns nullptr and leaves both the
    // cursor and the limit unchanged.
    EXPECT_EQ(s.takeBytes(6), nullptr);
    EXPECT_EQ(s.takeBytes(-1), nullptr);
    EXPECT_EQ(s.Tell(), 1);
    EXPECT_EQ(s.MaxLength(), 5);
    // The pointer shows the buffer's own bytes 1-4. The take moves the cursor and charges every
    // open limit, as a read would.
    const uint8_t* p = s.takeBytes(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, p + 4), "1234");
    EXPECT_EQ(s.Tell(), 5);
    EXPECT_EQ(s.MaxLength(), 1);
    // Popping the inner mark shows the outer limit: 7 bytes were left after the first byte, and 4
    // were taken, leaving 3.
    s.unMark();
    EXPECT_EQ(s.MaxLength(), 3);  // the outer limit lost the taken bytes too
    // rewind goes back to the outer mark's offset 0, and with no mark left open, MaxLength is -1.
    s.rewind();
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.MaxLength(), -1);
    // From offset 6, only 4 bytes of data remain, so a take of 5 fails without any limit being
    // open.
    s.takeBytes(6);
    EXPECT_EQ(s.takeBytes(5), nullptr);  // 4 left in the data
    EXPECT_NE(s.takeBytes(4), nullptr);
    EXPECT_TRUE(s.EOS());
}

TEST(StreamBufferBulk, TakeBytesInFileModeRefillsTheWindowAndLaterReadsFollowOn) {
    test::TempDir dir;
    std::vector<uint8_t> bytes;
    // The i*13+5 pattern gives neighbouring bytes different values, so a misplaced window would
    // show.
    for (int i = 0; i < 150000; ++i) bytes.push_back(uint8_t(i * 13 + 5));
    test::writeFileBytes(dir / "f.bin", bytes);
    BinaryFile f(dir / "f.bin", BinaryFile::Mode::Read);
    StreamBuffer s;
    s.attachFile(&f);
    int64_t at = 0;
    // Each take is followed by a getByte, which must return the byte just after the taken span.
    // The 70000-byte take is larger than any before it.
    for (int64_t n : {int64_t(65000), int64_t(1000), int64_t(70000), int64_t(1)}) {
        const uint8_t* p = s.takeBytes(n);
        ASSERT_NE(p, nullptr) << "at " << at;
        EXPECT_TRUE(std::equal(p, p + n, bytes.begin() + at)) << "at " << at;
        at += n;
        EXPECT_EQ(s.getByte(), bytes[size_t(at)]);
        ++at;
    }
    // After the loop, the cursor is at 136004, with 13996 bytes left. Asking for 13997 fails and
    // leaves the cursor where it was.
    EXPECT_EQ(s.takeBytes(150000 - at + 1), nullptr);
    EXPECT_EQ(s.Tell(), at);
}

TEST(StreamBufferBulk, TheBufferShowsExactlyTheBytesWrittenWhileWritingGoesOn) {
    StreamBuffer s;
    // 5000 four-byte values give 20000 bytes.
    for (int32_t i = 0; i < 5000; ++i) s.putLong(i);
    EXPECT_EQ(s.Length(), 20000);
    EXPECT_EQ(s.data().size(), 20000u);
    s.putInt(-1);  // after the buffer was looked at
    s.putByte(7);
    // patchLong overwrites bytes 4-7, the second value, without moving the cursor or adding bytes.
    // copy[4] holds the low byte of the little-endian value.
    s.patchLong(4, 0x01020304);
    EXPECT_EQ(s.getBufferString().size(), 20003u);
    std::vector<uint8_t> copy;
    s.getBuffer(copy);
    EXPECT_EQ(copy.size(), 20003u);
    EXPECT_EQ(copy[4], 4);
    EXPECT_EQ(copy[20002], 7);

    // reset moves the cursor back to 0 and keeps the data.
    s.reset();
    s.getLong();
    EXPECT_EQ(s.getLong(), 0x01020304);
    for (int32_t i = 2; i < 5000; ++i) ASSERT_EQ(s.getLong(), i);
    EXPECT_EQ(s.getInt(), -1);
    EXPECT_EQ(s.getByte(), 7);
    EXPECT_TRUE(s.EOS());

    s.reset();
    s.getLong();
    // truncate drops every byte after the cursor, here offset 4, so the next write lands at the
    // new end.
    s.truncate();
    s.putByte(9);
    EXPECT_EQ(s.data(), (std::vector<uint8_t>{0, 0, 0, 0, 9}));
    // takeBuffer hands over the bytes and leaves the stream empty, and the next write starts a new
    // buffer at offset 0.
    std::vector<uint8_t> taken = s.takeBuffer();
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_EQ(s.Length(), 0);
    s.putByte(1);
    EXPECT_EQ(s.data(), (std::vector<uint8_t>{1}));
}

}  // namespace
}  // namespace vorn

/*
 * Tests StreamBuffer's little-endian encoding of 32-bit, 16-bit, byte and float values, and writes
 * that overwrite inside the data and extend it past the end. Mark pushes a limit and setMaxLength
 * sets its byte count. Every read shrinks all open limits, unMark pops one, and rewind returns to
 * the mark's offset and gives the bytes back to the outer limits. Line reading, marker search,
 * reading the rest of a limit, and a file-backed mode that must read like memory are covered as
 * well.
 */
#include "core/stream_buffer.h"

#include <gtest/gtest.h>

#include "core/binary_file.h"
#include "core/byte_string.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

// Copies the stream's current bytes for comparison.
std::vector<uint8_t> bytesOf(StreamBuffer& s) { return s.data(); }

TEST(StreamBuffer, EncodesLittleEndianTwosComplement) {
    StreamBuffer s;
    // -2 as four bytes is FE FF FF FF and as two bytes is FE FF. 1.0f is the IEEE single 00 00 80
    // 3F. The whole run comes to 15 bytes.
    s.putLong(-2);
    s.putInt(-2);
    s.putByte(0xAB);
    s.putSingle(1.0f);
    s.putLong(0x12345678);
    EXPECT_EQ(bytesOf(s), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xAB, 0x00, 0x00, 0x80, 0x3F,
                                               0x78, 0x56, 0x34, 0x12}));
    s.reset();
    EXPECT_EQ(s.getLong(), -2);
    EXPECT_EQ(s.getInt(), -2);
    EXPECT_EQ(s.getByte(), 0xAB);
    EXPECT_EQ(s.getSingle(), 1.0f);
    EXPECT_EQ(s.getLong(), 0x12345678);
    EXPECT_TRUE(s.EOS());
}

TEST(StreamBuffer, WritingInsideOverwritesAndPastEndExtends) {
    StreamBuffer s;
    s.putLong(1);
    s.putLong(2);
    s.reset();
    // After reset, the 2-byte write replaces only the low half of the first value. The length
    // stays 8, and byte 4 still holds the 2.
    s.putInt(-1);
    EXPECT_EQ(s.Length(), 8);
    EXPECT_EQ(bytesOf(s)[0], 0xFF);
    EXPECT_EQ(bytesOf(s)[4], 2);
    s.reset();
    s.getLong();
    s.getLong();
    // Once the cursor is at the end, a write adds a byte.
    s.putByte(9);
    EXPECT_EQ(s.Length(), 9);
}

TEST(StreamBuffer, FixedReadBeyondLimitYieldsDefaultAndDoesNotMove) {
    StreamBuffer s;
    s.setBuffer(std::vector<uint8_t>(8, 1));
    s.Mark();
    s.setMaxLength(3);
    // 4 bytes do not fit a limit of 3, so the given default comes back and neither the cursor nor
    // the limit moves.
    EXPECT_EQ(s.getLong(77), 77);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.MaxLength(), 3);
    // The bytes 01 01 read as 0x0101, leaving 1 byte of the limit.
    EXPECT_EQ(s.getInt(), 0x0101);
    EXPECT_EQ(s.MaxLength(), 1);
}

TEST(StreamBuffer, NestedLimitsShrinkTogetherAndRewindRestoresThem) {
    StreamBuffer s;
    s.setBuffer(std::vector<uint8_t>(200, 0));
    s.getLong();
    s.Mark();
    s.setMaxLength(100);
    // At offset 6, 98 bytes of the outer limit remain when the inner one opens.
    s.getInt();
    s.Mark();
    s.setMaxLength(10);
    s.getLong();
    // The 4-byte read leaves 6 of the inner limit and 94 of the outer.
    EXPECT_EQ(s.MaxLength(), 6);
    s.unMark();
    EXPECT_EQ(s.MaxLength(), 94);
    s.Mark();
    s.setMaxLength(10);
    int64_t at = s.Tell();
    s.getLong();
    // rewind goes back to offset 10 and returns the 4 bytes to the outer limit, restoring 94.
    s.rewind();
    EXPECT_EQ(s.Tell(), at);
    EXPECT_EQ(s.MaxLength(), 94);
}

TEST(StreamBuffer, MaxLengthIsClampedByTheEnclosingLimit) {
    StreamBuffer s;
    s.setBuffer(std::vector<uint8_t>(1000, 0));
    s.Mark();
    s.setMaxLength(100);
    s.Mark();
    // An inner limit is clamped to what the outer one allows: 500 becomes 100, and -1 also gives
    // 100 instead of no limit. A smaller value such as 20 is taken as given.
    s.setMaxLength(500);
    EXPECT_EQ(s.MaxLength(), 100);
    s.setMaxLength(-1);
    EXPECT_EQ(s.MaxLength(), 100);
    s.setMaxLength(20);
    EXPECT_EQ(s.MaxLength(), 20);
}

TEST(StreamBuffer, VariableReadsAreShortenedToTheLimit) {
    StreamBuffer s;
    s.setBufferString("abcdefgh");
    std::vector<uint8_t> arr = {7, 7};
    // A count of 0 leaves the array untouched. A count of -1 fills the array's current size, 2
    // bytes here.
    s.getByteArray(arr, 0);
    EXPECT_EQ(arr, (std::vector<uint8_t>{7, 7}));
    s.getByteArray(arr, -1);
    EXPECT_EQ(arr, (std::vector<uint8_t>{'a', 'b'}));
    s.Mark();
    s.setMaxLength(3);
    int64_t n = 10;
    // The count is in and out: 10 is asked for, the limit of 3 cuts the read, and n reports 3. EOS
    // is true at the end of the limit even though data remains.
    EXPECT_EQ(s.getString(n), "cde");
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(s.EOS());
}

TEST(StreamBuffer, ReadingPastTheEndOfTheDataIsAFaultWithItsOffset) {
    StreamBuffer s;
    s.setBufferString("abc");
    s.getByte();
    try {
        // 4 bytes are needed and 2 remain. The fault reports offset 1, where the failed read
        // began.
        s.getLong();
        FAIL() << "no fault";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.where().offset, 1);
    }
}

TEST(StreamBuffer, ReadLineSplitsOnCrLfAndLfWithAndWithoutIndex) {
    // Both paths must split "\r\n" and "\n" alike and return a last line that has no newline.
    for (bool track : {false, true}) {
        StreamBuffer s;
        s.setTrackLines(track);
        s.setBufferString("ab\r\ncd\nlast");
        EXPECT_EQ(s.ReadLine(), "ab");
        EXPECT_EQ(s.ReadLine(), "cd");
        EXPECT_EQ(s.ReadLine(), "last");
        EXPECT_TRUE(s.EOS());
        if (track) {
            s.setBufferString("x\ny\n");
            EXPECT_EQ(s.lineCount(), -1);  // setBufferString builds no index
        }
    }
}

TEST(StreamBuffer, LocateFindsTheEarliestMarkerAcrossWindowsAndKeepsTheCursor) {
    StreamBuffer s;
    std::string data(70000, 'x');
    data.replace(65534, 4, "TILE");  // spans the first read window
    data.replace(69000, 4, "CONT");
    s.setBufferString(data);
    s.getByte();
    // The earliest marker is found whatever order the markers are given in. The offset counts from
    // the cursor, so TILE at 65534 with the cursor at 1 gives 65533. The cursor itself stays put.
    EXPECT_EQ(s.Locate({"CONT", "TILE"}), 65533);
    EXPECT_EQ(s.Tell(), 1);
    EXPECT_EQ(s.Locate({"NONE"}), -1);
}

TEST(StreamBuffer, RemainingBytesAreKeptOrSkipped) {
    StreamBuffer s;
    s.setBufferString("0123456789");
    s.Mark();
    s.setMaxLength(4);
    s.getByte();
    // getRemaining returns the rest of the open limit as a ByteString and closes that mark, so
    // markDepth becomes -1.
    auto rest = s.getRemaining();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->StringValue(), "123");
    EXPECT_EQ(s.markDepth(), -1);
    s.Mark();
    s.setMaxLength(3);
    // ignoreRemaining skips to the end of the limit, from offset 4 to 4 + 3 = 7.
    s.ignoreRemaining();
    EXPECT_EQ(s.Tell(), 7);
}

TEST(StreamBuffer, FileModeReadsLikeMemoryMode) {
    test::TempDir dir;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(uint8_t(i * 7));
    test::writeFileBytes(dir / "f.bin", bytes);
    BinaryFile f(dir / "f.bin", BinaryFile::Mode::Read);
    StreamBuffer s;
    s.attachFile(&f);
    EXPECT_EQ(s.Length(), 200000);
    StreamBuffer m;
    m.setBuffer(bytes);
    while (!m.EOS()) {
        s.Mark();
        EXPECT_EQ(s.getLong(), m.getLong());
        // Every 4096 bytes, the file stream goes back to its mark and reads the value again, so
        // reading back inside its window is compared against memory too.
        if (m.Tell() % 4096 == 0) {
            s.rewind();
            s.getLong();
        } else {
            s.unMark();
        }
    }
    EXPECT_TRUE(s.EOS());
}

}  // namespace
}  // namespace vorn

/*
 * Tests ByteString, a string field of a fixed byte size, or of variable size when the size is -1,
 * as it is read from and written to a StreamBuffer. They also cover how BitArray packs bits, how
 * UnkownLengthArea reads up to a marker, and the Windows-1252 conversion in ansi.h. The logical
 * text of a ByteString runs to its first NUL. A fixed field keeps the bytes after that NUL and
 * writes them back out, while a variable field is sized to its text plus one NUL.
 */
#include "core/byte_string.h"

#include <gtest/gtest.h>

#include "core/ansi.h"
#include "core/format_error.h"
#include "core/stream_buffer.h"

namespace vorn {
namespace {

TEST(ByteString, FixedStringKeepsTheBytesAfterItsTerminator) {
    // raw is 3 text bytes, a NUL and 28 'Z', 32 bytes in all, so the 32-byte field uses up the
    // whole buffer.
    std::string raw = std::string("abc") + '\0' + std::string(28, 'Z');
    StreamBuffer in;
    in.setBufferString(raw);
    ByteString s(32);
    s.deserialize(in);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.StringValue(), "abc");

    // Only the new text and one terminator are written over the old bytes: "xy" takes positions
    // 0-1, a NUL replaces 'c' at 2, the old NUL stays at 3, and the 28 'Z' after it are written
    // back unchanged.
    s.setStringValue("xy");
    EXPECT_EQ(s.Length(), 2);
    StreamBuffer out;
    s.serialize(out);
    std::string expect = std::string("xy") + '\0' + '\0' + std::string(28, 'Z');
    EXPECT_EQ(out.getBufferString(), expect);
}

TEST(ByteString, EmptyFixedStringTakesNoBytes) {
    // A block whose length leaves no room for its data holds a string of size 0.
    for (bool binary : {false, true}) {
        StreamBuffer in;
        in.setBufferString("VER#");
        // With size 0, neither text nor binary mode reads anything, so the cursor stays at 0
        // although "VER#" is there, and nothing is written.
        ByteString s(0);
        s.setBinary(binary);
        s.deserialize(in);
        EXPECT_EQ(in.Tell(), 0);
        EXPECT_EQ(s.Length(), 0);
        StreamBuffer out;
        s.serialize(out);
        EXPECT_EQ(out.Length(), 0);
    }
}

TEST(ByteString, OverlongTextIsCutWithoutTerminator) {
    ByteString s(32);
    // With 40 characters in a 32-byte field, Length stops at 32 and no byte is left for a NUL, so
    // all 32 written bytes are 'q'.
    s.setStringValue(std::string(40, 'q'));
    EXPECT_EQ(s.Length(), 32);
    StreamBuffer out;
    s.serialize(out);
    EXPECT_EQ(out.getBufferString(), std::string(32, 'q'));
}

TEST(ByteString, VariableStringIsFittedToItsText) {
    StreamBuffer in;
    in.setBufferString(std::string("hello") + '\0' + "rest");
    ByteString s;
    // With size -1, deserialize reads through the first NUL: Size is 6 (5 letters and the NUL),
    // Length is 5, and "rest" is left unread at offset 6.
    s.setSize(-1);
    s.deserialize(in);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(in.Tell(), 6);
    // The written form is fitted to the new text, 4 letters and a NUL, and not to the 6 bytes that
    // were read.
    s.setStringValue("four");
    StreamBuffer out;
    s.serialize(out);
    EXPECT_EQ(out.getBufferString(), std::string("four") + '\0');
}

TEST(ByteString, OnlyFixedStringsCanBeBinary) {
    ByteString s;
    s.setSize(-1);
    // The refusal is a VornError, and its number, source and message are all checked.
    try {
        s.setBinary(true);
        FAIL();
    } catch (const VornError& e) {
        EXPECT_EQ(e.number(), 0x80040001);
        EXPECT_EQ(e.source(), "ByteString");
        EXPECT_STREQ(e.what(), "Only Fixed length Strings can be Binary");
    }
    ByteString b(4);
    // A binary fixed field counts all of its bytes in Length, not just those up to a NUL.
    b.setBinary(true);
    EXPECT_EQ(b.Length(), 4);
    // A binary field cannot be turned into a variable one.
    EXPECT_THROW(b.setSize(-1), VornError);
    EXPECT_TRUE(b.Variable());
}

TEST(ByteString, PartsAndCharsFollowTheLogicalLength) {
    ByteString s(10);
    s.setStringValue("abcdef");
    // Offsets start at 0. MidPart without a count runs to the logical end ("ef"), and a start past
    // the 6 letters gives "", even though the field is 10 bytes.
    EXPECT_EQ(s.MidPart(2, 2), "cd");
    EXPECT_EQ(s.MidPart(4), "ef");
    EXPECT_EQ(s.MidPart(9), "");
    EXPECT_EQ(s.RightPart(2), "ef");
    // With a count of -1, both given bytes are written at 1 and 2, so the NUL at 2 cuts the text
    // to "aX" while "def" stays in bytes 3-5.
    s.setMidPart(1, -1, std::string("X") + '\0');
    EXPECT_EQ(s.StringValue(), "aX");
    s.setChar(2, 'c');  // the old terminator goes: the text runs to the next NUL
    EXPECT_EQ(s.StringValue(), "aXcdef");
    // A NUL written at index 1 ends the text there.
    s.setChar(1, 0);
    EXPECT_EQ(s.Length(), 1);
}

TEST(BitArray, BitsArePackedLowBitFirst) {
    // 9 bits round up to 2 bytes, and bit 8 is the low bit of the second byte, so bits 0 and 8
    // give {1, 1}.
    BitArray b;
    b.setSize(9);
    EXPECT_EQ(b.Length(), 2);
    b.setBit(8, true);
    b.setBit(0, true);
    EXPECT_EQ(b.bytes(), (std::vector<uint8_t>{1, 1}));
    EXPECT_TRUE(b.isBitSet(8));
    EXPECT_FALSE(b.isBitSet(7));
    StreamBuffer out;
    b.serialize(out);
    EXPECT_EQ(out.Length(), 2);
}

TEST(UnkownLengthArea, RunsUpToTheMarker) {
    StreamBuffer s;
    s.setBufferString("xyzTAGrest");
    UnkownLengthArea a;
    // read stops before the marker and leaves the cursor on it (offset 3).
    a.read(s, "TAG");
    EXPECT_EQ(a.StringValue(), "xyz");
    EXPECT_EQ(s.Tell(), 3);
    // The cursor is already on the marker, so this read finds it at once: the area is empty and
    // the cursor does not move.
    a.read(s, "TAG");
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(s.Tell(), 3);
}

TEST(Ansi, Windows1252RoundTripsEveryByte) {
    std::string all;
    // Every byte value except NUL must come back from the round trip through UTF-8.
    for (int i = 1; i < 256; ++i) all += char(i);
    EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all)), all);
    EXPECT_EQ(ansiToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(ansiToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(utf8ToAnsi("\xE4\xB8\xAD"), "?");  // not in the code page
}

}  // namespace
}  // namespace vorn

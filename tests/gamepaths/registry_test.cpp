// Wine's registry files and Qt's INI files, read without Qt.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "gamepaths/qt_ini.h"
#include "gamepaths/wine_registry.h"
#include "tests/support/testdata.h"

namespace vorn::gamepaths {
namespace {

// Each case pairs a quoted string body as Wine writes it with the UTF-8 text unescapeRegString
// must return. \x reads up to four hex digits as one UTF-16 unit, so a fifth digit stays literal.
// Two such units that form a surrogate pair join into one character.
TEST(WineRegistry, StringEscapes) {
    struct Case {
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {R"(C:\\Games\\Civ3)", "C:\\Games\\Civ3"},
        {R"(say \"hi\")", "say \"hi\""},
        {R"(a\tb\nc\rd)", "a\tb\nc\rd"},
        {R"(caf\x00e9)", "caf\xC3\xA9"},        // four hex digits: one UTF-16 unit
        {R"(\xe9t\xe9)", "\xC3\xA9t\xC3\xA9"},  // fewer digits when no hex digit follows
        {R"(\x20ac1)",
         "\xE2\x82\xAC"
         "1"},                                    // at most four digits
        {R"(\xd83d\xde00)", "\xF0\x9F\x98\x80"},  // a surrogate pair becomes one character
        {R"(\101\102)", "AB"},                    // octal
        {"Stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F"
         "e"},  // UTF-8 in the file
        {R"(\[x\])", "[x]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescapeRegString(c.body), std::string(c.text, std::strlen(c.text))) << c.body;
    // \101 is octal for 'A' and \0 puts a NUL in the middle; a size of 3 shows the NUL is kept
    // rather than ending the text.
    EXPECT_EQ(unescapeRegString(R"(\101\0B)").size(), 3u);
}

// One file holds each value form the parser must read: the default value @, plain strings, str(2)
// and str(7) typed strings, dword, a hex list continued on the next line by a trailing backslash,
// hex(1) bytes read as UTF-16, and a hex list with a bad byte.
TEST(WineRegistry, ValueTypesKeysAndFilter) {
    const std::string text = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win32

[Software\\Vendor\\Tool \[beta\]] 1700000000
#time=1d9
@="default"
"Str"="C:\\Program Files\\Tool"
"Expand"=str(2):"%SystemRoot%\\x"
"Multi"=str(7):"one\0two\0"
"Dword"=dword:0000002a
"Bin"=hex:01,02,ff,\
  10,20
"Utf16"=hex(1):41,00,42,00,00,00
"Broken"=hex:zz,01

[Software\\Other] 1700000000
"Str"="not wanted"
)";
    RegFile all = RegFile::parse(text);
    EXPECT_EQ(all.arch(), "win32");
    // Key lookup ignores case and takes the key with its brackets unescaped and single
    // backslashes.
    ASSERT_TRUE(all.hasKey("software\\vendor\\TOOL [beta]"));
    // A '/' works as a key separator too.
    EXPECT_TRUE(all.hasKey("Software/Other"));
    const std::string key = "Software\\Vendor\\Tool [beta]";
    EXPECT_EQ(all.value(key, "")->text(), "default");
    EXPECT_EQ(all.value(key, "STR")->text(), "C:\\Program Files\\Tool");
    EXPECT_EQ(all.value(key, "Expand")->type, 2u);
    EXPECT_EQ(all.value(key, "Expand")->text(), "%SystemRoot%\\x");
    EXPECT_EQ(all.value(key, "Multi")->text(), "one");  // text is cut at the first NUL
    // dword:0000002a is 42, stored as four little-endian bytes.
    EXPECT_EQ(all.value(key, "Dword")->data, (std::vector<uint8_t>{42, 0, 0, 0}));
    EXPECT_EQ(all.value(key, "Bin")->data, (std::vector<uint8_t>{1, 2, 0xff, 0x10, 0x20}));
    EXPECT_EQ(all.value(key, "Utf16")->text(), "AB");
    // The bad byte drops the whole value; the bytes read before it are not kept.
    EXPECT_EQ(all.value(key, "Broken"), nullptr);

    // The filter spells keys in the file's escaped form with doubled backslashes, in any case, and
    // keys it does not name are left out.
    RegFile some = RegFile::parse(text, {"SOFTWARE\\\\Vendor\\\\Tool [beta]"});
    EXPECT_TRUE(some.hasKey(key));
    EXPECT_FALSE(some.hasKey("Software\\Other"));
}

TEST(WineRegistry, DamagedFilesReadWhatTheyCan) {
    test::TempDir dir;
    // A very long line without an end, binary noise and unterminated quotes.
    {
        std::ofstream out(dir / "system.reg", std::ios::binary);
        out << "[Software\\\\A] 1\n\"Ok\"=\"yes\"\n\"Open=\"no end\n[Software\\\\B\n";
        // 3 << 20 gives 3 MiB of 'x' with no line end, and every 97th byte is set to a value from
        // 0x80 to 0xFF.
        std::string noise(3 << 20, 'x');
        for (size_t i = 0; i < noise.size(); i += 97) noise[i] = char((i & 0x7f) | 0x80);
        out << noise;
    }
    RegFile f = RegFile::load(dir / "system.reg");
    ASSERT_NE(f.value("Software\\A", "Ok"), nullptr);
    EXPECT_EQ(f.value("Software\\A", "Ok")->text(), "yes");
    // The header of B has no closing bracket, so it names no key.
    EXPECT_FALSE(f.hasKey("Software\\B"));
    // A missing file loads as an empty RegFile instead of throwing.
    EXPECT_FALSE(RegFile::load(dir / "missing.reg").hasKey("Software\\A"));
}

// Qt quotes values that need it and escapes inside them, doubles a leading '@' and percent-encodes
// keys. [General] keys are read by bare name, while keys of other sections take a "Section/"
// prefix.
TEST(QtIni, ValuesAsQtWritesThem) {
    const std::string text =
        "[General]\n"
        "Civ3Path=\"/home/\xC3\xA4 x/C,iv;3\\\\a\\\"b\\tc/\"\n"
        "Plain=/games/civ3/\n"
        "Lead=\" lead\"\n"
        "At=@@foo\n"
        "Hex=\\x41\\x20ac\n"
        "List=a, b\n"
        "weird%20key%3D=1\n"
        "\n[Sub]\nKey=2\n";
    QtIniFile f = QtIniFile::parse(text);
    EXPECT_EQ(f.value("Civ3Path"), "/home/\xC3\xA4 x/C,iv;3\\a\"b\tc/");
    EXPECT_EQ(f.value("Plain"), "/games/civ3/");
    EXPECT_EQ(f.value("Lead"), " lead");
    EXPECT_EQ(f.value("At"), "@foo");
    EXPECT_EQ(f.value("Hex"), "A\xE2\x82\xAC");
    EXPECT_EQ(f.value("List"), "a, b");
    EXPECT_EQ(f.value("weird key="), "1");
    EXPECT_EQ(f.value("Sub/Key"), "2");
    EXPECT_FALSE(f.value("Key"));
}

}  // namespace
}  // namespace vorn::gamepaths

/*
 * Tests the text helpers SubstituteArgs and Unescape, then LanguageTable through LangFixture,
 * which writes files into a temporary program folder and loads them. The file tests walk through
 * the format: the @VORN header, comments and escapes, and entry types. They also cover @VERSION,
 * @LOGLEVEL, @INCLUDE and @REQUIRE with their read-once, folder and size limits, plus two-level
 * nesting and @CONTINUE. The last tests check what lookups return when a section or entry is
 * missing, and how EnumLanguages picks language files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "app/lang/language.h"
#include "core/format_error.h"
#include "lang_fixture.h"

namespace vorn {
namespace {

using test::LangFixture;
using test::TempDir;
using test::writeFileBytes;
using ::testing::ElementsAre;

TEST(SubstituteArgs, PlaceholdersAndEscapes) {
    struct Case {
        const char* text;
        QStringList args;
        const char* expected;
    };
    // Arguments count from 1: $0, and any unknown character after $, come out as a backslash plus
    // that character. $$ gives $, $s gives a space, and a lone trailing $ stays. All digits after
    // $ form the number, so $10 takes the tenth argument. A number past the list, even one too
    // large for an int, gives %UNDEFINED_STRING%.
    const Case cases[] = {
        {"$1 of $2", {"a", "b"}, "a of b"},
        {"$3", {"a", "b"}, "%UNDEFINED_STRING%"},
        {"100$$", {}, "100$"},
        {"a$sb", {}, "a b"},
        {"$x", {}, "\\x"},
        {"$0", {"a"}, "\\0"},
        {"cost: 5$", {}, "cost: 5$"},
        {"$10/$1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten/1"},
        {"$99999999999999999999", {"a"}, "%UNDEFINED_STRING%"},
        {"$1$2", {"x", "y"}, "xy"},
    };
    for (const Case& c : cases) EXPECT_EQ(SubstituteArgs(c.text, c.args), c.expected) << c.text;
}

TEST(SubstituteArgs, ArgumentTextIsNotScannedAgain) {
    // A file name or tag may hold "$": it must come out as it went in, and never feed itself.
    EXPECT_EQ(SubstituteArgs("open $1 now", {"C$1\\$$x"}), "open C$1\\$$x now");
    // The $2 inside the first argument is not replaced by the second argument.
    EXPECT_EQ(SubstituteArgs("$1 $2", {"$2", "b"}), "$2 b");
}

TEST(Unescape, Escapes) {
    // A backslash before a leading ; or @ stops the line from being taken as a comment or
    // directive.
    EXPECT_EQ(Unescape("\\;x"), ";x");
    EXPECT_EQ(Unescape("\\@begin"), "@begin");
    EXPECT_EQ(Unescape("a\\r\\nb"), "a\r\nb");
    EXPECT_EQ(Unescape("a\\\\n"), "a\\n");
    // Unknown escapes and a trailing backslash stay as written, so file paths survive.
    EXPECT_EQ(Unescape("Art\\Units\\q"), "Art\\Units\\q");
    EXPECT_EQ(Unescape("  end\\"), "end\\");
    EXPECT_EQ(Unescape("\\n x \\n"), "x");  // trimmed after the escapes are resolved
}

TEST_F(LangFixture, BlankLinesKeepNumberingExceptInOverrideSections) {
    load("t.txt",
         "@VORN\n@BEGIN TEXTS\nfirst\n\nthird\n@END TEXTS\n"
         "@BEGIN MAINOVERRIDE\nExit\n\nAbout\n@END MAINOVERRIDE\n");
    // Section names match in any case.
    const int texts = table.FindSection("texts");
    ASSERT_GE(texts, 0);
    // In TEXTS the blank middle line counts, giving 3 entries with an empty one at index 1.
    // MAINOVERRIDE drops it, so About is entry 1 of 2.
    EXPECT_EQ(table.GetEntryCount(texts), 3);
    EXPECT_EQ(table.GetString(texts, 1), "");
    EXPECT_EQ(table.GetString(texts, 2), "third");
    const int main = table.FindSection("MainOverride");
    EXPECT_EQ(table.GetEntryCount(main), 2);
    EXPECT_EQ(table.GetString(main, 1), "About");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LangFixture, LoadLogsFileAndFullPath) {
    load("t.txt", "@VORN\n");
    const std::string full = (dir / "t.txt").string();
    // Each load logs the name as given, then the resolved full path.
    EXPECT_THAT(diag.logLines(), ElementsAre("LANGUAGE: Loading t.txt", "LANGUAGE: Fullpath: " + full));
}

TEST_F(LangFixture, HeaderCommentsEscapesAndAnsi) {
    load("t.txt",
         "@BEGIN EARLY\nignored\n@END EARLY\n"
         "; a comment\n"
         "  @vorn 1.0 whatever  \n"
         "@begin TEXTS\n"
         "  \\;x  \n"
         "; skipped\n"
         "\\@y\n"
         "caf\xE9 \x80\n"
         "@end texts\n");
    EXPECT_EQ(table.FindSection("EARLY"), -1);  // directives before the header are ignored
    const int s = table.FindSection("TEXTS");
    // The comment line is skipped, surrounding spaces are trimmed, and the escaped lines keep
    // their ; and @.
    ASSERT_EQ(table.GetEntryCount(s), 3);
    EXPECT_EQ(table.GetString(s, 0), ";x");
    EXPECT_EQ(table.GetString(s, 1), "@y");
    // Bytes are read as Windows-1252, so 0xE9 becomes é and 0x80 the euro sign.
    EXPECT_EQ(table.GetString(s, 2), QString::fromUtf8("caf\u00e9 \u20ac"));
}

TEST_F(LangFixture, EntryTypes) {
    std::string flags = "@TYPE FLAG\n@BEGIN FLAGS\n";
    for (int i = 0; i < 34; ++i) flags += "flag" + std::to_string(i) + "\n";
    flags += "@END FLAGS\n";
    load("t.txt",
         "@VORN\n@TYPE KEY\n@BEGIN KEYS\nALL_UNITS =\nPRTO_Settler = Settler = unit\nnaval_UNITS\n@END "
         "KEYS\n" +
             flags +
             "@TYPE PEDIAMENUS\n@BEGIN MENUS\n"
             "@BEGIN PEDIAMENU\nNAME = Buildings\nKEY = BLDG\nGROUP = 1A\nCOLOUR = red\n@END PEDIAMENU\n"
             "@BEGIN PEDIAMENU\nTITLE=Units\nID=PRTO\nGROUP=&H80000000\n@END PEDIAMENU\n"
             "stray value\n@END MENUS\n");
    const int keys = table.FindSection("KEYS");
    EXPECT_EQ(table.section(keys).Type, EntryType::KeyEntry);
    // A key entry splits at the first =. An empty value, or a line with no =, is made from the
    // key: underscores become spaces and each word gets its first letter upper case and the rest
    // lower.
    EXPECT_EQ(table.GetKey(keys, 0), "ALL_UNITS");
    EXPECT_EQ(table.GetString(keys, 0), "All Units");
    EXPECT_EQ(table.GetKey(keys, 1), "PRTO_Settler");
    EXPECT_EQ(table.GetString(keys, 1), "Settler = unit");
    EXPECT_EQ(table.GetString(keys, 2), "Naval Units");
    const LanguageEntry keyEntry = table.GetEntry(keys, 1);
    EXPECT_EQ(keyEntry.key, "PRTO_Settler");
    EXPECT_EQ(keyEntry.number, -1);

    const int f = table.FindSection("FLAGS");
    EXPECT_EQ(table.GetEntryCount(f), 34);
    // Flag entry i is 1 << i. Entry 5 is 32, entry 31 is the sign bit (INT_MIN), and entries from
    // 32 on, past 32 bits, give -1.
    EXPECT_EQ(table.GetNumber(f, 0), 1);
    EXPECT_EQ(table.GetNumber(f, 5), 32);
    EXPECT_EQ(table.GetNumber(f, 30), 1 << 30);
    EXPECT_EQ(table.GetNumber(f, 31), INT_MIN);
    EXPECT_EQ(table.GetNumber(f, 32), -1);
    EXPECT_EQ(table.GetEntry(f, 3).number, -1);  // the triple carries numbers of menus only
    EXPECT_EQ(table.GetEntry(f, 3).key, "");

    const int m = table.FindSection("MENUS");
    ASSERT_EQ(table.GetEntryCount(m), 2);
    const LanguageEntry b = table.GetEntry(m, 0);
    // Each PEDIAMENU block makes one entry, with NAME or TITLE as the value and KEY or ID as the
    // key. GROUP is read as hex, either plain as 1A or with &H, and &H80000000 lands on INT_MIN.
    // The stray line outside a block is not an entry.
    EXPECT_EQ(b.value, "Buildings");
    EXPECT_EQ(b.key, "BLDG");
    EXPECT_EQ(b.number, 0x1A);
    EXPECT_EQ(table.GetEntry(m, 1).value, "Units");
    EXPECT_EQ(table.GetEntry(m, 1).number, INT_MIN);
    // Index 2 is past the two entries, so the number and key fall back to -1 and empty.
    EXPECT_EQ(table.GetNumber(m, 2), -1);
    EXPECT_EQ(table.GetKey(m, 2), "");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LangFixture, UnknownTypeAndTypeChangeInSection) {
    load("t.txt",
         "@VORN\n@TYPE NUMBERS\n@BEGIN A\none\n@TYPE FLAG\ntwo\n\n@END A\n@BEGIN B\nthree\n@END B\n");
    // An unknown type is logged with its line number and leaves the section as String.
    EXPECT_TRUE(diag.logged("LANGUAGE: Unknown Type: NUMBERS at line 2 of t.txt"));
    const int a = table.FindSection("A");
    EXPECT_EQ(table.section(a).Type, EntryType::String);
    // After the type change inside A, its later lines are ignored, so A keeps one entry; the FLAG
    // type holds from B on.
    EXPECT_EQ(table.GetEntryCount(a), 1);
    EXPECT_TRUE(diag.logged("LANGUAGE: WARN: Can't change type in mid section."));
    EXPECT_TRUE(diag.logged("LANGUAGE: Ignoring value of other type."));
    EXPECT_EQ(table.section(table.FindSection("B")).Type, EntryType::Flag);
}

TEST_F(LangFixture, VersionDirective) {
    load("old.txt", "@VORN\n@VERSION 2\n@BEGIN A\nstill read\n@END A\n");
    load("new.txt", "@VORN\n@VERSION 4\n");
    load("ok.txt", "@VORN\n@VERSION 3\n");
    // Version 2 warns yet the file is still read, version 4 gets its own message, and version 3 is
    // silent.
    EXPECT_THAT(
        messages(),
        ElementsAre("Version 1 and 2 is no longer supported. You should obtain an updated language file that "
                    "uses verion 3 type specifications.",
                    "Version 4 not supported!"));
    EXPECT_EQ(str("A", 0), "still read");
}

TEST_F(LangFixture, LogLevels) {
    write("inc.txt", "@VORN\n");
    load("t.txt",
         "@VORN\n@LOGLEVEL HIGH\n@ABOUTNOTICE [B]About[/B]\\r\\nus\n@BEGIN A\n@END A\n@LOGLEVEL loud\n"
         "@LOGLEVEL NONE\n@INCLUDE inc.txt\n@END NOTHING\n");
    const auto lines = diag.logLines();
    EXPECT_TRUE(diag.logged("LANGUAGE: Loglevel set to HIGH of t.txt"));
    EXPECT_TRUE(diag.logged("LANGUAGE: Aboutnotice set to [B]About[/B]\\r\\nus"));
    EXPECT_TRUE(diag.logged("LANGUAGE: Start of A"));
    // An unknown level falls back to NORMAL. NONE silences the rest of this file, so the include
    // is not logged.
    EXPECT_TRUE(diag.logged("LANGUAGE: Unknown loglevel: loud at line 6 of t.txtSetting loglevel to NORMAL"));
    EXPECT_TRUE(diag.logged("LANGUAGE: Logging disabled in (this is the last message)t.txt"));
    EXPECT_FALSE(diag.logged("LANGUAGE: Including inc.txt..."));
    // The notice is kept raw, with its escapes not resolved.
    EXPECT_EQ(table.AboutNotice(), "[B]About[/B]\\r\\nus");
    // The included file logs its own loading; the disabled level is the outer file's only.
    EXPECT_TRUE(diag.logged("LANGUAGE: Loading inc.txt"));
    EXPECT_EQ(lines.back(), "LANGUAGE: Fullpath: " + (dir / "inc.txt").string());
}

TEST_F(LangFixture, IncludesWithOverlapAndRequired) {
    write("base.txt",
          "@VORN\n@ABOUTNOTICE base notice\n@BEGIN SHARED\nfrom base\n@END SHARED\n@BEGIN ONLYBASE\nb\n@END "
          "ONLYBASE\n");
    write("patch.txt", "@VORN\n@BEGIN SHARED\nfrom patch\n@END SHARED\n");
    load("main.txt",
         "@VORN\n@ABOUTNOTICE main notice\n@BEGIN SHARED\nfrom main\n@END SHARED\n"
         "@INCLUDE OVERLAP base.txt\n@INCLUDE missing.txt\n");
    EXPECT_EQ(str("SHARED", 0), "from main");  // the overlapping include only adds what was not there
    EXPECT_EQ(str("ONLYBASE", 0), "b");
    // The main file's notice outlasts the one in the included file.
    EXPECT_EQ(table.AboutNotice(), "main notice");
    EXPECT_TRUE(diag.logged("LANGUAGE: Including base.txt with overlap..."));
    EXPECT_TRUE(diag.logged("LANGUAGE: Including missing.txt..."));
    // A missing plain include only logs; it does not throw.
    EXPECT_TRUE(diag.logged("LANGUAGE: " + (dir / "missing.txt").string() + " doesn't exist"));

    // Without overlap an include refills the section of the same name.
    load("second.txt", "@VORN\n@REQUIRE patch.txt\n");
    EXPECT_EQ(str("SHARED", 0), "from patch");
    // A plain @REQUIRE replaces SHARED's entries rather than adding to them.
    EXPECT_EQ(table.GetEntryCount(table.FindSection("SHARED")), 1);

    try {
        load("third.txt", "@VORN\n@REQUIRE OVERLAP gone.txt\n");
        FAIL() << "a missing required file must raise";
    } catch (const VornError& e) {
        // A missing file under @REQUIRE raises VornError carrying this number, source and text,
        // the same values the error report shows.
        EXPECT_EQ(e.number(), 0x80040003);
        EXPECT_EQ(e.source(), "LoadConstantFile");
        EXPECT_STREQ(e.what(), "Required file not found");
    }
    // Passing true as the third argument makes a missing file raise; by default it is skipped.
    EXPECT_THROW(table.LoadConstantFile("absent.txt", false, true), VornError);
    EXPECT_NO_THROW(table.LoadConstantFile("absent.txt"));
}

TEST_F(LangFixture, IncludeCycleEnds) {
    write("b.txt", "@VORN\n@INCLUDE A.TXT\n@BEGIN FROMB\nb\n@END FROMB\n");
    load("a.txt", "@VORN\n@INCLUDE b.txt\n@BEGIN FROMA\na\n@END FROMA\n");
    // b.txt includes A.TXT back. The cycle stops because a.txt has already been read in this load,
    // whatever the case of its name.
    EXPECT_EQ(str("FROMA", 0), "a");
    EXPECT_EQ(str("FROMB", 0), "b");
}

TEST_F(LangFixture, IncludeInsideAMenuEntryThatEmptiesItsSection) {
    // The included file reopens X and so empties it under the open menu entry: the entry is gone,
    // and the field lines after the include have nothing to fill.
    write("OTHER.TXT", "@VORN\n@BEGIN X\n@END X\n");
    load("MAIN.TXT",
         "@VORN\n@TYPE PEDIAMENUS\n@BEGIN X\n@BEGIN PEDIAMENU\nNAME=first\n@INCLUDE OTHER.TXT\nGROUP=ff\n"
         "NAME=second\nKEY=k\n@END PEDIAMENU\n@END X\n");
    const int x = table.FindSection("X");
    ASSERT_GE(x, 0);
    const LanguageSection& s = table.section(x);
    // All of X's lists are empty, not only its count.
    EXPECT_EQ(s.Count, 0);
    EXPECT_TRUE(s.Values.isEmpty());
    EXPECT_TRUE(s.Keys.isEmpty());
    EXPECT_TRUE(s.Numbers.empty());
    // The include ended the menu entry, so its end finds none open.
    EXPECT_TRUE(diag.logged(
        "LANGUAGE: WARN: Unhandled Ending of PEDIAMENU. This is either an error with the tool, or an end "
        "without corresponding begin"));
}

TEST_F(LangFixture, EachFileIsReadOncePerLoad) {
    // Five files, each including the next ten times: read once each, not 11111 times.
    for (int i = 0; i < 5; ++i) {
        std::string text = "@VORN\n";
        if (i < 4)
            for (int n = 0; n < 10; ++n) text += "@INCLUDE L" + std::to_string(i + 1) + ".TXT\n";
        text += "@BEGIN S" + std::to_string(i) + "\nx\n@END S" + std::to_string(i) + "\n";
        write("L" + std::to_string(i) + ".TXT", text);
    }
    table.LoadConstantFile("L0.TXT");
    int loads = 0, skipped = 0;
    for (const std::string& l : diag.logLines()) {
        loads += l.rfind("LANGUAGE: Loading ", 0) == 0;
        skipped += l.find(" has been read already; the include is skipped") != std::string::npos;
    }
    // Each include directive is met once (1 + 4 x 10 loads begun), and all but the first of each
    // file end at once.
    EXPECT_EQ(loads, 41);
    // 40 include directives, less the four first reads of L1 to L4, leave 36 skipped.
    EXPECT_EQ(skipped, 36);
    for (const char* name : {"S0", "S1", "S2", "S3", "S4"}) EXPECT_EQ(str(name, 0), "x") << name;
    EXPECT_TRUE(diag.logged("LANGUAGE: WARN: L1.TXT has been read already; the include is skipped"));

    // Another load reads them again.
    table.clear();
    // clear also forgets which files were read, so L3 and its include L4 are read again.
    table.LoadConstantFile("L3.TXT");
    EXPECT_EQ(str("S4", 0), "x");
}

TEST_F(LangFixture, IncludesStayInTheProgramFolder) {
    TempDir outside;
    const std::string section = "@VORN\n@BEGIN OUTSIDE\nsecret\n@END OUTSIDE\n";
    writeFileBytes(outside / "o.txt", std::vector<uint8_t>(section.begin(), section.end()));
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_symlink(outside / "o.txt", dir / "link.txt");
    const std::string relative = "../" + outside.path().filename().string() + "/o.txt";
    // An absolute path, a ../ path, one hidden behind sub/../, and a symlink inside the folder
    // that points out are each refused as an include and raise as a requirement.
    for (const std::string& include :
         {(outside / "o.txt").string(), relative, std::string("sub/../") + relative, std::string("link.txt")}) {
        SCOPED_TRACE(include);
        table.clear();
        diag.entries.clear();
        load("t.txt", "@VORN\n@INCLUDE " + include + "\n@BEGIN OWN\nmine\n@END OWN\n");
        EXPECT_EQ(table.FindSection("OUTSIDE"), -1);
        EXPECT_EQ(str("OWN", 0), "mine");
        EXPECT_TRUE(diag.logged("LANGUAGE: WARN: " + include + " is outside the program folder; the include is skipped"));
        EXPECT_THROW(load("r.txt", "@VORN\n@REQUIRE " + include + "\n"), VornError);
    }
    // The program's own choice of file may lie anywhere.
    table.LoadConstantFile(QString::fromStdString((outside / "o.txt").string()));
    EXPECT_EQ(str("OUTSIDE", 0), "secret");
}

TEST_F(LangFixture, OversizedFileIsNotRead) {
    std::string big = "@VORN\n@BEGIN BIG\nx\n@END BIG\n";
    // The ; padding forms a comment line at the end, so this file differs from the accepted one
    // only in its size.
    big.resize(size_t(LanguageTable::kMaxFileBytes) + 1, ';');
    writeFileBytes(dir / "big.txt", std::vector<uint8_t>(big.begin(), big.end()));
    load("t.txt", "@VORN\n@INCLUDE big.txt\n@BEGIN OWN\nmine\n@END OWN\n");
    EXPECT_EQ(table.FindSection("BIG"), -1);
    EXPECT_EQ(str("OWN", 0), "mine");
    EXPECT_TRUE(diag.logged("LANGUAGE: WARN: " + (dir / "big.txt").string() +
                            " is larger than a language file can be; it is not read"));
    // A required oversized file raises.
    EXPECT_THROW(table.LoadConstantFile("big.txt", false, true), VornError);

    big.resize(size_t(LanguageTable::kMaxFileBytes));
    writeFileBytes(dir / "big.txt", std::vector<uint8_t>(big.begin(), big.end()));
    table.LoadConstantFile("big.txt");
    EXPECT_EQ(str("BIG", 0), "x");
}

TEST_F(LangFixture, FileNamesMatchInAnyCaseAndWithBackslashes) {
    std::filesystem::create_directories(dir / "Sub");
    write("Sub/Extra.Txt", "@VORN\n@BEGIN EXTRA\nx\n@END EXTRA\n");
    load("t.txt", "@VORN\n@INCLUDE sub\\extra.txt\n");
    // The include is written with a backslash and in another case, yet it still finds
    // Sub/Extra.Txt.
    EXPECT_EQ(str("EXTRA", 0), "x");
}

TEST_F(LangFixture, NestingAndEndMessages) {
    load("t.txt",
         "@VORN\n@VERSION 3\n@BEGIN OUTER\ntitle\n@BEGIN INNER\ninner\n@BEGIN DEEP\ndropped\n@END "
         "DEEP\nafter\n"
         "@END INNER\n@END OUTER\n@END OUTER\n"
         "@BEGIN A\n@BEGIN B\n@END WRONG\n@END A\n@BEGIN TOP\n@END TOP\n");
    const int outer = table.FindSection("OUTER");
    const int inner = table.FindSubsection(outer, "inner");
    EXPECT_EQ(table.SectionPath(inner), "OUTER::INNER");
    // OUTER keeps its one line and INNER holds inner and after. DEEP, a third level, is dropped
    // along with its line.
    EXPECT_EQ(table.GetEntryCount(outer), 1);
    EXPECT_EQ(table.GetEntryCount(inner), 2);
    EXPECT_EQ(table.GetString(inner, 1), "after");
    EXPECT_EQ(table.FindSection("DEEP"), -1);
    EXPECT_TRUE(diag.logged(
        "LANGUAGE: WARN: Unhandled Ending of OUTER. This is either an error with the tool, or an end without "
        "corresponding begin"));
    // The third level gives the first message; @END WRONG inside B gives the other two.
    EXPECT_THAT(messages(), ElementsAre("Current layout only support two level trees.",
                                        "Expected: B found: WRONG", "Error: End WRONG in B"));
    // After the mismatch B is closed, "@END A" closes A, and TOP is a top-level section again.
    EXPECT_GE(table.FindSection("TOP"), 0);

    diag.entries.clear();
    load("v2.txt",
         "@VORN\n@VERSION 2\n@BEGIN X\n@BEGIN Y\n@BEGIN Z\n@END Z\n@CONTINUE W\n@END W\n@END Y\n@END X\n");
    // Under version 2, both the third-level @BEGIN Z and the @CONTINUE W report with the version
    // wording.
    EXPECT_THAT(messages(),
                ElementsAre("Version 1 and 2 is no longer supported. You should obtain an updated language "
                            "file that uses verion 3 type specifications.",
                            "Current version only support two level trees.",
                            "Current version only support two level trees."));
}

TEST_F(LangFixture, ForgottenSubsectionEndClosesBoth) {
    load("t.txt", "@VORN\n@BEGIN A\n@BEGIN B\n@END A\n@BEGIN C\nc\n@END C\n");
    // @END A while B is open closes both, giving two messages.
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(str("C", 0), "c");  // C is top level, not under A
}

TEST_F(LangFixture, ContinueAppendsToSection) {
    load("t.txt",
         "@VORN\n@BEGIN A\none\n@BEGIN SUB\ns1\n@END SUB\n@END A\n@BEGIN B\n@END B\n"
         "@CONTINUE a\ntwo\n@CONTINUE SUB\ns2\n@END SUB\n@END A\n");
    const int a = table.FindSection("A");
    EXPECT_EQ(table.GetEntryCount(a), 2);
    // @CONTINUE matches the name in any case and appends after entry one. Inside it, @CONTINUE SUB
    // appends to the subsection.
    EXPECT_EQ(table.GetString(a, 1), "two");
    EXPECT_EQ(table.GetEntryCount(table.FindSubsection(a, "SUB")), 2);
    EXPECT_TRUE(messages().empty());
}

TEST_F(LangFixture, PediaMenuOutsideSection) {
    load("t.txt", "@VORN\n@BEGIN PEDIAMENU\nNAME=x\n@END PEDIAMENU\n@END PEDIAMENU\n@BEGIN A\na\n@END A\n");
    // A PEDIAMENU outside any section raises popup 131 and adds no section; the extra @END adds no
    // message.
    ASSERT_NE(diag.findPopup(131), nullptr);
    EXPECT_EQ(table.sectionCount(), 1);
    EXPECT_EQ(str("A", 0), "a");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LangFixture, LookupFailureTexts) {
    load("t.txt", "@VORN\n@BEGIN THREE\na\nb\nc\n@END THREE\n");
    const int three = table.FindSection("three");
    // Missing entries and sections produce texts with the section name or number and the index,
    // unless the last argument asks for the given default. Section 99 is past the sections and
    // also takes the default.
    EXPECT_EQ(table.GetString(three, 5), "Missing String (THREE:5)");
    EXPECT_EQ(table.GetString(three, -1, "dflt", true), "dflt");
    EXPECT_EQ(table.GetString(-1, 2), "Missing Section (-1)");
    EXPECT_EQ(table.GetString(-1, 2, "dflt", true), "dflt");
    EXPECT_EQ(table.GetString(99, 0, "dflt", true), "dflt");
    EXPECT_EQ(table.GetKey(-1, 0), "");
    EXPECT_EQ(table.GetNumber(-1, 0), -1);
    EXPECT_EQ(table.GetEntryCount(-1), 0);
    // With no POPUPMESSAGES section, popup lookups report section -1.
    EXPECT_EQ(table.GetPopupMessage(7), "Missing Section (-1)");
    EXPECT_EQ(table.SectionPath(-1), "");

    EXPECT_EQ(table.FindSection("NOPE", true), -1);
    EXPECT_EQ(table.FindSubsection(three, "SUB", true), -1);
    EXPECT_EQ(table.FindSection("NOPE", false), -1);
    // Only a lookup with reporting turned on adds a message.
    EXPECT_THAT(messages(), ElementsAre("Missing Section: NOPE", "Missing Subsection: THREE::SUB"));

    // With "ERRORMESSAGES" the file's texts are used, with the same arguments.
    load("e.txt",
         "@VORN\n@BEGIN ERRORMESSAGES\nNo section <$1> <$2>\nNo text $2 in $1\n@END ERRORMESSAGES\n");
    // ERRORMESSAGES entry 0 serves missing sections, with $1 as the section and $2 as the index.
    // Entry 1 serves missing strings, with $1 as the name and $2 as the index.
    EXPECT_EQ(table.GetString(three, 5), "No text 5 in THREE");
    EXPECT_EQ(table.GetString(-1, 4), "No section <-1> <4>");
    EXPECT_EQ(table.GetPopupMessage(7), "No section <-1> <7>");
    diag.entries.clear();
    table.FindSubsection(three, "SUB", true);
    // A missing subsection also uses entry 0, with the section name and the subsection name.
    EXPECT_THAT(messages(), ElementsAre("No section <THREE> <SUB>"));
}

TEST_F(LangFixture, AccessorsFindSectionsLoadedLater) {
    EXPECT_EQ(table.GetPopupMessage(1), "Missing Section (-1)");
    load("t.txt", "@VORN\n@BEGIN POPUPMESSAGES\nzero\nOpen $1 of $2\n@END POPUPMESSAGES\n");
    // The section is looked up on each call, so one loaded after the first call is found.
    EXPECT_EQ(table.GetPopupMessage(1, {"a", "b"}), "Open a of b");
    EXPECT_EQ(table.GetPopupMessage(2), "Missing String (POPUPMESSAGES:2)");
}

TEST_F(LangFixture, EnumLanguages) {
    write("english.txt", "; English\n@VORN\n@VERSION 3\n@LANGUAGE English\n@BEGIN A\n@END A\n");
    write("Deutsch.TXT", "@VORN\n\n@VERSION 2\n@LANGUAGE Deutsch\n");
    write("plain.txt", "@VORN\n@VERSION 3\n");
    write("old.txt", "@VORN 0.99\n@VERSION 1\n@LANGUAGE Old\n");
    write("one.txt", "@VORN\n@VERSION 1\n@LANGUAGE One\n");
    write("future.txt", "@VORN\n@VERSION 4\n@LANGUAGE Future\n");
    write("readme.txt", "Read me first\n@VORN\n@VERSION 3\n");
    write("noheader.txt", "@VERSION 3\n@LANGUAGE None\n");
    write("lang.dat", "@VORN\n@VERSION 3\n");
    QList<LanguageChoice> list{{"stale", "stale"}};
    // The stale entry is gone and four files are listed; a file without @LANGUAGE shows its file
    // name as its display name.
    EXPECT_EQ(table.EnumLanguages(list), 4);
    std::vector<std::string> found;
    for (const auto& l : list) found.push_back((l.displayName + "|" + l.fileName).toStdString());
    EXPECT_THAT(found, ElementsAre("Deutsch|Deutsch.TXT", "English|english.txt", "Old|old.txt",
                                   "plain.txt|plain.txt"));
    EXPECT_EQ(diag.logLines().front(), "LANGUAGE: Enumurating Languages...");
    EXPECT_TRUE(diag.logged("LANGUAGE: English(english.txt) found"));
    EXPECT_EQ(diag.logLines().back(), "LANGUAGE: All languages found.");
}

}  // namespace
}  // namespace vorn

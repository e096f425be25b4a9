/*
 * Tests PediaText, which splits the game's pedia and icon text files into lines and into entries
 * that each begin at a '#KEY' header line. Every parse must write back the same bytes, including
 * each line's own line end, a last line without one, code page bytes and whatever follows an #EOF
 * line. The editing calls insert, copy, rename and remove entries or replace a body, and look keys
 * up without regard to case. When a change cannot be made they throw GameTextRefused and leave the
 * file as it was. Several tests work on the real Civilopedia.txt and PediaIcons.txt of a mod in
 * the test data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gametext/pedia_text.h"
#include "tests/support/testdata.h"

namespace {

using vorn::gametext::GameTextRefused;
using vorn::gametext::PediaText;

// Keys in the order the entries stand in the file, for comparing against whole expected lists.
std::vector<std::string> keys(const PediaText& t) {
    std::vector<std::string> k;
    for (const auto& e : t.entries()) k.push_back(e.key);
    return k;
}

// Reads one of the mod's real text files as raw bytes, so line ends and code page bytes reach the
// parser as they are.
std::string pediaFile(const std::filesystem::path& testdata, const char* name) {
    return vorn::test::readFileText(testdata / "mods/jamesmod/Text" / name);
}

// Round trip for every .txt file in a folder named Text anywhere under the test data: parse, then
// bytes() must return the input, and each file must have at least one entry.
TEST(PediaText, RealFilesWriteBackByteForByte) {
    VORN_REQUIRE_TESTDATA(testdata);
    int files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(testdata)) {
        const std::string name = item.path().filename().string();
        if (!item.is_regular_file() || item.path().parent_path().filename() != "Text" ||
            !name.ends_with(".txt"))
            continue;
        const std::string bytes = vorn::test::readFileText(item.path());
        const PediaText text = PediaText::parse(bytes);
        EXPECT_EQ(text.bytes(), bytes) << item.path();
        EXPECT_FALSE(text.entries().empty()) << item.path();
        ++files;
    }
    // At least two files must be found, so the test cannot pass by finding none.
    EXPECT_GE(files, 2);
}

TEST(PediaText, ReadsTheRealFilesAsTheGameDoes) {
    VORN_REQUIRE_TESTDATA(testdata);
    const PediaText pedia = PediaText::parse(pediaFile(testdata, "Civilopedia.txt"));
    EXPECT_TRUE(pedia.hasEof());
    EXPECT_EQ(pedia.lineEnd(), "\n");
    EXPECT_EQ(pedia.entries().front().key, "GAME_CONCEPTS_KEYS");
    // A header with a blank after the key still names it.
    ASSERT_TRUE(pedia.contains("GCON_Enslavement"));
    // find ignores case, and the key is spelled as in the file, without the blank that follows it
    // in the header.
    EXPECT_EQ(pedia.find("gcon_enslavement")->key, "GCON_Enslavement");
    const auto warrior = pedia.entryLines("PRTO_WARRIOR");
    EXPECT_EQ(warrior.front().text, "#PRTO_Warrior");
    EXPECT_FALSE(warrior.back().text.starts_with("#"));
    // An entry's end is one past its last line. The last entry ends at the index of the final
    // line, so #EOF belongs to no entry and is the file's last line.
    EXPECT_EQ(pedia.entries().back().end, pedia.lines().size() - 1);  // #EOF is the last line

    const PediaText icons = PediaText::parse(pediaFile(testdata, "PediaIcons.txt"));
    EXPECT_FALSE(icons.hasEof());
    // PediaIcons.txt has no #EOF, and its last line has no line end.
    EXPECT_TRUE(icons.lines().back().end.empty());
    EXPECT_TRUE(icons.contains("WON_SPLASH_BLDG_Pyramids"));
    // The file repeats this key; the first entry is the one found.
    const auto* king = icons.find("ANIMNAME_PRTO_King");
    ASSERT_NE(king, nullptr);
    // Compares with the first entry of that key in file order, case ignored, so find must return
    // that one and not a later repeat.
    for (const auto& e : icons.entries())
        if (vorn::gametext::equalsNoCase(e.key, "ANIMNAME_PRTO_King")) {
            EXPECT_EQ(e.header, king->header);
            break;
        }
}

TEST(PediaText, SmallFilesWriteBackAndSplitIntoEntries) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> keys;
        bool eof;
        const char* lineEnd;
    };
    // An empty file reports CRLF as its line end, and a file of comments alone has no entries.
    // Lines after #EOF belong to no entry yet are still written back. A divider header's key is
    // what follows its first '#', trimmed of blanks: '####' gives '###' and a lone '#' gives an
    // empty key.
    const std::vector<Case> cases{
        {"empty", "", {}, false, "\r\n"},
        {"only comments", "; a\n;b\n", {}, false, "\n"},
        {"crlf with preamble", "; top\r\n\r\n#A\r\nx\r\n\r\n#B\r\n#EOF\r\n", {"A", "B"}, true, "\r\n"},
        {"no final line end", "#A\nx\n#B\ny", {"A", "B"}, false, "\n"},
        {"mixed ends, lone CR kept", "#A\r\nx\ry\n#B\nz\n", {"A", "B"}, false, "\n"},
        {"after #EOF", "#A\n#EOF\n#B\nrest\n\n", {"A"}, true, "\n"},
        {"dividers are entries",
         "####\n# Happy Icons\n#\nfile.pcx\n",
         {"###", "Happy Icons", ""},
         false,
         "\n"},
        {"code page bytes", "#RACE_X\n\xe9\xe8\x80\xff\n", {"RACE_X"}, false, "\n"},
    };
    for (const auto& c : cases) {
        const PediaText t = PediaText::parse(c.bytes);
        EXPECT_EQ(t.bytes(), c.bytes) << c.name;
        EXPECT_EQ(keys(t), c.keys) << c.name;
        EXPECT_EQ(t.hasEof(), c.eof) << c.name;
        EXPECT_EQ(t.lineEnd(), c.lineEnd) << c.name;
    }
}

TEST(PediaText, InsertGoesBeforeEofOrAfterTheGivenEntry) {
    PediaText t = PediaText::parse("; c\r\n#A\r\na\r\n\r\n#B\r\nb\r\n#EOF\r\ntail\r\n");
    // With no entry named, the new entry goes right before #EOF and takes the file's CRLF ends; an
    // empty string in the body becomes a blank line.
    t.insertEntry("C", {"c1", "", "^c2"});
    EXPECT_EQ(t.bytes(), "; c\r\n#A\r\na\r\n\r\n#B\r\nb\r\n#C\r\nc1\r\n\r\n^c2\r\n#EOF\r\ntail\r\n");
    // The after key "a" finds A without regard to case. D goes after all of A's entry, trailing
    // blank line included, so A keeps 3 lines.
    t.insertEntry("D", {}, "a");
    EXPECT_EQ(keys(t), (std::vector<std::string>{"A", "D", "B", "C"}));
    EXPECT_EQ(t.entryLines("D").size(), 1u);
    EXPECT_EQ(t.entryLines("A").size(), 3u);  // the blank line stays with A

    // Without #EOF and without a last line end: the file keeps ending the way it did.
    PediaText open = PediaText::parse("#A\nx");
    // The new line end goes on the old last line 'x', and the new last line 'y' is left without
    // one.
    open.insertEntry("B", {"y"});
    EXPECT_EQ(open.bytes(), "#A\nx\n#B\ny");
    PediaText empty;
    // A default-built PediaText has no lines and writes CRLF after every line it adds.
    empty.insertEntry("A", {"x"});
    EXPECT_EQ(empty.bytes(), "#A\r\nx\r\n");
}

TEST(PediaText, RefusedChangesLeaveTheFileAsItWas) {
    // Each case starts from a fresh parse of these bytes. Its change must throw GameTextRefused
    // with the given words in the message and leave the bytes as they were, so no change may apply
    // part of itself before refusing.
    const std::string bytes = "#PRTO_Warrior\nw\n#DESC_PRTO_Warrior\nd\n#EOF\n";
    struct Case {
        const char* name;
        std::function<void(PediaText&)> change;
        const char* says;
    };
    const std::vector<Case> cases{
        {"insert taken key", [](PediaText& t) { t.insertEntry("prto_warrior", {}); }, "already has"},
        {"insert #EOF", [](PediaText& t) { t.insertEntry("eof", {}); }, "EOF"},
        {"insert header-like key", [](PediaText& t) { t.insertEntry("#X", {}); }, "begins with"},
        {"insert blank-edged key", [](PediaText& t) { t.insertEntry("X ", {}); }, "blank"},
        {"insert empty key", [](PediaText& t) { t.insertEntry("", {}); }, "needs a key"},
        {"insert body header",
         [](PediaText& t) {
             // The second body line starts with '#', so it would read back as a header of its own.
             t.insertEntry("X", {"ok", "#Y"});
         },
         "#Y"},
        {"insert body line break", [](PediaText& t) { t.insertEntry("X", {"a\nb"}); }, "line break"},
        {"insert after unknown", [](PediaText& t) { t.insertEntry("X", {}, "Nope"); }, "no entry \"#Nope\""},
        {"copy unknown", [](PediaText& t) { t.copyEntry("PRTO_Nope", "PRTO_X"); }, "#PRTO_Nope"},
        {"copy to taken", [](PediaText& t) { t.copyEntry("PRTO_Warrior", "DESC_PRTO_WARRIOR"); },
         "#DESC_PRTO_Warrior"},
        {"article to half-taken pair", [](PediaText& t) { t.copyArticle("PRTO_Warrior", "PRTO_Warrior"); },
         "already has"},
        {"rename to taken", [](PediaText& t) { t.renameEntry("PRTO_Warrior", "desc_prto_warrior"); },
         "already has"},
        {"remove unknown", [](PediaText& t) { t.removeEntry("X"); }, "no entry"},
        {"all entries to taken",
         [](PediaText& t) { t.copyAllEntriesOf("PRTO_Warrior", "DESC_PRTO_Warrior"); }, "already has"},
    };
    for (const auto& c : cases) {
        PediaText t = PediaText::parse(bytes);
        try {
            c.change(t);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const GameTextRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_EQ(t.bytes(), bytes) << c.name;
    }
}

TEST(PediaText, CopyFollowsTheSourceWhereverItStands) {
    // In the middle, last before #EOF, and last in a file that ends without a line end.
    PediaText t = PediaText::parse("#A\na\n\n#B\nb\n#EOF\n");
    // Looking up 'a' ignores case. The copy goes after A's trailing blank line and brings that
    // blank line with it.
    t.copyEntry("a", "A2");
    EXPECT_EQ(t.bytes(), "#A\na\n\n#A2\na\n\n#B\nb\n#EOF\n");
    // B is the last entry, so its copy goes between it and #EOF.
    t.copyEntry("B", "B2");
    EXPECT_EQ(t.bytes(), "#A\na\n\n#A2\na\n\n#B\nb\n#B2\nb\n#EOF\n");

    PediaText open = PediaText::parse("#A\r\na\r\n#B\r\nb");
    // The source's last line gains the file's CRLF, and the copy's last line stays without an end,
    // so the file still ends as it did.
    open.copyEntry("B", "B2");
    EXPECT_EQ(open.bytes(), "#A\r\na\r\n#B\r\nb\r\n#B2\r\nb");
    PediaText bare = PediaText::parse("#A");
    // The file is one header line with no line end, so the default CRLF goes between the two
    // headers.
    bare.copyEntry("A", "C");
    EXPECT_EQ(bare.bytes(), "#A\r\n#C");
}

TEST(PediaText, RenameAndRemove) {
    PediaText t = PediaText::parse("#GCON_Enslavement \nx\n#B\ny\n#C\nz");
    // The trailing blank of the old header goes away when the header is rewritten.
    t.renameEntry("gcon_enslavement", "GCON_Slaves");
    // A key that differs only in case from the entry's own key does not count as taken.
    t.renameEntry("B", "b");  // a new spelling of its own key
    EXPECT_EQ(t.bytes(), "#GCON_Slaves\nx\n#b\ny\n#C\nz");
    // Removing the last entry also drops the line end before it, so the file keeps ending without
    // one.
    t.removeEntry("C");
    EXPECT_EQ(t.bytes(), "#GCON_Slaves\nx\n#b\ny");
    t.removeEntry("GCON_SLAVES");
    EXPECT_EQ(t.bytes(), "#b\ny");
    EXPECT_EQ(keys(t), std::vector<std::string>{"b"});
}

TEST(PediaText, BodiesEndBeforeTheBlankLinesAndCommentsAfterThem) {
    PediaText t = PediaText::parse("#A\r\n^a\r\n; inside\r\nb\r\n\r\n; after\r\n\r\n#B\r\nlast");
    EXPECT_EQ(t.bodyRange("a"), (std::pair<size_t, size_t>{1, 4}));
    // The blank line and "; after" stay between A and B because they are outside the body. The new
    // line's empty line end becomes the file's CRLF.
    t.replaceBody("A", {{"new", {}}});
    EXPECT_EQ(t.bytes(), "#A\r\nnew\r\n\r\n; after\r\n\r\n#B\r\nlast");
    // The file still ends without a line end, and an empty body is allowed.
    t.replaceBody("B", {{"one", "\n"}, {"two", {}}});
    EXPECT_EQ(t.bytes(), "#A\r\nnew\r\n\r\n; after\r\n\r\n#B\r\none\ntwo");
    t.replaceBody("B", {});
    EXPECT_EQ(t.bytes(), "#A\r\nnew\r\n\r\n; after\r\n\r\n#B");
    EXPECT_THROW(t.replaceBody("A", {{"#C", {}}}), GameTextRefused);
    EXPECT_THROW(t.replaceBody("Z", {}), GameTextRefused);
    // A body with a lone CR, as read from a file, goes back in place.
    PediaText cr = PediaText::parse("#A\nx\ry\n#B\n");
    // body() returns the lines with their own ends, so the lone CR inside "x\ry" survives the
    // round trip.
    const auto old = cr.body("A");
    cr.replaceBody("A", {{"z", {}}});
    cr.replaceBody("A", old);
    EXPECT_EQ(cr.bytes(), "#A\nx\ry\n#B\n");
    // The refused calls above left t unchanged.
    EXPECT_EQ(t.bytes(), "#A\r\nnew\r\n\r\n; after\r\n\r\n#B");
}

TEST(PediaText, KeysBelongingToAnObject) {
    struct Case {
        const char* entry;
        const char* key;
        const char* newKey;
        std::optional<std::string> made;
    };
    // belongsTo returns the new key when the entry is the key itself, or the key with one of the
    // prefixes or suffixes these cases accept. The key is matched without regard to case, and the
    // rest of the entry keeps its spelling. Other text around the key, a bare "_ERAS_" ending or
    // an empty key gives nothing.
    const std::vector<Case> cases{
        {"PRTO_Settler", "PRTO_Settler", "PRTO_Colonist", "PRTO_Colonist"},
        {"DESC_PRTO_Settler", "prto_settler", "PRTO_Colonist", "DESC_PRTO_Colonist"},
        {"ANIMNAME_PRTO_Settler_ERAS_Modern_Era", "PRTO_Settler", "PRTO_Colonist",
         "ANIMNAME_PRTO_Colonist_ERAS_Modern_Era"},
        {"UNITICON_PRTO_Settler_ERAS_Industrial_Age", "PRTO_Settler", "PRTO_Colonist",
         "UNITICON_PRTO_Colonist_ERAS_Industrial_Age"},
        {"icon_PRTO_Settler", "PRTO_Settler", "PRTO_Colonist", "icon_PRTO_Colonist"},
        {"TECH_Pottery_LARGE", "TECH_Pottery", "TECH_Clay", "TECH_Clay_LARGE"},
        {"HAPPY_RACE_ROMANS", "RACE_ROMANS", "RACE_LATINS", "HAPPY_RACE_LATINS"},
        {"WON_SPLASH_BLDG_Pyramids", "BLDG_Pyramids", "BLDG_Ziggurat", "WON_SPLASH_BLDG_Ziggurat"},
        {"PRTO_Settlers", "PRTO_Settler", "PRTO_Colonist", std::nullopt},
        {"PRTO_Settler_Elite", "PRTO_Settler", "PRTO_Colonist", std::nullopt},
        {"ANIMNAME_PRTO_Settler_ERAS_", "PRTO_Settler", "PRTO_Colonist", std::nullopt},
        {"DESC_PRTO_Worker", "PRTO_Settler", "PRTO_Colonist", std::nullopt},
        {"XDESC_PRTO_Settler", "PRTO_Settler", "PRTO_Colonist", std::nullopt},
        {"PRTO_Settler", "", "PRTO_Colonist", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PediaText::belongsTo(c.entry, c.key, c.newKey), c.made) << c.entry;
}

// Each new entry stands right after its source with the source's lines, and taking the new lines
// out again gives the file as it was.
void expectCopiedAfterSources(const std::string& before, const PediaText& after,
                              const std::vector<std::pair<std::string, std::string>>& fromTo) {
    const PediaText original = PediaText::parse(before);
    std::vector<vorn::gametext::TextLine> remaining = after.lines();
    // Goes through the pairs from last to first. Each copy's header must stand at its source's
    // end, that is, right after the source. Once its header line is swapped back, the copy's lines
    // must match the source's original lines.
    for (auto it = fromTo.rbegin(); it != fromTo.rend(); ++it) {
        const auto* copy = after.find(it->second);
        ASSERT_NE(copy, nullptr) << it->second;
        const auto* source = after.find(it->first);
        ASSERT_NE(source, nullptr) << it->first;
        EXPECT_EQ(copy->header, source->end) << it->second;
        auto copied = after.entryLines(it->second);
        auto from = original.entryLines(it->first);
        EXPECT_EQ(copied.front().text, "#" + it->second);
        copied.front() = from.front();
        EXPECT_EQ(copied, from) << it->second;
    }
    // Drop the copies (highest first) and compare with the original bytes.
    std::vector<const PediaText::Entry*> copies;
    for (const auto& [from, to] : fromTo) copies.push_back(after.find(to));
    // Copies are erased from the highest header down, so erasing one does not shift the indices of
    // those still to go.
    std::sort(copies.begin(), copies.end(), [](auto* a, auto* b) { return a->header > b->header; });
    for (const auto* c : copies)
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(c->header),
                        remaining.begin() + static_cast<std::ptrdiff_t>(c->end));
    // Whole files: compared as one truth so a failure does not print them.
    EXPECT_TRUE(vorn::gametext::joinLines(remaining) == before);
}

TEST(PediaText, CopiesABuildingsArticleAndIconsInTheRealFiles) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::string pediaBytes = pediaFile(testdata, "Civilopedia.txt");
    PediaText pedia = PediaText::parse(pediaBytes);
    // copyArticle finds the source case-insensitively and returns the new keys, the article before
    // its DESC_ entry.
    EXPECT_EQ(pedia.copyArticle("bldg_pyramids", "BLDG_Ziggurat"),
              (std::vector<std::string>{"BLDG_Ziggurat", "DESC_BLDG_Ziggurat"}));
    expectCopiedAfterSources(
        pediaBytes, pedia,
        {{"BLDG_Pyramids", "BLDG_Ziggurat"}, {"DESC_BLDG_Pyramids", "DESC_BLDG_Ziggurat"}});
    EXPECT_EQ(PediaText::parse(pedia.bytes()).entries().size(),
              PediaText::parse(pediaBytes).entries().size() + 2);

    const std::string iconBytes = pediaFile(testdata, "PediaIcons.txt");
    PediaText icons = PediaText::parse(iconBytes);
    EXPECT_EQ(icons.copyBuildingIcons("BLDG_Pyramids", "BLDG_Ziggurat"),
              (std::vector<std::string>{"ICON_BLDG_Ziggurat", "WON_SPLASH_BLDG_Ziggurat"}));
    expectCopiedAfterSources(iconBytes, icons,
                             {{"ICON_BLDG_Pyramids", "ICON_BLDG_Ziggurat"},
                              {"WON_SPLASH_BLDG_Pyramids", "WON_SPLASH_BLDG_Ziggurat"}});
    // The palace is no wonder: it has no splash, so only its icons are copied.
    PediaText palace = PediaText::parse(iconBytes);
    // The return lists only the entries that were actually made.
    EXPECT_EQ(palace.copyBuildingIcons("BLDG_Palace", "BLDG_Keep"),
              std::vector<std::string>{"ICON_BLDG_Keep"});
    EXPECT_FALSE(palace.contains("WON_SPLASH_BLDG_Keep"));
    // The last entry of the file (no line end after it) is copied too.
    PediaText last = PediaText::parse(iconBytes);
    const std::string lastKey = last.entries().back().key;
    ASSERT_EQ(lastKey, "UNITICON_PRTO_Army_ERAS_Modern_Era");
    last.copyEntry(lastKey, "UNITICON_PRTO_Army_ERAS_Future");
    // The real icon file ends without a line end, so the copy adds LF after the old last line and
    // leaves the new last line without one.
    EXPECT_TRUE(last.bytes() == iconBytes + "\n#UNITICON_PRTO_Army_ERAS_Future\n71");
}

TEST(PediaText, CopiesEveryEntryOfAUnitInTheRealFiles) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::string pediaBytes = pediaFile(testdata, "Civilopedia.txt");
    PediaText pedia = PediaText::parse(pediaBytes);
    // In Civilopedia.txt the settler has only its article and its DESC_ entry, so those two copies
    // are made.
    EXPECT_EQ(pedia.copyAllEntriesOf("PRTO_Settler", "PRTO_Colonist"),
              (std::vector<std::string>{"PRTO_Colonist", "DESC_PRTO_Colonist"}));
    expectCopiedAfterSources(
        pediaBytes, pedia, {{"PRTO_Settler", "PRTO_Colonist"}, {"DESC_PRTO_Settler", "DESC_PRTO_Colonist"}});

    const std::string iconBytes = pediaFile(testdata, "PediaIcons.txt");
    PediaText icons = PediaText::parse(iconBytes);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"ICON_PRTO_Settler", "ICON_PRTO_Colonist"},
        {"ANIMNAME_PRTO_Settler", "ANIMNAME_PRTO_Colonist"},
        {"ANIMNAME_PRTO_Settler_ERAS_Industrial_Age", "ANIMNAME_PRTO_Colonist_ERAS_Industrial_Age"},
        {"ANIMNAME_PRTO_Settler_ERAS_Modern_Era", "ANIMNAME_PRTO_Colonist_ERAS_Modern_Era"},
        {"UNITICON_PRTO_Settler_ERAS_Industrial_Age", "UNITICON_PRTO_Colonist_ERAS_Industrial_Age"},
        {"UNITICON_PRTO_Settler_ERAS_Modern_Era", "UNITICON_PRTO_Colonist_ERAS_Modern_Era"},
    };
    std::vector<std::string> made;
    for (const auto& p : expected) made.push_back(p.second);
    // The new keys come back in the order of expected, one for each prefixed or era-suffixed
    // settler entry in the icon file.
    EXPECT_EQ(icons.copyAllEntriesOf("PRTO_Settler", "PRTO_Colonist"), made);
    expectCopiedAfterSources(iconBytes, icons, expected);

    // A key with nothing of its own changes nothing.
    PediaText none = PediaText::parse(iconBytes);
    EXPECT_TRUE(none.copyAllEntriesOf("PRTO_Nobody", "PRTO_Somebody").empty());
    EXPECT_EQ(none.bytes(), iconBytes);
}

}  // namespace

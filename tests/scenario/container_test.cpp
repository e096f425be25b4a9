/*
 * Exercises the scenario container BIC2 and the ScenarioFiles front end through byte-level round
 * trips. Files are built with makeScenario and bytesOf, optionally altered by slicing or
 * overwriting bytes, then read back while RecordingDiagnostics captures popups, log lines and
 * messages. The BIC2 tests cover version acceptance, section order and presence, the summary bits,
 * shared rules, findID and damaged input raising FormatError with its location. ScenarioFiles
 * tests cover opening headerless files through an expander callback in a private temporary folder,
 * saving with backups, and byte-exact round trips of sample scenarios from the test data.
 */
#include <gtest/gtest.h>

#include "core/binary_file.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

using test::bytesOf;
using test::makeScenario;
using test::readScenario;

// A refusal as "too new" reports popup 63 with the newest known version as its only argument. Any
// other unknown version reports popup 62 without arguments.
struct VersionCase {
    int32_t major, minor;
    bool loads;
    int popupNumber;      // 0 when none
    const char* newest;  // argument of the "too new" message
};

TEST(BIC2, AcceptsKnownVersionsAndRefusesOthersWithTheirMessage) {
    // For each major version, the next minor above the newest is "too new", while minors below the
    // known range and unlisted majors are unknown. For example, 12.5 is refused with 62, 12.6 and
    // 12.8 load, and 12.9 is refused with 63 and "12.08".
    const VersionCase cases[] = {
        {12, 8, true, 0, ""},    {12, 9, false, 63, "12.08"}, {12, 5, false, 62, ""}, {12, 6, true, 0, ""},
        {4, 1, true, 0, ""},     {4, 2, false, 63, "4.01"},   {3, 8, true, 0, ""},    {3, 9, false, 63, "3.08"},
        {2, 10, true, 0, ""},    {2, 11, false, 63, "2.10"},  {2, 5, true, 0, ""},    {11, 9, false, 62, ""},
        {11, 19, true, 0, ""},   {11, 20, false, 63, "11.19"}, {5, 0, false, 62, ""}, {13, 0, false, 62, ""},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        auto source = makeScenario(c.major, c.minor);
        source->GAMES().Add(BIC_GameStructure{});
        RecordingDiagnostics diag;
        StreamBuffer s;
        s.setBuffer(bytesOf(*source));
        BIC2 scenario;
        EXPECT_EQ(scenario.deserialize(s, diag), c.loads);
        if (c.loads) {
            EXPECT_TRUE(scenario.GAMES().isValid());
            continue;
        }
        const auto* popup = diag.findPopup(c.popupNumber);
        ASSERT_NE(popup, nullptr);
        if (c.popupNumber == 63) {
            EXPECT_EQ(popup->args, std::vector<std::string>{c.newest});
        }
        EXPECT_TRUE(diag.logged("BICGET: ABORTING: Unknown version"));
        // On a refused version, deserialize returns false and rewinds the stream to offset 0.
        EXPECT_EQ(s.Tell(), 0) << "the stream goes back to where the scenario began";
        EXPECT_FALSE(scenario.GAMES().isValid());
    }
}

TEST(BIC2, ReadsAndWritesAScenarioWithoutHeader) {
    auto source = makeScenario(12, 8);
    std::vector<uint8_t> bytes = bytesOf(*source);
    // Dropping the first four bytes makes the file begin directly with VER#. The header field then
    // holds "VER#", and writing reproduces the shorter file.
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    RecordingDiagnostics diag;
    bool ok = false;
    auto scenario = readScenario(bytes, diag, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(scenario->header.StringValue(), "VER#");
    EXPECT_EQ(scenario->formatVersion(), kV12_08);
    // ... and does not write them as a header in front of VER#.
    EXPECT_EQ(bytesOf(*scenario), bytes);
}

TEST(BIC2, TakesSectionsInAnyOrderAndWritesThemInTableOrder) {
    auto source = makeScenario(12, 8);
    BIC_PlayerStructure player;
    player.LeaderName.setStringValue("Gilgamesh");
    source->LEADS().Add(player);
    BIC_CitizenStructure citizen;
    citizen.Name.setStringValue("Entertainer");
    source->CTZNS().Add(citizen);
    std::vector<uint8_t> ordered = bytesOf(*source);

    // Move CTZN behind LEAD: VER# is 4 + 8 + 724 bytes after the header.
    const size_t verEnd = 4 + 8 + 724;
    const size_t ctznLen = 8 + 4 + 124;
    std::vector<uint8_t> shuffled(ordered.begin(), ordered.begin() + verEnd);
    // Everything after CTZN is placed first and CTZN is appended last. Reading the result and
    // writing it again must give back the table-ordered bytes.
    shuffled.insert(shuffled.end(), ordered.begin() + verEnd + ctznLen, ordered.end());
    shuffled.insert(shuffled.end(), ordered.begin() + verEnd, ordered.begin() + verEnd + ctznLen);
    ASSERT_NE(shuffled, ordered);

    RecordingDiagnostics diag;
    bool ok = false;
    auto scenario = readScenario(shuffled, diag, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(scenario->LEADS().Item(0).LeaderName.StringValue(), "Gilgamesh");
    EXPECT_TRUE(diag.logged("BICGET: Found BIC Section: CTZN"));
    EXPECT_TRUE(diag.logged("BICGET: Loading Citizen (CTZN)"));
    EXPECT_EQ(bytesOf(*scenario), ordered);
}

TEST(BIC2, AnUnknownSectionIsReportedWithBothTagsAndKeepsWhatWasRead) {
    auto source = makeScenario(12, 8);
    source->CTZNS().Add(BIC_CitizenStructure{});
    std::vector<uint8_t> bytes = bytesOf(*source);
    // An unknown tag with a zero count follows CTZN. Popup 64 carries both tags, the CTZN record
    // already read is kept, and lastError names both.
    for (char c : std::string("ZZZZ")) bytes.push_back(uint8_t(c));
    bytes.insert(bytes.end(), 4, 0);
    RecordingDiagnostics diag;
    bool ok = true;
    auto scenario = readScenario(bytes, diag, ok);
    EXPECT_FALSE(ok);
    const auto* popup = diag.findPopup(64);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->args, (std::vector<std::string>{"ZZZZ", "CTZN"}));
    EXPECT_TRUE(diag.logged("BICGET: Unknown Section occured"));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::ToolLog), 1);
    EXPECT_EQ(scenario->CTZNS().Count(), 1);
    EXPECT_EQ(scenario->lastError, "unknown section \"ZZZZ\" after \"CTZN\"");
}

TEST(BIC2, AMissingVersionSectionIsRefused) {
    RecordingDiagnostics diag;
    bool ok = true;
    // The data starts with a tag other than the usual header and has no VER# section. This yields
    // exactly one message naming VER# as missing.
    std::vector<uint8_t> bytes = {'B', 'I', 'C', 'X', 'G', 'A', 'M', 'E', 0, 0, 0, 0};
    readScenario(bytes, diag, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_EQ(diag.entries[0].text, "Missing Required Section: VER#");
}

TEST(BIC2, PresenceDecidesWhatIsWritten) {
    auto scenario = makeScenario(12, 8);
    scenario->GAMES().Add(BIC_GameStructure{});
    scenario->LEADS().Add(BIC_PlayerStructure{});
    scenario->BLDGS().Add(BIC_BuildingStructure{});
    // Adding BLDG sets kRulesPresent as well as its own bit. The presence bits, not record counts,
    // decide which sections are written.
    EXPECT_EQ(scenario->Sections(), 0x4u | 0x8u | 0x800000u | 0x1000000u | kRulesPresent);
    EXPECT_FALSE(scenario->hasMap());

    // After RemoveRules, BLDG is no longer written while GAME and LEAD remain. Map sections that
    // were never present produce no tag at all.
    scenario->RemoveRules();
    std::vector<uint8_t> bytes = bytesOf(*scenario);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("BLDG"), std::string::npos);
    EXPECT_NE(text.find("GAME"), std::string::npos);
    EXPECT_NE(text.find("LEAD"), std::string::npos);
    EXPECT_EQ(text.find("WCHR"), std::string::npos) << "absent map sections are not written, not even empty";

    // clear() on an absent section makes it present: the file gains the tag with count 0.
    scenario->ESPNS().clear();
    bytes = bytesOf(*scenario);
    text.assign(bytes.begin(), bytes.end());
    size_t at = text.find("ESPN");
    ASSERT_NE(at, std::string::npos);
    // The four bytes after the ESPN tag hold the record count, here 0.
    EXPECT_EQ(test::longAt(bytes, at + 4), 0);
}

TEST(BIC2, OnlyTheCoreRulesAndMapSectionsSetTheSummaryBits) {
    // BLDG through WSIZ say "rules"; WCHR, WMAP, TILE and CONT say "map".
    EXPECT_EQ(kRulesSections, 0x7FFF8u);
    EXPECT_EQ(kMapSections, 0x780000u);

    auto scenario = makeScenario(12, 8);
    // Flavour, city and unit records set only their own bits, not the rules or map summary bits.
    scenario->FLAVS().Add(BIC_FLAVStructure{});
    scenario->CITIES().Add(BIC_CityStructure{});
    scenario->Units().Add(BIC_UnitStructure{});
    EXPECT_EQ(scenario->Sections(), 0x4u | 0x20000000u | 0x4000000u | 0x8000000u);
    scenario->WMAPS().Add(BIC_WorldMapStructure{});
    scenario->TERRS().Add(BIC_TerrainStructure{});
    // WMAP sets the map summary bit and TERR the rules bit. hasMap still requires all four map
    // sections to be present.
    EXPECT_EQ(scenario->Sections() & (kRulesPresent | kMapPresent), kRulesPresent | kMapPresent);
    EXPECT_FALSE(scenario->hasMap()) << "a map needs WCHR, WMAP, TILE and CONT";
    scenario->WCHRS().Add(BIC_WorldCharacteristicsStructure{});
    // clear() makes TILE and CONT present with no records, which is enough for hasMap.
    scenario->TILES().clear();
    scenario->conts().clear();
    EXPECT_TRUE(scenario->hasMap());
}

TEST(BIC2, SharedRulesAreTheSameObjects) {
    auto a = makeScenario(12, 8);
    auto b = makeScenario(12, 8);
    // After useRules, b sees a's rule sections themselves: a building added to a is counted and
    // found by ID in b. b's GAME section stays invalid.
    b->useRules(*a);
    BIC_BuildingStructure temple;
    temple.ID.setStringValue("BLDG_Temple");
    a->BLDGS().Add(temple);
    EXPECT_EQ(b->BLDGS().Count(), 1);
    EXPECT_EQ(b->findID("BLDG_Temple"), 0);
    EXPECT_FALSE(b->GAMES().isValid()) << "GAME is not a rules section";
}

TEST(BIC2, FindIdReturnsTheLastRecordOfTheFirstSectionThatHasIt) {
    auto s = makeScenario(12, 8);
    BIC_CitizenStructure c;
    c.ID.setStringValue("KEY");
    s->CTZNS().Add(c);
    s->CTZNS().Add(c);
    s->CTZNS().Add(BIC_CitizenStructure{});
    // Two citizens share "KEY", and the later index, 1, is returned.
    EXPECT_EQ(s->CTZNS().findID("KEY"), 1);
    EXPECT_EQ(s->findID("KEY"), 1);
    EXPECT_EQ(s->findID("key"), -1) << "keys compare case-sensitively";
    BIC_BuildingStructure b;
    b.ID.setStringValue("KEY");
    s->BLDGS().Add(b);
    EXPECT_EQ(s->findID("KEY"), 0) << "buildings are searched before citizens";
}

TEST(BIC2, DamagedInputIsAFormatErrorNeverACrash) {
    auto source = makeScenario(12, 8);
    BIC_PlayerStructure p;
    p.NumStartTech = 2;
    p.StartTech = {1, 2};
    source->LEADS().Add(p);
    const std::vector<uint8_t> good = bytesOf(*source);
    const size_t lead = std::string(good.begin(), good.end()).find("LEAD");

    struct Damage {
        const char* what;
        size_t offset;
        int32_t value;
        size_t truncateTo;  // 0: keep size
    };
    // Each case either truncates the file or overwrites four little-endian bytes relative to the
    // first LEAD tag. The start-tech case targets the count field inside the first LEAD record,
    // whose start tech was set to two entries.
    const Damage damages[] = {
        {"truncated inside a record", 0, 0, good.size() - 5},
        {"record count larger than the data", lead + 4, 1000000, 0},
        {"negative record count", lead + 4, -3, 0},
        {"negative record length", lead + 8, -1, 0},
        {"record length past the end", lead + 8, 0x7FFFFFFF, 0},
        {"start-tech count larger than the record", lead + 8 + 4 + 4 + 4 + 32 + 4 + 4 + 4 + 4, 50000000, 0},
        {"file of three bytes", 0, 0, 3},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        if (d.truncateTo) bytes.resize(d.truncateTo);
        else
            for (int k = 0; k < 4; ++k) bytes[d.offset + k] = uint8_t(uint32_t(d.value) >> (8 * k));
        RecordingDiagnostics diag;
        StreamBuffer s;
        s.setBuffer(bytes);
        BIC2 scenario;
        EXPECT_THROW(scenario.deserialize(s, diag), FormatError);
    }
}

TEST(BIC2, FormatErrorsNameTheSectionRecordAndOffset) {
    auto source = makeScenario(12, 8);
    source->LEADS().Add(BIC_PlayerStructure{});
    source->LEADS().Add(BIC_PlayerStructure{});
    std::vector<uint8_t> bytes = bytesOf(*source);
    // Cutting 10 bytes leaves the second LEAD record short. The error names that record, index 1,
    // together with the file name set in the stream context.
    bytes.resize(bytes.size() - 10);
    StreamBuffer s;
    s.context.file = "broken.biq";
    s.setBuffer(bytes);
    SilentDiagnostics quiet;
    BIC2 scenario;
    try {
        scenario.deserialize(s, quiet);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.where().file, "broken.biq");
        EXPECT_EQ(e.where().section, "LEAD");
        EXPECT_EQ(e.where().record, 1);
        EXPECT_GT(e.where().offset, 0);
    }
}

class ScenarioFilesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    RecordingDiagnostics diag;
};

TEST_F(ScenarioFilesTest, AFileWithoutScenarioHeaderIsExpandedOrRefused) {
    auto source = makeScenario(12, 8);
    source->GAMES().Add(BIC_GameStructure{});
    std::vector<uint8_t> plain = bytesOf(*source);
    std::vector<uint8_t> packed = plain;
    // A zeroed first byte removes the "BIC" header. Without an expander, OpenScenarioFile fails
    // and shows the caller's popup number, 5.
    packed[0] = 0;  // stands in for a compressed stream: no "BIC" header
    test::writeFileBytes(dir / "packed.biq", packed);

    {
        ScenarioFiles files(diag);
        EXPECT_FALSE(files.OpenScenarioFile(dir / "packed.biq", 5));
        ASSERT_NE(diag.findPopup(5), nullptr);
    }

    std::filesystem::path used;
    // The third argument expands a file to a target path. Here it writes the plain bytes and
    // records where they went.
    ScenarioFiles files(diag, nullptr, [&](const std::filesystem::path&, const std::filesystem::path& target) {
        used = target;
        test::writeFileBytes(target, plain);
        return true;
    });
    {
        auto opened = files.OpenScenarioFile(dir / "packed.biq", 5);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(opened->decompressed());
        // In a folder of its own that no one else can enter, so no one can take the name first.
        EXPECT_EQ(used.parent_path().parent_path() / "", std::filesystem::temp_directory_path() / "");
        EXPECT_EQ(std::filesystem::status(used.parent_path()).permissions() & std::filesystem::perms::all,
                  test::asTheSystemKeepsIt(std::filesystem::perms::owner_all, true));
        const std::filesystem::path first = used;
        auto second = files.OpenScenarioFile(dir / "packed.biq", 5);
        ASSERT_TRUE(second);
        EXPECT_NE(used.parent_path(), first.parent_path());
        // Each open gets a new folder. used is reset to the first, so the check after the block
        // covers that folder once both opened files are gone.
        used = first;
        BIC2 scenario;
        EXPECT_TRUE(files.ParseScenario(opened->file, scenario));
        EXPECT_EQ(scenario.GAMES().Count(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(used.parent_path())) << "the expanded copy is removed after reading";
}

TEST_F(ScenarioFilesTest, ShortAndMissingFilesAreRefusedWithTheCallersMessage) {
    test::writeFileBytes(dir / "short.biq", {'B', 'I', 'C'});
    ScenarioFiles files(diag);
    // Both a three-byte file and a missing file are refused, each with the caller's popup 7.
    EXPECT_FALSE(files.OpenScenarioFile(dir / "short.biq", 7));
    EXPECT_FALSE(files.OpenScenarioFile(dir / "missing.biq", 7));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 2);
    EXPECT_NE(diag.findPopup(7), nullptr);
}

TEST_F(ScenarioFilesTest, SavingReplacesTheFileWholeKeepsABackupAndLeavesNoTemporaryBehind) {
    // A longer old file must not leave its tail behind the new, shorter one.
    const std::vector<uint8_t> old(100000, 0xEE);
    test::writeFileBytes(dir / "out.biq", old);
    ScenarioFiles files(diag);
    files.CurrentScenario = makeScenario(12, 8);
    files.CurrentScenario->GAMES().Add(BIC_GameStructure{});
    ASSERT_TRUE(files.SaveScenario(dir / "out.biq", true)) << files.lastError;
    EXPECT_EQ(test::readFileBytes(dir / "out.biq"), bytesOf(*files.CurrentScenario));
    EXPECT_EQ(files.CurrentScenarioPath, dir / "out.biq");
    // The old file is the backup.
    EXPECT_EQ(test::readFileBytes(dir / "out.biq.BAK"), old);
    const auto entries = [&] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
        return n;
    };
    // After the first save the folder holds the new file and its .BAK, and no temporary file
    // remains.
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 0);

    // A second save keeps that first backup and the file it replaces as a dated one, unasked.
    const auto first = test::readFileBytes(dir / "out.biq");
    files.CurrentScenario->GAMES().Add(BIC_GameStructure{});
    // The second save keeps the original .BAK. The previous out.biq becomes a second .BAK file
    // under another name, without any question being asked.
    ASSERT_TRUE(files.SaveScenario(dir / "out.biq", true));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 0);
    EXPECT_EQ(test::readFileBytes(dir / "out.biq.BAK"), old);
    EXPECT_EQ(entries(), 3);
    bool firstKept = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        firstKept = firstKept || (e.path().filename() != "out.biq.BAK" && e.path().extension() == ".BAK" &&
                                  test::readFileBytes(e.path()) == first);
    EXPECT_TRUE(firstKept);

    // With date marks a dated copy is kept every time.
    files.setDateMarkBAKs(true);
    // With date marks on, each save adds one more backup file, so the count rises to 4.
    ASSERT_TRUE(files.SaveScenario(dir / "out.biq", true));
    EXPECT_EQ(entries(), 4);

    // Saving into a missing folder fails and leaves the existing out.biq in place.
    EXPECT_FALSE(files.SaveScenario(dir / "no-such-folder" / "x.biq", false));
    EXPECT_TRUE(std::filesystem::exists(dir / "out.biq"));
}

TEST_F(ScenarioFilesTest, ABackupThatCannotBeMadeStopsTheSave) {
    // The name fits the file system, the name of its backup does not.
    const auto target = dir / (std::string(251, 'r') + ".biq");
    const std::vector<uint8_t> old(1000, 0xEE);
    ScenarioFiles files(diag);
    files.CurrentScenario = makeScenario(12, 8);
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated);
        test::writeFileBytes(target, old);
        diag.entries.clear();
        files.setDateMarkBAKs(dated);
        // Whether or not date marks are on, the failed backup stops the save: the old contents
        // remain and no other file appears.
        EXPECT_FALSE(files.SaveScenario(target, false));
        EXPECT_EQ(test::readFileBytes(target), old);
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, 1);
        // The user is told once, with the file's name.
        ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
        for (const auto& e : diag.entries) {
            if (e.kind == RecordingDiagnostics::Entry::Message) {
                EXPECT_NE(e.text.find(target.string() + " was not written"), std::string::npos) << e.text;
            }
        }
    }
}

TEST(ScenarioConformance, PlayerAndEmptyScenariosRoundTripByteForByte) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* name : {"Custom None.biq", "Custom Player Data Only.biq"}) {
        SCOPED_TRACE(name);
        const auto path = testdata / "scenarios" / name;
        RecordingDiagnostics diag;
        ScenarioFiles files(diag);
        auto opened = files.OpenScenarioFile(path, 5);
        ASSERT_TRUE(opened);
        BIC2 scenario;
        // Parses in file mode, from the opened file rather than a buffer.
        ASSERT_TRUE(files.ParseScenario(opened->file, scenario)) << files.lastError;  // file mode
        EXPECT_EQ(scenario.formatVersion(), kV12_08);
        // Writing the parsed scenario must reproduce the sample file byte for byte, without any
        // language errors.
        EXPECT_EQ(files.WriteScenario(scenario), test::readFileBytes(path));
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::LanguageError), 0);
    }
}

TEST(ScenarioConformance, PlayerDataHoldsEightPlayers) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    ScenarioFiles files(quiet);
    auto opened = files.OpenScenarioFile(testdata / "scenarios" / "Custom Player Data Only.biq", 5);
    ASSERT_TRUE(opened);
    BIC2 scenario;
    ASSERT_TRUE(files.ParseScenario(opened->file, scenario));
    // The sample holds eight LEAD records and one GAME record, whose NumPlayableCivs is 31.
    ASSERT_EQ(scenario.LEADS().Count(), 8);
    ASSERT_EQ(scenario.GAMES().Count(), 1);
    EXPECT_EQ(scenario.GAMES().Item(0).NumPlayableCivs, 31);
}

}  // namespace
}  // namespace vorn

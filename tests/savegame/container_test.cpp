// The save container: header and password variants, the order of the map and the players, tags in
// any order, unknown tags, damaged files and the choice of default rules.
#include <gtest/gtest.h>

#include "core/format_error.h"
#include "savegame/save_file.h"
#include "tests/savegame/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

using test::findTag;
using test::makeRules;
using test::SaveShape;

std::unique_ptr<SaveFile> readSave(const std::vector<uint8_t>& bytes, Diagnostics& diag,
                                   std::shared_ptr<BIC2> rules, bool* ok = nullptr) {
    auto save = std::make_unique<SaveFile>(diag);
    save->setDefaultBICRules(std::move(rules));
    StreamBuffer s;
    s.setBuffer(bytes);
    bool result = save->deserialize(s);
    if (ok)
        *ok = result;
    else
        EXPECT_TRUE(result) << save->lastError;
    return save;
}

struct HeaderCase {
    int32_t major, minor;
    int64_t headerBytes;  // "CIV3", mark, major, then minor and the 16 extra bytes where present
    bool passwordBlock;
};

class HeaderVariants : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderVariants, ReadAndWriteTheFieldsOfTheirVersion) {
    const HeaderCase c = GetParam();
    auto rules = makeRules(3, 2, 1);
    SaveShape shape;
    shape.major = c.major;
    shape.minor = c.minor;
    shape.password = "s3cret";
    shape.withRest = true;
    const std::vector<uint8_t> bytes = test::saveBytes(shape, rules);
    EXPECT_EQ(findTag(bytes, "BIC "), c.headerBytes);
    // Play the World on: PEER after the e-mail data; before it the base-game years after the colonies.
    const bool ptw = c.major >= 18;
    EXPECT_EQ(findTag(bytes, "PEER") > 0, ptw);

    SilentDiagnostics quiet;
    auto save = readSave(bytes, quiet, rules);
    EXPECT_EQ(save->MajorVersion(), c.major);
    EXPECT_EQ(save->MinorVersion(), c.major >= 17 ? c.minor : 0);
    EXPECT_EQ(save->Game().Password.StringValue(), c.passwordBlock ? "s3cret" : "");
    EXPECT_EQ(save->StartYear(), ptw ? 0 : -4000);
    EXPECT_EQ(save->EndYear(), ptw ? 0 : 2050);
    EXPECT_EQ(save->Rest().PEER.has_value(), ptw);
    ASSERT_EQ(save->Rest().Units.size(), 1u);
    EXPECT_EQ(save->bytes(), bytes);
    if (!ptw) {
        save->setEndYear(1999);
        EXPECT_EQ(readSave(save->bytes(), quiet, rules)->EndYear(), 1999);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, HeaderVariants,
                         ::testing::Values(HeaderCase{16, 5, 10, false},  // no minor field
                                           HeaderCase{17, 9, 14, false},  // minor, but no extra bytes
                                           HeaderCase{18, 5, 14, false},  // Play the World before minor 6
                                           HeaderCase{18, 6, 14, true}, HeaderCase{18, 7, 30, true},
                                           HeaderCase{19, 5, 14, true},  // Conquests: always a password block
                                           HeaderCase{24, 10, 30, true}));

TEST(SaveHeader, WrongMagicOrMarkIsNoSave) {
    auto rules = makeRules(1, 1, 1);
    std::vector<uint8_t> bytes = test::saveBytes({}, rules);
    for (size_t at : {size_t(0), size_t(5)}) {
        std::vector<uint8_t> bad = bytes;
        bad[at] ^= 0x20;
        SilentDiagnostics quiet;
        bool ok = true;
        auto save = readSave(bad, quiet, rules, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(save->lastError.find("CIV3"), std::string::npos);
    }
}

TEST(SaveGame, SurplusOfTheGameSectionIsKept) {
    auto rules = makeRules(2, 2, 1);
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    test::fillSave(save, {});
    save.Game().Unknown9() = {9, 8, 7, 6, 5};
    const std::vector<uint8_t> bytes = save.bytes();

    auto back = readSave(bytes, quiet, rules);
    EXPECT_EQ(back->Game().Unknown9(), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    EXPECT_EQ(back->Game().TurnID, 7);
    EXPECT_EQ(back->bytes(), bytes);
    // Built without the sections from the units on, the save writes none of them.
    EXPECT_EQ(findTag(bytes, "HIST"), -1);
    EXPECT_FALSE(back->Tail().restRead());
}

TEST(SaveContainer, MapComesBeforeThePlayersFromMinor10) {
    auto rules = makeRules(2, 2, 2);
    for (int32_t minor : {9, 10}) {
        SaveShape shape;
        shape.minor = minor;
        shape.withRest = true;
        const std::vector<uint8_t> bytes = test::saveBytes(shape, rules);
        const int64_t map = findTag(bytes, "WRLD"), players = findTag(bytes, "LEAD"),
                      units = findTag(bytes, "UNIT");
        ASSERT_GT(map, 0);
        ASSERT_GT(players, 0);
        EXPECT_EQ(minor >= 10, map < players) << "minor " << minor;
        EXPECT_GT(units, std::max(map, players));

        SilentDiagnostics quiet;
        auto save = readSave(bytes, quiet, rules);
        EXPECT_EQ(save->Tail().players(), shape.players);
        ASSERT_EQ(save->Rest().Cities.size(), 1u);
        EXPECT_EQ(save->Rest().Cities[0].Name(), "Ur");
        EXPECT_EQ(save->Rest().PalaceViews.size(), 32u);
        EXPECT_EQ(save->Map().Tiles.size(), 16u);
        EXPECT_EQ(save->bytes(), bytes);
    }
}

TEST(SaveContainer, ReadsTagsInAnyOrderAndWritesTheFixedOne) {
    auto rules = makeRules(1, 1, 1);
    SaveShape shape;
    shape.minor = 9;  // players before the map
    shape.withRest = true;
    std::vector<uint8_t> bytes = test::saveBytes(shape, rules);
    bytes[10] = 10;  // ... in a save of minor 10, which writes the map first

    SilentDiagnostics quiet;
    auto save = readSave(bytes, quiet, rules);
    const std::vector<uint8_t> written = save->bytes();
    EXPECT_LT(findTag(written, "WRLD"), findTag(written, "LEAD"));
    EXPECT_EQ(written.size(), bytes.size());
    auto again = readSave(written, quiet, rules);
    EXPECT_EQ(again->Tail().players(), shape.players);
    EXPECT_EQ(again->Map().Tiles.size(), save->Map().Tiles.size());
    EXPECT_EQ(again->Rest().Histograph.TurnCount(), 1);
}

TEST(SaveContainer, UnknownTagIsAParseErrorReportedUntilAbort) {
    auto rules = makeRules(1, 1, 1);
    SaveShape shape;
    shape.players = {'X', 'Y', 'Z', 'W', 0, 0, 0, 0};  // in place of LEAD
    const std::vector<uint8_t> bytes = test::saveBytes(shape, rules);

    RecordingDiagnostics diag;
    diag.errorChoices = {ErrorChoice::Ignore, ErrorChoice::Retry, ErrorChoice::Abort};
    bool ok = true;
    auto save = readSave(bytes, diag, rules, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 3);
    for (const auto& e : diag.entries) {
        if (e.kind != RecordingDiagnostics::Entry::Error) continue;
        EXPECT_EQ(e.text, "Error parsing SaveFile");
        EXPECT_EQ(e.number, int(SaveFile::kParseError));
        EXPECT_EQ(e.args.at(0), "SaveFile");
    }
    EXPECT_NE(save->lastError.find("XYZW"), std::string::npos);
}

TEST(SaveContainer, UnknownTagAmongTheSectionsAfterTheUnitsIsAParseError) {
    auto rules = makeRules(1, 1, 1);
    SaveShape shape;
    shape.withRest = true;
    std::vector<uint8_t> bytes = test::saveBytes(shape, rules);
    const int64_t hist = findTag(bytes, "HIST");
    ASSERT_GT(hist, 0);
    const std::vector<uint8_t> unknown = {'Q', 'Q', 'Q', 'Q', 2, 0, 0, 0, 1, 2};
    bytes.insert(bytes.begin() + hist, unknown.begin(), unknown.end());

    RecordingDiagnostics diag;
    diag.errorChoices = {ErrorChoice::Ignore, ErrorChoice::Abort};
    bool ok = true;
    auto save = readSave(bytes, diag, rules, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 2);
    EXPECT_EQ(diag.entries.back().text, "Error parsing SaveFile");
    EXPECT_NE(save->lastError.find("QQQQ"), std::string::npos) << save->lastError;
    EXPECT_NE(save->lastError.find(std::to_string(hist)), std::string::npos) << save->lastError;
    // The sections before it were read and logged, each kind once.
    EXPECT_TRUE(diag.logged("SAVELOAD: Loading objects"));
    EXPECT_TRUE(diag.logged("SAVELOAD: Loading palaces"));
    int objectLines = 0;
    for (const std::string& line : diag.logLines()) objectLines += line == "SAVELOAD: Loading objects";
    EXPECT_EQ(objectLines, 1);
}

TEST(SaveContainer, RecordsCountedButMissingAreAParseErrorOrCountedAnew) {
    auto rules = makeRules(1, 1, 1);
    SaveShape shape;
    shape.withRest = true;
    std::vector<uint8_t> bytes = test::saveBytes(shape, rules);
    // The game block still counts a unit and a city; the file goes on at the palace views.
    const int64_t units = findTag(bytes, "UNIT"), palaces = findTag(bytes, "PALV");
    ASSERT_GT(units, 0);
    ASSERT_GT(palaces, units);
    bytes.erase(bytes.begin() + units, bytes.begin() + palaces);

    for (ErrorChoice answer : {ErrorChoice::Abort, ErrorChoice::Ignore}) {
        RecordingDiagnostics diag;
        diag.errorChoices = {answer};
        bool ok = false;
        auto save = readSave(bytes, diag, rules, &ok);
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 1);
        if (answer == ErrorChoice::Abort) {
            EXPECT_FALSE(ok);
            EXPECT_NE(save->lastError.find("counts 1 units, the file holds 0"), std::string::npos)
                << save->lastError;
            continue;
        }
        // Going on, the save counts what it holds and is written and read back as such.
        ASSERT_TRUE(ok) << save->lastError;
        EXPECT_EQ(save->Game().UnitCount, 0);
        EXPECT_EQ(save->Game().CityCount, 0);
        const std::vector<uint8_t> written = save->bytes();
        auto back = readSave(written, diag, rules);
        EXPECT_EQ(back->Game().UnitCount, 0);
        EXPECT_EQ(back->Rest().PalaceViews.size(), 32u);
        EXPECT_EQ(back->bytes(), written);
    }
}

TEST(SaveContainer, ResetFOWMarksWhatEveryUnitSees) {
    auto rules = makeRules(1, 1, 1);
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    SaveShape shape;
    shape.width = 16;
    shape.height = 16;
    shape.withRest = true;
    test::fillSave(save, shape);
    for (SAVE_Map_Tile& t : save.Map().Tiles) t.Part1.Terrain = 0x22;  // grassland everywhere
    SAVE_Unit& unit = save.Unit(0);
    unit.X = 6;  // away from the edges
    unit.Y = 4;
    save.ResetFOW();
    int marked = 0;
    for (const SAVE_Map_Tile& t : save.Map().Tiles) {
        EXPECT_EQ(t.Part4.KnownByMask, t.Part4.SeenByUnitsMask);
        marked += t.Part4.SeenByUnitsMask == 1 << unit.OwnerID;
    }
    EXPECT_EQ(save.Map().getTileAt(unit.X, unit.Y)->Part4.SeenByUnitsMask, 1 << unit.OwnerID);
    EXPECT_EQ(marked, 9);  // the tile and the eight around it
}

TEST(SaveContainer, ContinuingForEverStillEnds) {
    auto rules = makeRules(1, 1, 1);
    SaveShape shape;
    shape.players = {'X', 'Y', 'Z', 'W'};
    const std::vector<uint8_t> bytes = test::saveBytes(shape, rules);
    RecordingDiagnostics diag;
    diag.errorChoices.assign(1000, ErrorChoice::Ignore);
    bool ok = true;
    readSave(bytes, diag, rules, &ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(diag.count(RecordingDiagnostics::Entry::Error), 1000);
}

TEST(SaveContainer, DamagedSavesGiveAClearError) {
    auto rules = makeRules(4, 3, 2);
    const std::vector<uint8_t> bytes = test::saveBytes({}, rules);
    const int64_t game = findTag(bytes, "GAME");
    const int64_t tile = findTag(bytes, "TILE");
    // Cut inside the rules block, the game block, the dates and the tiles.
    for (int64_t cut : {int64_t(40), game + 20, findTag(bytes, "DATE") + 30, tile + 12}) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + cut);
        SilentDiagnostics quiet;
        SaveFile save(quiet);
        save.setDefaultBICRules(rules);
        StreamBuffer s;
        s.setBuffer(damaged);
        bool ok = true;
        try {
            ok = save.deserialize(s);
        } catch (const FormatError& e) {
            ok = false;
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_FALSE(ok) << "cut at " << cut;
    }
    // A length that runs past the end.
    std::vector<uint8_t> longGame = bytes;
    longGame[size_t(game + 6)] = 0x7f;
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    StreamBuffer s;
    s.setBuffer(longGame);
    try {
        save.deserialize(s);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("runs past the end"), std::string::npos) << e.what();
        EXPECT_EQ(e.where().section, "GAME");
    }
}

// The length field of the section at `at` set to `length`, its bytes beyond that removed.
std::vector<uint8_t> cutSection(std::vector<uint8_t> bytes, int64_t at, int32_t length) {
    const size_t body = size_t(at) + 8;
    const int32_t old = int32_t(uint32_t(bytes[body - 4]) | uint32_t(bytes[body - 3]) << 8 |
                                uint32_t(bytes[body - 2]) << 16 | uint32_t(bytes[body - 1]) << 24);
    for (int i = 0; i < 4; ++i) bytes[body - 4 + size_t(i)] = uint8_t(uint32_t(length) >> (8 * i));
    bytes.erase(bytes.begin() + int64_t(body) + length, bytes.begin() + int64_t(body) + old);
    return bytes;
}

TEST(SaveContainer, SectionsCutShortAreWrittenBackAtTheirLength) {
    auto rules = makeRules(2, 2, 1);
    SaveShape shape;
    shape.password = "s3cret";
    const std::vector<uint8_t> good = test::saveBytes(shape, rules);
    struct Cut {
        const char* tag;
        int skip;  // sections of that tag before it
        int32_t length;
    };
    const Cut cuts[] = {
        {"GAME", 0, 0},    // no field at all, as in the damaged save that was written back 926 bytes longer
        {"GAME", 0, 2},    // half of the first Long
        {"GAME", 0, 300},  // up to the fields of Play the World saves
        {"DATE", 1, 70},   // a date of the time scale, halfway through its month
        {"WRLD", 2, 9},    // the world characteristics, two of their Longs and a byte
        {"TILE", 5, 3},    // a tile's third part, in its Long
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(std::string(c.tag) + " cut to " + std::to_string(c.length));
        int64_t at = findTag(good, c.tag, size_t(findTag(good, "GAME")));
        for (int k = 0; k < c.skip; ++k) at = findTag(good, c.tag, size_t(at) + 4);
        const std::vector<uint8_t> bytes = cutSection(good, at, c.length);
        SilentDiagnostics quiet;
        auto save = readSave(bytes, quiet, rules);
        EXPECT_EQ(save->bytes(), bytes);
        if (std::string(c.tag) == "GAME") {
            EXPECT_EQ(save->Game().Extra.TruncatedAt,
                      c.length < 300 ? 0 : 300 - int32_t(save->Game().Extra.Surplus.size()));
            // Fields past the cut are not there: they read as 0, the password too.
            EXPECT_EQ(save->Game().TurnID, c.length > 60 ? 7 : 0);
            EXPECT_EQ(save->Game().Password.StringValue(), "");
        }
    }
}

TEST(SaveContainer, DamagedSaveThatWasWrittenBackUnreadableIsRefused) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules rules(files, &paths);
    SaveFile save(quiet, &rules);
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(testdata / "damaged/writes-unreadable.sav"));
    EXPECT_FALSE(save.deserialize(s));
    // Its CNSL runs to the end of the file: there is no map, which a save of this version must have.
    EXPECT_EQ(save.lastError, "Error parsing SaveFile: the save has no map (WRLD)");
}

TEST(SaveContainer, EmbeddedRulesThatWouldBeWrittenDifferentlyAreRefused) {
    auto rules = makeRules(2, 2, 1);
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    save.BICRules().BLDGS().Add({});
    save.BICRules().TECHS().Add({});
    test::fillSave(save, {});
    std::vector<uint8_t> bytes = save.bytes();
    ASSERT_TRUE(readSave(bytes, quiet, rules)->BICRules().TECHS().isValid());
    // TECH before BLDG in the embedded scenario: readable, but the game's order puts BLDG first.
    const int64_t bldg = findTag(bytes, "BLDG"), tech = findTag(bytes, "TECH"), game = findTag(bytes, "GAME");
    ASSERT_TRUE(bldg > 0 && bldg < tech && tech < game);
    std::vector<uint8_t> swapped(bytes.begin(), bytes.begin() + bldg);
    swapped.insert(swapped.end(), bytes.begin() + tech, bytes.begin() + game);
    swapped.insert(swapped.end(), bytes.begin() + bldg, bytes.begin() + tech);
    swapped.insert(swapped.end(), bytes.begin() + game, bytes.end());
    bool ok = true;
    auto refused = readSave(swapped, quiet, rules, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(refused->lastError.find("section \"BIC \") would not be written back as they were read"),
              std::string::npos)
        << refused->lastError;
    EXPECT_NE(refused->lastError.find("file offset " + std::to_string(bldg)), std::string::npos)
        << refused->lastError;
}

TEST(SaveContainer, AMapComingASecondTimeIsReported) {
    auto rules = makeRules(1, 1, 1);
    std::vector<uint8_t> bytes = test::saveBytes({}, rules);
    // Read again, it would take the place of the first: what the file holds would not be written.
    const int64_t map = findTag(bytes, "WRLD"), players = findTag(bytes, "LEAD");
    const std::vector<uint8_t> again(bytes.begin() + map, bytes.begin() + players);
    bytes.insert(bytes.begin() + players, again.begin(), again.end());
    RecordingDiagnostics diag;
    bool ok = true;
    auto save = readSave(bytes, diag, rules, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(
        save->lastError.find("section \"WRLD\" comes a second time at offset " + std::to_string(players)),
        std::string::npos)
        << save->lastError;
}

TEST(SaveContainer, MissingDefaultRulesAreNamed) {
    const std::vector<uint8_t> bytes = test::saveBytes({}, makeRules(2, 2, 2));
    SilentDiagnostics quiet;
    SaveFile save(quiet);  // no default rules, and the save's own scenario has no TECH
    StreamBuffer s;
    s.setBuffer(bytes);
    try {
        save.deserialize(s);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("conquests.biq"), std::string::npos) << e.what();
    }
}

// Remembers which edition's rules were asked for.
class AskedRules : public DefaultRulesSource {
public:
    explicit AskedRules(std::shared_ptr<BIC2> rules) : rules_(std::move(rules)) {}
    std::shared_ptr<BIC2> defaultRules(Edition e) override {
        asked.push_back(e);
        return rules_;
    }
    std::vector<Edition> asked;

private:
    std::shared_ptr<BIC2> rules_;
};

TEST(SaveContainer, DefaultRulesFollowTheMajorVersion) {
    auto rules = makeRules(1, 1, 1);
    for (auto [major, edition] : {std::pair{17, Edition::BaseGame}, std::pair{18, Edition::PlayTheWorld},
                                  std::pair{19, Edition::Conquests}, std::pair{24, Edition::Conquests}}) {
        SaveShape shape;
        shape.major = major;
        AskedRules source(rules);
        SilentDiagnostics quiet;
        SaveFile save(quiet, &source);
        StreamBuffer s;
        s.setBuffer(test::saveBytes(shape, rules));
        ASSERT_TRUE(save.deserialize(s)) << save.lastError;
        EXPECT_EQ(source.asked, std::vector<Edition>{edition}) << "major " << major;
        EXPECT_EQ(save.DefaultBICRules(), rules);
    }
    EXPECT_STREQ(defaultRulesFileName(saveEdition(18)), "civ3x.bix");
    EXPECT_STREQ(defaultRulesFileName(saveEdition(17)), "civ3mod.bic");
}

TEST(SaveContainer, EmbeddedRulesWinOverTheDefaultOnesSectionBySection) {
    auto rules = makeRules(5, 4, 3);
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    test::fillSave(save, {});
    save.BICRules().TECHS().Add({});
    save.BICRules().TECHS().Add({});
    EXPECT_EQ(save.effectiveCount(SectionId::TECH), 2);
    EXPECT_EQ(save.effectiveCount(SectionId::BLDG), 4);
    // A section present but empty is the save's own.
    save.BICRules().GOODS().clear();
    EXPECT_EQ(save.effectiveCount(SectionId::GOOD), 0);
    EXPECT_EQ(save.effectiveSection(SectionId::PRTO), nullptr);
}

TEST(SaveContainer, CachedDefaultRulesAreReadOncePerPath) {
    VORN_REQUIRE_TESTDATA(testdata);
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules source(files, &paths);
    auto first = source.defaultRules(Edition::Conquests);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(source.defaultRules(Edition::Conquests), first);
    EXPECT_EQ(source.defaultRules(Edition::PlayTheWorld), nullptr);  // no civ3x.bix there
}

TEST(SaveContainer, SetRulesResizesTheGameBlockOrRefusesWhatItCannotFollow) {
    auto rules = makeRules(3, 2, 1);
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(rules);
    test::fillSave(save, {});
    save.Game().KnownTech = {1, 2, 3};

    auto moreTechs = makeRules(5, 2, 1);
    ASSERT_TRUE(save.setRules(*moreTechs)) << save.lastError;
    EXPECT_EQ(save.Game().KnownTech, (std::vector<int32_t>{1, 2, 3, 0, 0}));
    EXPECT_EQ(save.effectiveCount(SectionId::TECH), 5);
    const std::vector<uint8_t> bytes = save.bytes();
    // The save now carries the new rules itself and reads back with them.
    auto back = readSave(bytes, quiet, rules);
    EXPECT_EQ(back->Game().KnownTech, save.Game().KnownTech);
    EXPECT_EQ(back->bytes(), bytes);

    // The players' arrays follow the buildings: kept as bytes they cannot, so nothing changes.
    auto moreBuildings = makeRules(5, 6, 1);
    EXPECT_FALSE(save.setRules(*moreBuildings));
    EXPECT_EQ(save.effectiveCount(SectionId::BLDG), 2);
    EXPECT_EQ(save.Game().GreatWonderCity.size(), 2u);
}

}  // namespace
}  // namespace vorn

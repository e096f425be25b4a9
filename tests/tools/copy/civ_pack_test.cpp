// Civilization packs between real scenarios: a civilization of the mod's scenario taken into another
// one with its units, references found by name, its civilopedia entries and art written beside the
// target; the result checks clean and round-trips, and undo gives the file back. A damaged pack is
// refused before anything changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "gametext/pedia_text.h"
#include "ops/copy/civ_pack.h"
#include "scenario/scenario_fields.h"
#include "tests/support/civ_pack_parts.h"
#include "tests/support/testdata.h"
#include "tests/tools/copy/fixtures.h"

namespace vorn::civpack_test {
namespace {

namespace fs = std::filesystem;
using copytool::CivPack;
using copytool::CivPackError;
using copytool::CopyDocument;
using test::checkText;

std::unique_ptr<CopyDocument> openDoc(const fs::path& p) {
    return std::make_unique<CopyDocument>(test::readScenarioFile(p), p);
}

int32_t indexOf(const BIC2& s, SectionId id, std::string_view name) {
    const auto i = findScenarioRecord(s, id, name);
    EXPECT_TRUE(i) << name;
    return i.value_or(-1);
}

CivPack packOf(const fs::path& scenario, std::string_view civ, const std::vector<fs::path>& roots = {}) {
    auto doc = openDoc(scenario);
    const copytool::CivPackExport e =
        copytool::exportCivPack(doc->model(), indexOf(doc->model(), SectionId::RACE, civ), roots);
    // Every pack goes through its bytes, as it does between two files.
    return copytool::decodeCivPack(copytool::encodeCivPack(e.pack));
}

void expectRoundTrip(const std::vector<uint8_t>& bytes) {
    SilentDiagnostics quiet;
    StreamBuffer in;
    in.setBuffer(bytes);
    BIC2 again;
    ASSERT_TRUE(again.deserialize(in, quiet)) << again.lastError;
    StreamBuffer out;
    again.serialize(out, quiet);
    EXPECT_EQ(out.takeBuffer(), bytes);
    EXPECT_EQ(checkText(again), "");
}

TEST(CivPackImport, RealScenarios) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto fileOf = [&](const char* name) {
        // The published files that are compressed are read as their expanded bytes.
        const fs::path e = testdata / "expanded" / name;
        return fs::exists(e) ? e : testdata / "scenarios" / name;
    };
    struct Case {
        const char* source;
        const char* civ;
        const char* target;
        std::vector<const char*> units;  // added, in order
        const char* king;                // the new civilization's king unit, "": none (the mod's shared
                                         // King, which the target does not have)
        const char* refused;             // part of the refusal, "" when it goes through
    };
    const Case cases[] = {
        {"James's Mod.biq", "Korea", "5 Mesoamerica.biq", {"Turtle Ship", "Wang Kon"}, "Wang Kon", ""},
        {"James's Mod.biq", "Lakota", "5 Mesoamerica.biq", {"Sunka Wakan"}, "", ""},
        // The target has the civilization already.
        {"James's Mod.biq", "Maya", "5 Mesoamerica.biq", {}, "", "RACE[6] has that name already"},
        // 32 civilizations: a unit's Availability has no bit for another.
        {"5 Mesoamerica.biq", "Olmecs", "James's Mod.biq", {}, "", "32 civilizations"},
        // Play the World records take the Conquests fields they lack as 0; the units' strategy
        // entries come along after every primary unit.
        {"TETurkhan Test of Time (World Map & Cities).bix",
         "Rome",
         "5 Mesoamerica.biq",
         {"Legionary", "Caesar", "Italian Infantry"},
         "Caesar",
         ""},
        // A file of the first edition cannot hold Conquests records.
        {"James's Mod.biq",
         "Korea",
         "Long Winded Changes v0.01 (BIC 2.05).bic",
         {},
         "",
         "of version 12.08 does not fit the layout of this file's version 2.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.civ) + " into " + c.target);
        const CivPack pack = packOf(fileOf(c.source), c.civ);
        auto doc = openDoc(fileOf(c.target));
        BIC2& s = doc->model();
        const std::vector<uint8_t> before = doc->bytes();
        const int32_t races = s.RACES().Count();
        const int32_t primaries = s.PRTOS().FirstStrategyIndex();
        if (*c.refused) {
            try {
                copytool::importCivPack(*doc, pack, {});
                ADD_FAILURE() << "not refused";
            } catch (const edit::EditRefused& e) {
                EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
            }
            EXPECT_EQ(doc->bytes(), before);
            EXPECT_FALSE(doc->isDirty());
            continue;
        }
        const copytool::CivPackOutcome out = copytool::importCivPack(*doc, pack, {});
        ASSERT_EQ(out.race, races);
        EXPECT_EQ(s.RACES().Item(races).Name.StringValue(), c.civ);
        EXPECT_EQ(s.RACES().Item(races).Counter, races);
        ASSERT_EQ(out.units.size(), c.units.size());
        for (size_t i = 0; i < c.units.size(); ++i) {
            EXPECT_EQ(out.units[i], primaries + int32_t(i));
            EXPECT_EQ(s.PRTOS().Item(out.units[i]).Name.StringValue(), c.units[i]);
        }
        // Strategy entries follow their new primary unit, after every primary one.
        int entries = 0;
        for (int32_t k = 0; k < s.PRTOS().Count(); ++k) {
            const auto& u = s.PRTOS().Item(k);
            if (std::find(out.units.begin(), out.units.end(), u.SameAs) == out.units.end()) continue;
            ++entries;
            EXPECT_GE(k, s.PRTOS().FirstStrategyIndex());
            EXPECT_EQ(u.Name.StringValue(), s.PRTOS().Item(u.SameAs).Name.StringValue());
        }
        EXPECT_EQ(entries, std::count_if(pack.units.begin(), pack.units.end(),
                                         [](const auto& u) { return u.primary != -1; }));
        EXPECT_EQ(s.RACES().Item(races).KingUnit, *c.king ? indexOf(s, SectionId::PRTO, c.king) : -1);
        // Its unique unit is its own; the common units take its bit, the others' units do not.
        const uint32_t bit = 1u << races;
        EXPECT_EQ(uint32_t(s.PRTOS().Item(out.units[0]).Availability), bit);
        EXPECT_NE(uint32_t(s.PRTOS().Item(indexOf(s, SectionId::PRTO, "Warrior")).Availability) & bit, 0u);
        EXPECT_EQ(uint32_t(s.PRTOS().Item(indexOf(s, SectionId::PRTO, "Jaguar Warrior")).Availability) & bit,
                  0u);
        // References the target cannot name are none and said so; those it can, follow the names.
        const auto& civ = s.RACES().Item(races);
        for (int32_t t : civ.StartTech) EXPECT_TRUE(t == -1 || t < s.TECHS().Count());
        EXPECT_FALSE(out.notes.empty());
        EXPECT_EQ(s.GAMES().Item(0).PlayableCiv.back(), races);
        EXPECT_EQ(checkText(s), "");
        const std::vector<uint8_t> after = doc->bytes();
        expectRoundTrip(after);

        doc->undo();
        EXPECT_EQ(doc->bytes(), before);
        doc->redo();
        EXPECT_EQ(doc->bytes(), after);
    }
}

// The mod's civilopedia without one civilization's entries and art: the pack brings them back as the
// mod had them.
TEST(CivPackImport, CarriesCivilopediaEntriesAndArt) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path mod = testdata / "mods" / "jamesmod";
    auto source = openDoc(testdata / "expanded" / "James's Mod.biq");
    const auto sourceRoots =
        copytool::scenarioRoots(source->model(), source->path(), copytool::GameFolders::single(mod));
    const copytool::CivPackExport exported = copytool::exportCivPack(
        source->model(), indexOf(source->model(), SectionId::RACE, "Korea"), sourceRoots);
    const CivPack pack = copytool::decodeCivPack(copytool::encodeCivPack(exported.pack));
    ASSERT_EQ(pack.files.size(), 1u);
    EXPECT_EQ(pack.files[0].path, "Art\\Units\\TurtleShip\\Turtleship.ini");

    test::TempDir tmp;
    const fs::path game = tmp / "game";
    fs::copy(mod, game, fs::copy_options::recursive);
    fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(game))
        fs::permissions(e.path(),
                        fs::perms::owner_read | fs::perms::owner_write |
                            (e.is_directory() ? fs::perms::owner_exec : fs::perms::none),
                        fs::perm_options::add);
    const char* files[] = {"Text/Civilopedia.txt", "Text/PediaIcons.txt"};
    std::map<std::string, std::string> modText;
    for (const char* f : files) {
        modText[f] = test::readFileText(mod / f);
        gametext::PediaText t = gametext::PediaText::parse(modText[f]);
        // The mod repeats some keys: every one goes.
        for (const CivPack::TextEntry& e : pack.entries)
            while (t.contains(e.key)) t.removeEntry(e.key);
        const std::string stripped = t.bytes();
        test::writeFileBytes(game / f, std::vector<uint8_t>(stripped.begin(), stripped.end()));
    }
    fs::remove_all(game / "Art" / "Units" / "TurtleShip");
    const std::string strippedPedia = test::readFileText(game / files[0]);

    auto doc = openDoc(testdata / "expanded" / "5 Mesoamerica.biq");
    copytool::GameTree tree;
    tree.roots = copytool::scenarioRoots(doc->model(), doc->path(), copytool::GameFolders::single(game));
    const copytool::CivPackOutcome out = copytool::importCivPack(*doc, pack, tree);
    EXPECT_EQ(out.newFolders, std::vector<fs::path>{game / "Art" / "Units" / "TurtleShip"});
    // Nothing reaches the disk before the save.
    EXPECT_FALSE(fs::exists(game / "Art" / "Units" / "TurtleShip"));
    ASSERT_TRUE(doc->save(tmp / "out.biq")) << doc->lastError();

    EXPECT_EQ(test::readFileText(game / "Art/Units/TurtleShip/Turtleship.ini"),
              test::readFileText(mod / "Art/Units/TurtleShip/Turtleship.ini"));
    for (const char* f : files) {
        const auto written = gametext::PediaText::parse(test::readFileText(game / f));
        const auto original = gametext::PediaText::parse(modText[f]);
        int found = 0;
        for (const CivPack::TextEntry& e : pack.entries) {
            if (e.file != (std::string(f) == files[0] ? 0u : 1u)) continue;
            ++found;
            ASSERT_TRUE(written.contains(e.key)) << e.key;
            // Line ends are the target file's.
            auto texts = [](const std::vector<gametext::TextLine>& lines) {
                std::vector<std::string> out;
                for (const auto& l : lines) out.push_back(l.text);
                return out;
            };
            EXPECT_EQ(texts(written.body(e.key)), texts(original.body(e.key))) << e.key;
        }
        EXPECT_GT(found, 0) << f;
    }

    // Undone and saved: the civilopedia as it was, the new folder gone.
    doc->undo();
    ASSERT_TRUE(doc->save(tmp / "out.biq")) << doc->lastError();
    EXPECT_EQ(test::readFileText(game / files[0]), strippedPedia);
    EXPECT_FALSE(fs::exists(game / "Art" / "Units" / "TurtleShip"));
}

// The target's Aztecs renamed, so that the mod's Aztecs can come in: their Jaguar Warrior is the
// target's own unit, which the newcomers may then build too; no second one is made.
TEST(CivPackImport, UnitTheTargetHasByNameIsTakenInstead) {
    VORN_REQUIRE_TESTDATA(testdata);
    const CivPack pack = packOf(testdata / "expanded" / "James's Mod.biq", "Aztecs");
    auto doc = openDoc(testdata / "expanded" / "5 Mesoamerica.biq");
    BIC2& s = doc->model();
    const int32_t aztecs = indexOf(s, SectionId::RACE, "Aztecs");
    doc->setField({SectionId::RACE, aztecs}, "Name", "Mexica");
    doc->setField({SectionId::RACE, aztecs}, "ID", "RACE_Mexica");
    const int32_t jaguar = indexOf(s, SectionId::PRTO, "Jaguar Warrior");
    const int32_t units = s.PRTOS().Count();
    const uint32_t before = uint32_t(s.PRTOS().Item(jaguar).Availability);

    const copytool::CivPackOutcome out = copytool::importCivPack(*doc, pack, {});
    // Only their king unit is new.
    ASSERT_EQ(out.units.size(), 1u);
    EXPECT_EQ(s.RACES().Item(out.race).KingUnit, out.units[0]);
    EXPECT_EQ(s.PRTOS().Count(), units + 1);
    EXPECT_EQ(uint32_t(s.PRTOS().Item(jaguar).Availability), before | (1u << out.race));
    EXPECT_NE(std::find(out.notes.begin(), out.notes.end(),
                        "the file has the unit Jaguar Warrior already (PRTO[" + std::to_string(jaguar) +
                            "]): taken instead of the pack's"),
              out.notes.end());
    EXPECT_EQ(checkText(s), "");
    doc->undo();
    EXPECT_EQ(uint32_t(s.PRTOS().Item(jaguar).Availability), before);
}

TEST(CivPackFile, DamagedPacksAreRefusedWhole) {
    VORN_REQUIRE_TESTDATA(testdata);
    const CivPack pack = packOf(testdata / "expanded" / "James's Mod.biq", "Korea");
    const std::vector<uint8_t> good = copytool::encodeCivPack(pack);
    ASSERT_EQ(std::string(good.begin(), good.begin() + 7), "CIV3MOD");

    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 3] ^= 0x40;
    std::vector<uint8_t> other = good;
    other[0] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"cut in half", cut, "checksum"},
        {"one byte changed", flipped, "checksum does not match"},
        {"empty", {}, "does not begin with CIV3MOD"},
        {"other magic", other, "does not begin with CIV3MOD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            copytool::decodeCivPack(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const CivPackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }

    // A pack sound as a file whose record is not: the import stops before the scenario changes.
    CivPack broken = pack;
    broken.units[0].record.resize(10);
    const CivPack readBack = copytool::decodeCivPack(copytool::encodeCivPack(broken));
    auto doc = openDoc(testdata / "expanded" / "5 Mesoamerica.biq");
    const std::vector<uint8_t> before = doc->bytes();
    EXPECT_THROW(copytool::importCivPack(*doc, readBack, {}), CivPackError);
    EXPECT_EQ(doc->bytes(), before);
    EXPECT_FALSE(doc->isDirty());
}

// Korea of the mod with its civilopedia, PediaIcons entries and the TurtleShip art folder.
CivPack modPack(const fs::path& testdata) {
    auto source = openDoc(testdata / "expanded" / "James's Mod.biq");
    const auto roots = copytool::scenarioRoots(source->model(), source->path(),
                                               copytool::GameFolders::single(testdata / "mods" / "jamesmod"));
    return copytool::exportCivPack(source->model(), indexOf(source->model(), SectionId::RACE, "Korea"), roots)
        .pack;
}

// Art files a hand-made pack may hold: only the pictures its PediaIcons entries name and the files of
// the unit art folders they name, below Art, of the kinds the game reads, each once without regard
// to case. Anything else refuses the whole pack, and the writer will not write it either.
TEST(CivPackFile, HostileArtFilesAreRefusedWhole) {
    VORN_REQUIRE_TESTDATA(testdata);
    const CivPack pack = modPack(testdata);
    const std::vector<uint8_t> good = copytool::encodeCivPack(pack);
    ASSERT_EQ(copytool::decodeCivPack(good).files.size(), 1u);
    struct Case {
        std::vector<std::string> paths;  // FILE parts added to the pack
        const char* message;
    };
    const Case cases[] = {
        {{"ddraw.dll"}, "\"ddraw.dll\" is not below Art\\"},
        {{"conquests.biq"}, "is not below Art\\"},
        {{"Art\\Units\\TurtleShip\\x.exe"}, "no kind of file the game reads"},
        {{"Art\\Units\\TurtleShip\\Turtleship"}, "no kind of file the game reads"},
        {{"\\Windows\\System32\\Art\\x.pcx"}, "not a path of plain names"},
        {{"\\\\server\\share\\Art\\x.pcx"}, "not a path of plain names"},
        {{"Art\\Units\\\\TurtleShip\\x.ini"}, "not a path of plain names"},
        {{"/abs/Art/Units/TurtleShip/x.ini"}, "cannot be written"},
        {{"~\\Art\\Units\\TurtleShip\\x.ini"}, "is not below Art\\"},
        {{"C:\\Art\\x.pcx"}, "cannot be written"},
        {{"Art\\..\\ddraw.pcx"}, "cannot be written"},
        {{"Art\\Units\\TurtleShip\\CON.ini"}, "cannot be written"},
        // Below Art, of a good kind, but named by none of the pack's entries.
        {{"Art\\Units\\Settler\\Settler.ini"}, "neither a picture"},
        {{"Art\\Civilopedia\\Icons\\Races\\nobody.pcx"}, "neither a picture"},
        // The same file twice: as written, in other case, in other case beyond ASCII.
        {{"Art\\Units\\TurtleShip\\Turtleship.ini"},
         "holds the art file \"Art\\Units\\TurtleShip\\Turtleship.ini\" twice"},
        {{"ART\\units\\TURTLESHIP\\turtleship.INI"}, "twice"},
        {{"Art\\Units\\TurtleShip\\\xc3\xa9t\xc3\xa9.wav", "Art\\Units\\TurtleShip\\\xc3\x89T\xc3\x89.wav"},
         "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.front());
        std::vector<std::pair<std::string, std::string>> parts;
        CivPack hostile = pack;
        for (const std::string& p : c.paths) {
            parts.push_back({"FILE", test::packFilePart(p, "MZ")});
            hostile.files.push_back({p, "MZ"});
        }
        try {
            copytool::decodeCivPack(test::withPackParts(good, parts));
            ADD_FAILURE() << "read";
        } catch (const CivPackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_THROW(copytool::encodeCivPack(hostile), CivPackError);
    }
    // A wave of a good name in the named folder is taken.
    const CivPack wav = copytool::decodeCivPack(test::withPackParts(
        good, {{"FILE", test::packFilePart("Art\\Units\\TurtleShip\\Fire.WAV", "RIFF")}}));
    EXPECT_EQ(wav.files.back().path, "Art\\Units\\TurtleShip\\Fire.WAV");
}

// The number of parts is capped: a pack at the cap reads, one part more is refused, and the writer
// does not write one.
TEST(CivPackFile, PartsUpToTheCap) {
    VORN_REQUIRE_TESTDATA(testdata);
    const CivPack pack = packOf(testdata / "expanded" / "James's Mod.biq", "Korea");
    const std::vector<uint8_t> good = copytool::encodeCivPack(pack);
    const uint32_t own = uint32_t(good[12]) | uint32_t(good[13]) << 8 | uint32_t(good[14]) << 16;
    // PediaIcons naming the art folder the files go in.
    std::vector<std::pair<std::string, std::string>> parts{
        {"TEXT", test::packNumber(1) + test::packString("ANIMNAME_PRTO_Many") + test::packNumber(1) +
                     test::packString("Many")}};
    CivPack many = pack;
    many.entries.push_back({1, "ANIMNAME_PRTO_Many", {"Many"}});
    for (uint32_t n = own + 1; n < copytool::kCivPackMaxParts; ++n) {
        const std::string path = "Art\\Units\\Many\\f" + std::to_string(n) + ".flc";
        parts.push_back({"FILE", test::packFilePart(path, "")});
        many.files.push_back({path, ""});
    }
    const CivPack atCap = copytool::decodeCivPack(test::withPackParts(good, parts));
    EXPECT_EQ(atCap.files.size(), copytool::kCivPackMaxParts - own - 1);
    EXPECT_EQ(copytool::encodeCivPack(many), test::withPackParts(good, parts));

    parts.push_back({"FILE", test::packFilePart("Art\\Units\\Many\\over.flc", "")});
    many.files.push_back({"Art\\Units\\Many\\over.flc", ""});
    try {
        copytool::decodeCivPack(test::withPackParts(good, parts));
        ADD_FAILURE() << "read";
    } catch (const CivPackError& e) {
        EXPECT_NE(std::string(e.what()).find("has 10001 parts; a pack holds at most 10000"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(copytool::encodeCivPack(many), CivPackError);
}

// What a unit's art folder holds that a pack cannot carry is named, not left out in silence: a pipe
// under an art file's name, a file of a kind the game does not read, a second file of a name Windows
// takes for the same. The rest is packed and reads.
TEST(CivPackExport, NamesWhatTheArtFolderHoldsAndThePackCannot) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path mod = testdata / "mods" / "jamesmod";
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    fs::create_directories(game / "Art" / "Units");
    fs::copy(mod / "Text", game / "Text");
    fs::copy(mod / "Art" / "Units" / "TurtleShip", game / "Art" / "Units" / "TurtleShip");
    // The unit's INI is a pipe.
    const fs::path folder = game / "Art" / "Units" / "TurtleShip";
    fs::remove(folder / "Turtleship.ini");
    ASSERT_EQ(::mkfifo((folder / "Turtleship.ini").c_str(), 0600), 0);
    test::writeFileBytes(folder / "Run.flc", {'F', 'L', 'C'});
    test::writeFileBytes(folder / "run.flc", {'f', 'l', 'c'});
    test::writeFileBytes(folder / "notes.txt", {'h', 'i'});
    fs::create_directories(folder / "old");

    auto source = openDoc(testdata / "expanded" / "James's Mod.biq");
    const auto roots =
        copytool::scenarioRoots(source->model(), source->path(), copytool::GameFolders::single(game));
    const copytool::CivPackExport e =
        copytool::exportCivPack(source->model(), indexOf(source->model(), SectionId::RACE, "Korea"), roots);
    auto noted = [&](const std::string& part) {
        return std::any_of(e.notes.begin(), e.notes.end(),
                           [&](const std::string& n) { return n.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(noted((folder / "Turtleship.ini").string() + " is not a plain file"))
        << ::testing::PrintToString(e.notes);
    EXPECT_TRUE(noted("Art\\Units\\TurtleShip\\notes.txt\" is no kind of file"));
    EXPECT_TRUE(noted((folder / "run.flc").string() + " has the name of " + (folder / "Run.flc").string()));
    const CivPack back = copytool::decodeCivPack(copytool::encodeCivPack(e.pack));
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files[0].path, "Art\\Units\\TurtleShip\\Run.flc");
}

// Art files follow the game folder's spelling: a folder the pack spells in other case is the one on
// disk, and a new folder spelt two ways is made once, as Windows has one.
TEST(CivPackImport, ArtFoldersAreMatchedWithoutCase) {
    VORN_REQUIRE_TESTDATA(testdata);
    CivPack pack = modPack(testdata);
    pack.entries.push_back({1, "ANIMNAME_PRTO_Many", {"Many"}});
    pack.files.push_back({"Art\\Units\\TURTLESHIP\\Attack.flc", "FLC"});
    pack.files.push_back({"Art\\Units\\Many\\a.flc", "a"});
    pack.files.push_back({"Art\\Units\\MANY\\b.flc", "b"});
    pack = copytool::decodeCivPack(copytool::encodeCivPack(pack));

    test::TempDir tmp;
    const fs::path game = tmp / "game";
    const fs::path turtle = game / "Art" / "Units" / "TurtleShip";
    fs::create_directories(turtle);
    fs::create_directories(game / "Text");
    for (const char* f : {"Civilopedia.txt", "PediaIcons.txt"})
        test::writeFileBytes(game / "Text" / f, {'#', 'E', 'O', 'F', '\r', '\n'});
    const std::string ini = pack.files[0].bytes;
    test::writeFileBytes(turtle / "Turtleship.ini", std::vector<uint8_t>(ini.begin(), ini.end()));

    auto doc = openDoc(testdata / "expanded" / "5 Mesoamerica.biq");
    copytool::GameTree tree;
    tree.roots = copytool::scenarioRoots(doc->model(), doc->path(), copytool::GameFolders::single(game));
    const copytool::CivPackOutcome out = copytool::importCivPack(*doc, pack, tree);
    EXPECT_EQ(out.newFolders, std::vector<fs::path>{game / "Art" / "Units" / "Many"});
    ASSERT_TRUE(doc->save(tmp / "out.biq")) << doc->lastError();
    EXPECT_EQ(test::readFileText(turtle / "Attack.flc"), "FLC");
    EXPECT_EQ(test::readFileText(turtle / "Turtleship.ini"), ini);
    EXPECT_EQ(test::readFileText(game / "Art" / "Units" / "Many" / "b.flc"), "b");
    std::vector<std::string> units;
    for (const auto& d : fs::directory_iterator(game / "Art" / "Units"))
        units.push_back(d.path().filename().string());
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<std::string>{"Many", "TurtleShip"}));
}

}  // namespace
}  // namespace vorn::civpack_test

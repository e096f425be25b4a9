// Inputs every command must refuse cleanly: a folder where a file is named (also a game folder whose
// text files are folders), and files far larger than any the game makes. Each is refused with exit 2
// and a message naming it, without a crash, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/input_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"
#include "tests/vorn/implode_writer.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::vornCli;

// Every file written by a run lands in `out`: it must stay empty.
bool nothingIn(const fs::path& out) {
    return fs::is_empty(out);
}

TEST(InputRefusal, AFolderInPlaceOfAnInputIsNamedAndRefused) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path out = tmp / "out";
    fs::create_directory(out);
    const fs::path folder = tmp / "Folder.biq";
    fs::create_directory(folder);
    const std::string scenario = quote(testdata / "scenarios" / "James's Mod.biq");
    const std::string rules = quote(testdata / "rules" / "conquests.biq");
    const std::string map = quote(testdata / "civ2" / "maps" / "NOVA_SMALL.MP");
    const std::string civ2Rules = quote(testdata / "civ2" / "rules" / "RULES.TXT");
    const std::string d = quote(folder), o = quote(out / "o.biq");
    for (const std::string& args : std::vector<std::string>{
             "info " + d,
             "check " + d,
             "roundtrip " + d,
             "dump " + d + " --json",
             "diff " + d + " " + scenario,
             "edit " + d + " --out " + o + " --set 'TECH[0].Cost=9'",
             "copy " + d + " --out " + o + " --record 'PRTO[0]'",
             "map stats " + d,
             "map-png " + d + " " + quote(out / "o.png"),
             "decompress " + d + " " + o,
             "pcx " + d,
             "image2map " + d + " " + o + " --rules " + rules,
             "image2map " + d + " " + o,
             "map2image " + scenario + " " + quote(out / "o.pcx") + " --palette " + d,
             "map read-cpf " + scenario + " " + d + " --out " + o,
             "cdd info " + d,
             "add-unit " + rules + " --out " + o + " --unit " + d,
             "convert-civ2 " + d + " " + civ2Rules + " " + o,
             "convert-civ2 " + map + " " + d + " " + o,
             "convert-civ2 " + map + " " + civ2Rules + " " + o + " --rules " + d,
             "pedia roundtrip " + d,
             "pedia check " + quote(tmp.path()) + " --scenario " + d,
         }) {
        SCOPED_TRACE(args);
        const CliResult r = vornCli(args, tmp);
        EXPECT_EQ(r.exit, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(folder.string() + " is a folder, not a file"), std::string::npos) << r.err;
        EXPECT_TRUE(nothingIn(out));
    }
}

// A game folder whose Text\Civilopedia.txt or Text\PediaIcons.txt is a folder: the unit wizard, the
// copy's passes over the texts, its lookup of a unit's ANIMNAME and the civilopedia check all refuse it.
TEST(InputRefusal, AGameFolderWhoseTextFileIsAFolderIsRefused) {
    VORN_REQUIRE_TESTDATA(testdata);
    const fs::path scenario = testdata / "scenarios" / "James's Mod.biq";
    for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) {
        SCOPED_TRACE(name);
        test::TempDir tmp;
        const fs::path game = tmp / "game", out = tmp / "out";
        fs::create_directories(game / "Text");
        fs::create_directory(out);
        for (const char* file : {"Civilopedia.txt", "PediaIcons.txt"})
            fs::copy(testdata / "mods" / "jamesmod" / "Text" / file, game / "Text" / file);
        const fs::path folder = game / "Text" / name;
        fs::remove(folder);
        fs::create_directory(folder);
        const std::string other =
            name == std::string("Civilopedia.txt") ? "PediaIcons.txt" : "Civilopedia.txt";
        const std::string before = test::readFileText(game / "Text" / other);
        const fs::path unit = tmp / "kong.txt";
        const std::string design = "name=Kong\nai-strategies=0\nanimation=same Warrior\npedia=add\n";
        test::writeFileBytes(unit, std::vector<uint8_t>(design.begin(), design.end()));
        for (const std::string& args : std::vector<std::string>{
                 "add-unit " + quote(testdata / "rules" / "conquests.biq") + " --out " +
                     quote(out / "o.biq") + " --unit " + quote(unit) + " --game-dir " + quote(game),
                 "copy " + quote(scenario) + " --out " + quote(out / "o.biq") +
                     " --record 'PRTO[Engineer]' --name Kong --pedia-key PRTO_Kong --game-dir " + quote(game),
                 "copy " + quote(scenario) + " --out " + quote(out / "o.biq") +
                     " --record 'BLDG[Temple]' --pedia-key BLDG_Shrine --game-dir " + quote(game),
                 "pedia check " + quote(game),
             }) {
            SCOPED_TRACE(args);
            const CliResult r = vornCli(args, tmp);
            EXPECT_EQ(r.exit, 2) << r.out << r.err;
            EXPECT_NE(r.err.find(folder.string() + " is a folder, not a file"), std::string::npos) << r.err;
            EXPECT_TRUE(nothingIn(out));
            EXPECT_EQ(test::readFileText(game / "Text" / other), before);
        }
    }
}

// Sparse files just over the cap: refused from their size alone, before a byte is read (reading
// them would take the cap's worth of memory and more).
TEST(InputRefusal, InputsOverTheSizeCapAreRefusedBeforeTheyAreRead) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path out = tmp / "out";
    fs::create_directory(out);
    const auto sparse = [&](const fs::path& from, const std::string& name, InputLimit limit) {
        const fs::path p = tmp / name;
        fs::copy_file(from, p);
        fs::resize_file(p, uint64_t(limit.bytes) + 1);
        return p;
    };
    const fs::path save = sparse(testdata / "saves" / "unc-test.sav", "huge.sav", kScenarioOrSaveLimit);
    const fs::path biq = sparse(testdata / "rules" / "conquests.biq", "huge.biq", kScenarioOrSaveLimit);
    const fs::path pedia =
        sparse(testdata / "mods" / "jamesmod" / "Text" / "Civilopedia.txt", "Civilopedia.txt", kTextLimit);
    const fs::path civ2Rules = sparse(testdata / "civ2" / "rules" / "RULES.TXT", "Rules.txt", kTextLimit);
    const fs::path unit = tmp / "unit.txt";
    test::writeFileBytes(unit, {'n', 'a', 'm', 'e', '=', 'K', '\n'});
    fs::resize_file(unit, uint64_t(kTextLimit.bytes) + 1);
    const std::string rules = quote(testdata / "rules" / "conquests.biq");
    const std::string o = quote(out / "o.biq");
    struct Case {
        std::string args;
        fs::path refused;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"info " + quote(save), save, "at most 256 MB"},
             {"check " + quote(save), save, "at most 256 MB"},
             {"info " + quote(biq), biq, "at most 256 MB"},
             {"edit " + quote(biq) + " --out " + o + " --set 'TECH[0].Cost=9'", biq, "at most 256 MB"},
             {"pedia roundtrip " + quote(pedia), pedia, "at most 64 MB"},
             {"add-unit " + rules + " --out " + o + " --unit " + quote(unit), unit, "at most 64 MB"},
             {"convert-civ2 " + quote(testdata / "civ2" / "maps" / "NOVA_SMALL.MP") + " " + quote(civ2Rules) +
                  " " + o,
              civ2Rules, "at most 64 MB"},
             {"decompress " + quote(save) + " " + o, save, "too large"},
         }) {
        SCOPED_TRACE(c.args);
        const CliResult r = vornCli(c.args, tmp);
        EXPECT_EQ(r.exit, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.refused.string() + " is too large"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(nothingIn(out));
    }
}

// A small compressed file that would expand to more than any game file: every command that reads it
// says so in the decoder's words, the words of decompress, and writes nothing.
TEST(InputRefusal, ADecompressionBombIsNamedAsSuchByEveryCommand) {
    test::TempDir tmp;
    const fs::path out = tmp / "out";
    fs::create_directory(out);
    test::ImplodeWriter bomb(false, 6);
    bomb.literal(0);
    for (int i = 0; i < 130000; ++i) bomb.match(518, 1);  // 67 MB from 300 KB
    const fs::path biq = tmp / "bomb.biq";
    test::writeFileBytes(biq, bomb.finish());
    const std::string o = quote(out / "o.biq");
    for (const std::string& args : {"info " + quote(biq), "check " + quote(biq), "dump " + quote(biq),
                                    "edit " + quote(biq) + " --out " + o + " --set 'TECH[0].Cost=9'",
                                    "decompress " + quote(biq) + " " + o}) {
        SCOPED_TRACE(args);
        const CliResult r = vornCli(args, tmp);
        EXPECT_EQ(r.exit, 2) << r.out << r.err;
        EXPECT_TRUE(test::matches(r.err, "bomb.biq: it would expand to more than 64 MiB")) << r.err;
        EXPECT_EQ(r.err.find("neither"), std::string::npos) << r.err;
        EXPECT_TRUE(nothingIn(out));
    }
}

// Zeros after what the game wrote: a Rules.txt so padded is refused; a compressed save keeps its
// stream, and the bytes after its end code are named in a warning.
TEST(InputRefusal, ZerosAfterTheContentAreRefusedOrNamed) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::vector<uint8_t> zeros(1 << 20, 0);

    auto rules = test::readFileBytes(testdata / "civ2" / "rules" / "RULES.TXT");
    const size_t textSize = rules.size();
    rules.insert(rules.end(), zeros.begin(), zeros.end());
    test::writeFileBytes(tmp / "Rules.txt", rules);
    const CliResult refused = vornCli("convert-civ2 " + quote(testdata / "civ2" / "maps" / "NOVA_SMALL.MP") +
                                          " " + quote(tmp / "Rules.txt") + " " + quote(tmp / "o.biq") +
                                          " --rules " + quote(testdata / "rules" / "conquests.biq"),
                                      tmp);
    EXPECT_EQ(refused.exit, 2) << refused.out;
    EXPECT_NE(refused.err.find((tmp / "Rules.txt").string() + ": a zero byte at offset " +
                               std::to_string(textSize)),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(tmp / "o.biq"));

    const fs::path save = testdata / "saves" / "COTM162.SAV";
    const CliResult plain = vornCli("decompress " + quote(save) + " " + quote(tmp / "plain.sav"), tmp);
    ASSERT_EQ(plain.exit, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    auto padded = test::readFileBytes(save);
    padded.insert(padded.end(), zeros.begin(), zeros.end());
    test::writeFileBytes(tmp / "padded.sav", padded);
    const CliResult warned =
        vornCli("decompress " + quote(tmp / "padded.sav") + " " + quote(tmp / "out.sav"), tmp);
    ASSERT_EQ(warned.exit, 0) << warned.err;
    EXPECT_NE(warned.err.find("warning: " + (tmp / "padded.sav").string() +
                              ": 1048576 bytes after the end of the "
                              "compressed data are ignored"),
              std::string::npos)
        << warned.err;
    EXPECT_EQ(test::readFileBytes(tmp / "out.sav"),
              test::readFileBytes(testdata / "expanded" / "COTM162.SAV"));
}

}  // namespace
}  // namespace vorn

#endif

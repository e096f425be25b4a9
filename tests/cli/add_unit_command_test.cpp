// vorn-cli add-unit, run as a user runs it: a unit with two AI strategies from a description into the
// Conquests rules with the mod folder as the game folder; descriptions that are refused write nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/stream_buffer.h"
#include "scenario/bic2.h"
#include "scenario/check.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::text;
using test::vornCli;

// Reads a scenario file through silent diagnostics. A failed read counts as a test failure naming
// the path and lastError, but the object is still returned, so the caller's later checks report
// what is missing.
std::unique_ptr<BIC2> readScenario(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p << ": " << scenario->lastError;
    return scenario;
}

// Writes the string's bytes unchanged, so the "\n" line ends of a description reach the command as
// written.
void write(const fs::path& p, const std::string& t) {
    test::writeFileBytes(p, std::vector<uint8_t>(t.begin(), t.end()));
}

// Counts matches, overlapping ones included, because each search restarts one character after the
// previous match.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(AddUnitCommand, AddsADescribedUnitWithItsArtAndCivilopediaEntries) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path game = tmp / "game";
    // The command writes art and text files into the game folder, so the mod is copied first.
    // Owner write permission is added to each copied entry because copies keep the modes of the
    // test data.
    fs::copy(testdata / "mods" / "jamesmod", game, fs::copy_options::recursive);
    for (const auto& e : fs::recursive_directory_iterator(game))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    // ai-strategies=0,1 asks for one unit record plus one strategy entry. The RUN animation line
    // gives file, sound and timing, separated by commas.
    write(tmp / "lancer.txt",
          "# a mounted lancer\n"
          "name = Test Lancer\n"
          "cost=40\nattack=4\ndefense=2\nmoves=2\n"
          "tech=Bronze Working\n"
          "available-to=Rome, 2\n"
          "ai-strategies=0,1\n"
          "abilities=0\n"
          "standard-orders=4,6\n"
          "position=after Horseman\n"
          "animation=new\n"
          "era-specific=1\neras=Middle Ages\n"
          "animation.DEFAULT=LancerDefault.flc\n"
          "animation.RUN=LancerRun.flc,LancerRun.wav,0.25\n"
          "pedia=add\n");
    const fs::path out = tmp / "out.biq";
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const CliResult r = vornCli("add-unit " + quote(rules) + " --out " + quote(out) + " --unit " +
                                    quote(tmp / "lancer.txt") + " --game-dir " + quote(game),
                                tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    auto before = readScenario(rules);
    auto after = readScenario(out);
    EXPECT_TRUE(checkScenario(*after).empty());
    // Two new records: the unit itself and the one strategy entry that the printed message
    // reports.
    ASSERT_EQ(after->PRTOS().Count(), before->PRTOS().Count() + 2);
    // The Horseman's index in the original file; position=after Horseman should put the new unit
    // at horseman + 1.
    int32_t horseman = -1;
    for (int32_t i = 0; i < before->PRTOS().Count(); ++i)
        if (before->PRTOS().Item(i).Name.StringValue() == "Horseman") horseman = i;
    ASSERT_GE(horseman, 0);
    const auto& unit = after->PRTOS().Item(horseman + 1);
    EXPECT_EQ(unit.Name.StringValue(), "Test Lancer");
    EXPECT_EQ(unit.ID.StringValue(), "PRTO_Test_Lancer");
    EXPECT_EQ(unit.Cost, 40);
    // 0b110 is 6, bits 1 and 2, matching the two entries of available-to.
    EXPECT_EQ(unit.Availability, 0b110);
    // The unit's own record keeps only strategy 0, as bit 0 with value 1; strategy 1 goes to the
    // extra record.
    EXPECT_EQ(unit.AIstrat, 1);
    // The tech index is looked up in the original file, which also checks that adding units leaves
    // the tech list in place.
    EXPECT_EQ(before->TECHS().Item(unit.prerequire).Name.StringValue(), "Bronze Working");
    // The strategy entry is appended last and points back to the new unit's index through SameAs.
    EXPECT_EQ(after->PRTOS().Item(after->PRTOS().Count() - 1).SameAs, horseman + 1);
    EXPECT_NE(
        r.out.find("added Test Lancer as PRTO[" + std::to_string(horseman + 1) + "] with 1 strategy entry"),
        std::string::npos)
        << r.out;
    // DEFAULT, given only a file, gets timing 0.500000 and an empty sound. RUN takes its sound and
    // timing 0.25 from the description. Lines end in CR LF.
    EXPECT_EQ(text(game / "Art/Units/Test Lancer/Test Lancer.ini"),
              "[Speed]\r\nNormal Speed=225\r\nFast Speed=225\r\n\r\n"
              "[Animations]\r\nDEFAULT=LancerDefault.flc\r\nRUN=LancerRun.flc\r\n\r\n"
              "[Timing]\r\nDEFAULT=0.500000\r\nRUN=0.25\r\n\r\n"
              "[Sound Effects]\r\nDEFAULT=\r\nRUN=LancerRun.wav\r\n\r\n"
              "[Version]\r\nVERSION=1\r\n[Palette]\r\nPALETTE=\r\n\r\n");
    // Newlines on both sides make the match exact, so keys that merely begin with this one are not
    // counted.
    EXPECT_EQ(count(text(game / "Text/Civilopedia.txt"), "\n#PRTO_Test_Lancer\n"), 1u);
    EXPECT_EQ(count(text(game / "Text/PediaIcons.txt"), "\n#ANIMNAME_PRTO_Test_Lancer\n"), 1u);
    // The one era chosen gets a folder of its own, the others none.
    EXPECT_EQ(count(text(game / "Text/PediaIcons.txt"), "\n#ANIMNAME_PRTO_Test_Lancer_ERAS_"), 1u);
    // An era's folder is named after the unit followed by the era.
    EXPECT_TRUE(fs::exists(game / "Art/Units/Test Lancer Middle Ages/Test Lancer Middle Ages.ini"));
    EXPECT_FALSE(fs::exists(game / "Art/Units/Test Lancer Ancient Times"));
}

// What the description does not say is taken from the file's units (7 and 1 in every real
// Conquests file); a unit that enslaves into nothing names no unit (-1), not the Settler (0).
TEST(AddUnitCommand, WordsNotDescribedFollowTheFilesUnits) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const struct {
        const char* file;
        const char* enslave;  // the description's line, or ""
        const char* into;     // the unit's name, or nullptr for none
    } cases[] = {
        {"rules/conquests.biq", "", nullptr},
        {"rules/conquests.biq", "enslave-to=Worker\n", "Worker"},
        {"expanded/James's Mod.biq", "", nullptr},
    };
    // Each case gives a minimal description with no animation or pedia, so no --game-dir is
    // needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.enslave);
        write(tmp / "unit.txt",
              std::string("name=Test Lancer\nai-strategies=0\nanimation=none\npedia=none\n") + c.enslave);
        // Removing the output first keeps a file left by the previous case from passing this one.
        fs::remove(tmp / "out.biq");
        const CliResult r = vornCli("add-unit " + quote(testdata / c.file) + " --out " +
                                        quote(tmp / "out.biq") + " --unit " + quote(tmp / "unit.txt"),
                                    tmp);
        ASSERT_EQ(r.exit, 0) << r.err;
        auto after = readScenario(tmp / "out.biq");
        const auto& units = after->PRTOS();
        int32_t made = -1, into = -1;
        for (int32_t i = 0; i < units.Count(); ++i) {
            if (units.Item(i).ID.StringValue() == "PRTO_Test_Lancer") made = i;
            // The `into < 0` test keeps the first unit with that name.
            if (c.into && units.Item(i).Name.StringValue() == c.into && into < 0) into = i;
        }
        ASSERT_GE(made, 0);
        const auto& unit = units.Item(made);
        // Without an enslave-to line the expected value is -1, not 0.
        EXPECT_EQ(unit.EnslaveResults, c.into ? into : -1);
        // These values are not in the description, so they come from the file's existing units.
        EXPECT_EQ(unit.ShieldCostType, 7);
        EXPECT_EQ(unit.PRTOUnknown1, 1);
        EXPECT_EQ(unit.PRTOUnknown2, 1);
        EXPECT_EQ(unit.PRTOUnknown3, 1);
        EXPECT_EQ(unit.PRTOUnknown4, 1);
    }
}

TEST(AddUnitCommand, ARefusedDescriptionWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const struct {
        const char* description;
        const char* said;
    } cases[] = {
        {"name=Lancer\nai-strategies=0\nanimation=none\npedia=none\ncolour=red\n", "unknown key colour"},
        {"name=Lancer\nai-strategies=0\nanimation=none\npedia=none\ntech=Time Travel\n",
         "TECH has no such record"},
        {"name=Lancer\nai-strategies=0\nanimation=none\npedia=none\nabilities=32\n", "bit number 32"},
        {"name=Lancer\nkey=PRTO_Settler\nai-strategies=0\nanimation=none\npedia=none\n",
         "PRTO_Settler already"},
        {"name=Lancer\nai-strategies=0\n", "without --game-dir"},
    };
    // All cases share one output path; a refused description must leave it absent.
    for (const auto& c : cases) {
        write(tmp / "unit.txt", c.description);
        const CliResult r = vornCli("add-unit " + quote(rules) + " --out " + quote(tmp / "out.biq") +
                                        " --unit " + quote(tmp / "unit.txt"),
                                    tmp);
        // Exit status 2 marks a refusal, and the error text must name the cause.
        EXPECT_EQ(r.exit, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp / "out.biq")) << c.said;
    }
}

}  // namespace
}  // namespace vorn

#endif

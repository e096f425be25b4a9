// vorn-cli edit, diff and check, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "scenario/bic2.h"
#include "tests/cli/cli_run.h"
#include "tests/support/testdata.h"

#if defined(VORN_CLI_PATH)

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::CliResult;
using test::quote;
using test::readScenarioFile;
using test::text;
using test::vornCli;

// Four --set operations, two of them on TECH[12].Cost; the edited file is then compared with the
// original through diff, in text and JSON.
TEST(EditCommand, RunsTheOperationsInOrderAndWritesOnlyTheOutput) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const auto before = test::readFileBytes(rules);
    const fs::path out = tmp / "out.biq";
    const CliResult r = vornCli("edit " + quote(rules) + " --out " + quote(out) +
                              " --set 'TECH[12].Cost=40' --set 'PRTO[Warrior].attack=2' --set 'PRTO[Galley].Name=Trireme'"
                              " --set 'TECH[12].Cost=41'",
                          tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    // The input file's bytes are unchanged; edit writes only the file given by --out.
    EXPECT_EQ(test::readFileBytes(rules), before);
    auto edited = readScenarioFile(out);
    EXPECT_EQ(edited->TECHS().Item(12).Cost, 41);  // the later --set wins: they run in order

    // diff exits 1 when the files differ and 0 when they are the same (checked at the end), so
    // exit 1 here is a result, not an error.
    const CliResult diff = vornCli("diff " + quote(rules) + " " + quote(out), tmp);
    EXPECT_EQ(diff.exit, 1) << diff.err;
    EXPECT_NE(diff.out.find("TECH[12]"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Cost: "), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Name: \"Galley\" -> \"Trireme\""), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("attack: "), std::string::npos) << diff.out;

    const CliResult json = vornCli("diff --json " + quote(rules) + " " + quote(out), tmp);
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_FALSE(doc["identical"].get<bool>());
    // Three differences come from the four --set: the two on TECH[12].Cost end in a single change
    // to one value.
    EXPECT_EQ(doc["differences"].size(), 3u);
    EXPECT_EQ(doc["differences"][0]["section"], "PRTO");

    // A file compared with itself gives exit 0 and the single line "identical".
    const CliResult same = vornCli("diff " + quote(rules) + " " + quote(rules), tmp);
    EXPECT_EQ(same.exit, 0);
    EXPECT_EQ(same.out, "identical\n");
}

// Structural operations by index and by name, in order with --set: the --set names the copy the
// --copy before it made.
TEST(EditCommand, RemoveSwapAndCopyRunInOrderWithSet) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    auto original = readScenarioFile(rules);
    const fs::path out = tmp / "out.biq";
    // Six flags make five operations, because --name belongs to the --copy before it. The --set
    // then names the record by its new name Trireme, so it has to run after the copy.
    const CliResult r = vornCli("edit " + quote(rules) + " --out " + quote(out) +
                                    " --copy 'PRTO[Galley]' --name 'Trireme' --set 'PRTO[Trireme].attack=3'"
                                    " --swap 'BLDG[1],BLDG[Temple]' --remove 'TECH[5]' --copy 'TECH[0]'",
                                tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    // Stdout reports the operation count; 5 confirms that --name was not counted as an operation
    // of its own.
    EXPECT_NE(r.out.find("5 operations"), std::string::npos) << r.out;
    auto edited = readScenarioFile(out);

    // primaries counts the original's unit types whose SameAs is -1. The copy is expected at that
    // index: with N such types at 0..N-1, the Trireme is Item(N).
    const int32_t primaries = [&] {
        int32_t n = 0;
        for (const auto& p : original->PRTOS().items()) n += p.SameAs == -1;
        return n;
    }();
    // The copy comes after the last unit type; the Galley's strategy entries were copied with it.
    const BIC_PrototypeStructure& trireme = edited->PRTOS().Item(primaries);
    EXPECT_EQ(trireme.Name.StringValue(), "Trireme");
    EXPECT_EQ(trireme.attack, 3);
    EXPECT_EQ(trireme.SameAs, -1);
    // GE rather than exactly one more, because the Galley's strategy entries were copied along
    // with it and add records of their own.
    EXPECT_GE(edited->PRTOS().Count(), original->PRTOS().Count() + 1);

    // BLDG[Temple] is index 3 in the original, so the swap of BLDG[1] with BLDG[Temple] exchanges
    // records 1 and 3.
    ASSERT_EQ(original->BLDGS().Item(3).Name.StringValue(), "Temple");
    EXPECT_EQ(edited->BLDGS().Item(1).Name.StringValue(), "Temple");
    EXPECT_EQ(edited->BLDGS().Item(3).Name.StringValue(), original->BLDGS().Item(1).Name.StringValue());

    // TECH[5] is gone; the copy of TECH[0] is the last technology and keeps its name.
    ASSERT_EQ(edited->TECHS().Count(), original->TECHS().Count());
    // The count is unchanged because one record was removed and one copy added. Indices below 5
    // keep their records, index 5 now holds the old 6, and the copy of TECH[0] is last.
    EXPECT_EQ(edited->TECHS().Item(4).Name.StringValue(), original->TECHS().Item(4).Name.StringValue());
    EXPECT_EQ(edited->TECHS().Item(5).Name.StringValue(), original->TECHS().Item(6).Name.StringValue());
    EXPECT_EQ(edited->TECHS().Item(edited->TECHS().Count() - 1).Name.StringValue(),
              original->TECHS().Item(0).Name.StringValue());

    // The result of all five operations has to pass check, which reports problems through a
    // nonzero exit.
    const CliResult check = vornCli("check " + quote(out), tmp);
    EXPECT_EQ(check.exit, 0) << check.out;

    // A removal the references refuse: nothing is written and the message names who refuses it.
    const CliResult refused = vornCli("edit " + quote(rules) + " --out " + quote(tmp / "no.biq") +
                                          " --set 'TECH[1].Cost=1' --remove 'ERAS[0]'",
                                      tmp);
    // The --set before the refused --remove is not written either: exit 2 and no file. stderr
    // names a TECH record, the one that refuses the removal.
    EXPECT_EQ(refused.exit, 2);
    EXPECT_NE(refused.err.find("TECH["), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(tmp / "no.biq"));
}

TEST(EditCommand, BadInputWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rules = quote(testdata / "rules" / "conquests.biq");
    const fs::path out = tmp / "out.biq";
    // Each case is a full command line; says is a piece of text stderr must contain. OUT, where
    // present, stands for the output path.
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"edit " + quote(tmp / "none.biq") + " --out OUT --set 'TECH[1].Cost=1'", "none.biq"},
        {"edit " + rules + " --out OUT --set 'TECH1.Cost=1'", "is not TAG[record].Field"},
        {"edit " + rules + " --out OUT --set 'TECH[1].Cost'", "gives no value"},
        {"edit " + rules + " --out OUT --set 'XXXX[1].Cost=1'", "no section XXXX"},
        {"edit " + rules + " --out OUT --set 'PRTO[Nobody].attack=1'", "PRTO has no record Nobody"},
        {"edit " + rules + " --out OUT --set 'TECH[1].Cost=1' --set 'TECH[1].Cost=x'", "takes a number"},
        {"edit " + rules + " --out OUT --name Trireme", "follows no --copy"},
        {"edit " + rules + " --out OUT --remove 'TECH[999]'", "TECH has no record 999"},
        {"edit " + rules + " --out OUT --remove 'TECH5'", "is not TAG[record]"},
        {"edit " + rules + " --out OUT --swap 'BLDG[1]'", "is not TAG[a],TAG[b]"},
        {"edit " + rules + " --out OUT --swap 'BLDG[1],TECH[2]'", "two sections"},
        {"edit " + rules + " --out OUT --copy 'RULE[0]' --name x", "have no name"},
        {"edit " + rules + " --out OUT --copy 'TECH[0]' --name '" + std::string(40, 'x') + "'", "--name"},
        {"edit " + rules + " --out OUT", "no operation given"},
        {"edit " + rules + " --set 'TECH[1].Cost=1'", "--out"},
        {"edit " + rules + " --out OUT --set 'TECH[1].Name=\xe4\xb8\xad'", "U+4E2D"},
        {"diff " + rules, "B"},
        {"diff " + rules + " " + quote(tmp / "none.biq"), "none.biq"},
    };
    // Not every case has OUT (the case without --out, and the diff cases), so the replace is
    // guarded by the find.
    for (const auto& c : cases) {
        std::string args = c.args;
        // SCOPED_TRACE shows the command after the replacement, so a failure points at the exact
        // line that was run.
        if (size_t at = args.find("OUT"); at != std::string::npos) args.replace(at, 3, quote(out));
        SCOPED_TRACE(args);
        const CliResult r = vornCli(args, tmp);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // All cases share one out path, so this also shows that no earlier case left a file.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(EditCommand, TextsInTheChosenCodePage) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const fs::path out = tmp / "out.biq";
    // "Great Wall" in Chinese: two characters of two bytes each in code page 936.
    const std::string wall = "\xe9\x95\xbf\xe5\x9f\x8e";
    // The name is passed as UTF-8 (six bytes) and stored in code page 936 as two two-byte
    // characters. The four bytes checked on the next line are the stored form.
    CliResult r = vornCli("edit --codepage 936 " + quote(rules) + " --out " + quote(out) + " --set 'BLDG[0].Name=" + wall + "'", tmp);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(readScenarioFile(out)->BLDGS().Item(0).Name.StringValue().size(), 4u);
    r = vornCli("diff --codepage 936 " + quote(rules) + " " + quote(out), tmp);
    // diff in the same code page turns the stored bytes back into the same UTF-8 text that was
    // passed in.
    EXPECT_NE(r.out.find("Name: \"Palace\" -> \"" + wall + "\""), std::string::npos) << r.out;
}

// Every real scenario and rules file checks clean through the command, the compressed ones too.
TEST(CheckCommand, EveryRealScenarioChecksClean) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    std::vector<fs::path> files = {testdata / "rules" / "conquests.biq"};
    for (const auto& e : fs::directory_iterator(testdata / "scenarios")) files.push_back(e.path());
    // The lower bound guards against an emptied or misplaced scenarios folder turning the loop
    // into a test of nearly nothing.
    ASSERT_GE(files.size(), 15u);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        const CliResult r = vornCli("check " + quote(f), tmp);
        // Exit 0 means no errors. The output must be either "no findings" or start with "no
        // errors; ", and rfind at position 0 is a starts-with test.
        EXPECT_EQ(r.exit, 0) << r.out << r.err;
        // Notes (values real files carry that the game takes) are counted, not listed.
        EXPECT_TRUE(r.out == "no findings\n" || r.out.rfind("no errors; ", 0) == 0) << r.out;
    }
}

// A file damaged through the model: check must name the section, record and field of both
// findings, in text and in JSON.
TEST(CheckCommand, NamesSectionRecordAndFieldOfEachFinding) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path rules = testdata / "rules" / "conquests.biq";
    const fs::path damaged = tmp / "damaged.biq";
    // The edit refuses both sets; the bytes are damaged through the model.
    EXPECT_EQ(vornCli("edit " + quote(rules) + " --out " + quote(damaged) + " --set 'TECH[3].prerequisite[1]=999'", tmp)
                  .exit,
              2);
    {
        // The edit above refuses out-of-range values, so the model is changed and serialized
        // directly to produce a file that holds them.
        auto s = readScenarioFile(rules);
        s->TECHS().Item(3).prerequisite[1] = 999;
        s->PRTOS().Item(2).upgradeto = 9999;
        StreamBuffer out;
        SilentDiagnostics quiet;
        s->serialize(out, quiet);
        test::writeFileBytes(damaged, out.data());
    }
    const CliResult r = vornCli("check " + quote(damaged), tmp);
    // Exit 1 is the code for a file that has findings, as opposed to 2 for input that cannot be
    // read.
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("TECH[3].prerequisite[1]: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PRTO[2].upgradeto: "), std::string::npos) << r.out;

    const CliResult json = vornCli("check --json " + quote(damaged), tmp);
    EXPECT_EQ(json.exit, 1);
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["kind"], "scenario");
    // Exactly two findings, one per damaged value; any other count would mean check missed one or
    // reported something else.
    ASSERT_EQ(doc["findings"].size(), 2u) << json.out;
    std::set<std::string> where;
    for (const auto& f : doc["findings"]) {
        where.insert(f["section"].get<std::string>() + "[" + std::to_string(f["record"].get<int>()) + "]." +
                     f["field"].get<std::string>());
        EXPECT_FALSE(f["message"].get<std::string>().empty());
    }
    // The findings are compared as a set, so their order in the JSON does not matter.
    EXPECT_EQ(where, (std::set<std::string>{"TECH[3].prerequisite[1]", "PRTO[2].upgradeto"}));

    // The undamaged rules file gives exit 0 and an empty findings array.
    const CliResult clean = vornCli("check --json " + quote(rules), tmp);
    EXPECT_EQ(clean.exit, 0);
    EXPECT_TRUE(nlohmann::json::parse(clean.out)["findings"].empty());

    // What is neither a scenario nor a save, or no file: bad input.
    test::writeFileBytes(tmp / "text.biq", {'h', 'e', 'l', 'l', 'o'});
    // Five bytes of text and a path that does not exist are both bad input: exit 2, and stderr
    // names the file.
    for (const fs::path& bad : {tmp / "text.biq", tmp / "none.biq"}) {
        const CliResult b = vornCli("check " + quote(bad), tmp);
        EXPECT_EQ(b.exit, 2) << bad;
        EXPECT_NE(b.err.find(bad.filename().string()), std::string::npos) << b.err;
    }
}

// Scripts pass --rules-dir to every command that reads a file; scenarios and the other files take it
// and do not need it.
TEST(RulesDirOption, EveryCommandThatReadsFilesTakesIt) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const std::string rulesDir = " --rules-dir " + quote(testdata / "rules");
    const std::string rules = quote(testdata / "rules" / "conquests.biq");
    const std::string scenario = quote(testdata / "scenarios" / "Manhattan.biq");
    const std::string save = quote(testdata / "saves" / "unc-test.sav");
    const std::string out = quote(tmp / "out");
    // The unit description that the add-unit command below reads from unit.txt.
    const std::string unit = "name=Lancer\nai-strategies=0\nanimation=none\npedia=none\n";
    test::writeFileBytes(tmp / "unit.txt", std::vector<uint8_t>(unit.begin(), unit.end()));
    // One command line for each command that reads a file. Their outputs go to paths derived from
    // out, and some later commands read what an earlier one wrote, such as the map-less file from
    // map remove.
    const std::string commands[] = {
        "info " + scenario,
        "info " + save,
        "dump " + scenario + " --out " + out,
        "dump " + save + " --out " + out,
        "roundtrip " + scenario,
        "roundtrip " + save,
        "diff " + scenario + " " + scenario,
        "edit " + scenario + " --out " + out + ".biq --set 'TECH[1].Cost=5'",
        "check " + scenario,
        "check " + save,
        "map-png " + scenario + " " + out + ".png",
        "map-png " + save + " " + out + ".png",
        "export-map " + save + " " + out + ".biq",
        "decompress " + quote(testdata / "saves" / "COTM162.SAV") + " " + out + ".sav",
        "pcx " + quote(testdata / "mods/jamesmod/Art/Units/units_32.pcx"),
        "copy " + rules + " --out " + out + "-copy.biq --record 'PRTO[Galley]'",
        "civ export " + quote(testdata / "scenarios" / "James's Mod.biq") + " 'RACE[1]' " + out + ".civ",
        "civ import " + quote(testdata / "scenarios" / "5 Mesoamerica.biq") + " " + out + ".civ --out " +
            out + "-civ.biq",
        "add-unit " + rules + " --out " + out + "-unit.biq --unit " + quote(tmp / "unit.txt"),
        "pedia roundtrip " + quote(testdata / "mods/jamesmod/Text/Civilopedia.txt"),
        "map export " + scenario + " " + out + "-map.biq",
        "map import " + quote(testdata / "scenarios" / "Custom Rules Only.biq") + " --from " +
            quote(testdata / "scenarios" / "Custom Map Only.biq") + " --out " + out + "-import.biq",
        "map remove " + scenario + " --out " + out + "-nomap.biq",
        "map stats " + scenario,
        "map cpf " + scenario + " " + out + ".cpf",
        "convert-civ2 " + quote(testdata / "civ2/maps/NOVA_SMALL.MP") + " " +
            quote(testdata / "civ2/rules/RULES.TXT") + " " + out + ".bix --edition ptw --rules " +
            quote(testdata / "scenarios" / "TETurkhan Test of Time (World Map & Cities).bix"),
    };
    for (const std::string& c : commands) {
        SCOPED_TRACE(c);
        // --rules-dir is appended to each command line, and each must still succeed.
        const CliResult r = vornCli(c + rulesDir, tmp);
        EXPECT_EQ(r.exit, 0) << r.err;
    }
    // Commands whose inputs here give findings or a refusal give the same with the option: pedia check
    // lists what the folder lacks, read-cpf into a file without a map is refused.
    for (const std::string& c :
         {"pedia check " + quote(testdata / "mods/jamesmod"),
          "map read-cpf " + out + "-nomap.biq " + out + ".cpf --out " + out + "-starts.biq"}) {
        SCOPED_TRACE(c);
        const CliResult with = vornCli(c + rulesDir, tmp);
        const CliResult without = vornCli(c, tmp);
        EXPECT_NE(with.exit, 0);
        EXPECT_EQ(with.exit, without.exit);
        EXPECT_EQ(with.err, without.err);
    }
}

}  // namespace
}  // namespace vorn

#endif

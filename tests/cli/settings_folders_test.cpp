// The commands that need the default rules find the game's folder through the settings file the
// settings window writes, with no option and no environment variable naming it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/install_paths.h"
#include "savegame/default_rules.h"
#include "tests/cli/cli_run.h"

#if defined(VORN_CLI_PATH)
namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// vorn-cli in a home of its own: no Wine prefix, no VORN_*_PATH, the settings file of `home`.
CliResult cliAtHome(const TempDir& home, const std::string& args) {
    const std::string env =
        "env -u VORN_CIV3_PATH -u VORN_PTW_PATH -u VORN_C3C_PATH -u WINEPREFIX HOME=" + quote(home.path()) +
        " XDG_CONFIG_HOME=" + quote(home / "config") + " ";
    const std::string cmd = env + quote(std::string(VORN_CLI_PATH)) + " " + args + " >" +
                            quote(home / "stdout") + " 2>" + quote(home / "stderr");
    const int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), text(home / "stdout"), text(home / "stderr")};
}

// The settings file as the settings window leaves it, naming the folder of Conquests.
void writeSettings(const TempDir& home, const fs::path& conquests) {
    fs::create_directories(home / "config" / "Ostrel");
    std::ofstream(home / "config" / "Ostrel" / "VORN.conf")
        << "[General]\nC3CPath=" << conquests.string() << "\nLanguageFile=VORN.TXT\n";
}

TEST(SettingsFolders, CommandsFindTheDefaultRulesThroughTheSettingsFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    TempDir tmp;
    // The picture image2map reads, drawn with the rules given by hand.
    const fs::path image = tmp / "custom.pcx";
    ASSERT_EQ(vornCli("map2image " + quote(testdata / "scenarios/Custom Map Only.biq") + " " + quote(image) +
                          " --rules-dir " + quote(testdata / "rules"),
                      tmp)
                  .exit,
              0);
    struct Row {
        const char* command;
        std::string args;  // OUT stands for the file written
    };
    const std::vector<Row> rows = {
        {"convert-civ2", quote(testdata / "civ2/maps/Boudicca.mp") + " " +
                             quote(testdata / "civ2/rules/RulesToT.txt") + " OUT"},
        {"image2map", quote(image) + " OUT"},
        // A save whose own rules hold only VER# and GAME: it does not read without the default rules.
        {"map-png", quote(testdata / "saves/unc-test.sav") + " OUT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        TempDir home;
        const std::string out = row.command == std::string("map-png") ? "out.png" : "out.biq";
        std::string args = row.args;
        args.replace(args.find("OUT"), 3, quote(home / out));
        const std::string command = std::string(row.command) + " " + args;

        // No settings yet: the rules are said to be missing, and where to set their folder.
        const CliResult without = cliAtHome(home, command);
        EXPECT_NE(without.exit, 0) << without.out;
        EXPECT_TRUE(matches(without.err, "default rules of Conquests \\(conquests.biq\\) are missing"))
            << without.err;
        EXPECT_NE(without.err.find("C3CPath"), std::string::npos) << without.err;
        EXPECT_FALSE(fs::exists(home / out));

        writeSettings(home, testdata / "rules");
        const CliResult with = cliAtHome(home, command);
        EXPECT_EQ(with.exit, 0) << with.err;
        EXPECT_TRUE(fs::is_regular_file(home / out));
        EXPECT_EQ(with.err.find("missing"), std::string::npos) << with.err;
    }
}

// The folder named in the settings is where the rules were looked for.
TEST(SettingsFolders, MissingRulesNameTheFileLookedFor) {
    VORN_REQUIRE_TESTDATA(testdata);
    TempDir home;
    fs::create_directories(home / "empty game");
    writeSettings(home, home / "empty game");
    const CliResult r =
        cliAtHome(home, "map-png " + quote(testdata / "saves/unc-test.sav") + " " + quote(home / "out.png"));
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find((home / "empty game" / "conquests.biq").string()), std::string::npos) << r.err;
}

// Default rules that are not where the game's folder says: nothing is opened (the file would be
// blamed as too short or damaged); the one message says they are missing, where they were looked
// for and which setting names the folder, once however often they are asked for.
TEST(SettingsFolders, MissingDefaultRulesAreToldOnceAsMissing) {
    TempDir game;
    RecordingDiagnostics diag;
    FixedInstallPaths paths(game.path());
    ScenarioFiles files(diag, &paths);
    CachedDefaultRules rules(files, &paths, &diag);
    EXPECT_EQ(rules.defaultRules(Edition::Conquests), nullptr);
    EXPECT_EQ(rules.defaultRules(Edition::Conquests), nullptr);
    EXPECT_EQ(rules.defaultRules(Edition::BaseGame), nullptr);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 0);
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 2);
    std::vector<std::string> said;
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Message) said.push_back(e.text);
    EXPECT_EQ(said[0], "the default rules of Conquests (conquests.biq) are missing: looked for " +
                           (game / "conquests.biq").string() +
                           ", which is not there; set the folder of Conquests in the settings (C3CPath)");
    EXPECT_NE(said[1].find("(civ3mod.bic)"), std::string::npos) << said[1];
    EXPECT_NE(said[1].find("(Civ3Path)"), std::string::npos) << said[1];

    // No folder known at all.
    EXPECT_EQ(
        missingDefaultRulesText(Edition::PlayTheWorld, {}),
        "the default rules of Play the World (civ3x.bix) are missing: the folder of Play the World is not "
        "known; set the folder of Play the World in the settings (PTWPath)");
}

// A folder of the settings that is not on disk is shown as such and is a finding; an existing one is not.
TEST(SettingsFolders, PathsMarksAFolderThatDoesNotExist) {
    TempDir home;
    writeSettings(home, home / "moved away");
    CliResult r = cliAtHome(home, "paths");
    EXPECT_EQ(r.exit, 1) << r.out;
    EXPECT_TRUE(matches(r.out, "C3CPath: [^\n]*moved away/\n  from settings[^\n]*\n  does not exist"))
        << r.out;
    r = cliAtHome(home, "paths --json");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("\"exists\": false"), std::string::npos) << r.out;

    fs::create_directories(home / "moved away");
    r = cliAtHome(home, "paths");
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.out.find("does not exist"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vorn::test
#endif

// Finding the game's three editions in Wine and Proton prefixes, with the overrides.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>

#include "gamepaths/game_paths.h"
#include "tests/gamepaths/prefix_fixture.h"

namespace vorn::gamepaths {
namespace {

namespace fs = std::filesystem;
using test::makePrefix;
using test::regFile;
using test::TempDir;

class Discovery : public ::testing::Test {
protected:
    // Found paths use '/' separators, so on any other platform the fixture skips its tests.
    void SetUp() override {
        // The paths found are compared as Linux writes them; Windows reads its own registry instead.
        if (fs::path::preferred_separator != '/') GTEST_SKIP() << "Wine and Proton prefixes are searched on Linux";
    }
    DiscoveryOptions options() {
        DiscoveryOptions o;
        // Environment lookups are answered only from the fixture's map, and home points into the
        // temporary folder.
        o.env = [this](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
        o.home = (dir / "home").string();
        return o;
    }
    // Results are indexed by edition: 0 the base game, 1 Play the World, 2 Conquests, matching the
    // order of the log lines below.
    std::array<InstallPathInfo, kEditions> discover(const DiscoveryOptions& o) {
        return discoverInstallPaths(o, diag);
    }

    TempDir dir;
    std::map<std::string, std::string> env;
    RecordingDiagnostics diag;
};

TEST_F(Discovery, CompleteEditionKeyOnlyInA64BitPrefix) {
    // Steam's Complete edition writes only the Atari key; the folder exists in another case.
    fs::path prefix = makePrefix(
        dir / "wine", regFile("win64", R"(Software\\Wow6432Node\\Atari\\Civilization III - Complete Edition)",
                              R"(C:\\Program Files (x86)\\Civilization III Complete)"));
    // The folder exists on disk in lowercase while the registry spells it in mixed case. The path
    // found uses the on-disk spelling and ends in "/".
    fs::create_directories(prefix / "drive_c" / "program files (x86)" / "civilization iii complete");
    env["WINEPREFIX"] = prefix.string();

    auto paths = discover(options());
    const std::string expected =
        (prefix / "drive_c" / "program files (x86)" / "civilization iii complete").string() + "/";
    EXPECT_EQ(paths[0].path, expected);
    EXPECT_EQ(paths[0].origin, PathOrigin::WinePrefix);
    EXPECT_EQ(paths[0].source, prefix.string());
    // The .reg file doubles its backslashes; windowsPath holds the value with single ones.
    EXPECT_EQ(paths[0].windowsPath, R"(C:\Program Files (x86)\Civilization III Complete)");
    EXPECT_TRUE(paths[1].path.empty());
    EXPECT_EQ(paths[2].origin, PathOrigin::NotFound);
    EXPECT_EQ(diag.logLines(), (std::vector<std::string>{"Civ3path: " + expected, "PTW not installed.",
                                                         "Conquest not installed."}));
}

TEST_F(Discovery, PlainKeysOf32BitPrefixAndMappedDrives) {
    // Play the World on drive D: through dosdevices; Conquests with its trailing backslash already.
    fs::path prefix = makePrefix(dir / "wine32",
                                 regFile("win32", R"(Software\\Infogrames\\Civ3PTW)", R"(D:\\Civ3\\PTW)") +
                                     regFile("win32", R"(Software\\Infogrames\\Conquests)", R"(c:\\C3C\\)"));
    fs::create_directories(dir / "disk" / "CIV3" / "ptw");
    fs::create_directories(prefix / "dosdevices");
    // Drive D: is mapped by a dosdevices link to a folder whose case differs from the registry
    // value. The result is reached through the link's canonical target.
    fs::create_directory_symlink(dir / "disk", prefix / "dosdevices" / "d:");
    env["WINEPREFIX"] = prefix.string();

    auto paths = discover(options());
    EXPECT_EQ(paths[1].path, (fs::canonical(dir / "disk") / "CIV3" / "ptw").string() + "/");
    EXPECT_EQ(paths[1].key, R"(Software\Infogrames\Civ3PTW)");
    // Not on disk: kept as given below the drive, and still one separator at the end.
    EXPECT_EQ(paths[2].path, (prefix / "drive_c" / "C3C").string() + "/");
}

// Precedence is environment variable, then settings, then prefixes. An empty settings entry, as
// for the base game here, is no override, so the Proton prefix under home still supplies that
// path.
TEST_F(Discovery, OverridesWinOverPrefixesAndProtonIsSearched) {
    fs::path proton = dir / "home" / ".local/share/Steam/steamapps/compatdata/3910/pfx";
    makePrefix(proton, regFile("win64", R"(Software\\Wow6432Node\\Infogrames Interactive\\Civilization III)",
                               R"(C:\\Civ3)") +
                           regFile("win64", R"(Software\\Wow6432Node\\Infogrames\\Conquests)", R"(C:\\C3C)"));
    env["VORN_C3C_PATH"] = "/games/conquests";
    DiscoveryOptions o = options();
    o.settings = {"", "/games/ptw/", "/games/ignored-c3c"};
    o.settingsSource = "VORN.conf";

    auto paths = discover(o);
    EXPECT_EQ(paths[0].path, (proton / "drive_c" / "Civ3").string() + "/");
    EXPECT_EQ(paths[0].origin, PathOrigin::WinePrefix);
    EXPECT_EQ(paths[1].path, "/games/ptw/");
    EXPECT_EQ(paths[1].origin, PathOrigin::Settings);
    EXPECT_EQ(paths[1].source, "VORN.conf");
    // The environment value gains its trailing "/".
    EXPECT_EQ(paths[2].path, "/games/conquests/");
    EXPECT_EQ(paths[2].origin, PathOrigin::Environment);
    EXPECT_EQ(paths[2].source, "VORN_C3C_PATH");
}

TEST_F(Discovery, KeyOrderAndIncompletePrefixes) {
    // The first prefix holds the key but no path: the next prefix is asked. Within one prefix the
    // Infogrames key comes before the Complete edition's.
    fs::path first = makePrefix(
        dir / "first", "WINE REGISTRY Version 2\n#arch=win32\n[Software\\\\Infogrames\\\\Civ3PTW] 1\n");
    env["WINEPREFIX"] = first.string();
    fs::path proton = dir / "home" / ".steam/steam/steamapps/compatdata/1/pfx";
    makePrefix(
        proton,
        regFile("win32", R"(Software\\Infogrames\\Civ3PTW)", R"(C:\\PTW)") +
            regFile("win32", R"(SOFTWARE\\Atari\\Civilization III - Complete Edition)", R"(C:\\Atari)") +
            regFile("win32", R"(Software\\Infogrames Interactive\\Civilization III)", R"(C:\\Infogrames)"));
    auto paths = discover(options());
    EXPECT_EQ(paths[1].path, (proton / "drive_c" / "PTW").string() + "/");
    // Both the Atari key and the Infogrames Interactive key are present; the Infogrames value
    // wins.
    EXPECT_EQ(paths[0].windowsPath, R"(C:\Infogrames)");
    // WINEPREFIX is listed before the Proton prefix found under home.
    EXPECT_EQ(candidatePrefixes(options().env, (dir / "home").string()),
              (std::vector<fs::path>{first, proton}));
}

TEST_F(Discovery, GamePathsDiscoverOnceAndAnswerByKind) {
    fs::path prefix =
        makePrefix(dir / "wine", regFile("win32", R"(SOFTWARE\\Infogrames\\Conquests)", R"(C:\\C3C)"));
    env["WINEPREFIX"] = prefix.string();
    GamePaths paths(options(), &diag);
    // GamePaths does not run discovery when constructed; the first query triggers it.
    EXPECT_TRUE(diag.entries.empty());  // nothing happens before the first question
    EXPECT_EQ(paths.C3CPath(), (prefix / "drive_c" / "C3C").string() + "/");
    EXPECT_EQ(paths.installPath(Edition::Conquests), fs::path(paths.C3CPath()));
    // Numeric editions 1 to 3 are answered; 0 and 4 give an empty string.
    EXPECT_EQ(paths.path(3), paths.C3CPath());
    EXPECT_EQ(paths.path(0), "");
    EXPECT_EQ(paths.path(4), "");
    EXPECT_TRUE(paths.installPath(Edition::Unknown).empty());
    EXPECT_EQ(paths.installPath(Edition::BaseGame), fs::path());
    // One log entry per edition after the single discovery, though several queries were made.
    EXPECT_EQ(diag.entries.size(), 3u);
}

TEST(MapWindowsPath, DrivesThatAreNotThere) {
    TempDir dir;
    fs::create_directories(dir / "drive_c");
    // A drive letter with no drive folder, a network share and a relative path all give no result.
    // A bare "C:" maps to drive_c.
    EXPECT_FALSE(mapWindowsPath(dir.path(), R"(E:\Games)"));
    EXPECT_FALSE(mapWindowsPath(dir.path(), R"(\\server\share\Civ3)"));
    EXPECT_FALSE(mapWindowsPath(dir.path(), "relative"));
    EXPECT_EQ(*mapWindowsPath(dir.path(), "C:"), dir / "drive_c");
}

// `vorn-cli paths` run for real: the prefix of WINEPREFIX, a settings file, nothing else of the user.
#ifdef VORN_CLI_EXE
std::string run(const std::string& command) {
    // Collects the command's standard output until fread returns 0; an empty string means popen
    // failed or nothing was printed.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(CliPaths, PrintsTheMappedFolderAndItsOrigin) {
    TempDir dir;
    fs::path prefix =
        makePrefix(dir / "pfx", regFile("win64", R"(Software\\Wow6432Node\\Infogrames\\Conquests)",
                                        R"(C:\\Program Files (x86)\\Infogrames\\Conquests)"));
    fs::create_directories(prefix / "drive_c" / "Program Files (x86)" / "Infogrames" / "Conquests");
    fs::create_directories(dir / "config" / "Ostrel");
    // The settings value is quoted and contains a comma and a space. It is printed back unchanged
    // apart from the added trailing "/".
    std::ofstream(dir / "config" / "Ostrel" / "VORN.conf") << "[General]\nPTWPath=\"/games/p,t w\"\n";

    // The three override variables are unset, so only WINEPREFIX and the settings file under
    // XDG_CONFIG_HOME supply paths.
    const std::string command = "env -u VORN_CIV3_PATH -u VORN_PTW_PATH -u VORN_C3C_PATH HOME='" +
                                (dir / "home").string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' WINEPREFIX='" + prefix.string() + "' '" VORN_CLI_EXE "' paths";
    const std::string out = run(command);
    const std::string mapped =
        (prefix / "drive_c" / "Program Files (x86)" / "Infogrames" / "Conquests").string() + "/";
    EXPECT_NE(out.find("C3CPath: " + mapped + "\n  from Wine prefix " + prefix.string()), std::string::npos)
        << out;
    EXPECT_NE(out.find("Civ3Path: not found"), std::string::npos) << out;
    EXPECT_NE(
        out.find("PTWPath: /games/p,t w/\n  from settings " + (dir / "config/Ostrel/VORN.conf").string()),
        std::string::npos)
        << out;

    // With --no-settings the PTW override is ignored, so that edition is reported as not found.
    const std::string skipped = run(command + " --no-settings");
    EXPECT_NE(skipped.find("PTWPath: not found"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("settings overrides: skipped"), std::string::npos) << skipped;
}
#endif

}  // namespace
}  // namespace vorn::gamepaths

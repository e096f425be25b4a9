// Game paths as the game's files write them, found in folders whose names are in any case.
#include <gtest/gtest.h>

#include <fstream>

#include "gamepaths/game_paths.h"
#include "gamepaths/resolve.h"
#include "tests/support/testdata.h"

namespace vorn::gamepaths {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

TEST(ResolveGamePath, MatchesEachPartInAnyCase) {
    test::TempDir game;
    touch(game / "Art/Units/Warrior/Warrior.INI");
    touch(game / "Art/Units/Units_32.pcx");
    touch(game / "Text/Civilopedia.txt");
    // Two names that differ in case alone: the exact one wins, else the first in name order. (Where
    // the system ignores case they are one folder, "Data".)
    touch(game / "Data/a.txt");
    touch(game / "DATA/b.txt");
    const bool oneFolder = fs::exists(game / "data");

    struct Case {
        const char* gamePath;
        const char* found;  // below the game folder
    };
    const Case cases[] = {
        {R"(Art\Units\units_32.pcx)", "Art/Units/Units_32.pcx"},
        {"art/units/warrior/warrior.ini", "Art/Units/Warrior/Warrior.INI"},
        {R"(\Text\\civilopedia.txt)", "Text/Civilopedia.txt"},  // a leading or doubled separator
        {R"(Art\.\Units\UNITS_32.PCX)", "Art/Units/Units_32.pcx"},
        // A missing part and what follows it are kept as written: the file to create.
        {R"(Art\Units\Trireme\Trireme.ini)", "Art/Units/Trireme/Trireme.ini"},
        {R"(ART\units\NewUnit)", "Art/Units/NewUnit"},
        {"Data/a.txt", "Data/a.txt"},
        {"DATA/b.txt", oneFolder ? "Data/b.txt" : "DATA/b.txt"},
        {"data", oneFolder ? "Data" : "DATA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveGamePath(game.path(), c.gamePath), game.path() / c.found) << c.gamePath;
    EXPECT_EQ(splitGamePath(R"(\Art\\.\Units\)"), (std::vector<std::string>{"Art", "Units"}));
}

TEST(ResolveGamePath, ProvidersFindTheRulesFileInAnyCase) {
    test::TempDir folder;
    touch(folder / "Conquests.BIQ");
    const FolderPaths rules(folder.path());
    EXPECT_EQ(rules.gameFile(Edition::Conquests, "conquests.biq"), folder / "Conquests.BIQ");
    EXPECT_EQ(rules.gameFile(Edition::BaseGame, "civ3mod.bic"), folder / "civ3mod.bic");

    DiscoveryOptions options;
    options.env = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "VORN_C3C_PATH") return folder.path().string();
        return std::nullopt;
    };
    options.prefixes = std::vector<fs::path>{};
    const GamePaths paths(options);
    EXPECT_EQ(paths.gameFile(Edition::Conquests, "conquests.biq"), folder / "Conquests.BIQ");
    EXPECT_TRUE(paths.gameFile(Edition::PlayTheWorld, "civ3x.bix").empty()) << "not installed";
}

}  // namespace
}  // namespace vorn::gamepaths

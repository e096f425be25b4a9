// vorn-cli map2image and image2map on a real scenario and the real rules: the round trip through a
// PCX file, the summaries, and refusals that write nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scenario/check.h"
#include "scenario/tile.h"
#include "scenario/wmap.h"
#include "tests/cli/cli_run.h"
#include "ops/imagemap/terrain_palette.h"

#if defined(VORN_CLI_PATH)
namespace vorn::test {
namespace {

namespace fs = std::filesystem;

TEST(ImageMapCommands, AMapBecomesAnImageAndTheImageTheSameMapAgain) {
    VORN_REQUIRE_TESTDATA(testdata);
    TempDir tmp;
    const fs::path scenario = testdata / "expanded" / "5 Mesoamerica.biq";
    const fs::path image = tmp / "meso.pcx", back = tmp / "meso.biq";
    const CliResult toImage =
        vornCli("map2image " + quote(scenario) + " " + quote(image) + " --rules-dir " + quote(testdata / "rules"), tmp);
    ASSERT_EQ(toImage.exit, 0) << toImage.err;
    const auto original = readScenarioFile(scenario);
    const auto& map = original->WMAPS().Item(0);
    EXPECT_NE(toImage.out.find(std::to_string(map.Width) + " x " + std::to_string(map.Height) + " pixels"),
              std::string::npos)
        << toImage.out;

    const CliResult toMap = vornCli("image2map " + quote(image) + " " + quote(back) + " --rules " +
                                        quote(testdata / "rules" / "conquests.biq") + " --json",
                                    tmp);
    ASSERT_EQ(toMap.exit, 0) << toMap.err;
    const nlohmann::json summary = nlohmann::json::parse(toMap.out);
    EXPECT_EQ(summary["width"], map.Width);
    EXPECT_EQ(summary["height"], map.Height);
    EXPECT_EQ(summary["compact"], false);
    EXPECT_EQ(summary["edition"], "Conquests");
    const auto made = readScenarioFile(back);
    EXPECT_TRUE(checkScenario(*made).empty());
    ASSERT_EQ(made->TILES().Count(), original->TILES().Count());
    int landDiffers = 0, land = 0;
    for (int i = 0; i < made->TILES().Count(); ++i) {
        const int was = original->TILES().Item(i).ConquestsTerrain >> 4, now = made->TILES().Item(i).ConquestsTerrain >> 4;
        land += was < 11;
        landDiffers += (was < 11 || now < 11) && was != now;
    }
    EXPECT_GT(land, 0);
    EXPECT_EQ(landDiffers, 0);
    int counted = 0;
    for (const auto& terrain : summary["terrains"]) counted += terrain["tiles"].get<int>();
    EXPECT_EQ(counted, made->TILES().Count());
}

TEST(ImageMapCommands, RefusedInputSaysWhyAndWritesNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    TempDir tmp;
    // A 14 x 16 image painted with the Conquests palette.
    const auto rules = readScenarioFile(testdata / "rules" / "conquests.biq");
    std::string error;
    const auto palette = imagemap::defaultPalette(*rules, error);
    ASSERT_TRUE(palette) << error;
    const fs::path tiny = tmp / "tiny.pcx";
    ASSERT_GT(companion::PcxImage(14, 16, imagemap::pcxPalette(*palette), 2).write(tiny), 0);
    struct Case {
        std::string args, says;
    };
    const fs::path out = tmp / "out.biq";
    const Case cases[] = {
        {"image2map " + quote(tiny) + " " + quote(out) + " --rules " + quote(testdata / "rules" / "conquests.biq"),
         "14 x 16"},
        {"image2map " + quote(tiny) + " " + quote(out) + " --rules-dir " + quote(tmp.path()), "give the rules with --rules"},
        {"image2map " + quote(testdata / "rules" / "conquests.biq") + " " + quote(out), "PCX"},
    };
    for (const Case& c : cases) {
        const CliResult r = vornCli(c.args, tmp);
        EXPECT_EQ(r.exit, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.args;
    }
}

}  // namespace
}  // namespace vorn::test
#endif

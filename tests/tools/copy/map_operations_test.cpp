// The map operations of the copy tool on real scenarios: export, import, removal, options and the
// statistics, each undone to the very bytes it started from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "edit/scenario_document.h"
#include "scenario/check.h"
#include "tests/support/testdata.h"
#include "tests/tools/copy/fixtures.h"
#include "ops/copy/map_operations.h"
#include "ops/copy/map_statistics.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::checkText;
using test::readScenarioFile;

edit::ScenarioDocument document(const fs::path& p) {
    return edit::ScenarioDocument(readScenarioFile(p), p);
}

// The map of one scenario taken over by a rules file: the map sections come over byte for byte,
// the result checks clean, and undo gives back the rules file as it was.
TEST(ImportMap, ExportedMapImportsIntoARulesFileByteForByte) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const auto withMap = readScenarioFile(testdata / "scenarios" / "Custom All.biq");
    SilentDiagnostics quiet;
    std::string error;
    const fs::path exported = tmp / "map.biq";
    ASSERT_TRUE(exportMap(*withMap, exported, false, quiet, error)) << error;

    // The exported file is a scenario with the map and nothing of the rules.
    const auto mapFile = readScenarioFile(exported);
    EXPECT_TRUE(mapFile->hasMap());
    EXPECT_EQ(mapFile->Sections() & kRulesPresent, 0u);
    EXPECT_EQ(mapSectionBytes(*mapFile), mapSectionBytes(*withMap));

    auto doc = document(testdata / "rules" / "conquests.biq");
    const std::vector<uint8_t> before = doc.bytes();
    ASSERT_FALSE(doc.model().hasMap());
    doc.apply(importMap(doc.model(), readScenarioFile(exported), "map.biq"));
    EXPECT_TRUE(doc.isDirty());
    EXPECT_EQ(mapSectionBytes(doc.model()), mapSectionBytes(*withMap));
    EXPECT_EQ(checkText(doc.model()), "");

    doc.undo();
    EXPECT_EQ(doc.bytes(), before);
    doc.redo();
    EXPECT_EQ(mapSectionBytes(doc.model()), mapSectionBytes(*withMap));

    // Edits of the imported map reach the document that holds it now.
    const int32_t width = doc.model().WMAPS().Item(0).Width;
    doc.setField({SectionId::WMAP, 0}, "Width", std::to_string(width));
    EXPECT_EQ(doc.model().WMAPS().Item(0).Width, width);
}

TEST(ImportMap, ReplacesAMapAndUndoGivesTheOldOneBack) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto doc = document(testdata / "scenarios" / "Custom Rules and Map.biq");
    const std::vector<uint8_t> before = doc.bytes();
    const auto other = readScenarioFile(testdata / "scenarios" / "Custom Map Only with Units.biq");
    const std::vector<uint8_t> otherMap = mapSectionBytes(*other);
    ASSERT_NE(mapSectionBytes(doc.model()), otherMap);
    doc.apply(
        importMap(doc.model(), readScenarioFile(testdata / "scenarios" / "Custom Map Only with Units.biq"), "other"));
    EXPECT_EQ(mapSectionBytes(doc.model()), otherMap);
    EXPECT_EQ(checkText(doc.model()), "");
    doc.undo();
    EXPECT_EQ(doc.bytes(), before);
}

// Each refusal leaves the document as it was and says why, naming what is at fault.
TEST(ImportMap, RefusesWhatWouldLoseOrBreakTheMap) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto doc = document(testdata / "scenarios" / "Custom Rules and Map.biq");
    const std::vector<uint8_t> before = doc.bytes();
    auto refusal = [&](std::unique_ptr<BIC2> source) {
        try {
            doc.apply(importMap(doc.model(), std::move(source), "other.biq"));
        } catch (const edit::EditRefused& e) {
            return std::string(e.what());
        }
        return std::string("(accepted)");
    };

    // A rules-only file has no map to give: the old map must stay.
    const std::string rulesOnly = refusal(readScenarioFile(testdata / "rules" / "conquests.biq"));
    EXPECT_NE(rulesOnly.find("other.biq holds no map"), std::string::npos) << rulesOnly;

    // A map of Play the World: its tiles are 16 bytes shorter than this Conquests file's.
    const std::string older =
        refusal(readScenarioFile(testdata / "expanded" / "TETurkhan Test of Time (World Map & Cities).bix"));
    EXPECT_NE(older.find("version 11.18"), std::string::npos) << older;
    EXPECT_NE(older.find("12.08"), std::string::npos) << older;

    // A tile naming a resource beyond this file's: the tile and the index are named.
    auto badResource = readScenarioFile(testdata / "scenarios" / "Custom Map Only.biq");
    badResource->TILES().Item(51).Resource = 99;
    const std::string resource = refusal(std::move(badResource));
    EXPECT_NE(resource.find("tile 51 (3,1) has resource 99"), std::string::npos) << resource;

    // A unit of a unit type this file does not have.
    auto badUnit = readScenarioFile(testdata / "scenarios" / "Custom Map Only with Units.biq");
    ASSERT_GT(badUnit->Units().Count(), 0);
    badUnit->Units().Item(0).PRTOID = 5000;
    const std::string unit = refusal(std::move(badUnit));
    EXPECT_NE(unit.find("does not fit this file: UNIT[0]"), std::string::npos) << unit;

    EXPECT_EQ(doc.bytes(), before);
    EXPECT_EQ(doc.undoStack().count(), 0u);
}

// A map of another version whose records are laid out the same (12.07 and 12.08) comes over.
TEST(ImportMap, TakesAMapOfAnotherVersionWithTheSameLayout) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto source = readScenarioFile(testdata / "expanded" / "5 Mesoamerica.biq");
    ASSERT_EQ(source->formatVersion(), kV12_07);
    auto doc = document(testdata / "expanded" / "5 Mesoamerica.biq");
    doc.model().Version().Item(0).MinorVersion = 8;
    const std::vector<uint8_t> map = mapSectionBytes(*source);
    doc.apply(removeMap(doc.model()));
    doc.apply(importMap(doc.model(), std::move(source), "5 Mesoamerica.biq"));
    EXPECT_EQ(mapSectionBytes(doc.model()), map);
}

TEST(RemoveMap, TakesEveryMapSectionAndUndoPutsThemBack) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto doc = document(testdata / "scenarios" / "MEM Europe (Small).biq");
    const std::vector<uint8_t> before = doc.bytes();
    doc.apply(removeMap(doc.model()));
    EXPECT_FALSE(doc.model().hasMap());
    EXPECT_TRUE(mapSectionBytes(doc.model()).empty());
    EXPECT_NE(doc.model().Sections() & kRulesPresent, 0u);
    EXPECT_EQ(checkText(doc.model()), "");
    // Written and read again, the file has its rules and no map.
    StreamBuffer s;
    s.setBuffer(doc.bytes());
    BIC2 again;
    SilentDiagnostics quiet;
    ASSERT_TRUE(again.deserialize(s, quiet));
    EXPECT_FALSE(again.hasMap());
    EXPECT_EQ(again.BLDGS().Count(), doc.model().BLDGS().Count());

    EXPECT_THROW(removeMap(doc.model()), edit::EditRefused);
    doc.undo();
    EXPECT_EQ(doc.bytes(), before);
}

// The huts of a Play the World map sit in the old overlay byte, those of a Conquests map in
// C3COverlays; bit 5 in both, as the players' maps have them.
TEST(MapOptions, FlagsAndHutRemovalAreUndoableEdits) {
    VORN_REQUIRE_TESTDATA(testdata);
    struct Case {
        const char* file;
        int32_t huts;
    };
    for (const Case& c : {Case{"scenarios/Euro.bic", 66}, Case{"scenarios/MEM Europe (Small).biq", 19}}) {
        SCOPED_TRACE(c.file);
        auto doc = document(testdata / c.file);
        const std::vector<uint8_t> before = doc.bytes();
        EXPECT_EQ(goodyHutCount(doc.model()), c.huts);
        const int32_t flags = doc.model().WMAPS().Item(0).flgMapFlags;

        const MapFlags old = mapFlags(doc.model());
        doc.apply(setMapFlags(doc.model(), {!old.roundWorld, !old.polarIce}));
        EXPECT_EQ(doc.model().WMAPS().Item(0).flgMapFlags, flags ^ (kRoundWorldFlag | kPolarIceFlag));
        doc.apply(removeGoodyHuts(doc.model()));
        EXPECT_EQ(goodyHutCount(doc.model()), 0);
        // Nothing else of the tiles changes: pollution (bit 6) and the rest of the overlays stay.
        auto original = readScenarioFile(testdata / c.file);
        for (int32_t i = 0; i < original->TILES().Count(); ++i) {
            const auto& was = original->TILES().Item(i);
            const auto& now = doc.model().TILES().Item(i);
            ASSERT_EQ(now.Overlays | kGoodyHutOverlay, was.Overlays | kGoodyHutOverlay) << i;
            ASSERT_EQ(now.C3COverlays | kGoodyHutOverlay, was.C3COverlays | kGoodyHutOverlay) << i;
        }
        doc.undo();
        EXPECT_EQ(goodyHutCount(doc.model()), c.huts);
        doc.undo();
        EXPECT_EQ(doc.bytes(), before);
    }
}

TEST(MapOptions, RefusedWithoutAMap) {
    VORN_REQUIRE_TESTDATA(testdata);
    auto rules = readScenarioFile(testdata / "rules" / "conquests.biq");
    EXPECT_THROW(setMapFlags(*rules, {true, true}), edit::EditRefused);
    EXPECT_THROW(removeGoodyHuts(*rules), edit::EditRefused);
    EXPECT_THROW(removeMap(*rules), edit::EditRefused);
    SilentDiagnostics quiet;
    std::string error;
    test::TempDir tmp;
    EXPECT_FALSE(exportMap(*rules, tmp / "map.biq", false, quiet, error));
    EXPECT_FALSE(fs::exists(tmp / "map.biq"));
}

// The statistics against a count of its own: each tile's class through its continent, each
// resource through the tiles.
TEST(MapStatistics, MatchACountOfTheTiles) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* file :
         {"expanded/TETurkhan Test of Time (World Map & Cities).bix", "scenarios/Manhattan.biq"}) {
        SCOPED_TRACE(file);
        auto scenario = readScenarioFile(testdata / file);
        std::map<int32_t, int64_t> byClass;
        std::map<int32_t, int32_t> byResource;
        for (const BIC_TileStructure& t : scenario->TILES().items()) {
            ++byClass[scenario->conts().Item(t.CONTID).Class];
            if (t.Resource >= 0) ++byResource[t.Resource];
        }
        const MapStatistics stats = mapStatistics(*scenario);
        EXPECT_EQ(stats.landTiles, byClass[1]);
        EXPECT_EQ(stats.waterTiles, byClass[0]);
        EXPECT_EQ(stats.allTiles(), scenario->TILES().Count());
        // The header's count, which real maps keep below the number of CONT records.
        EXPECT_EQ(stats.continents, scenario->WMAPS().Item(0).numCONT);
        ASSERT_EQ(int32_t(stats.resources.size()), scenario->GOODS().Count());
        for (int32_t r = 0; r < scenario->GOODS().Count(); ++r) {
            EXPECT_EQ(stats.resources[size_t(r)].tiles, byResource[r]) << r;
            EXPECT_EQ(stats.resources[size_t(r)].name, scenario->GOODS().Item(r).Name.StringValue());
        }
        EXPECT_EQ(stats.unknownResourceTiles, 0);
    }
}

// A map without rules counts the resources of the default rules, every one of them.
TEST(MapStatistics, MapOnlyFileUsesTheDefaultRulesAndListsEveryResource) {
    VORN_REQUIRE_TESTDATA(testdata);
    const auto map = readScenarioFile(testdata / "scenarios" / "Custom Map Only.biq");
    const auto rules = readScenarioFile(testdata / "rules" / "conquests.biq");
    EXPECT_TRUE(mapStatistics(*map).resources.empty());
    const MapStatistics stats = mapStatistics(*map, rules.get());
    ASSERT_EQ(int32_t(stats.resources.size()), rules->GOODS().Count());

    const std::string list = resourceListText(
        stats, [](int32_t n, const std::string& name) { return std::to_string(n) + " " + name; }, ", ",
        " and ");
    const std::string first = "0 " + rules->GOODS().Item(0).Name.StringValue() + ", ";
    const std::string last = " and 0 " + rules->GOODS().Item(rules->GOODS().Count() - 1).Name.StringValue();
    EXPECT_EQ(list.rfind(first, 0), 0u) << list;
    EXPECT_EQ(list.substr(list.size() - last.size()), last) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), rules->GOODS().Count() - 2);
}

TEST(MapStatistics, TextFillsTheMessage) {
    MapStatistics stats;
    stats.landTiles = 7;
    stats.waterTiles = 5;
    stats.continents = 3;
    stats.resources = {{"Horses", 2}, {"Iron", 0}, {"Wines", 1}};
    const std::string list = resourceListText(
        stats, [](int32_t n, const std::string& name) { return name + "=" + std::to_string(n); }, "; ",
        " & ");
    EXPECT_EQ(list, "Horses=2; Iron=0 & Wines=1");
    EXPECT_EQ(mapStatisticsText(stats, "$1 land, $2 water, $3 all, $4 bodies, $$5: $5", list),
              "7 land, 5 water, 12 all, 3 bodies, $5: Horses=2; Iron=0 & Wines=1");
    stats.resources.resize(1);
    EXPECT_EQ(resourceListText(
                  stats, [](int32_t, const std::string& n) { return n; }, ", ", " and "),
              "Horses");
}

}  // namespace
}  // namespace vorn

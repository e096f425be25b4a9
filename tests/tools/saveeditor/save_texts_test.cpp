// The history page's summary, the map statistics and summary, the labels of the lists, and saving
// with the fog reset, the recount and the backup.
#include <algorithm>
#include <bit>

#include "tests/tools/saveeditor/save_fixture.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/save_texts.h"

namespace vorn::saveeditor::test {
namespace {

// The four lists run in parallel, so entry i of Power, Score and Culture belongs to the player
// LeadID[i].
SAVE_Histograph_Turn turn(int32_t id, std::vector<int32_t> leads, std::vector<int32_t> power,
                          std::vector<int32_t> score, std::vector<int32_t> culture) {
    SAVE_Histograph_Turn t;
    t.TurnID = id;
    t.LeadID = std::move(leads);
    t.Power = std::move(power);
    t.Score = std::move(score);
    t.Culture = std::move(culture);
    return t;
}

TEST_F(RealSave, HistographSummaryAveragesPerPlayerAndSkipsIdsOutsideTheSlots) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    SAVE_Histograph& h = doc->model().Histograph();
    h.CivsMask = 0b1010;  // slots 1 and 3
    // Ids 40 and -1 are outside the mask's slots, so their 99s must not count. Slot 1 averages
    // score (5 + 6) / 2 = 5.5 and power (10 + 11) / 2 = 10.5, and slot 3 averages score (7 + 9) /
    // 2 = 8. The current values come from turn 1 alone.
    h.Turns = {turn(0, {1, 3, 40}, {10, 20, 99}, {5, 7, 99}, {1, 2, 99}),
               turn(1, {1, -1, 3}, {11, 99, 21}, {6, 99, 9}, {2, 99, 3})};
    EXPECT_EQ(histographSummary(doc->model()),
              "1\r\n"
              "     Average Score: 5.5\r\n"
              "     Average Power: 10.5\r\n"
              "     Average Culture: 1.5\r\n"
              "     Current Power: 11\r\n"
              "     Current Culture: 2\r\n"
              "     Current Score: 6\r\n"
              "3\r\n"
              "     Average Score: 8\r\n"
              "     Average Power: 20.5\r\n"
              "     Average Culture: 2.5\r\n"
              "     Current Power: 21\r\n"
              "     Current Culture: 3\r\n"
              "     Current Score: 9\r\n");
    // With no turns each slot keeps its line but has no averages and no current values.
    h.Turns.clear();
    EXPECT_EQ(histographSummary(doc->model()), "1\r\n3\r\n");
}

TEST_F(RealSave, HistographSummaryOfTheRealSavesNamesEveryPlayerOfTheMask) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const SAVE_Histograph& h = doc->model().Histograph();
        ASSERT_GT(h.TurnCount(), 0);
        const std::string text = histographSummary(doc->model());
        const auto& last = h.Turns.back().LeadID;
        // Each slot of the mask gives its own line and three averages. It also gives three current
        // lines for each time it appears in the last turn's LeadID, and the text's newlines must
        // add up to exactly that.
        int64_t lines = 0;
        for (int32_t slot = 0; slot < 32; ++slot) {
            // The mask is tested as unsigned so that slot 31 also works on a negative mask.
            if (!(uint32_t(h.CivsMask) & (1u << slot))) continue;
            lines += 4;  // the slot and three averages
            lines += 3 * std::count(last.begin(), last.end(), slot);
            EXPECT_NE(text.find(std::to_string(slot) + "\r\n     Average Score: "), std::string::npos)
                << slot;
        }
        // More than one slot's worth of lines, so a nearly empty summary cannot pass the count
        // below.
        EXPECT_GT(lines, 4);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines);
    }
}

TEST_F(RealSave, MapStatisticsCountTheContinentsAndTheResourcesOfTheRules) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        auto doc = open(name);
        ASSERT_NE(doc, nullptr);
        const SaveFile& save = doc->model();
        const MapStatistics st = saveMapStatistics(save);
        int64_t tiles = 0;
        // Only tiles with a continent id of zero or more are counted by allTiles.
        for (const SAVE_Map_Tile& t : save.Map().Tiles) tiles += t.Part1.CONTID >= 0;
        EXPECT_EQ(st.allTiles(), tiles);
        EXPECT_GT(st.landTiles, 0);
        // A loose bound: there is at least a tenth as much water as land.
        EXPECT_GT(st.waterTiles, st.landTiles / 10);
        EXPECT_EQ(st.continents, save.Map().World.LandContinentCount);
        // One resource entry per GOOD record of the save's effective rules; the tiles of all
        // entries must add up to the tiles that carry a resource.
        ASSERT_EQ(int32_t(st.resources.size()), save.effectiveCount(SectionId::GOOD));
        int64_t onTiles = 0, counted = 0;
        for (const SAVE_Map_Tile& t : save.Map().Tiles) onTiles += t.Part1.Resource >= 0;
        for (const ResourceCount& r : st.resources) {
            EXPECT_FALSE(r.name.empty());
            counted += r.tiles;
        }
        EXPECT_EQ(counted, onTiles);

        const mapconvert::MapSummary summary = saveMapSummary(save);
        EXPECT_EQ(summary.width, save.Map().Width());
        EXPECT_EQ(summary.height, save.Map().Height());
        EXPECT_EQ(summary.landTiles, st.landTiles);
        EXPECT_FALSE(summary.terrains.empty());
    }
}

TEST_F(RealSave, ListLabelsNameUnnamedCitiesAndMarkDeadAndAIPlayers) {
    auto doc = open("unc-test.sav");
    ASSERT_NE(doc, nullptr);
    SaveFile& save = doc->model();
    const std::string named = save.Rest().Cities[0].Name();
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(cityLabel(save, 0), named);
    // An emptied name gives "(unnamed)", and an index one past the last city gives an empty label.
    save.Rest().Cities[1].Part5.Name.setStringValue("");
    EXPECT_EQ(cityLabel(save, 1), "(unnamed)");
    EXPECT_EQ(cityLabel(save, int32_t(save.Rest().Cities.size())), "");

    // Starts at slot 1 and takes the first used slot from there.
    int32_t slot = 1;
    while (!save.Player(slot)->used()) ++slot;
    const std::string civ = save.Player(slot)->GetName(0);
    const uint32_t bit = 1u << slot;
    struct Case {
        bool alive, human;
        std::string label;
    };
    // Each mix of alive and human; a dead player's mark comes before the AI mark.
    for (const Case& c : {Case{true, true, civ}, Case{true, false, civ + " (AI)"},
                          Case{false, true, civ + " (dead)"}, Case{false, false, civ + " (dead) (AI)"}}) {
        // Sets or clears only this slot's bit, working on the unsigned value of the mask.
        auto set = [&](int32_t& mask, bool on) {
            mask = int32_t(on ? uint32_t(mask) | bit : uint32_t(mask) & ~bit);
        };
        set(save.Game().RemainingPlayers, c.alive);
        set(save.Game().HumanPlayers, c.human);
        EXPECT_EQ(playerLabel(save, slot), c.label);
    }
}

TEST_F(RealSave, SavingRecountsRecalculatesSightOnlyWhenAskedAndKeepsABackup) {
    vorn::test::TempDir tmp;
    const fs::path target = tmp / "game.SAV";
    // The target already holds these bytes, so saving must move them into game.SAV.BAK. The
    // earlier case's backup is removed first, so the check below sees this save's backup.
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    struct Case {
        bool recalculateSight;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.recalculateSight);
        vorn::test::writeFileBytes(target, old);
        fs::remove(tmp / "game.SAV.BAK");
        auto doc = open("unc-test.sav");
        ASSERT_NE(doc, nullptr);
        revealMap(*doc);
        // A field set by hand leaves the owners' unit counts behind.
        const SAVE_Unit& u = doc->model().Unit(0);
        const int32_t x = u.X, y = u.Y;
        // Takes the first used player that does not already own the unit.
        int32_t other = 0;
        while (other == u.OwnerID || !doc->model().Player(other)->used()) ++other;
        doc->setField({"UNIT", 0}, "OwnerID", std::to_string(other));
        // What the unit's new owner sees of its tile, forgotten: only the recalculation marks it.
        doc->model().Map().getTileAt(x, y)->Part4.SeenByUnitsMask &= ~(1 << other);
        std::string error;
        ASSERT_TRUE(saveGame(*doc, target, {.recalculateSight = c.recalculateSight}, error)) << error;
        // A successful save leaves the document clean and pointing at the new path.
        EXPECT_FALSE(doc->isDirty());
        EXPECT_EQ(doc->path(), target);
        EXPECT_EQ(vorn::test::readFileBytes(tmp / "game.SAV.BAK"), old);
        const auto written = readBack(vorn::test::readFileBytes(target));
        ASSERT_NE(written, nullptr);
        // No findings: saving recounted the unit counts that the change of owner left behind.
        EXPECT_EQ(findings(*written), std::vector<std::string>{});
        // The new owner's bit on the unit's tile comes back only when the save recalculates sight.
        EXPECT_EQ(bool(written->Map().getTileAt(x, y)->Part4.SeenByUnitsMask & (1 << other)),
                  c.recalculateSight);
        // The revealed map stays revealed either way: the save undoes no edit.
        const int32_t players = playerSlotsMask(*written);
        // Every used player slot must still be known and reconned on every tile.
        for (const SAVE_Map_Tile& t : written->Map().Tiles) {
            ASSERT_EQ(t.Part4.SeenByRecconMask & players, players);
            ASSERT_EQ(t.Part4.KnownByMask & players, players);
        }
    }
    // Nothing to recount, no fog reset: saving adds no command.
    auto doc = open("unc-test.sav");
    // A fresh document with no edits, so the undo stack stays empty after saving.
    std::string error;
    ASSERT_TRUE(saveGame(*doc, tmp / "again.SAV", {.recalculateSight = false}, error)) << error;
    EXPECT_EQ(doc->undoStack().count(), 0u);
    // A target in a directory that does not exist fails and leaves a message in error.
    EXPECT_FALSE(saveGame(*doc, tmp / "missing" / "dir.SAV", {.recalculateSight = false}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorn::saveeditor::test

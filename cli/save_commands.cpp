/*
 * Runs the info and roundtrip commands on saved games. Both first ask SaveSession::readSave
 * whether the file is a save. False means the caller goes on to try it as a scenario. A save that
 * fails to read or parse is reported, sets the bad-input exit code and still returns true. Info
 * prints header lines, a player table and a code-page hint through printSave. Roundtrip writes the
 * parsed save back to bytes in memory and compares them with the bytes read; on a difference it
 * names the first differing offset and may write the result to OUT.
 */
#include "cli/save_commands.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/file_texts.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "cli/text_table.h"
#include "core/format_error.h"
#include "core/input_file.h"
#include "gamepaths/game_paths.h"
#include "savegame/save_handler.h"
#include "scenario/govt.h"
#include "core/platform.h"

namespace vorn::cli {

namespace {

// Looks the number up in the effective GOVT section; a missing section or an index outside 0 to
// Count-1 gives "#" and the number, e.g. "#7".
std::string governmentName(const SaveFile& save, int32_t government, const CodePage& cp) {
    const auto* govts = save.effective<BIC_Government>(SectionId::GOVT);
    if (govts && government >= 0 && government < govts->Count())
        return cp.toUtf8(govts->Item(government).Name.StringValue());
    return "#" + std::to_string(government);
}

// The used slots, with their cities and units counted from the records.
void printPlayers(const SaveFile& save, const CodePage& cp) {
    const SaveTail& tail = save.Tail();
    // Without modelled player records there is no table, only the reason.
    if (!tail.playersModelled()) {
        std::cout << "player records: not read (" << tail.playersNotModelledReason() << ")\n";
        return;
    }
    const SaveObjects objects = save.objects();
    // A save without units and cities of its own (made in memory) shows the players' own counters.
    const bool counted = objects.units && objects.cities;
    const TextTable table({{"slot", 5},
                           {"civilization", 20},
                           {"leader", 20},
                           {"gold", 9},
                           {"government", 20},
                           {"cities", 7},
                           {counted ? "units" : "units   (cities and units: the players' own counters)", 0}});
    std::cout << table.header() << '\n';
    for (const SAVE_Player& p : tail.playerRecords()) {
        // Slots with a negative RaceID are unused and get no row.
        if (p.RaceID < 0) continue;
        int32_t cities = p.NumCities, units = p.NumUnits;
        // With the save's own lists, each city and unit is counted by matching its owner against
        // the player's ID, replacing the counters stored in the player record.
        if (counted) {
            cities = units = 0;
            for (const SaveCityInfo& c : *objects.cities) cities += c.Owner == p.ID;
            for (const SaveUnitInfo& u : *objects.units) units += u.OwnerID == p.ID;
        }
        std::cout << table.row({std::to_string(p.ID), cp.toUtf8(p.GetName(0)), cp.toUtf8(p.GetName(4)),
                                std::to_string(p.Gold()), governmentName(save, p.Government, cp),
                                std::to_string(cities), std::to_string(units)})
                  << '\n';
    }
}

// Slot 0 is the barbarians': the game's count of players leaves them out, its mask of the players
// still in the game has them.
std::string playerCounts(const SAVE_GAME& g) {
    // The barbarians' bit is taken off the alive count: 5 alive with slot 0 among them gives 4
    // civilizations and the barbarians.
    const int32_t civsLeft = g.AlivePlayersCount() - (g.isPlayerAlive(0) ? 1 : 0);
    return std::to_string(g.NumPlayers) + " civilizations besides the barbarians (" +
           std::to_string(g.HumansCount()) + " human); still in the game: " + std::to_string(civsLeft) +
           " civilizations" + (g.isPlayerAlive(0) ? " and the barbarians" : "");
}

void printSave(const std::filesystem::path& path, const SaveFile& save, bool compressed, const CodePage& cp) {
    const SAVE_GAME& g = save.Game();
    const SAVE_Map& m = save.Map();
    const BIC2& rules = save.BICRules();
    std::cout << "file:      " << path.filename().string() << (compressed ? " (compressed)" : "") << '\n';
    std::cout << "edition:   " << editionName(save.edition()) << '\n';
    std::cout << "version:   " << save.MajorVersion() << '.' << save.MinorVersion() << '\n';
    // Counts the sections marked as rules that the save's rules hold and that are valid; when
    // fewer than 17 are counted, the line names the default rules file for the save's edition.
    int rulesSections = 0;
    for (int i = 0; i < kSectionCount; ++i)
        if (sectionInfo(SectionId(i)).rules && rules.section(SectionId(i)) &&
            rules.section(SectionId(i))->isValid())
            ++rulesSections;
    std::cout << "rules:     scenario " << rules.formatVersion().text() << ", " << rulesSections
              << " rules sections of its own";
    if (rulesSections < 17) std::cout << ", the rest from " << defaultRulesFileName(save.edition());
    std::cout << '\n';
    std::cout << "turn:      " << g.TurnID << '\n';
    // Conquests saves keep the year in the current date; older ones in the game block.
    int32_t year = save.version() >= kSaveC3C ? save.Block1().Date1.lYear : g.GameYear;
    // Negative years print as BC without their sign: -4000 gives 4000 BC; 0 and above print as AD.
    std::cout << "year:      " << (year < 0 ? std::to_string(-year) + " BC" : std::to_string(year) + " AD")
              << '\n';
    std::cout << "players:   " << playerCounts(g) << '\n';
    std::cout << "password:  " << (g.Password.StringValue().empty() ? "none" : "set") << '\n';
    std::cout << "map:       " << m.Width() << " x " << m.Height() << ", " << m.Tiles.size() << " tiles, "
              << m.Continents.size() << " continents (" << m.World.LandContinentCount << " land)\n";
    std::cout << "units:     " << g.UnitCount << '\n';
    std::cout << "cities:    " << g.CityCount << '\n';
    std::cout << "colonies:  " << g.ColonyCount << '\n';
    // Airbase, victory location, radar tower and outpost counts are printed only for saves of
    // version kSavePTW or later.
    if (save.version() >= kSavePTW) {
        std::cout << "airbases:  " << g.AirbaseCount << "   victory locations: " << g.VictoryLocationCount
                  << "   radar towers: " << g.RadarTowerCount << "   outposts: " << g.OutpostCount << '\n';
    }
    std::cout << "texts:     code page " << cp.name() << '\n';
    printPlayers(save, cp);
    // The note appears only when codePageHint returns text for the save's texts under the code
    // page shown.
    if (const std::string hint = codePageHint(saveTexts(save), cp); !hint.empty())
        std::cout << "note:      " << hint << '\n';
}

}  // namespace

bool runSaveInfoIfSave(const std::string& file, const std::string& rulesDir, const CodePage& texts) {
    const std::filesystem::path path = platform::pathFromUtf8(file);
    SaveSession session(rulesDir);
    std::string error;
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(path, error, isSave, compressed);
    // Not a save: nothing is reported, so the caller can read the file as a scenario.
    if (!isSave) return false;
    if (!bytes) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
        return true;
    }
    // The bytes are moved into parse, since info has no further use for them.
    auto save = session.parse(path, std::move(*bytes), error);
    if (!save) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
        return true;
    }
    // shownCodePage chooses the code page from the save's own texts and the one the caller gave.
    printSave(path, *save, compressed, shownCodePage(saveTexts(*save), texts));
    return true;
}

bool runSaveRoundtripIfSave(const std::string& file, const std::string& out, const std::string& rulesDir) {
    const std::filesystem::path path = platform::pathFromUtf8(file);
    SaveSession session(rulesDir);
    std::string error;
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(path, error, isSave, compressed);
    if (!isSave) return false;
    // Unlike info, the bytes are copied into parse because the comparison below needs the
    // originals; a failed read and a failed parse get the same report.
    auto save = bytes ? session.parse(path, *bytes, error) : nullptr;
    if (!save) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
        return true;
    }
    std::vector<uint8_t> result;
    // Writing back may throw; that is a finding about the save, not bad input, so it takes the
    // finding exit code.
    try {
        result = save->bytes();
    } catch (const std::exception& e) {
        reportFailure(path, std::string("writing failed: ") + e.what());
        exitCode() = kExitFinding;
        return true;
    }
    if (result == *bytes) {
        std::cout << "identical\n";
        return true;
    }
    // diff stops at the first unequal byte or at the end of the shorter buffer: 100 bytes read and
    // 98 matching bytes written give offset 98.
    size_t n = std::min(result.size(), bytes->size());
    size_t diff = 0;
    while (diff < n && result[diff] == (*bytes)[diff]) ++diff;
    std::cout << "different at byte offset " << diff << " ("
              << describeSaveOffset(*bytes, int64_t(diff), session) << "); read " << bytes->size()
              << " bytes, wrote " << result.size() << '\n';
    // Only a differing result is written, and only when OUT was given; the finding exit code is
    // set whether or not that write succeeds.
    if (!out.empty()) writeOutput(out, result);
    exitCode() = kExitFinding;
    return true;
}

}  // namespace vorn::cli

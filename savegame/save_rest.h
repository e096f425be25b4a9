#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "savegame/city.h"
#include "savegame/colony.h"
#include "savegame/game.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"
#include "savegame/save_sections_late.h"
#include "savegame/unit.h"

namespace vorn {

class SaveFile;
class SAVE_Map;

// The sections of a save from its units on: units, cities and colonies; the base-game section; the
// bytes before the palace views; palace views, histograph, tutorial, FAXX, replay and play-by-e-mail
// data; from major 18 on PEER, airbases, victory locations, radar tower and outposts. The file may
// hold them in any order; they are written in the game's.
//
// The counts of units, cities, colonies and the four kinds of places come from the save's game
// block: UpdateCounters puts the lists' sizes there before a write.
class SaveRest {
public:
    std::vector<SAVE_Unit> Units;
    std::vector<SAVE_City> Cities;
    std::vector<SAVE_Colony> Colonies;
    SAVE_NamelessVanillaSection Vanilla;     // major below 18
    std::vector<uint8_t> AreaBeforePalaces;  // up to the first "PALV", kept as read
    std::vector<SAVE_PalaceView> PalaceViews;
    SAVE_Histograph Histograph;
    SAVE_Tutorial Tutorial;
    SAVE_FAXX FAXX;
    SAVE_Replay Replay;
    SAVE_PBEMData PBEMData;
    std::optional<SAVE_PEER> PEER;  // major 18 on; there when the file had one
    std::vector<SAVE_Airbase> Airbases;
    std::vector<SAVE_VictoryLocation> VictoryLocations;
    std::vector<SAVE_RadarTower> RadarTowers;
    std::vector<SAVE_Outpost> Outposts;

    // The seven record lists whose counts the game block holds, each once: visit(list, the game
    // block's count, the list's tag, the count's name, what the records are, the version from which
    // a save has them).
    template <class Rest, class Game, class Visit>
    static void countedLists(Rest& rest, Game& game, Visit&& visit) {
        visit(rest.Units, game.UnitCount, "UNIT", "UnitCount", "units", SaveVersion{});
        visit(rest.Cities, game.CityCount, "CITY", "CityCount", "cities", SaveVersion{});
        visit(rest.Colonies, game.ColonyCount, "CLNY", "ColonyCount", "colonies", SaveVersion{});
        visit(rest.Airbases, game.AirbaseCount, "AIBS", "AirbaseCount", "airbases", kSavePTW);
        visit(rest.VictoryLocations, game.VictoryLocationCount, "VLOC", "VictoryLocationCount",
              "victory locations", kSavePTW);
        visit(rest.RadarTowers, game.RadarTowerCount, "RADT", "RadarTowerCount", "radar towers", kSavePTW);
        visit(rest.Outposts, game.OutpostCount, "OUTP", "OutpostCount", "outposts", kSavePTW);
    }

    // The groups of sections, in the game's order, and the tags that begin them.
    enum class Group {
        Objects,
        Palaces,
        Histograph,
        Tutorial,
        FAXX,
        Replay,
        PEER,
        Airbases,
        VictoryLocations,
        RadarTowers,
        Outposts
    };
    static constexpr size_t kGroups = 11;

    // The tags with which these sections begin.
    static bool begins(std::string_view tag);
    static std::span<const std::string_view> tags();

    // Reading: from the cursor to the end of the data, group by group as the tags come. An unknown
    // tag, a group met a second time or one the save's version does not have, and a group that does
    // not read go to the error reporter ("Error parsing SaveFile", source "SaveFile"): abort ends the
    // read with false, with the cursor at that section and the reason in lastError; retry and
    // continue go on there. Damaged data throws FormatError.
    // Writing: the groups in the game's order. The lists must have the game block's counts (see
    // UpdateCounters); a save of major 18 or later without PEER is reported and written without it.
    template <class IO>
    bool io(IO& f, const SAVE_GAME& game, Diagnostics& diag);

    // The same from and into bytes; `baseOffset` is where `bytes` begin in the file.
    bool read(std::span<const uint8_t> bytes, const SaveFile& save, int64_t baseOffset = 0);
    std::vector<uint8_t> bytes(const SaveFile& save) const;

    bool wasRead() const { return read_; }
    std::string lastError;

    // Units, cities and the places for the game block and the map.
    void fillObjects(SaveObjects& objects) const;
    // The game block's record counts from the lists.
    void UpdateCounters(SAVE_GAME& game) const;
    // The first list whose size disagrees with the game block's count, as a sentence; empty when all
    // agree.
    std::string countMismatch(const SAVE_GAME& game, SaveVersion v) const;
    // SetFOW of every unit.
    void ResetFOW(SAVE_Map& map, SaveVersion version) const;

    SAVE_Unit& Unit(int32_t i) { return Units.at(size_t(i)); }
    SAVE_City& City(int32_t i) { return Cities.at(size_t(i)); }
    SAVE_Colony& Colony(int32_t i) { return Colonies.at(size_t(i)); }
    // Walks from index min(id, count - 1) towards the city with that ID; nullptr when the walk
    // would turn back or leaves the list.
    SAVE_City* findCity(int32_t id);
    // A unit appended with the ID after the last unit's; the game block counts it. The owner's unit
    // count is the player's to raise.
    SAVE_Unit& AddUnit(SAVE_GAME& game, SAVE_Unit unit = {});
    // A negative index counts from the end. Nothing else changes (IDs, references elsewhere).
    bool DeleteUnit(SAVE_GAME& game, int64_t index);
    bool DeleteCity(SAVE_GAME& game, int64_t index);

    void clear();

private:
    static constexpr int32_t kPalaceViews = 32;

    // The tag that begins a group, the version from which saves have it, the session-log line.
    struct GroupInfo {
        std::string_view tag;
        SaveVersion since;
        const char* logLine;
    };
    static const GroupInfo& info(Group g);
    // The group a tag begins; nullopt for any other tag.
    static std::optional<Group> groupOf(std::string_view tag);

    // One group. Reading: false when a section of it does not read.
    template <class IO>
    bool group(IO& f, Group g, const SAVE_GAME& game, Diagnostics& diag);
    template <class Reader>
    bool readGroups(Reader& f, const SAVE_GAME& game, Diagnostics& diag);

    bool read_ = false;
};

template <class IO>
bool SaveRest::group(IO& f, Group g, const SAVE_GAME& game, Diagnostics& diag) {
    // A place kind the version does not have counts none, whatever the game block says.
    auto counted = [&](const auto& list, int32_t count, SaveVersion since) {
        if constexpr (IO::reading)
            return f.version >= since ? count : 0;
        else
            return int32_t(list.size());
    };
    switch (g) {
        case Group::Objects: {
            bool ok = true;
            countedLists(
                *this, game,
                [&](auto& list, int32_t count, const char* tag, const char*, const char*, SaveVersion since) {
                    // The units' group holds units, cities and colonies; the places have groups of their own.
                    if (ok && since == SaveVersion{}) ok = f.records(list, count, 8, tag);
                });
            if (!ok) return false;
            if (f.version < kSavePTW) Vanilla.io(f);
            f.area(AreaBeforePalaces, {"PALV"}, "AreaBeforePalaces");
            return true;
        }
        case Group::Palaces:
            if constexpr (IO::reading) {
                // Unchecked like the game's loader; a view that does not read ends the list there, so
                // that nothing is written back that the file did not have.
                PalaceViews.assign(kPalaceViews, {});
                for (int32_t i = 0; i < kPalaceViews; ++i)
                    if (!f.section(PalaceViews[size_t(i)], "PALV")) {
                        PalaceViews.resize(size_t(i));
                        break;
                    }
                return true;
            } else {
                return f.records(PalaceViews, int32_t(PalaceViews.size()), 8, "PALV");
            }
        case Group::Histograph:
            return walkGroup(f, "HIST", [&](IO& g) { return Histograph.io(g, game.RulesMask); });
        case Group::Tutorial:
            return f.section(Tutorial, "TUTR");
        case Group::FAXX:
            return f.section(FAXX, "FAXX");
        case Group::Replay:
            // The play-by-e-mail data has no tag of its own: it follows the replay.
            return walkGroup(f, "RPLS", [&](IO& g) { return Replay.io(g) && PBEMData.io(g, diag); });
        case Group::PEER:
            if constexpr (IO::reading) {
                PEER.emplace();
                return f.section(*PEER, "PEER");
            } else {
                if (PEER) return f.section(*PEER, "PEER");
                // The game needs it; a save made without it is written without, and says so.
                if constexpr (std::is_same_v<IO, SaveWriter>)
                    diag.reportError({"The save has no multiplayer data (PEER) to write", kFirstObjectError,
                                      "SaveFile", "serialize", 0});
                return true;
            }
        case Group::Airbases:
            return f.records(Airbases, counted(Airbases, game.AirbaseCount, kSavePTW), 8, "AIBS");
        case Group::VictoryLocations:
            return f.records(VictoryLocations, counted(VictoryLocations, game.VictoryLocationCount, kSavePTW),
                             8, "VLOC");
        case Group::RadarTowers:
            return f.records(RadarTowers, counted(RadarTowers, game.RadarTowerCount, kSavePTW), 8, "RADT");
        case Group::Outposts:
            return f.records(Outposts, counted(Outposts, game.OutpostCount, kSavePTW), 8, "OUTP");
    }
    return false;
}

template <class IO>
bool SaveRest::io(IO& f, const SAVE_GAME& game, Diagnostics& diag) {
    if constexpr (IO::reading) {
        return readGroups(f, game, diag);
    } else {
        // The lists must be what the game block counts: the game reads that many records.
        countedLists(*this, game,
                     [&](const auto& list, int32_t count, const char*, const char*, const char* what,
                         SaveVersion since) {
                         if (f.version >= since && list.size() != size_t(std::max(count, 0)))
                             throw std::logic_error(std::string("the number of ") + what +
                                                    " differs from the game block's count");
                     });
        for (size_t i = 0; i < kGroups; ++i) {
            const Group g = Group(i);
            if (f.version >= info(g).since) group(f, g, game, diag);
        }
        return true;
    }
}

template <class Reader>
bool SaveRest::readGroups(Reader& f, const SAVE_GAME& game, Diagnostics& diag) {
    // Answering "retry" or "continue" to a section that does not read goes on at the same place;
    // after this many reports without progress the read gives up as if aborted.
    constexpr int kMaxRepeatedReports = 100;
    clear();
    read_ = true;
    std::array<bool, kGroups> done{};
    int repeats = 0;
    while (!f.atEnd()) {
        if (f.left() < 4) f.fail("truncated section tag");
        const std::string tag = f.peekTag();
        const size_t before = f.offset();
        const std::optional<Group> g = groupOf(tag);
        const std::string at = " at offset " + std::to_string(f.fileOffset());
        std::string detail;
        if (!g) {
            detail = "unknown section \"" + tag + "\"" + at;
        } else if (f.version < info(*g).since) {
            detail = "section \"" + tag + "\" is not expected in a save of version " + f.version.text() + at;
        } else if (done[size_t(*g)]) {
            detail = "section \"" + tag + "\" comes a second time" + at;
        } else {
            if (info(*g).logLine) diag.sessionLog(LogCategory::SaveLoad, info(*g).logLine);
            const auto start = f.state();
            const bool ok = group(f, *g, game, diag);
            f.setSection(nullptr);
            f.setRecord(-1);
            if (ok && f.offset() > before) {
                done[size_t(*g)] = true;
                repeats = 0;
                continue;
            }
            if (ok) {
                detail = "section \"" + tag + "\" is not expected here: the save counts none" + at;
            } else {
                // A group is read whole or not at all: going on after part of it would write back
                // another save than the file. The cursor goes back to where the group began.
                detail = "section \"" + tag + "\"" + at + " does not read: " + f.missingSection();
                f.restore(start);
            }
        }
        // Bytes that are not in the file do not come by reading again: the reason, and no question.
        if (f.missingAtEnd()) {
            lastError = cutShortText(f.fileEnd(), "section \"" + tag + "\"", f.fileOffset());
            return false;
        }
        const ErrorChoice choice =
            diag.reportError({"Error parsing SaveFile", kFirstObjectError, "SaveFile", "deserialize", 0});
        if (f.offset() > before) repeats = 0;
        if (choice == ErrorChoice::Abort || ++repeats >= kMaxRepeatedReports) {
            lastError = "Error parsing SaveFile: " + detail;
            return false;
        }
    }
    return true;
}

}  // namespace vorn

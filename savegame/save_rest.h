#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_buffer.h"
#include "savegame/city.h"
#include "savegame/colony.h"
#include "savegame/object_io.h"
#include "savegame/save_objects.h"
#include "savegame/save_sections_late.h"
#include "savegame/unit.h"

namespace vorn {

class SaveFile;
class SAVE_GAME;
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

    // The tags with which these sections begin.
    static bool begins(std::string_view tag);
    static std::span<const std::string_view> tags();

    // Reads from the cursor to the end of the stream, section by section as the tags come. An
    // unknown tag, or a section that does not read, goes to the error reporter ("Error parsing
    // SaveFile", source "SaveFile"): abort ends the read with false, with the stream at that section
    // and the reason in lastError; retry and continue go on there. Damaged data throws FormatError.
    bool read(StreamBuffer& s, const SaveFile& save);
    // Writes the sections in the game's order. The lists must have the game block's counts (see
    // UpdateCounters); a save of major 18 or later without PEER is reported and written without it.
    void write(StreamBuffer& s, const SaveFile& save) const;

    // The same on bytes in memory.
    bool read(ObjectReader& r, const SaveFile& save);
    void write(ObjectWriter& w, const SaveFile& save) const;

    bool wasRead() const { return read_; }
    std::string lastError;

    // Units, cities and the places for the game block and the map.
    void fillObjects(SaveObjects& objects) const;
    // The game block's record counts from the lists.
    void UpdateCounters(SAVE_GAME& game) const;
    // SetFOW of every unit.
    void ResetFOW(SAVE_Map& map, FormatVersion version) const;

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
    enum class Step { Read, Failed, Unknown };
    Step readStep(ObjectReader& r, const std::string& tag, const SaveFile& save);

    bool read_ = false;
};

}  // namespace vorn

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream_buffer.h"
#include "savegame/player.h"
#include "savegame/save_objects.h"
#include "savegame/save_rest.h"

namespace vorn {

class SaveFile;

// The sections of a save from the players ("LEAD") on: the 32 player records, and the sections from
// the units ("UNIT", "CITY", "CLNY") or a later one to the end of the file (see SaveRest).
//
// A players' area that does not read as 32 records (a damaged record, or one of a layout this model
// does not know) is kept as its bytes instead, so that nothing read is lost.
class SaveTail {
public:
    // The tags with which a part of the tail begins.
    static bool beginsPlayers(std::string_view tag) { return tag == "LEAD"; }
    static bool beginsRest(std::string_view tag) { return SaveRest::begins(tag); }

    void setParent(SaveFile* parent) { parent_ = parent; }

    // At "LEAD": the 32 players. When they do not read as records, the players' area runs as bytes up
    // to the map when it is still to come ("WRLD"), else to the units or a later section.
    void readPlayers(StreamBuffer& s, bool mapStillToCome);
    // At the units or a later section: every section to the end. False when one does not read and the
    // error report is answered with abort (the reason in Rest().lastError).
    bool readRest(StreamBuffer& s);

    void writePlayers(StreamBuffer& s) const;
    // The sections from the units on, when the save has them: a save built in memory without them
    // writes none.
    void writeRest(StreamBuffer& s) const;

    // The players' area as bytes when it was kept so (empty when the players are records).
    const std::vector<uint8_t>& players() const { return players_; }
    // For saves built in memory.
    void setPlayers(std::vector<uint8_t> bytes);
    void setPlayers(std::vector<SAVE_Player> records);
    void setRest(SaveRest rest) {
        rest_ = std::move(rest);
        hasRest_ = true;
    }

    bool playersRead() const { return playersRead_; }
    // Whether the save has the sections from the units on (read, set, or begun by an added unit).
    bool restRead() const { return hasRest_; }
    // Whether the players are records (else bytes, or not read).
    bool playersModelled() const { return playersRead_ && !playerRecords_.empty(); }
    // Why the players were kept as bytes; empty when they are records.
    const std::string& playersNotModelledReason() const { return playersReason_; }
    std::vector<SAVE_Player>& playerRecords() { return playerRecords_; }
    const std::vector<SAVE_Player>& playerRecords() const { return playerRecords_; }
    // Slot 0 to 31; nullptr when the players are not records or the slot is outside.
    SAVE_Player* Player(int32_t slot);
    const SAVE_Player* Player(int32_t slot) const;

    // File offset at which the sections from the units on began; -1 when they were not read.
    int64_t restOffset() const { return restOffset_; }
    SaveRest& Rest() { return rest_; }
    const SaveRest& Rest() const { return rest_; }
    // The sections from the units on for a change: a save that had none gets them from here on.
    SaveRest& editRest() {
        hasRest_ = true;
        return rest_;
    }

    int64_t playerBytes() const { return int64_t(players_.size()); }
    // The players and, when the save has them, units, cities and the places.
    SaveObjects objects() const;

    void clear();

private:
    SaveFile* parent_ = nullptr;
    std::vector<SAVE_Player> playerRecords_;
    std::vector<uint8_t> players_;
    SaveRest rest_;
    std::string playersReason_;
    bool playersRead_ = false;
    bool hasRest_ = false;
    int64_t restOffset_ = -1;
};

}  // namespace vorn

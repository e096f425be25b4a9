#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream_buffer.h"
#include "savegame/player.h"
#include "savegame/save_objects.h"

namespace vorn {

class SaveFile;

// The sections of a save from the players ("LEAD") on: the 32 player records, and, where the map or
// another section stands between them and the rest, everything from the units ("UNIT", "CITY",
// "CLNY") or a later section on, kept as the bytes it is.
//
// A players' area that does not read as 32 records (a damaged record, or one of a layout this model
// does not know) is kept as its bytes instead, so that nothing read is lost.
class SaveTail {
public:
    // The tags with which a part of the tail begins.
    static bool beginsPlayers(std::string_view tag) { return tag == "LEAD"; }
    static bool beginsRest(std::string_view tag);

    void setParent(SaveFile* parent) { parent_ = parent; }

    // At "LEAD": the 32 players. When they do not read as records, the players' area runs as bytes up
    // to the map when it is still to come ("WRLD"), else to the units or a later section.
    void readPlayers(StreamBuffer& s, bool mapStillToCome);
    // At the units or a later section: everything to the end.
    void readRest(StreamBuffer& s);

    void writePlayers(StreamBuffer& s) const;
    void writeRest(StreamBuffer& s) const { s.putByteArray(rest_); }

    // The players' area as bytes when it was kept so (empty when the players are records).
    const std::vector<uint8_t>& players() const { return players_; }
    const std::vector<uint8_t>& rest() const { return rest_; }
    // For saves built in memory.
    void setPlayers(std::vector<uint8_t> bytes);
    void setPlayers(std::vector<SAVE_Player> records);
    void setRest(std::vector<uint8_t> bytes) {
        rest_ = std::move(bytes);
        restRead_ = true;
    }

    bool playersRead() const { return playersRead_; }
    bool restRead() const { return restRead_; }
    // Whether the players are records (else bytes, or not read).
    bool playersModelled() const { return playersRead_ && !playerRecords_.empty(); }
    // Why the players were kept as bytes; empty when they are records.
    const std::string& playersNotModelledReason() const { return playersReason_; }
    std::vector<SAVE_Player>& playerRecords() { return playerRecords_; }
    const std::vector<SAVE_Player>& playerRecords() const { return playerRecords_; }
    // Slot 0 to 31; nullptr when the players are not records or the slot is outside.
    SAVE_Player* Player(int32_t slot);
    const SAVE_Player* Player(int32_t slot) const;

    int64_t playerBytes() const { return int64_t(players_.size()); }
    int64_t restBytes() const { return int64_t(rest_.size()); }
    SaveObjects objects() const;

    void clear();

private:
    SaveFile* parent_ = nullptr;
    std::vector<SAVE_Player> playerRecords_;
    std::vector<uint8_t> players_;
    std::vector<uint8_t> rest_;
    std::string playersReason_;
    bool playersRead_ = false;
    bool restRead_ = false;
};

}  // namespace vorn

#pragma once

#include <cstdint>
#include <vector>

#include "core/stream_buffer.h"
#include "savegame/save_objects.h"

namespace vorn {

// The sections of a save from the players ("LEAD") on, kept as the bytes they are until they are
// read as records: the players, and, where the map or another section stands between them and the
// rest, everything from the units ("UNIT", "CITY", "CLNY") or a later section on.
//
// Replacing this with records means: the players' area becomes the 32 player records, the rest area
// the units, cities, colonies and the sections after them, and objects() is filled from them.
class SaveTail {
public:
    // The tags with which a part of the tail begins.
    static bool beginsPlayers(std::string_view tag) { return tag == "LEAD"; }
    static bool beginsRest(std::string_view tag);

    // At "LEAD": the players' area runs up to the map when it is still to come ("WRLD"), else to the end.
    void readPlayers(StreamBuffer& s, bool mapStillToCome);
    // At the units or a later section: everything to the end.
    void readRest(StreamBuffer& s);

    void writePlayers(StreamBuffer& s) const { s.putByteArray(players_); }
    void writeRest(StreamBuffer& s) const { s.putByteArray(rest_); }

    const std::vector<uint8_t>& players() const { return players_; }
    const std::vector<uint8_t>& rest() const { return rest_; }
    // For saves built in memory.
    void setPlayers(std::vector<uint8_t> bytes) {
        players_ = std::move(bytes);
        playersRead_ = true;
    }
    void setRest(std::vector<uint8_t> bytes) {
        rest_ = std::move(bytes);
        restRead_ = true;
    }

    bool playersRead() const { return playersRead_; }
    bool restRead() const { return restRead_; }
    int64_t playerBytes() const { return int64_t(players_.size()); }
    int64_t restBytes() const { return int64_t(rest_.size()); }
    // Whether the records the tail holds are known as records; they are not while it is kept as bytes.
    bool recordsModelled() const { return false; }
    SaveObjects objects() const { return {}; }

    void clear();

private:
    std::vector<uint8_t> players_;
    std::vector<uint8_t> rest_;
    bool playersRead_ = false;
    bool restRead_ = false;
};

}  // namespace vorn

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/format_error.h"
#include "savegame/player.h"
#include "savegame/save_io.h"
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

    // The 32 players: as records, or as the bytes of their area. Reading (at "LEAD"): when they do
    // not read as records, the area runs as bytes up to the map when it is still to come ("WRLD"),
    // else to the units or a later section; `counts` sizes the arrays of used slots (see SAVE_Player).
    template <class IO>
    void playersIO(IO& f, const PlayerRulesCounts& counts, std::string_view missingRules,
                   bool mapStillToCome);

    // For saves built in memory.
    void setPlayers(std::vector<uint8_t> bytes);
    void setPlayers(std::vector<SAVE_Player> records);
    void setRest(SaveRest rest) {
        rest_ = std::move(rest);
        hasRest_ = true;
    }

    // The players' area as bytes when it was kept so (empty when the players are records).
    const std::vector<uint8_t>& players() const { return players_; }
    bool playersRead() const { return playersRead_; }
    // Whether the save has the sections from the units on (read, set, or begun by an added unit).
    bool restRead() const { return hasRest_; }
    void setRestRead(int64_t fileOffset) {
        hasRest_ = true;
        restOffset_ = fileOffset;
    }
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
    void logPlayersKeptAsBytes() const;

    SaveFile* parent_ = nullptr;
    std::vector<SAVE_Player> playerRecords_;
    std::vector<uint8_t> players_;
    SaveRest rest_;
    std::string playersReason_;
    bool playersRead_ = false;
    bool hasRest_ = false;
    int64_t restOffset_ = -1;
};

template <class IO>
void SaveTail::playersIO(IO& f, const PlayerRulesCounts& counts, std::string_view missingRules,
                         bool mapStillToCome) {
    if constexpr (IO::reading) {
        playerRecords_.clear();
        players_.clear();
        playersReason_.clear();
        playersRead_ = true;
        const auto start = f.state();
        std::vector<SAVE_Player> records(SAVE_Player::kSlots);
        try {
            for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot) {
                SAVE_Player& p = records[size_t(slot)];
                p.Parent = parent_;
                f.setRecord(slot);
                if (!p.io(f, counts, missingRules))
                    f.fail("player " + std::to_string(slot) + " does not begin with LEAD");
            }
            f.setRecord(-1);
            playerRecords_ = std::move(records);
            return;
        } catch (const FormatError& e) {
            // Back to the first LEAD: the area is kept as it is.
            f.restore(start);
            playersReason_ = e.reason();
        }
        // Players and rest are written back to back whichever way the map stands, so a split at a tag
        // that is really player data costs nothing: the bytes come out the same.
        const std::span<const uint8_t> rest = f.rest();
        const std::string_view hay(reinterpret_cast<const char*>(rest.data()), rest.size());
        size_t end = std::string_view::npos;
        if (mapStillToCome) {
            end = hay.find("WRLD");
        } else {
            for (std::string_view t : SaveRest::tags()) end = std::min(end, hay.find(t));
        }
        if (end == std::string_view::npos || end == 0) end = rest.size();
        f.bytes(players_, end, "players");
        logPlayersKeptAsBytes();
    } else {
        if (playerRecords_.empty()) {
            f.bytes(players_, players_.size(), "players");
            return;
        }
        for (SAVE_Player& p : playerRecords_) walkGroup(f, "LEAD", [&](IO& g) { return p.io(g); });
    }
}

}  // namespace vorn

/*
 * Keeps a save's players either as SAVE_Player records or as the raw bytes of their area, and
 * builds the object summary from the records and, when present, the sections from the units on.
 * The two setPlayers overloads exclude each other: each one empties the other form.
 */
#include "savegame/save_tail.h"

#include "savegame/save_file.h"

namespace vorn {

void SaveTail::logPlayersKeptAsBytes() const {
    if (parent_)
        parent_->diag().sessionLog(LogCategory::SaveLoad,
                                   "Player Info kept as read, not as records: " + playersReason_);
}

void SaveTail::setPlayers(std::vector<uint8_t> bytes) {
    playerRecords_.clear();
    players_ = std::move(bytes);
    playersReason_ = "set as bytes";
    playersRead_ = true;
}

// Each record gets this tail's parent as its Parent, as playersIO does for records it reads.
void SaveTail::setPlayers(std::vector<SAVE_Player> records) {
    playerRecords_ = std::move(records);
    for (SAVE_Player& p : playerRecords_) p.Parent = parent_;
    players_.clear();
    playersReason_.clear();
    playersRead_ = true;
}

SAVE_Player* SaveTail::Player(int32_t slot) {
    // The sign is checked before the size_t cast, so -1 gives nullptr and is never wrapped into a
    // huge index.
    return slot >= 0 && size_t(slot) < playerRecords_.size() ? &playerRecords_[size_t(slot)] : nullptr;
}

const SAVE_Player* SaveTail::Player(int32_t slot) const {
    return slot >= 0 && size_t(slot) < playerRecords_.size() ? &playerRecords_[size_t(slot)] : nullptr;
}

SaveObjects SaveTail::objects() const {
    SaveObjects o;
    // When the players are kept as bytes, o.players stays unset rather than empty.
    if (!playerRecords_.empty()) {
        o.players.emplace();
        o.players->reserve(playerRecords_.size());
        for (const SAVE_Player& p : playerRecords_) o.players->push_back(p.info());
    }
    if (hasRest_) rest_.fillObjects(o);
    return o;
}

void SaveTail::clear() {
    playerRecords_.clear();
    players_.clear();
    rest_.clear();
    playersReason_.clear();
    playersRead_ = hasRest_ = false;
    // -1 is the value restOffset reports for sections that were not read.
    restOffset_ = -1;
}

}  // namespace vorn

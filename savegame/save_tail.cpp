#include "savegame/save_tail.h"

#include "core/format_error.h"
#include "savegame/save_file.h"
#include "savegame/save_section.h"

namespace vorn {

void SaveTail::readPlayers(StreamBuffer& s, bool mapStillToCome) {
    playerRecords_.clear();
    players_.clear();
    playersReason_.clear();
    playersRead_ = true;

    // Back to the first LEAD when a record does not read; the marks the failed read left open go too.
    const int depth = s.markDepth();
    const std::string outerSection = s.context.section;
    const int64_t outerRecord = s.context.record;
    s.Mark();
    try {
        std::vector<SAVE_Player> records(SAVE_Player::kSlots);
        for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot) {
            SAVE_Player& p = records[size_t(slot)];
            p.Parent = parent_;
            s.context.section = SAVE_Player::kTag;
            s.context.record = slot;
            if (!p.deserialize(s)) s.fail("player " + std::to_string(slot) + " does not begin with LEAD");
        }
        s.unMark();
        playerRecords_ = std::move(records);
    } catch (const FormatError& e) {
        while (s.markDepth() > depth + 1) s.unMark();
        s.rewind();
        playersReason_ = e.reason();
    }
    s.context.section = outerSection;
    s.context.record = outerRecord;
    if (!playerRecords_.empty()) return;

    if (parent_)
        parent_->diag().sessionLog(LogCategory::SaveLoad,
                                   "Player Info kept as read, not as records: " + playersReason_);
    // Players and rest are written back to back whichever way the map stands, so a split at a tag
    // that is really player data costs nothing: the bytes come out the same.
    std::vector<std::string> ends;
    if (mapStillToCome)
        ends.emplace_back("WRLD");
    else
        for (std::string_view t : SaveRest::tags()) ends.emplace_back(t);
    int64_t end = s.Locate(ends);
    if (end > 0)
        s.getByteArray(players_, end);
    else
        readToEnd(s, players_);
}

bool SaveTail::readRest(StreamBuffer& s) {
    hasRest_ = true;
    restOffset_ = s.Tell();
    return rest_.read(s, *parent_);
}

void SaveTail::writePlayers(StreamBuffer& s) const {
    if (!playerRecords_.empty()) {
        for (const SAVE_Player& p : playerRecords_) p.serialize(s);
        return;
    }
    s.putByteArray(players_);
}

void SaveTail::writeRest(StreamBuffer& s) const {
    if (hasRest_) rest_.write(s, *parent_);
}

void SaveTail::setPlayers(std::vector<uint8_t> bytes) {
    playerRecords_.clear();
    players_ = std::move(bytes);
    playersReason_ = "set as bytes";
    playersRead_ = true;
}

void SaveTail::setPlayers(std::vector<SAVE_Player> records) {
    playerRecords_ = std::move(records);
    for (SAVE_Player& p : playerRecords_) p.Parent = parent_;
    players_.clear();
    playersReason_.clear();
    playersRead_ = true;
}

SAVE_Player* SaveTail::Player(int32_t slot) {
    return slot >= 0 && size_t(slot) < playerRecords_.size() ? &playerRecords_[size_t(slot)] : nullptr;
}

const SAVE_Player* SaveTail::Player(int32_t slot) const {
    return slot >= 0 && size_t(slot) < playerRecords_.size() ? &playerRecords_[size_t(slot)] : nullptr;
}

SaveObjects SaveTail::objects() const {
    SaveObjects o;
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
    restOffset_ = -1;
}

}  // namespace vorn

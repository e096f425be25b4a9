#include "savegame/save_tail.h"

#include "savegame/save_section.h"

namespace vorn {

namespace {
constexpr std::string_view kRestTags[] = {"UNIT", "CITY", "CLNY", "PALV", "HIST", "TUTR", "FAXX",
                                          "RPLS", "PEER", "AIBS", "VLOC", "RADT", "OUTP"};
}

bool SaveTail::beginsRest(std::string_view tag) {
    for (std::string_view t : kRestTags)
        if (t == tag) return true;
    return false;
}

void SaveTail::readPlayers(StreamBuffer& s, bool mapStillToCome) {
    // Players and rest are written back to back whichever way the map stands, so a split at a tag
    // that is really player data costs nothing: the bytes come out the same.
    std::vector<std::string> ends;
    if (mapStillToCome) ends.emplace_back("WRLD");
    else
        for (std::string_view t : kRestTags) ends.emplace_back(t);
    int64_t end = s.Locate(ends);
    if (end > 0) {
        players_.clear();
        s.getByteArray(players_, end);
    } else {
        readToEnd(s, players_);
    }
    playersRead_ = true;
}

void SaveTail::readRest(StreamBuffer& s) {
    std::vector<uint8_t> more;
    readToEnd(s, more);
    rest_.insert(rest_.end(), more.begin(), more.end());
    restRead_ = true;
}

void SaveTail::clear() {
    players_.clear();
    rest_.clear();
    playersRead_ = restRead_ = false;
}

}  // namespace vorn

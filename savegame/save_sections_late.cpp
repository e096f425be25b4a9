#include "savegame/save_sections_late.h"

#include <cstring>
#include <stdexcept>

namespace vorn {
namespace {

void readLongs(ObjectReader& r, std::vector<int32_t>& out, int32_t n, const char* name) {
    out.resize(size_t(n));
    for (int32_t& v : out) r(v, name);
}

void writeLongs(ObjectWriter& w, const std::vector<int32_t>& values, int32_t n) {
    if (values.size() != size_t(n)) throw std::logic_error("a histograph turn's arrays differ from NumAlive");
    for (int32_t v : values) w(v);
}

}  // namespace

bool SAVE_Histograph::deserialize(ObjectReader& r, int32_t rulesMask) {
    if (!r.nextTagIs(kTag)) return false;
    r.context.section = kTag;
    r.skip(4);
    int32_t count = 0;
    r(count, "TurnCount");
    r(CivsMask, "CivsMask");
    const bool victoryPoints = (rulesMask & kRulesVictoryPoints) != 0;
    const int64_t perAlive = victoryPoints ? 20 : 16;
    r.checkCount(count, 12, "histograph turn count");
    Turns.assign(size_t(count), {});
    for (SAVE_Histograph_Turn& t : Turns) {
        int32_t alive = 0;
        r(t.TurnID, "TurnID");
        r(t.RealYear, "RealYear");
        r(alive, "NumAlive");
        r.checkCount(alive, perAlive, "NumAlive");
        readLongs(r, t.LeadID, alive, "LeadID");
        readLongs(r, t.Power, alive, "Power");
        readLongs(r, t.Score, alive, "Score");
        readLongs(r, t.Culture, alive, "Culture");
        if (victoryPoints) readLongs(r, t.VictoryPoints, alive, "VictoryPoints");
    }
    return true;
}

void SAVE_Histograph::serialize(ObjectWriter& w, int32_t rulesMask) const {
    w.tag(kTag);
    w(TurnCount());
    w(CivsMask);
    for (const SAVE_Histograph_Turn& t : Turns) {
        const int32_t alive = t.NumAlive();
        w(t.TurnID);
        w(t.RealYear);
        w(alive);
        writeLongs(w, t.LeadID, alive);
        writeLongs(w, t.Power, alive);
        writeLongs(w, t.Score, alive);
        writeLongs(w, t.Culture, alive);
        if (rulesMask & kRulesVictoryPoints)
            // A game switched to victory points after its turns were recorded has none for them yet.
            for (int32_t i = 0; i < alive; ++i)
                w(size_t(i) < t.VictoryPoints.size() ? t.VictoryPoints[size_t(i)] : 0);
    }
}

bool SAVE_Replay_Event::deserialize(ObjectReader& r) {
    if (!readRecordSection(r, *this)) return false;
    r.terminatedText(StringValue, "replay event text");
    return true;
}

void SAVE_Replay_Event::serialize(ObjectWriter& w) const {
    writeRecordSection(w, *this);
    w.bytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(StringValue.data()), StringValue.size()));
    w(uint8_t(0));
}

bool SAVE_Replay_Turn::deserialize(ObjectReader& r) {
    if (!readRecordSection(r, *this)) return false;
    int32_t count = 0;
    r(count, "EventCount");
    r.checkCount(count, 9, "replay event count");
    Events.assign(size_t(count), {});
    for (SAVE_Replay_Event& e : Events)
        if (!e.deserialize(r)) return false;
    return true;
}

void SAVE_Replay_Turn::serialize(ObjectWriter& w) const {
    writeRecordSection(w, *this);
    w(EventCount());
    for (const SAVE_Replay_Event& e : Events) e.serialize(w);
}

bool SAVE_Replay::deserialize(ObjectReader& r) {
    if (!r.nextTagIs(kTag)) return false;
    r.context.section = kTag;
    r.skip(4);
    int32_t count = 0;
    r(count, "TurnCount");
    r.checkCount(count, 12, "replay turn count");
    Turns.assign(size_t(count), {});
    reloadCount_ = 0;
    for (size_t i = 0; i < Turns.size(); ++i) {
        r.context.record = int64_t(i);
        if (!Turns[i].deserialize(r)) return false;
        if (Turns[i].ReloadIndicator == 1) ++reloadCount_;
    }
    r.context.record = -1;
    return true;
}

void SAVE_Replay::serialize(ObjectWriter& w) const {
    w.tag(kTag);
    w(TurnCount());
    for (const SAVE_Replay_Turn& t : Turns) t.serialize(w);
}

bool SAVE_PBEMData::Remove(int32_t i) {
    if (i < 0 || i >= Count()) return false;
    Entries.erase(Entries.begin() + i);
    return true;
}

bool SAVE_PBEMData::deserialize(ObjectReader& r, Diagnostics& diag) {
    int32_t count = 0;
    r(count, "Count");
    r.checkCount(count, 4, "play-by-e-mail entry count");
    Entries.assign(size_t(count), {});
    for (Entry& e : Entries) {
        int32_t size = 0;
        r(size, "size");
        if (size < 4) {
            const ErrorChoice choice = diag.reportError(
                {"Error Parsing Save", kParseError, "SAVE_PBEMData_Entry", "deserialize", 0});
            if (choice == ErrorChoice::Abort) return false;
            if (size < 0) r.fail("negative play-by-e-mail entry size " + std::to_string(size));
        }
        r.bytes(e.Data, size_t(size), "play-by-e-mail entry");
    }
    return true;
}

void SAVE_PBEMData::serialize(ObjectWriter& w) const {
    w(Count());
    for (const Entry& e : Entries) {
        w(int32_t(e.Data.size()));
        w.bytes(e.Data);
    }
}

}  // namespace vorn

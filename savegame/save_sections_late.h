#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "savegame/save_io.h"

namespace vorn {

// The sections of a save after its map objects: the base-game section, palace views, histograph,
// tutorial, FAXX, replay, play-by-e-mail data and PEER.

// Base-game saves (major below 18) only, right after the colonies; no tag.
struct SAVE_NamelessVanillaSection {
    std::array<int32_t, 64> Unknown1{};
    int32_t StartYear = 0;
    int32_t EndYear = 0;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(StartYear, "StartYear");
        f(EndYear, "EndYear");
    }
    bool operator==(const SAVE_NamelessVanillaSection&) const = default;
};

// PALV: the palace of one player slot.
struct SAVE_PalaceView {
    static constexpr const char* kTag = "PALV";
    int32_t Unknown1 = 0;
    std::array<int32_t, 32> Unknown2{};
    std::array<int32_t, 3> Unknown3{};
    int32_t Unknown4 = 0;  // major 18 on
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
        f(Unknown3, "Unknown3");
        if (f.version >= kSavePTW) f(Unknown4, "Unknown4");
    }
    bool operator==(const SAVE_PalaceView&) const = default;
};

// The rules mask bits (GAME RulesMask) of the victory kinds that score points; with either set every
// histograph turn carries victory points.
inline constexpr int32_t kRulesVictoryPoints = 0x6000;

struct SAVE_Histograph_Turn {
    int32_t TurnID = 0;
    int32_t RealYear = 0;
    // NumAlive entries each.
    std::vector<int32_t> LeadID;
    std::vector<int32_t> Power;
    std::vector<int32_t> Score;
    std::vector<int32_t> Culture;
    std::vector<int32_t> VictoryPoints;  // only in games that score victory points

    int32_t NumAlive() const { return int32_t(LeadID.size()); }

    // The arrays are NumAlive long; a turn recorded before the game scored victory points has none,
    // and writes 0 for them.
    template <class IO>
    void io(IO& f, bool victoryPoints) {
        int32_t alive = NumAlive();
        f(TurnID, "TurnID");
        f(RealYear, "RealYear");
        f(alive, "NumAlive");
        if constexpr (IO::reading) f.checkCount(alive, victoryPoints ? 20 : 16, "NumAlive");
        f.list(LeadID, alive, "LeadID");
        f.list(Power, alive, "Power");
        f.list(Score, alive, "Score");
        f.list(Culture, alive, "Culture");
        if (!victoryPoints) return;
        if (IO::reading || VictoryPoints.size() == size_t(alive)) {
            f.list(VictoryPoints, alive, "VictoryPoints");
        } else {
            std::vector<int32_t> points = VictoryPoints;
            points.resize(size_t(alive), 0);
            f.list(points, alive, "VictoryPoints");
        }
    }
    bool operator==(const SAVE_Histograph_Turn&) const = default;
};

// HIST: power, score and culture of the players alive, turn by turn. No length.
class SAVE_Histograph {
public:
    static constexpr const char* kTag = "HIST";
    int32_t CivsMask = 0;
    std::vector<SAVE_Histograph_Turn> Turns;

    int32_t TurnCount() const { return int32_t(Turns.size()); }
    SAVE_Histograph_Turn& Turn(int32_t i) { return Turns.at(size_t(i)); }

    // `rulesMask` is the game block's: it says whether victory points are there. Reading: false when
    // the next tag is not HIST.
    template <class IO>
    bool io(IO& f, int32_t rulesMask) {
        if (!f.tag(kTag)) return false;
        int32_t count = TurnCount();
        f(count, "TurnCount");
        f(CivsMask, "CivsMask");
        if constexpr (IO::reading) {
            f.checkCount(count, 12, "histograph turn");
            Turns.assign(size_t(count), {});
        }
        for (SAVE_Histograph_Turn& t : Turns)
            walkGroup(f, "Turn", [&](IO& g) {
                t.io(g, (rulesMask & kRulesVictoryPoints) != 0);
                return true;
            });
        return true;
    }
    bool operator==(const SAVE_Histograph&) const = default;
};

// TUTR and FAXX: kept as the bytes they are.
inline constexpr char kTUTRTag[] = "TUTR";
inline constexpr char kFAXXTag[] = "FAXX";
using SAVE_Tutorial = OpaqueSection<kTUTRTag>;
using SAVE_FAXX = OpaqueSection<kFAXXTag>;

// RPLE: one event of the replay; the text after the section ends with a 0 byte.
struct SAVE_Replay_Event {
    static constexpr const char* kTag = "RPLE";
    uint8_t EventType = 0;
    uint8_t PlayerID = 0;
    int16_t X = 0;
    int16_t Y = 0;
    int32_t Unknown1 = 0;     // major 18 on
    std::string StringValue;  // without its terminator
    SectionExtra Extra;

    template <class IO>
    bool io(IO& f) {
        if (!f.section(
                kTag, Extra, [&](auto& g) { fields(g); }, "RPLE"))
            return false;
        f.text(StringValue, "StringValue");
        return true;
    }
    template <class IO>
    void fields(IO& f) {
        f(EventType, "EventType");
        f(PlayerID, "PlayerID");
        f(X, "X");
        f(Y, "Y");
        if (f.version >= kSavePTW) f(Unknown1, "Unknown1");
    }
    bool operator==(const SAVE_Replay_Event&) const = default;
};

// RPLT: one turn of the replay; the length covers TurnID and ReloadIndicator, the events follow.
struct SAVE_Replay_Turn {
    static constexpr const char* kTag = "RPLT";
    int32_t TurnID = 0;
    uint8_t ReloadIndicator = 0;  // 1: the game was reloaded in this turn
    std::vector<SAVE_Replay_Event> Events;
    SectionExtra Extra;

    int32_t EventCount() const { return int32_t(Events.size()); }
    SAVE_Replay_Event& ReplayEvent(int32_t i) { return Events.at(size_t(i)); }

    template <class IO>
    bool io(IO& f) {
        if (!f.section(
                kTag, Extra, [&](auto& g) { fields(g); }, "RPLT"))
            return false;
        int32_t count = EventCount();
        f(count, "EventCount");
        return f.records(Events, count, 9, "RPLE");
    }
    template <class IO>
    void fields(IO& f) {
        f(TurnID, "TurnID");
        f(ReloadIndicator, "ReloadIndicator");
    }
    bool operator==(const SAVE_Replay_Turn&) const = default;
};

// RPLS: the replay. No length.
class SAVE_Replay {
public:
    static constexpr const char* kTag = "RPLS";
    std::vector<SAVE_Replay_Turn> Turns;

    int32_t TurnCount() const { return int32_t(Turns.size()); }
    SAVE_Replay_Turn& Turn(int32_t i) { return Turns.at(size_t(i)); }
    // Turns whose ReloadIndicator was 1 when the replay was read.
    int32_t ReloadCount() const { return reloadCount_; }

    // Reading: false when the next tag is not RPLS or a turn does not read.
    template <class IO>
    bool io(IO& f) {
        if (!f.tag(kTag)) return false;
        int32_t count = TurnCount();
        f(count, "TurnCount");
        if (!f.records(Turns, count, 12, "RPLT")) return false;
        if constexpr (IO::reading) {
            reloadCount_ = 0;
            for (const SAVE_Replay_Turn& t : Turns) reloadCount_ += t.ReloadIndicator == 1;
        }
        return true;
    }
    bool operator==(const SAVE_Replay&) const = default;

private:
    int32_t reloadCount_ = 0;
};

// The play-by-e-mail data right after the replay: a count, then entries of a size and that many bytes.
class SAVE_PBEMData {
public:
    static constexpr int64_t kParseError = 0x80040001;
    struct Entry {
        std::vector<uint8_t> Data;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> Entries;

    int32_t Count() const { return int32_t(Entries.size()); }
    Entry& Item(int32_t i) { return Entries.at(size_t(i)); }
    Entry& Add() { return Entries.emplace_back(); }
    bool Remove(int32_t i);

    // Reading: an entry smaller than 4 bytes is reported to `diag` as "Error Parsing Save"
    // ("SAVE_PBEMData_Entry"): abort fails the read; otherwise the entry is kept as it is. A negative
    // size cannot be read on.
    template <class IO>
    bool io(IO& f, Diagnostics& diag) {
        int32_t count = Count();
        f(count, "Count");
        if constexpr (IO::reading) {
            f.checkCount(count, 4, "play-by-e-mail entry");
            Entries.assign(size_t(count), {});
        }
        for (Entry& e : Entries) {
            int32_t size = int32_t(e.Data.size());
            f(size, "size");
            if constexpr (IO::reading) {
                if (size < 4) {
                    const ErrorChoice choice = diag.reportError(
                        {"Error Parsing Save", kParseError, "SAVE_PBEMData_Entry", "deserialize", 0});
                    if (choice == ErrorChoice::Abort) return false;
                    if (size < 0) f.fail("negative play-by-e-mail entry size " + std::to_string(size));
                }
            }
            f.bytes(e.Data, size_t(size), "Data");
        }
        return true;
    }
    bool operator==(const SAVE_PBEMData&) const = default;
};

// PEER: the multiplayer set-up (major 18 on). The game writes it shorter than its fields.
struct SAVE_PEER {
    static constexpr const char* kTag = "PEER";
    std::array<int32_t, 32> Unknown1{};
    int32_t MultiplayerType1 = 0;
    int32_t MulticomputerPlay = 0;
    std::array<int32_t, 32> Unknown2{};
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(MultiplayerType1, "MultiplayerType1");
        f(MulticomputerPlay, "MulticomputerPlay");
        f(Unknown2, "Unknown2");
    }
    bool operator==(const SAVE_PEER&) const = default;
};

}  // namespace vorn

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/byte_string.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"

namespace vorn {

class SAVE_Map;

// Bit of C3CFlags: an IDLS section follows the unit.
inline constexpr int32_t kUnitHasIDLS = 2;

// IDLS: after a Conquests unit whose C3CFlags say so. Two Longs within the length, then ten Longs
// outside it.
struct SAVE_Unit_IDLS {
    static constexpr const char* kTag = "IDLS";
    // A new list holds what the game writes for a unit without entries.
    int32_t Unknown1 = 1;
    int32_t Unknown2 = 10;
    std::array<int32_t, 10> Entries = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    SectionExtra Extra;

    // The section, then the entries after it. Reading: false when the next section is not IDLS.
    template <class IO>
    bool io(IO& f) {
        if (!f.section(
                kTag, Extra, [&](auto& g) { fields(g); }, "IDLS"))
            return false;
        f(Entries, "Entries");
        return true;
    }
    template <class IO>
    void fields(IO& f) {
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
    }
    bool operator==(const SAVE_Unit_IDLS&) const = default;
};

// UNIT: one unit on the map.
class SAVE_Unit {
public:
    static constexpr const char* kTag = "UNIT";

    int32_t ID = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t OldX = 0;
    int32_t OldY = 0;
    int32_t OwnerID = 0;  // the owning player slot
    int32_t RaceID = 0;
    int32_t BarbarianTribeID = -1;
    int32_t PrototypeID = 0;
    int32_t ExperienceID = 0;
    int32_t Flags1 = 0;
    int32_t Damage = 0;
    int32_t movesused = 0;
    int32_t Unknown1 = 0;
    int32_t WorkerJob = 0;
    int32_t Unknown2 = 0;
    int32_t LoadedOnUnit = -1;
    int32_t Flags2 = 0;
    int32_t Unknown3 = 0;
    int32_t Unknown4 = 0;
    int32_t UseName = 0;
    ByteString Name{0};  // no bytes in the file: units the game writes have no name field
    int32_t GotoX = 0;
    int32_t GotoY = 0;
    int32_t Unknown5 = 0;
    int32_t Unknown6 = 0;
    std::array<uint8_t, 128> Unknown7{};
    std::array<uint8_t, 128> Unknown8{};  // major 16 on
    std::array<int32_t, 7> Unknown9{};
    uint8_t Unknown10 = 0;
    std::array<int32_t, 4> PTWData{};  // majors 18 to 23
    // Major 24 on.
    std::array<uint8_t, 3> Unknown11{};
    std::array<int32_t, 4> Unknown12{};
    // Conquests saves of the game hold more bytes than the fields above (472 in all against 412),
    // and their flags are the two Longs at the end of the unit: the extra bytes stand before them.
    std::vector<uint8_t> UnknownC3C;
    int32_t C3CFlags = kUnitHasIDLS;
    int32_t Unknown13 = 0;
    SectionExtra Extra;

    SAVE_Unit_IDLS IDLS;  // written when hasIDLS

    bool hasIDLS(SaveVersion v) const { return v >= kSaveC3C && (C3CFlags & kUnitHasIDLS); }

    // The section and its IDLS. Reading: false, with the cursor at the section that did not match,
    // when the unit or its IDLS is missing.
    template <class IO>
    bool io(IO& f) {
        if (!f.section(
                kTag, Extra, [&](auto& g) { fields(g); }, "UNIT"))
            return false;
        return !hasIDLS(f.version) || IDLS.io(f);
    }
    template <class IO>
    void fields(IO& f);

    // The length a unit made from scratch has at a version: what its fields take.
    static int32_t NewLength(SaveVersion v, int32_t nameSize = 0);

    // Marks the unit's tile and the tiles within its sight as seen by a unit of its owner and known
    // to it. A unit sees the eight tiles around its own; on a mountain (real terrain 6, the high four
    // bits of the tile's terrain) the 24 tiles around it; sea and ocean of the second ring from
    // anywhere. From major 24 on the Conquests terrain decides, where a volcano (10) counts as a
    // mountain. Never more than the game marks, but less: the game keeps what units saw on the way.
    void SetFOW(SAVE_Map& map, SaveVersion v) const;

    SaveUnitInfo info() const { return {ID, X, Y, OwnerID, PrototypeID, ExperienceID}; }
    bool operator==(const SAVE_Unit&) const = default;
};

template <class IO>
void SAVE_Unit::fields(IO& f) {
    f(ID, "ID");
    f(X, "X");
    f(Y, "Y");
    f(OldX, "OldX");
    f(OldY, "OldY");
    f.slot(OwnerID, "OwnerID");
    f.ref(RaceID, SectionId::RACE, "RaceID");
    f(BarbarianTribeID, "BarbarianTribeID");
    f.ref(PrototypeID, SectionId::PRTO, "PrototypeID");
    f.ref(ExperienceID, SectionId::EXPR, "ExperienceID");
    f(Flags1, "Flags1");
    f(Damage, "Damage");
    f(movesused, "movesused");
    f(Unknown1, "Unknown1");
    f(WorkerJob, "WorkerJob");
    f(Unknown2, "Unknown2");
    f(LoadedOnUnit, "LoadedOnUnit");
    f(Flags2, "Flags2");
    f(Unknown3, "Unknown3");
    f(Unknown4, "Unknown4");
    f(UseName, "UseName");
    f(Name, "Name");
    f(GotoX, "GotoX");
    f(GotoY, "GotoY");
    f(Unknown5, "Unknown5");
    f(Unknown6, "Unknown6");
    f(Unknown7, "Unknown7");
    if (f.version >= kSaveUnitUnknown8) f(Unknown8, "Unknown8");
    f(Unknown9, "Unknown9");
    f(Unknown10, "Unknown10");
    if (f.version >= kSavePTW && f.version < kSaveC3C) f(PTWData, "PTWData");
    if (f.version >= kSaveC3C) {
        f(Unknown11, "Unknown11");
        f(Unknown12, "Unknown12");
        if constexpr (IO::reading) {
            const size_t extra = !f.truncated() && f.left() > 8 ? f.left() - 8 : 0;
            f.bytes(UnknownC3C, extra, "Unknown");
        } else {
            f.bytes(UnknownC3C);
        }
        f(C3CFlags, "C3CFlags");
        f(Unknown13, "Unknown13");
    }
}

}  // namespace vorn

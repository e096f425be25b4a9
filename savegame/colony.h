#pragma once

#include <cstdint>

#include "savegame/save_io.h"
#include "savegame/save_objects.h"
#include "scenario/clny.h"

namespace vorn {

// A place on the map held by a player: colony ("CLNY"), airbase ("AIBS"), victory location ("VLOC"),
// radar tower ("RADT") or outpost ("OUTP"). All are a tag, a length and four Longs; an airbase has
// one Long more.
template <const char* Tag, bool ExtraLong = false>
struct SaveSite {
    static constexpr const char* kTag = Tag;
    int32_t ID = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t ControllingLeadID = 0;
    int32_t Unknown1 = 0;  // airbases only
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(ID, "ID");
        f(X, "X");
        f(Y, "Y");
        f.slot(ControllingLeadID, "ControllingLeadID");
        if constexpr (ExtraLong) f(Unknown1, "Unknown1");
    }

    SaveSiteInfo info() const { return {ID, X, Y, ControllingLeadID}; }
    bool operator==(const SaveSite&) const = default;
};

inline constexpr char kCLNYTag[] = "CLNY";
inline constexpr char kAIBSTag[] = "AIBS";
inline constexpr char kVLOCTag[] = "VLOC";
inline constexpr char kRADTTag[] = "RADT";
inline constexpr char kOUTPTag[] = "OUTP";

// The scenario's colony kinds (ImpType) of the places that become colony records.
inline constexpr int32_t kImpColony = 0;
inline constexpr int32_t kImpAirbase = 1;
inline constexpr int32_t kImpRadarTower = 2;
inline constexpr int32_t kImpOutpost = 3;

struct SAVE_Colony : SaveSite<kCLNYTag> {
    BIC_ColonyStructure getBICColony() const;
};
struct SAVE_Airbase : SaveSite<kAIBSTag, true> {
    BIC_ColonyStructure getBICColony() const;
};
struct SAVE_VictoryLocation : SaveSite<kVLOCTag> {};
struct SAVE_RadarTower : SaveSite<kRADTTag> {
    BIC_ColonyStructure getBICColony() const;
};
struct SAVE_Outpost : SaveSite<kOUTPTag> {
    BIC_ColonyStructure getBICColony() const;
};

}  // namespace vorn

#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_string.h"
#include "savegame/save_io.h"

namespace vorn {

// DATE: a calendar date of the game (the current date, the start and the end of the time scale, a
// city's founding).
class SAVE_Date {
public:
    static constexpr const char* kTag = "DATE";

    ByteString name{64};
    int32_t BaseUnit = 0;
    int32_t lMonth = 0;
    int32_t lWeek = 0;
    int32_t lYear = 0;
    int32_t Unknown1 = 0;  // the Long of Conquests saves
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(name, "name");
        f(BaseUnit, "BaseUnit");
        f(lMonth, "lMonth");
        f(lWeek, "lWeek");
        f(lYear, "lYear");
        if (f.version >= kSaveC3C) f(Unknown1, "Unknown1");
    }
    // A new date with the same content.
    SAVE_Date clone() const { return *this; }
    bool operator==(const SAVE_Date&) const = default;
};

inline constexpr char kPLGITag[] = "PLGI";
inline constexpr char kCNSLTag[] = "CNSL";
using SAVE_PLGI = OpaqueSection<kPLGITag>;
using SAVE_CNSL = OpaqueSection<kCNSLTag>;

// The block after GAME. Conquests saves (major 24 on) hold the current date, two PLGI sections, the
// two dates of the time scale and an opaque run up to CNSL; every save ends the block with CNSL.
class SAVE_UnknowBlock1 {
public:
    SAVE_Date Date1;
    SAVE_PLGI PLGI1;
    SAVE_PLGI PLGI2;
    SAVE_Date Date2;
    SAVE_Date Date3;
    std::vector<uint8_t> Area;  // up to CNSL
    SAVE_CNSL CNSL;

    // Reading: false, with the cursor at the section that did not match, when a section is missing.
    template <class IO>
    bool io(IO& f) {
        if (f.version >= kSaveC3C) {
            if (!f.section(Date1, "Date1") || !f.section(PLGI1, "PLGI1") || !f.section(PLGI2, "PLGI2") ||
                !f.section(Date2, "Date2") || !f.section(Date3, "Date3"))
                return false;
            f.area(Area, {"CNSL"}, "Area");
        }
        return f.section(CNSL, "CNSL");
    }
};

}  // namespace vorn

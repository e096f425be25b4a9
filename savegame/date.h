#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/byte_string.h"
#include "savegame/save_section.h"

namespace vorn {

class SaveFile;

// DATE: a calendar date of the game (the current date, the start and the end of the time scale).
class SAVE_Date {
public:
    static constexpr const char* kTag = "DATE";

    SaveFile* Parent = nullptr;  // dates of a save carry one more Long from major 24 on

    ByteString name{64};
    int32_t BaseUnit = 0;
    int32_t lMonth = 0;
    int32_t lWeek = 0;
    int32_t lYear = 0;
    int32_t Unknown1 = 0;       // the Long of Conquests saves
    std::vector<uint8_t> rest;  // bytes beyond the known fields, kept

    template <class IO>
    void io(IO& f) {
        f(name, "name");
        f(BaseUnit, "BaseUnit");
        f(lMonth, "lMonth");
        f(lWeek, "lWeek");
        f(lYear, "lYear");
        if (Parent && f.version.major() >= kSaveMajorC3C) f(Unknown1, "Unknown1");
    }
    std::vector<uint8_t>& restBytes() { return rest; }

    // `version` is the save's; a date without parent ignores it beyond the fixed fields.
    bool deserialize(StreamBuffer& s, FormatVersion version) { return readSaveSection(s, *this, version); }
    void serialize(StreamBuffer& s, FormatVersion version) const { writeSaveSection(s, *this, version); }
    // A new date with the same content and parent.
    SAVE_Date clone() const { return *this; }
};

inline constexpr char kPLGITag[] = "PLGI";
inline constexpr char kCNSLTag[] = "CNSL";
using SAVE_PLGI = SaveOpaqueSection<kPLGITag>;
using SAVE_CNSL = SaveOpaqueSection<kCNSLTag>;

// The block after GAME. Conquests saves (major 24 on) hold the current date, two PLGI sections, the
// two dates of the time scale and an opaque run up to CNSL; every save ends the block with CNSL.
class SAVE_UnknowBlock1 {
public:
    SaveFile* Parent = nullptr;

    SAVE_Date Date1;
    SAVE_PLGI PLGI1;
    SAVE_PLGI PLGI2;
    SAVE_Date Date2;
    SAVE_Date Date3;
    std::vector<uint8_t> Area;  // up to CNSL
    SAVE_CNSL CNSL;

    void setParent(SaveFile* parent) {
        Parent = parent;
        Date1.Parent = Date2.Parent = Date3.Parent = parent;
    }
    // False, with the stream at the section that did not match, when a section is missing.
    bool deserialize(StreamBuffer& s, FormatVersion version);
    void serialize(StreamBuffer& s, FormatVersion version) const;
};

}  // namespace vorn

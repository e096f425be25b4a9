/*
 * Reads and writes the block after GAME with an explicit stream and version. Conquests saves carry
 * three dates, two PLGI sections and raw bytes before CNSL; every save ends the block with CNSL.
 */
#include "savegame/date.h"

namespace vorn {

bool SAVE_UnknowBlock1::deserialize(StreamBuffer& s, FormatVersion version) {
    if (version.major() >= kSaveMajorC3C) {
        if (!Date1.deserialize(s, version) || !PLGI1.deserialize(s, version) ||
            !PLGI2.deserialize(s, version) || !Date2.deserialize(s, version) ||
            !Date3.deserialize(s, version))
            return false;
        // Area takes the bytes up to the CNSL marker, and serialize writes them back as they are,
        // so the block comes out as it went in.
        readUpToMarker(s, {"CNSL"}, Area);
    }
    return CNSL.deserialize(s, version);
}

void SAVE_UnknowBlock1::serialize(StreamBuffer& s, FormatVersion version) const {
    if (version.major() >= kSaveMajorC3C) {
        Date1.serialize(s, version);
        PLGI1.serialize(s, version);
        PLGI2.serialize(s, version);
        Date2.serialize(s, version);
        Date3.serialize(s, version);
        s.putByteArray(Area);
    }
    CNSL.serialize(s, version);
}

}  // namespace vorn

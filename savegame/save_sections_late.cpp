/*
 * Removes one play-by-e-mail entry by index, refusing out-of-range indexes.
 */
#include "savegame/save_sections_late.h"

namespace vorn {

bool SAVE_PBEMData::Remove(int32_t i) {
    if (i < 0 || i >= Count()) return false;
    Entries.erase(Entries.begin() + i);
    return true;
}

}  // namespace vorn

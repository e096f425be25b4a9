/*
 * Throws a FormatError carrying the reader's section context and the cursor's file offset.
 */
#include "savegame/object_io.h"

namespace vorn {

void ObjectReader::fail(std::string reason) const {
    FormatContext where = context;
    where.offset = fileOffset();
    throw FormatError(std::move(reason), std::move(where));
}

}  // namespace vorn

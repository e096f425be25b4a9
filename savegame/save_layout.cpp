#include "savegame/save_layout.h"

#include "savegame/save_file.h"

namespace vorn {

std::vector<Field> saveLayout(SaveFile& save, Diagnostics& diag) {
    std::vector<Field> fields;
    SaveLayoutWalker w(fields, save.version(), diag);
    save.io(w);
    finishFieldNames(fields);
    return fields;
}

}  // namespace vorn

#include "savegame/save_layout.h"

#include "savegame/save_file.h"

namespace vorn {

std::vector<Field> saveLayout(const SaveFile& save, Diagnostics& diag) {
    std::vector<Field> fields;
    SaveLayoutWalker w(fields, save.version(), diag);
    // io() serves the reader too, so it is not const; this walk only copies what it walks.
    const_cast<SaveFile&>(save).io(w);
    finishFieldNames(fields);
    return fields;
}

}  // namespace vorn

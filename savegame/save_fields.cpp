/*
 * Lists a save's fields by walking it once at its own version, then finishing their names.
 */
#include "savegame/save_fields.h"

#include "savegame/save_file.h"

namespace vorn {

std::vector<Field> saveFields(SaveFile& save, Diagnostics& diag) {
    std::vector<Field> fields;
    SaveFieldWalker w(fields, save.version(), diag);
    save.io(w);
    finishFieldNames(fields);
    return fields;
}

}  // namespace vorn

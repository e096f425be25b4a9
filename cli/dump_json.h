#pragma once

#include <ostream>
#include <string>

#include "cli/json_fields.h"
#include "savegame/save_file.h"
#include "scenario/bic2.h"

namespace vorn::cli {

// The document of vorn-cli dump --json for a file read into memory, `file` as the user named it:
// {"file", "kind": "save", "compressed", ...the save's layout} with the passwords masked unless
// `showPassword`, or {"file", "kind": "scenario", ...the scenario's layout}. Texts are in the code
// page DumpCodePage has set.
Json saveDumpJson(const std::string& file, const SaveFile& save, bool compressed, bool showPassword);
Json scenarioDumpJson(const std::string& file, const BIC2& scenario);

// The same documents with "codePage" at their end, written to `out` as they are made: the text is
// that of dump(indent) of the document (indent -1: one line), the memory that of one record.
void writeSaveDump(std::ostream& out, int indent, const std::string& file, const SaveFile& save,
                   bool compressed, bool showPassword, int codePage);
void writeScenarioDump(std::ostream& out, int indent, const std::string& file, const BIC2& scenario,
                       int codePage);

}  // namespace vorn::cli

#pragma once

#include <cstdint>
#include <string>

#include "cli/documents.h"
#include "core/code_page.h"

namespace vorn::cli {

// One operation of vorn-cli edit, as its options give it.
struct Operation {
    std::string kind;  // "set", "remove", "swap", "copy", and the save operations
    std::string text;
    std::string name;  // --name of a copy; the settings of a batch; "with-rules" of a map import
};

// Runs one operation on the document: on a scenario "set" ('TECH[12].Cost=40'), "remove", "swap"
// and "copy"; on a saved game those of runSaveOperation. Texts are taken in the code page `cp`.
// Throws std::runtime_error (EditRefused among them), with a message for the user, for an operation
// that is refused; the document is then as it was. Returns the index of the record a copy made, -1
// for the other operations.
int32_t runOperation(OpenedDocument& opened, const Operation& op, const CodePage& cp);

}  // namespace vorn::cli

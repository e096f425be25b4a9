#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/scenario_input.h"
#include "core/code_page.h"
#include "edit/compare.h"
#include "edit/save_document.h"
#include "edit/scenario_document.h"

namespace vorn::cli {

// Exit statuses of the commands that look at files: a finding (a difference, an integrity fault, a
// refused edit) is 1, input that cannot be used (a file that does not read, a bad operation) is 2.
inline constexpr int kExitFinding = 1;
inline constexpr int kExitBadInput = 2;

struct SaveSession;

// A scenario or saved game opened for the command line: one of the two documents. A save keeps the
// session it was read with (its diagnostics and default rules).
struct OpenedDocument {
    std::shared_ptr<SaveSession> session;  // first: outlives the save that uses it
    std::unique_ptr<edit::ScenarioDocument> scenario;
    std::unique_ptr<edit::SaveDocument> save;

    edit::Document& document() { return save ? static_cast<edit::Document&>(*save) : *scenario; }
    bool isSave() const { return save != nullptr; }
};

// Opens `file` as the document it is; nothing, with `error` saying why, when it cannot be read.
// `rulesDir` is the folder of the default rules a saved game needs (empty: the game's folders).
std::optional<OpenedDocument> openDocument(const std::filesystem::path& file, const std::string& rulesDir,
                                           std::string& error);

// What differs between two documents of one kind, field by field: nothing when their bytes are the
// same (`identical` says so). Texts of a scenario's differences are in its code page, those of a
// save's are UTF-8 already (decoded with `cp`). Throws what the comparison throws.
std::vector<edit::Difference> compareDocuments(OpenedDocument& a, OpenedDocument& b, const CodePage& cp,
                                               bool& identical);

// A record as an operation names it: "TECH[12]", "PRTO[Warrior]".
struct RecordAddress {
    std::string tag;
    std::string key;
};
// "TAG[key]" and, with `field`, "TAG[key].Field.Path"; nothing, with `error` set, for anything else.
std::optional<RecordAddress> parseRecordAddress(std::string_view text, std::string* field, std::string& error);

// A user's text for a text field of `fieldSize` bytes, in the file's code page. Nothing, with
// `error` naming the character, when the code page cannot hold the text or it does not fit.
std::optional<std::string> storedText(std::string_view utf8, int64_t fieldSize, const CodePage& cp, std::string& error);

}  // namespace vorn::cli

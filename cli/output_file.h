#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"

namespace vorn::cli {

// Whether two names are one file: after links (symbolic and second names) and, in a folder that
// ignores case, case. A name that is not there is the same as another only when both name the
// same place.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Why OUT may not be written: it is one of the `inputs` (by a link, a second name or, in a folder
// that ignores case, another case) or a folder. Nothing when it may be. Empty inputs are skipped.
std::optional<std::string> outputRefusal(const std::filesystem::path& out,
                                         const std::vector<std::filesystem::path>& inputs);

// Before a command writes OUT. Refused, with a line on stderr and exit status 2, when OUT is one of
// the `inputs` (writing it would destroy what is read) or a folder. Empty inputs are skipped.
bool outputAllowed(const std::string& out, const std::vector<std::string>& inputs);

// OUT written through a temporary file beside it; a file it replaces is kept by the one backup rule
// and the line "kept the previous OUT as ..." says where. False, told on stderr with exit status 1,
// when it cannot be written (OUT is then as it was).
bool writeOutput(const std::string& out, std::span<const uint8_t> bytes);

// For the documents and operations a command runs quietly: says nothing but the backup it kept.
class QuietDiagnostics : public SilentDiagnostics {
public:
    void backupKept(std::string_view file, std::string_view backup) override;
};

}  // namespace vorn::cli

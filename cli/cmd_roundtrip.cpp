// vorn-cli roundtrip FILE [--out PATH]: reads a file, writes it back in memory and compares.
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/field_locator.h"
#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "core/format_error.h"
#include "scenario/bic2.h"
#include "core/platform.h"

namespace vorn::cli {
namespace {

// Parses `original` again with a FieldLocator as the field trace, so the record and field at
// `offset` can be named. A FormatError is ignored because the part read before it still locates
// offsets. Offsets before any traced field get the fallback text.
std::string describeOffset(const std::vector<uint8_t>& original, int64_t offset) {
    StreamBuffer s;
    s.setBuffer(original);
    FieldLocator locator;
    s.fieldTrace = &locator;
    SilentDiagnostics quiet;
    BIC2 scenario;
    try {
        scenario.deserialize(s, quiet);
    } catch (const FormatError&) {
    }
    return locator.describe(offset, "before the first record");
}

// Order matters: the output is checked first, then the input. A save is handled in full by
// runSaveRoundtripIfSave, which returns true when it did so. Only other files reach the scenario
// path.
void runRoundtrip(const std::string& file, const std::string& out, const std::string& rulesDir) {
    const std::filesystem::path path = platform::pathFromUtf8(file);
    if (!out.empty() && !outputAllowed(out, {file})) return;
    if (refusedInput(path)) return;
    if (runSaveRoundtripIfSave(file, out, rulesDir)) return;
    std::string error;
    auto bytes = readScenarioBytes(path, error);
    if (!bytes) {
        reportFailure(path, error);
        exitCode() = kExitBadInput;
        return;
    }
    StreamBuffer in;
    in.context.file = file;
    in.setBuffer(*bytes);
    SilentDiagnostics quiet;
    auto scenario = std::make_unique<BIC2>();
    try {
        if (!scenario->deserialize(in, quiet)) {
            reportFailure(path, scenario->lastError);
            exitCode() = kExitBadInput;
            return;
        }
    } catch (const FormatError& e) {
        reportFailure(path, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    // A fresh buffer, so `result` holds only what serialize wrote.
    StreamBuffer written;
    scenario->serialize(written, quiet);
    const std::vector<uint8_t>& result = written.data();
    if (result == *bytes) {
        std::cout << "identical\n";
        return;
    }
    // diff is the first index where the bytes differ within the shorter length. If one file is a
    // prefix of the other, diff is the shorter length: reading 100 bytes and writing the same
    // first 98 gives 98.
    size_t n = std::min(result.size(), bytes->size());
    size_t diff = 0;
    while (diff < n && result[diff] == (*bytes)[diff]) ++diff;
    std::cout << "different at byte offset " << diff << " (" << describeOffset(*bytes, int64_t(diff))
              << "); read " << bytes->size() << " bytes, wrote " << result.size() << '\n';
    // The rewritten bytes are saved only when they differ; the exit status is a finding whether or
    // not that write works.
    if (!out.empty()) writeOutput(out, result);
    exitCode() = kExitFinding;
}

void setupRoundtrip(CLI::App& app) {
    auto* cmd = app.add_subcommand("roundtrip", "Read a file, write it back in memory and compare the bytes");
    auto file = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "scenario or rules file, or saved game")->required();
    cmd->add_option("--out", *out, "where to write the re-written bytes when they differ");
    cmd->add_option("--rules-dir", *rulesDir,
                    "saved games: folder of the default rules files (default: the game's folders)");
    cmd->callback([file, out, rulesDir] { runRoundtrip(*file, *out, *rulesDir); });
}

}  // namespace

// 20 is the place of "roundtrip" in the help listing.
VORN_CLI_COMMAND(20, setupRoundtrip);

}  // namespace vorn::cli

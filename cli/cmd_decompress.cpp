// vorn-cli decompress IN OUT: expands a compressed save or scenario with the built-in decoder.
#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "core/vorn/explode.h"
#include "core/vorn/file_io.h"

namespace vorn::cli {
namespace {

using namespace vorn::companion;

int run(const std::string& in, const std::string& out) {
    if (!outputAllowed(out, {in})) return kExitBadInput;
    // No stream larger than this expands within the decoder's bound: a larger file is refused
    // before it is read.
    const InputLimit limit{int64_t(maxCompressedSize()), "a compressed save or scenario"};
    std::string error;
    const auto bytes = tryReadInput(platform::pathFromUtf8(in), limit, error);
    if (!bytes) {
        std::cerr << "vorn-cli decompress: " << error << "\n";
        return kExitBadInput;
    }
    std::vector<uint8_t> expanded;
    size_t used = 0;
    const DecompressResult r = explode(*bytes, expanded, {}, &used);
    if (r != DecompressResult::Ok) {
        std::string reason = describe(r);
        const std::string head(bytes->begin(), bytes->begin() + std::min<size_t>(bytes->size(), 4));
        if (head == "CIV3" || head.starts_with("BIC"))
            reason = "not compressed (begins with \"" + head + "\")";
        std::cerr << "vorn-cli decompress: " << in << ": " << reason << "\n";
        return kExitBadInput;
    }
    // The stream ends at its end code; what follows is no part of the save and is not written.
    if (used < bytes->size())
        std::cerr << "vorn-cli decompress: warning: " << in << ": " << bytes->size() - used
                  << " bytes after the end of the compressed data are ignored (is the file damaged?)\n";
    if (!writeOutput(out, expanded)) return kExitFinding;
    std::cout << in << ": " << bytes->size() << " bytes -> " << out << ": " << expanded.size() << " bytes\n";
    return 0;
}

void setup(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("decompress", "Expand a compressed saved game or scenario (PKWARE DCL implode)");
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("IN", *in, "compressed file")->required();
    cmd->add_option("OUT", *out, "file to write (through a temporary file beside it)")->required();
    // Taken like every command that reads saved games takes it, so scripts can pass it to any of
    // them; expanding needs no rules.
    auto rulesDir = std::make_shared<std::string>();
    cmd->add_option("--rules-dir", *rulesDir, "accepted for scripts; expanding a file needs no rules");
    // The callback keeps every option's storage alive: the parser writes to it after setup returns.
    cmd->callback([in, out, rulesDir] { exitCode() = run(*in, *out); });
}

VORN_CLI_COMMAND(60, setup);

}  // namespace
}  // namespace vorn::cli

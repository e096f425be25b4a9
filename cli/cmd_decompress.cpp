// vorn-cli decompress IN OUT: expands a compressed save or scenario with the built-in decoder.
#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "core/vorn/explode.h"
#include "core/vorn/file_io.h"

namespace vorn::cli {
namespace {

using namespace vorn::companion;

int run(const std::string& in, const std::string& out) {
    if (!outputAllowed(out, {in})) return kExitBadInput;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(in, bytes)) {
        std::cerr << "vorn-cli decompress: " << in << ": cannot read the file\n";
        return kExitBadInput;
    }
    std::vector<uint8_t> expanded;
    const DecompressResult r = explode(bytes, expanded);
    if (r != DecompressResult::Ok) {
        std::string reason = describe(r);
        const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 4));
        if (head == "CIV3" || head.starts_with("BIC"))
            reason = "not compressed (begins with \"" + head + "\")";
        std::cerr << "vorn-cli decompress: " << in << ": " << reason << "\n";
        return kExitBadInput;
    }
    if (!writeOutput(out, expanded)) return kExitFinding;
    std::cout << in << ": " << bytes.size() << " bytes -> " << out << ": " << expanded.size() << " bytes\n";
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

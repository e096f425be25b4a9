// vorn-cli dump FILE --json [--out PATH]: the whole model of a scenario file or a saved game as JSON.
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/dump_json.h"
#include "cli/field_json.h"
#include "cli/json_fields.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "core/format_error.h"
#include "core/platform.h"
#include "scenario/scenario_fields.h"
#include "scenario/scenario_files.h"

namespace vorn::cli {
namespace {

// Turns a scenario file or a saved game into one JSON document and writes it to standard output or
// to a file. dumpFile first lets a SaveSession try the file as a save; if the file is not a save,
// it is read again as a scenario and deserialized into a BIC2 model. runDump checks the output
// path and the input, builds the document while a DumpCodePage made from the chosen code page is
// in scope, adds that code page's number, and serializes the result. setupDump registers the
// options, including a --json flag that is accepted but changes nothing.
constexpr const char* kDumpHelp =
    R"(Write the whole model of a scenario file or a saved game as JSON, for scripts.

One object; keys keep the order of the file.
A scenario is dumped as the file lays it out, every byte in some field:
  {"file": FILE, "kind": "scenario", "header": "BICX", "version": "12.08", "edition": "Conquests",
   "fields": [FIELD], "size": BYTES, "sections": [SECTION, ...]}   the header field; sections in file order
  SECTION = {"tag": "BLDG", "name": "Buildings", "offset", "count", "fields": [tag, count], "size",
             "records": [{"index", "name" (when it has one), "offset", "size", "fields": [length, FIELD...]}]}
  FIELD = {"name": "prerequisite[2]", "kind", "offset" (in the file), "size" (bytes), "value"}
    kind "number": a number; "text": the text in UTF-8; "bits": "0" and "1" from bit 0 on;
    "opaque": bytes kept as read, in hex ("_surplus": bytes a record holds beyond its layout);
    "list" and "record": "fields" in place of "value". A reference to another section's record
    adds "ref": {"section": "TECH", "name": the record's name}; its value is the index.
    "tag", "count" and "length" are the file's frame around the records.
  {"file": FILE, "kind": "save", "compressed": BOOL, "version": "24.10", "edition": ..., "size": BYTES,
   "fields": [FIELD...]}   every section of the save in file order, each a "record" FIELD whose
  "fields" begin with its "tag" and "length"; names are paths: "GAME.TurnID", "UNIT[12].Damage".
  The rules block's scenario ("rules.Scenario") carries "fields" and "sections" as a scenario does.
  Texts are converted to UTF-8 from the code page (--codepage); a text with bytes that are no
  character of it is {"text": ..., "bytes": HEX}. "_surplus": bytes a section holds beyond its
  fields; a section the file holds shorter than its fields shows the fields that were there.
Passwords of a saved game (the game's and each player's) are written as "********" unless
--show-password is given; an empty password stays "".)";

// Without --out, the text goes to stdout with a newline and a flush. With --out, the same bytes
// plus the newline go through writeOutput, whose result is returned.
bool writeText(const std::string& text, const std::string& out) {
    if (out.empty()) {
        std::cout << text << '\n' << std::flush;
        return true;
    }
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back('\n');
    return writeOutput(out, bytes);
}

// The document of a file, or nothing with `error` set.
std::optional<Json> dumpFile(const std::string& file, const std::string& rulesDir, bool showPassword,
                             std::string& error) {
    // The session decides whether the file is a save. If it is, a failure to read or parse it
    // returns here with the session's error; a file that is not a save goes on to the scenario
    // path below.
    SaveSession session(rulesDir);
    bool isSave = false, compressed = false;
    auto bytes = session.readSave(file, error, isSave, compressed);
    if (isSave) {
        if (!bytes) return std::nullopt;
        auto save = session.parse(file, std::move(*bytes), error);
        if (!save) return std::nullopt;
        return saveDumpJson(file, *save, compressed, showPassword);
    }
    // bytes is replaced by a fresh read of the file as a scenario; the session's result is not
    // used on this path.
    bytes = readScenarioBytes(file, error);
    if (!bytes) return std::nullopt;
    StreamBuffer s;
    s.context.file = file;
    s.setBuffer(std::move(*bytes));
    // Diagnostics are discarded here. A failure reaches the caller in one of two ways: deserialize
    // returns false and lastError is copied, or a FormatError is thrown and its message is copied.
    SilentDiagnostics quiet;
    auto scenario = std::make_unique<BIC2>();
    try {
        if (!scenario->deserialize(s, quiet)) {
            error = scenario->lastError;
            return std::nullopt;
        }
    } catch (const FormatError& e) {
        error = e.what();
        return std::nullopt;
    }
    return scenarioDumpJson(file, *scenario);
}

void runDump(const std::string& file, const std::string& out, const std::string& rulesDir, bool compact,
             bool showPassword, const CodePage& cp) {
    // A file output is checked against the input path only when --out is given. On these early
    // returns this function sets no exit code of its own.
    if (!out.empty() && !outputAllowed(out, {file})) return;
    if (refusedInput(platform::pathFromUtf8(file))) return;
    std::string error;
    std::string text;
    try {
        DumpCodePage texts(cp);
        auto doc = dumpFile(file, rulesDir, showPassword, error);
        // The code page number is added only to a document that was built. With compact the dump
        // is given -1, which nlohmann's dump turns into a single line; otherwise it is indented by
        // 2 spaces.
        if (doc) doc->emplace("codePage", dumpCodePage().number());
        if (doc) text = doc->dump(compact ? -1 : 2);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // An empty text covers every failure: an error from dumpFile, a thrown exception, or no
    // message at all, which falls back to "cannot be read".
    if (text.empty()) {
        reportFailure(file, error.empty() ? std::string("cannot be read") : error);
        exitCode() = kExitBadInput;
        return;
    }
    writeText(text, out);
}

void setupDump(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("dump", "Write the whole model of a scenario file or a saved game as JSON");
    cmd->footer(kDumpHelp);
    auto file = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    auto compact = std::make_shared<bool>(false);
    auto showPassword = std::make_shared<bool>(false);
    // json starts true and is captured only so its storage outlives parsing; the callback casts it
    // away because JSON is the only output.
    auto json = std::make_shared<bool>(true);
    cmd->add_option("FILE", *file, "scenario or rules file (.bic, .bix, .biq) or saved game (.sav)")
        ->required();
    cmd->add_flag("--json", *json, "JSON output (the only format; accepted for scripts that name it)");
    cmd->add_option("--out", *out, "file to write (through a temporary file beside it) instead of stdout");
    cmd->add_option("--rules-dir", *rulesDir,
                    "saved games: folder of the default rules files (default: the game's folders)");
    cmd->add_flag("--compact", *compact, "one line, no indentation");
    cmd->add_flag("--show-password", *showPassword,
                  "saved games: write the passwords as they are (by default they are masked)");
    auto text = addCodePageOption(cmd);
    // The callback holds every option's storage: the parser writes to it after this returns.
    cmd->callback([file, out, rulesDir, compact, showPassword, json, text] {
        (void)json;
        runDump(*file, *out, *rulesDir, *compact, *showPassword, text->page());
    });
}

}  // namespace

VORN_CLI_COMMAND(15, setupDump);

}  // namespace vorn::cli

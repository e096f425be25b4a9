/*
 * Opens a command-line argument as either a scenario or a saved game, compares two opened
 * documents, and parses and encodes what users type for edits. openDocument reads the first four
 * bytes to decide the kind. Only input that does not start with a scenario header goes through a
 * SaveSession, which both recognises and parses saves. Anything that is not a save then goes
 * through ScenarioDocument::open. compareDocuments relies on both documents being of the same
 * kind. parseRecordAddress and storedText are self-contained helpers that report failure through
 * `error`.
 */
#include "cli/documents.h"

#include "cli/output_file.h"
#include "cli/save_commands.h"
#include "cli/save_edit.h"
#include "cli/scenario_input.h"
#include "core/binary_file.h"
#include "core/input_file.h"

namespace vorn::cli {

std::optional<OpenedDocument> openDocument(const std::filesystem::path& file, const std::string& rulesDir,
                                           std::string& error) {
    // One static diagnostics object is shared by every call, so scenario opening never prints its
    // messages.
    static QuietDiagnostics quiet;
    OpenedDocument opened;
    // A scenario needs no default rules: the session (which looks for the game's folders) is made
    // only for what may be a save.
    const bool scenario = [&] {
        uint8_t head[4] = {};
        try {
            BinaryFile f = openInput(file, kScenarioOrSaveLimit);
            // A file shorter than four bytes, or one that openInput throws on, counts as no
            // scenario. It then goes the save way, and that reader reports the real problem.
            return f.readAt(0, head, 4) == 4 && isScenarioHeader(std::string_view(reinterpret_cast<char*>(head), 4));
        } catch (const std::exception&) {
            return false;  // the readers say why
        }
    }();
    auto session = scenario ? nullptr : std::make_shared<SaveSession>(rulesDir);
    bool isSave = false, compressed = false;
    // With no session, bytes stays empty and isSave stays false, so a scenario skips straight to
    // the scenario reader.
    auto bytes = session ? session->readSave(file, error, isSave, compressed) : std::nullopt;
    // readSave can report a save even when reading its bytes failed; that returns nothing with
    // readSave's error, instead of trying it as a scenario.
    if (isSave) {
        if (!bytes) return std::nullopt;
        auto save = session->parse(file, std::move(*bytes), error);
        if (!save) return std::nullopt;
        opened.save = std::make_unique<edit::SaveDocument>(std::move(save), file, compressed);
        opened.session = std::move(session);
        return opened;
    }
    // Drops whatever readSave wrote for a file that turned out not to be a save, so `error`
    // carries only the scenario reader's reason.
    error.clear();
    opened.scenario = edit::ScenarioDocument::open(file, quiet, commandLineDecompressor(), error);
    if (!opened.scenario) return std::nullopt;
    return opened;
}

std::vector<edit::Difference> compareDocuments(OpenedDocument& a, OpenedDocument& b, const CodePage& cp,
                                               bool& identical) {
    std::vector<edit::Difference> diffs;
    // Only `a` decides the kind and `b`'s matching member is dereferenced unchecked, so callers
    // must pass two saves or two scenarios.
    if (a.isSave()) {
        identical = a.save->bytes() == b.save->bytes();
        if (!identical) diffs = compareSaves(a.save->model(), b.save->model(), cp);
        // Every byte of a save is some field of its dump; should one not be, the files still differ.
        if (!identical && diffs.empty())
            diffs.push_back({edit::Difference::Kind::Changed, "file", -1, {}, "bytes",
                             std::to_string(a.save->bytes().size()) + " bytes",
                             std::to_string(b.save->bytes().size()) + " bytes", false});
    } else {
        identical = a.scenario->bytes() == b.scenario->bytes();
        if (!identical) diffs = edit::compareScenarios(a.scenario->model(), b.scenario->model());
    }
    return diffs;
}

std::optional<RecordAddress> parseRecordAddress(std::string_view text, std::string* field, std::string& error) {
    const size_t open = text.find('[');
    // The key ends at the bracket before the field path, or at the last one.
    const size_t close = field ? text.find("].", open == std::string_view::npos ? 0 : open) : text.rfind(']');
    const bool closedAtEnd = !field && close == text.size() - 1;
    // Rejects a missing or leading '[', a missing ']', or an empty key. It also rejects a ']' that
    // is not the last character when there is no field, and "]." with nothing after it.
    if (open == std::string_view::npos || open == 0 || close == std::string_view::npos || close <= open + 1 ||
        (!field && !closedAtEnd) || (field && close + 2 >= text.size())) {
        error = "\"" + std::string(text) + "\" is not " +
                (field ? "TAG[record].Field (TECH[12].Cost, PRTO[Warrior].attack)" : "TAG[record] (TECH[5], PRTO[Warrior])");
        return std::nullopt;
    }
    RecordAddress a{std::string(text.substr(0, open)), std::string(text.substr(open + 1, close - open - 1))};
    if (field) *field = std::string(text.substr(close + 2));
    return a;
}

std::optional<std::string> storedText(std::string_view utf8, int64_t fieldSize, const CodePage& cp, std::string& error) {
    // TooLong::Refuse turns text longer than the field into a failure whose problem text becomes
    // `error`, rather than cutting it short.
    FieldText t = cp.encodeForField(utf8, int32_t(fieldSize), TooLong::Refuse);
    if (!t.ok()) {
        error = t.problem;
        return std::nullopt;
    }
    return t.bytes;
}

}  // namespace vorn::cli

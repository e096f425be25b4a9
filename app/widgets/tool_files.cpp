/*
 * Connects tool windows to the scenario reader. Paths cross between QString and std::filesystem as
 * UTF-16, and the reader is built with the game's install paths and a decompressor that reports
 * nothing. readScenarioFile then opens the file, parses it into a fresh model and reports a thrown
 * parse error through Diagnostics.
 */
#include "app/widgets/tool_files.h"

#include "app/platform/registry.h"
#include "app/widgets/tool_context.h"
#include "core/vorn/decompress_file.h"
#include "gamepaths/game_paths.h"
#include "scenario/scenario_files.h"

namespace vorn {

std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

std::unique_ptr<ScenarioFiles> toolScenarioFiles(const ToolContext& context) {
    return std::make_unique<ScenarioFiles>(
        context.diagnostics, &context.registry.gamePaths(),
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            // Decompression messages go to a silent sink, so expanding a compressed file shows
            // nothing to the user.
            SilentDiagnostics quiet;
            return companion::DecompressFile(from, to, false, quiet);
        });
}

std::unique_ptr<BIC2> readScenarioFile(ScenarioFiles& files, Diagnostics& diag, const QString& path) {
    auto opened = files.OpenScenarioFile(filePath(path), popup::kCannotOpenScenario);
    if (!opened) return nullptr;
    auto model = std::make_unique<BIC2>();
    try {
        // A parse that returns false also yields nullptr, with no message added here.
        if (!files.ParseScenario(opened->file, *model)) return nullptr;
    } catch (const std::exception& e) {
        // The reader's message names the file already when it knows it.
        const std::string what = e.what();
        const std::string name = path.toStdString();
        // For example, the message "bad header" for the path "a.biq" is shown as "a.biq: bad
        // header"; a message that already contains "a.biq" is shown unchanged.
        diag.message(what.find(name) != std::string::npos ? what : name + ": " + what);
        return nullptr;
    }
    return model;
}

}  // namespace vorn

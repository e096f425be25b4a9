#pragma once

#include <QString>
#include <filesystem>
#include <memory>

namespace vorn {

class BIC2;
class Diagnostics;
class ScenarioFiles;
struct ToolContext;

// File names between the windows and the libraries: UTF-8 on both sides, so a scenario in a folder
// with letters beyond ASCII opens.
std::filesystem::path filePath(const QString& path);
QString pathText(const std::filesystem::path& path);

// The scenario reader of a tool window: default rules from the game's install folders, compressed
// files expanded on the way.
std::unique_ptr<ScenarioFiles> toolScenarioFiles(const ToolContext& context);

// A scenario file read into a model of its own; nothing when it cannot be read (the reader's
// message has been shown then).
std::unique_ptr<BIC2> readScenarioFile(ScenarioFiles& files, Diagnostics& diag, const QString& path);

}  // namespace vorn

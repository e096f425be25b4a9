#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::demo {

// The title and folder name of the demo scenario, under "Scenarios".
inline constexpr const char* kScenarioTitle = "Demo Islands";
// Every demo folder holds this file; a folder that holds anything else is not written into.
inline constexpr const char* kMarkerFile = "VORN-DEMO.txt";

// One file of the demo folder: its path below the folder ('/' between folders) and its bytes.
struct DemoFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Every file of a small but complete game folder in the Conquests layout, all made here: the rules
// (conquests.biq), a scenario with its map and its own folder, the civilopedia and icon texts, the
// version file, and the art the tools read (unit icons and art folders, city-screen building icons,
// science screens, technology boxes and icons, civilopedia icons, terrain sheets).
std::vector<DemoFile> buildDemoFiles();

// Writes the demo into `folder` (made when missing), each file through a temporary file beside it.
// Throws std::invalid_argument for a folder that holds files of its own (anything but an earlier
// demo), std::system_error when a file cannot be written. Returns the paths written.
std::vector<std::filesystem::path> writeDemoFolder(const std::filesystem::path& folder);

}  // namespace vorn::demo

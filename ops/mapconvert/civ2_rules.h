#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::mapconvert {

// The civilization of a start position: the plural noun and adjective of its "@LEADERS" line.
struct Civ2Leader {
    std::string noun;
    std::string adjective;
};

// What the converter takes from the predecessor's Rules.txt: the names of the 11 terrain types
// ("@TERRAIN", the lines before the special resources) and the civilizations ("@LEADERS", one line
// per start position). Text stays in the file's bytes.
struct Civ2Rules {
    std::vector<std::string> terrainNames;
    std::vector<Civ2Leader> leaders;
};

// Reads the two sections; text after ";" is a comment. std::runtime_error naming `fileName` when
// the text has neither section.
Civ2Rules readCiv2Rules(std::string_view text, const std::string& fileName);
Civ2Rules readCiv2RulesFile(const std::filesystem::path& path);

}  // namespace vorn::mapconvert

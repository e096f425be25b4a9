#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::gamepaths {

// The settings file the shell writes on this platform (an INI file in Qt's layout), read without Qt
// so that the command line sees the same overrides. Keys are "Group/Name"; the top-level keys of
// the "[General]" section have no group. Values are unescaped as Qt writes them (quotes, "\\",
// "\x..", "@@" for a leading "@"); a list value keeps its items joined with ", ".
class QtIniFile {
public:
    static QtIniFile load(const std::filesystem::path& file);
    static QtIniFile parse(std::string_view text);

    std::optional<std::string> value(const std::string& key) const;
    bool empty() const { return values_.empty(); }

private:
    std::map<std::string, std::string> values_;
};

// The unescaped text of one value as it stands after "=".
std::string unescapeQtIniValue(std::string_view raw);

}  // namespace vorn::gamepaths

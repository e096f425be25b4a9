/*
 * Reads the terrain names and civilizations from the predecessor's Rules.txt. readCiv2Rules walks
 * the text line by line, drops ';' comments and blank lines, switches section on '@' lines, and
 * splits section lines at commas. readCiv2RulesFile reads the file within the text limit, parses
 * it, then refuses it if it holds a zero byte.
 */
#include "ops/mapconvert/civ2_rules.h"

#include <cctype>
#include <stdexcept>

#include "core/input_file.h"
#include "ops/mapconvert/civ2_map.h"

namespace vorn::mapconvert {
namespace {

// The predecessor has 21 civilizations, one per start position.
constexpr size_t kLeaders = kStartPositions;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Always yields at least one field: a line without commas gives a single field, and "a,,b" gives
// three with an empty middle one.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const size_t comma = line.find(',');
        out.push_back(trim(line.substr(0, comma)));
        if (comma == std::string_view::npos) return out;
        line.remove_prefix(comma + 1);
    }
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

Civ2Rules readCiv2Rules(std::string_view text, const std::string& fileName) {
    enum class Section { Other, Terrain, Leaders } section = Section::Other;
    bool sawTerrain = false, sawLeaders = false;
    Civ2Rules rules;
    while (!text.empty()) {
        // A "\r\n" ending leaves an empty line after the '\r', which the blank check below skips.
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + 1);
        if (const size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        line = trim(line);
        if (line.empty()) continue;
        if (line.front() == '@') {
            // "@TERRAIN1" and "@LEADERS2" are other sections of the later edition.
            const std::string_view name = trim(line.substr(1));
            // Only the first @TERRAIN and the first @LEADERS count; a repeated header, or any
            // other name, switches to Other so its lines are ignored.
            section = sameName(name, "TERRAIN") && !sawTerrain ? Section::Terrain
                      : sameName(name, "LEADERS") && !sawLeaders ? Section::Leaders
                                                                  : Section::Other;
            sawTerrain = sawTerrain || section == Section::Terrain;
            sawLeaders = sawLeaders || section == Section::Leaders;
            continue;
        }
        // Terrain lines past the 11th and leader lines past the 21st are ignored, and a terrain
        // line gives only its first field.
        if (section == Section::Terrain && rules.terrainNames.size() < size_t(kOldTerrainTypes)) {
            rules.terrainNames.emplace_back(fields(line).front());
        } else if (section == Section::Leaders && rules.leaders.size() < kLeaders) {
            const auto f = fields(line);
            Civ2Leader leader;
            // The noun and adjective are the sixth and seventh fields. A shorter line still adds a
            // leader with empty names, so leader i stays the civilization of start position i.
            if (f.size() > 5) leader.noun = std::string(f[5]);
            if (f.size() > 6) leader.adjective = std::string(f[6]);
            rules.leaders.push_back(std::move(leader));
        }
    }
    if (!sawTerrain && !sawLeaders)
        throw std::runtime_error(fileName + ": holds neither a @TERRAIN nor a @LEADERS section");
    return rules;
}

Civ2Rules readCiv2RulesFile(const std::filesystem::path& path) {
    const std::string text = readInputText(path, kTextLimit);
    // Parsing comes first, so a text with neither section is reported as such even when it also
    // holds a zero byte.
    Civ2Rules rules = readCiv2Rules(text, path.filename().string());
    // The game writes its rules as plain text: zero bytes (a file padded or overwritten with zeros)
    // mean it is not the file that was meant.
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        throw std::runtime_error(path.string() + ": a zero byte at offset " + std::to_string(zero) + " of " +
                                 std::to_string(text.size()) + ": a Rules.txt is plain text (is the file damaged?)");
    return rules;
}

}  // namespace vorn::mapconvert

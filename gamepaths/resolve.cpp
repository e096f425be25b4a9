/*
 * Turns a game-relative path such as Art\Units\x.ini into a path under a base folder, matching
 * each name in any ASCII case as Windows would. splitGamePath breaks the path at either kind of
 * slash. resolveCaseInsensitive then walks the parts, reading each folder for a name that matches.
 */
#include "gamepaths/resolve.h"
#include "core/platform.h"
#include "core/platform_names.h"

#include <system_error>

namespace vorn::gamepaths {
namespace fs = std::filesystem;

namespace {

// Windows compares names without regard to case; the game's names are ASCII.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Example: "\Art\.\Units//x.ini" gives {"Art", "Units", "x.ini"}. Empty parts and "." are dropped,
// while ".." is kept.
std::vector<std::string> splitGamePath(std::string_view gamePath) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= gamePath.size(); ++i) {
        if (i == gamePath.size() || gamePath[i] == '\\' || gamePath[i] == '/') {
            if (!part.empty() && part != ".") parts.push_back(std::move(part));
            part.clear();
        } else {
            part += gamePath[i];
        }
    }
    return parts;
}

fs::path resolveCaseInsensitive(fs::path base, const std::vector<std::string>& components) {
    bool onDisk = true;
    for (const std::string& c : components) {
        if (c.empty() || c == ".") continue;
        std::error_code ec;
        const fs::path part = platform::pathFromUtf8(c);
        // Where the system ignores case any spelling exists: the folder is read for the real one.
        if (onDisk && (platform::namesIgnoreCase() || !fs::exists(base / part, ec))) {
            fs::path match;
            // An empty base means the current folder.
            const fs::path folder = base.empty() ? fs::path(".") : base;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path name = it->path().filename();
                // Of several names that differ only in case, the least is taken, so the result
                // does not depend on directory order.
                if (sameName(platform::utf8Of(name), c) && (match.empty() || name < match)) match = name;
            }
            if (!match.empty()) {
                base /= match;
                continue;
            }
            onDisk = false;
        }
        base /= part;
    }
    return base;
}

fs::path resolveGamePath(const fs::path& base, std::string_view gamePath) {
    return resolveCaseInsensitive(base, splitGamePath(gamePath));
}

}  // namespace vorn::gamepaths

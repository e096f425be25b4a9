/*
 * Rewrites a building's ICON_BLDG_ picture body from one layout to another, and lists the art
 * files and folders under the game's roots that icon entries can name. withBuildingLayout reads
 * the current layout through buildingLayoutOf, splits the pictures into large and small halves,
 * merges in what a BuildingPictures record kept from earlier layouts, and writes as many pictures
 * per size as the new layout needs. The listing functions share one walk over the roots that keeps
 * each name once regardless of case.
 */
#include "ops/pedia/pedia_icons.h"

#include <algorithm>
#include <set>

#include "edit/command.h"
#include "gamepaths/resolve.h"
#include "gametext/text_lines.h"
#include "ops/pedia/pedia_book.h"

namespace vorn::pedia {

namespace fs = std::filesystem;

namespace {

// Indexed by BuildingLayout value minus one, so these words and the enum's numbers 1 to 3 must
// stay in the same order.
constexpr const char* kLayoutWords[] = {"SINGLE", "ERA", "CULTURE"};

size_t picturesPerSize(BuildingLayout layout, size_t cultureGroups) {
    switch (layout) {
        case BuildingLayout::Single:
            return 1;
        case BuildingLayout::Era:
            return kEraCount;
        case BuildingLayout::Culture:
            return cultureGroups;
    }
    // Reached only for a value outside the three enumerators, which is treated as one picture per
    // size.
    return 1;
}

// The names below `gamePath` of each root that `wanted` accepts, each once without case.
template <class Wanted>
std::vector<std::string> listed(const std::vector<fs::path>& roots, std::string_view gamePath,
                                Wanted wanted) {
    // A root that is not a folder is skipped, and an error while iterating ends that root's
    // listing without a report. Each root's names are sorted on their own, and a later root adds
    // only names the earlier ones lacked: roots holding "Foo", then "FOO" and "Bar", give Foo,
    // Bar.
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const fs::path& root : roots) {
        if (root.empty()) continue;
        std::error_code ec;
        const fs::path folder = gamepaths::resolveGamePath(root, gamePath);
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<std::string> names;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (wanted(*it)) names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return upperKey(a) < upperKey(b); });
        for (std::string& n : names)
            if (seen.insert(upperKey(n)).second) out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

int buildingLayoutOf(const std::vector<std::string>& body) {
    // The first line is trimmed and upper-cased before matching, so " era " counts; the return
    // equals the BuildingLayout value, 1 to 3.
    if (body.empty()) return 0;
    const std::string word = upperKey(gametext::trimBlanks(body.front()));
    for (int i = 0; i < 3; ++i)
        if (word == kLayoutWords[i]) return i + 1;
    return 0;
}

std::vector<std::string> withBuildingLayout(const std::vector<std::string>& body, BuildingLayout layout,
                                            size_t cultureGroups, BuildingPictures* kept) {
    const int from = buildingLayoutOf(body);
    if (from == 0 || body.size() < 2)
        throw edit::EditRefused(
            "the building's picture entry has no SINGLE, ERA or CULTURE line with the row after it");
    // The lines after the layout word and the row are the pictures, large ones first.
    const std::vector<std::string> files(body.begin() + 2, body.end());
    // The old count per size from the old layout; a short or odd list splits at its middle.
    size_t old = picturesPerSize(BuildingLayout(from), cultureGroups);
    // Example: an ERA body with 8 pictures splits 4 and 4; with 5 pictures the count is not 2 × 4,
    // so old becomes 3, giving 3 large and 2 small.
    if (files.size() != 2 * old) old = (files.size() + 1) / 2;
    std::vector<std::string> large(files.begin(), files.begin() + std::min(old, files.size()));
    std::vector<std::string> small(files.begin() + std::min(old, files.size()), files.end());
    // Places the entry lacks take back what an earlier layout had there; the entry's own win.
    if (kept) {
        // Only places past the body's own list are filled from kept, and kept then takes the
        // merged lists, so for each size it holds the longer of the two lists.
        for (size_t i = large.size(); i < kept->large.size(); ++i) large.push_back(kept->large[i]);
        for (size_t i = small.size(); i < kept->small.size(); ++i) small.push_back(kept->small[i]);
        *kept = {large, small};
    }
    const size_t count = picturesPerSize(layout, cultureGroups);
    // Example: SINGLE with large A and small a, going to ERA with nothing kept, gives ERA, row, A,
    // A, A, A, a, a, a, a; with kept holding A, B, C, D as large, the large places become A, B, C,
    // D. A size with no pictures at all adds no lines.
    std::vector<std::string> out{kLayoutWords[int(layout) - 1], body[1]};
    for (const auto* pictures : {&large, &small})
        for (size_t i = 0; i < count; ++i) {
            if (pictures->empty()) break;
            out.push_back(i < pictures->size() ? (*pictures)[i] : pictures->back());
        }
    return out;
}

// Built once on the first call; the returned reference stays valid for the rest of the program.
const std::vector<std::string>& raceIconPrefixes() {
    static const std::vector<std::string> prefixes{"ICON_",  "",       "HAPPY_", "SHAPP_", "LKISS_", "SKISS_",
                                                   "ANGRY_", "ILOVE_", "LOVED_", "LHURT_", "HURTN_"};
    return prefixes;
}

std::vector<std::string> unitArtFolders(const std::vector<fs::path>& roots) {
    // Only directories count, and an error while checking an entry counts as not a directory.
    return listed(roots, "Art\\Units", [](const fs::directory_entry& e) {
        std::error_code ec;
        return e.is_directory(ec);
    });
}

std::vector<std::string> pcxFiles(const std::vector<fs::path>& roots, std::string_view gamePath) {
    return listed(roots, gamePath, [](const fs::directory_entry& e) {
        std::error_code ec;
        // Regular files whose extension is .pcx in any case.
        return e.is_regular_file(ec) && upperKey(e.path().extension().string()) == ".PCX";
    });
}

std::vector<std::string> wonderSplashFiles(const std::vector<fs::path>& roots) {
    return pcxFiles(roots, "Art\\Wonder Splash");
}

std::string gameFolderOf(std::string_view gamePath) {
    // Either separator counts; a name with none, such as "CE.pcx", gives an empty folder.
    const size_t cut = gamePath.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(gamePath.substr(0, cut));
}

std::string wonderSplashPath(std::string_view fileName) {
    // Joined with a backslash, the separator game paths use.
    return "Art\\Wonder Splash\\" + std::string(fileName);
}

}  // namespace vorn::pedia

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::pedia {

// A building's picture layouts, as the line after its ICON_BLDG_ key names them.
enum class BuildingLayout { Single = 1, Era = 2, Culture = 3 };
inline constexpr size_t kEraCount = 4;
// Culture groups of the game; the icon file may show another count.
inline constexpr size_t kCultureGroups = 5;

// The layout an ICON_BLDG_ body names on its first line; 0 when it names none.
int buildingLayoutOf(const std::vector<std::string>& body);
// A building's pictures by place, large and small, as its layouts had them: what a layout with fewer
// places cannot show stays here for a change back.
struct BuildingPictures {
    std::vector<std::string> large, small;
};
// An ICON_BLDG_ body ("SINGLE"/"ERA"/"CULTURE", the sheets' row, the large pictures, then the small
// ones) in another layout: the row stays, every era or culture group takes the picture it had, and
// new ones take the picture `kept` holds for their place, else the last picture of their size.
// `kept` then holds every picture by place, those the new layout cannot show included. Throws
// edit::EditRefused for a body without its layout line or row.
std::vector<std::string> withBuildingLayout(const std::vector<std::string>& body, BuildingLayout layout,
                                            size_t cultureGroups = kCultureGroups,
                                            BuildingPictures* kept = nullptr);

// The key prefixes of a civilization's picture entries, in the order of the language file's
// RACEICONTYPES: its civilopedia icons, leader head and advisor, then the faces the game's ending
// screens show.
const std::vector<std::string>& raceIconPrefixes();

// The folders under "Art\Units" of each root (the scenario's folders first, then the game's),
// each name once in any case, the first root's spelling kept; each root's folders by name.
std::vector<std::string> unitArtFolders(const std::vector<std::filesystem::path>& roots);
// The PCX files of the folder `gamePath` ("Art\Leaderheads") of each root, the same way.
std::vector<std::string> pcxFiles(const std::vector<std::filesystem::path>& roots, std::string_view gamePath);
// The PCX files of "Art\Wonder Splash".
std::vector<std::string> wonderSplashFiles(const std::vector<std::filesystem::path>& roots);
// The folder part of a game path ("art\leaderheads" of "art\leaderheads\CE.pcx"); empty for none.
std::string gameFolderOf(std::string_view gamePath);
// The game path an icon line names for a file of the splash folder.
std::string wonderSplashPath(std::string_view fileName);

}  // namespace vorn::pedia

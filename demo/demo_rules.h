#pragma once

#include <cstdint>
#include <string>

namespace vorn {
class BIC2;
}

namespace vorn::demo {

// Records of the demo rules that the map, the art and the texts refer to by index.
namespace prto {
inline constexpr int32_t kSettler = 0;
inline constexpr int32_t kWorker = 1;
inline constexpr int32_t kScout = 2;
inline constexpr int32_t kSpearman = 3;
inline constexpr int32_t kHorseman = 4;
inline constexpr int32_t kGalley = 5;
inline constexpr int32_t kMusketeer = 6;
inline constexpr int32_t kTank = 7;
inline constexpr int32_t kLeader = 8;
inline constexpr int32_t kArmy = 9;
inline constexpr int32_t kPrimaryCount = 10;
// The spearman's second strategy, offence, stored after the primary units.
inline constexpr int32_t kSpearmanOffence = 10;
}  // namespace prto

namespace bldg {
inline constexpr int32_t kPalace = 0;
inline constexpr int32_t kBarracks = 1;
}  // namespace bldg

// The four eras of the science screens, in order.
inline constexpr int kEraCount = 4;
// The civilizations that can be played: RACE 1 to 4 (RACE 0 are the barbarians).
inline constexpr int kPlayableCivs = 4;

// How a building's icons are laid out in the city-screen sheets and named in PediaIcons.txt.
enum class IconKind { Single, Era, Culture };
IconKind buildingIconKind(int32_t building);
// The number of icon columns of each kind: one, one per era, one per culture group.
int iconColumns(IconKind kind);
const char* iconKindName(IconKind kind);  // "SINGLE", "ERA", "CULTURE"

// The file name stem of each era's science background: "ancient", "middle", "industrial", "modern".
const char* eraArtName(int era);

// A key without its section prefix, for file names and labels: "PRTO_Settler" -> "Settler".
std::string keySuffix(const std::string& key);

// Makes `biq` a Conquests rules file: header "BICX", version 12.08, and every rules section with a
// few records of the demo's own (terrains, resources, twelve technologies over four eras, governments,
// buildings, units with one second-strategy entry, civilizations, difficulty levels, ...), and the
// scenario properties (GAME) of a rules file.
void addRules(BIC2& biq, const std::string& title, const std::string& description);

// Scenario properties of a scenario with its own rules, map and players, whose art is looked up in
// `searchFolder` (relative to the Scenarios folder) first; and one player per playable civilization.
void addScenarioPlayers(BIC2& biq, const std::string& searchFolder);

}  // namespace vorn::demo

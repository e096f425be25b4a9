#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/install_paths.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"
#include "ops/mapconvert/civ2_map.h"
#include "ops/mapconvert/civ2_rules.h"
#include "ops/mapconvert/map_passes.h"
#include "ops/mapconvert/terrain_table.h"

namespace vorn::mapconvert {

// The output formats the converter offers, in the order of its option buttons.
enum class OutputFormat {
    StandardMap = 0,   // a map-only .bic over the base game's rules
    Scenario = 1,      // the rules file the user picks, with the map, in that file's format
    PtwMap = 2,        // a map-only .bix over Play the World's rules
    ConquestsMap = 3,  // a map-only .biq over Conquests' rules
};
// The edition of a map-only format; Unknown for Scenario, whose rules file decides.
Edition editionOf(OutputFormat format);
// The default rules file of an edition: "civ3mod.bic", "civ3x.bix", "conquests.biq".
const char* defaultRulesName(Edition edition);
// "BIC", "BIX", "BIQ": the extension of a file of that version.
const char* outputExtension(ScenarioVersion version);

// The rules a map is converted for, read from a rules or scenario file; its map and player data
// are not used. std::runtime_error naming the file when it does not read or has no terrains and
// world sizes.
struct TargetRules {
    std::shared_ptr<BIC2> rules;
    std::filesystem::path path;
};
// A compressed file is expanded through `decompress` (none: refused).
TargetRules readTargetRules(const std::filesystem::path& path, const Decompressor& decompress = {});
TargetRules readTargetRules(std::span<const uint8_t> bytes, const std::filesystem::path& path);
// The default rules of an edition from the game folders; runtime_error when the edition's folder or
// its rules file is not found.
TargetRules defaultTargetRules(const InstallPathProvider& paths, Edition edition,
                               const Decompressor& decompress = {});

struct ConversionOptions {
    TerrainTable table = defaultTerrainTable();
    TerrainNumbering tableNumbering{};  // the numbering `table` is written in
    bool rivers = true;
    int32_t coastSize = 1;      // distance from land within which water becomes coast
    int32_t seaSize = 2;        // distance from coast within which ocean becomes sea; 0: no sea step
    int32_t minSeaTiles = 10;   // smaller water bodies become all coast; 0: off
    int32_t minOceanTiles = 80; // smaller water bodies have no ocean; 0: off
};
inline constexpr int32_t kMaxDistance = 10;

// Told the stage's text and how far the conversion is, in tiles worked of `total`.
using ConversionProgress = std::function<void(std::string_view stage, int64_t done, int64_t total)>;

struct ConversionResult {
    std::unique_ptr<BIC2> scenario;
    std::vector<std::string> notes;  // what the converter changed of what it was given
    int32_t riverSystems = 0;
    int32_t riverTiles = 0;
    int32_t startingLocations = 0;
    int32_t startsWithCivilization = 0;
    // The old rules' civilizations that got no start position, each with the reason, as
    // "Babylonians: the map has no start position for them".
    std::vector<std::string> civilizationsWithoutStart;
};

// Converts `map` into a new scenario over `target`'s rules: with them when `keepRules`, else a
// map-only file of their version. `oldRules` (may be null) name the start positions' civilizations.
// ConversionError when the map cannot be held by a scenario.
ConversionResult convertMap(const Civ2Map& map, const Civ2Rules* oldRules, const TargetRules& target,
                            bool keepRules, const ConversionOptions& options, std::string_view title,
                            const ConversionProgress& progress = {});

// The texts of the map summary: entry 0 the whole ($1 land, $2 water, $3 all tiles, $4 continents,
// $5 resources, $6 terrains, $7 width, $8 height, $9 world size), entry 1 one resource and entry 2
// one terrain ($1 name, $2 tiles). Each resource and terrain is a line of its own, whether or not
// its text ends in a line break.
struct SummaryTexts {
    std::string summary;
    std::string resource;
    std::string terrain;
};
SummaryTexts defaultSummaryTexts();

struct MapSummary {
    int64_t landTiles = 0;
    int64_t waterTiles = 0;
    int32_t continents = 0;  // numCONT
    int32_t width = 0;
    int32_t height = 0;
    std::string worldSize;  // "Error" for a world size the rules do not have
    std::vector<std::pair<std::string, int32_t>> resources;
    std::vector<std::pair<std::string, int32_t>> terrains;
};
// The summary of a scenario's map; `rules` (may be null) name resources, terrains and world sizes
// where the scenario has no rules of its own.
MapSummary summarizeMap(const BIC2& scenario, const BIC2* rules);
std::string summaryText(const MapSummary& summary, const SummaryTexts& texts);

// "$1" .. "$9" of `text` replaced by `args`; "$$" is a dollar sign.
std::string formatArgs(std::string_view text, const std::vector<std::string>& args);

}  // namespace vorn::mapconvert

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "scenario/bic2.h"
#include "scenario/record_fields.h"

namespace vorn {

// The record class of every section, in the order of SectionId.
using ScenarioRecordTypes =
    std::tuple<BIC_VersionStructure, BIC_BuildingStructure, BIC_CitizenStructure, BIC_CultureStructure,
               BIC_DifficultyStructure, BIC_ErasStructure, BIC_EspionageStructure, BIC_ExperienceStructure,
               BIC_GoodStructure, BIC_GovernmentStructure, BIC_RulesStructure, BIC_PrototypeStructure,
               BIC_RaceStructure, BIC_TechnologyStructure, BIC_TerraformStructure, BIC_TerrainStructure,
               BIC_WorldSizeStructure, BIC_FLAVStructure, BIC_WorldCharacteristicsStructure,
               BIC_WorldMapStructure, BIC_TileStructure, BIC_ContinentStructure,
               BIC_StartingLocationStructure, BIC_CityStructure, BIC_UnitStructure, BIC_ColonyStructure,
               BIC_GameStructure, BIC_PlayerStructure>;
static_assert(std::tuple_size_v<ScenarioRecordTypes> == size_t(kSectionCount));

// Calls `visit(collection)` with the section's collection as the BicCollection of its record class.
template <class Visit>
decltype(auto) visitSection(const BIC2& scenario, SectionId id, Visit&& visit) {
    return [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        using Result = decltype(visit(std::declval<BicCollection<std::tuple_element_t<0, ScenarioRecordTypes>>&>()));
        if constexpr (std::is_void_v<Result>) {
            (void)((size_t(id) == I ? (visit(static_cast<BicCollection<std::tuple_element_t<I, ScenarioRecordTypes>>&>(
                                     *scenario.section(SectionId(I)))),
                                 true)
                              : false) ||
             ...);
        } else {
            Result r{};
            (void)((size_t(id) == I ? (r = visit(static_cast<BicCollection<std::tuple_element_t<I, ScenarioRecordTypes>>&>(
                                     *scenario.section(SectionId(I)))),
                                 true)
                              : false) ||
             ...);
            return r;
        }
    }(std::make_index_sequence<size_t(kSectionCount)>{});
}

// The section with that tag (any case), if there is one.
std::optional<SectionId> sectionIdOfTag(std::string_view tag);

// The fields of record `index` of a section at the scenario's version; empty for an index outside.
// `consistent` (when given) says whether every counted list has its count's length.
std::vector<Field> scenarioRecordFields(const BIC2& scenario, SectionId id, int32_t index, bool* consistent = nullptr);

// What a user calls the record: its name, a player's leader name; empty for records without one
// (tiles, continents, ...).
std::string scenarioRecordName(const BIC2& scenario, SectionId id, int32_t index);

// The record a user means by `key`: an index in decimal, else the first record whose name (as
// scenarioRecordName) or civilopedia ID is `key`, else the first whose name is `key` in any case.
// Nothing for no match or an index outside.
std::optional<int32_t> findScenarioRecord(const BIC2& scenario, SectionId id, std::string_view key);

// Whether each record of the section begins with its length: all but FLAV's groups do.
constexpr bool recordsHaveLength(SectionId id) { return id != SectionId::FLAV; }

// The fields a section has in front of its records: the tag, what some sections carry after it
// (CULT of files before 4.00: two Longs), the record count. `offset` is where the section begins.
std::vector<Field> sectionFrameFields(const BIC2& scenario, SectionId id, int64_t offset);

}  // namespace vorn

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/versions.h"
#include "edit/command.h"
#include "scenario/bic2.h"

namespace vorn {

// The bytes of the map sections (WCHR, WMAP, TILE, CONT, SLOC, CITY, UNIT, CLNY) that `scenario`
// holds, written in file order at `version`.
std::vector<uint8_t> mapSectionBytes(const BIC2& scenario, ScenarioVersion version);
inline std::vector<uint8_t> mapSectionBytes(const BIC2& scenario) {
    return mapSectionBytes(scenario, scenario.formatVersion());
}

// The map of a scenario as a file of its own: the scenario's header and VER#, then its map sections.
// The copy tool reads it back as any scenario with a map.
std::vector<uint8_t> mapFileBytes(const BIC2& scenario);

// Writes mapFileBytes to `target` through a temporary file beside it; a file it replaces is kept as
// its backup. False, with `error` saying why and nothing written, when the scenario has no map or
// the file cannot be written.
bool exportMap(const BIC2& scenario, const std::filesystem::path& target, bool dateMarkBAKs,
               Diagnostics& diag, std::string& error);

// The resources the tiles of `scenario` name: its own when it has rules, else those of `defaultRules`.
// Nothing when neither has a resource section.
const BIC_Good* effectiveResources(const BIC2& scenario, const BIC2* defaultRules);

// The map of `source` in place of the map of `scenario`, as one edit; undo puts the old map back,
// the very records it had. Refused (edit::EditRefused, nothing changed) when `source` holds no map,
// when its map records are laid out for another version than this file's, when a tile names a
// resource this file does not have, or when the map would not fit this file's rules.
// `sourceName` names the source file in the messages.
std::unique_ptr<edit::Command> importMap(BIC2& scenario, std::unique_ptr<BIC2> source,
                                         const std::string& sourceName, const BIC2* defaultRules = nullptr);

// Takes the map sections out of the scenario; undo puts them back. Refused when there is no map.
std::unique_ptr<edit::Command> removeMap(BIC2& scenario);

// Bits of the first world map record's flgMapFlags.
inline constexpr int32_t kRoundWorldFlag = 1;
inline constexpr int32_t kPolarIceFlag = 4;
// Bit of a tile's Overlays (C3COverlays in Conquests files, whose old byte is 0 or a copy): bit 5,
// as the players' maps have it; bit 6 is pollution.
inline constexpr uint8_t kGoodyHutOverlay = 32;
// Bit of a tile's Bonuses (C3CBonuses in Conquests files).
inline constexpr uint8_t kStartLocationBonus = 8;

// The bonus bits of a tile that the file's version keeps.
bool isStartLocation(const BIC2& scenario, const BIC_TileStructure& tile);
// The real terrain of a tile (the high four bits of the terrain byte the file's version keeps).
int realTerrain(const BIC2& scenario, const BIC_TileStructure& tile);

struct MapFlags {
    bool roundWorld = false;
    bool polarIce = false;
};
// The flags of the first world map record; both false without one.
MapFlags mapFlags(const BIC2& scenario);
// Sets both flags, keeping every other bit. Refused without a world map record.
std::unique_ptr<edit::Command> setMapFlags(BIC2& scenario, MapFlags flags);

// Tiles with a goody hut.
int32_t goodyHutCount(const BIC2& scenario);
// Clears the goody-hut bit of every tile; undo sets it again on the tiles that had it. Refused
// without a map.
std::unique_ptr<edit::Command> removeGoodyHuts(BIC2& scenario);

}  // namespace vorn

#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "core/diagnostics.h"
#include "edit/save_document.h"
#include "savegame/map.h"
#include "scenario/bic2.h"
#include "ops/copy/start_positions.h"

namespace vorn::saveeditor {

// What a scenario's map offers for import into a save.
struct MapImportCheck {
    std::string refusal;    // empty when the map can be imported; else why not, for the user
    bool hasRules = false;  // the scenario carries complete rules (the user may take them)
};
MapImportCheck checkMapImport(const SaveFile& save, const BIC2& scenario);

// Which tiles take the scenario's resource: the three questions of the import, asked in this order.
struct ResourceImport {
    bool take = true;            // a tile of the scenario with a resource gives it to the save's tile...
    bool overOwn = true;         // ...also where the save's tile has a resource of its own
    bool removeMissing = false;  // a tile without one in the scenario loses the save's
};

struct MapImportOptions {
    bool withRules = false;  // the save takes the scenario's rules as well
    ResourceImport resources{};
};

// The scenario's map replaces the save's world values, continents and tiles: one command. The
// continent count may change: the game block's and every player's per-continent lists follow it, and
// the cities are counted on their new continents. A scenario older than Conquests leaves the save's
// Conquests terrain fields derived from the base fields. Refused (edit::EditRefused, nothing changed)
// as checkMapImport says and when the rules cannot be taken over.
void importMap(edit::SaveDocument& doc, BIC2& scenario, const MapImportOptions& options);

// The starting locations of a starting-position file (readCpf): the start bit (bit 3 of both bonus
// fields) set on the tiles of its CIV blocks with CORDS and cleared on every other tile; one command.
// Refused (edit::EditRefused, nothing changed) for a CORDS that is no tile of the map.
struct StartsLoaded {
    int32_t placed = 0;        // tiles marked as a start (two blocks on one tile mark it once)
    int32_t withoutPlace = 0;  // CIV blocks without CORDS
    int32_t removed = 0;       // tiles that were a start and are none now
};
StartsLoaded loadStartPositions(edit::SaveDocument& doc, const CpfFile& cpf);

// The options of the scenario export's check boxes, by name (upper case): "TFRM_ROAD", ...,
// "TFRM_BARBCAMPS", "POLLUTION", "SLOC", "BIC", "CITY", "CLNY", "PTW_AIBS", "PTW_RADT", "PTW_OUTP",
// "PTW_VLOC", "LEAD", "UNIT". An option without a box counts as chosen: `offered` are the boxes there
// are, `chosen` the ticked ones.
MapExportOptions scenarioExportOptions(const std::set<std::string>& offered,
                                       const std::set<std::string>& chosen);
// The map export: every overlay and bonus, none of the objects.
MapExportOptions mapExportOptions(bool withRules);

// The edition a save's map is exported to ("BIC", "BIX" or "BIQ") after its embedded scenario's
// version.
std::string exportExtension(const SaveFile& save);

// The scenario made from the save's map, written to `target` atomically (a file it replaces kept as
// its backup). False with `error` when nothing was written.
bool exportScenario(const SaveFile& save, const MapExportOptions& options,
                    const std::filesystem::path& target, bool dateMarkBAKs, Diagnostics& diag,
                    std::string& error);

}  // namespace vorn::saveeditor

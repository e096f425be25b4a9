#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "edit/compare.h"
#include "edit/save_document.h"

namespace vorn::cli {

// One operation of vorn-cli edit on a saved game: `kind` "set" with `text` 'LEAD[3].Gold1=500',
// 'CITY[Roma].Name=Roma Nova', 'RACE[2].Name=...' (a record of the save's own rules); "add-unit" with
// 'OWNER,PRTO,X,Y'; "delete-unit" and "delete-city" with an index; "reveal-map", "reset-fow" and
// "remove-huts" without text; "batch" with the filter in `text` and the settings in `extra`;
// "import-map" with the scenario's path in `text` and `extra` "with-rules" to take its rules too;
// "give-tech"/"take-tech" 'PLAYER,TECH', "building-year"/"building-culture" 'CITY,BLDG,VALUE',
// "set-relation" 'A,B,FIELD=VALUE', "set-terrain" 'X,Y,TERRAIN' (by the rules' name or number),
// "set-overlay" 'X,Y,NAME=0|1' (road, railroad, mine, ...), "rule" 'BIT=0|1', "game-year", "start-year", "vp-limit" a number
// (players, cities and rule records by index or name). Texts
// are converted into the code page `cp`. Throws std::runtime_error, with a message for the user, for an
// operation that is refused; the document is then as it was. `rulesDir` is the folder of the default
// rules (for the scenario of import-map; empty: the game's folders).
void runSaveOperation(edit::SaveDocument& doc, const std::string& kind, const std::string& text, const CodePage& cp,
                      const std::string& extra = {});

// The place of a set that moves a city or unit by X and Y together: `value` of the set of `leaf` (X or
// Y) of record `what` ("CITY[0]"), "2,Y=4" or "4,X=2". Nothing for a value without a comma; throws
// std::runtime_error for one that gives no whole numbers.
std::optional<std::pair<int32_t, int32_t>> movedTo(const std::string& what, const std::string& leaf,
                                                   const std::string& value);

// What differs between two saved games, field by field, from the walks of their layout (texts
// decoded with the code page `cp`): names and values of the differences are UTF-8.
std::vector<edit::Difference> compareSaves(const SaveFile& a, const SaveFile& b, const CodePage& cp);

}  // namespace vorn::cli

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "edit/command.h"
#include "scenario/bic2.h"

namespace vorn {

// A starting location as a starting-position file (.CPF) gives it: map coordinates, x + y even.
struct StartPosition {
    int32_t tile = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The tiles marked as starting locations, in tile order. Nothing, with `error` saying why, for a map
// narrower than 2 tiles or a marked tile beyond the map's height.
std::optional<std::vector<StartPosition>> startPositions(const BIC2& scenario, std::string& error);

// The starting-position file of the scenario, lines ending in CR LF: a header naming the scenario's
// title, then one CIV block per starting location with the 5 x 5 cells around it that the start sees.
// Nothing, with `error`, when the scenario has no map or no starting location, or startPositions
// refuses it.
std::optional<std::string> cpfText(const BIC2& scenario, std::string& error);

// Writes cpfText to `target` through a temporary file beside it; a file it replaces is kept as its
// backup. False with `error` when nothing was written.
bool writeCpf(const BIC2& scenario, const std::filesystem::path& target, bool dateMarkBAKs, Diagnostics& diag,
              std::string& error);

// One fog-of-war block: rows of cells from the file, the centre cell found in them.
struct CpfFog {
    std::string block;  // "FOW", "FOW0" or "FOW1"
    std::vector<std::string> rows;
    int32_t centreRow = -1;  // -1 when the block has no centre cell
    int32_t centreColumn = -1;
    bool centreSeen = false;

    // Whether cell (row, column) is seen: "X", or "O" the centre seen.
    bool seen(int32_t row, int32_t column) const;
};

struct CpfCiv {
    int32_t id = -1;
    std::string name;
    bool hasCords = false;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<CpfFog> fogs;
};

struct CpfFile {
    std::vector<CpfCiv> civs;
};

// Reads a starting-position file. A damaged block structure is told through popup message 31 (a CIV
// block ended that was not begun), 32 (a fog-of-war block ended that was not begun) or 33 (two centre
// cells in one block); then, as for an ID or CORDS that is no number, a block that is never ended or
// a file without a whole CIV block (empty, cut short), nothing comes back and `error` says why with
// the line number.
std::optional<CpfFile> readCpf(std::string_view text, Diagnostics& diag, std::string& error);

// Makes the starting locations of the scenario's map those of the file's CIV blocks with CORDS: the
// start bit is set on their tiles and cleared on every other tile; undo puts every tile's bits back.
// Refused (edit::EditRefused) for a scenario without a map, a map narrower than 2 tiles or a CORDS
// outside the map or on no tile (x + y odd).
std::unique_ptr<edit::Command> readStartPositions(BIC2& scenario, const CpfFile& cpf);

}  // namespace vorn

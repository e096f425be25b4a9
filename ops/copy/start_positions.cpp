/*
 * Converts between the start bits of a map's tiles and the text of starting-position (.CPF) files.
 * Export runs startPositions, then cpfText, then writeCpf. Each start's tile index becomes map
 * coordinates by the same Grid that readStartPositions uses on the way back, and fogRows draws the
 * start's fog-of-war picture. Import takes two steps: readCpf only parses text into a CpfFile,
 * then readStartPositions checks every CORDS against the grid and builds an undoable command that
 * rewrites the start bit of each tile. The bit lives in C3CBonuses or Bonuses, chosen by the
 * scenario's version.
 */
#include "ops/copy/start_positions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <set>

#include "core/popup_numbers.h"
#include "core/backup.h"
#include "ops/copy/map_operations.h"

namespace vorn {
namespace {

// Real-terrain values that fogRows treats as high ground, compared with what realTerrain returns.
constexpr int kHills = 5;
constexpr int kMountains = 6;

// First world map record; null when WMAP is absent, invalid or empty.
const BIC_WorldMapStructure* worldMap(const BIC2& scenario) {
    const BicSection* s = scenario.section(SectionId::WMAP);
    if (!s || !s->isValid() || s->Count() == 0) return nullptr;
    return &static_cast<const BIC_WorldMap*>(s)->Item(0);
}

// Null when TILE is absent or invalid; callers that run after a successful gridOf can dereference
// it, since gridOf checked it.
const BIC_Tile* tilesOf(const BIC2& scenario) {
    const BicSection* s = scenario.section(SectionId::TILE);
    return s && s->isValid() ? static_cast<const BIC_Tile*>(s) : nullptr;
}

// The map's grid as the tiles lie in it: Width / 2 tiles a row.
struct Grid {
    // Width in map columns; a row holds width / 2 tiles.
    int32_t width = 0;
    int32_t height = 0;
    // The TILE section's count, which bounds indices when the grid is larger than the tiles
    // present.
    int32_t tiles = 0;
    bool roundWorld = false;

    // The tile at (x, y), -1 off the map or between tiles; x wraps around a round world.
    int32_t tileAt(int32_t x, int32_t y) const {
        if (y < 0 || y >= height) return -1;
        // The double modulo also brings negative x into range: with width 10, x = -1 gives ((-1 %
        // 10) + 10) % 10 = 9.
        if (roundWorld) x = ((x % width) + width) % width;
        // Tiles lie only where x + y is even: (3, 1) is a tile, (2, 1) lies between tiles.
        if (x < 0 || x >= width || ((x + y) & 1)) return -1;
        // With width 10 there are 5 tiles a row, so (3, 1) is 1 * 5 + 3 / 2 = 6.
        const int64_t i = int64_t(y) * (width / 2) + x / 2;
        return i < tiles ? int32_t(i) : -1;
    }
};

std::optional<Grid> gridOf(const BIC2& scenario, std::string& error) {
    const BIC_WorldMapStructure* header = worldMap(scenario);
    const BIC_Tile* tiles = tilesOf(scenario);
    if (!header || !tiles) {
        error = "the scenario has no map";
        return std::nullopt;
    }
    // With width 0 or 1 a row would hold no tiles, and startPositions divides by width / 2.
    if (header->Width < 2) {
        error = "the map is " + std::to_string(header->Width) + " tiles wide; a map has at least 2";
        return std::nullopt;
    }
    // The round flag comes from the same record, so tileAt wraps exactly when the map is flagged
    // round.
    return Grid{header->Width, header->Height, tiles->Count(), (header->flgMapFlags & kRoundWorldFlag) != 0};
}

// The 5 x 5 cells around a start: "o" the start, "x" what it sees. Every start sees the tiles next
// to it; from hills or mountains it sees one tile farther, but not past a mountain from hills.
std::vector<std::string> fogRows(const BIC2& scenario, const Grid& grid, const StartPosition& start) {
    const auto& tiles = tilesOf(scenario)->items();
    // Yields -1 where tileAt finds no tile, so a cell off the map never counts as a mountain.
    auto terrainAt = [&](int32_t x, int32_t y) {
        const int32_t i = grid.tileAt(x, y);
        return i < 0 ? -1 : realTerrain(scenario, tiles[size_t(i)]);
    };
    const int own = terrainAt(start.x, start.y);
    const bool high = own == kHills || own == kMountains;
    std::vector<std::string> rows;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        std::string row;
        for (int32_t dx = -2; dx <= 2; ++dx) {
            char c = ' ';
            // Tile steps on the diamond grid: (1, 1), (2, 0) and (0, 2) give 1; within 5 x 5 only
            // the corners (±2, ±2) give 2.
            const int32_t steps = std::max(std::abs(dx + dy), std::abs(dx - dy)) / 2;
            if (dx == 0 && dy == 0) {
                c = 'o';
            } else if (grid.tileAt(start.x + dx, start.y + dy) >= 0) {
                // Corner cells need a high start; from hills the midway cell (dx / 2, dy / 2) must
                // not be a mountain, e.g. (1, 1) for the corner (2, 2).
                if (steps == 1)
                    c = 'x';
                else if (steps == 2 && high &&
                         (own == kMountains || terrainAt(start.x + dx / 2, start.y + dy / 2) != kMountains))
                    c = 'x';
            }
            row += c;
        }
        rows.push_back(row);
    }
    // Shrinks the picture: trailing blanks, blank rows at top and bottom, then one leading column
    // at a time while every row starts with a blank. The 'o' keeps at least one row non-empty.
    for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
    while (!rows.empty() && rows.front().empty()) rows.erase(rows.begin());
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    while (
        std::all_of(rows.begin(), rows.end(), [](const std::string& r) { return !r.empty() && r[0] == ' '; }))
        for (std::string& r : rows) r.erase(0, 1);
    return rows;
}

// Strips spaces and tabs only; an all-blank input gives an empty string.
std::string trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// ASCII-only, so keywords match without regard to case or locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The whole trimmed text must be one int32: " 12 " gives 12, while "12a", "", "+5" or a value past
// int32 range give nothing.
std::optional<int32_t> number(std::string_view text) {
    const std::string t = trim(text);
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// The three accepted fog-of-war block names, compared after upper().
bool isFogBlock(const std::string& name) {
    return name == "FOW" || name == "FOW0" || name == "FOW1";
}

}  // namespace

std::optional<std::vector<StartPosition>> startPositions(const BIC2& scenario, std::string& error) {
    const auto grid = gridOf(scenario, error);
    if (!grid) return std::nullopt;
    const int32_t perRow = grid->width / 2;
    std::vector<StartPosition> starts;
    const auto& tiles = tilesOf(scenario)->items();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!isStartLocation(scenario, tiles[i])) continue;
        // Inverse of Grid::tileAt: with width 10 (5 a row), tile 6 gives y = 1 and x = 2 * 1 + 1 =
        // 3.
        const int32_t y = int32_t(i) / perRow;
        const int32_t x = 2 * (int32_t(i) % perRow) + (y & 1);
        // Reached only when TILE holds more than width / 2 × height tiles.
        if (y >= grid->height) {
            error = "tile " + std::to_string(i) + " is a starting location but lies beyond the map's " +
                    std::to_string(grid->height) + " rows";
            return std::nullopt;
        }
        starts.push_back({int32_t(i), x, y});
    }
    return starts;
}

std::optional<std::string> cpfText(const BIC2& scenario, std::string& error) {
    const auto starts = startPositions(scenario, error);
    if (!starts) return std::nullopt;
    // A file without a CIV block is refused when read back: write none.
    if (starts->empty()) {
        error = "the map has no starting locations, so a starting-position file would hold none";
        return std::nullopt;
    }
    // gridOf already succeeded inside startPositions, so the optional holds a value here.
    const Grid grid = *gridOf(scenario, error);
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    // Each call to `line` ends with CR LF.
    line(";Generated by Vorn");
    line(";Follows CPF file format 1.0 with FOW sections");
    line(";for " + scenario.Title());
    line("");
    line(";To the creator:");
    line(";Edit the NAME and ID of the slots in the file");
    line("");
    line("");
    for (const StartPosition& s : *starts) {
        line("@BEGIN CIV");
        // Placeholder NAME and ID; readStartPositions uses only CORDS, so the file reads back
        // unedited.
        line("NAME=UNCHARTED");
        line("ID=-1");
        line("CORDS=" + std::to_string(s.x) + "," + std::to_string(s.y));
        line("@BEGIN FOW");
        // Each start is drawn by fogRows from its own terrain.
        for (const std::string& row : fogRows(scenario, grid, s)) line(row);
        line("@END FOW");
        line("@END CIV");
        line("");
    }
    return out;
}

// When cpfText fails, writeReplacingWithBackup is never called, so a refused export leaves the
// target untouched.
bool writeCpf(const BIC2& scenario, const std::filesystem::path& target, bool dateMarkBAKs, Diagnostics& diag,
              std::string& error) {
    const auto text = cpfText(scenario, error);
    if (!text) return false;
    // A byte view over `text`, which lives until the write returns.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text->data()), text->size());
    return writeReplacingWithBackup(target, bytes, dateMarkBAKs, diag, error);
}

// Rows and columns out of range count as unseen; lower-case "x" and "o" count as seen too.
bool CpfFog::seen(int32_t row, int32_t column) const {
    if (row < 0 || row >= int32_t(rows.size()) || column < 0 || column >= int32_t(rows[size_t(row)].size()))
        return false;
    const char c = char(std::toupper(static_cast<unsigned char>(rows[size_t(row)][size_t(column)])));
    return c == 'X' || c == 'O';
}

std::optional<CpfFile> readCpf(std::string_view text, Diagnostics& diag, std::string& error) {
    CpfFile file;
    // A fog block may open outside a CIV block; it is then checked but dropped when it ends.
    bool inCiv = false;
    bool inFog = false;
    CpfFog fog;
    int32_t lineNumber = 0;
    int32_t civBegun = 0;  // the line of the open CIV block's @BEGIN
    int32_t fogBegun = 0;
    // Prefixes the current line number and returns nullopt, so callers can write `return
    // fail(...)`.
    auto fail = [&](std::string why) {
        error = "line " + std::to_string(lineNumber) + ": " + std::move(why);
        return std::nullopt;
    };
    // A block left open: the file was cut short or its @END lost, and what follows is not its own.
    auto unclosed = [&](const char* block, int32_t begun, const char* before) {
        error = "line " + std::to_string(begun) + ": the " + block + " block begun here has no @END " +
                block + " " + before;
        return std::nullopt;
    };
    size_t at = 0;
    while (at < text.size()) {
        // Splits on LF and drops one trailing CR, so both LF and CR LF files read; a last line
        // without LF still counts.
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;

        if (line[0] == '@') {
            // The word runs from '@' to the first space and the argument is the trimmed rest, both
            // upper-cased: "@begin  civ" gives BEGIN and CIV.
            const size_t blank = line.find(' ');
            const std::string word =
                upper(std::string(line.substr(1, blank == std::string_view::npos ? line.npos : blank - 1)));
            const std::string argument =
                upper(blank == std::string_view::npos ? std::string() : trim(line.substr(blank)));
            // START and STOP act as BEGIN and END; other words and arguments are ignored.
            if (word == "BEGIN" || word == "START") {
                if (argument == "CIV") {
                    // A CIV opening inside an open fog block is reported at the fog block's line,
                    // as that is the block left open.
                    if (inFog) return unclosed(fog.block.c_str(), fogBegun, "before the next CIV block");
                    if (inCiv) return unclosed("CIV", civBegun, "before the next one begins");
                    file.civs.emplace_back();
                    inCiv = true;
                    civBegun = lineNumber;
                } else if (isFogBlock(argument)) {
                    if (inFog) return unclosed(fog.block.c_str(), fogBegun, "before the next one begins");
                    fogBegun = lineNumber;
                    fog = CpfFog{};
                    fog.block = argument;
                    inFog = true;
                }
            } else if (word == "END" || word == "STOP") {
                if (argument == "CIV") {
                    if (!inCiv) {
                        // Shows the popup first, then refuses the file with the line number.
                        diag.popup(popup::kCpfCivEnd, {});
                        return fail("a CIV block ends that was not begun");
                    }
                    if (inFog) return unclosed(fog.block.c_str(), fogBegun, "before its CIV block ends");
                    inCiv = false;
                } else if (isFogBlock(argument)) {
                    if (!inFog) {
                        diag.popup(popup::kCpfFogEnd, {});
                        return fail("a fog-of-war block ends that was not begun");
                    }
                    // A fog block that ends outside any CIV block is discarded here.
                    if (inCiv) file.civs.back().fogs.push_back(std::move(fog));
                    fog = CpfFog{};
                    inFog = false;
                }
            }
            continue;
        }
        // Rows are kept as written. An 'O' or 'P' in any case marks the centre, seen only for 'O';
        // a second one anywhere in the block refuses the file.
        if (inFog) {
            const std::string row(line);
            for (size_t c = 0; c < row.size(); ++c) {
                const char u = char(std::toupper(static_cast<unsigned char>(row[c])));
                if (u != 'O' && u != 'P') continue;
                if (fog.centreRow >= 0) {
                    diag.popup(popup::kCpfTwoCentres, {});
                    return fail("a fog-of-war block has two centre cells");
                }
                // The row index is taken before the row is pushed, so it names this row.
                fog.centreRow = int32_t(fog.rows.size());
                fog.centreColumn = int32_t(c);
                fog.centreSeen = u == 'O';
            }
            fog.rows.push_back(row);
            continue;
        }
        // Key lines outside a CIV block and lines without '=' are skipped.
        if (!inCiv) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = upper(trim(line.substr(0, eq)));
        // The value stays untrimmed; number() and the NAME branch trim it.
        const std::string_view value = line.substr(eq + 1);
        CpfCiv& civ = file.civs.back();
        if (key == "ID") {
            const auto id = number(value);
            if (!id) return fail("ID \"" + trim(value) + "\" is not a number");
            civ.id = *id;
        } else if (key == "CORDS") {
            // Split at the first comma: "12, 7" gives 12 and 7; "12" or "12,7,3" gives nothing.
            const size_t comma = value.find(',');
            const auto x = comma == std::string_view::npos ? std::nullopt : number(value.substr(0, comma));
            const auto y = comma == std::string_view::npos ? std::nullopt : number(value.substr(comma + 1));
            if (!x || !y) return fail("CORDS \"" + trim(value) + "\" are not two numbers x,y");
            civ.hasCords = true;
            civ.x = *x;
            civ.y = *y;
        } else if (key == "NAME") {
            // A later NAME, ID or CORDS in the same block replaces the earlier one.
            civ.name = trim(value);
        }
    }
    // A file cut short would otherwise read as one without starts, and take every start away.
    if (inFog) return unclosed(fog.block.c_str(), fogBegun, "before the file ends");
    if (inCiv) return unclosed("CIV", civBegun, "before the file ends");
    // Only spaces, tabs, CR and LF count as empty when the message is chosen.
    if (file.civs.empty()) {
        error = text.find_first_not_of(" \t\r\n") == std::string_view::npos
                    ? "the file is empty: it has no @BEGIN CIV ... @END CIV block"
                    : "the file has no @BEGIN CIV ... @END CIV block";
        return std::nullopt;
    }
    return file;
}

std::unique_ptr<edit::Command> readStartPositions(BIC2& scenario, const CpfFile& cpf) {
    std::string error;
    const auto grid = gridOf(scenario, error);
    if (!grid) throw edit::EditRefused(error);
    // A set, so two CIV blocks with the same CORDS mark one tile.
    std::set<int32_t> starts;
    for (size_t n = 0; n < cpf.civs.size(); ++n) {
        const CpfCiv& civ = cpf.civs[n];
        if (!civ.hasCords) continue;
        // On a round world of width 10, x = 12 wraps in tileAt to column 2 and yields a tile; the
        // separate range test below refuses it.
        const int32_t tile = grid->tileAt(civ.x, civ.y);
        // CORDS name the map as it is drawn: no wrapping, even on a round world.
        if (tile < 0 || civ.x < 0 || civ.x >= grid->width)
            throw edit::EditRefused("CIV block " + std::to_string(n + 1) +
                                    ": CORDS=" + std::to_string(civ.x) + "," + std::to_string(civ.y) +
                                    " is no tile of the " + std::to_string(grid->width) + " x " +
                                    std::to_string(grid->height) + " map");
        starts.insert(tile);
    }
    // From kV12_00 on the bits are read and written in C3CBonuses, before that in Bonuses.
    const bool conquests = scenario.formatVersion() >= kV12_00;
    struct Change {
        int32_t tile;
        int32_t before;
        int32_t after;
    };
    // Changes are computed now, against the tiles as they stand, and shared by do and undo; only
    // tiles whose value differs are recorded.
    auto changes = std::make_shared<std::vector<Change>>();
    const auto& tiles = tilesOf(scenario)->items();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int32_t before = conquests ? tiles[i].C3CBonuses : tiles[i].Bonuses;
        // With Bonuses 9 (start bit plus 1), an unlisted tile becomes 1; a listed tile with 1
        // becomes 9.
        const int32_t after =
            starts.count(int32_t(i)) ? before | kStartLocationBonus : before & ~int32_t(kStartLocationBonus);
        if (after != before) changes->push_back({int32_t(i), before, after});
    }
    // The scenario is captured by pointer, so the command must not outlive it.
    BIC2* s = &scenario;
    // Looks the tile up through TILES() at run time and writes the same field the before value was
    // read from.
    auto put = [s, conquests](int32_t tile, int32_t value) {
        BIC_TileStructure& t = s->TILES().Item(tile);
        if (conquests)
            t.C3CBonuses = value;
        else
            t.Bonuses = uint8_t(value);
    };
    // Do writes each after, undo each before; neither recomputes, so both assume the tiles are as
    // the command left them.
    return edit::makeCommand(
        "Read Starting Positions",
        [changes, put] {
            for (const Change& c : *changes) put(c.tile, c.after);
        },
        [changes, put] {
            for (const Change& c : *changes) put(c.tile, c.before);
        });
}

}  // namespace vorn

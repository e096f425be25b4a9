/*
 * Converts a predecessor-game map into a new scenario built on target rules, and summarizes a
 * scenario's map. Target rules are read from bytes or files, possibly compressed, and must have a
 * known edition, terrains and world sizes. convertMap copies those rules and strips the copy's map
 * and players. It then places start positions, maps old terrain through a table, fixes coasts and
 * seas, finds continents, writes terrain and images and joins rivers, reporting progress stage by
 * stage. summarizeMap counts tiles, continents, terrains and resources, and summaryText fills them
 * into a template through formatArgs.
 */
#include "ops/mapconvert/map_converter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "core/format_error.h"
#include "core/input_file.h"
#include "core/stream_buffer.h"
#include "savegame/default_rules.h"
#include "scenario/game_defaults.h"
#include "scenario/scenario_files.h"

namespace vorn::mapconvert {
namespace {

// River edges of a tile (RiverCrossings): NE, SE, SW, NW.
constexpr uint8_t kRiverNE = 0x02, kRiverSE = 0x08, kRiverSW = 0x20, kRiverNW = 0x80;
// Bonus bit of a player's start location.
constexpr int32_t kStartBonus = 0x08;
// Owner type of a starting location that belongs to a civilization (RACE).
constexpr int32_t kOwnerCiv = 2;

bool sameText(std::string_view a, std::string_view b) {
    // Case-insensitive ASCII match; empty text never matches, so a race or leader with an empty
    // name pairs with nothing.
    if (a.size() != b.size() || a.empty()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) { return readInput(path, kScenarioOrSaveLimit); }

std::unique_ptr<BIC2> parseRules(std::span<const uint8_t> bytes, const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // The first four bytes must be a scenario header or "VER#"; anything else, a compressed file
    // among them, is refused before parsing.
    if (bytes.size() < 4 || (!isScenarioHeader(std::string_view(reinterpret_cast<const char*>(bytes.data()), 4)) &&
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "VER#"))
        throw std::runtime_error(name + ": is no scenario or rules file (a compressed file must be expanded first)");
    auto scenario = std::make_unique<BIC2>();
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(bytes);
    try {
        // Both a failed deserialize and a FormatError become std::runtime_error prefixed with the
        // file name, so callers handle one exception type.
        if (!scenario->deserialize(s, quiet)) throw std::runtime_error(name + ": " + scenario->lastError);
    } catch (const FormatError& e) {
        throw std::runtime_error(name + ": " + e.what());
    }
    return scenario;
}

}  // namespace

Edition editionOf(OutputFormat format) {
    switch (format) {
        case OutputFormat::StandardMap:
            return Edition::BaseGame;
        case OutputFormat::PtwMap:
            return Edition::PlayTheWorld;
        case OutputFormat::ConquestsMap:
            return Edition::Conquests;
        default:
            return Edition::Unknown;
    }
}

const char* defaultRulesName(Edition edition) {
    const char* name = defaultRulesFileName(edition);
    // Falls back to "conquests.biq" when the edition has no default rules file name.
    return name ? name : "conquests.biq";
}

const char* outputExtension(ScenarioVersion version) {
    // Major versions below 11 give "BIC", 11 gives "BIX", and 12 and above give "BIQ".
    return version.major() < 11 ? "BIC" : version.major() == 11 ? "BIX" : "BIQ";
}

TargetRules readTargetRules(std::span<const uint8_t> bytes, const std::filesystem::path& path) {
    std::shared_ptr<BIC2> rules = parseRules(bytes, path);
    const std::string name = path.filename().string();
    // A file that parses is still refused when its version maps to no edition, or when it lacks
    // the terrains or world sizes a map needs.
    if (editionOf(rules->formatVersion()) == Edition::Unknown)
        throw std::runtime_error(name + ": version " + rules->formatVersion().text() + " is no edition of the game");
    if (!rules->TERRS().isValid() || rules->TERRS().Count() == 0 || !rules->WSIZES().isValid() ||
        rules->WSIZES().Count() == 0)
        throw std::runtime_error(name + ": holds no terrains or no world sizes; a map needs rules that have both");
    return {std::move(rules), path};
}

TargetRules readTargetRules(const std::filesystem::path& path, const Decompressor& decompress) {
    SilentDiagnostics quiet;
    ScenarioFiles files(quiet, nullptr, decompress);
    auto opened = files.OpenScenarioFile(path, popup::kCannotOpenScenario);
    if (!opened)
        throw std::runtime_error(path.filename().string() + ": " +
                                 (files.lastError.empty() ? "cannot be read" : files.lastError));
    // A compressed file was expanded into a temporary copy: the scenario's bytes are there.
    std::vector<uint8_t> bytes = fileBytes(opened->decompressed() ? opened->temporary : path);
    opened.reset();
    return readTargetRules(bytes, path);
}

TargetRules defaultTargetRules(const InstallPathProvider& paths, Edition edition, const Decompressor& decompress) {
    const std::filesystem::path file = paths.gameFile(edition, defaultRulesName(edition));
    std::error_code ec;
    // The error_code overload keeps is_regular_file from throwing; an empty path and a missing
    // file both give the missing-rules message.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        throw std::runtime_error(missingDefaultRulesText(edition, file));
    return readTargetRules(file, decompress);
}

ConversionResult convertMap(const Civ2Map& old, const Civ2Rules* oldRules, const TargetRules& target, bool keepRules,
                            const ConversionOptions& o, std::string_view title, const ConversionProgress& progress) {
    const BIC2& rules = *target.rules;
    BIC2& r = const_cast<BIC2&>(rules);  // the collections' accessors are not const; nothing changes
    const TerrainNumbering n = numberingOf(rules.formatVersion());
    const Grid g{old.width, old.height, !old.flat};
    const int64_t tiles = g.count();
    // Tile indices below run up to g.count(), so the decoded terrain must have exactly that many
    // entries.
    if (tiles != int64_t(old.terrain.size())) throw ConversionError("the map's tiles do not fill its size");
    if (!r.TERRS().isValid() || r.TERRS().Count() == 0 || !r.WSIZES().isValid() || r.WSIZES().Count() == 0)
        throw ConversionError(target.path.filename().string() + ": holds no terrains or no world sizes");

    ConversionResult result;
    std::vector<std::string>& notes = result.notes;
    const int stages = (o.seaSize > 0 ? 1 : 0) + (o.minSeaTiles > 0 || o.minOceanTiles > 0 ? 1 : 0);
    // Four stages always advance one map of tiles, rivers add three more, and each optional sea
    // stage adds one: 2000 tiles with seaSize set, no minimum sizes and rivers give (1 + 7) * 2000
    // = 16000.
    const int64_t total = (stages + (o.rivers ? 7 : 4)) * tiles;
    int64_t done = 0;
    // stage reports without moving `done`; advance adds one map of tiles first, so the count
    // reaches total when every stage has advanced.
    auto stage = [&](std::string_view text) {
        if (progress) progress(text, done, total);
    };
    auto advance = [&](std::string_view text) {
        done += tiles;
        if (progress) progress(text, done, total);
    };

    // The new scenario: the target's file with its map and player data taken out.
    stage("Converting map...");
    {
        StreamBuffer s;
        SilentDiagnostics quiet;
        // Serializing and parsing again gives an independent copy of the target, so removing its
        // map, game data and leaders leaves target.rules untouched.
        rules.serialize(s, quiet);
        const std::vector<uint8_t> bytes = s.takeBuffer();
        result.scenario = parseRules(bytes, target.path);
    }
    BIC2& sc = *result.scenario;
    sc.RemoveMap();
    sc.GAMES().makeAbsent();
    sc.LEADS().makeAbsent();
    if (!keepRules) sc.RemoveRules();
    // A new map gets the editor's default scenario properties, not those of the rules' own scenario.
    addStandardSections(sc);
    sc.setTitle(title);
    sc.setDescription("");

    stage("Converting from " + std::string(title));
    addMapSections(sc, rules, old.width, old.height, !old.flat, old.tileCount);

    // Start positions, with the civilization whose adjective or noun the old rules give the position.
    const bool conquests = n.conquests;
    BIC_Tile& tileList = sc.TILES();
    sc.SLOCS().clear();
    const auto oldCivilization = [&](int i) -> std::string {
        // Position i takes leader i of the old rules; the noun is preferred, and the adjective is
        // used when the noun is empty.
        if (!oldRules || size_t(i) >= oldRules->leaders.size()) return {};
        const Civ2Leader& leader = oldRules->leaders[size_t(i)];
        return leader.noun.empty() ? leader.adjective : leader.noun;
    };
    const auto noStart = [&](int i, const std::string& why) {
        const std::string name = oldCivilization(i);
        if (!name.empty()) result.civilizationsWithoutStart.push_back(name + ": " + why);
    };
    for (int i = 0; i < kStartPositions; ++i) {
        if (!old.hasStart(i)) {
            noStart(i, "the map has no start position for them");
            continue;
        }
        const int32_t x = old.startX[size_t(i)], y = old.startY[size_t(i)];
        // Only squares with x + y even are tiles, and x must be below the width code; a negative
        // index marks a place that is no tile.
        const int32_t at = (x + y) % 2 == 0 && x < old.width ? g.at(x, y) : -1;
        if (at < 0) {
            notes.push_back("start position " + std::to_string(i) + " at (" + std::to_string(x) + ", " +
                            std::to_string(y) + ") is no tile of the map; it is left out");
            noStart(i, "their start position is no tile of the map");
            continue;
        }
        BIC_StartingLocationStructure start;
        start.X = x;
        start.Y = y;
        // Without old rules or a RACE section the start is kept with its default owner and no
        // civilization is reported. Otherwise the first race whose adjective or noun matches
        // either leader name, ignoring case, owns it.
        if (oldRules && size_t(i) < oldRules->leaders.size() && r.RACES().isValid()) {
            const Civ2Leader& leader = oldRules->leaders[size_t(i)];
            for (int32_t c = 0; c < r.RACES().Count(); ++c) {
                const std::string adjective = r.RACES().Item(c).Adjective.StringValue();
                const std::string noun = r.RACES().Item(c).Noun.StringValue();
                if (sameText(adjective, leader.adjective) || sameText(adjective, leader.noun) ||
                    sameText(noun, leader.adjective) || sameText(noun, leader.noun)) {
                    start.OwnerType = kOwnerCiv;
                    start.Starter = c;
                    ++result.startsWithCivilization;
                    break;
                }
            }
            if (start.OwnerType != kOwnerCiv)
                noStart(i,
                        "no civilization of the rules is named so; their start position belongs to no one");
        }
        sc.SLOCS().Add(start);
        // The start bonus goes in C3CBonuses for Conquests numbering and in Bonuses otherwise.
        BIC_TileStructure& t = tileList.Item(at);
        if (conquests)
            t.C3CBonuses |= kStartBonus;
        else
            t.Bonuses |= kStartBonus;
    }
    result.startingLocations = sc.SLOCS().Count();

    // Terrain through the table, in the target's numbering and within its terrains.
    std::vector<std::string> names = oldRules ? oldRules->terrainNames : std::vector<std::string>{};
    // The table is first moved from its own numbering into the target's, then fitted to the
    // terrains both the rules and the numbering hold; both steps may add notes.
    const TerrainTable table = fitTable(renumber(o.table, o.tableNumbering, n, notes),
                                        std::min(r.TERRS().Count(), n.count()), notes, names);
    std::vector<uint8_t> terrain(static_cast<size_t>(tiles));
    std::vector<bool> river(static_cast<size_t>(tiles), false);
    int32_t unknownTypes = 0;
    for (int64_t i = 0; i < tiles; ++i) {
        int type = old.oldType(size_t(i));
        // Types 11 to 15 of the low nibble are counted and converted as ocean.
        if (type >= kOldTerrainTypes) ++unknownTypes, type = kOldOcean;
        terrain[size_t(i)] = table[size_t(type)];
        river[size_t(i)] = o.rivers && old.river(size_t(i));
    }
    if (unknownTypes)
        notes.push_back(std::to_string(unknownTypes) + (unknownTypes == 1 ? " tile has" : " tiles have") +
                        " an old terrain type past ocean; converted as ocean");
    advance("Converting tiles");

    stage("Fix coasts");
    const uint8_t coast = uint8_t(n.coast()), sea = uint8_t(n.sea()), ocean = uint8_t(n.ocean());
    fixCoasts(g, terrain, o.coastSize, n);
    advance("Fix coasts");
    if (o.seaSize > 0) {
        stage("Fix sea");
        spread(g, terrain, o.seaSize, [&](uint8_t t) { return t == coast; }, [&](uint8_t t) { return t == ocean; },
               sea);
        advance("Fix sea");
    }

    stage("Calculate Continents");
    const Bodies bodies = findBodies(g, terrain, n);
    checkBodyCount(bodies);
    advance("Calculate Continents");
    if (o.minSeaTiles > 0 || o.minOceanTiles > 0) {
        // Water bodies are resized by their findBodies size. With minSeaTiles 10 and minOceanTiles
        // 100, a 6-tile lake becomes all coast and the ocean tiles of a 50-tile body become sea;
        // land bodies are skipped.
        for (int64_t i = 0; i < tiles; ++i) {
            const int32_t b = bodies.of[size_t(i)];
            if (bodies.land[size_t(b)]) continue;
            uint8_t& t = terrain[size_t(i)];
            if (bodies.size[size_t(b)] < o.minSeaTiles)
                t = coast;
            else if (bodies.size[size_t(b)] < o.minOceanTiles && t == ocean)
                t = sea;
        }
        advance("Resizing water bodies");
    }

    writeContinents(sc, bodies);
    std::vector<uint8_t> bytes(terrain.size());
    // Terrain indices become tile bytes in the target's numbering before writeTerrain stores them.
    for (size_t i = 0; i < terrain.size(); ++i) bytes[i] = n.terrainByte(terrain[i]);
    writeTerrain(sc, bytes, n);

    stage("Finding images...");
    const int64_t before = done;
    tileList.CalculateImages([&](int32_t i) {
        // Progress is sent once every 1024 tiles, offset by what was done before this stage.
        if (progress && (i & 1023) == 0) progress("Finding images...", before + i, total);
    });
    advance("Finding images...");

    if (o.rivers) {
        stage("Converting rivers");
        // River systems: river tiles on land joined through their diagonal neighbours. Each pair of
        // neighbours in a system carries the river on the edge they share.
        std::vector<int32_t> system(static_cast<size_t>(tiles), -1);
        // A depth-first walk with an explicit stack gives each connected system one id; tiles on
        // water never join a system or carry a river.
        std::vector<int32_t> stack;
        for (int32_t i = 0; i < int32_t(tiles); ++i) {
            if (!river[size_t(i)] || n.isWater(terrain[size_t(i)])) continue;
            // Counted before the visited check, so every land river tile counts once, whether it
            // starts a system or was reached from one.
            ++result.riverTiles;
            if (system[size_t(i)] >= 0) continue;
            const int32_t id = result.riverSystems++;
            system[size_t(i)] = id;
            stack.push_back(i);
            while (!stack.empty()) {
                const int32_t t = stack.back();
                stack.pop_back();
                for (int d = 0; d < 4; ++d) {
                    const int32_t j = g.at(g.x(t) + kDx[d], g.y(t) + kDy[d]);
                    if (j < 0 || !river[size_t(j)] || n.isWater(terrain[size_t(j)])) continue;
                    // d: 0 NE, 1 SE, 2 SW, 3 NW of t; j sees t across the opposite edge.
                    static constexpr uint8_t kEdge[4] = {kRiverNE, kRiverSE, kRiverSW, kRiverNW};
                    tileList.Item(t).RiverCrossings |= kEdge[d];
                    // Each neighbour pair is met from both sides, and the OR makes the second
                    // visit change nothing. For d = 0, t gets NE (0x02) and j gets SW (0x20).
                    tileList.Item(j).RiverCrossings |= kEdge[(d + 2) % 4];
                    if (system[size_t(j)] < 0) {
                        system[size_t(j)] = id;
                        stack.push_back(j);
                    }
                }
            }
        }
        // Rivers count as three stages of progress, which is why total uses 7 rather than 4 when
        // rivers are on.
        for (int k = 0; k < 3; ++k) advance("Converting rivers");
    }
    stage("Conversion Done");
    return result;
}

SummaryTexts defaultSummaryTexts() {
    return {"Land tiles: $1\nWater tiles: $2\nAll tiles: $3\nContinents: $4\nSize: $7 x $8 ($9)\n"
            "Resources:\n$5Terrain:\n$6",
            "  $1: $2\n", "  $1: $2\n"};
}

MapSummary summarizeMap(const BIC2& scenario, const BIC2* rules) {
    BIC2& s = const_cast<BIC2&>(scenario);  // read only
    BIC2* own = &s;
    // Uses the scenario's own section when it is valid, else the one in `rules` when given, else
    // the scenario's invalid one.
    auto sectionOf = [&](auto get) -> decltype(auto) {
        return (get(*own).isValid() || !rules) ? get(*own) : get(*const_cast<BIC2*>(rules));
    };
    MapSummary out;
    if (s.conts().isValid())
        for (const BIC_ContinentStructure& c : s.conts().items()) {
            // Continent class 1 counts as land and 0 as water; tiles of other classes count as
            // neither.
            if (c.Class == 1) out.landTiles += c.Size;
            if (c.Class == 0) out.waterTiles += c.Size;
        }
    int32_t worldSize = -1;
    if (s.WMAPS().isValid() && s.WMAPS().Count() > 0) {
        out.continents = s.WMAPS().Item(0).numCONT;
        out.width = s.WMAPS().Item(0).Width;
        out.height = s.WMAPS().Item(0).Height;
    }
    if (s.WCHRS().isValid() && s.WCHRS().Count() > 0) worldSize = s.WCHRS().Item(0).lWorldSize;
    const BIC_Good& goods = sectionOf([](BIC2& b) -> BIC_Good& { return b.GOODS(); });
    const BIC_Terrain& terrs = sectionOf([](BIC2& b) -> BIC_Terrain& { return b.TERRS(); });
    const BIC_WorldSize& sizes = sectionOf([](BIC2& b) -> BIC_WorldSize& { return b.WSIZES(); });
    std::vector<int32_t> perTerrain(16, 0), perGood(goods.isValid() ? size_t(goods.Count()) : 0, 0);
    // Major 12 and above read ConquestsTerrain, older files Terrain; the high nibble is the real
    // terrain, so 0x71 counts for terrain 7.
    const bool conquests = scenario.formatVersion().major() >= 12;
    if (s.TILES().isValid())
        for (const BIC_TileStructure& t : s.TILES().items()) {
            ++perTerrain[size_t(((conquests ? t.ConquestsTerrain : t.Terrain) & 240) / 16)];
            // Resources outside the goods list, a negative value among them, are not counted.
            if (t.Resource >= 0 && size_t(t.Resource) < perGood.size()) ++perGood[size_t(t.Resource)];
        }
    if (goods.isValid())
        for (int32_t i = 0; i < goods.Count(); ++i)
            out.resources.emplace_back(goods.Item(i).Name.StringValue(), perGood[size_t(i)]);
    if (terrs.isValid())
        for (int32_t i = 0; i < terrs.Count() && i < 16; ++i)
            out.terrains.emplace_back(terrs.Item(i).Name.StringValue(), perTerrain[size_t(i)]);
    // The world size name is "Error" when WCHR is missing or names no world size of the rules.
    out.worldSize = sizes.isValid() && worldSize >= 0 && worldSize < sizes.Count()
                        ? sizes.Item(worldSize).Name.StringValue()
                        : "Error";
    return out;
}

std::string summaryText(const MapSummary& m, const SummaryTexts& texts) {
    std::string resources, terrains;
    // The language file loses a trailing line break of its entries: without one the list would run
    // together ("Horses: 0Iron: 0").
    const auto line = [](std::string text) {
        if (text.empty() || text.back() != '\n') text += '\n';
        return text;
    };
    for (const auto& [name, count] : m.resources)
        resources += line(formatArgs(texts.resource, {name, std::to_string(count)}));
    for (const auto& [name, count] : m.terrains)
        terrains += line(formatArgs(texts.terrain, {name, std::to_string(count)}));
    // Argument order matches the template's placeholders: $1 land, $2 water, $3 all, $4
    // continents, $5 resources, $6 terrains, $7 width, $8 height, $9 world size.
    return formatArgs(texts.summary, {std::to_string(m.landTiles), std::to_string(m.waterTiles),
                                      std::to_string(m.landTiles + m.waterTiles), std::to_string(m.continents),
                                      resources, terrains, std::to_string(m.width), std::to_string(m.height),
                                      m.worldSize});
}

std::string formatArgs(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size()) {
            const char c = text[i + 1];
            // "$$" writes one '$'. $1 to $9 take argument k - 1, or nothing when there are fewer
            // arguments. Any other '$', and a final one, is copied as it is, so "$2 of $1" with
            // {"a", "b"} gives "b of a".
            if (c == '$') {
                out += '$';
                ++i;
                continue;
            }
            if (c >= '1' && c <= '9') {
                const size_t k = size_t(c - '1');
                if (k < args.size()) out += args[k];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace vorn::mapconvert

/*
 * Builds and adjusts the table from old terrain types to target terrain numbers: the default for a
 * numbering, its move between the pre-Conquests and Conquests numberings, its fit to a target's
 * terrain count, and the byte form the settings keep. fitTable, and renumber for marsh and
 * volcano, add a line to `notes` for each entry they change.
 */
#include "ops/mapconvert/terrain_table.h"

namespace vorn::mapconvert {
namespace {

constexpr uint8_t kGrassland = 2;
constexpr uint8_t kMountains = 6;
constexpr int kMarsh = 9;
constexpr int kVolcano = 10;

// Falls back to "old terrain N" when `names` is too short or the name is empty.
std::string oldName(int type, const std::vector<std::string>& names) {
    return size_t(type) < names.size() && !names[size_t(type)].empty()
               ? names[size_t(type)]
               : "old terrain " + std::to_string(type);
}

}  // namespace

TerrainTable defaultTerrainTable(TerrainNumbering numbering) {
    constexpr uint8_t kJungle = 8;
    const uint8_t swamp = numbering.conquests ? uint8_t(kMarsh) : kJungle;
    return {0, 1, 2, 7, 5, 6, 3, 3, swamp, kJungle, uint8_t(numbering.ocean())};
}

TerrainTable renumber(const TerrainTable& table, TerrainNumbering from, TerrainNumbering to,
                      std::vector<std::string>& notes) {
    if (from.conquests == to.conquests) return table;
    // An unchanged default table is swapped whole, so swamp moves between marsh and jungle.
    if (table == defaultTerrainTable(from)) return defaultTerrainTable(to);
    TerrainTable out = table;
    for (size_t i = 0; i < table.size(); ++i) {
        const int t = table[i];
        if (!from.isWater(t) && !(from.conquests && (t == kMarsh || t == kVolcano))) continue;
        if (from.isWater(t)) {
            // Water keeps its place above coast: Conquests ocean 13 becomes 13 - 11 + 9 = 11.
            out[i] = uint8_t(t - from.coast() + to.coast());
        } else {
            out[i] = t == kMarsh ? kGrassland : kMountains;
            // With no names passed, the entry is always called "old terrain N".
            notes.push_back(oldName(int(i), {}) + ": " + (t == kMarsh ? "marsh" : "volcano") +
                            " exists only in Conquests; " + (t == kMarsh ? "grassland" : "mountains") +
                            " is used");
        }
    }
    return out;
}

TerrainTable fitTable(const TerrainTable& table, int terrainCount, std::vector<std::string>& notes,
                      const std::vector<std::string>& names) {
    TerrainTable out = table;
    if (terrainCount <= 0) return out;
    for (size_t i = 0; i < table.size(); ++i) {
        // With 12 terrains, an entry of 13 becomes 11; a count of 0 or less leaves the table as
        // given.
        if (table[i] < terrainCount) continue;
        out[i] = uint8_t(terrainCount - 1);
        notes.push_back(oldName(int(i), names) + ": the target rules have no terrain " +
                        std::to_string(table[i]) + " (they have " + std::to_string(terrainCount) +
                        "); terrain " + std::to_string(terrainCount - 1) + " is used");
    }
    return out;
}

std::vector<uint8_t> storedTable(const TerrainTable& table, TerrainNumbering numbering) {
    std::vector<uint8_t> bytes(table.begin(), table.end());
    bytes.push_back(numbering.conquests ? 1 : 0);
    return bytes;
}

std::optional<StoredTable> tableFromStored(std::span<const uint8_t> bytes) {
    // The 11 bytes alone are a table in the numbering before Conquests.
    if (bytes.size() != size_t(kOldTerrainTypes) && bytes.size() != size_t(kOldTerrainTypes) + 1) return {};
    StoredTable s{};
    for (size_t i = 0; i < size_t(kOldTerrainTypes); ++i) s.table[i] = bytes[i];
    // A 12th byte of 1 means Conquests; any other value, or none, means the earlier numbering.
    s.numbering.conquests = bytes.size() > size_t(kOldTerrainTypes) && bytes.back() == 1;
    return s;
}

}  // namespace vorn::mapconvert

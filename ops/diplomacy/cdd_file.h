#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/diagnostics.h"

namespace vorn::diplomacy {

// What a party number counts: the scenario's civilizations (RACE) or its players (LEAD).
enum class PartyType : int32_t { Race = 2, Leader = 3 };

struct Party {
    int32_t type = 0;  // a PartyType; the file may hold anything
    int32_t number = 0;
    bool operator==(const Party&) const = default;
};

// One entry of a deal, as a saved game's diplomacy entry: kind -1 heads the deal (an empty item).
struct DealItem {
    int32_t kind = -1;
    int32_t data1 = 0;
    int32_t data2 = 0;
    bool operator==(const DealItem&) const = default;
};

// A deal between two parties; the deal between A and B is also the deal between B and A.
struct Deal {
    Party a, b;
    std::vector<DealItem> items;
    bool operator==(const Deal&) const = default;
    bool between(const Party& x, const Party& y) const { return (a == x && b == y) || (a == y && b == x); }
};

// How party A stands towards party B.
struct Relation {
    Party a, b;
    uint8_t contact = 0;
    int32_t refuseContact = -1;  // -1: A does not refuse contact with B
    int32_t warWeariness = 0;
    bool operator==(const Relation&) const = default;
};

struct DiplomacyData {
    int32_t version = 2;  // 1 files have no relations
    std::vector<Deal> deals;
    std::vector<Relation> relations;
    bool operator==(const DiplomacyData&) const = default;
};

inline constexpr char kCddMagic[] = "VORNDPLO";
inline constexpr int32_t kRelationRecordLength = 25;

// Why a file was refused: the popup message the user is shown (3: no diplomacy data file at all,
// 4: a version or section this reader cannot take, or damage past the header) and the detail.
struct CddError {
    int popup = 0;
    std::string detail;
};

// Reads a diplomacy data file from memory. A version 1 file comes back as version 1 with no
// relations. Refused files give false, `error` set and `out` untouched. A relation record longer
// than its known fields is read and the surplus skipped with a line in the session log.
bool readCdd(std::span<const uint8_t> bytes, DiplomacyData& out, CddError& error, Diagnostics& diag);

// The header, one DEAL section and, from version 2, one RELA section.
std::vector<uint8_t> writeCdd(const DiplomacyData& data);

}  // namespace vorn::diplomacy

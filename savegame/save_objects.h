#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/byte_string.h"

namespace vorn {

// What the game block and the map need to know of the records that follow the map in a save
// (players, units, cities, colonies and the other map objects): positions, owners and the few values
// the map export copies. SaveFile::objects() fills it from those records; a list that is empty
// (nullopt) was not read as records, and operations that depend on it leave alone what it would
// change.

struct SavePlayerInfo {
    ByteString LeaderName{32};
    int32_t RaceID = -1;
    int32_t Color = 0;
    int32_t Difficulty = 0;
    int32_t Government = 0;
    int32_t Era = 0;
    int32_t Gold = 0;
    int32_t CapitalCity = -1;
};

struct SaveUnitInfo {
    int32_t ID = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t OwnerID = 0;
    int32_t PrototypeID = 0;
    int32_t ExperienceID = 0;
};

struct SaveCityInfo {
    ByteString Name{24};
    int32_t ID = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Owner = 0;
    int32_t OwnerCulture = 0;                 // the city's TotalCulture of its owner's slot
    int32_t Size = 0;                         // number of citizens
    std::array<uint8_t, 32> BuildingBuilt{};  // bit i (of byte i / 8, lowest first): the city has building i
    int32_t BuildType = 0;                    // what the city builds: 1 a building, 2 a unit
    int32_t BuildID = -1;                     // ... and its record number

    bool hasBuilding(int32_t i) const {
        return i >= 0 && i < 256 && (BuildingBuilt[size_t(i / 8)] >> (i % 8)) & 1;
    }
};

// A colony, airbase, radar tower, outpost or victory location.
struct SaveSiteInfo {
    int32_t ID = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t ControllingLeadID = 0;
};

struct SaveObjects {
    std::optional<std::vector<SavePlayerInfo>> players;  // by slot
    std::optional<std::vector<SaveUnitInfo>> units;
    std::optional<std::vector<SaveCityInfo>> cities;
    std::optional<std::vector<SaveSiteInfo>> colonies;
    std::optional<std::vector<SaveSiteInfo>> airbases;
    std::optional<std::vector<SaveSiteInfo>> radarTowers;
    std::optional<std::vector<SaveSiteInfo>> outposts;
    std::optional<std::vector<SaveSiteInfo>> victoryLocations;
};

}  // namespace vorn

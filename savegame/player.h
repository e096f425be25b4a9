#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_string.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"

namespace vorn {

class SaveFile;

// One entry of a player's reputation with another slot; 19 Longs, read and written as one block.
struct SAVE_Player_Reputation {
    int32_t Unknown1 = 0;
    int32_t CanceledDeal = 0;
    int32_t Unknown2 = 0;
    int32_t Unknown3 = 0;
    int32_t CaughtSpy = 0;
    int32_t Unknown4 = 0;
    int32_t Tribute = 0;
    int32_t Unknown5 = 0;
    int32_t Unknown6 = 0;
    int32_t Gift = 0;
    int32_t Unknown7 = 0;
    int32_t ICBM = 0;
    int32_t ICBM_Other = 0;
    int32_t Unknown8 = 0;
    int32_t Unknown9 = 0;
    int32_t Unknown10 = 0;
    int32_t Unknown11 = 0;
    int32_t Unknown12 = 0;
    int32_t Unknown13 = 0;

    static constexpr int64_t kBytes = 76;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(CanceledDeal, "CanceledDeal");
        f(Unknown2, "Unknown2");
        f(Unknown3, "Unknown3");
        f(CaughtSpy, "CaughtSpy");
        f(Unknown4, "Unknown4");
        f(Tribute, "Tribute");
        f(Unknown5, "Unknown5");
        f(Unknown6, "Unknown6");
        f(Gift, "Gift");
        f(Unknown7, "Unknown7");
        f(ICBM, "ICBM");
        f(ICBM_Other, "ICBM_Other");
        f(Unknown8, "Unknown8");
        f(Unknown9, "Unknown9");
        f(Unknown10, "Unknown10");
        f(Unknown11, "Unknown11");
        f(Unknown12, "Unknown12");
        f(Unknown13, "Unknown13");
    }
    bool operator==(const SAVE_Player_Reputation&) const = default;
};

struct SAVE_Player_Diplomacy_Entry {
    int32_t EntryType = 0;  // -1 heads a group: the entries after it up to the next head
    int32_t Data1 = 0;      // of a head: the number of entries in its group
    int32_t Data2 = 0;

    template <class IO>
    void io(IO& f) {
        f(EntryType, "EntryType");
        f(Data1, "Data1");
        f(Data2, "Data2");
    }
    bool operator==(const SAVE_Player_Diplomacy_Entry&) const = default;
};

// A deal list: a Long count, then that many entries of three Longs.
class SAVE_Player_Diplomacy {
public:
    static constexpr int32_t kHead = -1;

    std::vector<SAVE_Player_Diplomacy_Entry> Entries;

    int32_t NumberOfEntries() const { return int32_t(Entries.size()); }
    SAVE_Player_Diplomacy_Entry& Entry(int32_t i) { return Entries.at(size_t(i)); }
    const SAVE_Player_Diplomacy_Entry& Entry(int32_t i) const { return Entries.at(size_t(i)); }
    SAVE_Player_Diplomacy_Entry& Add(const SAVE_Player_Diplomacy_Entry& e = {}) {
        Entries.push_back(e);
        return Entries.back();
    }
    // False for an index outside the list.
    bool Remove(int32_t i);
    // Every head's Data1 becomes the number of entries in its group.
    void countGroups();

    template <class IO>
    void io(IO& f) {
        int32_t n = NumberOfEntries();
        f(n, "NumberOfEntries");
        f.records(Entries, n, 12, "DealEntry");
    }
    bool operator==(const SAVE_Player_Diplomacy&) const = default;
};

struct SAVE_Player_TradeNetwork_Entry {
    uint8_t bHasResource = 0;
    uint8_t bImportExport = 0;
    uint8_t bTradeable = 0;

    template <class IO>
    void io(IO& f) {
        f(bHasResource, "bHasResource");
        f(bImportExport, "bImportExport");
        f(bTradeable, "bTradeable");
    }
    bool operator==(const SAVE_Player_TradeNetwork_Entry&) const = default;
};

// One resource as every slot sees it.
struct SAVE_Player_TradeNetwork {
    std::array<SAVE_Player_TradeNetwork_Entry, 32> Entries{};

    static constexpr int64_t kBytes = 96;

    SAVE_Player_TradeNetwork_Entry& Item(int32_t slot) { return Entries.at(size_t(slot)); }
    const SAVE_Player_TradeNetwork_Entry& Item(int32_t slot) const { return Entries.at(size_t(slot)); }

    template <class IO>
    void io(IO& f) {
        f(Entries, "Entries");
    }
    bool operator==(const SAVE_Player_TradeNetwork&) const = default;
};

// CULT: two Longs, then the rest of the section as read.
struct SAVE_Player_Culture {
    static constexpr const char* kTag = "CULT";
    int32_t Unknown1 = 0;
    int32_t Unknown2 = 0;
    SectionExtra Extra;

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
    }
    SectionBytes& Rest() { return Extra.Surplus; }
    const SectionBytes& Rest() const { return Extra.Surplus; }
    bool operator==(const SAVE_Player_Culture&) const = default;
};

// ESPN: its bytes as read.
inline constexpr char kESPNTag[] = "ESPN";
using SAVE_Player_Espionage = OpaqueSection<kESPNTag>;

// The counts of the rules that size a used slot's arrays.
struct PlayerRulesCounts {
    int32_t buildings = 0;       // B
    int32_t prototypes = 0;      // P
    int32_t resources = 0;       // G
    int32_t spaceshipParts = 0;  // of the general rules record
};

// LEAD: one player slot. A slot whose RaceID is -1 is unused and has none of the arrays that the
// rules size (buildings, prototypes, spaceship parts, resources, continents).
class SAVE_Player {
public:
    static constexpr const char* kTag = "LEAD";
    static constexpr int32_t kSlots = 32;

    SaveFile* Parent = nullptr;

    // ---- within the section's length
    int32_t ID = 0;
    int32_t RaceID = -1;
    int32_t Unknown1 = 0;
    int32_t Power = 0;
    int32_t CapitalCity = 0;
    int32_t Difficulty = 0;
    std::array<int32_t, 2> Unknown2{};
    int32_t GoldenAgeEndTurn = 0;
    int32_t PlayerFlags = 0;
    int32_t Gold1 = 0;
    int32_t Gold2 = 0;
    float Score = 0;
    std::array<int32_t, 19> Unknown4{};
    int32_t TurnsAnarchy = 0;
    int32_t Government = 0;
    int32_t Mobilization = 0;
    std::array<int32_t, 19> Unknown5{};
    int32_t Era = 0;
    int32_t Beakers = 0;
    int32_t Researching = 0;
    int32_t TurnsResearched = 0;
    int32_t FutureTechsKnown = 0;
    std::vector<int16_t> UnitsPerStrategyOwned;           // 32 strategies, 18 before Play the World
    std::vector<int16_t> UnitsPerStrategyInConstruction;  // as many
    int32_t NumArmies = 0;
    int32_t NumUnits = 0;
    int32_t Unknown6 = 0;
    int32_t NumCities = 0;
    int32_t NumColonies = 0;
    int32_t NumContinents = 0;  // entries of the per-continent arrays
    int32_t Unknown7 = 0;
    int32_t LuxRate = 0;
    int32_t SciRate = 0;
    int32_t TaxRate = 0;
    std::array<SAVE_Player_Reputation, 32> Reputation{};
    std::array<int32_t, 32> Unknown8{};
    std::array<int32_t, 32> RefuseContact{};
    std::array<int32_t, 32> Unknown9{};
    std::array<int32_t, 32> WarWeariness{};
    std::array<uint8_t, 32> WarStatus{};
    std::array<uint8_t, 32> Embassy{};
    std::array<uint8_t, 32> Spy{};
    std::array<uint8_t, 32> FailedSpyMissionThisTurn{};
    std::array<int32_t, 32> BorderViolation{};
    std::array<int32_t, 32> GoldToLead{};
    std::array<int32_t, 32> Contact{};
    std::array<int32_t, 32> Agreements{};
    std::array<int32_t, 32> Alliances{};
    std::array<int32_t, 32> Embargos{};
    std::array<int32_t, 18> Unknown10{};
    int32_t Color = 0;
    ByteString LeaderName{32};
    ByteString LeaderTitle{24};
    ByteString Name{40};
    ByteString Noun{40};
    ByteString Adjective{40};
    int32_t Gender = 0;
    std::array<int32_t, 6> Unknown11{};
    int32_t VictoryPointTotal = 0;
    int32_t Unknown12 = 0;
    int32_t VictoryPointLocation = 0;
    int32_t VictoryPointCapture = 0;
    std::array<int32_t, 10> Unknown13{};
    ByteString Password{228};
    std::array<int32_t, 8> Unknown14{};
    int32_t FoundedCities = 0;
    SectionExtra Extra;  // the rest of the section (RemainingHeader), as read

    // ---- after the section
    std::array<SAVE_Player_Diplomacy, 32> Deals;
    std::vector<int16_t> BuildingCount;                      // B
    std::vector<int16_t> BuildingsInConstruction;            // B
    std::vector<int16_t> UnknownBuildingData;                // B
    std::vector<int32_t> SmallWonderCity;                    // B
    std::vector<uint8_t> SmallWonderBuilt;                   // B
    std::vector<int16_t> PrototypeCount;                     // P
    std::vector<int16_t> PrototypeInConstruction;            // P
    std::vector<int16_t> UnknownPrototypeData;               // P
    std::vector<int16_t> SpaceShipPartsData;                 // one per spaceship part of the general rules
    std::vector<SAVE_Player_TradeNetwork> TradeNetworkdata;  // G, none when G is 0
    std::vector<uint8_t> ResourcesAvailable;                 // G
    std::vector<int32_t> CONTUnknownData1;                   // NumContinents each
    std::vector<int32_t> CONTUnknownData2;
    std::vector<int32_t> CONTUnknownData3;
    std::vector<int32_t> CONTUnknownData4;  // not in saves of Major 14 and older
    std::vector<int32_t> CitiesPerContinent;
    SAVE_Player_Culture Culture;
    std::array<SAVE_Player_Espionage, 2> Espionage;
    std::vector<int32_t> ScienceQueue;  // its size is ScienceQueueSize
    std::array<SAVE_Player_Diplomacy, 32> UnknownPart1;
    std::array<SAVE_Player_Diplomacy, 32> UnknownPart2;
    std::array<int32_t, 9> UnknownPart3{};

    SectionBytes& RemainingHeader() { return Extra.Surplus; }
    const SectionBytes& RemainingHeader() const { return Extra.Surplus; }
    int32_t Gold() const { return int32_t(uint32_t(Gold1) + uint32_t(Gold2)); }
    int32_t ScienceQueueSize() const { return int32_t(ScienceQueue.size()); }
    bool used() const { return RaceID >= 0; }

    // ---- version conditions
    static int32_t strategyCount(SaveVersion v) { return v >= kSavePTW ? 32 : 18; }
    static bool hasVictoryPoints(SaveVersion v) { return v >= kSavePTW; }
    // The password block and the second list of deal lists: Play the World from minor 6 on.
    static bool hasPasswordBlock(SaveVersion v) { return v >= kSavePasswordBlock; }
    static bool hasContinentData4(SaveVersion v) { return v >= kSaveContinentData4; }
    static bool hasUnknownPart3(SaveVersion v) { return v >= kSaveC3C; }
    // Bytes of the fields within the section at a version; a shorter section is no player's.
    static int64_t headerBytes(SaveVersion v);

    // A new unused slot shaped for the save's version.
    static SAVE_Player unusedSlot(int32_t slot, SaveVersion v);

    // The section and what follows it. Reading: false, having read nothing, when the next section is
    // not LEAD; a LEAD shorter than the fields of its version is a fault (FormatError), as is damaged
    // data, and so is a used slot when `missingRules` says why the rules cannot give its `counts`.
    template <class IO>
    bool io(IO& f, const PlayerRulesCounts& counts = {}, std::string_view missingRules = {});

    // kind 0 Name, 1 Noun, 2 Adjective, 3 LeaderTitle, 4 LeaderName; an empty text of the player is
    // taken from its civilization in the effective rules.
    std::string GetName(int32_t kind) const;
    // False at war with `slot`, or when any of this player's embargoes names `slot`.
    bool canTrade(int32_t slot) const;

    // Recounts units, cities, buildings and prototypes from `objects` (when both units and cities are
    // there), the strategies and armies from the effective prototypes, and the size of every deal
    // group. Only for a used slot.
    void UpdateCounters();
    void UpdateCounters(const SaveObjects& objects);

    // New rules: arrays of a used slot follow a new count of at least 1, keeping their entries.
    void resizeBuildings(int32_t n);
    void resizePrototypes(int32_t n);
    void resizeSpaceshipParts(int32_t n);
    void resizeResources(int32_t n);

    SavePlayerInfo info() const;

    // The fields within the section's length, in file order; RemainingHeader follows them.
    template <class IO>
    void fields(IO& f);
    // What follows the section: the deal lists, the arrays the rules size (a used slot only), culture,
    // espionage, the science queue and the later deal lists. `counts` sizes the arrays a reader reads;
    // other walkers take the arrays as they are.
    template <class IO>
    void body(IO& f, const PlayerRulesCounts& counts = {}, std::string_view missingRules = {});
};

template <class IO>
bool SAVE_Player::io(IO& f, const PlayerRulesCounts& counts, std::string_view missingRules) {
    if constexpr (IO::reading) {
        if (!f.nextTagIs(kTag)) return false;
        const std::span<const uint8_t> at = f.rest();
        const int64_t length = at.size() >= 8 ? int32_t(save_io::load32(at.data() + 4)) : -1;
        const int64_t least = headerBytes(f.version);
        if (length < least || length > int64_t(at.size()) - 8)
            f.fail("LEAD length " + std::to_string(length) + " does not hold the " + std::to_string(least) +
                   " bytes of a player of this version");
    }
    if (!f.section(
            kTag, Extra, [&](auto& g) { fields(g); }, "LEAD"))
        return false;
    body(f, counts, missingRules);
    return true;
}

template <class IO>
void SAVE_Player::fields(IO& f) {
    f(ID, "ID");
    f.ref(RaceID, SectionId::RACE, "RaceID");
    f(Unknown1, "Unknown1");
    f(Power, "Power");
    f(CapitalCity, "CapitalCity");
    f(Difficulty, "Difficulty");
    f(Unknown2, "Unknown2");
    f(GoldenAgeEndTurn, "GoldenAgeEndTurn");
    f(PlayerFlags, "PlayerFlags");
    f(Gold1, "Gold1");
    f(Gold2, "Gold2");
    f(Score, "Score");
    f(Unknown4, "Unknown4");
    f(TurnsAnarchy, "TurnsAnarchy");
    f.ref(Government, SectionId::GOVT, "Government");
    f(Mobilization, "Mobilization");
    f(Unknown5, "Unknown5");
    f.ref(Era, SectionId::ERAS, "Era");
    f(Beakers, "Beakers");
    f.ref(Researching, SectionId::TECH, "Researching");
    f(TurnsResearched, "TurnsResearched");
    f(FutureTechsKnown, "FutureTechsKnown");
    f.list(UnitsPerStrategyOwned, strategyCount(f.version), "UnitsPerStrategyOwned");
    f.list(UnitsPerStrategyInConstruction, strategyCount(f.version), "UnitsPerStrategyInConstruction");
    f(NumArmies, "NumArmies");
    f(NumUnits, "NumUnits");
    f(Unknown6, "Unknown6");
    f(NumCities, "NumCities");
    f(NumColonies, "NumColonies");
    f(NumContinents, "NumContinents");
    f(Unknown7, "Unknown7");
    f(LuxRate, "LuxRate");
    f(SciRate, "SciRate");
    f(TaxRate, "TaxRate");
    f(Reputation, "Reputation");
    f(Unknown8, "Unknown8");
    f(RefuseContact, "RefuseContact");
    f(Unknown9, "Unknown9");
    f(WarWeariness, "WarWeariness");
    f(WarStatus, "WarStatus");
    f(Embassy, "Embassy");
    f(Spy, "Spy");
    f(FailedSpyMissionThisTurn, "FailedSpyMissionThisTurn");
    f(BorderViolation, "BorderViolation");
    f(GoldToLead, "GoldToLead");
    f(Contact, "Contact");
    f(Agreements, "Agreements");
    f(Alliances, "Alliances");
    f(Embargos, "Embargos");
    f(Unknown10, "Unknown10");
    f(Color, "Color");
    f(LeaderName, "LeaderName");
    f(LeaderTitle, "LeaderTitle");
    f(Name, "Name");
    f(Noun, "Noun");
    f(Adjective, "Adjective");
    f(Gender, "Gender");
    f(Unknown11, "Unknown11");
    if (!hasVictoryPoints(f.version)) return;
    f(VictoryPointTotal, "VictoryPointTotal");
    f(Unknown12, "Unknown12");
    f(VictoryPointLocation, "VictoryPointLocation");
    f(VictoryPointCapture, "VictoryPointCapture");
    f(Unknown13, "Unknown13");
    if (!hasPasswordBlock(f.version)) return;
    f(Password, "Password");
    f(Unknown14, "Unknown14");
    f(FoundedCities, "FoundedCities");
}

template <class IO>
void SAVE_Player::body(IO& f, const PlayerRulesCounts& c, std::string_view missingRules) {
    f(Deals, "Deals");
    if (RaceID >= 0) {
        if constexpr (IO::reading)
            if (!missingRules.empty()) f.fail(std::string(missingRules));
        // The arrays the rules size are written as they stand, those of one count alike; the rules give
        // their length to a reader.
        const int32_t buildings = countOf<IO>(BuildingCount, c.buildings);
        const int32_t prototypes = countOf<IO>(PrototypeCount, c.prototypes);
        const int32_t resources = countOf<IO>(ResourcesAvailable, std::max(c.resources, 0));
        f.list(BuildingCount, buildings, "BuildingCount");
        f.list(BuildingsInConstruction, buildings, "BuildingsInConstruction");
        f.list(UnknownBuildingData, buildings, "UnknownBuildingData");
        f.list(SmallWonderCity, buildings, "SmallWonderCity");
        f.list(SmallWonderBuilt, buildings, "SmallWonderBuilt");
        f.list(PrototypeCount, prototypes, "PrototypeCount");
        f.list(PrototypeInConstruction, prototypes, "PrototypeInConstruction");
        f.list(UnknownPrototypeData, prototypes, "UnknownPrototypeData");
        f.list(SpaceShipPartsData, countOf<IO>(SpaceShipPartsData, c.spaceshipParts), "SpaceShipPartsData");
        // Without resources in the rules neither the networks nor the availability are there.
        f.records(TradeNetworkdata, resources, SAVE_Player_TradeNetwork::kBytes, "TradeNetworkdata");
        f.list(ResourcesAvailable, resources, "ResourcesAvailable");
        f.list(CONTUnknownData1, NumContinents, "CONTUnknownData1");
        f.list(CONTUnknownData2, NumContinents, "CONTUnknownData2");
        f.list(CONTUnknownData3, NumContinents, "CONTUnknownData3");
        // Written whatever the version: a record read from an old save has it empty.
        if (!IO::reading || hasContinentData4(f.version))
            f.list(CONTUnknownData4, countOf<IO>(CONTUnknownData4, NumContinents), "CONTUnknownData4");
        f.list(CitiesPerContinent, NumContinents, "CitiesPerContinent");
    }
    // A player's culture and espionage are always there: one missing is damage, not another section.
    const bool culture = f.section(Culture, "Culture");
    if constexpr (IO::reading)
        if (!culture) f.fail("no CULT section where the player has one");
    for (SAVE_Player_Espionage& e : Espionage) {
        const bool espionage = f.section(e, "Espionage");
        if constexpr (IO::reading)
            if (!espionage) f.fail("no ESPN section where the player has one");
    }
    int32_t queue = ScienceQueueSize();
    f(queue, "ScienceQueueSize");
    f.list(ScienceQueue, queue, "ScienceQueue");
    if (hasVictoryPoints(f.version)) f(UnknownPart1, "UnknownPart1");
    if (hasPasswordBlock(f.version)) f(UnknownPart2, "UnknownPart2");
    if (hasUnknownPart3(f.version)) f(UnknownPart3, "UnknownPart3");
}

// The counts of the save's effective rules that size the players' arrays; when the rules cannot give
// them, `missing` says why.
PlayerRulesCounts playerRulesCounts(const SaveFile& save, std::string& missing);

}  // namespace vorn

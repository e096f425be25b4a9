#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/byte_string.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"

namespace vorn {

class SaveFile;

// The counts of the rules that size the game block's arrays after its section.
struct GameRulesCounts {
    int32_t techs = 0;
    int32_t buildings = 0;
};

// The game block: the section GAME (the game as a whole: rules and preferences, the record counts of
// the save, turn, players, the password), then the per-continent, per-technology and per-wonder
// arrays, then the bytes up to the next section.
class SAVE_GAME {
public:
    static constexpr const char* kTag = "GAME";

    SaveFile* Parent = nullptr;

    int32_t Unknown1 = 0;
    int32_t PreferencesMask = 0;
    int32_t RulesMask = 0;
    int32_t Unknown2 = 0;
    int32_t DifficultyLevel = 0;
    int32_t Unknown3 = 0;
    int32_t UnitCount = 0;
    int32_t CityCount = 0;
    int32_t ColonyCount = 0;
    int32_t NukesUsed = 0;
    int32_t GlobalWarmingState = 0;
    int32_t VictoryType = 0;
    int32_t Winner = 0;
    int32_t Unknown4 = 0;
    int32_t TurnID = 0;
    int32_t GameYear = 0;
    int32_t RandomSeed = 0;
    int32_t Unknown5 = 0;
    int32_t HumanPlayers = 0;      // bit n: slot n is human
    int32_t RemainingPlayers = 0;  // bit n: slot n is still in the game
    int32_t RemainingRaces = 0;    // bit n: civilization n is still in the game
    std::array<uint8_t, 208> Unknown6{};
    int32_t ContinentCount = 0;
    int32_t NumPlayers = 0;
    int32_t AirbaseCount = 0;
    int32_t VictoryLocationCount = 0;
    int32_t RadarTowerCount = 0;
    int32_t OutpostCount = 0;
    std::array<uint8_t, 5> Unknown7{};
    ByteString Password{228};  // empty: no password
    std::array<uint8_t, 39> Unknown8{};
    int32_t VictoryPointLimit = 0;
    int32_t TurnLimit = 0;
    int32_t MillisecondsPlayed = 0;
    SectionExtra Extra;  // the rest of the section (Unknown9), kept as read

    std::vector<int32_t> CitiesPerContinent;  // ContinentCount entries
    std::vector<int32_t> KnownTech;           // per technology: bit n, slot n knows it
    std::vector<int32_t> GreatWonderCity;     // per building
    std::vector<uint8_t> GreatWonderBuilt;    // per building
    std::vector<uint8_t> TrailingArea;        // up to the next "PLGI", "DATE" or "CNSL", kept as read

    // The bytes of the section after the fields of its version.
    SectionBytes& Unknown9() { return Extra.Surplus; }
    const SectionBytes& Unknown9() const { return Extra.Surplus; }

    // The password, victory point and turn limits and the time played: not in Play the World saves
    // before minor 6.
    static bool hasPasswordBlock(SaveVersion v) { return v >= kSavePasswordBlock; }

    // The whole block. Reading: false, having read nothing, when the next section is not GAME; the
    // arrays take their sizes from `counts`.
    template <class IO>
    bool io(IO& f, const GameRulesCounts& counts = {}) {
        if (!f.section(
                kTag, Extra, [&](auto& g) { fields(g); }, "GAME"))
            return false;
        f.list(CitiesPerContinent, ContinentCount, "CitiesPerContinent");
        f.list(KnownTech, countOf<IO>(KnownTech, counts.techs), "KnownTech");
        // Both per-building arrays have one entry for each building of the rules.
        const int32_t buildings = countOf<IO>(GreatWonderCity, counts.buildings);
        f.list(GreatWonderCity, buildings, "GreatWonderCity");
        f.list(GreatWonderBuilt, buildings, "GreatWonderBuilt");
        f.area(TrailingArea, {"PLGI", "DATE", "CNSL"}, "TrailingArea");
        return true;
    }

    // The fields of the section.
    template <class IO>
    void fields(IO& f) {
        f(Unknown1, "Unknown1");
        f(PreferencesMask, "PreferencesMask");
        f(RulesMask, "RulesMask");
        f(Unknown2, "Unknown2");
        f(DifficultyLevel, "DifficultyLevel");
        f(Unknown3, "Unknown3");
        f(UnitCount, "UnitCount");
        f(CityCount, "CityCount");
        f(ColonyCount, "ColonyCount");
        f(NukesUsed, "NukesUsed");
        f(GlobalWarmingState, "GlobalWarmingState");
        f(VictoryType, "VictoryType");
        f(Winner, "Winner");
        f(Unknown4, "Unknown4");
        f(TurnID, "TurnID");
        f(GameYear, "GameYear");
        f(RandomSeed, "RandomSeed");
        f(Unknown5, "Unknown5");
        f(HumanPlayers, "HumanPlayers");
        f(RemainingPlayers, "RemainingPlayers");
        f(RemainingRaces, "RemainingRaces");
        f(Unknown6, "Unknown6");
        f(ContinentCount, "ContinentCount");
        f(NumPlayers, "NumPlayers");
        if (f.version < kSavePTW) return;
        f(AirbaseCount, "AirbaseCount");
        f(VictoryLocationCount, "VictoryLocationCount");
        f(RadarTowerCount, "RadarTowerCount");
        f(OutpostCount, "OutpostCount");
        f(Unknown7, "Unknown7");
        if (!hasPasswordBlock(f.version)) return;
        f(Password, "Password");
        f(Unknown8, "Unknown8");
        f(VictoryPointLimit, "VictoryPointLimit");
        f(TurnLimit, "TurnLimit");
        f(MillisecondsPlayed, "MillisecondsPlayed");
    }

    // ContinentCount from the map; CitiesPerContinent recounted from the cities' positions. Without
    // city records the existing counts are kept (resized to the continents, new ones 0).
    void UpdateCounters();
    void UpdateCounters(const std::optional<std::vector<SaveCityInfo>>& cities);

    bool getRuleBit(int32_t n) const { return maskBit(RulesMask, n); }
    void setRuleBit(int32_t n, bool on);
    bool isHuman(int32_t slot) const { return maskBit(HumanPlayers, slot); }
    bool isAI(int32_t slot) const { return !isHuman(slot); }
    bool isPlayerAlive(int32_t slot) const { return maskBit(RemainingPlayers, slot); }
    bool isRaceAlive(int32_t race) const { return maskBit(RemainingRaces, race); }
    int32_t HumansCount() const { return bitCount(HumanPlayers); }
    int32_t AIsCount() const { return NumPlayers - HumansCount(); }
    int32_t AliveHumansCount() const { return bitCount(HumanPlayers & RemainingPlayers); }
    int32_t AliveAIsCount() const { return bitCount(RemainingPlayers & ~HumanPlayers); }
    int32_t AlivePlayersCount() const { return bitCount(RemainingPlayers); }
    int32_t AliveRacesCount() const { return bitCount(RemainingRaces); }

    // New rules: n > 0 technologies (buildings) resize the arrays indexed by them, keeping entries.
    void resizeTechnologies(int32_t n);
    void resizeBuildings(int32_t n);

    // Bit n of a 32-bit mask, n = 0 to 31 (31 is the sign bit); false outside.
    static bool maskBit(int32_t mask, int32_t n) { return n >= 0 && n < 32 && (uint32_t(mask) >> n) & 1u; }
    static int32_t bitCount(int32_t mask);
};

}  // namespace vorn

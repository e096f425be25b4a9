/*
 * Keeps a save's player records in line with the rest of the save. Names, tallies and array sizes
 * are taken from the scenario rules that the parent SaveFile exposes as effective sections, so
 * Parent must be set for the name fallback and the strategy and army counts. A slot whose RaceID
 * is below 0 is empty: the counters and resizers leave it untouched. UpdateCounters recounts deal
 * groups first, then rebuilds the per-player tallies from the units and cities in SaveObjects, and
 * finally derives the strategy and army figures from those tallies.
 */
#include "savegame/player.h"

#include <algorithm>
#include <utility>

#include "savegame/game.h"
#include "savegame/save_file.h"
#include "scenario/prto.h"
#include "scenario/race.h"
#include "scenario/rule.h"

namespace vorn {

// An index outside the entries returns false and leaves the list unchanged.
bool SAVE_Player_Diplomacy::Remove(int32_t i) {
    if (i < 0 || size_t(i) >= Entries.size()) return false;
    Entries.erase(Entries.begin() + i);
    return true;
}

// Each head's Data1 becomes the number of non-head entries after it, up to the next head. For
// example, head, x, x, head, x gives 2 and then 1. Entries before the first head are counted, but
// the count is reset at that head and kept nowhere.
void SAVE_Player_Diplomacy::countGroups() {
    // The game's own files give the last group its count as well, so every head gets one.
    SAVE_Player_Diplomacy_Entry* head = nullptr;
    int32_t count = 0;
    for (SAVE_Player_Diplomacy_Entry& e : Entries) {
        if (e.EntryType == kHead) {
            if (head) head->Data1 = count;
            head = &e;
            count = 0;
        } else {
            ++count;
        }
    }
    if (head) head->Data1 = count;
}

// The header size for version v, found by walking an unused slot's fields through a SaveSizer.
int64_t SAVE_Player::headerBytes(SaveVersion v) {
    SaveSizer sizer(v);
    unusedSlot(0, v).fields(sizer);
    return sizer.size;
}

// RaceID -1 marks the slot as empty. The two strategy vectors get strategyCount(v) zeros and the
// culture rest gets 8 zero bytes, so the slot's fields have the size that version expects.
SAVE_Player SAVE_Player::unusedSlot(int32_t slot, SaveVersion v) {
    SAVE_Player p;
    p.ID = slot;
    p.RaceID = -1;
    p.UnitsPerStrategyOwned.assign(size_t(strategyCount(v)), 0);
    p.UnitsPerStrategyInConstruction.assign(size_t(strategyCount(v)), 0);
    p.Culture.Rest().assign(8, 0);
    return p;
}

// If any of the four rule sections is absent, `missing` gets that section's reason and the counts
// keep their defaults. Without a RULE record, only the space ship part count keeps its default.
PlayerRulesCounts playerRulesCounts(const SaveFile& save, std::string& missing) {
    PlayerRulesCounts c;
    missing.clear();
    for (SectionId id : {SectionId::BLDG, SectionId::PRTO, SectionId::GOOD, SectionId::RULE})
        if (!save.effectiveSection(id)) {
            missing = save.missingRulesReason(id);
            return c;
        }
    c.buildings = save.effectiveCount(SectionId::BLDG);
    c.prototypes = save.effectiveCount(SectionId::PRTO);
    c.resources = save.effectiveCount(SectionId::GOOD);
    if (const auto* rules = save.effective<BIC_Rules>(SectionId::RULE); rules && rules->Count() > 0)
        c.spaceshipParts = rules->Item(0).numSpaceShipParts;
    return c;
}

// Kinds 0 to 4 select name, noun, adjective, leader title and leader name; any other kind gives
// empty text.
std::string SAVE_Player::GetName(int32_t kind) const {
    const ByteString* own = nullptr;
    switch (kind) {
        case 0:
            own = &Name;
            break;
        case 1:
            own = &Noun;
            break;
        case 2:
            own = &Adjective;
            break;
        case 3:
            own = &LeaderTitle;
            break;
        case 4:
            own = &LeaderName;
            break;
        default:
            return {};
    }
    std::string text = own->StringValue();
    // Empty stored text falls back to the race's text for RaceID, with kind 4 reading the race's
    // Ruler.
    if (!text.empty() || !Parent) return text;
    const auto* races = Parent->effective<BIC_Race>(SectionId::RACE);
    if (!races || RaceID < 0 || RaceID >= races->Count()) return text;
    const BIC_RaceStructure& r = races->Item(RaceID);
    switch (kind) {
        case 0:
            return r.Name.StringValue();
        case 1:
            return r.Noun.StringValue();
        case 2:
            return r.Adjective.StringValue();
        case 3:
            return r.LeaderTitle.StringValue();
        default:
            return r.Ruler.StringValue();
    }
}

// Trade is refused for a slot outside kSlots, a slot with a nonzero WarStatus, or a slot whose bit
// is set in any embargo mask.
bool SAVE_Player::canTrade(int32_t slot) const {
    if (slot < 0 || slot >= kSlots) return false;
    if (WarStatus[size_t(slot)] != 0) return false;
    for (int32_t e : Embargos)
        if (SAVE_GAME::maskBit(e, slot)) return false;
    return true;
}

void SAVE_Player::UpdateCounters() {
    UpdateCounters(Parent->objects());
}

void SAVE_Player::UpdateCounters(const SaveObjects& objects) {
    if (RaceID < 0) return;
    for (SAVE_Player_Diplomacy& d : Deals) d.countGroups();
    // Units and cities kept as bytes cannot be counted: the counters stay as the game wrote them.
    if (!objects.units || !objects.cities) return;

    // Indexes outside a vector are skipped, so a unit or city naming an entry beyond the rules'
    // counts is not tallied.
    auto bump = [](std::vector<int16_t>& v, int32_t i) {
        if (i >= 0 && size_t(i) < v.size()) ++v[size_t(i)];
    };
    // Every tally is zeroed before the recount, so calling this twice gives the same result.
    for (auto* v : {&PrototypeCount, &PrototypeInConstruction, &BuildingCount, &BuildingsInConstruction,
                    &UnitsPerStrategyOwned, &UnitsPerStrategyInConstruction})
        std::fill(v->begin(), v->end(), int16_t(0));
    NumUnits = NumArmies = NumCities = 0;

    for (const SaveUnitInfo& u : *objects.units) {
        if (u.OwnerID != ID) continue;
        ++NumUnits;
        bump(PrototypeCount, u.PrototypeID);
    }
    for (const SaveCityInfo& c : *objects.cities) {
        if (c.Owner != ID) continue;
        ++NumCities;
        // BuildType 1 counts toward buildings in construction and BuildType 2 toward prototypes in
        // construction.
        if (c.BuildType == 1 && c.BuildID >= 0) bump(BuildingsInConstruction, c.BuildID);
        if (c.BuildType == 2) bump(PrototypeInConstruction, c.BuildID);
        // At most 256 buildings are checked per city.
        const int32_t buildings = int32_t(std::min<size_t>(BuildingCount.size(), 256));
        for (int32_t b = 0; b < buildings; ++b)
            if (c.hasBuilding(b)) ++BuildingCount[size_t(b)];
    }

    const auto* prototypes = Parent ? Parent->effective<BIC_Prototype>(SectionId::PRTO) : nullptr;
    if (!prototypes) return;
    // Each prototype's owned and in-construction counts are added to every strategy whose bit is
    // set in its AIstrat. For example, 2 owned units of a prototype with bits 0 and 3 add 2 to
    // strategies 0 and 3.
    const int32_t n = std::min<int32_t>(prototypes->Count(), int32_t(PrototypeCount.size()));
    for (int32_t p = 0; p < n; ++p) {
        const BIC_PrototypeStructure& proto = prototypes->Item(p);
        const int16_t owned = PrototypeCount[size_t(p)];
        const int16_t building =
            size_t(p) < PrototypeInConstruction.size() ? PrototypeInConstruction[size_t(p)] : int16_t(0);
        for (size_t st = 0; st < UnitsPerStrategyOwned.size(); ++st) {
            if (!SAVE_GAME::maskBit(proto.AIstrat, int32_t(st))) continue;
            UnitsPerStrategyOwned[st] = int16_t(UnitsPerStrategyOwned[st] + owned);
            if (st < UnitsPerStrategyInConstruction.size())
                UnitsPerStrategyInConstruction[st] = int16_t(UnitsPerStrategyInConstruction[st] + building);
        }
        // Owned units of a prototype with ability bit 18 count as armies.
        if (SAVE_GAME::maskBit(proto.abilities, 18)) NumArmies += owned;
    }
}

// Empty slots and n below 1 are ignored; any new entries are zero.
void SAVE_Player::resizeBuildings(int32_t n) {
    if (RaceID < 0 || n < 1) return;
    for (auto* v : {&BuildingCount, &BuildingsInConstruction, &UnknownBuildingData}) v->resize(size_t(n), 0);
    SmallWonderCity.resize(size_t(n), 0);
    SmallWonderBuilt.resize(size_t(n), 0);
}

void SAVE_Player::resizePrototypes(int32_t n) {
    if (RaceID < 0 || n < 1) return;
    for (auto* v : {&PrototypeCount, &PrototypeInConstruction, &UnknownPrototypeData})
        v->resize(size_t(n), 0);
}

// Unlike buildings and prototypes, 0 is accepted here and clears the list.
void SAVE_Player::resizeSpaceshipParts(int32_t n) {
    if (RaceID < 0 || n < 0) return;
    SpaceShipPartsData.resize(size_t(n), 0);
}

void SAVE_Player::resizeResources(int32_t n) {
    if (RaceID < 0 || n < 0) return;
    TradeNetworkdata.resize(size_t(n));
    ResourcesAvailable.resize(size_t(n), 0);
}

// This snapshot is what the map export reads for leaders and capitals.
SavePlayerInfo SAVE_Player::info() const {
    SavePlayerInfo i;
    i.LeaderName = LeaderName;
    i.RaceID = RaceID;
    i.Color = Color;
    i.Difficulty = Difficulty;
    i.Government = Government;
    i.Era = Era;
    i.Gold = Gold();
    i.CapitalCity = CapitalCity;
    return i;
}

}  // namespace vorn

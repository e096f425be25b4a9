#pragma once

#include <functional>
#include <string_view>

#include "scenario/bic_section.h"

namespace vorn {

// PRTO: unit prototypes. The primary entry of each unit comes first; entries for further AI
// strategies of a unit follow all primary entries and name their primary through SameAs.
struct BIC_PrototypeStructure : BicRecord {
    static constexpr const char* kTag = "PRTO";
    static constexpr const char* kDisplayName = "Unit Prototypes";

    int32_t ZOC = 0;
    ByteString Name{32};
    ByteString ID{32};
    int32_t BombardStrenght = 0;
    int32_t BombardRange = 0;
    int32_t Capacity = 0;
    int32_t Cost = 0;
    int32_t Defense = 0;
    int32_t icon = 0;
    int32_t attack = 0;
    int32_t OperationRange = 0;
    int32_t popcost = 0;
    int32_t ROF = 0;
    int32_t moves = 0;
    int32_t prerequire = 0;
    int32_t upgradeto = 0;
    std::array<int32_t, 3> Resource{};
    int32_t abilities = 0;
    int32_t AIstrat = 0;
    int32_t Availability = 0;  // bit n: civilization n may build it
    int32_t Actions = 0;
    int32_t AirMissions = 0;
    int32_t Class = 0;
    // Files before 3.0 have no strategy entries: every unit read from them is a primary one.
    int32_t SameAs = -1;  // the primary entry, -1 for a primary entry
    int32_t HPBonus = 0;
    int32_t PTWStandardOrders = 0;
    int32_t PTWSpecialActions = 0;
    int32_t PTWWorkerActions = 0;
    int32_t PTWAirMissions = 0;
    int16_t PTWActionsMix = 0;
    int16_t PRTOUnknown1 = 0;
    int32_t BombardEffects = 0;
    std::array<uint8_t, 14> FreeTerrain{};  // one byte per terrain; Play the World stores 12
    int32_t ReqSupport = 0;
    int32_t ShieldCostType = 0;
    int32_t TelepadRange = 0;
    int32_t PRTOUnknown2 = 0;
    int32_t numPRTOTelepads = 0;
    std::vector<int32_t> PRTOTelepads;
    int32_t EnslaveResults = 0;
    int32_t PRTOUnknown3 = 0;
    int32_t numStealthTargets = 0;
    std::vector<int32_t> StealthTargets;
    int32_t PRTOUnknown4 = 0;
    int32_t numBLDGTelepads = 0;
    std::vector<int32_t> BLDGTelepads;
    uint8_t bCreateCraters = 0;
    float workerStrength = 0;
    int32_t PRTOUnknown5 = 0;
    int32_t AirDefense = 0;

    template <class IO>
    void io(IO& f) {
        f(ZOC, "ZOC");
        f(Name, "Name");
        f(ID, "ID");
        f(BombardStrenght, "BombardStrenght");
        f(BombardRange, "BombardRange");
        f(Capacity, "Capacity");
        f(Cost, "Cost");
        f(Defense, "Defense");
        f(icon, "icon");
        f(attack, "attack");
        f(OperationRange, "OperationRange");
        f(popcost, "popcost");
        f(ROF, "ROF");
        f(moves, "moves");
        f.ref(prerequire, SectionId::TECH, "prerequire");
        f.ref(upgradeto, SectionId::PRTO, "upgradeto");
        f.ref(Resource, SectionId::GOOD, "Resource");
        f(abilities, "abilities");
        f(AIstrat, "AIstrat");
        f.maskBy(Availability, SectionId::RACE, "Availability");
        f(Actions, "Actions");
        f(AirMissions, "AirMissions");
        f(Class, "Class");
        if (f.version >= kV3_00) {
            // A strategy entry goes with its unit.
            f.ref(SameAs, SectionId::PRTO, "SameAs", Ref::PartOf);
            if (f.version >= kV3_07) f(HPBonus, "HPBonus");
        }
        if (f.version < kV11_10) {
            if constexpr (IO::reading) deriveActionsBeforePTW();
            return;
        }
        f(PTWStandardOrders, "PTWStandardOrders");
        f(PTWSpecialActions, "PTWSpecialActions");
        f(PTWWorkerActions, "PTWWorkerActions");
        f(PTWAirMissions, "PTWAirMissions");
        f(PTWActionsMix, "PTWActionsMix");
        f(PRTOUnknown1, "PRTOUnknown1");
        f(BombardEffects, "BombardEffects");
        f.indexedBy(FreeTerrain, f.version >= kV12_00 ? 14 : 12, SectionId::TERR, "FreeTerrain");
        if (f.version < kV11_18) return;
        f(ReqSupport, "ReqSupport");
        if (f.version < kV12_00) return;
        f(ShieldCostType, "ShieldCostType");
        f(TelepadRange, "TelepadRange");
        f(PRTOUnknown2, "PRTOUnknown2");
        f(numPRTOTelepads, "numPRTOTelepads");
        f.refList(PRTOTelepads, numPRTOTelepads, SectionId::PRTO, "PRTOTelepads");
        f.ref(EnslaveResults, SectionId::PRTO, "EnslaveResults");
        f(PRTOUnknown3, "PRTOUnknown3");
        f(numStealthTargets, "numStealthTargets");
        f.refList(StealthTargets, numStealthTargets, SectionId::PRTO, "StealthTargets");
        f(PRTOUnknown4, "PRTOUnknown4");
        f(numBLDGTelepads, "numBLDGTelepads");
        f.refList(BLDGTelepads, numBLDGTelepads, SectionId::BLDG, "BLDGTelepads");
        f(bCreateCraters, "bCreateCraters");
        f(workerStrength, "workerStrength");
        f(PRTOUnknown5, "PRTOUnknown5");
        f(AirDefense, "AirDefense");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in PRTO section: (" + Name.StringValue() + ")", left);
    }

    // Recomputes PTWActionsMix, the combined Play the World flags, from the four PTW flag words.
    void UpdatePTWmix();

private:
    // Files before Play the World keep these flags in Actions and AirMissions.
    void deriveActionsBeforePTW();
};

class BIC_Prototype : public BicCollection<BIC_PrototypeStructure> {
public:
    using BicCollection::Copy;

    // Index of the first strategy entry (SameAs not -1), -1 when there is none.
    int32_t FirstStrategyIndex() const { return strategyStart_; }

    // Adds a record and returns the index it ends at. A primary entry goes before the strategy
    // entries; `position` (not -1) then places the new record there, kept within the primary or the
    // strategy entries as the record is one or the other. References follow as for any insert.
    int32_t Add(BIC_PrototypeStructure record, int32_t position = -1);
    // Makes N copies of prototype `source` with copies of its strategy entries: the copies go after
    // the last primary entry, the strategy copies after the last strategy entry, linked to their new
    // primaries. An empty name keeps the source's. Indices of the strategy entries that move follow.
    Edit Copy(int32_t source, int32_t N, std::string_view name);

    // Inserts keep primary entries before strategy entries (`at` is moved within its kind); a copy of
    // a unit brings copies of its strategy entries; a primary never swaps with a strategy entry.
    Edit insertRecord(int32_t at, const AnyRecord& record) override;
    Edit copyRecord(int32_t source, int32_t at = -1) override;
    Edit swapRecords(int32_t i, int32_t j) override;

    bool deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) override;
    void clear() override;

protected:
    void afterRecordRead(BIC_PrototypeStructure& record) override;
    void onRecordsChanged() override { findStrategyStart(); }

private:
    // Where a primary (strategy) entry asked for at `position` (-1: where it goes by default) stands.
    int32_t placeFor(bool primary, int32_t position) const;
    void findStrategyStart();

    int32_t strategyStart_ = -1;
};

}  // namespace vorn

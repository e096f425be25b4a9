/*
 * Declares the GOVT record, its per-government bribery table, and the collection that holds the
 * records. io lists the fields in file order, and one generic IO object both reads and writes
 * through it. f.ref ties a field to another section's index, and f.indexedBy ties a table to GOVT
 * indices. Fields are gated on f.version, so a file older than kV12_00 has no xenophobic or
 * forceResettle field.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// How a government stands towards one government (by GOVT index) in bribery and propaganda.
struct GovtRelation {
    // Three 32-bit fields, or 12 bytes, which is the entry size io passes for Relations.
    int32_t CanBribe = 0;
    int32_t BribertyModifier = 0;
    int32_t ResistanceModifier = 0;

    template <class IO>
    void io(IO& f) {
        f(CanBribe, "CanBribe");
        f(BribertyModifier, "BribertyModifier");
        f(ResistanceModifier, "ResistanceModifier");
    }
    // Compares all three fields.
    bool operator==(const GovtRelation&) const = default;
};

// GOVT: governments.
struct BIC_GovernmentStructure : BicRecord {
    static constexpr const char* kTag = "GOVT";
    static constexpr const char* kDisplayName = "Governments";

    int32_t Default = 0;
    int32_t Transition = 0;
    int32_t RequiresMaintenance = 0;
    int32_t GOVTUnknown1 = 0;
    int32_t StandardTilePenalty = 0;
    int32_t StandardTradeBonus = 0;
    // ByteString fields have fixed widths in the file: 64 for the name, 32 for the ID and titles.
    ByteString Name{64};
    ByteString ID{32};
    // The file stores the four titles as pairs, male first.
    std::array<ByteString, 4> MaleTitle = fixedStrings<4>(32);
    std::array<ByteString, 4> FemaleTitle = fixedStrings<4>(32);
    int32_t Corruption = 0;
    int32_t ImmuneTo = 0;  // the espionage mission it cannot suffer
    int32_t DiplomatLevel = 0;
    int32_t SpyLevel = 0;
    int32_t NumRelations = 0;  // one entry per government of the file
    std::vector<GovtRelation> Relations;
    int32_t hurrying = 0;
    int32_t assimilationChance = 0;
    int32_t draftLimit = 0;
    int32_t militaryPoliceLimit = 0;
    int32_t TitlesUsed = 0;
    int32_t prerequisite = 0;
    int32_t scienceratecap = 0;
    int32_t workerrate = 0;
    int32_t GOVTUnknown2 = 0;
    int32_t GOVTUnknown3 = 0;
    int32_t freeUnits = 0;
    int32_t allUnitsFree = 0;
    int32_t freeUnitsPerTown = 0;
    int32_t freeUnitsPerCity = 0;
    int32_t freeUnitsPerMetropolis = 0;
    int32_t UnitSupportCost = 0;
    int32_t WarWeariness = 0;
    int32_t xenophobic = 0;
    int32_t forceResettle = 0;

    // These accessors throw std::out_of_range for an index past Relations.
    int32_t CanBribe(int i) const { return Relations.at(size_t(i)).CanBribe; }
    int32_t BribertyModifier(int i) const { return Relations.at(size_t(i)).BribertyModifier; }
    int32_t ResistanceModifier(int i) const { return Relations.at(size_t(i)).ResistanceModifier; }

    template <class IO>
    void io(IO& f) {
        f(Default, "Default");
        f(Transition, "Transition");
        f(RequiresMaintenance, "RequiresMaintenance");
        f(GOVTUnknown1, "GOVTUnknown1");
        f(StandardTilePenalty, "StandardTilePenalty");
        f(StandardTradeBonus, "StandardTradeBonus");
        f(Name, "Name");
        f(ID, "ID");
        // The two arrays stay separate in memory, and only their order in the file is interleaved.
        for (size_t i = 0; i < 4; ++i) {
            f(MaleTitle[i], "MaleTitle");
            f(FemaleTitle[i], "FemaleTitle");
        }
        f(Corruption, "Corruption");
        // The value is an index into the ESPN section.
        f.ref(ImmuneTo, SectionId::ESPN, "ImmuneTo");
        f(DiplomatLevel, "DiplomatLevel");
        f(SpyLevel, "SpyLevel");
        f(NumRelations, "NumRelations");
        // The count read just before sizes the table, and entry i stands for government i of GOVT.
        f.indexedBy(Relations, NumRelations, 12, SectionId::GOVT, "Relations");
        f(hurrying, "hurrying");
        f(assimilationChance, "assimilationChance");
        f(draftLimit, "draftLimit");
        f(militaryPoliceLimit, "militaryPoliceLimit");
        f(TitlesUsed, "TitlesUsed");
        f.ref(prerequisite, SectionId::TECH, "prerequisite");
        f(scienceratecap, "scienceratecap");
        f(workerrate, "workerrate");
        f(GOVTUnknown2, "GOVTUnknown2");
        f(GOVTUnknown3, "GOVTUnknown3");
        f(freeUnits, "freeUnits");
        f(allUnitsFree, "allUnitsFree");
        f(freeUnitsPerTown, "freeUnitsPerTown");
        f(freeUnitsPerCity, "freeUnitsPerCity");
        f(freeUnitsPerMetropolis, "freeUnitsPerMetropolis");
        f(UnitSupportCost, "UnitSupportCost");
        f(WarWeariness, "WarWeariness");
        // Older files have neither field, so a record read from them keeps these at their initial
        // 0.
        if (f.version >= kV12_00) {
            f(xenophobic, "xenophobic");
            f(forceResettle, "forceResettle");
        }
    }
    // Extra bytes left in the record are reported under the GOVT tag.
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

// Behaves exactly as the base collection.
class BIC_Government : public BicCollection<BIC_GovernmentStructure> {};

}  // namespace vorn

/*
 * Defines the BLDG record: io() lists every field in file order for each reader, writer and
 * reference walker, and tags the fields that hold indexes into other sections so edits renumber
 * them. Fields after wonder_effects exist only from kV2_10 (ArmiesRequired) and kV12_00 (the last
 * four) on. BIC_Building is the collection of these records.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// BLDG: buildings and wonders.
struct BIC_BuildingStructure : BicRecord {
    static constexpr const char* kTag = "BLDG";
    static constexpr const char* kDisplayName = "Buildings";

    // Byte strings of fixed size: 64, 32 and 32 bytes in the record.
    ByteString Description{64};
    ByteString Name{32};
    ByteString ID{32};
    int32_t BLDGDoubleHappiness = 0;
    int32_t BLDGAllFree = 0;
    int32_t BLDGContinentFree = 0;
    int32_t reqBuilding = 0;
    int32_t Cost = 0;
    int32_t Culture = 0;
    int32_t bombardment_defense = 0;
    int32_t naval_bombardment_defense = 0;
    int32_t defense_bonus = 0;
    int32_t naval_defense_bonus = 0;
    int32_t Maintenance = 0;
    int32_t HappyAll = 0;
    int32_t Happy = 0;
    int32_t UnhappyAll = 0;
    int32_t Unhappy = 0;
    int32_t buildings_required = 0;
    int32_t AirPower = 0;
    int32_t NavalPower = 0;
    int32_t Pollution = 0;
    int32_t Production = 0;
    int32_t reqGovernment = 0;
    int32_t spaceshippart = 0;
    int32_t reqtech = 0;
    int32_t obsoluteby = 0;
    std::array<int32_t, 2> Resource{};  // the two required resources
    int32_t improvement_effects = 0;
    int32_t Characteristics = 0;
    int32_t smallwonder_effects = 0;
    int32_t wonder_effects = 0;
    int32_t ArmiesRequired = 0;
    int32_t Flavors = 0;
    int32_t BLDGUnknown2 = 0;
    int32_t ProducePRTOID = 0;
    int32_t ProduceFrequency = 0;

    // The same io() serves sizing, packed and cut reading, writing and reference walking. The
    // order of the calls is the byte order in the file, so moving a line changes the format.
    template <class IO>
    void io(IO& f) {
        f(Description, "Description");
        f(Name, "Name");
        f(ID, "ID");
        // ref marks a field that stores a record index in the named section. Edits and the
        // reference check find indexes only through these tags, so a new index field read with
        // plain f() would not follow inserts and removals.
        f.ref(BLDGDoubleHappiness, SectionId::BLDG, "BLDGDoubleHappiness");
        f.ref(BLDGAllFree, SectionId::BLDG, "BLDGAllFree");
        f.ref(BLDGContinentFree, SectionId::BLDG, "BLDGContinentFree");
        f.ref(reqBuilding, SectionId::BLDG, "reqBuilding");
        f(Cost, "Cost");
        f(Culture, "Culture");
        f(bombardment_defense, "bombardment_defense");
        f(naval_bombardment_defense, "naval_bombardment_defense");
        f(defense_bonus, "defense_bonus");
        f(naval_defense_bonus, "naval_defense_bonus");
        f(Maintenance, "Maintenance");
        f(HappyAll, "HappyAll");
        f(Happy, "Happy");
        f(UnhappyAll, "UnhappyAll");
        f(Unhappy, "Unhappy");
        f(buildings_required, "buildings_required");
        f(AirPower, "AirPower");
        f(NavalPower, "NavalPower");
        f(Pollution, "Pollution");
        f(Production, "Production");
        f.ref(reqGovernment, SectionId::GOVT, "reqGovernment");
        f(spaceshippart, "spaceshippart");
        f.ref(reqtech, SectionId::TECH, "reqtech");
        f.ref(obsoluteby, SectionId::TECH, "obsoluteby");
        // Both entries of Resource are GOOD indexes and are renumbered together.
        f.ref(Resource, SectionId::GOOD, "Resource");
        f(improvement_effects, "improvement_effects");
        f(Characteristics, "Characteristics");
        f(smallwonder_effects, "smallwonder_effects");
        f(wonder_effects, "wonder_effects");
        // A kV2_10 record ends after ArmiesRequired. Fields that are not read keep their default
        // of 0, and the writer leaves them out again at that version.
        if (f.version >= kV2_10) {
            f(ArmiesRequired, "ArmiesRequired");
            if (f.version >= kV12_00) {
                f(Flavors, "Flavors");
                f(BLDGUnknown2, "BLDGUnknown2");
                f.ref(ProducePRTOID, SectionId::PRTO, "ProducePRTOID");
                f(ProduceFrequency, "ProduceFrequency");
            }
        }
    }
    // readRecord calls this only for bytes left over after every field fit; the byte count is
    // appended to the text.
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in  BLDG section: ", left); }
};

// The collection of BLDG records, found by key through their ID field.
class BIC_Building : public BicCollection<BIC_BuildingStructure> {};

}  // namespace vorn

/*
 * Describes the WCHR record and its collection. For each of climate, barbarian activity, landform,
 * ocean, temperature and age, it holds the selected value followed by the actual one, then a world
 * size. io walks them in that pairwise order with no version test, so every version walks the same
 * thirteen fields.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// WCHR: the world characteristics chosen for a map and those the generator actually used.
struct BIC_WorldCharacteristicsStructure : BicRecord {
    static constexpr const char* kTag = "WCHR";
    static constexpr const char* kDisplayName = "World Characteristics";

    int32_t lClimateSelected = 0;
    int32_t lClimateActual = 0;
    int32_t lBarbarianActivitySelected = 0;
    int32_t lBarbarianActivityActual = 0;
    int32_t lLandformSelected = 0;
    int32_t lLandformActual = 0;
    int32_t lOceanSelected = 0;
    int32_t lOceanActual = 0;
    int32_t lTemperatureSelected = 0;
    int32_t lTemperatureActual = 0;
    int32_t lAgeSelected = 0;
    int32_t lAgeActual = 0;
    int32_t lWorldSize = 0;

    template <class IO>
    void io(IO& f) {
        f(lClimateSelected, "lClimateSelected");
        f(lClimateActual, "lClimateActual");
        f(lBarbarianActivitySelected, "lBarbarianActivitySelected");
        f(lBarbarianActivityActual, "lBarbarianActivityActual");
        f(lLandformSelected, "lLandformSelected");
        f(lLandformActual, "lLandformActual");
        f(lOceanSelected, "lOceanSelected");
        f(lOceanActual, "lOceanActual");
        f(lTemperatureSelected, "lTemperatureSelected");
        f(lTemperatureActual, "lTemperatureActual");
        f(lAgeSelected, "lAgeSelected");
        f(lAgeActual, "lAgeActual");
        // Only lWorldSize is a reference: it is checked against WSIZ and marked Required, unlike
        // the twelve plain setting fields before it.
        f.ref(lWorldSize, SectionId::WSIZ, "lWorldSize", Ref::Required);
    }
    void reportSurplus(Diagnostics& d, int64_t left) const {
        reportSurplusLog(d, "UNKNOWN LENGTH in WCHR section: ", left);
    }
};

class BIC_WorldCharacteristics : public BicCollection<BIC_WorldCharacteristicsStructure> {};

}  // namespace vorn

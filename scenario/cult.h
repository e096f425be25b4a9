/*
 * A culture level record of CULT and the collection that holds such records. For old files the
 * collection also reads and writes two extra header Longs through the header hooks of the base
 * collection.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// CULT: culture levels.
struct BIC_CultureStructure : BicRecord {
    static constexpr const char* kTag = "CULT";
    static constexpr const char* kDisplayName = "Culture Levels";

    ByteString Name{64};
    int32_t propagandaChance = 0;
    int32_t ratioPercentage = 0;
    int32_t ratioDenominator = 0;
    int32_t ratioNumerator = 0;
    int32_t initialResistanceChance = 0;
    int32_t continuedResistanceChance = 0;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(propagandaChance, "propagandaChance");
        f(ratioPercentage, "ratioPercentage");
        f(ratioDenominator, "ratioDenominator");
        f(ratioNumerator, "ratioNumerator");
        f(initialResistanceChance, "initialResistanceChance");
        f(continuedResistanceChance, "continuedResistanceChance");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in CULT section: ", left); }
};

class BIC_Culture : public BicCollection<BIC_CultureStructure> {
public:
    // Files before 4.0 carry two unnamed Longs between the tag and the count.
    std::array<int32_t, 2> headerLongs{};

protected:
    // Only versions below kV4_00 touch the stream here; for newer files headerLongs stays at zero.
    void readHeaderExtra(StreamBuffer& s, ScenarioVersion v) override {
        if (v < kV4_00) {
            headerLongs[0] = s.getLong();
            headerLongs[1] = s.getLong();
        }
    }
    // Mirrors readHeaderExtra, so an old file read and written at its own version keeps both
    // Longs; the two version conditions must stay equal or the count would be taken from the wrong
    // bytes.
    void writeHeaderExtra(StreamBuffer& s, ScenarioVersion v) const override {
        if (v < kV4_00) {
            s.putLong(headerLongs[0]);
            s.putLong(headerLongs[1]);
        }
    }
};

}  // namespace vorn

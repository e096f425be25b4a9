/*
 * An era record of ERAS and its collection, with io visiting the fields in file order.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// ERAS: the eras of history, with the names of their scientific advisors.
struct BIC_ErasStructure : BicRecord {
    static constexpr const char* kTag = "ERAS";
    static constexpr const char* kDisplayName = "Eras";

    ByteString Name{64};
    ByteString ID{32};
    // Five fixed 32-byte strings, visited as one array field.
    std::array<ByteString, 5> Researcher = fixedStrings<5>(32);
    int32_t ResearchersUsed = 0;
    int32_t ERASUnknown1 = 0;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(ID, "ID");
        f(Researcher, "Researcher");
        f(ResearchersUsed, "ResearchersUsed");
        // Only files from kV12_00 carry this Long; older ones keep it at 0.
        if (f.version >= kV12_00) f(ERASUnknown1, "ERASUnknown1");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in ERAS section: ", left); }
};

class BIC_Eras : public BicCollection<BIC_ErasStructure> {};

}  // namespace vorn

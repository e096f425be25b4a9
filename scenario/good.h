#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// GOOD: resources (bonus, luxury and strategic).
struct BIC_GoodStructure : BicRecord {
    static constexpr const char* kTag = "GOOD";
    static constexpr const char* kDisplayName = "Resources";

    ByteString Name{24};
    ByteString ID{32};
    int32_t ResourceType = 0;
    int32_t ratio = 0;
    int32_t disappearanceProbability = 0;
    int32_t icon = 0;
    int32_t prerequisite = 0;
    int32_t foodBonus = 0;
    int32_t shieldBonus = 0;
    int32_t CommenceBonus = 0;

    template <class IO>
    void io(IO& f) {
        f(Name, "Name");
        f(ID, "ID");
        f(ResourceType, "ResourceType");
        f(ratio, "ratio");
        f(disappearanceProbability, "disappearanceProbability");
        f(icon, "icon");
        f.ref(prerequisite, SectionId::TECH, "prerequisite");
        f(foodBonus, "foodBonus");
        f(shieldBonus, "shieldBonus");
        f(CommenceBonus, "CommenceBonus");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusMessage(d, kTag, left); }
};

class BIC_Good : public BicCollection<BIC_GoodStructure> {
public:
    // Appends a resource; every terrain's resource bit list (and the map's resource counts) grows
    // to one entry per resource.
    void Add(BIC_GoodStructure record) { Insert(Count(), std::move(record)); }
};

}  // namespace vorn

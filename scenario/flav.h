#pragma once

#include <stdexcept>

#include "scenario/bic_section.h"

namespace vorn {

// One AI flavor: a name and its relation to every flavor of the group. Conquests only: in older
// files a flavor takes no bytes.
struct BIC_FlavorStructure {
    int32_t FlavorUnknown1 = 0;
    ByteString Name{256};
    int32_t FlavorCount = 0;
    std::vector<int32_t> Relations;  // FlavorCount entries

    template <class IO>
    void io(IO& f) {
        f(FlavorUnknown1, "FlavorUnknown1");
        f(Name, "Name");
        f(FlavorCount, "FlavorCount");
        f.list(Relations, FlavorCount, "Relations");
    }
    bool operator==(const BIC_FlavorStructure&) const = default;
};

// FLAV: a group of flavors. Unlike every other section, its entries carry no length prefix.
struct BIC_FLAVStructure : BicRecord {
    static constexpr const char* kTag = "FLAV";
    static constexpr const char* kDisplayName = "Flavors";
    static constexpr int64_t kMinFlavorBytes = 4 + 256 + 4;

    // The group's count. Before Conquests the flavors themselves are not in the file, so only this
    // count is kept and written back.
    int32_t NumFlavors = 0;
    std::vector<BIC_FlavorStructure> Flavors;

    int32_t Count() const { return NumFlavors; }
    BIC_FlavorStructure& Item(int32_t index) { return Flavors.at(size_t(index)); }
    const BIC_FlavorStructure& Item(int32_t index) const { return Flavors.at(size_t(index)); }
    void Add(BIC_FlavorStructure flavor) {
        Flavors.push_back(std::move(flavor));
        ++NumFlavors;
    }
    void Remove(int32_t index) {
        if (index < 0 || size_t(index) >= Flavors.size()) throw std::out_of_range("no flavor at that index");
        Flavors.erase(Flavors.begin() + index);
        --NumFlavors;
    }

    template <class IO>
    void io(IO& f) {
        f(NumFlavors, "NumFlavors");
        if (f.version >= kV12_00) f.records(Flavors, NumFlavors, kMinFlavorBytes, "Flavors");
    }
    // Without a length there is nothing to check a group against; never called.
    void reportSurplus(Diagnostics&, int64_t) const {}
};

class BIC_Flavor : public BicCollection<BIC_FLAVStructure> {
public:
    bool deserialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) override;
    void serialize(StreamBuffer& s, ScenarioVersion version, Diagnostics& diag) const override;
};

}  // namespace vorn

/*
 * Describes the VER# record, which holds the format version, title and description, and its
 * collection. The first record's major and minor numbers give the ScenarioVersion that the other
 * sections are walked with. io has no version test, so VER# fields are walked in one layout
 * whatever the file's version.
 */
#pragma once

#include "scenario/bic_section.h"

namespace vorn {

// VER#: the format version and the scenario's title and description.
struct BIC_VersionStructure : BicRecord {
    static constexpr const char* kTag = "VER#";
    static constexpr const char* kDisplayName = "Version";

    int32_t Unknown1 = 0;
    int32_t Unknown2 = 0;
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
    ByteString Description{640};
    ByteString Title{64};

    template <class IO>
    void io(IO& f) {
        f(Unknown1, "Unknown1");
        f(Unknown2, "Unknown2");
        f(MajorVersion, "MajorVersion");
        f(MinorVersion, "MinorVersion");
        f(Description, "Description");
        f(Title, "Title");
    }
    void reportSurplus(Diagnostics& d, int64_t left) const { reportSurplusLog(d, "UNKNOWN LENGTH in VER# section: ", left); }
};

class BIC_Version : public BicCollection<BIC_VersionStructure> {
public:
    // The version of the first record, which every other section is read and written with.
    ScenarioVersion Version() const {
        // An empty collection gives a default ScenarioVersion instead of reading records_[0]; the
        // other getters likewise fall back to 0 or an empty string.
        return records_.empty() ? ScenarioVersion{} : ScenarioVersion{records_[0].MajorVersion, records_[0].MinorVersion};
    }
    int32_t MajorVersion() const { return records_.empty() ? 0 : records_[0].MajorVersion; }
    int32_t MinorVersion() const { return records_.empty() ? 0 : records_[0].MinorVersion; }
    int32_t verMajor() const { return MajorVersion(); }
    int32_t verMinor() const { return MinorVersion(); }
    std::string Title() const { return records_.empty() ? std::string() : records_[0].Title.StringValue(); }
    std::string Description() const { return records_.empty() ? std::string() : records_[0].Description.StringValue(); }
};

}  // namespace vorn

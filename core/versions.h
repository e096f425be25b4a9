#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vorn {

// A scenario format version as the game stores it in VER#: major and minor. Record layouts compare
// it in hundredths so that 3.07 and 3.08 never blur as single-precision numbers do.
class ScenarioVersion {
public:
    constexpr ScenarioVersion() = default;
    constexpr ScenarioVersion(int32_t major, int32_t minor) : major_(major), minor_(minor) {}

    constexpr int32_t major() const { return major_; }
    constexpr int32_t minor() const { return minor_; }
    constexpr int64_t hundredths() const { return int64_t(major_) * 100 + minor_; }
    // The Single the game tools work with: 12.08 for major 12, minor 8.
    float asSingle() const { return float(double(major_) + double(minor_) * 0.01); }
    // "12.08", "3.08", "2.10": how the game writes a version in its messages.
    std::string text() const;

    constexpr auto operator<=>(const ScenarioVersion& o) const { return hundredths() <=> o.hundredths(); }
    constexpr bool operator==(const ScenarioVersion& o) const { return hundredths() == o.hundredths(); }

private:
    int32_t major_ = 0;
    int32_t minor_ = 0;
};

// The name the format libraries used before saved games had a version type of their own.
using FormatVersion = ScenarioVersion;

inline constexpr ScenarioVersion kV2_10{2, 10};  // "2.1+"
inline constexpr ScenarioVersion kV3_00{3, 0};
inline constexpr ScenarioVersion kV3_07{3, 7};
inline constexpr ScenarioVersion kV3_08{3, 8};
inline constexpr ScenarioVersion kV4_00{4, 0};
inline constexpr ScenarioVersion kV4_01{4, 1};
inline constexpr ScenarioVersion kV11_00{11, 0};  // Play the World
inline constexpr ScenarioVersion kV11_10{11, 10};
inline constexpr ScenarioVersion kV11_18{11, 18};
inline constexpr ScenarioVersion kV11_19{11, 19};
inline constexpr ScenarioVersion kV12_00{12, 0};  // Conquests
inline constexpr ScenarioVersion kV12_06{12, 6};
inline constexpr ScenarioVersion kV12_07{12, 7};
inline constexpr ScenarioVersion kV12_08{12, 8};
inline constexpr ScenarioVersion kV13_00{13, 0};

// The versions the game knows: for each major the lowest and the newest minor. Older minors of a
// major are unknown, newer ones too new.
struct KnownScenarioMajor {
    int32_t major, lowest, newest;
};
inline constexpr KnownScenarioMajor kKnownScenarioMajors[] = {
    {2, 0, 10}, {3, 0, 8}, {4, 0, 1}, {11, 10, 19}, {12, 6, 8}};

enum class Edition { BaseGame, PlayTheWorld, Conquests, Unknown };

inline Edition editionOf(ScenarioVersion v) {
    if (v < kV11_00) return Edition::BaseGame;
    if (v < kV12_00) return Edition::PlayTheWorld;
    if (v < kV13_00) return Edition::Conquests;
    return Edition::Unknown;
}

const char* editionName(Edition e);

}  // namespace vorn

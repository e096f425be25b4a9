#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vorn {

// A scenario format version as the game stores it in VER#: major and minor. Record layouts compare
// it in hundredths so that 3.07 and 3.08 never blur as single-precision numbers do.
class FormatVersion {
public:
    constexpr FormatVersion() = default;
    constexpr FormatVersion(int32_t major, int32_t minor) : major_(major), minor_(minor) {}

    constexpr int32_t major() const { return major_; }
    constexpr int32_t minor() const { return minor_; }
    constexpr int64_t hundredths() const { return int64_t(major_) * 100 + minor_; }
    // The Single the game tools work with: 12.08 for major 12, minor 8.
    float asSingle() const { return float(double(major_) + double(minor_) * 0.01); }
    // "12.08", "3.08", "2.10": how the game writes a version in its messages.
    std::string text() const;

    constexpr auto operator<=>(const FormatVersion& o) const { return hundredths() <=> o.hundredths(); }
    constexpr bool operator==(const FormatVersion& o) const { return hundredths() == o.hundredths(); }

private:
    int32_t major_ = 0;
    int32_t minor_ = 0;
};

inline constexpr FormatVersion kV2_10{2, 10};   // "2.1+"
inline constexpr FormatVersion kV3_00{3, 0};
inline constexpr FormatVersion kV3_07{3, 7};
inline constexpr FormatVersion kV3_08{3, 8};
inline constexpr FormatVersion kV4_00{4, 0};
inline constexpr FormatVersion kV4_01{4, 1};
inline constexpr FormatVersion kV11_00{11, 0};  // Play the World
inline constexpr FormatVersion kV11_10{11, 10};
inline constexpr FormatVersion kV11_18{11, 18};
inline constexpr FormatVersion kV11_19{11, 19};
inline constexpr FormatVersion kV12_00{12, 0};  // Conquests
inline constexpr FormatVersion kV12_06{12, 6};
inline constexpr FormatVersion kV12_07{12, 7};
inline constexpr FormatVersion kV12_08{12, 8};
inline constexpr FormatVersion kV13_00{13, 0};

enum class Edition { BaseGame, PlayTheWorld, Conquests, Unknown };

inline Edition editionOf(FormatVersion v) {
    if (v < kV11_00) return Edition::BaseGame;
    if (v < kV12_00) return Edition::PlayTheWorld;
    if (v < kV13_00) return Edition::Conquests;
    return Edition::Unknown;
}

const char* editionName(Edition e);

}  // namespace vorn

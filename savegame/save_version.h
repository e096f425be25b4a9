#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vorn {

// The layout version of a saved game: the header's MajorVersion and MinorVersion (24.10 for the
// game's own Conquests saves). A type of its own, apart from the scenario versions (12.08), so that
// a save's layout can never be tested against a scenario version by mistake. Versions order by
// major, then minor.
class SaveVersion {
public:
    constexpr SaveVersion() = default;
    constexpr SaveVersion(int32_t major, int32_t minor) : major_(major), minor_(minor) {}

    constexpr int32_t major() const { return major_; }
    constexpr int32_t minor() const { return minor_; }
    // "24.10", as the header's two numbers.
    std::string text() const { return std::to_string(major_) + "." + std::to_string(minor_); }

    constexpr auto operator<=>(const SaveVersion&) const = default;

private:
    int32_t major_ = 0;
    int32_t minor_ = 0;
};

// Where the layout of a save changes.
inline constexpr SaveVersion kSaveMap{12, 0};             // the map has sections of its own
inline constexpr SaveVersion kSaveContinentData4{15, 0};  // a player's fourth per-continent array
inline constexpr SaveVersion kSaveUnitUnknown8{16, 0};    // a unit's second 128-byte block
inline constexpr SaveVersion kSaveMinorField{17, 0};  // the header carries MinorVersion; a tile one byte more
inline constexpr SaveVersion kSavePTW{18, 0};         // Play the World: map objects, PEER, victory points
inline constexpr SaveVersion kSavePasswordBlock{18, 6};  // the game's and the players' passwords
inline constexpr SaveVersion kSaveConquests{19, 0};      // first version of Conquests
inline constexpr SaveVersion kSaveC3C{24, 0};            // dates, PLGI, four-part tiles, IDLS

// From this minor on a save that has a map writes it before the players.
inline constexpr int32_t kSaveMinorMapFirst = 10;

// The header's MinorVersion is there from major 17 on; it is read after the major.
constexpr bool saveHasMinorField(int32_t major) {
    return SaveVersion(major, 0) >= kSaveMinorField;
}
// 16 opaque bytes follow the versions in the header.
constexpr bool saveHasHeaderExtra(SaveVersion v) {
    return v.major() > 17 && v.minor() >= 7;
}
constexpr bool saveMapBeforePlayers(SaveVersion v) {
    return v >= kSaveMap && v.minor() >= kSaveMinorMapFirst;
}

}  // namespace vorn

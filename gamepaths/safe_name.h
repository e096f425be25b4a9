#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::gamepaths {

// A name the user typed for a new file or folder in the game's tree (a unit's art folder, a scenario's
// folder), as it will be created, or why it cannot be.
struct SafeName {
    std::string name;     // UTF-8, when accepted
    std::string problem;  // why it was refused; empty when accepted

    bool ok() const { return problem.empty(); }
};

// The longest name the file systems take: 255 bytes on Linux, 255 UTF-16 units on Windows.
inline constexpr size_t kMaxNameBytes = 255;

// Accepts one plain name that both this system and Windows, where the game runs, can create and that
// stays where it is put: refused are an empty name, text that is no UTF-8, control characters, path
// separators and the other characters Windows does not allow (< > : " | ? *), "." and "..", a name
// ending in a dot or blank (Windows drops them), the device names of Windows (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, in any case and also with an extension, "con.txt") and names longer
// than kMaxNameBytes. The problem says why, naming the character or the part at fault.
SafeName makeSafeName(std::string_view typed);

}  // namespace vorn::gamepaths

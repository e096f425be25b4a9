#pragma once

#include <string>
#include <string_view>

namespace vorn {

// Text in the game's files is 8-bit Windows-1252. The models keep those bytes; these convert at the
// user-interface boundary. Both directions are exact for every byte value, so a name that passes
// through a window and back is unchanged (the five bytes 1252 leaves undefined map to U+0081 etc.).
std::string ansiToUtf8(std::string_view ansi);
// Characters outside Windows-1252 become '?', as the game's own conversion does.
std::string utf8ToAnsi(std::string_view utf8);

// Appends the UTF-8 form of a code point; one beyond U+10FFFF appends nothing.
void appendUtf8(std::string& out, char32_t c);
// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char c);

}  // namespace vorn

#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The program's own Windows-1252 table: the code page of the Western editions and of the program's
// language files. The game's texts go through CodePage (code_page.h), which takes this table for
// 1252. Both directions are exact for every byte value, so a name that passes through a window and
// back is unchanged (the five bytes 1252 leaves undefined map to U+0081 etc.).
std::string ansiToUtf8(std::string_view ansi);
// Characters outside Windows-1252 become '?', as the game's own conversion does.
std::string utf8ToAnsi(std::string_view utf8);

// The Windows-1252 byte of a character; -1 when the code page has none.
int ansiByte(char32_t c);

// Appends the UTF-8 form of a code point; one beyond U+10FFFF appends nothing.
void appendUtf8(std::string& out, char32_t c);
// Reads the character at `pos` of UTF-8 text and moves past it. False, with `pos` unchanged, on a
// sequence that is cut short, overlong, a surrogate or beyond U+10FFFF.
bool nextUtf8(std::string_view text, size_t& pos, char32_t& c);
// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char c);

}  // namespace vorn

#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::gametext {

// A change of a text file that was not made: a key that is not there or already taken, a line that
// would break the file's shape. The file is left as it was; the message names the key or line.
class GameTextRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line of a game text file as read: its bytes (in the file's code page) and the line end that
// followed them, "\n" or "\r\n", or empty for a last line that has none. A lone CR is no line end for
// these files and stays in the text.
struct TextLine {
    std::string text;
    std::string end;

    bool operator==(const TextLine&) const = default;
};

// Cuts the file into lines; joinLines gives back the very same bytes.
std::vector<TextLine> splitLines(std::string_view bytes);
std::string joinLines(const std::vector<TextLine>& lines);

// The line end most lines of the file have, for lines added to it; "\r\n" (the game's own) when the
// file has none, and on a tie.
std::string dominantLineEnd(const std::vector<TextLine>& lines);

// Inserts `added` before line `at`, keeping the file's last-line shape: the lines get `lineEnd` where
// they have none, and when they go after a last line without a line end, that line gets one and the
// new last line goes without.
void insertLines(std::vector<TextLine>& lines, size_t at, std::vector<TextLine> added,
                 const std::string& lineEnd);

// Blanks as the game's readers skip them around keys and values: spaces, tabs and stray CRs.
std::string_view trimBlanks(std::string_view s);
// ASCII letters compared without case, as the game matches keys; other bytes must be equal.
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
bool endsWithNoCase(std::string_view s, std::string_view suffix);

}  // namespace vorn::gametext

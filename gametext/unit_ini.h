#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gametext/text_lines.h"

namespace vorn::gametext {

// A unit's art INI (Art\Units\<unit>\<unit>.ini): "[Section]" lines and "key=value" lines, in order.
// Text from the first ";" of a line on is a comment. Every line is kept as read, blank lines and
// comments included, and the file writes back byte for byte. Sections and keys match without case;
// values are read trimmed, as the game reads them.
class UnitIni {
public:
    UnitIni() = default;
    static UnitIni parse(std::string_view bytes);
    std::string bytes() const { return joinLines(lines_); }

    const std::vector<TextLine>& lines() const { return lines_; }
    // The section names in file order, as spelled.
    std::vector<std::string> sections() const;
    // The value of the first `key` in the first section `section`; nullopt when there is none.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Sets the value, keeping the key's spelling and any comment of its line; a missing key is added
    // after the section's last entry, a missing section at the end of the file. Refused
    // (GameTextRefused) for a section or key that could not be read back as such, or a value holding
    // a line break or a ";".
    void setValue(std::string_view section, std::string_view key, std::string_view value);

private:
    std::vector<TextLine> lines_;
    std::string lineEnd_ = "\r\n";
};

// The part of an INI line before its first ";" (the whole line when there is none).
std::string_view StripIniComment(std::string_view line);

// The INI of a copied unit's art folder `newFolder`, made from the INI of `sourceFolder`: two comment
// lines first (";Edited by Vorn " + `editedAt`, then ";<source>--><new>"), then every line of the source
// with the files of its Animations, Sound Effects and Palette entries pointed into the source folder
// ("..\<source>\" before the file name) unless they already lead out of the folder (".."). Entries
// without a file, other sections, comments and blank lines stay as they are. Bytes in, bytes out: the
// folder names are in the file's code page.
std::string copyUnitIni(std::string_view sourceIni, std::string_view sourceFolder, std::string_view newFolder,
                        std::string_view editedAt);

}  // namespace vorn::gametext

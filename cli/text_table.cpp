/*
 * Measures UTF-8 text in terminal columns and fits it into aligned table columns. displayWidth
 * decodes characters and adds up charWidth: 0 for control characters and the listed combining or
 * invisible ranges, 2 for the listed wide ranges, and 1 otherwise. A byte that starts no character
 * counts as one U+FFFD. fitColumn cuts text to a width with an ellipsis and pads it on the left or
 * right. TextTable builds its header and rows from the same cell fitting.
 */
#include "cli/text_table.h"

#include "core/ansi.h"

namespace vorn::cli {
namespace {

// Ranges are inclusive pairs checked one by one; order does not matter.
template <size_t N>
bool within(char32_t c, const char32_t (&ranges)[N][2]) {
    for (const auto& r : ranges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

// East Asian wide and fullwidth characters.
constexpr char32_t kWide[][2] = {
    {0x1100, 0x115F}, {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x2E80, 0x303E},
    {0x3041, 0x33FF}, {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};
// Combining marks and invisible characters.
constexpr char32_t kZero[][2] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

int charWidth(char32_t c) {
    // C0 controls, DEL and C1 controls take no column.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if (within(c, kZero)) return 0;
    return within(c, kWide) ? 2 : 1;
}

// The next character; a byte that begins none counts as one column, as a terminal shows it.
char32_t next(std::string_view utf8, size_t& pos) {
    char32_t c;
    if (nextUtf8(utf8, pos, c)) return c;
    // Stepping one byte keeps the loop moving on invalid input; U+FFFD then counts one column.
    ++pos;
    return 0xFFFD;
}

}  // namespace

int displayWidth(std::string_view utf8) {
    int width = 0;
    for (size_t pos = 0; pos < utf8.size();) width += charWidth(next(utf8, pos));
    return width;
}

std::string fitColumn(std::string_view utf8, int width, bool right) {
    std::string text(utf8);
    int used = displayWidth(utf8);
    if (used > width) {
        // Whole characters up to one column short of the width, then the ellipsis.
        text.clear();
        used = 0;
        for (size_t pos = 0; pos < utf8.size();) {
            const size_t start = pos;
            const int w = charWidth(next(utf8, pos));
            // Stops one column short so the ellipsis fits. Width 5 with "abcdefg" keeps "abcd" and
            // adds "…" for 5 columns. "日本語" in width 4 keeps "日" (2 columns), since a second wide
            // character would reach 4, then adds "…" and 1 space of padding.
            if (used + w > width - 1) break;
            text.append(utf8.substr(start, pos - start));
            used += w;
        }
        // The ellipsis counts one column.
        if (width > 0) {
            text += "\xE2\x80\xA6";
            ++used;
        }
    }
    const std::string pad(size_t(width - used), ' ');
    return right ? pad + text : text + pad;
}

std::string TextTable::header() const {
    std::vector<std::string> titles;
    for (const Column& c : columns_) titles.push_back(c.title);
    return row(titles);
}

std::string TextTable::row(const std::vector<std::string>& cells) const {
    std::string line;
    // Stops at whichever runs out first, cells or columns, so extra cells are dropped and missing
    // ones leave the line short.
    for (size_t i = 0; i < columns_.size() && i < cells.size(); ++i) {
        if (i > 0) line += ' ';
        const Column& c = columns_[i];
        // A left-aligned last column is neither padded nor cut, so lines get no trailing spaces
        // and a long final text stays whole.
        if (i + 1 == columns_.size() && !c.right)
            line += cells[i];
        else
            line += fitColumn(cells[i], c.width, c.right);
    }
    return line;
}

}  // namespace vorn::cli

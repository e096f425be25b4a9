/*
 * Cuts file bytes into lines, each keeping the line end that followed it, and joins them back, so
 * every byte lands in some line's text or end and the round trip gives the same bytes. The rest
 * chooses the line end for added lines, inserts lines without changing whether the file ends with
 * a line end, and trims and compares keys the way the game's readers do.
 */
#include "gametext/text_lines.h"

namespace vorn::gametext {

std::vector<TextLine> splitLines(std::string_view bytes) {
    std::vector<TextLine> lines;
    size_t start = 0;
    // The loop stops once `start` reaches the end, so bytes ending in a line end give no empty
    // last line, and empty bytes give no lines.
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({std::string(bytes.substr(start)), {}});
            break;
        }
        // `lf > start` makes sure the CR belongs to this line; for an empty line `lf - 1` would be
        // the previous line's LF, or before the buffer when `lf` is 0.
        const bool crlf = lf > start && bytes[lf - 1] == '\r';
        const size_t textEnd = crlf ? lf - 1 : lf;
        lines.push_back({std::string(bytes.substr(start, textEnd - start)), crlf ? "\r\n" : "\n"});
        start = lf + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<TextLine>& lines) {
    size_t size = 0;
    for (const auto& l : lines) size += l.text.size() + l.end.size();
    std::string out;
    out.reserve(size);
    for (const auto& l : lines) {
        out += l.text;
        out += l.end;
    }
    return out;
}

std::string dominantLineEnd(const std::vector<TextLine>& lines) {
    size_t lf = 0, crlf = 0;
    for (const auto& l : lines) {
        if (l.end == "\n")
            ++lf;
        else if (l.end == "\r\n")
            ++crlf;
    }
    // A tie, including a file with no line ends at all, gives "\r\n".
    return lf > crlf ? "\n" : "\r\n";
}

void insertLines(std::vector<TextLine>& lines, size_t at, std::vector<TextLine> added,
                 const std::string& lineEnd) {
    if (added.empty()) return;
    for (auto& l : added)
        if (l.end.empty()) l.end = lineEnd;
    // Example: lines ["a" with no end] plus ["b"] with "\r\n" become "a\r\n" then "b" with no end,
    // so the file still ends without a line end.
    if (at == lines.size() && !lines.empty() && lines.back().end.empty()) {
        lines.back().end = lineEnd;
        added.back().end.clear();
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
}

std::string_view trimBlanks(std::string_view s) {
    // CR is a blank here because a lone CR stays in a line's text.
    constexpr std::string_view blanks = " \t\r";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

namespace {
char lowerAscii(char c) {
    // Only A to Z are folded, with no locale, so bytes above 127 must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace vorn::gametext

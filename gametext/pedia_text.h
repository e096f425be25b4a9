#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "gametext/text_lines.h"

namespace vorn::gametext {

// Civilopedia.txt or PediaIcons.txt: a file of entries, each a header line "#KEY" and the lines after
// it up to the next header. The key is the rest of the header, trimmed; keys match without case, as
// the game finds them, and keep their spelling. Every line is kept as read (text before the first
// header, ";" comments, blank lines, "####" dividers, which the game reads as entries too) and the
// file writes back byte for byte. The game stops reading at "#EOF": lines from there on are kept but
// hold no entries, and entries added at the end go before it.
//
// Changes are refused with GameTextRefused, leaving the file as it was.
class PediaText {
public:
    // An entry's place: its header line and the line after its last line, so [header, end) holds the
    // header and the body, blank lines before the next header included.
    struct Entry {
        std::string key;
        size_t header = 0;
        size_t end = 0;
    };

    PediaText() = default;
    // Any bytes read: there is no malformed text file, only lines.
    static PediaText parse(std::string_view bytes);
    std::string bytes() const { return joinLines(lines_); }

    const std::vector<TextLine>& lines() const { return lines_; }
    const std::vector<Entry>& entries() const { return entries_; }
    bool hasEof() const { return eof_ < lines_.size(); }
    const std::string& lineEnd() const { return lineEnd_; }

    // The first entry with the key (files do repeat keys; the first one is found).
    const Entry* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The header and body lines of the entry; refused when there is none.
    std::vector<TextLine> entryLines(std::string_view key) const;

    // Adds "#key" and the body lines after the entry `after`, or at the end of the entries when it is
    // not given. Refused for a key that is taken or cannot be a header, an unknown `after`, and body
    // lines holding a line break or starting with "#" (they would start entries of their own).
    void insertEntry(std::string_view key, const std::vector<std::string>& body,
                     std::optional<std::string_view> after = std::nullopt);
    // Adds a copy of entry `from` under the key `to` right after the end of `from`.
    void copyEntry(std::string_view from, std::string_view to);
    // Gives the entry a new key; its header loses what stood around the old key.
    void renameEntry(std::string_view from, std::string_view to);
    void removeEntry(std::string_view key);

    // An entry's body: the lines after its header up to its last line that is neither blank nor a
    // ";" comment. The blank lines and comments after it stand between entries and stay in place.
    std::pair<size_t, size_t> bodyRange(std::string_view key) const;
    std::vector<TextLine> body(std::string_view key) const;
    // Puts `body` in place of the entry's body. Lines without a line end get the file's; a file that
    // ended without one still does. Refused, changing nothing, for lines holding a "\n" or starting
    // with "#" (they would start entries of their own); a lone CR is text, as when read.
    void replaceBody(std::string_view key, std::vector<TextLine> body);
    // Lines taken by entryLines put back as they were, ends included: replaceBody may change the ends
    // around a body at the end of the file, so an edit is undone through these to the very bytes.
    void putEntryLines(std::string_view key, std::vector<TextLine> lines);

    // Copies a civilopedia article: #K to #K2 and its history page #DESC_K to #DESC_K2 when there is
    // one, each copy after its source. Refused when #K is missing or a new key is taken. Returns the
    // new keys.
    std::vector<std::string> copyArticle(std::string_view key, std::string_view newKey);
    // Copies a building's icon entries: #ICON_K to #ICON_K2 and the wonder splash #WON_SPLASH_K to
    // #WON_SPLASH_K2, each only where the file has it. Returns the new keys (none when neither is there).
    std::vector<std::string> copyBuildingIcons(std::string_view key, std::string_view newKey);
    // Copies every entry that belongs to K (see belongsTo) to the same key made with K2: for a unit
    // #PRTO_X, #DESC_PRTO_X, #ICON_PRTO_X, #ANIMNAME_PRTO_X, #ANIMNAME_PRTO_X_ERAS_<era>,
    // #UNITICON_PRTO_X_ERAS_<era>. Refused, changing nothing, when a new key is taken. Returns the new
    // keys in file order.
    std::vector<std::string> copyAllEntriesOf(std::string_view key, std::string_view newKey);

    // Whether `entryKey` is one of the keys the game makes from the object key K: a known prefix
    // ("", DESC_, ICON_, ANIMNAME_, UNITICON_, WON_SPLASH_, ERA_SPLASH_ and the leader-face prefixes
    // HAPPY_, SHAPP_, LKISS_, SKISS_, ANGRY_, ILOVE_, LOVED_, LHURT_, HURTN_), K, and a known suffix
    // ("", _LARGE of a tech's large icon, _ERAS_<era>). Returns that key made with `newKey` instead of
    // K, prefix and suffix spelled as found; nullopt when it does not belong.
    static std::optional<std::string> belongsTo(std::string_view entryKey, std::string_view key,
                                                std::string_view newKey);

private:
    void index();
    size_t endOfEntries() const;
    void checkNewKey(std::string_view key) const;
    const Entry& require(std::string_view key) const;
    // Copies the given entries, each after its own source, all at once or none.
    std::vector<std::string> copyGroup(const std::vector<std::pair<std::string, std::string>>& fromTo);

    std::vector<TextLine> lines_;
    std::vector<Entry> entries_;
    size_t eof_ = 0;  // line of "#EOF", lines_.size() when the file has none
    std::string lineEnd_ = "\r\n";
};

}  // namespace vorn::gametext

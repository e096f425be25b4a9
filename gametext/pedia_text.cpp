/*
 * Holds a text file of entries as its lines: each entry is a header line "#KEY" followed by body
 * lines, up to an optional "#EOF" after which no entries are read. Each edit first checks its
 * input and throws GameTextRefused before any line changes; it then alters lines_ and calls
 * index(), which rebuilds entries_ from scratch, so Entry pointers and references go stale after
 * any change. Keys are matched regardless of case, and of repeated keys the first is found.
 * Inserted lines are given lineEnd_, chosen once in parse.
 */
#include "gametext/pedia_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vorn::gametext {

namespace {

std::string quoted(std::string_view key) {
    return "\"#" + std::string(key) + "\"";
}

}  // namespace

PediaText PediaText::parse(std::string_view bytes) {
    PediaText text;
    text.lines_ = splitLines(bytes);
    text.lineEnd_ = dominantLineEnd(text.lines_);
    text.index();
    return text;
}

// An entry runs from its header to the next header, and the last one runs to the end of the file
// unless "#EOF" closes it. That line also stops the scan, so '#' lines after it are no entries.
// Only a '#' in the first column starts a header, and its key is trimmed of blanks.
void PediaText::index() {
    entries_.clear();
    eof_ = lines_.size();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& t = lines_[i].text;
        if (t.empty() || t[0] != '#') continue;
        const std::string_view key = trimBlanks(std::string_view(t).substr(1));
        // The previous entry's end is set before the EOF test, so "#EOF" closes the last entry
        // too.
        if (!entries_.empty()) entries_.back().end = i;
        if (equalsNoCase(key, "EOF")) {
            eof_ = i;
            return;
        }
        entries_.push_back({std::string(key), i, lines_.size()});
    }
}

size_t PediaText::endOfEntries() const {
    return eof_;
}

// The search is linear and takes the first match, so when a key repeats in the file the earlier
// entry wins.
const PediaText::Entry* PediaText::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (equalsNoCase(e.key, key)) return &e;
    return nullptr;
}

const PediaText::Entry& PediaText::require(std::string_view key) const {
    const Entry* e = find(key);
    if (!e) throw GameTextRefused("the file has no entry " + quoted(key));
    return *e;
}

std::vector<TextLine> PediaText::entryLines(std::string_view key) const {
    const Entry& e = require(key);
    return {lines_.begin() + static_cast<std::ptrdiff_t>(e.header),
            lines_.begin() + static_cast<std::ptrdiff_t>(e.end)};
}

// These checks follow how index reads a header: it trims blanks around the key and stops at
// "#EOF", so such keys would not come back as given. A clash with an existing entry is found
// regardless of case.
void PediaText::checkNewKey(std::string_view key) const {
    if (key.empty()) throw GameTextRefused("an entry needs a key");
    if (key.find_first_of("\r\n") != std::string_view::npos)
        throw GameTextRefused("the key " + quoted(key) + " holds a line break");
    if (trimBlanks(key).size() != key.size())
        throw GameTextRefused("the key " + quoted(key) +
                              " begins or ends with a blank, which the game drops");
    if (key[0] == '#') throw GameTextRefused("the key " + quoted(key) + " begins with \"#\"");
    if (equalsNoCase(key, "EOF")) throw GameTextRefused("\"#EOF\" ends the file and cannot be an entry");
    if (const Entry* taken = find(key))
        throw GameTextRefused("the file already has an entry " + quoted(taken->key));
}

void PediaText::insertEntry(std::string_view key, const std::vector<std::string>& body,
                            std::optional<std::string_view> after) {
    checkNewKey(key);
    for (const auto& line : body) {
        if (line.find_first_of("\r\n") != std::string::npos)
            throw GameTextRefused("a line of entry " + quoted(key) + " holds a line break");
        if (!line.empty() && line[0] == '#')
            throw GameTextRefused("the line \"" + line + "\" of entry " + quoted(key) +
                                  " begins with \"#\" and would start an entry of its own");
    }
    // Without `after`, the entry goes before "#EOF", or at the end of the file if there is none.
    // With it, the entry goes right after that entry's last line, trailing blank and comment lines
    // included.
    const size_t at = after ? require(*after).end : endOfEntries();
    std::vector<TextLine> added;
    added.push_back({"#" + std::string(key), {}});
    for (const auto& line : body) added.push_back({line, {}});
    insertLines(lines_, at, std::move(added), lineEnd_);
    index();
}

void PediaText::copyEntry(std::string_view from, std::string_view to) {
    // require(from).key passes the spelling found in the file, not the one asked for.
    copyGroup({{require(from).key, std::string(to)}});
}

void PediaText::renameEntry(std::string_view from, std::string_view to) {
    const Entry& e = require(from);
    // A new spelling of the same key is no clash with itself.
    if (!equalsNoCase(e.key, to))
        checkNewKey(to);
    else if (to.empty() || trimBlanks(to).size() != to.size() || to[0] == '#')
        throw GameTextRefused("the key " + quoted(to) + " cannot be a header");
    lines_[e.header].text = "#" + std::string(to);
    index();
}

void PediaText::removeEntry(std::string_view key) {
    const Entry e = require(key);
    // This is checked before the erase, since only an entry that runs to the end of the file can
    // take the file's missing last line end with it.
    const bool lastWithoutEnd = e.end == lines_.size() && lines_.back().end.empty();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e.header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(e.end));
    // The file ended without a line end; so it still does.
    if (lastWithoutEnd && !lines_.empty()) lines_.back().end.clear();
    index();
}

// The range starts after the header and stops before trailing lines that are blank or start with
// ';', so those stay between entries. For example, a body of "a", "" and "; x" gives just "a", and
// an entry of only such lines gives an empty range.
std::pair<size_t, size_t> PediaText::bodyRange(std::string_view key) const {
    const Entry& e = require(key);
    size_t last = e.end;
    while (last > e.header + 1) {
        const std::string_view t = trimBlanks(lines_[last - 1].text);
        if (!t.empty() && t[0] != ';') break;
        --last;
    }
    return {e.header + 1, last};
}

std::vector<TextLine> PediaText::body(std::string_view key) const {
    const auto [first, last] = bodyRange(key);
    return {lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(last)};
}

// The given lines replace both the header and the body as they are, without replaceBody's checks;
// index then reads their first line however it reads any line.
void PediaText::putEntryLines(std::string_view key, std::vector<TextLine> lines) {
    const Entry e = require(key);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e.header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(e.end));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(e.header), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
    index();
}

void PediaText::replaceBody(std::string_view key, std::vector<TextLine> body) {
    const auto [first, last] = bodyRange(key);
    for (const auto& line : body) {
        // A lone CR is text in these files (splitLines keeps it), so a body read can be put back.
        if (line.text.find('\n') != std::string::npos)
            throw GameTextRefused("a line of entry " + quoted(key) + " holds a line break");
        if (!line.text.empty() && line.text[0] == '#')
            throw GameTextRefused("the line \"" + line.text + "\" of entry " + quoted(key) +
                                  " begins with \"#\" and would start an entry of its own");
    }
    // When the replaced range reaches the end of a file without a last line end, the line before
    // it drops its end first.
    const bool lastWithoutEnd = last == lines_.size() && lines_.back().end.empty();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last));
    if (lastWithoutEnd) lines_.back().end.clear();
    insertLines(lines_, first, std::move(body), lineEnd_);
    index();
}

// All sources and new keys are checked before anything changes, including new keys that clash with
// each other. The pointers in sources stay valid because entries_ is untouched until index() at
// the end. Each copy goes right after its source, so sources ending at 10 and 20 get their copies
// inserted at 20 first, then at 10.
std::vector<std::string> PediaText::copyGroup(
    const std::vector<std::pair<std::string, std::string>>& fromTo) {
    std::vector<const Entry*> sources;
    for (size_t i = 0; i < fromTo.size(); ++i) {
        sources.push_back(&require(fromTo[i].first));
        checkNewKey(fromTo[i].second);
        for (size_t j = 0; j < i; ++j)
            if (equalsNoCase(fromTo[j].second, fromTo[i].second))
                throw GameTextRefused("two entries would be copied to " + quoted(fromTo[i].second));
    }
    // Last source first, so the places of the others stay where they were.
    std::vector<size_t> order(fromTo.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return sources[a]->end > sources[b]->end; });
    std::vector<std::vector<TextLine>> copies(fromTo.size());
    for (size_t i = 0; i < fromTo.size(); ++i) {
        const Entry& s = *sources[i];
        copies[i].assign(lines_.begin() + static_cast<std::ptrdiff_t>(s.header),
                         lines_.begin() + static_cast<std::ptrdiff_t>(s.end));
        // The copy keeps the source's body and its trailing blank and comment lines; only the
        // header changes.
        copies[i].front().text = "#" + fromTo[i].second;
    }
    std::vector<size_t> at(fromTo.size());
    for (size_t i = 0; i < fromTo.size(); ++i) at[i] = sources[i]->end;
    for (size_t i : order) insertLines(lines_, at[i], std::move(copies[i]), lineEnd_);
    index();
    std::vector<std::string> made;
    for (const auto& [from, to] : fromTo) made.push_back(to);
    return made;
}

std::vector<std::string> PediaText::copyArticle(std::string_view key, std::string_view newKey) {
    std::vector<std::pair<std::string, std::string>> fromTo{{require(key).key, std::string(newKey)}};
    // The "DESC_" look-up uses the key as passed, not the spelling require found.
    if (const Entry* desc = find("DESC_" + std::string(key)))
        fromTo.emplace_back(desc->key, "DESC_" + std::string(newKey));
    return copyGroup(fromTo);
}

// This copies whichever of the ICON_ and WON_SPLASH_ entries exist; with neither, copyGroup gets
// an empty list and only re-indexes.
std::vector<std::string> PediaText::copyBuildingIcons(std::string_view key, std::string_view newKey) {
    std::vector<std::pair<std::string, std::string>> fromTo;
    for (std::string_view prefix : {"ICON_", "WON_SPLASH_"})
        if (const Entry* e = find(std::string(prefix) + std::string(key)))
            fromTo.emplace_back(e->key, std::string(prefix) + std::string(newKey));
    return copyGroup(fromTo);
}

std::vector<std::string> PediaText::copyAllEntriesOf(std::string_view key, std::string_view newKey) {
    std::vector<std::pair<std::string, std::string>> fromTo;
    for (const auto& e : entries_) {
        auto made = belongsTo(e.key, key, newKey);
        if (!made) continue;
        // A repeated key is copied once, from the entry the game finds.
        const bool seen = std::any_of(fromTo.begin(), fromTo.end(),
                                      [&](const auto& p) { return equalsNoCase(p.first, e.key); });
        if (!seen) fromTo.emplace_back(e.key, std::move(*made));
    }
    return copyGroup(fromTo);
}

// An entry belongs to the key when its name is one of the prefixes, then the key, then nothing,
// "_LARGE", or "_ERAS_" with more after it. The result swaps in the new key and keeps the prefix
// and suffix in the entry's own case. For example, with key "TANK" and new key "HEAVY",
// "ICON_tank_LARGE" gives "ICON_HEAVY_LARGE".
std::optional<std::string> PediaText::belongsTo(std::string_view entryKey, std::string_view key,
                                                std::string_view newKey) {
    static constexpr std::array<std::string_view, 16> prefixes{
        "",       "DESC_",  "ICON_",  "ANIMNAME_", "UNITICON_", "WON_SPLASH_", "ERA_SPLASH_", "HAPPY_",
        "SHAPP_", "LKISS_", "SKISS_", "ANGRY_",    "ILOVE_",    "LOVED_",      "LHURT_",      "HURTN_"};
    static constexpr std::string_view eras = "_ERAS_";
    // An empty key matches nothing; otherwise an entry named just "DESC_", or one named "_LARGE",
    // would belong to it.
    if (key.empty()) return std::nullopt;
    for (std::string_view prefix : prefixes) {
        if (!startsWithNoCase(entryKey, prefix)) continue;
        const std::string_view rest = entryKey.substr(prefix.size());
        if (!startsWithNoCase(rest, key)) continue;
        const std::string_view suffix = rest.substr(key.size());
        const bool known = suffix.empty() || equalsNoCase(suffix, "_LARGE") ||
                           (startsWithNoCase(suffix, eras) && suffix.size() > eras.size());
        if (known)
            return std::string(entryKey.substr(0, prefix.size())) + std::string(newKey) + std::string(suffix);
    }
    return std::nullopt;
}

}  // namespace vorn::gametext

/*
 * Builds a case-insensitive index of civilopedia articles over two parsed text models, and reads
 * and prepares their lines for editing. rulesNames collects keys, categories and titles from a
 * BIC2's sections. setRules indexes them, and rebuild turns the civilopedia's entries into
 * Articles, pairing each KEY with its DESC_KEY and taking a category from the game-concept list,
 * the rules or the key's prefix. find, rulesName and partLines read the indexes rebuild fills, so
 * after changing civilopediaText or iconsText in place, refresh must run before reading again.
 * Icon entries are not cached: they are parsed from the icons text on every call.
 */
#include "ops/pedia/pedia_book.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "scenario/bic2.h"

namespace vorn::pedia {

using gametext::equalsNoCase;
using gametext::PediaText;
using gametext::startsWithNoCase;
using gametext::trimBlanks;

namespace {

// Key of the entry whose body lists the game concepts' keys, one per line; rebuild reads its lines
// to mark concept articles.
constexpr std::string_view kConceptKeys = "GAME_CONCEPTS_KEYS";
constexpr std::string_view kConcepts = "GAME_CONCEPTS";
// Prefix of an article's history page: "DESC_PRTO_Warrior" is the description part of
// "PRTO_Warrior".
constexpr std::string_view kDesc = "DESC_";

// The two list entries are structure, not articles: rebuild skips any entry whose key matches
// either, in any case.
bool isMarker(std::string_view key) {
    return equalsNoCase(key, kConceptKeys) || equalsNoCase(key, kConcepts);
}

// Appends one RulesName per record of a section, keyed by the record's ID and titled by its Name.
// `seen` is shared by every call from rulesNames, so a key met again, in any case, keeps the entry
// of the section added first. A missing or invalid section adds nothing.
template <class Section>
void addNames(const BIC2& rules, SectionId id, std::vector<RulesName>& out, std::set<std::string>& seen,
              int32_t (*category)(const typename Section::Record&)) {
    const BicSection* s = rules.section(id);
    if (!s || !s->isValid()) return;
    // The cast relies on `id` naming a section of type Section; each caller pairs them by hand.
    for (const auto& r : static_cast<const Section&>(*s).items()) {
        std::string key = r.ID.StringValue();
        // Empty IDs are skipped, and insert(...).second is false for a key already taken, as with
        // records sharing one ID.
        if (key.empty() || !seen.insert(upperKey(key)).second) continue;
        out.push_back({std::move(key), category(r), r.Name.StringValue()});
    }
}

}  // namespace

// Only ASCII a-z change; bytes above 127 in the files' code page stay as they are, so keys that
// differ only in such letters stay distinct.
std::string upperKey(std::string_view key) {
    std::string u(key);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

int32_t categoryOfPrefix(std::string_view key) {
    // The array's order is the Category numbering: index 0 RACE is kRace, up to index 7 PRTO,
    // which is kUnit, so "prto_Warrior" gives 7. No underscore is needed, so "TECHNO" also gives
    // kTechnology.
    static constexpr std::array<std::string_view, 8> prefixes{"RACE", "TFRM", "GOVT", "TERR",
                                                              "GOOD", "TECH", "BLDG", "PRTO"};
    for (size_t i = 0; i < prefixes.size(); ++i)
        if (startsWithNoCase(key, prefixes[i])) return int32_t(i);
    return kNoCategory;
}

// Sections are read in this order, and the order decides which record wins when two sections share
// a key.
std::vector<RulesName> rulesNames(const BIC2& rules) {
    std::vector<RulesName> out;
    std::set<std::string> seen;
    addNames<BIC_Race>(rules, SectionId::RACE, out, seen, [](const auto&) { return int32_t(kRace); });
    addNames<BIC_Terraform>(rules, SectionId::TFRM, out, seen, [](const auto&) { return int32_t(kWorkerJob); });
    addNames<BIC_Government>(rules, SectionId::GOVT, out, seen, [](const auto&) { return int32_t(kGovernment); });
    addNames<BIC_Terrain>(rules, SectionId::TERR, out, seen, [](const auto&) { return int32_t(kTerrain); });
    // ResourceType 0 bonus, 1 luxury, 2 strategic.
    addNames<BIC_Good>(rules, SectionId::GOOD, out, seen, [](const BIC_GoodStructure& g) {
        // Values other than 1 and 2 fall to kResource (4); a luxury is 4 + 16 = 20 and a strategic
        // resource 4 + 32 = 36.
        return g.ResourceType == 1 ? kLuxury : g.ResourceType == 2 ? kStrategic : int32_t(kResource);
    });
    addNames<BIC_Technology>(rules, SectionId::TECH, out, seen, [](const auto&) { return int32_t(kTechnology); });
    // The building's kind: bit 2 of its characteristics a great wonder, bit 3 a small one.
    addNames<BIC_Building>(rules, SectionId::BLDG, out, seen, [](const BIC_BuildingStructure& b) {
        // Bit 2 is tested first, so a record with both bits set counts as a great wonder (6 + 32 =
        // 38); with neither bit set it is plain kBuilding.
        return (b.Characteristics & 4) ? kGreatWonder : (b.Characteristics & 8) ? kSmallWonder : int32_t(kBuilding);
    });
    addNames<BIC_Prototype>(rules, SectionId::PRTO, out, seen, [](const auto&) { return int32_t(kUnit); });
    return out;
}

bool isGameConceptKey(std::string_view key) {
    // A bare "GCON_" is refused. The prefix matches in any case, but every character, the prefix
    // included, must be an ASCII letter, digit or underscore, so "GCON_Fog of War" fails on its
    // blanks.
    if (!startsWithNoCase(key, "GCON_") || key.size() == 5) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Cuts from the front while more than kLineWidth characters remain; each pass emits one piece and
// drops it, plus the blank it was cut at, from `line`.
std::vector<std::string> wrapLine(std::string_view line) {
    std::vector<std::string> out;
    const auto startsSomething = [](std::string_view rest) {
        return !rest.empty() && (rest[0] == '#' || rest[0] == ';' || rest[0] == '^');
    };
    while (line.size() > kLineWidth) {
        size_t cut = 0, skip = 0;
        // Searches back from index kLineWidth for a blank whose following text does not start with
        // '#', ';' or '^'. Cutting there gives a piece of `at` characters, at most 120, and skips
        // the blank. Example: a blank at 118 gives a 118-character piece, and the next piece
        // starts at index 119.
        for (size_t at = kLineWidth; at > 0; --at)
            if (line[at] == ' ' && !startsSomething(line.substr(at + 1))) {
                cut = at;
                skip = 1;
                break;
            }
        // With no usable blank, the cut falls inside a word, at the last position whose rest does
        // not start with a marker; skip stays 0, so no character is lost.
        if (cut == 0)
            for (size_t at = kLineWidth; at > 0; --at)
                if (!startsSomething(line.substr(at))) {
                    cut = at;
                    break;
                }
        if (cut == 0) break;  // every place to cut would start a line the game reads otherwise
        out.emplace_back(line.substr(0, cut));
        line.remove_prefix(cut + skip);
    }
    // The remainder always comes last, and an empty input line yields one empty piece.
    out.emplace_back(line);
    return out;
}

PediaBook::PediaBook(PediaText civilopedia, PediaText icons, std::vector<RulesName> rules)
    : text_(std::move(civilopedia)), icons_(std::move(icons)) {
    // The rules are indexed before the articles, because rebuild takes titles and categories from
    // them.
    setRules(std::move(rules));
}

void PediaBook::setRules(std::vector<RulesName> rules) {
    // Replaces the rules and indexes them by upper-case key; for a key given twice, emplace keeps
    // the index of the first.
    rules_ = std::move(rules);
    rulesIndex_.clear();
    for (size_t i = 0; i < rules_.size(); ++i) rulesIndex_.emplace(upperKey(rules_[i].key), i);
    // Articles depend on the rules for their category and title, so they are rebuilt at once.
    rebuild();
}

void PediaBook::refresh() {
    rebuild();
}

namespace {

// With no rules to name it, "PRTO_Mounted_Warrior" is shown as "Mounted Warrior".
std::string titleOfKey(const std::string& key) {
    // Only the text after the first underscore is kept; a key without one, or one ending at its
    // first underscore, is its own title.
    const size_t bar = key.find('_');
    if (bar == std::string::npos || bar + 1 >= key.size()) return key;
    std::string title = key.substr(bar + 1);
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

}  // namespace

// Rebuilds articles_ and index_ from scratch in entry order, so an article's position is that of
// the first of its entries, and its key keeps that entry's spelling.
void PediaBook::rebuild() {
    articles_.clear();
    index_.clear();
    conceptKeys_.clear();
    // Concept keys are the trimmed body lines of the list entry that are neither blank nor ';'
    // comments; without the list, no article is a game concept.
    if (const auto* keys = text_.find(kConceptKeys)) {
        for (size_t i = keys->header + 1; i < keys->end; ++i) {
            const std::string_view t = trimBlanks(text_.lines()[i].text);
            if (!t.empty() && t[0] != ';') conceptKeys_.emplace_back(t);
        }
    }
    std::set<std::string> concepts;
    for (const auto& k : conceptKeys_) concepts.insert(upperKey(k));

    for (const auto& e : text_.entries()) {
        // Entries with an empty key, the two list entries and '#'-prefixed divider keys make no
        // article.
        if (e.key.empty() || isMarker(e.key) || e.key[0] == '#') continue;
        // A bare "DESC_" is no history page: at least one character must follow the prefix,
        // otherwise it stands as an article key of its own.
        const bool desc = startsWithNoCase(e.key, kDesc) && e.key.size() > kDesc.size();
        const std::string key = desc ? e.key.substr(kDesc.size()) : e.key;
        const std::string upper = upperKey(key);
        // KEY and DESC_KEY share one upper-case index slot; `added` is true only for whichever of
        // them comes first in the file.
        auto [it, added] = index_.emplace(upper, articles_.size());
        if (added) {
            Article a;
            a.key = key;
            a.title = titleOfKey(key);
            // Precedence: the game-concept list, then the rules, which also give the title, then
            // the key's prefix.
            if (concepts.count(upper)) {
                a.category = kGameConcept;
            } else if (const RulesName* r = rulesName(key)) {
                a.category = r->category;
                a.title = r->title;
                a.fromRules = true;
            } else {
                a.category = categoryOfPrefix(key);
            }
            articles_.push_back(std::move(a));
        }
        // A repeated entry for the same part just sets the flag again.
        Article& a = articles_[it->second];
        (desc ? a.hasDescription : a.hasText) = true;
        if (!desc && a.category == kGameConcept) {
            // A game concept's first line is its title, unless it already starts the text.
            const auto [first, last] = text_.bodyRange(e.key);
            // The title is the body's first line unless it starts with '^'; hasTitleLine applies
            // the same test, so partLines leaves this line out.
            if (first < last && text_.lines()[first].text.rfind('^', 0) != 0)
                a.title = std::string(trimBlanks(text_.lines()[first].text));
        }
    }
}

const Article* PediaBook::find(std::string_view key) const {
    // Matches in any case: "prto_warrior" finds the article keyed "PRTO_Warrior". The pointer is
    // valid only until the next rebuild.
    const auto it = index_.find(upperKey(key));
    return it == index_.end() ? nullptr : &articles_[it->second];
}

const RulesName* PediaBook::rulesName(std::string_view key) const {
    const auto it = rulesIndex_.find(upperKey(key));
    return it == rulesIndex_.end() ? nullptr : &rules_[it->second];
}

std::string PediaBook::entryKey(std::string_view key, ArticlePart part) const {
    // Builds the plain spelling, then returns the file's own header spelling when the entry
    // exists, so later lookups and edits use the key as written.
    const std::string plain = part == ArticlePart::Text ? std::string(key) : std::string(kDesc) + std::string(key);
    const auto* e = text_.find(plain);
    return e ? e->key : plain;
}

namespace {
bool hasTitleLine(const PediaBook& book, const PediaText& text, std::string_view key, ArticlePart part) {
    const Article* a = book.find(key);
    // Only the text part of a game concept that has text can carry a title line.
    if (!a || a->category != kGameConcept || part != ArticlePart::Text || !a->hasText) return false;
    const auto [first, last] = text.bodyRange(book.entryKey(key, part));
    return first < last && text.lines()[first].text.rfind('^', 0) != 0;
}
}  // namespace

std::vector<std::string> PediaBook::partLines(std::string_view key, ArticlePart part) const {
    const std::string entry = entryKey(key, part);
    // A part whose entry is missing reads as no lines.
    if (!text_.find(entry)) return {};
    std::vector<std::string> out;
    for (const auto& l : text_.body(entry)) out.push_back(l.text);
    // Drops the concept's title line so that edit mode shows only the text; setPart puts it back
    // when storing.
    if (hasTitleLine(*this, text_, key, part)) out.erase(out.begin());
    return out;
}

std::string PediaBook::partText(std::string_view key, ArticlePart part) const {
    const std::vector<std::string> lines = partLines(key, part);
    std::string t;
    // Joined without a trailing newline: lines "a" and "b" give "a\nb", and no lines give an empty
    // string.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) t += '\n';
        t += lines[i];
    }
    return t;
}

std::vector<std::string> PediaBook::storedLines(std::string_view key, ArticlePart part,
                                                std::string_view edited) const {
    // An edited line equal to a line the part already has is kept as is, even past 120 characters.
    // The multiset lets each old line match only once, so a line repeated more often than before
    // goes through wrapLine on its extra copies.
    const std::vector<std::string> old = partLines(key, part);
    std::multiset<std::string_view> kept(old.begin(), old.end());
    std::vector<std::string> out;
    size_t from = 0;
    // The <= makes the text after the last '\n' a line too: "a\nb" gives "a" and "b", "a\n" gives
    // "a" and "" (dropped below), and empty input gives one empty line.
    while (from <= edited.size()) {
        size_t to = edited.find('\n', from);
        if (to == std::string_view::npos) to = edited.size();
        std::string_view line = edited.substr(from, to - from);
        // CRLF line breaks are read like LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        from = to + 1;
        const auto same = kept.find(line);
        if (same != kept.end()) {
            kept.erase(same);
            out.emplace_back(line);
        } else {
            for (auto& piece : wrapLine(line)) out.push_back(std::move(piece));
        }
    }
    // Drops trailing lines that are blank or start with ';' once trimmed; blank lines and comments
    // in the middle stay.
    while (!out.empty()) {
        const std::string_view t = trimBlanks(out.back());
        if (!t.empty() && t[0] != ';') break;
        out.pop_back();
    }
    return out;
}

std::vector<IconEntry> PediaBook::iconEntries() const {
    std::vector<IconEntry> out;
    // Each call parses every entry anew, so a result a caller keeps does not follow later edits.
    for (const auto& e : icons_.entries()) {
        IconEntry ie;
        ie.key = e.key;
        ie.name = e.key.substr(0, e.key.find(' '));
        for (size_t i = e.header + 1; i < e.end; ++i) {
            const std::string_view t = trimBlanks(icons_.lines()[i].text);
            if (t.empty() || t[0] == ';') continue;
            // Only the first meaningful line can name a layout, in any case. A matching word is
            // consumed; any other word becomes the first value.
            if (ie.values.empty() && ie.layout == 0) {
                if (equalsNoCase(t, "SINGLE")) ie.layout = 1;
                if (equalsNoCase(t, "ERA")) ie.layout = 2;
                if (equalsNoCase(t, "CULTURE")) ie.layout = 3;
                if (ie.layout) continue;
            }
            ie.values.emplace_back(t);
        }
        // ICON_SS and ICON_BLDG are tested before the general ICON_, so those entries get kind 3;
        // keys that match no test keep kind 0.
        if (startsWithNoCase(ie.key, "ICON_SS") || startsWithNoCase(ie.key, "ICON_BLDG"))
            ie.kind = 3;
        else if (startsWithNoCase(ie.key, "ICON_"))
            ie.kind = 1;
        else if (startsWithNoCase(ie.key, "TECH"))
            ie.kind = 5;
        else if (startsWithNoCase(ie.key, "ANIMNAME"))
            ie.kind = 6;
        else if (startsWithNoCase(ie.key, "UNITICON"))
            ie.kind = 7;
        out.push_back(std::move(ie));
    }
    return out;
}

std::vector<IconEntry> PediaBook::iconsOf(std::string_view key) const {
    std::vector<IconEntry> out;
    // Builds every entry, then keeps those that PediaText::belongsTo accepts for `key`.
    for (auto& e : iconEntries())
        if (PediaText::belongsTo(e.key, key, key)) out.push_back(std::move(e));
    return out;
}

std::vector<std::string> PediaBook::rulesKeysWithoutArticle() const {
    std::vector<std::string> out;
    // In rules order, the keys that match no article in any case.
    for (const auto& r : rules_)
        if (!find(r.key)) out.push_back(r.key);
    return out;
}

std::vector<std::string> PediaBook::iconKeysWithoutArticle() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& e : icons_.entries()) {
        // Only ICON_ entries count. The key after the five-character prefix must be non-empty and
        // hold no blank, and each key is listed once, in its first spelling.
        if (!startsWithNoCase(e.key, "ICON_")) continue;
        const std::string key = e.key.substr(5);
        if (key.empty() || key.find(' ') != std::string::npos || find(key)) continue;
        if (seen.insert(upperKey(key)).second) out.push_back(key);
    }
    return out;
}

}  // namespace vorn::pedia

/*
 * Wraps a PediaBook as an editable document of the two files, with undo, loading, saving and
 * change tracking. Each edit checks its input and tries the change on the live text or on a copy,
 * so a refusal, thrown as EditRefused, leaves the text as it was. Then it hands apply a command
 * whose redo and undo put exact lines or entries in or out and call book_.refresh. savedText_ and
 * savedIcons_ hold the bytes last read or written, which civilopediaChanged and iconsChanged
 * compare against. keptPictures_ remembers, per icon entry, the building pictures a layout change
 * hid, until the next reload.
 */
#include "ops/pedia/pedia_document.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <span>

#include "core/backup.h"
#include "core/input_file.h"
#include "edit/command.h"

namespace vorn::pedia {

namespace fs = std::filesystem;
using gametext::GameTextRefused;
using gametext::PediaText;
using gametext::TextLine;

namespace {

// Lines kept from `old` keep their own line ends.
std::vector<TextLine> keepEnds(const std::vector<TextLine>& old, const std::vector<std::string>& lines) {
    // Matches by text: each new line takes the end of an unused old line with the same text and
    // uses it up, so duplicate lines each get one of the old ends; a line with no match gets an
    // empty end.
    std::multimap<std::string, std::string> ends;
    for (const auto& l : old) ends.emplace(l.text, l.end);
    std::vector<TextLine> out;
    for (const auto& l : lines) {
        TextLine t{l, {}};
        if (auto it = ends.find(l); it != ends.end()) {
            t.end = it->second;
            ends.erase(it);
        }
        out.push_back(std::move(t));
    }
    return out;
}

// A line beginning with "#" would start an entry of its own.
void refuseEntryStarts(const std::vector<TextLine>& lines) {
    // The first line starting with '#' throws, before anything has changed.
    for (const auto& l : lines)
        if (!l.text.empty() && l.text[0] == '#')
            throw edit::EditRefused("the line \"" + l.text +
                                    "\" begins with \"#\", which would start an entry of its own");
}

}  // namespace

void PediaDocument::replaceBody(File file, std::string label, std::string entry, std::vector<TextLine> now) {
    // The lambda looks the model up through book_ each time it is called, and the commands call it
    // only when they run.
    const auto text = [this, file]() -> PediaText& {
        return file == File::Icons ? book_.iconsText() : book_.civilopediaText();
    };
    // The entry's whole lines before and after, ends included: at the end of a file without a last
    // line end the header's own end moves, and undo must give back the very bytes.
    PediaText& t = text();
    const std::vector<TextLine> before = t.entryLines(entry);
    try {
        t.replaceBody(entry, std::move(now));  // refuses before it changes anything
    } catch (const GameTextRefused& e) {
        throw edit::EditRefused(e.what());
    }
    const std::vector<TextLine> after = t.entryLines(entry);
    // The text goes back to `before` here, so the change reaches it only through the command given
    // to apply; redo and undo then swap the entry's whole lines.
    t.putEntryLines(entry, before);
    apply(edit::makeCommand(
        std::move(label),
        [this, text, entry, after] {
            text().putEntryLines(entry, after);
            book_.refresh();
        },
        [this, text, entry, before] {
            text().putEntryLines(entry, before);
            book_.refresh();
        }));
}

// Reads at most kTextLimit; on failure it returns nothing and fills `error`.
std::optional<std::string> readTextFile(const fs::path& path, std::string& error) {
    return tryReadInputText(path, kTextLimit, error);
}

// Builds "$LINK<text=key>": ("Warriors", "PRTO_Warrior") gives "$LINK<Warriors=PRTO_Warrior>".
// Characters that would end the text or key early, and blanks or line breaks in the key, are
// refused.
std::string linkMarkup(std::string_view text, std::string_view key) {
    if (text.empty() || text.find_first_of("=>\r\n") != std::string_view::npos)
        throw edit::EditRefused("a link's text cannot be empty or hold \"=\", \">\" or a line break");
    if (key.empty() || key.find_first_of("=<> \t\r\n") != std::string_view::npos)
        throw edit::EditRefused("\"" + std::string(key) + "\" cannot be the key of a link");
    return "$LINK<" + std::string(text) + "=" + std::string(key) + ">";
}

// Diagnostics go to quiet_ by default, and the bytes read become the saved state, so a fresh
// document shows no changes.
PediaDocument::PediaDocument(PediaBook book, fs::path civilopedia, fs::path icons)
    : book_(std::move(book)), iconsPath_(std::move(icons)), diag_(&quiet_) {
    setPath(std::move(civilopedia));
    savedText_ = book_.civilopedia().bytes();
    savedIcons_ = book_.icons().bytes();
}

std::unique_ptr<PediaDocument> PediaDocument::open(const fs::path& civilopedia, const fs::path& icons,
                                                   std::vector<RulesName> rules, std::string& error) {
    // Both files must read; on the first failure `error` says why and no document is made.
    auto text = readTextFile(civilopedia, error);
    if (!text) return nullptr;
    auto pics = readTextFile(icons, error);
    if (!pics) return nullptr;
    PediaBook book(PediaText::parse(*text), PediaText::parse(*pics), std::move(rules));
    return std::make_unique<PediaDocument>(std::move(book), civilopedia, icons);
}

bool PediaDocument::reload(PediaFiles which, const fs::path& path, std::string& error) {
    std::optional<std::string> text, pics;
    // Both reads happen before anything changes, so a failed read leaves the document as it was.
    // With Both, the current paths are read again and `path` is not used; with one file, `path` is
    // read and becomes that file's path.
    if (which != PediaFiles::Icons &&
        !(text = readTextFile(which == PediaFiles::Both ? this->path() : path, error)))
        return false;
    if (which != PediaFiles::Civilopedia &&
        !(pics = readTextFile(which == PediaFiles::Both ? iconsPath_ : path, error)))
        return false;
    if (text) {
        book_.civilopediaText() = PediaText::parse(*text);
        savedText_ = *text;
        if (which == PediaFiles::Civilopedia) setPath(path);
    }
    if (pics) {
        book_.iconsText() = PediaText::parse(*pics);
        savedIcons_ = *pics;
        if (which == PediaFiles::Icons) iconsPath_ = path;
    }
    // Undo history and hidden building pictures refer to the old text, so both are dropped.
    book_.refresh();
    undoStack().clear();
    keptPictures_.clear();
    return true;
}

void PediaDocument::setPart(std::string_view key, ArticlePart part, std::string_view edited) {
    const Article* a = book_.find(key);
    if (!a) throw edit::EditRefused("there is no article \"" + std::string(key) + "\"");
    // The key is copied out before editing, because the Article pointer is no longer valid after
    // the next rebuild.
    const std::string articleKey = a->key;
    const std::string entry = book_.entryKey(articleKey, part);
    std::vector<std::string> lines = book_.storedLines(articleKey, part, edited);
    PediaText& text = book_.civilopediaText();
    const bool exists = text.find(entry) != nullptr;
    if (!exists) {
        // A missing part is inserted with the other part's entry as its place when that entry
        // exists; an empty edit of a missing part creates nothing.
        const std::string other = book_.entryKey(
            articleKey, part == ArticlePart::Text ? ArticlePart::Description : ArticlePart::Text);
        if (lines.empty()) return;
        lines.emplace_back();  // a blank line before the next entry
        std::vector<std::string> body = lines;
        // The insert is tried on the live text, and the whole text is restored afterwards whether
        // it failed or not, so that only the command changes it.
        const PediaText before = text;
        try {
            text.insertEntry(entry, body,
                             text.find(other) ? std::optional<std::string_view>(other) : std::nullopt);
        } catch (const GameTextRefused& e) {
            text = before;
            throw edit::EditRefused(e.what());
        }
        text = before;
        apply(edit::makeCommand(
            "Edit " + entry,
            [this, entry, body, other] {
                auto& t = book_.civilopediaText();
                t.insertEntry(entry, body,
                              t.find(other) ? std::optional<std::string_view>(other) : std::nullopt);
                book_.refresh();
            },
            [this, entry] {
                // Undo removes the entry the redo added.
                book_.civilopediaText().removeEntry(entry);
                book_.refresh();
            }));
        return;
    }
    const std::vector<TextLine> old = text.body(entry);
    std::vector<TextLine> now = keepEnds(old, lines);
    // A game concept keeps its title line in front of the text.
    const std::vector<std::string> shown = book_.partLines(articleKey, part);
    // old is longer than shown only when partLines dropped a concept's title line; putting
    // old.front() back keeps the title and its line end.
    if (old.size() > shown.size()) now.insert(now.begin(), old.front());
    refuseEntryStarts(now);
    // An edit that changes neither text nor line ends records no command.
    if (now == old) return;
    replaceBody(File::Civilopedia, "Edit " + entry, entry, std::move(now));
}

void PediaDocument::setTitle(std::string_view key, std::string_view title) {
    const Article* a = book_.find(key);
    // Only a game concept's text entry holds a title line.
    if (!a || a->category != kGameConcept || !a->hasText)
        throw edit::EditRefused("only a game concept has a title of its own");
    const std::string t(gametext::trimBlanks(title));
    // A title must not start with '^', which rebuild would not read as a title, nor with '#' or
    // ';', which would start an entry or a comment.
    if (t.empty() || t[0] == '^' || t[0] == '#' || t[0] == ';' ||
        t.find_first_of("\r\n") != std::string::npos)
        throw edit::EditRefused(
            "a title must not be empty, begin with \"^\", \"#\" or \";\", or hold a line break");
    const std::string entry = book_.entryKey(a->key, ArticlePart::Text);
    const std::vector<TextLine> old = book_.civilopedia().body(entry);
    std::vector<TextLine> now = old;
    // An empty body, or one whose first line starts with '^', has no title yet, so the title is
    // inserted in front; otherwise the first line is replaced in place and keeps its line end.
    const bool hasTitle = !old.empty() && old.front().text.rfind('^', 0) != 0;
    if (hasTitle) {
        if (old.front().text == t) return;
        now.front().text = t;
    } else {
        now.insert(now.begin(), TextLine{t, {}});
    }
    replaceBody(File::Civilopedia, "Edit title of " + entry, entry, std::move(now));
}

void PediaDocument::setIconLines(std::string_view iconKey, std::string_view edited) {
    const auto* e = book_.icons().find(iconKey);
    if (!e) throw edit::EditRefused("there is no picture entry \"" + std::string(iconKey) + "\"");
    const std::string entry = e->key;
    const std::vector<TextLine> old = book_.icons().body(entry);
    std::vector<std::string> lines;
    size_t from = 0;
    // Unlike storedLines, these lines are neither wrapped nor matched against old text except for
    // their ends; trailing blank lines are dropped, but trailing comments stay.
    while (from <= edited.size()) {
        size_t to = edited.find('\n', from);
        if (to == std::string_view::npos) to = edited.size();
        std::string_view l = edited.substr(from, to - from);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.emplace_back(l);
        from = to + 1;
    }
    while (!lines.empty() && gametext::trimBlanks(lines.back()).empty()) lines.pop_back();
    const std::vector<TextLine> now = keepEnds(old, lines);
    refuseEntryStarts(now);
    if (now == old) return;
    replaceBody(File::Icons, "Edit " + entry, entry, now);
}

namespace {

// The entry after which a new article of the category goes: the last entry of the last article
// of that base category; nothing for the end of the entries.
std::optional<std::string> placeFor(const PediaBook& book, int32_t category) {
    const Article* last = nullptr;
    // `last` ends as the latest matching article in article order, which is the order of their
    // first entries in the file.
    for (const auto& a : book.articles())
        if (baseCategory(a.category) == baseCategory(category)) last = &a;
    if (!last) return std::nullopt;
    const std::string text = book.entryKey(last->key, ArticlePart::Text);
    const std::string desc = book.entryKey(last->key, ArticlePart::Description);
    const auto* t = book.civilopedia().find(text);
    const auto* d = book.civilopedia().find(desc);
    // When both parts exist, the one whose header comes later is returned, so a new article goes
    // after the whole of the last one.
    if (t && d) return t->header > d->header ? text : desc;
    return t ? text : desc;
}

}  // namespace

std::string PediaDocument::addArticle(std::string_view keyIn) {
    const std::string key(gametext::trimBlanks(keyIn));
    // A blank or a link character would make the key unusable in a header or a $LINK.
    if (key.empty() || key.find_first_of(" \t=<>") != std::string::npos)
        throw edit::EditRefused(
            "\"" + key +
            "\" cannot be an article's key: it must not be empty or hold a blank, \"=\", \"<\" or \">\"");
    // rebuild would fold such a key into another article as its history page.
    if (gametext::startsWithNoCase(key, "DESC_"))
        throw edit::EditRefused("\"" + key + "\" would be read as the history page of \"" + key.substr(5) +
                                "\"");
    if (book_.find(key)) throw edit::EditRefused("there is an article \"" + key + "\" already");
    const RulesName* r = book_.rulesName(key);
    // The category only chooses the place: after the last article of the same base category, or
    // the end of the entries when there is none.
    const int32_t category = r ? r->category : categoryOfPrefix(key);
    const std::optional<std::string> after = placeFor(book_, category);
    // A new article starts with one empty line.
    const std::vector<std::string> body{""};
    {
        // Tried on a copy, so a refusal changes nothing.
        PediaText probe = book_.civilopedia();
        try {
            probe.insertEntry(key, body, after);
        } catch (const GameTextRefused& e) {
            throw edit::EditRefused(e.what());
        }
    }
    apply(edit::makeCommand(
        "Add article " + key,
        [this, key, body, after] {
            book_.civilopediaText().insertEntry(key, body, after);
            book_.refresh();
        },
        [this, key] {
            book_.civilopediaText().removeEntry(key);
            book_.refresh();
        }));
    return key;
}

namespace {

struct NewPictureEntry {
    std::string key;
    std::vector<std::string> body;
    std::string kindPrefix;  // the new entry goes after the last one of its kind
};

// `buildingRow`: the row of the building icon sheets a new building's entry names.
std::vector<NewPictureEntry> pictureEntriesOf(const std::string& key, int32_t buildingRow = 0) {
    // The part up to and including the first '_' picks the kind, in any case. The rest gives a
    // lower-case stem without underscores and a folder name with blanks: "PRTO_Mounted_Warrior"
    // gives ICON_PRTO_Mounted_Warrior with ...units\mountedwarriorlarge.pcx and ...small.pcx, and
    // ANIMNAME_PRTO_Mounted_Warrior naming folder "Mounted Warrior".
    const size_t bar = key.find('_');
    // Without an underscore, bar + 1 wraps to 0, so the prefix is empty, no kind matches and the
    // result is empty.
    const std::string prefix = upperKey(key.substr(0, bar + 1));
    const std::string name = key.substr(bar + 1);
    std::string stem;
    for (char c : name)
        if (c != '_') stem += char(std::tolower(static_cast<unsigned char>(c)));
    std::string folder = name;
    std::replace(folder.begin(), folder.end(), '_', ' ');
    const std::string icons = "art\\civilopedia\\icons\\";
    if (prefix == "PRTO_")
        return {{"ICON_" + key,
                 {icons + "units\\" + stem + "large.pcx", icons + "units\\" + stem + "small.pcx"},
                 "ICON_PRTO_"},
                {"ANIMNAME_" + key, {folder}, "ANIMNAME_PRTO_"}};
    // Technology entries use the key itself: "TECH_Bronze_Working" names
    // ...bronzeworking-small.pcx, and "TECH_Bronze_Working_LARGE" names
    // ...bronzeworking-large.pcx.
    if (prefix == "TECH_") {
        const std::string art = "Art\\tech chooser\\Icons\\" + stem;
        return {{key, {art + "-small.pcx"}, "TECH_"}, {key + "_LARGE", {art + "-large.pcx"}, "TECH_"}};
    }
    // A building gets the SINGLE layout, its icon-sheet row, then its large and small pictures.
    if (prefix == "BLDG_")
        return {{"ICON_" + key,
                 {"SINGLE", std::to_string(buildingRow), icons + "buildings\\" + stem + "large.pcx",
                  icons + "buildings\\" + stem + "small.pcx"},
                 "ICON_BLDG_"}};
    if (prefix == "GOOD_")
        return {{"ICON_" + key,
                 {icons + "resources\\" + stem + "large.pcx", icons + "resources\\" + stem + "small.pcx"},
                 "ICON_GOOD_"}};
    if (prefix == "TERR_" || prefix == "TFRM_" || prefix == "GOVT_" || prefix == "RACE_")
        return {{"ICON_" + key, {icons + stem + "large.pcx", icons + stem + "small.pcx"}, "ICON_" + prefix}};
    return {};
}

// The last entry of the icon file whose key begins with `prefix` (a technology's large icons apart
// from its small ones).
std::optional<std::string> lastOfKind(const PediaText& icons, const std::string& prefix, bool large) {
    // `prefix` must be upper case, as every caller passes it, because keys are compared
    // upper-cased. For TECH_, the small and the _LARGE entries form separate runs.
    std::optional<std::string> last;
    for (const auto& e : icons.entries()) {
        const std::string upper = upperKey(e.key);
        if (!upper.starts_with(prefix)) continue;
        if (prefix == "TECH_" && upper.ends_with("_LARGE") != large) continue;
        last = e.key;
    }
    return last;
}

}  // namespace

void PediaDocument::setIconEntry(std::string_view iconKey, const std::vector<std::string>& lines,
                                 std::string_view kindPrefix) {
    // An existing entry is rewritten through setIconLines; the final newline of the joined text
    // gives an empty last line, which setIconLines drops.
    if (book_.icons().find(iconKey)) {
        std::string edited;
        for (const auto& l : lines) edited += l + "\n";
        setIconLines(iconKey, edited);
        return;
    }
    const std::string key(iconKey);
    if (key.empty() || key.find_first_of("\r\n") != std::string::npos)
        throw edit::EditRefused("\"" + key + "\" cannot be the key of a picture entry");
    std::vector<TextLine> check;
    for (const auto& l : lines) check.push_back({l, {}});
    refuseEntryStarts(check);
    // The new entry goes after the last entry of its kind; a key ending in _LARGE is placed only
    // among _LARGE technology entries.
    const auto after = lastOfKind(book_.icons(), upperKey(kindPrefix), upperKey(key).ends_with("_LARGE"));
    {
        PediaText probe = book_.icons();
        try {
            probe.insertEntry(key, lines, after);
        } catch (const GameTextRefused& e) {
            throw edit::EditRefused(e.what());
        }
    }
    apply(edit::makeCommand(
        "Add " + key,
        [this, key, lines, after] {
            book_.iconsText().insertEntry(key, lines, after);
            book_.refresh();
        },
        [this, key] {
            book_.iconsText().removeEntry(key);
            book_.refresh();
        }));
}

size_t PediaDocument::cultureGroups() const {
    // Counts from the first building entry with the CULTURE layout and at least three values,
    // taking the values after the first in pairs: 11 values give (11 - 1) / 2 = 5 groups. Without
    // such an entry, kCultureGroups.
    for (const IconEntry& e : book_.iconEntries())
        if (e.kind == 3 && e.layout == 3 && e.values.size() >= 3) return (e.values.size() - 1) / 2;
    return kCultureGroups;
}

size_t PediaDocument::setBuildingLayout(std::string_view iconKey, BuildingLayout layout) {
    const auto* e = book_.icons().find(iconKey);
    if (!e) throw edit::EditRefused("there is no picture entry \"" + std::string(iconKey) + "\"");
    const std::string entry = e->key;
    std::vector<std::string> body;
    for (const auto& l : book_.icons().body(entry)) body.push_back(l.text);
    // withBuildingLayout reads and updates `kept`, the pictures this entry's earlier layouts took
    // out. It is stored back only after setIconEntry succeeded, so a refused edit leaves
    // keptPictures_ as it was.
    BuildingPictures kept = keptPictures_[upperKey(entry)];
    const std::vector<std::string> lines = withBuildingLayout(body, layout, cultureGroups(), &kept);
    setIconEntry(entry, lines, "ICON_BLDG_");
    keptPictures_[upperKey(entry)] = kept;
    // Copies of a picture still shown (a layout's filled places) are no loss.
    size_t hidden = 0;
    // Counts the kept pictures that no line past the first two names, compared without case.
    // Example: two kept pictures, one still named, returns 1.
    for (const auto* pictures : {&kept.large, &kept.small})
        for (const std::string& p : *pictures)
            hidden += std::none_of(lines.begin() + 2, lines.end(),
                                   [&](const std::string& l) { return upperKey(l) == upperKey(p); });
    return hidden;
}

bool PediaDocument::hasPictureKind(const std::string& key) {
    return !pictureEntriesOf(key).empty();
}

std::vector<std::string> PediaDocument::addPictureEntries(std::string_view keyIn) {
    const Article* a = book_.find(keyIn);
    if (!a) throw edit::EditRefused("there is no article \"" + std::string(keyIn) + "\"");
    const std::string key = a->key;
    // A new building takes the row after the last one the icon file names: the sheets get it drawn.
    int32_t row = 0;
    // Only building entries with a layout word count, and first values stoi cannot read are
    // skipped. Example: entries naming rows 0 to 12 give row 13.
    for (const IconEntry& e : book_.iconEntries())
        if (e.kind == 3 && e.layout != 0 && upperKey(e.key).starts_with("ICON_BLDG_") && !e.values.empty())
            try {
                row = std::max(row, int32_t(std::stoi(e.values[0])) + 1);
            } catch (const std::exception&) {
            }
    const std::vector<NewPictureEntry> wanted = pictureEntriesOf(key, row);
    if (wanted.empty())
        throw edit::EditRefused("\"" + key +
                                "\" is not of a kind whose picture entries can be made from its key");
    std::vector<std::pair<NewPictureEntry, std::optional<std::string>>> adds;
    // Inserts into a copy one entry at a time, so each place and each refusal is judged with the
    // earlier new entries already there; entries that exist are skipped.
    PediaText probe = book_.icons();
    for (const NewPictureEntry& e : wanted) {
        if (probe.find(e.key)) continue;
        const auto after = lastOfKind(probe, e.kindPrefix, upperKey(e.key).ends_with("_LARGE"));
        try {
            probe.insertEntry(e.key, e.body, after);
        } catch (const GameTextRefused& refused) {
            throw edit::EditRefused(refused.what());
        }
        adds.emplace_back(e, after);
    }
    // Refused when every wanted entry exists already.
    if (adds.empty()) throw edit::EditRefused("\"" + key + "\" has its picture entries already");
    apply(edit::makeCommand(
        "Add pictures of " + key,
        [this, adds] {
            // Redo inserts in the order the probe used, so each stored place exists by then; undo
            // removes in reverse order.
            for (const auto& [e, after] : adds) book_.iconsText().insertEntry(e.key, e.body, after);
            book_.refresh();
        },
        [this, adds] {
            for (auto it = adds.rbegin(); it != adds.rend(); ++it)
                book_.iconsText().removeEntry(it->first.key);
            book_.refresh();
        }));
    std::vector<std::string> keys;
    for (const auto& [e, after] : adds) keys.push_back(e.key);
    return keys;
}

std::string PediaDocument::addGameConcept(std::string_view nameIn) {
    const std::string name(gametext::trimBlanks(nameIn));
    // The prefix is added unless already present in any case: "Fog_of_War" gives
    // "GCON_Fog_of_War", titled "Fog of War" below.
    const std::string key = gametext::startsWithNoCase(name, "GCON_") ? name : "GCON_" + name;
    if (!isGameConceptKey(key))
        throw edit::EditRefused(
            "\"" + key + "\" cannot be a game concept's key: after \"GCON_\" only letters, digits and \"_\"");
    if (book_.find(key)) throw edit::EditRefused("there is an article \"" + key + "\" already");
    // The list is checked on its own, because a key can be listed there without an article.
    for (const auto& k : book_.gameConceptKeys())
        if (gametext::equalsNoCase(k, key))
            throw edit::EditRefused("the game-concept list has \"" + key + "\" already");
    const auto* list = book_.civilopedia().find("GAME_CONCEPTS_KEYS");
    if (!list)
        throw edit::EditRefused("the civilopedia has no \"#GAME_CONCEPTS_KEYS\" list to add the key to");
    const std::string listKey = list->key;
    // The key list's whole lines before and after, so that undo gives back the very bytes.
    const std::vector<TextLine> oldList = book_.civilopedia().entryLines(listKey);
    std::vector<TextLine> newList;
    {
        // The longer list is made on the live text, then the old lines are put back; a refusal
        // leaves the old list untouched.
        PediaText& t = book_.civilopediaText();
        std::vector<TextLine> keys = t.body(listKey);
        keys.push_back({key, {}});
        try {
            t.replaceBody(listKey, std::move(keys));
        } catch (const GameTextRefused& e) {
            throw edit::EditRefused(e.what());
        }
        newList = t.entryLines(listKey);
        t.putEntryLines(listKey, oldList);
    }
    // substr(5) works for either spelling, because the prefix is five characters in any case.
    std::string title = key.substr(5);
    for (char& c : title)
        if (c == '_') c = ' ';
    const std::vector<std::string> body{title, ""};
    // The place is taken from the articles as they stand before the add, after the last game
    // concept.
    const std::optional<std::string> after = placeFor(book_, kGameConcept);
    apply(edit::makeCommand(
        "Add game concept " + key,
        [this, key, body, after, listKey, newList] {
            auto& t = book_.civilopediaText();
            const PediaText before = t;
            try {
                // The list first: newList was taken before the new entry stood after it.
                t.putEntryLines(listKey, newList);
                t.insertEntry(key, body, after);
            } catch (...) {
                // If either step fails, the whole text goes back to its state before redo, so a
                // half-done add never stays.
                t = before;
                throw;
            }
            book_.refresh();
        },
        [this, key, listKey, oldList] {
            auto& t = book_.civilopediaText();
            // Undo reverses redo's two steps in the opposite order.
            t.removeEntry(key);
            t.putEntryLines(listKey, oldList);
            book_.refresh();
        }));
    return key;
}

bool PediaDocument::civilopediaChanged() const {
    // Compares with the bytes last read or saved, so edits that bring the text back to those bytes
    // count as unchanged.
    return book_.civilopedia().bytes() != savedText_;
}

bool PediaDocument::iconsChanged() const {
    return book_.icons().bytes() != savedIcons_;
}

bool PediaDocument::writeOne(const fs::path& target, const std::string& bytes) {
    std::string error;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The old file is moved aside as a backup before the write. Any result other than Written
    // fails, and an empty error message becomes a message about the backup.
    const WriteResult r = writeFileWithBackup(target, std::span<const uint8_t>(data, bytes.size()),
                                              BackupRule::MoveAside, dateMarkBAKs_, *diag_, error);
    if (r == WriteResult::Written) return true;
    setLastError(target.string() + ": " + (error.empty() ? "the backup could not be made" : error));
    return false;
}

void PediaDocument::markCleanIfSaved() {
    // The undo stack is marked clean only when both files match what was last read or saved;
    // saving one of two changed files leaves it unclean.
    if (!civilopediaChanged() && !iconsChanged()) undoStack().setClean();
}

bool PediaDocument::saveFiles(PediaFiles which, const fs::path& civilopediaTarget,
                              const fs::path& iconsTarget) {
    // The civilopedia is written first, and when that fails the icons file is not tried. An empty
    // target means the file's current path; a written file's path and saved bytes follow the
    // target.
    if (which != PediaFiles::Icons) {
        const fs::path to = civilopediaTarget.empty() ? path() : civilopediaTarget;
        std::string bytes = book_.civilopedia().bytes();
        if (!writeOne(to, bytes)) return false;
        savedText_ = std::move(bytes);
        setPath(to);
    }
    if (which != PediaFiles::Civilopedia) {
        const fs::path to = iconsTarget.empty() ? iconsPath_ : iconsTarget;
        std::string bytes = book_.icons().bytes();
        if (!writeOne(to, bytes)) return false;
        savedIcons_ = std::move(bytes);
        iconsPath_ = to;
    }
    markCleanIfSaved();
    return true;
}

bool PediaDocument::write(const fs::path& target) {
    // Saves both files; only the civilopedia's target is passed.
    return saveFiles(PediaFiles::Both, target);
}

}  // namespace vorn::pedia

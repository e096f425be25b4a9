#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gametext/pedia_text.h"

namespace vorn {
class BIC2;
}

namespace vorn::pedia {

// The categories of the civilopedia, numbered as the language file's PEDIAMENUS entries. Buildings
// and resources carry a sub-kind as a multiple of 16 on top (a great wonder is 6 + 32); the low four
// bits give the base category.
enum Category : int32_t {
    kNoCategory = -1,
    kRace = 0,
    kWorkerJob = 1,
    kGovernment = 2,
    kTerrain = 3,
    kResource = 4,
    kTechnology = 5,
    kBuilding = 6,
    kUnit = 7,
    kGameConcept = 8,
};
constexpr int32_t kSmallWonder = kBuilding + 16;
constexpr int32_t kGreatWonder = kBuilding + 32;
constexpr int32_t kLuxury = kResource + 16;
constexpr int32_t kStrategic = kResource + 32;

constexpr int32_t baseCategory(int32_t category) { return category < 0 ? category : category & 15; }

// The category a key's first letters name ("PRTO" units, ...), kNoCategory for others.
int32_t categoryOfPrefix(std::string_view key);

// A rules record's civilopedia key with the category and name it gives its article.
struct RulesName {
    std::string key;
    int32_t category = kNoCategory;
    std::string title;
};

// The civilopedia keys of the rules' civilizations, worker jobs, governments, terrains, resources,
// technologies, buildings and units, each once (a unit's strategy copies share its key).
std::vector<RulesName> rulesNames(const BIC2& rules);

enum class ArticlePart { Text, Description };

// One article: the entries "#KEY" (its text) and "#DESC_KEY" (its history page), either may be
// missing.
struct Article {
    std::string key;  // as the first of its entries spells it
    std::string title;
    int32_t category = kNoCategory;
    bool hasText = false;
    bool hasDescription = false;
    bool fromRules = false;  // a rules record has this key
};

// A PediaIcons.txt entry as the game reads it.
struct IconEntry {
    std::string key;
    std::string name;  // the key up to its first blank
    // The value lines: file paths below the game folder, a folder under Art\Units, a number.
    std::vector<std::string> values;
    int32_t layout = 0;  // 1 SINGLE, 2 ERA, 3 CULTURE (a building's icon row)
    int32_t kind = 0;    // 3 ICON_SS/ICON_BLDG, 1 other ICON_, 5 TECH, 6 ANIMNAME, 7 UNITICON, 0 others
};

// Both civilopedia files as articles and icon entries over their lossless text models: every line
// not edited writes back as read. Keys match without case, as the game finds them.
class PediaBook {
public:
    PediaBook() = default;
    PediaBook(gametext::PediaText civilopedia, gametext::PediaText icons, std::vector<RulesName> rules);

    const gametext::PediaText& civilopedia() const { return text_; }
    const gametext::PediaText& icons() const { return icons_; }
    const std::vector<RulesName>& rules() const { return rules_; }
    const std::vector<Article>& articles() const { return articles_; }
    const std::vector<std::string>& gameConceptKeys() const { return conceptKeys_; }
    const Article* find(std::string_view key) const;
    const RulesName* rulesName(std::string_view key) const;

    // The header key of an article part: "KEY" or "DESC_KEY" as the file spells it (the plain form
    // when the file has none).
    std::string entryKey(std::string_view key, ArticlePart part) const;
    // The part's lines as in the file; a game concept's text without its title line.
    std::vector<std::string> partLines(std::string_view key, ArticlePart part) const;
    // The part as one text, its lines joined with "\n" (what edit mode shows).
    std::string partText(std::string_view key, ArticlePart part) const;
    // The lines an edit (`edited`, "\n" between lines) is stored as: lines the part has already stay
    // as they are; other lines longer than 120 characters are wrapped; blank lines and comments at
    // the end are dropped (they would fall outside the article).
    std::vector<std::string> storedLines(std::string_view key, ArticlePart part, std::string_view edited) const;

    std::vector<IconEntry> iconEntries() const;
    // The icon entries of the article: ICON_KEY, ANIMNAME_KEY, TECH pictures, leader faces, ...
    std::vector<IconEntry> iconsOf(std::string_view key) const;

    // Keys of rules records with no article, and of icon entries ("ICON_KEY") with no article; for
    // adding articles.
    std::vector<std::string> rulesKeysWithoutArticle() const;
    std::vector<std::string> iconKeysWithoutArticle() const;

    // ---- changes, each taking the files to the new state at once (the document wraps them into
    // commands). Refusals throw gametext::GameTextRefused and change nothing.
    gametext::PediaText& civilopediaText() { return text_; }
    gametext::PediaText& iconsText() { return icons_; }
    // Call after changing the text models directly.
    void refresh();
    // Other rules naming the articles (titles and categories), as another scenario gives them.
    void setRules(std::vector<RulesName> rules);

private:
    void rebuild();

    gametext::PediaText text_;
    gametext::PediaText icons_;
    std::vector<RulesName> rules_;
    std::map<std::string, size_t> rulesIndex_;  // upper-case key
    std::vector<Article> articles_;
    std::map<std::string, size_t> index_;  // upper-case key
    std::vector<std::string> conceptKeys_;
};

// Upper-case ASCII, for indexing keys as the game matches them.
std::string upperKey(std::string_view key);

// A line as the game's 120-column lines: pieces of at most 120 characters, each cut at its last
// blank (dropped; the game joins the pieces with one again), or at 120 when a run has no blank. No
// piece after the first starts with "#", ";" or "^", which would change what the game reads.
std::vector<std::string> wrapLine(std::string_view line);
constexpr size_t kLineWidth = 120;

// Whether a game concept's key is one the game and links can use: "GCON_" and letters, digits, "_".
bool isGameConceptKey(std::string_view key);

}  // namespace vorn::pedia

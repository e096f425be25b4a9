#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/diagnostics.h"
#include "edit/document.h"
#include "ops/pedia/pedia_book.h"
#include "ops/pedia/pedia_icons.h"

namespace vorn::pedia {

// Which of the two files a load or save means.
enum class PediaFiles { Both, Civilopedia, Icons };

// Civilopedia.txt and PediaIcons.txt open for editing. Every change is one command on the undo
// stack; a refused change (edit::EditRefused, the message for the user) leaves both files as they
// were. The document's path is the civilopedia's; the icon file has its own.
class PediaDocument : public edit::Document {
public:
    PediaDocument(PediaBook book, std::filesystem::path civilopedia, std::filesystem::path icons);

    // Reads both files. Nothing, with `error` naming the file and the problem, when one cannot be read.
    static std::unique_ptr<PediaDocument> open(const std::filesystem::path& civilopedia,
                                               const std::filesystem::path& icons,
                                               std::vector<RulesName> rules, std::string& error);
    // Reads one of the two files anew from `path` (the other stays as it is), dropping the edits.
    bool reload(PediaFiles which, const std::filesystem::path& path, std::string& error);

    const PediaBook& book() const { return book_; }
    // Names the articles by other rules; no change to the files, so nothing to undo.
    void setRules(std::vector<RulesName> rules) { book_.setRules(std::move(rules)); }
    const std::filesystem::path& iconsPath() const { return iconsPath_; }

    // The part of the article as edited (`edited`, lines between "\n", in the file's code page):
    // lines it had already stay as they were, new and changed lines are wrapped at 120 columns. A
    // missing part gets its entry, after the article's other one.
    void setPart(std::string_view key, ArticlePart part, std::string_view edited);
    // A game concept's title: its article's first line.
    void setTitle(std::string_view key, std::string_view title);
    // The lines of an icon entry, as edited.
    void setIconLines(std::string_view iconKey, std::string_view edited);
    // The lines of the icon entry `iconKey`; an entry the file lacks is made, after the last entry
    // whose key begins as `kindPrefix` (at the end when none does). One Undo step.
    void setIconEntry(std::string_view iconKey, const std::vector<std::string>& lines,
                      std::string_view kindPrefix);
    // A building's picture entry ("ICON_BLDG_...") in another layout, one Undo step. Pictures the new
    // layout has no place for are kept with the document and come back with a layout that has;
    // returns how many it keeps that the entry no longer shows.
    size_t setBuildingLayout(std::string_view iconKey, BuildingLayout layout);
    // The culture groups as the icon file's CULTURE entries count them; the game's when none does.
    size_t cultureGroups() const;
    // A new, empty article for the key (a rules record's, an icon entry's or another one), after the
    // last article of its category. Returns the key.
    std::string addArticle(std::string_view key);
    // The picture entries the article's kind has in the icon file and it lacks (a unit's icons and
    // art folder, a technology's two icons, the icons of a resource, terrain, job, government or
    // civilization), with paths made from its key to be edited; one Undo step. Returns their keys.
    std::vector<std::string> addPictureEntries(std::string_view key);
    // Whether the article's kind has picture entries that can be made from its key.
    static bool hasPictureKind(const std::string& key);
    // A new game concept "GCON_" + name (`name` may carry the prefix already) with the name as its
    // title, added to the game-concept list too. Returns the key.
    std::string addGameConcept(std::string_view name);

    // Whether the file differs from what was read or last saved.
    bool civilopediaChanged() const;
    bool iconsChanged() const;

    // Writes the file(s) through a temporary file each, the old one kept as its backup. An empty
    // target is the file's own path; on success the file belongs to the target. False with
    // lastError() naming the file when a file was not written (files written before stay written).
    bool saveFiles(PediaFiles which, const std::filesystem::path& civilopediaTarget = {},
                   const std::filesystem::path& iconsTarget = {});

    void setDateMarkBAKs(bool on) { dateMarkBAKs_ = on; }
    void setDiagnostics(Diagnostics& diag) { diag_ = &diag; }

protected:
    // Both files: the civilopedia to `target`, the icons to their own path.
    bool write(const std::filesystem::path& target) override;

private:
    enum class File { Civilopedia, Icons };
    // The edit that gives entry `entry` of `file` the body `now`; undo gives back the entry's very lines.
    void replaceBody(File file, std::string label, std::string entry, std::vector<gametext::TextLine> now);
    bool writeOne(const std::filesystem::path& target, const std::string& bytes);
    void markCleanIfSaved();

    PediaBook book_;
    std::filesystem::path iconsPath_;
    std::string savedText_;
    std::string savedIcons_;
    Diagnostics* diag_;
    SilentDiagnostics quiet_;
    bool dateMarkBAKs_ = false;
    // By upper-case icon key: every picture a building's layouts had, for a change back.
    std::map<std::string, BuildingPictures> keptPictures_;
};

// "$LINK<text=KEY>": the markup of a link. Refused for a text or key that would end it early.
std::string linkMarkup(std::string_view text, std::string_view key);

// Reads a whole file; nothing, with `error` naming it, when it cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path& path, std::string& error);

}  // namespace vorn::pedia

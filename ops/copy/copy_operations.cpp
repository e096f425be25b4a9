/*
 * Copies records of a scenario (buildings, units, civilizations, techs, resources, citizens) as
 * one undoable edit, along with the game files that go with them, and saves a copy-tool document.
 * copyRecordsCommand checks the request (section, source index, count, typed name and civilopedia
 * key) and throws before anything changes. A FilePlan then works out, on copies of the files'
 * bytes, the icon sheet rows, text entries, wonder splashes, unit art folders and ANIMNAME entries
 * the copies need. The planned file changes and folders go into a FilesCommand together with a
 * build callback that appends the records and sets their keys, resource counts, slots and colours
 * when it runs. CopyDocument::write writes the changed game files first and the scenario last in
 * one FileTransaction, and rolls back what was written when any step fails or is cancelled.
 */
#include "ops/copy/copy_operations.h"

#include <algorithm>
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>

#include "core/format_error.h"
#include "core/vorn/pcx.h"
#include "gamepaths/resolve.h"
#include "gamepaths/safe_name.h"
#include "gametext/pedia_text.h"
#include "gametext/unit_ini.h"
#include "ops/copy/files_command.h"
#include "scenario/race.h"
#include "scenario/record_fields.h"
#include "scenario/scenario_fields.h"

namespace vorn::copytool {

namespace fs = std::filesystem;
using edit::EditRefused;

// Takes the lowest clear bit of `used`, sets it and returns its number, or -1 when all 32 are set.
// For example, used = 0b0111 returns 3 and leaves used = 0b1111. The loop covers bits 0 to 30, and
// bit 31 is checked with its own mask.
int32_t AllocateUniqueColor(uint32_t& used) {
    for (int32_t n = 0; n <= 30; ++n) {
        if ((used & (1u << n)) == 0) {
            used |= 1u << n;
            return n;
        }
    }
    if ((used & 0x80000000u) == 0) {
        used |= 0x80000000u;
        return 31;
    }
    return -1;
}

// A one-bit mask for n in 0..31, and all bits set for any other n: 5 gives 32, -1 gives
// 0xFFFFFFFF.
uint32_t BitValue(int32_t n) { return n >= 0 && n <= 31 ? 1u << n : 0xFFFFFFFFu; }

// copyRecordsCommand refuses every section not listed here before it reads anything else.
bool copyableSection(SectionId section) {
    switch (section) {
        case SectionId::BLDG:
        case SectionId::PRTO:
        case SectionId::RACE:
        case SectionId::TECH:
        case SectionId::GOOD:
        case SectionId::CTZN:
            return true;
        default:
            return false;
    }
}

namespace {

// Where building rows lie in the city-screen icon sheets: below a 33-pixel strip, one row per building.
struct IconSheet {
    // The sheet's path below the game folder, looked up through FilePlan::find.
    const char* gamePath;
    // Pixels per building row: 33 in the small sheet and 41 in the large one.
    int rowHeight;
};
// Row k starts at kSheetTop + rowHeight * k. For building 2 that is 33 + 66 = 99 in the small
// sheet and 33 + 82 = 115 in the large one.
constexpr IconSheet kIconSheets[] = {{"Art\\City Screen\\buildings-small.pcx", 33},
                                     {"Art\\City Screen\\buildings-large.pcx", 41}};
// Pixels above the first building row, the same in both sheets.
constexpr int kSheetTop = 33;

// Index 0 is the civilopedia and index 1 PediaIcons. The splash, ANIMNAME and pediaIconsLine
// passes use index 1 only.
constexpr const char* kTextFiles[] = {"Text\\Civilopedia.txt", "Text\\PediaIcons.txt"};

// Lowercases ASCII A–Z only and leaves every other byte, including code-page letters above 127, as
// it is. Name and key comparisons therefore ignore ASCII case only.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Empty both when the record has no such text field and when the field is empty, so callers cannot
// tell the two apart.
std::string textField(const BIC2& scenario, SectionId section, int32_t index, const char* field) {
    const std::vector<Field> fields = scenarioRecordFields(scenario, section, index);
    const Field* f = findField(fields, field);
    return f && f->kind == FieldKind::Text ? f->text() : std::string();
}

// -1 when the section's records have no such text field. copyRecordsCommand uses the size as the
// limit for encodeForField and -1 as "this section has no such field".
int64_t fieldSize(const BIC2& scenario, SectionId section, int32_t index, const char* field) {
    const std::vector<Field> fields = scenarioRecordFields(scenario, section, index);
    const Field* f = findField(fields, field);
    return f && f->kind == FieldKind::Text ? f->size : -1;
}

// The passes over the game's files, worked out on copies of the files' bytes before anything changes.
class FilePlan {
public:
    // Holds references only, so the files, tree and outcome must outlive the plan. Every pass adds
    // its notes to the outcome.
    FilePlan(GameFiles& files, const GameTree& tree, CopyOutcome& out) : files_(files), tree_(tree), out_(out) {}

    // A path this plan has already changed yields the planned bytes, so a later pass builds on an
    // earlier one (textEntries, then animNames, on the same PediaIcons). A read error becomes
    // EditRefused, which refuses the whole copy before anything changes. nullopt means the file is
    // not there, and callers note it.
    std::optional<std::string> current(const fs::path& p) {
        for (const FileChange& c : changes_)
            if (c.path == p) return c.after;
        try {
            return files_.read(p);
        } catch (const std::runtime_error& e) {
            throw EditRefused(e.what());
        }
    }
    // A path already planned keeps its single entry and its first recorded bytes; only the new
    // bytes are replaced. A new path is stored with what files_ reads for it now, alongside the
    // new bytes.
    void change(const fs::path& p, std::string bytes) {
        for (FileChange& c : changes_) {
            if (c.path == p) {
                c.after = std::move(bytes);
                return;
            }
        }
        changes_.push_back({p, files_.read(p), std::move(bytes)});
    }
    // Resolved against tree_.roots; an empty path means the file was not found.
    fs::path find(std::string_view gamePath) const { return findScenarioFile(tree_.roots, gamePath); }

    // Building icons: the source's row of each sheet copied to the rows of the new buildings, the
    // sheet grown to hold them.
    void iconRows(int32_t buildingsBefore, int32_t source, int32_t count) {
        // Each sheet is handled on its own. A missing file, an undecodable PCX, a missing source
        // row or a failed resize adds a note and skips that sheet only.
        for (const IconSheet& sheet : kIconSheets) {
            const fs::path p = find(sheet.gamePath);
            if (p.empty()) {
                out_.notes.push_back(std::string(sheet.gamePath) + " not found: no icon rows copied");
                continue;
            }
            const std::optional<std::string> bytes = current(p);
            if (!bytes) {
                out_.notes.push_back(p.string() + " is not there: no icon rows copied");
                continue;
            }
            companion::PcxImage image;
            const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
            const companion::PcxResult r = companion::PcxImage::decode(std::span(data, bytes->size()), image);
            if (r != companion::PcxResult::Ok) {
                out_.notes.push_back(p.string() + ": " + companion::describe(r) + ": no icon rows copied");
                continue;
            }
            const int h = sheet.rowHeight;
            // The source row's top pixel. Source 4 in the small sheet starts at 33 + 33*4 = 165
            // and needs 165 + 33 = 198 pixels of height.
            const int64_t from = kSheetTop + int64_t(h) * source;
            if (from + h > image.height()) {
                out_.notes.push_back(p.string() + " has no row " + std::to_string(source) + " (" +
                                     std::to_string(image.height()) + " pixels high): no icon rows copied");
                continue;
            }
            // The height that holds every row, the new ones included. With 10 buildings and 2
            // copies in the large sheet that is 12*41 + 33 = 525. The sheet only grows, filled
            // with the transparent index, and the value is clamped to fit an int.
            const int64_t needed = int64_t(buildingsBefore + count) * h + kSheetTop;
            if (needed > image.height() &&
                !image.setHeight(int(std::min<int64_t>(needed, INT32_MAX)), companion::PcxImage::kTransparentIndex)) {
                out_.notes.push_back(p.string() + " cannot grow to " + std::to_string(needed) +
                                     " pixels: no icon rows copied");
                continue;
            }
            // Copy i goes to row buildingsBefore + i, the index the i-th appended record takes.
            for (int32_t i = 0; i < count; ++i)
                image.copyRows(int(from), int(kSheetTop + int64_t(h) * (buildingsBefore + i)), h);
            const std::vector<uint8_t> encoded = image.encode();
            change(p, std::string(encoded.begin(), encoded.end()));
        }
    }

    // Civilopedia and picture entries of the key `from` copied under `to`.
    void textEntries(const std::string& from, const std::string& to) {
        // copyAllEntriesOf returns the keys it made. When none are made the file is left unplanned
        // and a note says so, while a refusal by the text code refuses the whole edit.
        for (const char* gamePath : kTextFiles) {
            const fs::path p = find(gamePath);
            if (p.empty()) {
                out_.notes.push_back(std::string(gamePath) + " not found: no entries copied to " + to);
                continue;
            }
            const std::optional<std::string> bytes = current(p);
            if (!bytes) {
                out_.notes.push_back(p.string() + " is not there: no entries copied to " + to);
                continue;
            }
            gametext::PediaText text = gametext::PediaText::parse(*bytes);
            std::vector<std::string> made;
            try {
                made = text.copyAllEntriesOf(from, to);
            } catch (const gametext::GameTextRefused& e) {
                throw EditRefused(p.string() + ": " + e.what());
            }
            if (made.empty()) {
                out_.notes.push_back(p.string() + " has no entry of " + from + ": none copied");
                continue;
            }
            change(p, text.bytes());
        }
    }

    // Wonder splashes kept by building number (WON_SPLASH_<n>): the copies get the source's under
    // their own numbers. The game's own files key them by civilopedia key instead; those go with
    // the key's entries. False when there is no picture file to look in.
    bool numberedSplashes(int32_t source, int32_t first, int32_t count) {
        // Returns false only when PediaIcons cannot be found or is not there, and the caller then
        // sets splashFileMissing. A source without a WON_SPLASH entry returns true with no change.
        const fs::path p = find(kTextFiles[1]);
        if (p.empty()) return false;
        const std::optional<std::string> bytes = current(p);
        if (!bytes) return false;
        gametext::PediaText text = gametext::PediaText::parse(*bytes);
        const std::string from = "WON_SPLASH_" + std::to_string(source);
        if (!text.contains(from)) return true;
        try {
            // Each copy goes right after the source's entry: the last first, so they stand in order.
            for (int32_t i = count - 1; i >= 0; --i) {
                const std::string to = "WON_SPLASH_" + std::to_string(first + i);
                // An existing target is kept and noted, and the remaining copies are still made.
                if (text.contains(to)) {
                    out_.notes.push_back(p.string() + " has an entry " + to + " already: left as it is");
                    continue;
                }
                text.copyEntry(from, to);
            }
        } catch (const gametext::GameTextRefused& e) {
            throw EditRefused(p.string() + ": " + e.what());
        }
        change(p, text.bytes());
        return true;
    }

    // Art folders for renamed unit copies: for the unit's own folder and each era's, a folder of the
    // new name beside it with an INI that points into the source's folder.
    // `animName` is the folder PediaIcons names for the unit (ANIMNAME_<key>): the game's own folder
    // when none is named after the unit.
    // Returns the positions in `sourceAndNew` of the folders made.
    std::vector<size_t> unitFolders(const std::vector<std::pair<std::string, std::string>>& sourceAndNew,
                                    const std::string& animName, const CodePage& cp,
                                    const std::string& newName) {
        // `made` holds indices into sourceAndNew, and the caller uses the same indices in its
        // parallel list of key ends.
        std::vector<size_t> made;
        for (size_t i = 0; i < sourceAndNew.size(); ++i) {
            const auto& [sourceName, newFolderName] = sourceAndNew[i];
            fs::path source = find("Art\\Units\\" + sourceName);
            std::error_code ec;
            // Only the unit's own folder (position 0) falls back to the ANIMNAME folder. A missing
            // era folder is skipped without a note.
            if ((source.empty() || !fs::is_directory(source, ec)) && i == 0 && !animName.empty())
                source = find("Art\\Units\\" + animName);
            if (source.empty() || !fs::is_directory(source, ec)) continue;
            // The typed name becomes a real folder name, so it must pass the same check as a
            // unit's name.
            if (const gamepaths::SafeName safe = gamepaths::makeSafeName(newFolderName); !safe.ok()) {
                out_.notes.push_back("\"" + newFolderName + "\" cannot be a folder name: " + safe.problem);
                continue;
            }
            // The new folder lies beside the source folder. A folder that is already planned or
            // already on disk is never overwritten.
            const fs::path target = gamepaths::resolveCaseInsensitive(source.parent_path(), {newFolderName});
            if (files_.hasFolder(target) || fs::exists(target, ec)) {
                out_.notes.push_back(target.string() + " is there already: left as it is");
                continue;
            }
            // The INI is looked for under the source folder's own name, "X\X.ini".
            const fs::path ini = gamepaths::resolveGamePath(source, source.filename().string() + ".ini");
            if (!fs::is_regular_file(ini, ec)) {
                out_.notes.push_back(source.string() + " has no " + source.filename().string() +
                                     ".ini: no art folder made for " + newFolderName);
                continue;
            }
            const std::optional<std::string> iniBytes = current(ini);
            if (!iniBytes) {
                out_.notes.push_back(ini.string() + " is not there: no art folder made for " + newFolderName);
                continue;
            }
            // The folder names as the INI spells paths: in the files' code page.
            const FieldText a = cp.encode(source.filename().string());
            const FieldText b = cp.encode(newFolderName);
            if (!a.ok() || !b.ok()) {
                out_.notes.push_back(source.string() + ": the folder name cannot be written in code page " +
                                     std::to_string(cp.number()) + ": no art folder made for " + newFolderName);
                continue;
            }
            const fs::path newIni = target / (newFolderName + ".ini");
            current(newIni);
            // Writes the new folder's INI from the source's INI, the old and new folder names in
            // code-page bytes, and the tree's editedAt.
            change(newIni, gametext::copyUnitIni(*iniBytes, a.bytes, b.bytes, tree_.editedAt));
            // Kept so that the command creates the folder along with its INI.
            folders_.push_back(target);
            made.push_back(i);
        }
        if (made.empty()) out_.notes.push_back("no unit art folder was made for " + newName);
        return made;
    }

    // The copies' ANIMNAME entries name the folders made for them: copied from the source's, they
    // would name the source's folder and the new one would never be read. `folders` pairs the end
    // of each key ("" for the unit's own folder, "_" + the era's key) with the folder's name in the
    // file's code page. An era's entry is set only where the source had one.
    void animNames(const std::string& key, const std::vector<std::pair<std::string, std::string>>& folders) {
        // Nothing changes when no folder was made or PediaIcons is missing.
        const fs::path p = find(kTextFiles[1]);
        if (p.empty() || folders.empty()) return;
        const std::optional<std::string> bytes = current(p);
        if (!bytes) return;
        gametext::PediaText text = gametext::PediaText::parse(*bytes);
        try {
            for (const auto& [suffix, folder] : folders) {
                const std::string entry = "ANIMNAME_" + key + suffix;
                // An existing entry keeps its key, and its body becomes the single folder line.
                if (text.contains(entry))
                    text.replaceBody(entry, {gametext::TextLine{folder, {}}});
                else if (suffix.empty())
                    text.insertEntry(entry, {folder});
            }
        } catch (const gametext::GameTextRefused& e) {
            throw EditRefused(p.string() + ": " + e.what());
        }
        // Recorded only when the text actually differs, so a pass that replaced nothing adds no
        // file change.
        if (text.bytes() != *bytes) change(p, text.bytes());
    }

    // The first line of the entry's body in PediaIcons.txt, trimmed; empty when there is none.
    std::string pediaIconsLine(const std::string& key) {
        const fs::path p = find(kTextFiles[1]);
        if (p.empty()) return {};
        const std::optional<std::string> bytes = current(p);
        if (!bytes) return {};
        const gametext::PediaText text = gametext::PediaText::parse(*bytes);
        if (!text.contains(key)) return {};
        const std::vector<gametext::TextLine> lines = text.entryLines(key);
        for (size_t i = 1; i < lines.size(); ++i) {
            std::string_view v = lines[i].text;
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            if (!v.empty()) return std::string(v);
        }
        return {};
    }

    // Both take the plan's lists out; call them once, after every pass.
    std::vector<FileChange> takeChanges() { return std::move(changes_); }
    std::vector<fs::path> takeFolders() { return std::move(folders_); }

private:
    GameFiles& files_;
    const GameTree& tree_;
    CopyOutcome& out_;
    // One entry per path, in the order the paths were first changed.
    std::vector<FileChange> changes_;
    // Art folders the command must create, in the order they were made.
    std::vector<fs::path> folders_;
};

}  // namespace

// Every refusal is thrown before the command exists, and nothing changes until it runs. `outcome`
// is shared with the build callback, which fills in the record indices each time it runs.
std::unique_ptr<edit::Command> copyRecordsCommand(BIC2& scenario, GameFiles* files, const CopyRequest& request,
                                                  const GameTree& tree, const CodePage& cp,
                                                  std::shared_ptr<CopyOutcome> outcome) {
    // Made when the caller passes none, because the build callback writes into it either way.
    if (!outcome) outcome = std::make_shared<CopyOutcome>();
    const SectionId id = request.section;
    const std::string tag = sectionTag(id);
    const std::string what = "Copy " + edit::recordText(id, request.source);
    if (!copyableSection(id)) throw EditRefused(what + ": the copy tool copies BLDG, PRTO, RACE, TECH, GOOD and CTZN records");
    BicSection* section = scenario.section(id);
    if (!section || !section->isValid()) throw EditRefused(what + ": the file has no section " + tag);
    const int32_t before = section->Count();
    if (request.source < 0 || request.source >= before)
        throw EditRefused(what + ": " + tag + " has " + std::to_string(before) + " records");
    if (request.count < 1 || request.count > kMaxCopies)
        throw EditRefused(what + ": the number of copies must be 1 to " + std::to_string(kMaxCopies));
    const int32_t n = request.count;
    const int32_t source = request.source;
    // A strategy entry has SameAs set to its primary unit's index. Only the primary itself may be
    // copied.
    if (id == SectionId::PRTO && scenario.PRTOS().Item(source).SameAs != -1)
        throw EditRefused(what + " is a strategy entry of PRTO[" + std::to_string(scenario.PRTOS().Item(source).SameAs) +
                          "]: copy that unit instead");
    // A unit's Availability holds one bit for each civilization: 32 at most.
    if (id == SectionId::RACE && before + n > 32)
        throw EditRefused(what + ": the file has " + std::to_string(before) +
                          " civilizations and a unit's Availability has bits for 32 only: no room for " +
                          std::to_string(n) + " more");

    // The typed name and key: checked before anything changes.
    std::string nameBytes;
    // A size of -1 means the section has no Name field. A unit's name also names its art folders,
    // so it must be a valid folder name. The encoded bytes must fit the field, and no record of
    // the section may already have the same name when ASCII case is ignored.
    if (!request.name.empty()) {
        const int64_t size = fieldSize(scenario, id, source, "Name");
        if (size < 0) throw EditRefused(what + ": " + tag + " records have no name");
        if (id == SectionId::PRTO) {
            const gamepaths::SafeName safe = gamepaths::makeSafeName(request.name);
            if (!safe.ok()) throw EditRefused(what + ": \"" + request.name + "\" cannot name a unit's art folder: " + safe.problem);
        }
        const FieldText t = cp.encodeForField(request.name, int32_t(size));
        if (!t.ok()) throw EditRefused(what + ": the name \"" + request.name + "\": " + t.problem);
        nameBytes = t.bytes;
        for (int32_t k = 0; k < before; ++k)
            if (lower(textField(scenario, id, k, "Name")) == lower(nameBytes))
                throw EditRefused(what + ": the name \"" + request.name + "\" is taken by " + edit::recordText(id, k));
    }
    std::string keyBytes;
    // Read even when no new key is typed: it also gives the ANIMNAME entry of the source unit.
    const std::string sourceKey = textField(scenario, id, source, "ID");
    // The key must be a valid folder name with no blanks, ";" or "#". It must fit the ID field and
    // be unused across the eleven keyed sections listed below, ignoring ASCII case. Sections the
    // file lacks are skipped.
    if (!request.pediaKey.empty()) {
        const gamepaths::SafeName safe = gamepaths::makeSafeName(request.pediaKey);
        if (!safe.ok()) throw EditRefused(what + ": \"" + request.pediaKey + "\" cannot be a civilopedia key: " + safe.problem);
        if (request.pediaKey.find_first_of(" \t;#") != std::string::npos)
            throw EditRefused(what + ": \"" + request.pediaKey + "\" cannot be a civilopedia key: blanks, \";\" and \"#\" are not allowed");
        const int64_t size = fieldSize(scenario, id, source, "ID");
        if (size < 0) throw EditRefused(what + ": " + tag + " records have no civilopedia key");
        const FieldText t = cp.encodeForField(request.pediaKey, int32_t(size));
        if (!t.ok()) throw EditRefused(what + ": the civilopedia key \"" + request.pediaKey + "\": " + t.problem);
        keyBytes = t.bytes;
        for (SectionId s : {SectionId::BLDG, SectionId::PRTO, SectionId::TECH, SectionId::CTZN, SectionId::ERAS,
                            SectionId::ESPN, SectionId::GOOD, SectionId::GOVT, SectionId::RACE, SectionId::TFRM,
                            SectionId::TERR}) {
            const BicSection* other = scenario.section(s);
            if (!other || !other->isValid()) continue;
            for (int32_t k = 0; k < other->Count(); ++k)
                if (lower(textField(scenario, s, k, "ID")) == lower(keyBytes))
                    throw EditRefused(what + ": the civilopedia key \"" + request.pediaKey + "\" is taken by " +
                                      edit::recordText(s, k));
        }
    }

    // The game's files.
    std::vector<FileChange> changes;
    std::vector<fs::path> folders;
    // Without game files only notes are added; the records are still copied.
    if (!files || tree.roots.empty()) {
        if (id == SectionId::BLDG) outcome->notes.push_back("no game folder: building icon rows not copied");
        if (!keyBytes.empty()) outcome->notes.push_back("no game folder: civilopedia and picture entries not copied");
        if (id == SectionId::PRTO && !nameBytes.empty()) outcome->notes.push_back("no game folder: no unit art folders made");
    } else {
        // The passes run in this order so that ANIMNAME changes see the entries textEntries copied
        // under the new key, because current() returns planned bytes.
        FilePlan plan(*files, tree, *outcome);
        if (id == SectionId::BLDG) {
            plan.iconRows(before, source, n);
            // The copies take indices from `before` onwards, so their splashes are numbered from
            // there.
            if (!plan.numberedSplashes(source, before, n)) outcome->splashFileMissing = true;
        }
        if (!keyBytes.empty()) {
            if (sourceKey.empty())
                outcome->notes.push_back(edit::recordText(id, source) + " has no civilopedia key: no entries copied");
            else
                plan.textEntries(sourceKey, keyBytes);
        }
        if (id == SectionId::PRTO && !nameBytes.empty()) {
            const std::string sourceName = cp.toUtf8(textField(scenario, id, source, "Name"));
            // names[i] pairs a source folder name with its new one, and keyEnds[i] gives the
            // matching ANIMNAME key end. For a source "Warrior" typed as "Brave" with an era named
            // "Ancient", the second pair is ("Warrior Ancient", "Brave Ancient") and its key end
            // is "_" plus that era's ID.
            std::vector<std::pair<std::string, std::string>> names{{sourceName, request.name}};
            std::vector<std::string> keyEnds{""};
            if (const BicSection* eras = scenario.section(SectionId::ERAS); eras && eras->isValid())
                for (int32_t e = 0; e < eras->Count(); ++e) {
                    const std::string era = cp.toUtf8(textField(scenario, SectionId::ERAS, e, "Name"));
                    names.push_back({sourceName + " " + era, request.name + " " + era});
                    keyEnds.push_back("_" + textField(scenario, SectionId::ERAS, e, "ID"));
                }
            // The folder PediaIcons names for the source, in UTF-8, or empty when the source has
            // no key or no such entry.
            const std::string animName =
                sourceKey.empty() ? std::string() : cp.toUtf8(plan.pediaIconsLine("ANIMNAME_" + sourceKey));
            const std::vector<size_t> made = plan.unitFolders(names, animName, cp, request.name);
            // Without a new key the copies keep the source's key and entries, so no ANIMNAME entry
            // is touched.
            if (!keyBytes.empty()) {
                // Encoded without fail: unitFolders made only folders whose names the code page holds.
                std::vector<std::pair<std::string, std::string>> folders;
                for (size_t i : made) folders.push_back({keyEnds[i], cp.encode(names[i].second).bytes});
                plan.animNames(keyBytes, folders);
            }
        }
        // The changed files and new folders are listed at planning time, before the command runs.
        changes = plan.takeChanges();
        folders = plan.takeFolders();
        for (const FileChange& c : changes) outcome->changedFiles.push_back(c.path);
        outcome->newFolders = folders;
    }

    // A raw pointer: the scenario must outlive the command.
    BIC2* s = &scenario;
    // The callback captures by value and can run again on redo. `run` applies each step at once
    // and keeps it in `done`, in order. The records list is cleared first so it holds only this
    // run's indices.
    auto build = [s, id, source, n, nameBytes, keyBytes, outcome](std::vector<std::unique_ptr<edit::Command>>& done) {
        auto run = [&done](std::unique_ptr<edit::Command> c) {
            c->redo();
            done.push_back(std::move(c));
        };
        outcome->records.clear();
        for (int32_t i = 0; i < n; ++i) {
            // copyScenarioRecord writes the new record's index here.
            auto where = std::make_shared<int32_t>(-1);
            run(edit::copyScenarioRecord(*s, {id, source}, nameBytes, where));
            const int32_t made = *where;
            outcome->records.push_back(made);
            if (!keyBytes.empty()) {
                // The copied unit and every unit whose SameAs is the copy all get the new key.
                std::vector<int32_t> keyed{made};
                if (id == SectionId::PRTO)
                    for (int32_t k = 0; k < s->PRTOS().Count(); ++k)
                        if (s->PRTOS().Item(k).SameAs == made) keyed.push_back(k);
                for (int32_t k : keyed) run(edit::setScenarioField(*s, {id, k}, "ID", keyBytes));
            }
            if (id == SectionId::GOOD) {
                // The map's count of tiles with each resource grows with the list; the copy lies on
                // no tile yet, whatever the source's count.
                if (const BicSection* wmap = s->section(SectionId::WMAP); wmap && wmap->isValid())
                    for (int32_t m = 0; m < wmap->Count(); ++m)
                        if (size_t(made) < s->WMAPS().Item(m).ResourceOccurence.size() &&
                            s->WMAPS().Item(m).ResourceOccurence[size_t(made)] != 0)
                            run(edit::setScenarioField(*s, {SectionId::WMAP, m},
                                                       "ResourceOccurence[" + std::to_string(made) + "]", "0"));
            }
            if (id == SectionId::RACE) {
                // The copy's slot and a colour of its own; its availability bit is the source's (the
                // editing core copies the source's bit of every unit's Availability).
                uint32_t used = 0;
                // Gathers uniqueColorBit of every other civilization's UniqueColor. The copy's own
                // colour, taken from the source, is left out.
                for (int32_t k = 0; k < s->RACES().Count(); ++k)
                    if (k != made) used |= uniqueColorBit(s->RACES().Item(k).UniqueColor);
                // -1 when all 32 colours are in use, and that value is written as is.
                const int32_t color = AllocateUniqueColor(used);
                // Counter is set to the copy's own index.
                run(edit::setScenarioField(*s, {id, made}, "Counter", std::to_string(made)));
                run(edit::setScenarioField(*s, {id, made}, "UniqueColor", std::to_string(color)));
            }
        }
    };
    // With n = 3 the undo text ends with " 3 times"; a single copy has no suffix.
    std::string text = what + (n > 1 ? " " + std::to_string(n) + " times" : std::string());
    // The command holds the planned file changes and folders along with the callback that builds
    // the records.
    return std::make_unique<FilesCommand>(std::move(text), std::move(build), files, std::move(changes), std::move(folders));
}

// Write diagnostics go to quiet_ until setDiagnostics names another sink.
CopyDocument::CopyDocument(std::unique_ptr<BIC2> model, fs::path path)
    : ScenarioDocument(std::move(model), std::move(path)), writeDiag_(&quiet_) {}

// Returns nullptr when readModel fails, leaving the reason in `error`.
std::unique_ptr<CopyDocument> CopyDocument::open(const fs::path& path, Diagnostics& diag, Decompressor decompress,
                                                 std::string& error) {
    auto model = readModel(path, diag, std::move(decompress), error);
    if (!model) return nullptr;
    auto doc = std::make_unique<CopyDocument>(std::move(model), path);
    doc->setDiagnostics(diag);
    return doc;
}

// Kept for the FileTransaction that write builds.
void CopyDocument::setDateMarkBAKs(bool on) {
    ScenarioDocument::setDateMarkBAKs(on);
    dateMark_ = on;
}

void CopyDocument::setDiagnostics(Diagnostics& diag) {
    ScenarioDocument::setDiagnostics(diag);
    writeDiag_ = &diag;
}

// Game files take part only when the tree has roots. The outcome is read after apply has run the
// command.
CopyOutcome CopyDocument::copy(const CopyRequest& request, const GameTree& tree) {
    auto outcome = std::make_shared<CopyOutcome>();
    apply(copyRecordsCommand(model(), tree.roots.empty() ? nullptr : &files_, request, tree, codePage_, outcome));
    return *outcome;
}

namespace {

// A save stopped by the user; rolled back like a failed write.
struct SaveCancelled : std::runtime_error {
    // Thrown from the progress callback and caught with every other exception in write, so a
    // cancel rolls back like a failure.
    SaveCancelled() : std::runtime_error("the save was cancelled") {}
};

}  // namespace

// The scenario is serialised first, so a failure there returns before any file is touched.
bool CopyDocument::write(const fs::path& target) {
    std::vector<uint8_t> data;
    try {
        data = bytes();
    } catch (const std::exception& e) {
        setLastError(e.what());
        return false;
    }
    // The scenario goes last: a copy whose game files could not be written is not saved as done.
    FileTransaction transaction(dateMark_, *writeDiag_, writeSteps_);
    // The count is the changed game files plus the scenario. progress_ gets (done, total) before
    // each file, and false cancels the save.
    const int total = int(files_.changedFiles().size()) + 1;
    int done = 0;
    if (progress_)
        transaction.setBeforeEachFile([&](const fs::path&) {
            if (!progress_(done++, total)) throw SaveCancelled();
        });
    try {
        // Both writability checks run before anything is written.
        files_.checkWritable();
        FileTransaction::requireWritable(target);
        files_.write(transaction);
        transaction.write(target, data);
        // A cancel while the last file was written still takes everything back.
        if (progress_ && !progress_(total, total)) throw SaveCancelled();
    } catch (const std::exception& e) {
        // Read before rollBack, so the message can say whether anything had been written.
        const bool any = transaction.changedAny();
        const std::string trouble = transaction.rollBack();
        if (!trouble.empty())
            setLastError(std::string(e.what()) + "; not every file written could be put back: " + trouble);
        else if (any)
            setLastError(std::string(e.what()) +
                         "; the files and folders written before it were put back: nothing was changed");
        else
            setLastError(std::string(e.what()) + "; nothing was written");
        return false;
    }
    // Counts and marks the write only after every file and the scenario have succeeded.
    lastWritten_ = int(transaction.written().size());
    files_.written();
    return true;
}

}  // namespace vorn::copytool

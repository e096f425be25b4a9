/*
 * Holds the model side of the unit wizard: it checks a UnitDesign against a scenario, turns the
 * design into prototype records, decides which rules file is read and which is written, and writes
 * the unit's files. addUnitCommand validates the design and returns an undoable command that
 * inserts the unit and one strategy entry for each further AI strategy. finishUnit builds that
 * command, prepares every art and civilopedia file in memory and probes every target folder before
 * it applies the command. If a file write then fails, it undoes the command; the scenario itself
 * is saved last. A refusal is an EditRefused with a sentence meant for the user.
 */
#include "tools/unitwizard/unit_wizard.h"

#include <algorithm>
#include <fstream>
#include <span>

#include "core/backup.h"
#include "gamepaths/resolve.h"
#include "gamepaths/safe_name.h"
#include "gametext/pedia_text.h"
#include "scenario/bic2.h"
#include "tools/pedia/pedia_document.h"

namespace vorn::unitwizard {

namespace fs = std::filesystem;
using edit::EditRefused;

// Maps a bit number to a mask with that single bit set: 5 gives 32, 31 gives 0x80000000. Numbers
// outside 0 to 31 are refused, because shifting a 32-bit value that far is undefined.
uint32_t bitOf(int32_t index) {
    if (index < 0 || index > 31)
        throw EditRefused("bit number " + std::to_string(index) + " does not fit a 32-bit field (0 to 31)");
    return 1u << index;
}

// ORs the bits together, so a repeated index does no harm: {0, 3, 3} gives 9. An index of 31 makes
// the int32_t result negative.
int32_t bitsOf(const std::vector<int32_t>& indices) {
    uint32_t bits = 0;
    for (int32_t i : indices) bits |= bitOf(i);
    return int32_t(bits);
}

// Prefixes "PRTO_" to the name after gametext::trimBlanks and turns each space into an underscore:
// "Heavy Tank" gives "PRTO_Heavy_Tank". Tabs and other characters are left as they are.
std::string keyForName(const std::string& name) {
    std::string key = "PRTO_" + std::string(gametext::trimBlanks(name));
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

// Writes the INI with CRLF line ends. Every animation key appears once in each of the Animations,
// Timing and Sound Effects sections, always in the order of `animations`. Speed is fixed at 225
// and the palette is left empty.
std::string unitIni(const std::vector<Animation>& animations) {
    std::string t = "[Speed]\r\nNormal Speed=225\r\nFast Speed=225\r\n\r\n[Animations]\r\n";
    for (const Animation& a : animations) t += a.key + "=" + a.file + "\r\n";
    t += "\r\n[Timing]\r\n";
    for (const Animation& a : animations) t += a.key + "=" + a.timing + "\r\n";
    t += "\r\n[Sound Effects]\r\n";
    for (const Animation& a : animations) t += a.key + "=" + a.sound + "\r\n";
    t += "\r\n[Version]\r\nVERSION=1\r\n[Palette]\r\nPALETTE=\r\n\r\n";
    return t;
}

namespace {

// Lower-cases ASCII letters only, so ".BIQ" and ".biq" compare equal.
std::string lowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return e;
}

Edition editionOfExtension(const fs::path& p) {
    const std::string e = lowerExtension(p);
    // Any extension other than these three gives Unknown.
    return e == ".bic" ? Edition::BaseGame : e == ".bix" ? Edition::PlayTheWorld : e == ".biq" ? Edition::Conquests : Edition::Unknown;
}

// When both paths exist, fs::equivalent also matches one file reached through different spellings
// or links. Otherwise the weakly canonical forms are compared, which still catches "a/../b.biq"
// against "b.biq" when the file is not there yet.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

Target resolveTarget(TargetChoice choice, const fs::path& base, const fs::path& ptw, const fs::path& conquests,
                     const fs::path& opened, const fs::path& saved, Edition openedEdition, bool usePlayTheWorld) {
    // Indexed by int(Edition), so BaseGame, PlayTheWorld and Conquests must be 0, 1 and 2 in that
    // order; `folders[int(t.edition)]` below relies on the same order.
    const fs::path folders[3] = {base, ptw, conquests};
    const char* rulesFiles[3] = {"civ3mod.bic", "civ3x.bix", "conquests.biq"};
    // Falls back to older editions. For example, asked for Conquests with only the base folder
    // known, it returns that folder's civ3mod.bic with edition BaseGame. It only throws when no
    // folder at or below `e` is known.
    const auto rulesOf = [&](Edition e) {
        Target t;
        // The newest edition not above `e` whose folder is known.
        for (int i = int(e); i >= 0; --i)
            if (!folders[i].empty()) {
                t.read = gamepaths::resolveGamePath(folders[i], rulesFiles[i]);
                t.edition = Edition(i);
                t.gameFolder = folders[i];
                return t;
            }
        throw EditRefused("no game folder is known for the default rules");
    };
    const auto requireSaved = [&] {
        if (saved.empty()) throw EditRefused("no file was chosen to save the new scenario as");
    };
    switch (choice) {
        case TargetChoice::DefaultRules: {
            // Reads and writes the game's own rules file. Play the World is used only when asked
            // for and its folder is known; otherwise the base game, which throws if the base
            // folder is unknown even when others are known.
            Target t = rulesOf(usePlayTheWorld && !ptw.empty() ? Edition::PlayTheWorld : Edition::BaseGame);
            t.write = t.read;
            return t;
        }
        case TargetChoice::NewFromDefaultRules: {
            requireSaved();
            // The edition wanted comes from the extension of the new file. rulesOf may fall back,
            // so for "new.biq" with no Conquests folder known, the rules and t.edition are Play
            // the World's.
            const Edition e = editionOfExtension(saved);
            if (e == Edition::Unknown)
                throw EditRefused(saved.string() + ": a scenario is a .bic, .bix or .biq file");
            Target t = rulesOf(e);
            // Refused so that the new scenario cannot overwrite the rules it is read from.
            if (sameFile(t.read, saved)) throw EditRefused(saved.string() + " is the rules file the new scenario is based on");
            // Written as the rules it is based on are: of their edition, art in their folder.
            t.write = saved;
            return t;
        }
        case TargetChoice::Existing:
        case TargetChoice::NewFromExisting: {
            if (opened.empty()) throw EditRefused("no scenario was chosen to open");
            Target t;
            t.read = opened;
            t.write = opened;
            // The version read from the opened file wins over its extension; the extension is used
            // only when the caller knows no edition.
            t.edition = openedEdition != Edition::Unknown ? openedEdition : editionOfExtension(opened);
            if (choice == TargetChoice::NewFromExisting) {
                requireSaved();
                if (sameFile(opened, saved)) throw EditRefused(saved.string() + " is the scenario the new one is based on");
                // A new scenario copied from an existing one must have the extension of that
                // scenario's edition; a Play the World scenario, for instance, can only be saved
                // as .bix.
                if (editionOfExtension(saved) != t.edition)
                    throw EditRefused(saved.string() + ": a scenario of this edition is a " +
                                      std::string(t.edition == Edition::BaseGame       ? ".bic"
                                                  : t.edition == Edition::PlayTheWorld ? ".bix"
                                                                                       : ".biq") +
                                      " file");
                t.write = saved;
            }
            // Checked after the NewFromExisting branch, so for an opened file of unknown edition
            // that branch's extension check refuses first.
            if (t.edition == Edition::Unknown) throw EditRefused(opened.string() + ": not a scenario of a known edition");
            // The art of the unit goes under this folder, so it must be known even when the
            // scenario lies elsewhere.
            t.gameFolder = folders[int(t.edition)];
            if (t.gameFolder.empty()) throw EditRefused("the game folder of the scenario's edition is not known");
            return t;
        }
    }
    // Reached only for a value outside TargetChoice's cases.
    throw EditRefused("no target was chosen");
}

namespace {

// A missing section and one that is not valid are both refused with the section's tag.
const BicSection& section(const BIC2& scenario, SectionId id) {
    const BicSection* s = scenario.section(id);
    if (!s || !s->isValid()) throw EditRefused(std::string("the file has no ") + sectionTag(id) + " section");
    return *s;
}

// Allows -1 when `noneAllowed`; otherwise the index must be between 0 and the section's count
// minus one. An empty section refuses every index except an allowed -1.
void requireIndex(const BIC2& scenario, SectionId id, int32_t index, const char* what, bool noneAllowed) {
    if (noneAllowed && index == -1) return;
    const int32_t count = section(scenario, id).Count();
    if (index < 0 || index >= count)
        throw EditRefused(std::string(what) + ": " + sectionTag(id) + " has no record " + std::to_string(index));
}

// Refuses text that is blank after trimming, longer than 31 bytes, or holding a CR, LF or tab. The
// length is counted in bytes of the given string, not in characters.
void requireText(const std::string& text, const char* what) {
    if (gametext::trimBlanks(text).empty()) throw EditRefused(std::string("the unit needs a ") + what);
    if (text.size() > 31) throw EditRefused(std::string("the ") + what + " \"" + text + "\" is longer than 31 bytes");
    if (text.find_first_of("\r\n\t") != std::string::npos)
        throw EditRefused(std::string("the ") + what + " \"" + text + "\" holds a line break or tab");
}

// The record of the pages, its lists sized by the scenario as a new record's are.
BIC_PrototypeStructure buildRecord(const BIC2& scenario, const UnitDesign& design) {
    // Starts from the scenario's blank PRTO record, so the lists inside the record already have
    // the scenario's sizes. The dynamic_cast of a reference throws std::bad_cast if the blank is
    // not a prototype record.
    const auto blank = edit::blankRecord(scenario, SectionId::PRTO);
    BIC_PrototypeStructure r = dynamic_cast<const RecordOf<BIC_PrototypeStructure>&>(*blank).value;
    r.Name.setStringValue(design.name);
    r.ID.setStringValue(design.key);
    r.Cost = design.cost;
    r.moves = design.moves;
    r.attack = design.attack;
    r.Defense = design.defense;
    r.BombardStrenght = design.bombard;
    r.BombardRange = design.bombardRange;
    r.ROF = design.rateOfFire;
    r.HPBonus = design.hpBonus;
    r.Capacity = design.capacity;
    r.OperationRange = design.operationalRange;
    r.popcost = design.popCost;
    r.AirDefense = design.airDefense;
    r.TelepadRange = design.telepadRange;
    r.workerStrength = float(design.workerStrength);
    r.icon = design.icon;
    r.Class = design.unitClass;
    r.prerequire = design.prerequisite;
    r.Resource = design.resources;
    r.upgradeto = design.upgradeTo;
    r.ZOC = design.zoc;
    r.ReqSupport = design.requiresSupport;
    r.BombardEffects = design.bombardEffects;
    r.bCreateCraters = design.createsCraters ? 1 : 0;
    r.abilities = bitsOf(design.abilities);
    r.Actions = bitsOf(design.actions);
    r.PTWStandardOrders = bitsOf(design.standardOrders);
    r.PTWSpecialActions = bitsOf(design.specialActions);
    r.PTWWorkerActions = bitsOf(design.workerActions);
    r.AirMissions = bitsOf(design.airMissions);
    // The Play the World copy of the air missions gets the same bits as the original field.
    r.PTWAirMissions = r.AirMissions;
    r.UpdatePTWmix();
    // Only the first strategy goes on the unit itself; front() needs a non-empty list, which
    // checkSpec guarantees before buildRecord runs.
    r.AIstrat = int32_t(bitOf(design.aiStrategies.front()));
    r.Availability = bitsOf(design.availableTo);
    // -1 marks the unit's own record; strategy entries get the unit's index here (see
    // addUnitCommand).
    r.SameAs = -1;
    return r;
}

// Checks everything addUnitCommand needs before anything changes: text fields, a civilopedia key
// unique among all prototype records regardless of case, at least one AI strategy and none twice,
// a class from 0 to 2, and record indices that exist.
void checkSpec(const BIC2& scenario, const UnitDesign& design) {
    requireText(design.name, "name");
    requireText(design.key, "civilopedia key");
    // Blanks and "=", "<", ">" would break the key as a civilopedia entry name, so they are
    // refused even though keyForName turns blanks into underscores.
    if (design.key.find_first_of(" =<>") != std::string::npos)
        throw EditRefused("the civilopedia key \"" + design.key + "\" holds a blank, \"=\", \"<\" or \">\"");
    const auto& units = static_cast<const BIC_Prototype&>(section(scenario, SectionId::PRTO));
    for (const auto& u : units.items())
        if (gametext::equalsNoCase(u.ID.StringValue(), design.key))
            throw EditRefused("the unit " + u.Name.StringValue() + " has the civilopedia key " + design.key + " already");
    if (design.aiStrategies.empty()) throw EditRefused("the unit needs at least one AI strategy");
    for (size_t i = 0; i < design.aiStrategies.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (design.aiStrategies[i] == design.aiStrategies[j])
                throw EditRefused("the AI strategy " + std::to_string(design.aiStrategies[i]) + " is chosen twice");
    if (design.unitClass < 0 || design.unitClass > 2) throw EditRefused("the unit class is land (0), sea (1) or air (2)");
    requireIndex(scenario, SectionId::TECH, design.prerequisite, "the technology needed", true);
    for (int32_t g : design.resources) requireIndex(scenario, SectionId::GOOD, g, "a resource needed", true);
    requireIndex(scenario, SectionId::PRTO, design.upgradeTo, "the unit it upgrades to", true);
    for (int32_t c : design.availableTo) requireIndex(scenario, SectionId::RACE, c, "a civilization it is for", false);
    // The unit to place by must be a unit's own record (SameAs -1), not one of the strategy
    // entries.
    if (design.position == Position::Before || design.position == Position::After) {
        requireIndex(scenario, SectionId::PRTO, design.positionUnit, "the unit it is placed by", false);
        if (units.Item(design.positionUnit).SameAs != -1)
            throw EditRefused("a unit is placed by a unit, not by one of its strategy entries");
    }
}

}  // namespace

// The design is validated when the command is made, so a refusal is thrown before anything is
// applied. The command keeps a pointer to `scenario` and a reference to its PRTO section, so the
// scenario must outlive the command. When `where` is given, each run of the command stores the new
// unit's index in it.
std::unique_ptr<edit::Command> addUnitCommand(BIC2& scenario, const UnitDesign& design, std::shared_ptr<int32_t> where) {
    checkSpec(scenario, design);
    const BIC_PrototypeStructure primary = buildRecord(scenario, design);
    auto& units = scenario.PRTOS();
    // First inserts at 0, Before at the chosen unit's index, After one past it: After unit 4 gives
    // 5. Any other position gives -1, the same index the strategy entries are inserted with.
    const int32_t at = design.position == Position::First    ? 0
                       : design.position == Position::Before ? design.positionUnit
                       : design.position == Position::After  ? design.positionUnit + 1
                                                           : -1;
    std::vector<int32_t> strategies;
    // Strategies after the first become bit masks for the extra entries; the first one is already
    // in `primary`.
    for (size_t i = 1; i < design.aiStrategies.size(); ++i) strategies.push_back(int32_t(bitOf(design.aiStrategies[i])));
    // Shared by the do and undo lambdas. It is cleared at the start of each run, so a redo after
    // an undo records only the edits of that redo.
    auto edits = std::make_shared<std::vector<Edit>>();
    BIC2* s = &scenario;
    return edit::makeCommand(
        "Add unit " + design.name,
        [s, &units, primary, at, strategies, edits, where] {
            edits->clear();
            try {
                edits->push_back(units.insertRecord(at, RecordOf<BIC_PrototypeStructure>(primary)));
                // The index comes from the insert's own Edit, so the strategy entries' SameAs
                // points to wherever the unit actually landed.
                const int32_t unit = edits->back().index;
                for (int32_t bit : strategies) {
                    BIC_PrototypeStructure entry = primary;
                    entry.SameAs = unit;
                    entry.AIstrat = bit;
                    edits->push_back(units.insertRecord(-1, RecordOf<BIC_PrototypeStructure>(std::move(entry))));
                }
                if (where) *where = unit;
            } catch (...) {
                for (auto it = edits->rbegin(); it != edits->rend(); ++it) s->undo(*it);
                edits->clear();
                throw;
            }
        },
        [s, edits] {
            // Newest first, so each undo sees the indices as they were right after its own insert.
            for (auto it = edits->rbegin(); it != edits->rend(); ++it) s->undo(*it);
        });
}

namespace {

// The nearest folder of `path` that is on disk; a file in its place is refused.
fs::path existingFolder(fs::path path) {
    // Walks up to the nearest folder that exists: for "C:/a/b/c" with only "C:/a" on disk it gives
    // "C:/a". An empty or fully missing relative path becomes the current folder.
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec)) path = path.parent_path();
    if (path.empty()) path = fs::current_path();
    if (!fs::is_directory(path, ec)) throw EditRefused(path.string() + " is a file where a folder must be");
    return path;
}

// Whether a file can be made in the folder that will hold `target`: tried with a file that is
// removed at once.
void requireWritable(const fs::path& target) {
    const fs::path folder = existingFolder(target.parent_path());
    // The probe file is created and removed in the nearest existing folder, so folders that are
    // still to be made are judged by their existing parent. An error from the removal is ignored.
    const fs::path probe = folder / ".vorn-write-check";
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out) throw EditRefused(target.string() + " cannot be written: " + folder.string() + " takes no files");
    }
    std::error_code ec;
    fs::remove(probe, ec);
}

// The old file is moved aside as a backup before the new bytes are written. Any result other than
// Written throws std::runtime_error, which finishUnit catches in order to undo the scenario edit.
void writeOne(const fs::path& target, const std::string& bytes, Diagnostics& diag) {
    std::string error;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (writeFileWithBackup(target, std::span<const uint8_t>(data, bytes.size()), BackupRule::MoveAside, false, diag,
                            error) != WriteResult::Written)
        throw std::runtime_error(target.string() + ": " + (error.empty() ? "the backup could not be made" : error));
}

}  // namespace

FinishOutcome finishUnit(edit::ScenarioDocument& doc, const UnitDesign& design, const fs::path& artRoot,
                         const fs::path& civilopedia, const fs::path& pediaIcons, Diagnostics& diag,
                         const fs::path& target) {
    // Order matters here: the command is built and validated first, then every file is prepared in
    // memory, then each target folder is probed, and only then is the scenario changed and the
    // files written. A refusal in any of the first three steps leaves both the disk and the
    // document untouched.
    FinishOutcome outcome;
    // Starts at -1 and is set by the command when it runs.
    auto where = std::make_shared<int32_t>(-1);
    auto command = addUnitCommand(doc.model(), design, where);

    // Every file in memory first, every refusal before anything is written.
    struct File {
        fs::path path;
        std::string bytes;
    };
    std::vector<File> files;
    fs::path folder;
    if (design.newAnimationSet) {
        // The art folder and its INI are both named after the safe form of the unit's name, for
        // example Art\Units\<safe name>\<safe name>.ini under `artRoot`.
        const gamepaths::SafeName safe = gamepaths::makeSafeName(design.name);
        if (!safe.ok()) throw EditRefused("the unit's art folder \"" + design.name + "\": " + safe.problem);
        folder = gamepaths::resolveGamePath(artRoot, "Art\\Units\\" + safe.name);
        files.push_back({gamepaths::resolveGamePath(folder, safe.name + ".ini"), unitIni(design.animations)});
    }
    if (design.addPediaEntries) {
        std::string error;
        // Inside this block `doc` is the pedia document, which hides the scenario document
        // parameter.
        auto doc = pedia::PediaDocument::open(civilopedia, pediaIcons, {}, error);
        if (!doc) throw EditRefused(error);
        gametext::PediaText text = doc->book().civilopedia();
        gametext::PediaText icons = doc->book().icons();
        // The civilopedia gets an entry under the unit's key. The icons file gets an ANIMNAME_
        // entry only when a new animation set is made, and it is written only then. A
        // GameTextRefused becomes an EditRefused, so the caller sees one kind of refusal.
        try {
            text.insertEntry(design.key, {"^[" + design.name + "]", ""});
            if (design.newAnimationSet) icons.insertEntry("ANIMNAME_" + design.key, {design.name});
        } catch (const gametext::GameTextRefused& e) {
            throw EditRefused(e.what());
        }
        files.push_back({civilopedia, text.bytes()});
        if (design.newAnimationSet) files.push_back({pediaIcons, icons.bytes()});
    }
    // An empty `target` means the document's own path; a document without a path cannot be
    // finished.
    const fs::path scenarioPath = target.empty() ? doc.path() : target;
    if (scenarioPath.empty()) throw EditRefused("the scenario has no file to be written to");
    // Probed before anything changes, so an unwritable folder refuses the whole finish.
    for (const File& f : files) requireWritable(f.path);
    requireWritable(scenarioPath);

    doc.apply(std::move(command));
    // Valid only now, after the command has run.
    outcome.unit = *where;
    try {
        // create_directories throws std::filesystem_error, a std::exception, so a folder that
        // cannot be made is undone the same way a failed write is. Only the scenario edit is
        // undone here; files written before the failure are not removed.
        if (!folder.empty()) fs::create_directories(folder);
        for (const File& f : files) {
            writeOne(f.path, f.bytes, diag);
            outcome.written.push_back(f.path);
        }
    } catch (const std::exception& e) {
        doc.undo();
        throw EditRefused(std::string(e.what()) + " (the scenario was not written)");
    }
    // Saved after the other files; a failed save is refused with the document's own error.
    if (!doc.save(target)) throw EditRefused(doc.lastError());
    outcome.written.push_back(scenarioPath);
    return outcome;
}

}  // namespace vorn::unitwizard

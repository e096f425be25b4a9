/*
 * Turns a unit design from the wizard's pages into a new unit prototype of a scenario, and writes
 * everything the unit needs. resolveTarget picks the file read and the file written, and
 * recordChoices, terrainChoices, unitChoices and pictureChoices fill the pages' lists. checkDesign
 * refuses bad designs. addUnitCommand makes the undoable command that inserts the unit plus one
 * strategy entry for each further AI strategy. planFinish works out in memory the text entries,
 * art folders, INI files and search folder change, refusing before anything is touched.
 * finishFiles lists what that plan would write; finishUnit applies the command, writes the files
 * through a FileTransaction, saves the scenario last and undoes both on failure.
 */
#include "ops/unitwizard/unit_wizard.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <span>

#include "core/backup.h"
#include "core/binary_file.h"
#include "core/input_file.h"
#include "gamepaths/resolve.h"
#include "gamepaths/safe_name.h"
#include "gametext/pedia_text.h"
#include "scenario/bic2.h"
#include "ops/copy/file_transaction.h"
#include "ops/pedia/pedia_document.h"

namespace vorn::unitwizard {

namespace fs = std::filesystem;
using edit::EditRefused;

// Gives bit `index` of a 32-bit field; an index outside 0..31 refuses instead of shifting out of
// range.
uint32_t bitOf(int32_t index) {
    if (index < 0 || index > 31)
        throw EditRefused("bit number " + std::to_string(index) + " does not fit a 32-bit field (0 to 31)");
    return 1u << index;
}

int32_t bitsOf(const std::vector<int32_t>& indices) {
    uint32_t bits = 0;
    for (int32_t i : indices) bits |= bitOf(i);
    return int32_t(bits);
}

// Outer blanks are trimmed and inner spaces become underscores. Example: " Heavy Tank " becomes
// "PRTO_Heavy_Tank".
std::string keyForName(const std::string& name) {
    std::string key = "PRTO_" + std::string(gametext::trimBlanks(name));
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

// Each animation appears once in each of the three sections, under its key and in the list's
// order. Lines end in CR LF, and both speeds are fixed at 225.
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

// Only the first DEFAULT entry counts. A non-blank file there gives an empty string, meaning no
// problem; a blank file, or no DEFAULT key at all, gives the message.
std::string animationProblem(const std::vector<Animation>& animations) {
    for (const Animation& a : animations)
        if (a.key == "DEFAULT") {
            if (!gametext::trimBlanks(a.file).empty()) return {};
            break;
        }
    return "the new set of animations has no DEFAULT animation file; the game draws every action "
           "without a file of its own with it";
}

namespace {

// Only ASCII capitals are lowered, so ".BIQ" becomes ".biq".
std::string lowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return e;
}

Edition editionOfExtension(const fs::path& p) {
    const std::string e = lowerExtension(p);
    return e == ".bic"   ? Edition::BaseGame
           : e == ".bix" ? Edition::PlayTheWorld
           : e == ".biq" ? Edition::Conquests
                         : Edition::Unknown;
}

// When both paths exist, the file system decides, so two spellings of one file match. Otherwise,
// as for a file not made yet, their weakly canonical forms are compared. Errors are caught in `ec`
// and not reported.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

Target resolveTarget(TargetChoice choice, const fs::path& base, const fs::path& ptw,
                     const fs::path& conquests, const fs::path& opened, const fs::path& saved,
                     Edition openedEdition, bool usePlayTheWorld) {
    // Both arrays are indexed by the edition's number, as Edition(i) and folders[int(edition)]
    // below take it.
    const fs::path folders[3] = {base, ptw, conquests};
    const char* rulesFiles[3] = {"civ3mod.bic", "civ3x.bix", "conquests.biq"};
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
            // The default rules are edited in place: the same rules file is read and written.
            Target t = rulesOf(usePlayTheWorld && !ptw.empty() ? Edition::PlayTheWorld : Edition::BaseGame);
            t.write = t.read;
            return t;
        }
        case TargetChoice::NewFromDefaultRules: {
            requireSaved();
            // The new file's extension chooses whose rules it starts from, and the new file may
            // not be that rules file itself.
            const Edition e = editionOfExtension(saved);
            if (e == Edition::Unknown)
                throw EditRefused(saved.string() + ": a scenario is a .bic, .bix or .biq file");
            Target t = rulesOf(e);
            if (sameFile(t.read, saved))
                throw EditRefused(saved.string() + " is the rules file the new scenario is based on");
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
            // The edition given by the caller wins over the extension of the opened file.
            t.edition = openedEdition != Edition::Unknown ? openedEdition : editionOfExtension(opened);
            if (choice == TargetChoice::NewFromExisting) {
                requireSaved();
                if (sameFile(opened, saved))
                    throw EditRefused(saved.string() + " is the scenario the new one is based on");
                // A scenario made from an existing one keeps its edition, so its extension must
                // match. Example: a Conquests scenario can only be saved as another .biq.
                if (editionOfExtension(saved) != t.edition)
                    throw EditRefused(saved.string() + ": a scenario of this edition is a " +
                                      std::string(t.edition == Edition::BaseGame       ? ".bic"
                                                  : t.edition == Edition::PlayTheWorld ? ".bix"
                                                                                       : ".biq") +
                                      " file");
                t.write = saved;
            }
            if (t.edition == Edition::Unknown)
                throw EditRefused(opened.string() + ": not a scenario of a known edition");
            // The art of an existing scenario goes into the folder of its edition, and an edition
            // whose folder is not known refuses.
            t.gameFolder = folders[int(t.edition)];
            if (t.gameFolder.empty())
                throw EditRefused("the game folder of the scenario's edition is not known");
            return t;
        }
    }
    throw EditRefused("no target was chosen");
}

namespace {

// The choice lists give nothing for a missing or invalid section; checks that need the section go
// through this helper and refuse instead.
const BicSection& section(const BIC2& scenario, SectionId id) {
    const BicSection* s = scenario.section(id);
    if (!s || !s->isValid()) throw EditRefused(std::string("the file has no ") + sectionTag(id) + " section");
    return *s;
}

}  // namespace

std::vector<Choice> recordChoices(const BIC2& scenario, SectionId id) {
    std::vector<Choice> out;
    const BicSection* s = scenario.section(id);
    if (!s || !s->isValid()) return out;
    // Each record becomes an (index, record name) choice, in record order.
    for (int32_t i = 0; i < s->Count(); ++i) out.push_back({i, s->recordName(i)});
    return out;
}

std::vector<Choice> terrainChoices(const BIC2& scenario) {
    std::vector<Choice> out = recordChoices(scenario, SectionId::TERR);
    // FreeTerrain holds one byte per terrain: 14 in Conquests files, 12 before.
    const BicSection* ver = scenario.section(SectionId::VER);
    // Version() is reached through a const_cast because the scenario is taken const. A major
    // version of 12 or more counts as Conquests here.
    const bool conquests =
        ver && ver->isValid() && ver->Count() > 0 && const_cast<BIC2&>(scenario).Version().verMajor() >= 12;
    // Terrains past the FreeTerrain bytes are cut off, so every offered choice has a byte.
    // Example: 16 terrains in a Conquests file leave 14 choices.
    if (out.size() > (conquests ? 14u : 12u)) out.resize(conquests ? 14 : 12);
    return out;
}

std::vector<Choice> unitChoices(const BIC2& scenario) {
    std::vector<Choice> out;
    const BicSection* s = scenario.section(SectionId::PRTO);
    if (!s || !s->isValid()) return out;
    const auto& units = static_cast<const BIC_Prototype&>(*s);
    // Records from FirstStrategyIndex on are strategy entries and are left out of the list.
    for (int32_t i = 0; i < units.FirstStrategyIndex(); ++i)
        out.push_back({i, units.Item(i).Name.StringValue()});
    return out;
}

namespace {

void requireIndex(const BIC2& scenario, SectionId id, int32_t index, const char* what, bool noneAllowed) {
    // With noneAllowed, -1 means "none" and passes. Every other value must be an index of the
    // section, which must exist.
    if (noneAllowed && index == -1) return;
    const int32_t count = section(scenario, id).Count();
    if (index < 0 || index >= count)
        throw EditRefused(std::string(what) + ": " + sectionTag(id) + " has no record " +
                          std::to_string(index));
}

void requireText(const std::string& text, const char* what) {
    // Text of blanks only refuses. The 31 limit counts bytes, not characters.
    if (gametext::trimBlanks(text).empty()) throw EditRefused(std::string("the unit needs a ") + what);
    if (text.size() > 31)
        throw EditRefused(std::string("the ") + what + " \"" + text + "\" is longer than 31 bytes");
    if (text.find_first_of("\r\n\t") != std::string::npos)
        throw EditRefused(std::string("the ") + what + " \"" + text + "\" holds a line break or tab");
}

// The value most of the file's units have in the field (the first such when as many have two),
// `none` when it has no units.
template <class T>
int32_t commonValue(const BIC_Prototype& units, T BIC_PrototypeStructure::*field, int32_t none) {
    // Each distinct value is counted, in the order it first appears. Example: values 7, 3, 7 give
    // 7; values 3, 7 (once each) give 3, because max_element keeps the first of equal counts.
    std::vector<std::pair<int32_t, int32_t>> seen;  // value, how often
    for (const auto& u : units.items()) {
        const int32_t v = int32_t(u.*field);
        auto it = std::find_if(seen.begin(), seen.end(), [v](const auto& p) { return p.first == v; });
        if (it == seen.end())
            seen.push_back({v, 1});
        else
            ++it->second;
    }
    if (seen.empty()) return none;
    return std::max_element(seen.begin(), seen.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The record of the pages, its lists sized by the scenario as a new record's are.
BIC_PrototypeStructure buildRecord(const BIC2& scenario, const UnitDesign& design) {
    // Starting from the blank record gives the lists (such as FreeTerrain) the sizes a new record
    // of this scenario has. The design then overwrites the fields the pages set.
    const auto blank = edit::blankRecord(scenario, SectionId::PRTO);
    // dynamic_cast of a reference throws std::bad_cast if the blank record is not a prototype
    // record.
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
    // PTWAirMissions mirrors AirMissions, and UpdatePTWmix is called only after all the PTW bit
    // fields are set.
    r.PTWAirMissions = r.AirMissions;
    r.UpdatePTWmix();
    // Only the first AI strategy goes into the unit itself; addUnitCommand adds one strategy entry
    // for each further strategy. front() needs a non-empty list, which checkDesign ensures before
    // this function runs.
    r.AIstrat = int32_t(bitOf(design.aiStrategies.front()));
    r.Availability = bitsOf(design.availableTo);
    // Each chosen terrain sets its FreeTerrain byte to 1. checkDesign has already checked the
    // indexes against terrainChoices.
    for (int32_t t : design.freeTerrain) r.FreeTerrain[size_t(t)] = 1;
    r.BLDGTelepads = design.buildingTelepads;
    // Each count field is set from its list, so count and list always agree.
    r.numBLDGTelepads = int32_t(r.BLDGTelepads.size());
    r.PRTOTelepads = design.unitTelepads;
    r.numPRTOTelepads = int32_t(r.PRTOTelepads.size());
    r.StealthTargets = design.stealthTargets;
    r.numStealthTargets = int32_t(r.StealthTargets.size());
    r.EnslaveResults = design.enslaveTo;
    // SameAs -1 marks a unit of its own, not a strategy entry.
    r.SameAs = -1;
    // Words the pages do not ask for: as the file's units have them (the game's 7 and 1 in every
    // file seen), a file without units the game's own.
    const auto& units = static_cast<const BIC_Prototype&>(section(scenario, SectionId::PRTO));
    r.ShieldCostType = commonValue(units, &BIC_PrototypeStructure::ShieldCostType, 7);
    r.PRTOUnknown1 = int16_t(commonValue(units, &BIC_PrototypeStructure::PRTOUnknown1, 1));
    r.PRTOUnknown2 = commonValue(units, &BIC_PrototypeStructure::PRTOUnknown2, 1);
    r.PRTOUnknown3 = commonValue(units, &BIC_PrototypeStructure::PRTOUnknown3, 1);
    r.PRTOUnknown4 = commonValue(units, &BIC_PrototypeStructure::PRTOUnknown4, 1);
    return r;
}

void checkNames(const BIC2& scenario, const UnitDesign& design) {
    requireText(design.name, "name");
    requireText(design.key, "civilopedia key");
    if (design.key.find_first_of(" =<>") != std::string::npos)
        throw EditRefused("the civilopedia key \"" + design.key + "\" holds a blank, \"=\", \"<\" or \">\"");
    const auto& units = static_cast<const BIC_Prototype&>(section(scenario, SectionId::PRTO));
    // Keys are compared without case. Example: an existing unit with key prto_tank refuses the key
    // PRTO_TANK.
    for (const auto& u : units.items())
        if (gametext::equalsNoCase(u.ID.StringValue(), design.key))
            throw EditRefused("the unit " + u.Name.StringValue() + " has the civilopedia key " + design.key +
                              " already");
}

void checkDesign(const BIC2& scenario, const UnitDesign& design) {
    checkNames(scenario, design);
    const auto& units = static_cast<const BIC_Prototype&>(section(scenario, SectionId::PRTO));
    // The strategy list is checked here, before buildRecord reads its first element.
    if (design.aiStrategies.empty()) throw EditRefused("the unit needs at least one AI strategy");
    // Every pair is compared, so any strategy listed twice refuses.
    for (size_t i = 0; i < design.aiStrategies.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (design.aiStrategies[i] == design.aiStrategies[j])
                throw EditRefused("the AI strategy " + std::to_string(design.aiStrategies[i]) +
                                  " is chosen twice");
    if (design.unitClass < 0 || design.unitClass > 2)
        throw EditRefused("the unit class is land (0), sea (1) or air (2)");
    requireIndex(scenario, SectionId::TECH, design.prerequisite, "the technology needed", true);
    for (int32_t g : design.resources) requireIndex(scenario, SectionId::GOOD, g, "a resource needed", true);
    requireIndex(scenario, SectionId::PRTO, design.upgradeTo, "the unit it upgrades to", true);
    for (int32_t c : design.availableTo)
        requireIndex(scenario, SectionId::RACE, c, "a civilization it is for", false);
    // Free terrain indexes are bounded by the terrain choices, not by the whole TERR section, so
    // each one has a FreeTerrain byte.
    const size_t terrains = terrainChoices(scenario).size();
    for (int32_t t : design.freeTerrain)
        if (t < 0 || size_t(t) >= terrains)
            throw EditRefused("a terrain it treats as road: the file has no terrain " + std::to_string(t) +
                              " there");
    for (int32_t b : design.buildingTelepads)
        requireIndex(scenario, SectionId::BLDG, b, "a building it teleports to", false);
    // requireUnit refuses an index outside PRTO and a strategy entry (SameAs other than -1).
    // Telepad, stealth, enslave and shared-animation targets must therefore be units of their own.
    const auto requireUnit = [&](int32_t u, const char* what) {
        requireIndex(scenario, SectionId::PRTO, u, what, false);
        if (units.Item(u).SameAs != -1)
            throw EditRefused(std::string(what) + ": " + std::to_string(u) +
                              " is a strategy entry, not a unit");
    };
    for (int32_t u : design.unitTelepads) requireUnit(u, "a unit it teleports to");
    for (int32_t u : design.stealthTargets) requireUnit(u, "a unit it attacks by stealth");
    if (design.enslaveTo != -1) requireUnit(design.enslaveTo, "the unit it enslaves into");
    if (design.animation == AnimationChoice::SameAs)
        requireUnit(design.sameAnimationAs, "the unit whose animations it uses");
    // Only Before and After name a unit, and that unit must also be a unit of its own, not a
    // strategy entry.
    if (design.position == Position::Before || design.position == Position::After) {
        requireIndex(scenario, SectionId::PRTO, design.positionUnit, "the unit it is placed by", false);
        if (units.Item(design.positionUnit).SameAs != -1)
            throw EditRefused("a unit is placed by a unit, not by one of its strategy entries");
    }
}

}  // namespace

std::unique_ptr<edit::Command> addUnitCommand(BIC2& scenario, const UnitDesign& design,
                                              std::shared_ptr<int32_t> where) {
    checkDesign(scenario, design);
    const BIC_PrototypeStructure primary = buildRecord(scenario, design);
    auto& units = scenario.PRTOS();
    // Example: After unit 5 inserts at 6, Before unit 5 inserts at 5, and First inserts at 0. Any
    // other position passes -1 to insertRecord.
    const int32_t at = design.position == Position::First    ? 0
                       : design.position == Position::Before ? design.positionUnit
                       : design.position == Position::After  ? design.positionUnit + 1
                                                             : -1;

    // The strategies after the first are turned into bit masks now, so the command needs no copy
    // of the design.
    std::vector<int32_t> strategies;
    for (size_t i = 1; i < design.aiStrategies.size(); ++i)
        strategies.push_back(int32_t(bitOf(design.aiStrategies[i])));
    // The redo and undo lambdas share `edits`: redo records each insertion, and undo reverses them
    // last to first.
    auto edits = std::make_shared<std::vector<Edit>>();
    BIC2* s = &scenario;
    return edit::makeCommand(
        "Add unit " + design.name,
        [s, &units, primary, at, strategies, edits, where] {
            // The list is cleared at each redo, so a redo after an undo records only its own
            // insertions.
            edits->clear();
            try {
                edits->push_back(units.insertRecord(at, RecordOf<BIC_PrototypeStructure>(primary)));
                // This is the index the unit actually got, and the strategy entries point at it
                // through SameAs.
                const int32_t unit = edits->back().index;
                for (int32_t bit : strategies) {
                    // The unit as it went in: its unit numbers moved with the units its place moved.
                    BIC_PrototypeStructure entry = units.Item(unit);
                    entry.SameAs = unit;
                    entry.AIstrat = bit;
                    edits->push_back(
                        units.insertRecord(-1, RecordOf<BIC_PrototypeStructure>(std::move(entry))));
                }
                // The caller reads the unit's index through `where` after the command has run.
                if (where) *where = unit;
            } catch (...) {
                // A failure midway undoes what this redo already inserted, in reverse order, and
                // rethrows, so the scenario is left as it was.
                for (auto it = edits->rbegin(); it != edits->rend(); ++it) s->undo(*it);
                edits->clear();
                throw;
            }
        },
        [s, edits] {
            for (auto it = edits->rbegin(); it != edits->rend(); ++it) s->undo(*it);
        });
}

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The first line of the body of the entry `key` (case not minded), empty when there is none.
std::string firstBodyLine(const gametext::PediaText& text, const std::string& key) {
    for (const auto& e : text.entries())
        if (upper(e.key) == upper(key)) {
            for (const auto& line : text.body(e.key)) {
                const std::string t(gametext::trimBlanks(line.text));
                if (!t.empty()) return t;
            }
            return {};
        }
    return {};
}

}  // namespace

namespace {

// The two pictures of the unit's ICON_ entry; nothing when it has not two.
std::optional<std::vector<std::string>> picturesOfUnit(const BIC_PrototypeStructure& unit,
                                                       const gametext::PediaText& text) {
    // Looks up ICON_ followed by the unit's key. Only the first two non-blank lines of the body
    // are kept, and any further lines are dropped.
    const gametext::PediaText::Entry* e = text.find("ICON_" + unit.ID.StringValue());
    if (!e) return std::nullopt;
    std::vector<std::string> lines;
    for (const auto& line : text.body(e->key)) {
        const std::string t(gametext::trimBlanks(line.text));
        if (!t.empty()) lines.push_back(t);
    }
    if (lines.size() < 2) return std::nullopt;
    return std::vector<std::string>{lines[0], lines[1]};
}

}  // namespace

std::vector<Choice> pictureChoices(const BIC2& scenario, int32_t icon, const std::string& icons) {
    const gametext::PediaText text = gametext::PediaText::parse(icons);
    std::vector<Choice> out;
    const BicSection* s = scenario.section(SectionId::PRTO);
    if (!s || !s->isValid()) return out;
    const auto& units = static_cast<const BIC_Prototype&>(*s);
    // Strategy entries are skipped. A unit counts when it uses the same icon index and its ICON_
    // entry has two pictures.
    for (int32_t u = 0; u < units.Count(); ++u) {
        const auto& unit = units.Item(u);
        if (unit.SameAs == -1 && unit.icon == icon && picturesOfUnit(unit, text))
            out.push_back({u, unit.Name.StringValue()});
    }
    return out;
}

std::vector<std::string> iconEntryLines(const BIC2& scenario, const UnitDesign& design, const std::string& icons) {
    const gametext::PediaText text = gametext::PediaText::parse(icons);
    const BicSection* s = scenario.section(SectionId::PRTO);
    const int32_t count = s && s->isValid() ? s->Count() : 0;
    // A picturesOf given by the design is used as given; without one, the first unit sharing the
    // design's icon is taken. If the unit found this way has no two pictures, or no unit was
    // found, the picture names are made from the unit's name.
    int32_t from = design.picturesOf.value_or(-1);
    if (!design.picturesOf) {
        const std::vector<Choice> sharing = pictureChoices(scenario, design.icon, icons);
        if (!sharing.empty()) from = sharing.front().index;
    }
    if (from >= 0 && from < count)
        if (auto lines = picturesOfUnit(static_cast<const BIC_Prototype&>(*s).Item(from), text))
            return *lines;
    std::string file = design.name;
    file.erase(std::remove(file.begin(), file.end(), ' '), file.end());
    for (char& c : file)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return {"art\\civilopedia\\icons\\units\\" + file + "large.pcx",
            "art\\civilopedia\\icons\\units\\" + file + "small.pcx"};
}

namespace {

// The eras with art folders of their own, in their order: those of `chosen`, every era when empty.
std::vector<Choice> chosenEras(const BIC2& scenario, const std::vector<int32_t>& chosen) {
    const std::vector<Choice> all = recordChoices(scenario, SectionId::ERAS);
    // All chosen indexes are checked before anything is kept. The result keeps the ERAS order, not
    // the order of `chosen`, and an era chosen twice appears once.
    for (int32_t e : chosen)
        if (e < 0 || size_t(e) >= all.size())
            throw EditRefused("an era with animations of its own: the file has no era " + std::to_string(e));
    if (chosen.empty()) return all;
    std::vector<Choice> out;
    for (const Choice& era : all)
        if (std::find(chosen.begin(), chosen.end(), era.index) != chosen.end()) out.push_back(era);
    return out;
}

}  // namespace

std::vector<AnimationFolder> animationFolders(const BIC2& scenario, int32_t unit, const std::string& icons,
                                              bool eraSpecific, const std::vector<int32_t>& eras) {
    // The const_cast is only there to reach PRTOS() and Ages(), which are read, not changed.
    // `unit` is not checked here against the PRTO section.
    auto& s = const_cast<BIC2&>(scenario);
    const auto& u = s.PRTOS().Item(unit);
    const std::string key = u.ID.StringValue(), name = u.Name.StringValue();
    const gametext::PediaText text = gametext::PediaText::parse(icons);
    // A folder comes from the first body line of the ANIMNAME_ entry for the key plus the suffix;
    // without one, the made name is used. Example: for key PRTO_Tank and an era with ID X,
    // ANIMNAME_PRTO_Tank_X is looked for, else "Tank" plus the era's name.
    const auto folderOf = [&](const std::string& suffix, const std::string& made) {
        std::string f = firstBodyLine(text, "ANIMNAME_" + key + suffix);
        return AnimationFolder{suffix, f.empty() ? made : f};
    };
    std::vector<AnimationFolder> out{folderOf("", name)};
    if (eraSpecific)
        for (const Choice& era : chosenEras(scenario, eras))
            out.push_back(folderOf("_" + s.Ages().Item(era.index).ID.StringValue(), name + " " + era.name));
    return out;
}

namespace {

struct File {
    fs::path path;
    std::string bytes;
};

// Whether a file can be made where `target` goes, before anything is written.
void requireWritable(const fs::path& target) {
    try {
        // FileTransaction's runtime_error becomes an EditRefused, so planFinish reports it as a
        // refusal like any other.
        FileTransaction::requireWritable(target);
    } catch (const std::runtime_error& e) {
        throw EditRefused(e.what());
    }
}

// The file's bytes; nothing when there is no file. A folder or pipe in its place is refused, not
// taken for "none": what is written there later would fail or land somewhere unmeant.
std::optional<std::string> readWhole(const fs::path& p, InputLimit limit = kTextLimit) {
    std::error_code ec;
    // A path that does not exist, or whose existence cannot be told, gives nothing. Anything else
    // is read within `limit`, and input errors become refusals.
    if (!fs::exists(p, ec)) return std::nullopt;
    try {
        return readInputText(p, limit);
    } catch (const InputError& e) {
        throw EditRefused(e.what());
    }
}

gametext::PediaText readText(const fs::path& p) {
    const auto bytes = readWhole(p);
    // Unlike readWhole, this helper refuses a missing file.
    if (!bytes) throw EditRefused(p.string() + ": not found");
    return gametext::PediaText::parse(*bytes);
}

std::string safeFolder(const std::string& name, const char* what) {
    const gamepaths::SafeName safe = gamepaths::makeSafeName(name);
    if (!safe.ok()) throw EditRefused(std::string(what) + " \"" + name + "\": " + safe.problem);
    return safe.name;
}

// The SearchFolders text with `folder` added (entries apart by ";", none twice, case not minded).
std::string withSearchFolder(const std::string& folders, const std::string& folder) {
    // Walks the ';'-separated entries, trimming each and comparing without case. Examples: "Mod;
    // Other" with "other" stays as it is, "Mod" with "New" gives "Mod;New", and "" with "New"
    // gives "New". The loop's condition makes an empty text, or one ending in ';', still test its
    // last, empty entry.
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(';', start);
        if (end == std::string::npos) end = folders.size();
        if (upper(std::string(gametext::trimBlanks(folders.substr(start, end - start)))) == upper(folder))
            return folders;
        start = end + 1;
    }
    return folders.empty() ? folder : folders + ";" + folder;
}

std::unique_ptr<edit::Command> both(std::unique_ptr<edit::Command> a, std::unique_ptr<edit::Command> b) {
    // Shared pointers let the redo and undo lambdas each hold both commands.
    std::shared_ptr<edit::Command> first(std::move(a)), second(std::move(b));
    const std::string text = first->text();
    // The pair keeps the first command's text. Redo runs first, then second, and if the second
    // fails, undoes the first before rethrowing. Undo runs second, then first.
    return edit::makeCommand(
        text,
        [first, second] {
            first->redo();
            try {
                second->redo();
            } catch (...) {
                first->undo();
                throw;
            }
        },
        [first, second] {
            second->undo();
            first->undo();
        });
}

}  // namespace

namespace {

// Everything a finish does, worked out in memory: the command that adds the unit, the folders made,
// the files written in their order, and the scenario written last.
struct FinishWork {
    // The add-unit command writes the unit's index into this shared value when it runs; until then
    // it holds -1.
    std::shared_ptr<int32_t> where = std::make_shared<int32_t>(-1);
    std::unique_ptr<edit::Command> command;
    fs::path scenarioPath;
    std::vector<File> files;
    std::vector<fs::path> folders;
};

// Every refusal comes here, before anything is written or changed.
FinishWork planFinish(edit::ScenarioDocument& doc, const UnitDesign& design, const FinishPlace& place) {
    FinishWork work;
    auto& where = work.where;
    auto& command = work.command;
    // The command is made first, so checkDesign's refusals come before any file planning.
    command = addUnitCommand(doc.model(), design, where);
    // An empty target means the document's own path.
    work.scenarioPath = place.target.empty() ? doc.path() : place.target;
    const fs::path& scenarioPath = work.scenarioPath;
    if (scenarioPath.empty()) throw EditRefused("the scenario has no file to be written to");

    std::vector<File>& files = work.files;
    std::vector<fs::path>& folders = work.folders;
    fs::path civilopedia = place.civilopedia, pediaIcons = place.pediaIcons;
    std::optional<gametext::PediaText> text, icons;
    // With a scenario folder, the text entries go into the scenario's own copies of the text
    // files, and the scenario's search folders take the folder's name.
    if (!place.scenarioFolder.empty()) {
        const std::string name = safeFolder(place.scenarioFolder, "the scenario folder");
        // Bytes of 0x80 and above, and ';', refuse because the name is added to SearchFolders.
        for (unsigned char c : name)
            if (c >= 0x80 || c == ';')
                throw EditRefused("the scenario folder \"" + name +
                                  "\": its name goes into the scenario's search "
                                  "folders, which take plain letters, digits and signs without \";\"");
        // The scenario folder lies under Scenarios of the art root, and its Text and Art\Units
        // folders are planned inside it.
        const fs::path folder = gamepaths::resolveGamePath(place.artRoot, "Scenarios\\" + name);
        folders.push_back(gamepaths::resolveGamePath(folder, "Text"));
        folders.push_back(gamepaths::resolveGamePath(folder, "Art\\Units"));
        // The GAME record is read only when there is one; the next line refuses when there is
        // none.
        const std::string current =
            doc.model().GAMES().Count() > 0 ? doc.model().GAMES().Item(0).SearchFolders.StringValue() : "";
        if (doc.model().GAMES().Count() == 0)
            throw EditRefused("the file has no GAME record for its search folders");
        const std::string wanted = withSearchFolder(current, name);
        // The search folder change is joined to the add-unit command only when the name is not
        // listed yet, so both are done and undone together.
        if (wanted != current)
            command = both(std::move(command), edit::setScenarioField(doc.model(), {SectionId::GAME, 0},
                                                                      "SearchFolders", wanted));
        // The scenario's own copies of the text files take the entries.
        const auto own = [&](fs::path& file, const char* gamePath) {
            const fs::path copy = gamepaths::resolveGamePath(folder, gamePath);
            std::error_code ec;
            if (!fs::exists(copy, ec) && !file.empty()) {
                files.push_back({copy, readWhole(file).value_or("")});
            }
            if (fs::exists(copy, ec) || !file.empty()) file = copy;
        };
        own(civilopedia, "Text\\Civilopedia.txt");
        own(pediaIcons, "Text\\PediaIcons.txt");
    }
    // pending, load and put let one file change several times in memory. A file already planned is
    // read from, and written back to, its planned bytes, so the copy made by own() takes the new
    // entries instead of being read from disk.
    const auto pending = [&](const fs::path& p) -> File* {
        for (File& f : files)
            if (f.path == p) return &f;
        return nullptr;
    };
    const auto load = [&](const fs::path& p) {
        if (File* f = pending(p)) return gametext::PediaText::parse(f->bytes);
        return readText(p);
    };
    const auto put = [&](const fs::path& p, const gametext::PediaText& t) {
        if (File* f = pending(p))
            f->bytes = t.bytes();
        else
            files.push_back({p, t.bytes()});
    };

    // The art folders: the unit's own new set, or another unit's.
    std::vector<AnimationFolder> art;
    if (design.animation == AnimationChoice::NewSet) {
        // A new set without a DEFAULT file refuses before any folder is planned.
        if (const std::string why = animationProblem(design.animations); !why.empty()) throw EditRefused(why);
        // The entries name the folders in the file's code page; the disk has them in UTF-8.
        const std::string onDisk = design.nameUtf8.empty() ? design.name : design.nameUtf8;
        // Folder names on disk come from the UTF-8 name, while the entries keep design.name in the
        // file's code page.
        std::vector<std::string> disk{safeFolder(onDisk, "the unit's art folder")};
        art.push_back({"", design.name});
        // With eraSpecific, each chosen era adds an entry suffix of "_" plus the era's ID, and a
        // folder of the unit's name plus the era's name.
        if (design.eraSpecific)
            for (const Choice& era : chosenEras(doc.model(), design.eras)) {
                art.push_back({"_" + doc.model().Ages().Item(era.index).ID.StringValue(),
                               design.name + " " + era.name});
                disk.push_back(safeFolder(onDisk + " " + era.name, "the unit's art folder for an era"));
            }
        // Each folder gets an INI named after the folder, and every INI holds the same animation
        // text.
        for (const std::string& name : disk) {
            const fs::path folder = gamepaths::resolveGamePath(place.artRoot, "Art\\Units\\" + name);
            folders.push_back(folder);
            files.push_back({gamepaths::resolveGamePath(folder, name + ".ini"), unitIni(design.animations)});
        }
    } else if (design.animation == AnimationChoice::SameAs) {
        std::string iconBytes;
        // Without a PediaIcons file, the other unit's folders fall back to the made names.
        if (!pediaIcons.empty()) iconBytes = load(pediaIcons).bytes();
        art =
            animationFolders(doc.model(), design.sameAnimationAs, iconBytes, design.eraSpecific, design.eras);
    }

    // AddToFiles and Editor both put the entries into the named text files, or into the scenario's
    // copies of them.
    if (design.pedia == PediaChoice::AddToFiles || design.pedia == PediaChoice::Editor) {
        // A file the game has not got leaves its entries out.
        try {
            // An empty path leaves that file's entries out. A named file that cannot be found
            // refuses through readText.
            if (!civilopedia.empty()) {
                text = load(civilopedia);
                // The Civilopedia entry gets a title line "^[name]" and a blank line.
                text->insertEntry(design.key, {"^[" + design.name + "]", ""});
                put(civilopedia, *text);
            }
            if (!pediaIcons.empty()) {
                icons = load(pediaIcons);
                // The civilopedia shows a unit by its ICON_ entry; one made by hand before stays.
                if (!icons->contains("ICON_" + design.key))
                    icons->insertEntry("ICON_" + design.key, iconEntryLines(doc.model(), design, icons->bytes()));
                for (const AnimationFolder& a : art) {
                    // An existing ANIMNAME_ entry for the unit refuses instead of being
                    // overwritten.
                    if (icons->contains("ANIMNAME_" + design.key + a.keySuffix))
                        throw EditRefused(pediaIcons.string() + " has an entry ANIMNAME_" + design.key +
                                          a.keySuffix + " already");
                    icons->insertEntry("ANIMNAME_" + design.key + a.keySuffix, {a.folder});
                }
                put(pediaIcons, *icons);
            }
        } catch (const gametext::GameTextRefused& e) {
            throw EditRefused(e.what());
        }
    } else if (design.pedia == PediaChoice::NewFiles) {
        // NewFiles plans two fresh files, "<name> Civilopedia.txt" and "<name> PediaIcons.txt", in
        // the chosen folder or else the scenario's folder. The existing PediaIcons file is only
        // read, to find the icon pictures.
        const std::string name =
            safeFolder(design.nameUtf8.empty() ? design.name : design.nameUtf8, "the unit's new text files");
        const fs::path folder =
            place.newFilesFolder.empty() ? scenarioPath.parent_path() : place.newFilesFolder;
        files.push_back(
            {folder / (name + " Civilopedia.txt"), "#" + design.key + "\r\n^[" + design.name + "]\r\n\r\n"});
        const std::vector<std::string> icon =
            iconEntryLines(doc.model(), design, pediaIcons.empty() ? std::string() : load(pediaIcons).bytes());
        // iconEntryLines always gives two lines, so icon[0] and icon[1] exist.
        std::string iconText = "#ICON_" + design.key + "\r\n" + icon[0] + "\r\n" + icon[1] + "\r\n\r\n";
        for (const AnimationFolder& a : art)
            iconText += "#ANIMNAME_" + design.key + a.keySuffix + "\r\n" + a.folder + "\r\n\r\n";
        files.push_back({folder / (name + " PediaIcons.txt"), iconText});
    }
    // Writability is tested last, for every file and the scenario, so even this refusal comes
    // before anything is written.
    for (const File& f : files) requireWritable(f.path);
    requireWritable(scenarioPath);
    return work;
}

}  // namespace

std::vector<FinishFile> finishFiles(edit::ScenarioDocument& doc, const UnitDesign& design,
                                    const FinishPlace& place) {
    // This is a dry run: the plan is made and thrown away, and its command is never applied, so
    // the document is left as it was.
    const FinishWork work = planFinish(doc, design, place);
    std::vector<FinishFile> list;
    const auto add = [&](const fs::path& p) {
        std::error_code ec;
        // The flag is true for a path not there yet, that is, one the finish would make. The list
        // holds the folders, then the files in write order, then the scenario.
        list.push_back({p, !fs::exists(p, ec)});
    };
    for (const fs::path& f : work.folders) add(f);
    for (const File& f : work.files) add(f.path);
    add(work.scenarioPath);
    return list;
}

FinishOutcome finishUnit(edit::ScenarioDocument& doc, const UnitDesign& design, const FinishPlace& place,
                         Diagnostics& diag) {
    FinishOutcome outcome;
    FinishWork work = planFinish(doc, design, place);
    const std::vector<File>& files = work.files;
    const fs::path& scenarioPath = work.scenarioPath;

    // The unit is added to the document first so the scenario saved below holds it. `where` holds
    // the unit's index only after this.
    doc.apply(std::move(work.command));
    outcome.unit = *work.where;
    FileTransaction transaction(place.dateMarkBAKs, diag);
    // The progress total counts the files plus the scenario, and the callback gets the path and
    // the number written so far.
    const int total = int(files.size()) + 1;
    try {
        for (const fs::path& f : work.folders) transaction.makeFolder(f);
        for (const File& f : files) {
            if (place.writing) place.writing(f.path, int(outcome.written.size()), total);
            // The parent folder is made for each file, because the NewFiles folder is not in the
            // planned folder list.
            transaction.makeFolder(f.path.parent_path());
            transaction.write(f.path, f.bytes);
            outcome.written.push_back(f.path);
        }
        if (place.writing) place.writing(scenarioPath, int(outcome.written.size()), total);
        // transaction.before is called for the scenario before the document writes it, and the
        // place's BAK setting is passed on to the document.
        transaction.before(scenarioPath);
        doc.setDateMarkBAKs(place.dateMarkBAKs);
        // A failed save becomes an exception, so the same roll-back path handles it.
        if (!doc.save(place.target)) throw std::runtime_error(doc.lastError());
    } catch (const std::exception& e) {
        // On any failure the unit is taken out of the document again and the transaction rolls
        // back. The message tells whether every file could be put back.
        doc.undo();
        const std::string trouble = transaction.rollBack();
        throw WriteFailed(std::string(e.what()) +
                          (trouble.empty() ? " (nothing was changed)"
                                           : " (not every file could be put back:" + trouble + ")"));
    }
    // The scenario is listed as written only after the save succeeded.
    outcome.written.push_back(scenarioPath);
    return outcome;
}

std::optional<IconCell> unitIconCell(int sheetWidth, int sheetHeight, int32_t index) {
    // Cells are kUnitIconSize square, with one pixel between and around them: columns = width /
    // (size + 1), and cell x = 1 + (size + 1) * column. Example: on a sheet ten cells wide, index
    // 23 lies in column 3, row 2. A negative index, a sheet narrower than one cell, or a cell
    // reaching past the sheet gives nothing.
    const int columns = sheetWidth / (kUnitIconSize + 1);
    if (index < 0 || columns <= 0) return std::nullopt;
    const IconCell cell{1 + (kUnitIconSize + 1) * (index % columns), 1 + (kUnitIconSize + 1) * (index / columns)};
    if (cell.x + kUnitIconSize > sheetWidth || cell.y + kUnitIconSize > sheetHeight) return std::nullopt;
    return cell;
}

std::string namesProblem(const BIC2& scenario, const UnitDesign& design) {
    // Runs only the name checks and turns a refusal into its message; an empty result means the
    // name and key pass.
    try {
        checkNames(scenario, design);
    } catch (const EditRefused& e) {
        return e.what();
    }
    return {};
}

}  // namespace vorn::unitwizard

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/versions.h"
#include "edit/command.h"
#include "edit/scenario_document.h"

namespace vorn::unitwizard {

// The bit of a flag, an order or a civilization by its number: 0 to 31. Refused (EditRefused) for
// any other number, which no 32-bit field can hold.
uint32_t bitOf(int32_t index);
int32_t bitsOf(const std::vector<int32_t>& indices);

// Where the new unit goes among the primary entries of PRTO.
enum class Position { First, Last, Before, After };

// One animation of the unit's INI: its key in the language file's ANIMATIONS ("DEFAULT", "RUN",
// ...), the animation file, the sound file and the timing.
struct Animation {
    std::string key;
    std::string file;
    std::string sound;
    std::string timing = "0.500000";
};

enum class AnimationChoice { None, NewSet, SameAs };

// What becomes of the unit's civilopedia article and picture entries: added to the scenario's files,
// written to new files of their own (to be pasted by hand), left to the user, or added to the
// scenario's files for the civilopedia editor to open.
enum class PediaChoice { AddToFiles, NewFiles, None, Editor };

// The wizard's pages as a unit. Texts are in the scenario's code page; lists hold record numbers.
struct UnitDesign {
    std::string name;
    std::string nameUtf8;  // the name as the art folders are named on disk; `name` when empty
    std::string key;       // the civilopedia key, "PRTO_" + the name with "_" for blanks when not typed
    // Unit Stats
    int32_t cost = 10, moves = 1, attack = 1, defense = 1, bombard = 0, bombardRange = 0, rateOfFire = 0,
            hpBonus = 0, capacity = 0, operationalRange = 0, popCost = 0, airDefense = 0, telepadRange = 0,
            workerStrength = 0, icon = 0;
    int32_t unitClass = 0;  // 0 land, 1 sea, 2 air
    int32_t prerequisite = -1;
    std::array<int32_t, 3> resources{-1, -1, -1};
    int32_t upgradeTo = -1;
    bool zoc = true, requiresSupport = true, bombardEffects = false, createsCraters = false;
    // Bit numbers of the flag and order fields.
    std::vector<int32_t> abilities, actions, standardOrders, specialActions, workerActions, airMissions;
    // The AI strategies: the first goes with the unit, each other one makes a strategy entry.
    std::vector<int32_t> aiStrategies;
    std::vector<int32_t> availableTo;  // civilizations
    // Position
    Position position = Position::Last;
    int32_t positionUnit = -1;  // for Before and After
    // Abilities and Targets: terrains it moves over as if along roads, the buildings and units it
    // teleports to, the units it attacks by stealth, what a unit it enslaves becomes (-1: none).
    std::vector<int32_t> freeTerrain, buildingTelepads, unitTelepads, stealthTargets;
    int32_t enslaveTo = -1;
    // Animation: none, a new set (an art folder named after the unit with its INI), or the art
    // folders of another unit (`sameAnimationAs`). Era-specific: one folder for each era of `eras`
    // (ERAS record numbers; every era when empty), the game drawing the unit of any other era from
    // its own folder.
    AnimationChoice animation = AnimationChoice::NewSet;
    int32_t sameAnimationAs = -1;
    bool eraSpecific = false;
    std::vector<int32_t> eras;
    std::vector<Animation> animations;
    PediaChoice pedia = PediaChoice::AddToFiles;
    // The unit whose civilopedia pictures the ICON_ entry names: unset, the first unit sharing the
    // icon; -1, new pictures named after the unit.
    std::optional<int32_t> picturesOf;
};

// "PRTO_" + the trimmed name with every blank made "_".
std::string keyForName(const std::string& name);

// Why the unit's name and civilopedia key cannot be taken (empty, too long, a key with a blank or
// one another unit has), empty when they can: the page that asks for them says so at once.
std::string namesProblem(const BIC2& scenario, const UnitDesign& design);

// The unit's INI file as the game's unit art folders hold them (CR LF line ends).
std::string unitIni(const std::vector<Animation>& animations);

// Why the game could not draw a unit with these animations, empty when it can: every action
// without a file of its own falls back to DEFAULT, so DEFAULT must name one.
std::string animationProblem(const std::vector<Animation>& animations);

// The two lines (large picture, small picture) of the unit's ICON_ entry in PediaIcons.txt: those of
// the unit `picturesOf` names, unset the first of pictureChoices, else (and for -1) pictures named
// after the unit in the game's folder of unit pictures, to be drawn.
std::vector<std::string> iconEntryLines(const BIC2& scenario, const UnitDesign& design,
                                        const std::string& icons);

// What Finish adds: the unit at its place, then one strategy entry for each AI strategy after the
// first. One command, undone as a whole. Refused, changing nothing, for a name or key that does not
// fit, a key another unit has, a list entry that is no record, a bit number outside 0..31, no AI
// strategy.
std::unique_ptr<edit::Command> addUnitCommand(BIC2& scenario, const UnitDesign& design,
                                              std::shared_ptr<int32_t> where = nullptr);

// The four choices of the "Select BIC" page.
enum class TargetChoice {
    NewFromExisting,     // a new scenario based on an existing one
    Existing,            // add to an existing scenario
    DefaultRules,        // add to the game's own rules file
    NewFromDefaultRules  // a new scenario based on the default rules of its edition
};

// The file the wizard reads and the one it writes, and the game folder of the target's edition
// (where the unit's art goes).
struct Target {
    std::filesystem::path read;
    std::filesystem::path write;
    Edition edition = Edition::Unknown;
    std::filesystem::path gameFolder;
};

// Works out the target of a choice. `opened` is the file chosen to open (Existing, NewFromExisting),
// `saved` the file chosen to save (NewFromExisting, NewFromDefaultRules); `openedVersion` the version
// of the opened file once read (NewFromExisting: the new file's type must follow it). DefaultRules
// takes Play the World's civ3x.bix when `usePlayTheWorld` and that folder is known, else the base
// game's civ3mod.bic; NewFromDefaultRules the rules of the edition the saved name's extension
// names (.bic, .bix, .biq), falling back to the older editions whose folders are known. Refused
// (EditRefused) for a missing choice, an unknown extension, a folder that is not known, a new file
// that would replace the file it is based on, or a type that does not follow the base file.
Target resolveTarget(TargetChoice choice, const std::filesystem::path& base, const std::filesystem::path& ptw,
                     const std::filesystem::path& conquests, const std::filesystem::path& opened = {},
                     const std::filesystem::path& saved = {}, Edition openedEdition = Edition::Unknown,
                     bool usePlayTheWorld = false);

// A record the pages offer in a list: its number and its name.
struct Choice {
    int32_t index = -1;
    std::string name;
};

// The records of a section by name (TECH, GOOD, RACE, BLDG, ERAS, ...).
std::vector<Choice> recordChoices(const BIC2& scenario, SectionId section);
// The terrains a unit can treat as roads: as many as the file's FreeTerrain holds.
std::vector<Choice> terrainChoices(const BIC2& scenario);
// The unit types without their strategy entries (upgrade, telepads, stealth targets, enslaving,
// the same animations, the position).
std::vector<Choice> unitChoices(const BIC2& scenario);
// The units (no strategy entries) with icon `icon` whose ICON_ entry in `icons` names two pictures:
// those the new unit's entry can take its pictures from.
std::vector<Choice> pictureChoices(const BIC2& scenario, int32_t icon, const std::string& icons);

// Where Finish puts things.
struct FinishPlace {
    std::filesystem::path artRoot;      // the game folder of the target's edition: Art\Units, Scenarios
    std::filesystem::path civilopedia;  // the scenario's Civilopedia.txt and PediaIcons.txt as found;
    std::filesystem::path pediaIcons;   // empty: not found, the entries are left out
    std::filesystem::path target;       // the scenario file written; its own path when empty
    bool dateMarkBAKs = false;          // the setting "DateMarkBAKs" for every backup
    // A new scenario's own folder below the art root's Scenarios folder: made with Text and Art\Units,
    // named in the first GAME record's SearchFolders, given copies of the civilopedia and picture files
    // (which then take the entries). Empty: none.
    std::string scenarioFolder;
    // The folder of the new files (PediaChoice::NewFiles); the target's folder when empty.
    std::filesystem::path newFilesFolder;
    // Told before each file is written (the window's progress).
    std::function<void(const std::filesystem::path&, int done, int total)> writing;
};

// A finish that was not refused but could not write a file: what it had written is put back.
class WriteFailed : public edit::EditRefused {
public:
    using edit::EditRefused::EditRefused;
};

// What finishing wrote.
struct FinishOutcome {
    int32_t unit = -1;
    std::vector<std::filesystem::path> written;
};

// An art folder of a unit below Art\Units and the end of its ANIMNAME key: "" for the unit's own
// folder, "_" + the era's key for an era's.
struct AnimationFolder {
    std::string keySuffix;
    std::string folder;
};

// The art folders of a unit: its own, then with `eraSpecific` one for each era of `eras` (every era
// when empty), in the order of the eras. Each is named by the unit's ANIMNAME entry in the picture
// file `icons` (keys matched without case), else made from its name ("<name>", "<name> <era name>").
// Refused (EditRefused) for an era the scenario has not got.
std::vector<AnimationFolder> animationFolders(const BIC2& scenario, int32_t unit, const std::string& icons,
                                              bool eraSpecific, const std::vector<int32_t>& eras = {});

// Finish: the unit added to the scenario through its undo stack (with the new scenario folder in its
// SearchFolders), its art folders and INI files written below the art root (a new set refused
// without its DEFAULT animation), its civilopedia article and its ICON_ and ANIMNAME picture entries
// added as the design asks (an ICON_ entry the file has already is kept), and the scenario written last. Everything
// is checked (and every folder tried with a file) before anything is written: a refused step throws
// EditRefused with nothing changed, on disk or in the document. Every file goes through a temporary
// file beside it, the old one kept as its backup; when a write still fails, the files written before
// it get their old bytes back, the files and folders this finish made go, and WriteFailed says why.
FinishOutcome finishUnit(edit::ScenarioDocument& doc, const UnitDesign& design, const FinishPlace& place,
                         Diagnostics& diag);

// The top-left corner of icon `index` on the unit icon sheet (Art\Units\units_32.pcx): 32x32 cells
// one pixel inside a grid of 33, numbered along the rows. Nothing when the sheet has no such cell.
struct IconCell {
    int x = 0, y = 0;
};
constexpr int kUnitIconSize = 32;
std::optional<IconCell> unitIconCell(int sheetWidth, int sheetHeight, int32_t index);

// A folder or file Finish would make (`created`) or replace, in the order it writes them, the
// scenario last. Worked out as Finish works it out, so refused as Finish would be (EditRefused).
struct FinishFile {
    std::filesystem::path path;
    bool created = false;
};
std::vector<FinishFile> finishFiles(edit::ScenarioDocument& doc, const UnitDesign& design,
                                    const FinishPlace& place);

}  // namespace vorn::unitwizard

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit/command.h"
#include "edit/save_document.h"
#include "savegame/player.h"

namespace vorn::saveeditor {

// The edits of the editor's pages. Each applies ONE command to the document's undo stack and leaves
// the counters of the game block and the players as UpdateCounters makes them; an edit that cannot be
// made throws edit::EditRefused with a message for the user and changes nothing. Undo gives back the
// bytes the save had before, exactly.
//
// Records are named by their index in the save's lists (units, cities) or by player slot (0 to 31).

// A new unit of `owner`'s (its RaceID from the player) of prototype `prototype` at (x, y), with the ID
// after the last unit's. Returns the new unit's index. Refused for an unused slot, a prototype outside
// the effective rules and a tile outside the map.
int32_t addUnit(edit::SaveDocument& doc, int32_t owner, int32_t prototype, int32_t x, int32_t y);
void deleteUnit(edit::SaveDocument& doc, int32_t unit);
// Deletes the city; the tile it stood on no longer names it.
void deleteCity(edit::SaveDocument& doc, int32_t city);

// A citizen born now (the game's TurnID and GameYear) of the city owner's nationality. Returns its
// index in the city's citizens.
int32_t addCitizen(edit::SaveDocument& doc, int32_t city);
void killCitizen(edit::SaveDocument& doc, int32_t city, int32_t citizen);
// What a citizen of a city is: its mood (CTZN Group), its job (a citizen kind of the effective
// rules' CTZN records: a worker or a specialist) and its nationality (a civilization of the rules).
// Refused for a job or civilization outside the rules and a mood below 0.
enum class CitizenField { Mood, Job, Nationality };
void setCitizen(edit::SaveDocument& doc, int32_t city, int32_t citizen, CitizenField field, int32_t value);
// `name` in the save's code page; refused when it does not fit the city's name field.
void renameCity(edit::SaveDocument& doc, int32_t city, std::string_view name);

// A unit moved to (x, y); refused off the map and, for a land unit that no unit carries, on water.
void moveUnit(edit::SaveDocument& doc, int32_t unit, int32_t x, int32_t y);
// A city moved to (x, y) with its tile's link: the old tile names no city, the new one names it.
// Refused off the map, on water and where another city (or a colony) stands.
void moveCity(edit::SaveDocument& doc, int32_t city, int32_t x, int32_t y);

// The treasury of a player: Gold1 takes what Gold2 does not hold.
void setPlayerGold(edit::SaveDocument& doc, int32_t slot, int32_t gold);
// A government of the effective rules; refused outside them.
void setPlayerGovernment(edit::SaveDocument& doc, int32_t slot, int32_t government);
// The turn the game ends on (GAME TurnLimit) and, for a base-game save, the last year of its own
// section. The window shows the year the turn falls in.
void setEndTurn(edit::SaveDocument& doc, int32_t turn);
void setEndYear(edit::SaveDocument& doc, int32_t year);  // base-game saves only (major below 18)

// Deal lists: `player`'s list towards `other` (both slots). addDeal appends `entry` (an EntryType of
// -1 heads a new group); every head's Data1 counts its group afterwards. Returns the entry's index.
int32_t addDeal(edit::SaveDocument& doc, int32_t player, int32_t other,
                const SAVE_Player_Diplomacy_Entry& entry);
void removeDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry);

// A deal entry set to `value`; every head's Data1 counts its group afterwards, so a head keeps the
// count of its entries whatever was given for it.
void setDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry,
             const SAVE_Player_Diplomacy_Entry& value);
// The turn the deal of `entry` ends (its head's Data2, the head found above a later entry); 0 is a
// deal without end. Refused below 0 and for an entry before the list's first head.
void setDealEnd(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry, int32_t turn);
// The deal of `entry` (its head and the entries of its group) moved from `player`'s list towards
// `other` to the end of `toPlayer`'s list towards `toOther` (a used slot and another slot). Returns
// the index of its head there.
int32_t moveDeal(edit::SaveDocument& doc, int32_t player, int32_t other, int32_t entry, int32_t toPlayer,
                 int32_t toOther);

// A city's build queue: the first QueueSlotsUsed of the nine slots, each a building or a unit of
// the rules (type kBuildBuilding or kBuildUnit, as ConstructType). The game leaves the slots after
// them empty: ID -1, type 0.
struct QueueEntry {
    int32_t type = 0;
    int32_t id = -1;
    bool operator==(const QueueEntry&) const = default;
};
inline constexpr int32_t kQueueSlots = 9;
std::vector<QueueEntry> cityQueue(const SaveFile& save, int32_t city);
// What a city can put in its queue under the save's effective rules: the buildings it does not have
// yet, then the units its owner's civilization may build (their primary records), in rule order.
std::vector<QueueEntry> queueChoices(const SaveFile& save, int32_t city);
// `entry` inserted at `at` (-1: at the end); returns its index. Refused when the queue is full and
// for what queueChoices does not offer.
int32_t addToQueue(edit::SaveDocument& doc, int32_t city, QueueEntry entry, int32_t at = -1);
void removeFromQueue(edit::SaveDocument& doc, int32_t city, int32_t entry);
// The entry at `entry` moved to index `to`, the others keeping their order.
void moveInQueue(edit::SaveDocument& doc, int32_t city, int32_t entry, int32_t to);

// Bit `bit` (0 to 31) of a unit's Flags1.
void setUnitFlag(edit::SaveDocument& doc, int32_t unit, int32_t bit, bool on);

// A building of a city (its number in the rules): the year the city built it and the culture it has
// gathered there (not below 0). Refused for a building the city does not have.
void setBuildingYear(edit::SaveDocument& doc, int32_t city, int32_t building, int32_t year);
void setBuildingCulture(edit::SaveDocument& doc, int32_t city, int32_t building, int32_t culture);

// A technology of the effective rules known to a used slot or not (its bit in GAME KnownTech).
void setTechKnown(edit::SaveDocument& doc, int32_t slot, int32_t tech, bool known);

// What `player` holds towards `other` (both used slots): the flags take 0 or 1, the two numbers
// (turns contact is refused, war weariness) are not below 0.
enum class Relation { Contact, Embassy, Spy, War, RefuseContact, WarWeariness };
// The relation a name of the command line means ("Contact", "war", "WarWeariness"); nothing else.
std::optional<Relation> relationNamed(std::string_view name);
void setRelation(edit::SaveDocument& doc, int32_t player, int32_t other, Relation relation, int32_t value);
// What `player` holds towards `other` now; 0 for a slot outside 0 to 31 or unused.
int32_t relationValue(const SaveFile& save, int32_t player, int32_t other, Relation relation);

// The game block: the year now, the victory-point limit (not below 0; saves from the version with
// passwords on) and the bits 0 to 31 of RulesMask (the upper 16 are the extended rules). The first
// year of a base-game save is in its own section, as its end year.
void setGameYear(edit::SaveDocument& doc, int32_t year);
void setVictoryPointLimit(edit::SaveDocument& doc, int32_t limit);
void setRule(edit::SaveDocument& doc, int32_t bit, bool on);
void setStartYear(edit::SaveDocument& doc, int32_t year);  // base-game saves only (major below 18)

// The map page.
// Bit n set for each player slot n in use (a player of the game, dead or alive). Refused when the
// players are kept as bytes.
int32_t playerSlotsMask(const SaveFile& save);
// Every tile known and seen by reconnaissance of every player in the game; the bits of empty slots
// stay as they were.
void revealMap(edit::SaveDocument& doc);
// The tiles some player does not know yet: those a reveal makes known.
int32_t hiddenTiles(const SaveFile& save);
// Clears what every slot sees of every tile (with `alsoKnown`, what it knows too), then lets every
// unit mark what it sees.
void resetFogOfWar(edit::SaveDocument& doc, bool alsoKnown);
// Every goody hut taken off the map, and off what each player remembers of the tiles. One command
// when there was any; none, and the document untouched, when the map holds no hut at all.
struct HutsRemoved {
    int32_t onMap = 0;       // tiles that had a hut
    int32_t remembered = 0;  // (tile, player) pairs whose memory showed a hut, stale ones included
    bool any() const { return onMap > 0 || remembered > 0; }
};
HutsRemoved removeHuts(edit::SaveDocument& doc);
// The goody huts standing on the map.
int32_t countHuts(const SaveFile& save);
// What the players' units see (SeenByUnitsMask) marked anew from where the units stand; the tiles
// they see become known. Reconnaissance and cities keep what they see. One command, none when
// nothing changes; returns the number of tiles whose mask changed. It does not give back every bit
// the game stores (the game keeps what units saw on their way), so it runs only when asked for.
int32_t recalculateUnitSight(edit::SaveDocument& doc);
// Map knowledge shared between two slots; with a slot of -1 every known tile becomes known to all.
void combineMaps(edit::SaveDocument& doc, int32_t slotA, int32_t slotB);

// The labels of the lists: a city without a name is "(unnamed)"; a player's name with " (dead)" when
// its slot is no longer in the game and " (AI)" when it is not a human player's. In the code page.
std::string cityLabel(const SaveFile& save, int32_t city);
std::string playerLabel(const SaveFile& save, int32_t slot);

// How a save is written.
struct SaveOptions {
    // "Always recalculate unit sight on save": recalculateUnitSight before writing. Off unless the
    // user turned it on: it changes what the game stored.
    bool recalculateSight = false;
    bool dateMarkBAKs = false;
};
// Writes the save to `target` (the document's own file when empty) through the document's own
// write, which recounts the counters. False with `error` when nothing was written; the sight and
// the recount stay on the undo stack either way (each one command).
bool saveGame(edit::SaveDocument& doc, const std::filesystem::path& target, const SaveOptions& options,
              std::string& error);

}  // namespace vorn::saveeditor

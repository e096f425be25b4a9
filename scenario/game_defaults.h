#pragma once

#include <cstdint>

#include "core/versions.h"
#include "scenario/game.h"

namespace vorn {

class BIC2;

// The civilizations a player may choose in the default rules of an edition (the barbarians are
// race 0 and never playable).
int32_t defaultPlayableCivs(Edition edition);

// The scenario properties the game's editor writes into a file it saves without properties of its
// own (every "map only" or "rules only" file of Play the World and Conquests carries them): default
// victory conditions, the standard time scale from 4000 BC, every civilization playable.
BIC_GameStructure defaultGameRecord(int32_t playableCivs);

// Whether files of this version carry scenario properties: the first releases' files (2.x) never
// do, later ones always.
bool carriesGameSection(ScenarioVersion version);

// Gives `scenario` a GAME section with the default record when it has none and its version carries
// one; the playable civilizations are those of its own races, else of its edition's default rules.
// True when added.
bool addDefaultGame(BIC2& scenario);

// The sections the game's own files of this edition and kind carry, for a file made here: the
// default GAME (addDefaultGame), and in a Play the World or Conquests file with a map the starting
// locations, cities, units and colonies, empty where there are none.
void addStandardSections(BIC2& scenario);

}  // namespace vorn

/*
 * Supplies the scenario properties for files saved without any, and the empty sections that files
 * of later editions list. defaultGameRecord builds a complete GAME record for a given count of
 * playable civilizations. addDefaultGame inserts that record only where the version carries a GAME
 * section and none is present. addStandardSections runs addDefaultGame first, then makes sure a
 * map file of kV11_00 or later has the four location and unit sections.
 */
#include "scenario/game_defaults.h"

#include "scenario/bic2.h"

namespace vorn {

// Every edition other than the two named here gets 31.
int32_t defaultPlayableCivs(Edition edition) {
    switch (edition) {
        case Edition::BaseGame:
            return 16;
        case Edition::PlayTheWorld:
            return 24;
        default:
            return 31;
    }
}

BIC_GameStructure defaultGameRecord(int32_t playableCivs) {
    BIC_GameStructure g;
    g.UseDefaultRules = 1;
    g.UseDefaultVictoryConditions = 1;
    g.NumPlayableCivs = playableCivs;
    // Civilizations are numbered from 1 because race 0 is never playable. AllianceID gets one zero
    // per civilization.
    for (int32_t civ = 1; civ <= playableCivs; ++civ) g.PlayableCiv.push_back(civ);
    g.AllianceID.assign(size_t(playableCivs), 0);
    g.PlaceCaptureUnits = 1;
    g.AutoPlaceKings = 1;
    g.AutoPlaceVictoryLocations = 1;
    g.StartMonth = 1;
    g.StartWeek = 1;
    // The periods below match TimeScale::standard().
    g.StartYear = -4000;
    g.TurnLimit = 540;
    g.NumTurns = {25, 25, 40, 50, 100, 100, 100};
    g.TurnLengths = {50, 40, 25, 20, 10, 5, 2};
    g.lVictoryPointLimit = 50000;
    g.lCityEliminationCount = 1;
    g.lOneCityCulture = 20000;
    g.lAllCitiesCulture = 100000;
    g.lDominationTerrain = 66;
    g.lDominationPopulation = 66;
    g.lWonderCost = 10;
    g.lDefeatingOppsinfUnitCost = 10;
    g.lAdvancementCost = 5;
    g.lCityConquestPopulation = 100;
    g.lVPScoring = 25;
    g.lCaptureSpecialUnit = 1000;
    g.PlaugeName.setStringValue("Black Death");
    g.lPlaugeGracePeriod = 1;
    g.lPlaugeMaxOccurance = 1;
    g.GAMEUnknown5.setStringValue("Unknown");
    g.lRespawnFlagUnits = 1;
    g.GAMEUnknown6 = -1;
    g.lEruptionPeriod = 5000;
    g.lMPBaseTime = 24;
    g.lMPCityTime = 3;
    g.lMPUnitTime = 1;
    return g;
}

bool carriesGameSection(ScenarioVersion version) {
    return version >= kV3_00;
}

bool addDefaultGame(BIC2& scenario) {
    BIC_Game& games = scenario.GAMES();
    // Returns false without changing anything when a record already exists or the version carries
    // no GAME section.
    if ((games.isValid() && games.Count() > 0) || !carriesGameSection(scenario.formatVersion())) return false;
    BIC_Race& races = scenario.RACES();
    // For example, 9 races give 8 playable civilizations. With one race or none, the edition's
    // default count is used.
    const int32_t civs = races.isValid() && races.Count() > 1
                             ? races.Count() - 1
                             : defaultPlayableCivs(editionOf(scenario.formatVersion()));
    // Clearing first lets an invalid section start empty before the single record goes in.
    games.clear();
    games.Add(defaultGameRecord(civs));
    return true;
}

void addStandardSections(BIC2& scenario) {
    addDefaultGame(scenario);
    // The first editions' map files end with CONT; later ones always list these, if only as empty.
    if (!scenario.WMAPS().isValid() || scenario.formatVersion() < kV11_00) return;
    // Only invalid sections are cleared. Valid ones keep their records.
    for (BicSection* section :
         {static_cast<BicSection*>(&scenario.SLOCS()), static_cast<BicSection*>(&scenario.CITIES()),
          static_cast<BicSection*>(&scenario.Units()), static_cast<BicSection*>(&scenario.CLNYS())})
        if (!section->isValid()) section->clear();
}

}  // namespace vorn

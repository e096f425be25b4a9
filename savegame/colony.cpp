/*
 * Turns each kind of held map site into a scenario colony record by passing its ID, position and
 * controlling slot to the shared converter with that kind's colony type; victory locations have no
 * conversion.
 */
#include "savegame/colony.h"

#include "savegame/map.h"

namespace vorn {

BIC_ColonyStructure SAVE_Colony::getBICColony() const {
    return vorn::getBICColony(info(), kImpColony);
}
BIC_ColonyStructure SAVE_Airbase::getBICColony() const {
    return vorn::getBICColony(info(), kImpAirbase);
}
BIC_ColonyStructure SAVE_RadarTower::getBICColony() const {
    return vorn::getBICColony(info(), kImpRadarTower);
}
BIC_ColonyStructure SAVE_Outpost::getBICColony() const {
    return vorn::getBICColony(info(), kImpOutpost);
}

}  // namespace vorn

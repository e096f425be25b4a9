/*
 * Builds a complete small rule set into a BIC2 scenario from constant tables, covering
 * technologies, terrains, resources, buildings, units, civilizations and the other rule sections.
 * addRules calls one builder per section, each clearing its section before adding records, and
 * then adds a game record using default rules. addScenarioPlayers later swaps that record for one
 * with custom rules and adds the player records. Records refer to each other by index, so table
 * order matters: technology prerequisites use kTechs positions, terrains list resources by kGoods
 * position, and units follow the prto constants.
 */
#include "demo/demo_rules.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "scenario/bic2.h"

namespace vorn::demo {
namespace {

// "Stone Tools" -> "Stone_Tools": civilopedia keys join words with underscores.
std::string keyOf(std::string_view prefix, std::string_view name) {
    // Only spaces are replaced and other characters are kept: prefix TECH with Stone Tools gives
    // TECH_Stone_Tools.
    std::string key(prefix);
    key += '_';
    for (char c : name) key += c == ' ' ? '_' : c;
    return key;
}

void set(ByteString& s, std::string_view text) {
    s.setStringValue(text);
}

// Bits of the unit words (AI strategies, abilities, orders).
constexpr int32_t bit(int n) {
    // The shift is done on an unsigned value so bit 31 is well defined, and the pattern is then
    // kept as int32_t, making bit(31) negative.
    return int32_t(uint32_t(1) << n);
}

// technologies: three an era, each era on its own science screen.
struct TechRow {
    const char* name;
    int era;
    int cost;
    std::array<int, 2> prereq;
};
// prereq holds up to two positions of earlier rows, -1 for none; Navigation needs Seafaring and
// Scholarship. era must stay below kEraCount, as addTechnologies counts slots per era.
constexpr TechRow kTechs[] = {
    {"Stone Tools", 0, 4, {-1, -1}},  {"Weaving", 0, 5, {-1, -1}},     {"Seafaring", 0, 6, {0, -1}},
    {"Iron Casting", 1, 12, {0, -1}}, {"Scholarship", 1, 14, {1, -1}}, {"Navigation", 1, 16, {2, 4}},
    {"Steam Power", 2, 30, {3, -1}},  {"Chemistry", 2, 32, {4, -1}},   {"Railways", 2, 36, {6, -1}},
    {"Electricity", 3, 60, {7, -1}},  {"Flight", 3, 70, {8, 9}},       {"Computing", 3, 80, {9, -1}},
};
// These must match row positions in kTechs, since other tables use them as technology indices.
constexpr int kTechStoneTools = 0, kTechWeaving = 1, kTechSeafaring = 2, kTechIron = 3, kTechScholarship = 4,
              kTechSteam = 6, kTechChemistry = 7, kTechRailways = 8;

// One entry per era, indexed by TechRow::era and by eraArtName.
constexpr const char* kEraNames[kEraCount] = {"Ancient Times", "Middle Ages", "Industrial Age", "Modern Era"};
constexpr const char* kEraArt[kEraCount] = {"ancient", "middle", "industrial", "modern"};

// terrains in the Conquests order.
struct TerrainRow {
    const char* name;
    int food, shields, trade, move, defence;
    bool cities;
};
// Row position is the terrain number, in the same order as the map generator's terrain
// enumeration, and addTerrains tests positions directly, such as below 11 for land. The columns
// are food, shields, trade, movement cost, defence bonus, and whether cities are allowed.
constexpr TerrainRow kTerrains[] = {
    {"Desert", 0, 1, 0, 1, 10, true},      {"Plains", 1, 1, 0, 1, 10, true},
    {"Grassland", 2, 0, 0, 1, 10, true},   {"Tundra", 1, 0, 0, 1, 10, true},
    {"Flood Plain", 3, 0, 0, 1, 10, true}, {"Hills", 1, 0, 0, 2, 50, true},
    {"Mountains", 0, 1, 0, 3, 100, false}, {"Forest", 1, 2, 0, 2, 25, true},
    {"Jungle", 1, 0, 0, 3, 25, true},      {"Marsh", 1, 0, 0, 3, 20, true},
    {"Volcano", 0, 3, 0, 3, 80, false},    {"Coast", 1, 0, 2, 1, 10, false},
    {"Sea", 1, 0, 2, 1, 10, false},        {"Ocean", 1, 0, 2, 1, 10, false},
};

// resources.
struct GoodRow {
    const char* name;
    int type;  // 0 bonus, 1 luxury, 2 strategic
    int prereq;
    int food, shields, trade;
    std::initializer_list<int> terrains;
};
// terrains lists the kTerrains positions where the resource may appear, and row position is the
// bit addTerrains sets in each terrain's set; prereq is a technology index.
const GoodRow kGoods[] = {
    {"Game", 0, -1, 2, 0, 0, {1, 2, 3, 7}},
    {"Fish", 0, -1, 2, 0, 0, {11, 12}},
    {"Silk", 1, -1, 0, 0, 2, {7, 8}},
    {"Spice", 1, -1, 1, 0, 2, {4, 8, 9}},
    {"Copper", 2, kTechStoneTools, 0, 1, 0, {0, 5, 6}},
    {"Coal", 2, kTechSteam, 0, 2, 0, {1, 5, 6}},
};

// buildings.
struct BuildingRow {
    const char* name;
    IconKind icons;
    int cost, upkeep, culture, prereq;
};
// Row position is the building number that buildingIconKind looks up; prereq is a technology index
// and icons selects the icon layout.
constexpr BuildingRow kBuildings[] = {
    {"Palace", IconKind::Culture, 10, 0, 1, -1},
    {"Barracks", IconKind::Era, 40, 1, 0, kTechStoneTools},
    {"Granary", IconKind::Era, 60, 1, 0, kTechWeaving},
    {"Library", IconKind::Era, 90, 1, 3, kTechScholarship},
    {"Harbour", IconKind::Era, 60, 1, 0, kTechSeafaring},
    {"Sky Observatory", IconKind::Single, 300, 0, 5, kTechChemistry},
};

// units.
struct UnitRow {
    const char* name;
    int cls;  // 0 land, 1 sea
    int attack, defence, moves, cost, prereq, upgrade;
    int strategy;  // AI strategy bit
    int32_t abilities;
    int32_t workerActions;
};
constexpr int32_t kWorkerJobs = bit(2) | bit(5) | bit(6) | bit(7) | bit(9) | bit(11);  // road, mine, ...
// Rows are indexed by the prto constants, as addUnits, the upgrade column and the general rules
// use them. strategy is a bit number that makeUnit turns into a mask, and prereq is a technology
// index.
constexpr UnitRow kUnits[prto::kPrimaryCount] = {
    {"Settler", 0, 0, 0, 1, 30, -1, -1, 13, 0, bit(1) | bit(12)},
    {"Worker", 0, 0, 0, 1, 10, -1, -1, 12, 0, kWorkerJobs},
    {"Scout", 0, 0, 1, 2, 10, -1, -1, 3, bit(4), 0},
    {"Spearman", 0, 1, 2, 1, 20, kTechStoneTools, prto::kMusketeer, 1, bit(1) | bit(9), 0},
    {"Horseman", 0, 2, 1, 2, 20, kTechIron, -1, 0, 0, 0},
    {"Galley", 1, 1, 1, 3, 30, kTechSeafaring, -1, 10, bit(11), 0},
    {"Musketeer", 0, 2, 4, 1, 40, kTechChemistry, -1, 1, bit(1) | bit(9), 0},
    {"Tank", 0, 12, 8, 3, 100, kTechRailways, -1, 0, bit(0) | bit(2), 0},
    {"Leader", 0, 0, 1, 1, 0, -1, -1, 14, bit(19), 0},
    {"Army", 0, 0, 0, 1, 0, -1, -1, 4, bit(18), 0},
};

// civilizations.
struct CivRow {
    const char* name;  // also the noun
    const char* adjective;
    const char* ruler;
    int gender;  // 0 male, 1 female
    int colour;
    int culture;
    std::initializer_list<const char*> cities;
};
// Row 0 is the barbarians and later rows are playable; addScenarioPlayers reads rows 1 to
// kPlayableCivs, so that constant must stay within this table. placeCivilizations names cities
// from the first two names of each list.
const CivRow kCivs[] = {
    {"Barbarians", "Barbarian", "Chieftain", 0, 0, 0, {"Camp"}},
    {"Ostrelia",
     "Ostrelian",
     "Queen Maren",
     1,
     4,
     1,
     {"Harrowmere", "Calder", "Vessington", "Oakrest", "Pell"}},
    {"Vornland", "Vornish", "King Aldo", 0, 9, 2, {"Vornheim", "Brisk", "Stavel", "Mornby", "Tuller"}},
    {"Kaskaria",
     "Kaskarian",
     "Chancellor Ivo",
     0,
     14,
     3,
     {"Kask", "Emberfell", "Dunmoor", "Sarrow", "Lintel"}},
    {"Tellmark", "Tellish", "Empress Sanne", 1, 21, 4, {"Tellgard", "Ridley", "Osk", "Whitford", "Brannoch"}},
};

// Sets the file header tag and replaces any version record with one carrying the title and
// description.
void addVersion(BIC2& biq, const std::string& title, const std::string& description) {
    biq.header.setStringValue("BICX");
    BIC_VersionStructure v;
    v.Unknown1 = 1;
    v.Unknown2 = 720;
    v.MajorVersion = 12;
    v.MinorVersion = 8;
    set(v.Title, title);
    set(v.Description, description);
    biq.Version().clear();
    biq.Version().Add(std::move(v));
}

void addBuildings(BIC2& biq) {
    BIC_Building& section = biq.BLDGS();
    section.clear();
    for (const BuildingRow& row : kBuildings) {
        BIC_BuildingStructure b;
        set(b.Name, row.name);
        set(b.ID, keyOf("BLDG", row.name));
        set(b.Description, std::string("Demo building: ") + row.name);
        // -1 marks a reference to no record.
        b.BLDGDoubleHappiness = b.BLDGAllFree = b.BLDGContinentFree = b.reqBuilding = -1;
        b.Cost = row.cost;
        b.Culture = row.culture;
        b.Maintenance = row.upkeep;
        b.reqGovernment = -1;
        b.spaceshippart = -1;
        b.reqtech = row.prereq;
        b.obsoluteby = -1;
        b.Resource = {-1, -1};
        b.ProducePRTOID = -1;
        b.ProduceFrequency = 1;
        section.Add(std::move(b));
    }
}

void addCitizens(BIC2& biq) {
    struct Row {
        const char *name, *plural;
        int lux, research, tax, prereq;
    };
    const Row rows[] = {{"Toiler", "Toilers", 0, 0, 0, -1},
                        {"Entertainer", "Entertainers", 2, 0, 0, -1},
                        {"Scholar", "Scholars", 0, 2, 0, kTechScholarship},
                        {"Tax Collector", "Tax Collectors", 0, 0, 2, kTechIron}};
    BIC_Citizen& section = biq.CTZNS();
    section.clear();
    bool first = true;
    for (const Row& r : rows) {
        BIC_CitizenStructure c;
        // Only the first row, Toiler, is the default citizen.
        c.Default = first;
        first = false;
        set(c.Name, r.name);
        set(c.ID, keyOf("CTZN", r.name));
        set(c.PluralName, r.plural);
        c.prerequisite = r.prereq;
        c.luxuries = r.lux;
        c.research = r.research;
        c.taxes = r.tax;
        section.Add(std::move(c));
    }
}

// Five opinion levels, from the highest to the lowest, copied unchanged into one record each.
void addCultureLevels(BIC2& biq) {
    struct Row {
        const char* name;
        int propaganda, percent, denominator, numerator, initial, continued;
    };
    const Row rows[] = {{"Reveres", 60, 400, 1, 4, 10, 5},
                        {"Admires", 40, 200, 1, 2, 20, 10},
                        {"Respects", 20, 100, 1, 1, 30, 20},
                        {"Ignores", 10, 50, 2, 1, 50, 30},
                        {"Scorns", 0, 25, 4, 1, 80, 50}};
    BIC_Culture& section = biq.CULTS();
    section.clear();
    for (const Row& r : rows) {
        BIC_CultureStructure c;
        set(c.Name, r.name);
        c.propagandaChance = r.propaganda;
        c.ratioPercentage = r.percent;
        c.ratioDenominator = r.denominator;
        c.ratioNumerator = r.numerator;
        c.initialResistanceChance = r.initial;
        c.continuedResistanceChance = r.continued;
        section.Add(std::move(c));
    }
}

void addDifficulties(BIC2& biq) {
    struct Row {
        const char* name;
        int content, defence, offence, cost, optimal;
    };
    // Row position is the difficulty number; DefaultDIFF of 1 in the general rules selects Normal.
    const Row rows[] = {{"Easy", 4, 0, 0, 20, 100}, {"Normal", 3, 1, 1, 16, 85}, {"Hard", 2, 2, 2, 12, 70}};
    BIC_Difficulty& section = biq.DIFFS();
    section.clear();
    for (const Row& r : rows) {
        BIC_DifficultyStructure d;
        set(d.Name, r.name);
        d.BornContent = r.content;
        d.AIMaxGovtTransitionTime = 2;
        d.ExtraAIDefensiveUnits = r.defence;
        d.ExtraAIOffensiveUnits = r.offence;
        d.AttackBonusAgainstBarbarians = 100;
        d.AICostFactor = r.cost;
        d.PercentageOfOptimalCities = r.optimal;
        d.AI2AITradeRate = 100;
        d.Corruption = 100;
        d.MilitaryLAW = 1;
        section.Add(std::move(d));
    }
}

void addEras(BIC2& biq) {
    // Two researcher names per era, in era order.
    const char* researchers[kEraCount][2] = {
        {"Elders", "Seers"}, {"Scribes", "Monks"}, {"Engineers", "Inventors"}, {"Scientists", "Analysts"}};
    BIC_Eras& section = biq.Ages();
    section.clear();
    for (int e = 0; e < kEraCount; ++e) {
        BIC_ErasStructure era;
        set(era.Name, kEraNames[e]);
        set(era.ID, keyOf("ERAS", kEraNames[e]));
        set(era.Researcher[0], researchers[e][0]);
        set(era.Researcher[1], researchers[e][1]);
        era.ResearchersUsed = 2;
        section.Add(std::move(era));
    }
}

void addEspionage(BIC2& biq) {
    struct Row {
        const char *name, *description;
        int by, cost;
    };
    const Row rows[] = {{"Open Embassy", "Open an embassy in a foreign capital", 1, 20},
                        {"Investigate City", "Look inside a foreign city", 1, 30}};
    BIC_Espionage& section = biq.ESPNS();
    section.clear();
    for (const Row& r : rows) {
        BIC_EspionageStructure e;
        set(e.Description, r.description);
        set(e.Name, r.name);
        set(e.ID, keyOf("ESPN", r.name));
        e.PerformedBy = r.by;
        e.BaseCost = r.cost;
        section.Add(std::move(e));
    }
}

void addExperience(BIC2& biq) {
    const char* names[] = {"Green", "Regular", "Veteran", "Elite"};
    BIC_Experience& section = biq.EXPRS();
    section.clear();
    for (int i = 0; i < 4; ++i) {
        BIC_ExperienceStructure x;
        set(x.Name, names[i]);
        // Hit points grow from 2 for Green to 5 for Elite, and the retreat bonus from 0 to 30.
        x.HitPoints = 2 + i;
        x.RetreatBonus = i * 10;
        section.Add(std::move(x));
    }
}

void addResources(BIC2& biq) {
    BIC_Good& section = biq.GOODS();
    section.clear();
    int icon = 0;
    for (const GoodRow& row : kGoods) {
        BIC_GoodStructure g;
        set(g.Name, row.name);
        set(g.ID, keyOf("GOOD", row.name));
        g.ResourceType = row.type;
        g.ratio = 100;
        // Icons are numbered in table order, one per resource.
        g.icon = icon++;
        g.prerequisite = row.prereq;
        g.foodBonus = row.food;
        g.shieldBonus = row.shields;
        g.CommenceBonus = row.trade;
        section.Add(std::move(g));
    }
}

void addGovernments(BIC2& biq) {
    struct Row {
        const char* name;
        int prereq, corruption, rateCap, workers;
        bool isDefault, transition;
        std::array<const char*, 2> titles;
    };
    // Row position is the government number: 0 Anarchy, 1 Tribal Rule, 2 Monarchy, 3 Republic.
    // Civilizations favour 2 or 3, and players start in 1.
    const Row rows[] = {{"Anarchy", -1, 4, 0, 1, false, true, {"Rebel", "Rebel"}},
                        {"Tribal Rule", -1, 3, 60, 1, true, false, {"Elder", "Elder"}},
                        {"Monarchy", kTechIron, 2, 70, 1, false, false, {"King", "Queen"}},
                        {"Republic", kTechScholarship, 1, 80, 2, false, false, {"Consul", "Consul"}}};
    BIC_Government& section = biq.GOVTS();
    section.clear();
    const int count = int(std::size(rows));
    for (const Row& r : rows) {
        BIC_GovernmentStructure g;
        g.Default = r.isDefault;
        g.Transition = r.transition;
        g.GOVTUnknown1 = 1;
        // The standard tile penalty applies under the default government and under the transition
        // one.
        g.StandardTilePenalty = r.isDefault || r.transition;
        set(g.Name, r.name);
        set(g.ID, keyOf("GOVT", r.name));
        set(g.MaleTitle[0], r.titles[0]);
        set(g.FemaleTitle[0], r.titles[1]);
        g.Corruption = r.corruption;
        g.ImmuneTo = -1;
        g.DiplomatLevel = g.SpyLevel = 1;
        g.NumRelations = count;
        // Holds one relation per government, all zero, so the list is as long as the table.
        g.Relations.assign(size_t(count), GovtRelation{0, 0, 0});
        g.assimilationChance = 1;
        g.TitlesUsed = 1;
        g.prerequisite = r.prereq;
        // Stored in tens, so a cap of 60 is written as 6.
        g.scienceratecap = r.rateCap / 10;
        g.workerrate = r.workers;
        g.allUnitsFree = -1;
        g.freeUnitsPerTown = g.freeUnitsPerCity = g.freeUnitsPerMetropolis = 2;
        g.UnitSupportCost = 1;
        section.Add(std::move(g));
    }
}

void addGeneralRules(BIC2& biq) {
    BIC_RulesStructure r;
    set(r.CityLevelName[0], "Town");
    set(r.CityLevelName[1], "City");
    set(r.CityLevelName[2], "Metropolis");
    // Unit references use the prto constants, so they follow the kUnits order.
    r.AdvancedBarbarian = prto::kMusketeer;
    r.BasicBarbarian = prto::kHorseman;
    r.BarbarianSea = prto::kGalley;
    r.CitiesPerArmy = 4;
    r.DisorderToRiotChance = 20;
    r.TurnsMoodAffectedPerDraft = 20;
    r.ShiledPerWealthGold = 4;
    r.FortressDefenseBonus = 50;
    r.CitizensAffectedPerHappyFace = 1;
    r.ShildsFromForest = 10;
    r.ShildCost = 4;
    r.ShildsPerPop = 20;
    r.DefaultDIFF = 1;
    r.BattleCreatedUnit = prto::kLeader;
    r.ArmyUnit = prto::kArmy;
    r.BombardDefenseBuilding = 16;
    r.BombardDefenseCitizen = 16;
    r.ResourceThatReplacesHuts = -1;
    r.ChanceOfSuccessInterceptMission = 50;
    r.ChanceOfSuccessInterceptMissionVSStealth = 5;
    r.StartGold = 10;
    r.CitizenEat = 2;
    r.RiverDefenseBonus = 25;
    r.TurnsMoodAffectedPerHurryCitizen = 20;
    r.ScoutUnit = prto::kScout;
    r.CapturedPopUnit = prto::kWorker;
    r.RoadMultiplier = 3;
    r.FreeUnit = {prto::kSettler, prto::kWorker};
    r.MinPopWLTKD = 6;
    r.CityLevelDefenseBonus = {0, 50, 100};
    r.CityLevelPopCap = {6, 12};
    r.FortifiedDefenseBonus = 25;
    for (const char* level : {"Faint", "Modest", "Notable", "Proud", "Renowned"}) {
        RuleCultureLevel l;
        set(l.Name, level);
        r.CultureLevels.push_back(l);
    }
    // The count is taken from the vector so the two always agree.
    r.NumCultureLevels = int32_t(r.CultureLevels.size());
    r.CuntureExpansionRate = 1000;
    r.BorderFactor = 10;
    r.FutureTechCost = 400;
    r.GADuration = 20;
    r.MaxResearchTime = 40;
    r.MinResearchTime = 4;
    r.FlagUnit = -1;
    r.UpgradeCost = 3;
    biq.Rules().clear();
    biq.Rules().Add(std::move(r));
}

BIC_PrototypeStructure makeUnit(const UnitRow& row, int icon) {
    BIC_PrototypeStructure u;
    set(u.Name, row.name);
    set(u.ID, keyOf("PRTO", row.name));
    u.Cost = row.cost;
    u.Defense = row.defence;
    u.icon = icon;
    u.attack = row.attack;
    u.moves = row.moves;
    // Only the row with strategy 13, the Settler, costs one population.
    u.popcost = row.strategy == 13 ? 1 : 0;
    u.prerequire = row.prereq;
    u.upgradeto = row.upgrade;
    u.Resource = {-1, -1, -1};
    u.abilities = row.abilities;
    // The strategy bit number becomes a one-bit mask.
    u.AIstrat = bit(row.strategy);
    // Every civilization but the barbarians (civilization 0) builds every unit.
    u.Availability = ~1;
    u.Class = row.cls;
    u.SameAs = -1;
    u.PTWStandardOrders = 0x7F;
    u.PTWSpecialActions = row.cls == 0 ? bit(3) : bit(0) | bit(1);
    u.PTWWorkerActions = row.workerActions;
    u.PRTOUnknown1 = 1;
    u.ReqSupport = 1;
    u.ShieldCostType = 7;
    u.PRTOUnknown2 = u.PRTOUnknown3 = u.PRTOUnknown4 = 1;
    u.EnslaveResults = -1;
    // Only rows with worker actions, the Settler and the Worker, get a worker strength.
    if (row.workerActions) u.workerStrength = 1.0f;
    // Called once the PTW fields above are set.
    u.UpdatePTWmix();
    return u;
}

void addUnits(BIC2& biq) {
    BIC_Prototype& section = biq.PRTOS();
    section.clear();
    // Primary units take records 0 to kPrimaryCount - 1, each using its own position as its icon.
    for (int i = 0; i < prto::kPrimaryCount; ++i) section.Add(makeUnit(kUnits[i], i));
    // A spearman also leads attacks: its second AI strategy is a record of its own.
    BIC_PrototypeStructure offence = makeUnit(kUnits[prto::kSpearman], prto::kSpearman);
    // The copy swaps the spearman's strategy for bit 0, keeps its icon, points back through
    // SameAs, and lands at index kPrimaryCount.
    offence.AIstrat = bit(0);
    offence.SameAs = prto::kSpearman;
    section.Add(std::move(offence));
}

void addCivilizations(BIC2& biq) {
    BIC_Race& section = biq.RACES();
    section.clear();
    int index = 0;
    for (const CivRow& row : kCivs) {
        BIC_RaceStructure r;
        // City names are stored in 24-byte strings, and leader and scientist names in 32-byte
        // ones.
        for (const char* city : row.cities) {
            ByteString s(24);
            s.setStringValue(city);
            r.CityName.push_back(s);
        }
        r.NumCityNames = int32_t(r.CityName.size());
        for (const char* leader : {"Captain Rell", "Marshal Oda"}) {
            ByteString s(32);
            s.setStringValue(leader);
            r.Leaders.push_back(s);
        }
        r.NumLeaderNames = int32_t(r.Leaders.size());
        set(r.Ruler, row.ruler);
        set(r.LeaderTitle, row.gender ? "Queen" : "King");
        std::string id = "RACE_";
        // The key is RACE_ plus the upper-cased name, so Ostrelia gives RACE_OSTRELIA; unlike
        // keyOf, spaces would be kept.
        for (const char* c = row.name; *c; ++c) id += char(std::toupper(static_cast<unsigned char>(*c)));
        set(r.ID, id);
        set(r.Adjective, row.adjective);
        set(r.Name, row.name);
        set(r.Noun, row.name);
        r.CultureID = row.culture;
        r.LeaderGender = row.gender;
        // Cycles -1, 0, 1 by row, so the barbarians get -1, Ostrelia 0, Vornland 1, Kaskaria -1
        // and Tellmark 0.
        r.AggressionLevel = index % 3 - 1;
        r.ShunnedGovt = -1;
        // The barbarians have no favourite; the others alternate between Republic (3) and Monarchy
        // (2), starting with Ostrelia on Republic.
        r.FavoriteGovt = index == 0 ? -1 : 2 + index % 2;
        r.DefaultColor = r.UniqueColor = row.colour;
        // Playable civilizations start with Stone Tools or Weaving in turn, and the barbarians
        // start with none.
        r.StartTech = {index == 0 ? -1 : (index - 1) % 2, -1, -1, -1};
        r.Plural = 1;
        r.KingUnit = prto::kLeader;
        r.DiplomacyTextIndex = -1;
        for (const char* scientist : {"Doctor Amsel", "Professor Lind"}) {
            ByteString s(32);
            s.setStringValue(scientist);
            r.szScientificLeaders.push_back(s);
        }
        r.numScientificLeaders = int32_t(r.szScientificLeaders.size());
        section.Add(std::move(r));
        ++index;
    }
}

void addTechnologies(BIC2& biq) {
    BIC_Technology& section = biq.TECHS();
    section.clear();
    int inEra[kEraCount] = {};
    int index = 0;
    for (const TechRow& row : kTechs) {
        BIC_TechnologyStructure t;
        set(t.Name, row.name);
        set(t.ID, keyOf("TECH", row.name));
        t.Cost = row.cost;
        t.Era = row.era;
        t.icon = index++;
        // A diagonal down each science screen, leaving room for the arrows between the boxes.
        const int slot = inEra[row.era]++;
        t.X = 110 + 300 * slot;
        t.Y = 150 + 190 * slot;
        // Prerequisites are kTechs positions, which are also record numbers because records are
        // added in table order.
        t.prerequisite = {row.prereq[0], row.prereq[1], -1, -1};
        section.Add(std::move(t));
    }
}

void addWorkerActions(BIC2& biq) {
    struct Row {
        const char *name, *order;
        int turns, prereq;
    };
    // Row position is the worker job number; Clear Forest at 3 is the job addTerrains gives to
    // forest.
    const Row rows[] = {{"Road", "Build Road", 2, -1},
                        {"Mine", "Build Mine", 10, -1},
                        {"Irrigation", "Irrigate", 5, -1},
                        {"Clear Forest", "Clear Forest", 4, kTechStoneTools},
                        {"Railroad", "Build Railroad", 6, kTechRailways}};
    BIC_Terraform& section = biq.TFRMS();
    section.clear();
    for (const Row& r : rows) {
        BIC_TerraformStructure t;
        set(t.Name, r.name);
        set(t.ID, keyOf("TFRM", r.name));
        t.turncost = r.turns;
        t.prerequisite = r.prereq;
        t.Resource = {-1, -1};
        set(t.order, r.order);
        section.Add(std::move(t));
    }
}

void addTerrains(BIC2& biq) {
    BIC_Terrain& section = biq.TERRS();
    section.clear();
    const int goods = int(std::size(kGoods));
    for (int t = 0; t < int(std::size(kTerrains)); ++t) {
        const TerrainRow& row = kTerrains[t];
        BIC_TerrainStructure r;
        // The bit set is sized to the resource count before any bit is set, and bit g is set when
        // resource g lists this terrain.
        r.setNumResources(goods);
        for (int g = 0; g < goods; ++g)
            for (int allowed : kGoods[g].terrains)
                if (allowed == t) r.Resource.setBit(g, true);
        set(r.Name, row.name);
        set(r.ID, keyOf("TERR", row.name));
        // Positions 0 to 10 are land and 11 to 13 are water.
        const bool land = t < 11;
        // Irrigation helps only land that already yields food, so desert, mountains and volcano
        // get none.
        r.irrigationbonus = land && row.food > 0 ? 1 : 0;
        // Mining helps hills and mountains, and the road bonus goes to desert, plains and
        // grassland.
        r.miningbonus = t == 5 || t == 6 ? 2 : 0;
        r.roadbonus = t <= 2 ? 1 : 0;
        r.defensebonus = row.defence;
        r.movecost = row.move;
        r.Food = row.food;
        r.Shields = row.shields;
        r.commence = row.trade;
        r.WorkerJob = t == 7 ? 3 : -1;  // clearing a forest
        r.pollutioneffect = -1;
        r.AllowCities = row.cities;
        r.AllowColonies = land;
        r.Impassable = 0;
        // Mountains and volcano block wheeled units.
        r.ImpassebleByWheeled = t == 6 || t == 10;
        r.AllowAirfields = r.AllowForts = r.AllowOutposts = r.AllowRadarTowers = land;
        // No landmark variants: their names and keys stay empty.
        r.lDiseaseStrength = t == 8 || t == 9 ? 20 : 0;
        section.Add(std::move(r));
    }
}

void addWorldSizes(BIC2& biq) {
    struct Row {
        const char* name;
        int side, civs, distance, cities, techRate;
    };
    // Side length, civilization count, civilization distance, optimal cities and tech rate for
    // each preset size.
    const Row rows[] = {
        {"Small", 60, 4, 11, 14, 160}, {"Standard", 100, 8, 14, 20, 240}, {"Large", 130, 12, 16, 26, 320}};
    BIC_WorldSize& section = biq.WSIZES();
    section.clear();
    for (const Row& r : rows) {
        BIC_WorldSizeStructure w;
        w.OptimalCityNumber = r.cities;
        w.TechRate = r.techRate;
        set(w.Name, r.name);
        w.Width = w.Height = r.side;
        w.NumCivs = r.civs;
        w.CivDistance = r.distance;
        section.Add(std::move(w));
    }
}

void addFlavors(BIC2& biq) {
    BIC_FLAVStructure group;
    const char* names[] = {"Warlike", "Builder", "Trader"};
    for (int i = 0; i < 3; ++i) {
        BIC_FlavorStructure f;
        f.Name.setStringValue(names[i]);
        f.FlavorCount = 3;
        // Each flavor rates itself 100, while the others rate Warlike -20 and the rest 10, so
        // Builder gets -20, 100, 10.
        f.Relations = {i == 0 ? 100 : -20, i == 1 ? 100 : 10, i == 2 ? 100 : 10};
        group.Add(std::move(f));
    }
    biq.FLAVS().clear();
    // All flavors go into one group record, replacing any earlier groups.
    biq.FLAVS().Add(std::move(group));
}

BIC_GameStructure gameRecord(bool customRules, const std::string& searchFolder) {
    BIC_GameStructure g;
    // Default rules are off only when the scenario carries its own, as addScenarioPlayers
    // requests.
    g.UseDefaultRules = !customRules;
    g.UseDefaultVictoryConditions = 1;
    // Civilizations 1 to kPlayableCivs are playable, each with alliance 0.
    for (int civ = 1; civ <= kPlayableCivs; ++civ) g.PlayableCiv.push_back(civ);
    g.NumPlayableCivs = int32_t(g.PlayableCiv.size());
    g.AllianceID.assign(g.PlayableCiv.size(), 0);
    g.PlaceCaptureUnits = g.AutoPlaceKings = g.AutoPlaceVictoryLocations = 1;
    g.StartMonth = g.StartWeek = 1;
    g.StartYear = -3000;
    g.TurnLimit = 400;
    // The first six periods cover 50 + 50 + 50 + 50 + 100 + 100 = 400 turns, matching the turn
    // limit.
    g.NumTurns = {50, 50, 50, 50, 100, 100, 0};
    g.TurnLengths = {40, 25, 20, 10, 5, 2, 1};
    set(g.SearchFolders, searchFolder);
    g.lVictoryPointLimit = 20000;
    g.lCityEliminationCount = 1;
    g.lOneCityCulture = 10000;
    g.lAllCitiesCulture = 50000;
    g.lDominationTerrain = g.lDominationPopulation = 66;
    g.lWonderCost = g.lDefeatingOppsinfUnitCost = 10;
    g.lAdvancementCost = 5;
    g.lCityConquestPopulation = 100;
    g.lVPScoring = 25;
    g.lCaptureSpecialUnit = 1000;
    g.lPlaugeGracePeriod = g.lPlaugeMaxOccurance = 1;
    g.lRespawnFlagUnits = 1;
    g.GAMEUnknown6 = -1;
    g.lEruptionPeriod = 5000;
    g.lMPBaseTime = 24;
    g.lMPCityTime = 3;
    g.lMPUnitTime = 1;
    return g;
}

}  // namespace

// Numbers out of range, including negatives, get Single.
IconKind buildingIconKind(int32_t building) {
    return building >= 0 && building < int32_t(std::size(kBuildings)) ? kBuildings[building].icons
                                                                      : IconKind::Single;
}

int iconColumns(IconKind kind) {
    switch (kind) {
        case IconKind::Era:
            return kEraCount;
        case IconKind::Culture:
            return 5;
        default:
            return 1;
    }
}

const char* iconKindName(IconKind kind) {
    switch (kind) {
        case IconKind::Era:
            return "ERA";
        case IconKind::Culture:
            return "CULTURE";
        default:
            return "SINGLE";
    }
}

const char* eraArtName(int era) {
    // Era numbers outside 0 to kEraCount - 1 fall back to the first era's art name.
    return era >= 0 && era < kEraCount ? kEraArt[era] : "ancient";
}

std::string keySuffix(const std::string& key) {
    // Drops everything up to the first underscore, so TECH_Stone_Tools gives Stone_Tools; a key
    // without one is returned whole.
    const size_t underscore = key.find('_');
    return underscore == std::string::npos ? key : key.substr(underscore + 1);
}

// Each builder reads only the constant tables and clears its own section first, so calling
// addRules again replaces the whole rule set; the game record comes last and uses default rules.
void addRules(BIC2& biq, const std::string& title, const std::string& description) {
    addVersion(biq, title, description);
    addBuildings(biq);
    addCitizens(biq);
    addCultureLevels(biq);
    addDifficulties(biq);
    addEras(biq);
    addEspionage(biq);
    addExperience(biq);
    addResources(biq);
    addGovernments(biq);
    addGeneralRules(biq);
    addUnits(biq);
    addCivilizations(biq);
    addTechnologies(biq);
    addWorkerActions(biq);
    addTerrains(biq);
    addWorldSizes(biq);
    addFlavors(biq);
    biq.GAMES().clear();
    biq.GAMES().Add(gameRecord(false, ""));
}

// Swaps the game record for one with custom rules and the given search folder, then replaces the
// players with one per playable civilization. Only civilization 1 is human, and all start in
// Tribal Rule on Normal difficulty with 10 gold.
void addScenarioPlayers(BIC2& biq, const std::string& searchFolder) {
    biq.GAMES().clear();
    biq.GAMES().Add(gameRecord(true, searchFolder));
    BIC_Player& players = biq.LEADS();
    players.clear();
    for (int civ = 1; civ <= kPlayableCivs; ++civ) {
        BIC_PlayerStructure p;
        p.IsHumanPlayer = civ == 1;
        p.Gender = kCivs[civ].gender;
        p.Difficulty = 1;
        p.StartCash = 10;
        p.Government = 1;
        p.Civ = civ;
        p.Color = kCivs[civ].colour;
        players.Add(std::move(p));
    }
}

}  // namespace vorn::demo

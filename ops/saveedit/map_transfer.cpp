/*
 * Moves maps between a save and a scenario. checkMapImport tests a scenario against the save, and
 * importMap repeats that test and then copies the scenario's world values, continents, tiles and
 * chosen resources into the save as one applyEdit command. loadStartPositions rewrites the start
 * bit of every tile from a starting-position file. On the export side, scenarioExportOptions and
 * mapExportOptions build the options and exportExtension picks the file kind. exportScenario
 * serializes what the save map's ExportBIC builds and writes it with a backup. All checks run
 * before any command is applied, so a refusal throws with the save unchanged.
 */
#include "ops/saveedit/map_transfer.h"

#include <limits>
#include <set>

#include "core/backup.h"
#include "core/stream_buffer.h"
#include "ops/saveedit/snapshot_edit.h"

namespace vorn::saveeditor {

namespace {

// Null unless the section is present, reports itself valid and really is a C; callers test the
// pointer before use.
template <class C>
const C* sectionOf(const BIC2& scenario, SectionId id) {
    // A missing section gives null here, so the dynamic_cast below is never tried on it.
    const BicSection* s = scenario.section(id);
    return s && s->isValid() ? dynamic_cast<const C*>(s) : nullptr;
}

// True only when every bit of kRulesSections and the VER bit are set in the scenario's section
// mask; one missing bit makes it false.
bool hasCompleteRules(const BIC2& scenario) {
    const uint32_t needed = kRulesSections | sectionInfo(SectionId::VER).bit;
    return (scenario.Sections() & needed) == needed;
}

// A player's per-continent lists take `n` entries; the cities of each continent are counted anew.
void resizeContinentLists(SAVE_Player& p, int32_t n, const SaveFile& save) {
    // Unused slots keep their lists as they are.
    if (!p.used()) return;
    // Growing fills the new entries with 0; shrinking drops the entries of continents at n and
    // above.
    for (auto* v : {&p.CONTUnknownData1, &p.CONTUnknownData2, &p.CONTUnknownData3}) v->resize(size_t(n), 0);
    // Older saves leave the fourth list out: it stays empty there.
    if (!p.CONTUnknownData4.empty() || SAVE_Player::hasContinentData4(save.version()))
        p.CONTUnknownData4.resize(size_t(n), 0);
    // Every count restarts at 0 before the recount, so counts of continents that kept their number
    // are not added to.
    p.CitiesPerContinent.assign(size_t(n), 0);
    // When the rest of the save was not read there are no cities to walk, and every count stays 0.
    if (save.Tail().restRead())
        for (const SAVE_City& c : save.Rest().Cities) {
            const int32_t cont = save.Map().ContinentAt(c.X(), c.Y());
            // A city of another owner, or one whose tile gives a continent below 0 or at n and
            // above, is counted nowhere.
            if (c.Owner() == p.ID && cont >= 0 && cont < n) ++p.CitiesPerContinent[size_t(cont)];
        }
    p.NumContinents = n;
}

}  // namespace

// Tests are made in this order and the first that fails sets `refusal`; hasRules is only looked at
// when all pass.
MapImportCheck checkMapImport(const SaveFile& save, const BIC2& scenario) {
    MapImportCheck check;
    const auto* wmap = sectionOf<BIC_WorldMap>(scenario, SectionId::WMAP);
    const auto* wchr = sectionOf<BIC_WorldCharacteristics>(scenario, SectionId::WCHR);
    const auto* tiles = sectionOf<BIC_Tile>(scenario, SectionId::TILE);
    const auto* conts = sectionOf<BIC_Continent>(scenario, SectionId::CONT);
    // Count() < 1 is refused here so that Item(0) below always has a record.
    if (!scenario.hasMap() || !wmap || !wchr || !tiles || !conts || wmap->Count() < 1 || wchr->Count() < 1) {
        check.refusal = "the scenario has no map (it needs VER#, WCHR, WMAP, TILE and CONT)";
        return check;
    }
    const BIC_WorldMapStructure& w = wmap->Item(0);
    const SAVE_Map& m = save.Map();
    // For example, a 100 x 100 scenario map against a 120 x 100 save is refused with both sizes in
    // the text.
    if (w.Width != m.Width() || w.Height != m.Height()) {
        check.refusal = "the scenario's map is " + std::to_string(w.Width) + " x " + std::to_string(w.Height) + ", the save's " +
                        std::to_string(m.Width()) + " x " + std::to_string(m.Height()) +
                        ": a map is imported only in the same size";
        return check;
    }
    // Both counts are widened to int64_t so the signed count and the size_t size compare without a
    // sign mix.
    if (int64_t(tiles->Count()) != int64_t(m.Tiles.size())) {
        check.refusal =
            "the scenario's map has " + std::to_string(tiles->Count()) + " tiles, the save's " + std::to_string(m.Tiles.size());
        return check;
    }
    // The save stores the continent count as int16_t (see importMap), so 32767 is the most it can
    // hold.
    if (conts->Count() > std::numeric_limits<int16_t>::max()) {
        check.refusal = "the scenario has " + std::to_string(conts->Count()) + " continents; a save holds at most " +
                        std::to_string(std::numeric_limits<int16_t>::max());
        return check;
    }
    // Players that were read but kept as raw bytes cannot have their per-continent lists resized,
    // so for them only an unchanged continent count is accepted.
    if (!save.Tail().playersModelled() && save.Tail().playersRead() &&
        int64_t(conts->Count()) != int64_t(m.Continents.size())) {
        check.refusal = "the scenario has " + std::to_string(conts->Count()) + " continents, the save " +
                        std::to_string(m.Continents.size()) +
                        ", and the players' lists per continent cannot follow: they are kept as bytes (" +
                        save.Tail().playersNotModelledReason() + ")";
        return check;
    }
    check.hasRules = hasCompleteRules(scenario);
    return check;
}

// The check is made again on the current model and throws before applyEdit, so a refused import
// changes nothing.
void importMap(edit::SaveDocument& doc, BIC2& scenario, const MapImportOptions& options) {
    SaveFile& save = doc.model();
    const MapImportCheck check = checkMapImport(save, scenario);
    if (!check.refusal.empty()) throw edit::EditRefused(check.refusal);
    if (options.withRules && !check.hasRules)
        throw edit::EditRefused("the scenario carries no complete rules to give the save");
    // olderScenario decides how the Conquests tile fields are filled; conquestsSave decides
    // whether they are written at all.
    const bool olderScenario = scenario.formatVersion() < kV12_00;
    const bool conquestsSave = save.version() >= kSaveC3C;
    // The parts tell applyEdit what the edit touches; the rules part is added only when the rules
    // are taken.
    uint32_t parts = kPartMap;
    if (options.withRules) parts |= kPartRules;
    // The scenario is captured by reference and the options by copy.
    applyEdit(doc, "Import map", parts, [&scenario, options, olderScenario, conquestsSave](SaveFile& s) {
        // The rules are given before any map value is written, so a refusal here leaves the map as
        // it was. The resource count read below is taken after the new rules are in place.
        if (options.withRules && !s.setRules(scenario))
            throw edit::EditRefused("the scenario's rules cannot be given to the save: " + s.lastError +
                                    "; nothing was changed");
        SAVE_Map& m = s.Map();
        // checkMapImport already proved these sections present and WMAP and WCHR non-empty, so the
        // results are used without a null test.
        const auto& w = sectionOf<BIC_WorldMap>(scenario, SectionId::WMAP)->Item(0);
        const auto* tiles = sectionOf<BIC_Tile>(scenario, SectionId::TILE);
        const auto* conts = sectionOf<BIC_Continent>(scenario, SectionId::CONT);
        m.World.LandContinentCount = w.numCONT;
        m.World.CivDistance = w.CivDistance;
        m.World.NumCivs = w.NumCivs;
        m.World.PercentWater = w.PercentWater;
        m.World.WMAPUnknown1 = w.WMAPUnknown1;
        m.World.WMAPUnknownAreaValue = w.WMAPUnknownAreaValue;
        m.World.flgMapFlags = w.flgMapFlags;
        m.World.MapSeed = w.MapSeed;
        m.World.Characteristics = sectionOf<BIC_WorldCharacteristics>(scenario, SectionId::WCHR)->Item(0);

        // The check limits this count to 32767, so the int16_t cast below keeps its value.
        const int32_t continents = conts->Count();
        m.Continents.resize(size_t(continents));
        for (int32_t c = 0; c < continents; ++c) {
            m.Continents[size_t(c)].Class = conts->Item(c).Class;
            m.Continents[size_t(c)].Size = conts->Item(c).Size;
        }
        m.World.ContinentCount = int16_t(continents);

        // A negative count gives an empty occurrence list.
        const int32_t resources = s.effectiveCount(SectionId::GOOD);
        m.ResourceOccurence.resize(size_t(std::max(resources, 0)), 0);
        // Indices outside [0, resources), including -1 for no resource, change no count.
        auto count = [&](int32_t resource, int32_t by) {
            if (resource >= 0 && resource < resources) m.ResourceOccurence[size_t(resource)] += by;
        };
        // The tile counts were checked equal, so Item(int32_t(i)) stays in range.
        for (size_t i = 0; i < m.Tiles.size(); ++i) {
            SAVE_Map_Tile& t = m.Tiles[i];
            const BIC_TileStructure& from = tiles->Item(int32_t(i));
            t.Part1.CONTID = from.CONTID;
            t.Part1.File = from.File;
            t.Part1.image = from.image;
            t.Part1.Overlay = from.Overlays;
            t.Part1.RiverCrossings = from.RiverCrossings;
            t.Part1.Terrain = from.Terrain;
            t.Part1.Bonuses = from.Bonuses;
            t.Part1.RiverData = from.RiverData;
            t.Part1.BarbarianTribeID = from.BarbarianTribeID;
            t.Part1.SAVTILEUnknown5 = from.TILEUnknown4;
            if (conquestsSave) {
                if (olderScenario) {
                    // A scenario before Conquests has none of these: the base fields say the same in
                    // the older numbering (its coast is the save's marsh), and the unknown values stay
                    // the save's.
                    t.Part2.Terrain = conquestsTerrainByte(from.Terrain);
                    t.Part2.Overlays = from.Overlays;
                    t.Part2.Bonuses = from.Bonuses;
                } else {
                    t.Part2.Bonuses = from.C3CBonuses;
                    t.Part2.Overlays = from.C3COverlays;
                    t.Part2.Terrain = from.ConquestsTerrain;
                    t.Part2.Unknown1 = from.TILEUnknown5;
                    t.Part2.Unknown2 = from.TILEUnknown6;
                }
            }
            // A save resource outside the rules' range is first reset to -1, so it is never
            // subtracted from a count.
            int32_t& resource = t.Part1.Resource;
            if (resource < -1 || resource >= resources) resource = -1;
            const int32_t wanted = from.Resource >= 0 && from.Resource < resources ? from.Resource : -1;
            const ResourceImport& r = options.resources;
            // With the defaults (take, overOwn, no removeMissing), a scenario resource 3 over the
            // save's 5 replaces it: count 5 goes down by one and count 3 up by one. A scenario
            // tile without a resource leaves the save's 5. With overOwn off, that 5 also stays
            // under a scenario 3.
            const bool takes = wanted >= 0 ? r.take && (resource < 0 || r.overOwn) : r.removeMissing;
            // When both are the same resource, the counts are left alone.
            if (takes && wanted != resource) {
                count(resource, -1);
                count(wanted, 1);
                resource = wanted;
            }
        }
        // Every player record's per-continent lists are resized to the new continent count here.
        for (SAVE_Player& p : s.Tail().playerRecords()) resizeContinentLists(p, continents, s);
    });
}

// Each CIV block is checked and its tile looked up before the command. The first block off the map
// throws, with nothing changed.
StartsLoaded loadStartPositions(edit::SaveDocument& doc, const CpfFile& cpf) {
    // 8 is bit 3, the start bit of both bonus fields.
    constexpr uint8_t kStart = 8;
    const SAVE_Map& map = doc.model().Map();
    StartsLoaded loaded;
    // A set of tile indices keeps two blocks on one tile as a single start.
    std::set<int64_t> starts;
    for (const CpfCiv& civ : cpf.civs) {
        if (!civ.hasCords) {
            ++loaded.withoutPlace;
            continue;
        }
        if (!isTile(map, civ.x, civ.y))
            throw edit::EditRefused("the starting position of civilization " + std::to_string(civ.id) + " (" +
                                    std::to_string(civ.x) + ", " + std::to_string(civ.y) + ") is no tile of the " +
                                    std::to_string(map.Width()) + " x " + std::to_string(map.Height()) + " map");
        starts.insert(map.TileAt(civ.x, civ.y));
    }
    // Counted against the map before the edit: with old starts on tiles 10 and 11 and new ones on
    // 11 and 12, placed is 2 and removed is 1.
    loaded.placed = int32_t(starts.size());
    for (size_t t = 0; t < map.Tiles.size(); ++t)
        loaded.removed += (map.Tiles[t].Part1.Bonuses & kStart) != 0 && !starts.count(int64_t(t));
    // The tile set is captured by value.
    applyEdit(doc, "Load starting positions", kPartMap, [starts](SaveFile& s) {
        std::vector<SAVE_Map_Tile>& tiles = s.Map().Tiles;
        // Every tile loses the bit first, so only the file's tiles carry it afterwards.
        for (SAVE_Map_Tile& t : tiles) {
            t.Part1.Bonuses = uint8_t(t.Part1.Bonuses & ~kStart);
            t.Part2.Bonuses &= ~int32_t(kStart);
        }
        // Part2's bit is cleared on every tile above, but it is set again only in Conquests saves.
        const bool conquests = s.version() >= kSaveC3C;
        for (int64_t i : starts) {
            tiles[size_t(i)].Part1.Bonuses |= kStart;
            if (conquests) tiles[size_t(i)].Part2.Bonuses |= kStart;
        }
    });
    return loaded;
}

// The other fields keep MapExportOptions' defaults.
MapExportOptions mapExportOptions(bool withRules) {
    MapExportOptions o;
    o.withRules = withRules;
    return o;
}

// Each option is chosen unless it has a box that is not ticked.
MapExportOptions scenarioExportOptions(const std::set<std::string>& offered,
                                       const std::set<std::string>& chosen) {
    auto is = [&](const std::string& name) { return !offered.contains(name) || chosen.contains(name); };
    MapExportOptions o;
    const char* overlays[] = {"TFRM_ROAD",     "TFRM_RAILROAD",  "TFRM_MINES", "TFRM_IRRIGATION",
                              "TFRM_FORTRESS", "TFRM_GOODYHUTS", "POLLUTION",  "TFRM_BARBCAMPS"};
    // Bits 0 to 7 follow the order of the names above; higher bits stay set. For example, an
    // offered but unticked TFRM_MINES clears bit 2, giving 0xFFFFFFFB.
    uint32_t overlay = 0xFFFFFFFFu;
    for (uint32_t bit = 0; bit < 8; ++bit)
        if (!is(overlays[bit])) overlay &= ~(1u << bit);
    o.overlayMask = int32_t(overlay);
    // An unchosen SLOC clears only bit 3 (value 8), the same bit loadStartPositions treats as the
    // start bit.
    o.bonusMask = is("SLOC") ? -1 : int32_t(~8u);
    o.withRules = is("BIC");
    o.cities = is("CITY");
    o.colonies = is("CLNY");
    o.airbases = is("PTW_AIBS");
    o.radarTowers = is("PTW_RADT");
    o.outposts = is("PTW_OUTP");
    o.victoryLocations = is("PTW_VLOC");
    o.players = is("LEAD");
    o.units = is("UNIT");
    return o;
}

// The file kind follows the save's embedded scenario version: below 11.0 gives BIC, below kV12_00
// gives BIX, and anything later gives BIQ.
std::string exportExtension(const SaveFile& save) {
    const ScenarioVersion v = save.BICRules().formatVersion();
    if (v < ScenarioVersion{11, 0}) return "BIC";
    if (v < kV12_00) return "BIX";
    return "BIQ";
}

// A failure while building or serializing the scenario is reported through `error` before any file
// is touched.
bool exportScenario(const SaveFile& save, const MapExportOptions& options,
                    const std::filesystem::path& target, bool dateMarkBAKs, Diagnostics& diag,
                    std::string& error) {
    std::vector<uint8_t> bytes;
    try {
        std::unique_ptr<BIC2> scenario = save.Map().ExportBIC(options);
        StreamBuffer s;
        scenario->serialize(s, diag);
        bytes = s.takeBuffer();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // From here on, the write step sets `error` itself and gives the result.
    return writeReplacingWithBackup(target, bytes, dateMarkBAKs, diag, error);
}

}  // namespace vorn::saveeditor

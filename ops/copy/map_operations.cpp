/*
 * Whole-map operations on a scenario: exporting it to a map-only file, importing one from another
 * scenario, removing it, its round-world and polar-ice flags, and its goody huts. The sections
 * kSectionTable flags as map sections are handled as one unit. Import and removal give undoable
 * commands that swap those section objects with another BIC2 through useMap, then point them back
 * at the scenario that holds them. Every edit returns a command that captures the old values for
 * undo; only importMap runs its command itself, and it undoes it again before returning.
 */
#include "ops/copy/map_operations.h"

#include <exception>
#include <utility>

#include "core/backup.h"
#include "core/stream_buffer.h"
#include "scenario/check.h"
#include "scenario/game_defaults.h"

namespace vorn {
namespace {

bool isMapSection(int i) {
    // kSectionTable is indexed by section number, and its map flag marks the sections that make up
    // the map.
    return kSectionTable[size_t(i)].map;
}

template <class C>
const C* presentSection(const BIC2& scenario, SectionId id) {
    const BicSection* s = scenario.section(id);
    // A section that exists but is not valid counts as absent, the same as a missing one.
    return s && s->isValid() ? static_cast<const C*>(s) : nullptr;
}

// Sections that useMap hands over keep pointing at the scenario they came from; edits of their
// records must reach the one that holds them now.
void adoptMap(BIC2& scenario) {
    // This is called after every useMap, for redo and for undo alike.
    for (int i = 0; i < kSectionCount; ++i)
        if (isMapSection(i))
            if (BicSection* s = scenario.section(SectionId(i))) s->Parent = &scenario;
}

// Swaps whole map sections in and out: the objects themselves are kept, so undo gives back every
// byte, and edits made to them before stay valid.
std::unique_ptr<edit::Command> mapSwapCommand(BIC2& scenario, std::string text,
                                              std::shared_ptr<BIC2> incoming) {
    // The stash is shared between the redo and undo lambdas: it holds the map that was taken out,
    // from a redo until the undo that puts it back.
    auto stash = std::make_shared<std::unique_ptr<BIC2>>();
    auto addedGame = std::make_shared<bool>(false);
    BIC2* target = &scenario;
    return edit::makeCommand(
        std::move(text),
        [target, incoming, stash, addedGame] {
            auto kept = std::make_unique<BIC2>();
            // The current map goes into `kept` before the incoming one is taken, so that undo has
            // it to give back.
            kept->useMap(*target);
            target->useMap(*incoming);
            adoptMap(*target);
            *stash = std::move(kept);
            // The game's files always carry scenario properties; one without gets the defaults.
            *addedGame = addDefaultGame(*target);
        },
        [target, stash, addedGame] {
            // The added GAME records go before the old map sections come back.
            if (*addedGame) target->GAMES().makeAbsent();
            target->useMap(**stash);
            adoptMap(*target);
            stash->reset();
        });
}

std::string tileText(int32_t index, int32_t width) {
    std::string t = "tile " + std::to_string(index);
    if (width >= 2) {
        // A row holds width / 2 tiles, and odd rows are shifted one column right. For example,
        // with width 100, index 51 gives y = 1 and x = 2 * 1 + 1 = 3, so "tile 51 (3,1)". Widths
        // below 2 show the index only, which avoids dividing by zero.
        const int32_t y = index / (width / 2);
        const int32_t x = 2 * (index % (width / 2)) + (y & 1);
        t += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
    return t;
}

void writeMapSections(const BIC2& scenario, StreamBuffer& s, ScenarioVersion version) {
    SilentDiagnostics quiet;
    for (int i = 0; i < kSectionCount; ++i) {
        if (!isMapSection(i)) continue;
        const BicSection* sec = scenario.section(SectionId(i));
        // Absent or invalid sections are skipped and add no bytes; notes from serialize go to the
        // silent diagnostics.
        if (sec && sec->isValid()) sec->serialize(s, version, quiet);
    }
}

}  // namespace

std::vector<uint8_t> mapSectionBytes(const BIC2& scenario, ScenarioVersion version) {
    StreamBuffer s;
    writeMapSections(scenario, s, version);
    return s.takeBuffer();
}

// Writes the header (when there is one), then VER, then the map sections at the file's own
// version, then a default GAME record for versions that carry one.
std::vector<uint8_t> mapFileBytes(const BIC2& scenario) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    if (scenario.hasHeader()) scenario.header.serialize(s);
    // VER# has one layout for every version; the scenario writes it so too.
    scenario.section(SectionId::VER)->serialize(s, kV12_07, quiet);
    const ScenarioVersion version = scenario.formatVersion();
    writeMapSections(scenario, s, version);
    // A map-only file goes over the default rules, so it carries the default scenario properties.
    if (carriesGameSection(version)) {
        BIC_Game game;
        game.Add(defaultGameRecord(defaultPlayableCivs(editionOf(version))));
        game.serialize(s, version, quiet);
    }
    return s.takeBuffer();
}

bool exportMap(const BIC2& scenario, const std::filesystem::path& target, bool dateMarkBAKs,
               Diagnostics& diag, std::string& error) {
    if (!scenario.hasMap()) {
        error = "the scenario has no map to export";
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = mapFileBytes(scenario);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return writeReplacingWithBackup(target, bytes, dateMarkBAKs, diag, error);
}

const BIC_Good* effectiveResources(const BIC2& scenario, const BIC2* defaultRules) {
    // The scenario's own resources come first, then those of the default rules; when neither has
    // any, the result is null.
    if (const auto* own = presentSection<BIC_Good>(scenario, SectionId::GOOD)) return own;
    return defaultRules ? presentSection<BIC_Good>(*defaultRules, SectionId::GOOD) : nullptr;
}

std::unique_ptr<edit::Command> importMap(BIC2& scenario, std::unique_ptr<BIC2> source,
                                         const std::string& sourceName, const BIC2* defaultRules) {
    if (!source || !source->hasMap())
        throw edit::EditRefused(sourceName + " holds no map (no world map, tiles and continents)");

    // Records are written at this file's version: a map of another layout would be cut or padded.
    const ScenarioVersion from = source->formatVersion(), to = scenario.formatVersion();
    // The source map is written at both versions: when the bytes match, the layouts do not differ
    // for this map, and it is accepted even though the versions differ.
    if (from != to && mapSectionBytes(*source, from) != mapSectionBytes(*source, to))
        throw edit::EditRefused(
            "the map of " + sourceName + " is of version " + from.text() +
            ", whose map records are laid out differently from those of this file's version " + to.text());

    const BIC_Good* goods = effectiveResources(scenario, defaultRules);
    if (!goods)
        throw edit::EditRefused(
            "this file has no resources (and no default rules were given) to check the map of " + sourceName +
            " against");
    const int32_t resources = goods->Count();
    const BIC_WorldMapStructure& header = source->WMAPS().Item(0);
    const auto& tiles = source->TILES().items();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int32_t r = tiles[i].Resource;
        // -1 means no resource. Any other value must lie between 0 and count - 1: with 26
        // resources, 26 is refused.
        if (r != -1 && (r < 0 || r >= resources))
            throw edit::EditRefused("the map of " + sourceName + ": " + tileText(int32_t(i), header.Width) +
                                    " has resource " + std::to_string(r) + ", but this file has " +
                                    std::to_string(resources) + " resources (0 to " +
                                    std::to_string(resources - 1) + ")");
    }
    // Every world map record must give frequencies for exactly as many resources as this file has.
    for (const BIC_WorldMapStructure& w : source->WMAPS().items())
        if (w.NumResources != resources)
            throw edit::EditRefused("the map of " + sourceName + " gives frequencies for " +
                                    std::to_string(w.NumResources) + " resources, but this file has " +
                                    std::to_string(resources));

    // The command's lambdas share the source, which keeps it alive as long as the command lives.
    auto incoming = std::shared_ptr<BIC2>(std::move(source));
    auto command = mapSwapCommand(scenario, "Import Map", incoming);

    // What else the map names (terrains, civilizations, players, ...) must be in this file too: try
    // it, and refuse with the first fault it would leave.
    command->redo();
    std::string fault;
    for (const Finding& f : checkScenario(scenario)) {
        const SectionId id = sectionIdOf(f.section.c_str());
        // Only findings about map sections count; findings about other sections, or with no known
        // section, are ignored.
        if (id != kNoSection && isMapSection(int(id))) {
            fault = f.text();
            break;
        }
    }
    command->undo();
    if (!fault.empty())
        throw edit::EditRefused("the map of " + sourceName + " does not fit this file: " + fault);
    return command;
}

std::unique_ptr<edit::Command> removeMap(BIC2& scenario) {
    bool any = false;
    for (int i = 0; i < kSectionCount; ++i)
        if (isMapSection(i) && scenario.section(SectionId(i)) && scenario.section(SectionId(i))->isValid())
            any = true;
    // Refused unless at least one map section is present and valid.
    if (!any) throw edit::EditRefused("the file has no map to remove");
    // A scenario with every section absent: taking its map removes ours.
    return mapSwapCommand(scenario, "Remove Map", std::make_shared<BIC2>());
}

MapFlags mapFlags(const BIC2& scenario) {
    const auto* wmap = presentSection<BIC_WorldMap>(scenario, SectionId::WMAP);
    // With no world map record, both flags read as off.
    if (!wmap || wmap->Count() == 0) return {};
    const int32_t f = wmap->Item(0).flgMapFlags;
    return {(f & kRoundWorldFlag) != 0, (f & kPolarIceFlag) != 0};
}

std::unique_ptr<edit::Command> setMapFlags(BIC2& scenario, MapFlags flags) {
    const auto* wmap = presentSection<BIC_WorldMap>(scenario, SectionId::WMAP);
    if (!wmap || wmap->Count() == 0) throw edit::EditRefused("the file has no world map record");
    const int32_t old = wmap->Item(0).flgMapFlags;
    // Only the two flag bits are replaced, and every other bit of the old value stays as it was.
    const int32_t now = (old & ~(kRoundWorldFlag | kPolarIceFlag)) |
                        (flags.roundWorld ? kRoundWorldFlag : 0) | (flags.polarIce ? kPolarIceFlag : 0);
    BIC2* s = &scenario;
    // Both the old and the new value are captured when the command is made, so undo always writes
    // back exactly the value read here.
    return edit::makeCommand(
        "Map Options", [s, now] { s->WMAPS().Item(0).flgMapFlags = now; },
        [s, old] { s->WMAPS().Item(0).flgMapFlags = old; });
}

bool isStartLocation(const BIC2& scenario, const BIC_TileStructure& tile) {
    // Files of version 12.00 and later use the Conquests fields for bonuses and terrain; older
    // files use the original ones.
    const int32_t bonuses = scenario.formatVersion() >= kV12_00 ? tile.C3CBonuses : tile.Bonuses;
    return (bonuses & kStartLocationBonus) != 0;
}

int realTerrain(const BIC2& scenario, const BIC_TileStructure& tile) {
    // The shift by four drops the low four bits, and what is left is taken as the terrain.
    return (scenario.formatVersion() >= kV12_00 ? tile.ConquestsTerrain : tile.Terrain) >> 4;
}

namespace {
bool hasGoodyHut(const BIC_TileStructure& t) {
    // A hut in either overlay field counts.
    return ((t.Overlays | t.C3COverlays) & kGoodyHutOverlay) != 0;
}
}  // namespace

int32_t goodyHutCount(const BIC2& scenario) {
    const auto* tiles = presentSection<BIC_Tile>(scenario, SectionId::TILE);
    int32_t n = 0;
    if (tiles)
        for (const BIC_TileStructure& t : tiles->items()) n += hasGoodyHut(t);
    return n;
}

std::unique_ptr<edit::Command> removeGoodyHuts(BIC2& scenario) {
    const auto* tiles = presentSection<BIC_Tile>(scenario, SectionId::TILE);
    if (!tiles) throw edit::EditRefused("the file has no map");
    // Both overlay fields as they were, for the tiles with a hut: undo puts back each one.
    struct Hut {
        int32_t tile;
        uint8_t overlays;
        int32_t c3cOverlays;
    };
    // The tiles with a hut are found once, when the command is made; redo clears the hut bit in
    // both fields, and undo writes both saved fields back whole.
    auto huts = std::make_shared<std::vector<Hut>>();
    for (size_t i = 0; i < tiles->items().size(); ++i) {
        const BIC_TileStructure& t = tiles->items()[i];
        if (hasGoodyHut(t)) huts->push_back({int32_t(i), t.Overlays, t.C3COverlays});
    }
    BIC2* s = &scenario;
    return edit::makeCommand(
        "Remove Goody Huts",
        [s, huts] {
            for (const Hut& h : *huts) {
                BIC_TileStructure& t = s->TILES().Item(h.tile);
                // The cast is needed because ~ widens the byte to int.
                t.Overlays = uint8_t(h.overlays & ~kGoodyHutOverlay);
                t.C3COverlays = h.c3cOverlays & ~int32_t(kGoodyHutOverlay);
            }
        },
        [s, huts] {
            for (const Hut& h : *huts) {
                BIC_TileStructure& t = s->TILES().Item(h.tile);
                t.Overlays = h.overlays;
                t.C3COverlays = h.c3cOverlays;
            }
        });
}

}  // namespace vorn

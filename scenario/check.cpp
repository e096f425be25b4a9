/*
 * Checks a scenario for problems beyond its references: the order of unit strategy entries, cycles
 * of technology prerequisites, owner types, and agreement between WMAP, TILE, CONT, CITY, CLNY,
 * UNIT and SLOC, plus a missing GAME section. Every check appends Findings to one list. markNotes
 * then lowers to notes the findings for values the game accepts. checkScenario runs everything
 * over the whole scenario, while checkScenarioRecord runs only what concerns one record. Both
 * begin with the reference check over the scenario's edit scope.
 */
#include "scenario/check.h"

#include <algorithm>
#include <string>
#include <utility>

#include "scenario/bic2.h"

namespace vorn {
namespace {

void checkStrategyEntries(const BIC_Prototype& units, std::vector<Finding>& out) {
    // Strategy entries (SameAs other than -1) must follow every primary entry and must name a
    // primary one. For SameAs [-1, -1, 0, -1], record 3 is a primary entry after strategy entry 2
    // and draws the finding.
    int32_t firstStrategy = -1;
    for (int32_t i = 0; i < units.Count(); ++i) {
        const int32_t sameAs = units.Item(i).SameAs;
        if (sameAs == -1) {
            if (firstStrategy != -1)
                out.push_back(
                    {"PRTO", i, "SameAs",
                     "a primary entry after the strategy entry PRTO[" + std::to_string(firstStrategy) + "]"});
            continue;
        }
        if (firstStrategy == -1) firstStrategy = i;
        // An index past the end is the reference check's finding.
        if (sameAs >= 0 && sameAs < units.Count() && units.Item(sameAs).SameAs != -1)
            out.push_back({"PRTO", i, "SameAs",
                           "names PRTO[" + std::to_string(sameAs) + "], which is a strategy entry itself"});
    }
}

void checkMap(const BIC2& scenario, std::vector<Finding>& out) {
    BIC2& s = const_cast<BIC2&>(scenario);  // the collections' accessors are not const; nothing changes
    const BIC_Tile& tiles = s.TILES();
    // Without a map record or a TILE section there is nothing to compare. An empty but present
    // TILE is still checked against the map size.
    if (!s.WMAPS().isValid() || s.WMAPS().Count() == 0 || !tiles.isValid()) return;
    const BIC_WorldMapStructure& map = s.WMAPS().Item(0);
    // Tiles exist only where x + y is even, so a 10 x 8 map holds 40. The product is taken in 64
    // bits.
    const int64_t expected = int64_t(map.Width) * map.Height / 2;
    if (tiles.Count() != expected) {
        out.push_back({"TILE", -1, "",
                       "holds " + std::to_string(tiles.Count()) + " tiles, the map of " +
                           std::to_string(map.Width) + " x " + std::to_string(map.Height) + " has " +
                           std::to_string(expected)});
        return;  // the positions below would mean nothing
    }

    const BIC_Continent& conts = s.conts();
    if (conts.isValid()) {
        std::vector<int64_t> sizes(size_t(conts.Count()), 0);
        // Counts the tiles that name each continent. A CONTID outside the CONT range is not
        // counted here.
        for (const BIC_TileStructure& t : tiles.items())
            if (t.CONTID >= 0 && t.CONTID < conts.Count()) ++sizes[size_t(t.CONTID)];
        int32_t land = 0;
        for (int32_t i = 0; i < conts.Count(); ++i) {
            const BIC_ContinentStructure& c = conts.Item(i);
            // Only continents of Class 1 count as land when compared with numCONT.
            if (c.Class == 1) ++land;
            if (c.Size != sizes[size_t(i)])
                out.push_back({"CONT", i, "Size",
                               "says " + std::to_string(c.Size) + " tiles, " +
                                   std::to_string(sizes[size_t(i)]) + " tiles name it"});
        }
        // Map generators store -1: the game counts the continents itself.
        if (map.numCONT != land)
            out.push_back({"WMAP", 0, "numCONT",
                           "says " + std::to_string(map.numCONT) + ", the map has " + std::to_string(land) +
                               " land continents",
                           map.numCONT == -1 ? Severity::Note : Severity::Error});
    }

    // Whatever stands on the map stands on a tile of its grid: x + y even, both inside the map.
    auto onGrid = [&](const char* tag, int32_t i, int32_t x, int32_t y) {
        // On a 10 x 8 map, (3, 5) is a tile because 3 + 5 is even. (3, 4) is not, and neither is
        // (10, 0).
        if (x >= 0 && x < map.Width && y >= 0 && y < map.Height && (int64_t(x) + y) % 2 == 0) return true;
        out.push_back({tag, i, "X",
                       "stands at (" + std::to_string(x) + ", " + std::to_string(y) + "), which is no tile of the " +
                           std::to_string(map.Width) + " x " + std::to_string(map.Height) + " map"});
        return false;
    };
    // Units and starting locations only need to stand on the grid, because no tile field names
    // them.
    if (s.Units().isValid())
        for (int32_t i = 0; i < s.Units().Count(); ++i) onGrid("UNIT", i, s.Units().Item(i).X, s.Units().Item(i).Y);
    if (s.SLOCS().isValid())
        for (int32_t i = 0; i < s.SLOCS().Count(); ++i) onGrid("SLOC", i, s.SLOCS().Item(i).X, s.SLOCS().Item(i).Y);

    // A city (colony) stands on the tile that names it, and a tile names only what stands on it.
    auto placed = [&](const char* tag, const auto& places, auto tileField, const char* field) {
        // Both directions are checked: each placed record's tile must name it back, and each
        // tile's index must point at a record standing there. An off-grid record gets its finding
        // and is skipped, so GetTileID is asked only for grid positions.
        if (!places.isValid()) return;
        for (int32_t i = 0; i < places.Count(); ++i) {
            const auto& p = places.Item(i);
            if (!onGrid(tag, i, p.X, p.Y)) continue;
            const int32_t at = tiles.GetTileID(p.X, p.Y);
            if (tiles.Item(at).*tileField != i)
                out.push_back({"TILE", at, field,
                               "names " + std::to_string(tiles.Item(at).*tileField) + " but " + tag + "[" +
                                   std::to_string(i) + "] stands there"});
        }
        for (int32_t at = 0; at < tiles.Count(); ++at) {
            const int32_t i = tiles.Item(at).*tileField;
            // Indexes outside the section, such as a negative one on an empty tile, are not judged
            // here.
            if (i < 0 || i >= places.Count()) continue;
            const auto& p = places.Item(i);
            if (tiles.GetTileID(p.X, p.Y) != at)
                out.push_back(
                    {"TILE", at, field,
                     std::string("names ") + tag + "[" + std::to_string(i) + "], which stands elsewhere"});
        }
    };
    // tileField is a member pointer, so one lambda serves both the CityID and the CLNYID column of
    // TILE.
    placed("CITY", s.CITIES(), &BIC_TileStructure::CityID, "CityID");
    placed("CLNY", s.CLNYS(), &BIC_TileStructure::CLNYID, "CLNYID");
}

// Whose a city, unit, colony or starting location is: 0 nobody, 1 the barbarians, 2 a civilization,
// 3 a player. The owner itself is a reference the reference check judges.
template <class Places>
void checkOwnerTypes(const char* tag, const Places& places, std::vector<Finding>& out) {
    if (!places.isValid()) return;
    for (int32_t i = 0; i < places.Count(); ++i)
        if (const int32_t type = places.Item(i).OwnerType; type < 0 || type > 3)
            out.push_back({tag, i, "OwnerType",
                           std::to_string(type) +
                               " is no owner type (0 nobody, 1 barbarians, 2 civilization, 3 player)"});
}

// Values real files carry that the game takes all the same: notes, not errors. Scenario editors
// store a player's difficulty as -2 and its civilization as -3 when the file leaves them open, some
// technologies belong to no era (-1), and a widely played world map gives its players the difficulty
// one past the last DIFF record.
void markNotes(BIC2& s, std::vector<Finding>& out) {
    auto lead = [&](const Finding& f) -> const BIC_PlayerStructure* {
        // Returns the LEAD record a finding points at, or null when LEAD is absent or the index is
        // out of range.
        return s.LEADS().isValid() && f.record >= 0 && f.record < s.LEADS().Count() ? &s.LEADS().Item(int32_t(f.record))
                                                                                    : nullptr;
    };
    for (Finding& f : out) {
        bool note = false;
        if (f.section == "LEAD" && f.field == "Difficulty") {
            if (const BIC_PlayerStructure* p = lead(f))
                note = p->Difficulty == -2 || (s.DIFFS().isValid() && p->Difficulty == s.DIFFS().Count());
        } else if (f.section == "LEAD" && f.field == "Civ") {
            if (const BIC_PlayerStructure* p = lead(f)) note = p->Civ == -3;
        } else if (f.section == "TECH" && f.field == "Era" && s.TECHS().isValid() && f.record >= 0 &&
                   f.record < s.TECHS().Count()) {
            note = s.TECHS().Item(int32_t(f.record)).Era == -1;
        }
        // Only the severity changes: the finding stays in the list, and checkScenario keeps it
        // when withNotes is set.
        if (note) f.severity = Severity::Note;
    }
}

// A place of a record inside the map's bounds, as the record alone can say.
template <class Places>
void checkBounds(BIC2& s, const char* tag, Places& places, int32_t i, std::vector<Finding>& out) {
    if (!places.isValid() || i < 0 || i >= places.Count() || !s.WMAPS().isValid() || s.WMAPS().Count() == 0) return;
    const BIC_WorldMapStructure& map = s.WMAPS().Item(0);
    const auto& p = places.Item(i);
    // Only the rectangle is tested, not the parity of x + y. Example: on a 10 x 8 map, (3, 4)
    // passes here.
    if (p.X < 0 || p.X >= map.Width || p.Y < 0 || p.Y >= map.Height)
        out.push_back({tag, i, "X",
                       "stands at (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + "), which is no tile of the " +
                           std::to_string(map.Width) + " x " + std::to_string(map.Height) + " map (0 to " +
                           std::to_string(map.Width - 1) + ", 0 to " + std::to_string(map.Height - 1) + ")"});
}

}  // namespace

// Technologies whose prerequisites lead back to themselves: no player could ever research them.
// One finding for each closed group, on its first technology, naming the cycle through it.
void checkTechnologyCycles(const BIC_Technology& techs, std::vector<Finding>& out) {
    const int32_t n = techs.Count();
    auto needs = [&](int32_t t) {
        std::vector<int32_t> to;
        for (int32_t p : techs.Item(t).prerequisite)
            if (p >= 0 && p < n) to.push_back(p);
        return to;
    };
    // Strongly connected groups (Tarjan), walked without recursion: rules may hold many technologies.
    std::vector<int32_t> index(size_t(n), -1), low(size_t(n), 0), group(size_t(n), -1), stack;
    std::vector<bool> onStack(size_t(n), false);
    int32_t counter = 0, groups = 0;
    for (int32_t root = 0; root < n; ++root) {
        if (index[size_t(root)] != -1) continue;
        // Each entry of walk is a technology and the count of its prerequisites already followed,
        // standing in for a frame of the recursive form.
        std::vector<std::pair<int32_t, size_t>> walk{{root, 0}};
        index[size_t(root)] = low[size_t(root)] = counter++;
        stack.push_back(root);
        onStack[size_t(root)] = true;
        while (!walk.empty()) {
            auto& [t, next] = walk.back();
            // Only in-range prerequisites are edges, so an index past the end can never close a
            // cycle. The list is rebuilt at every step.
            const std::vector<int32_t> to = needs(t);
            if (next < to.size()) {
                const int32_t p = to[next++];
                if (index[size_t(p)] == -1) {
                    index[size_t(p)] = low[size_t(p)] = counter++;
                    stack.push_back(p);
                    onStack[size_t(p)] = true;
                    walk.push_back({p, 0});
                } else if (onStack[size_t(p)]) {
                    // A prerequisite still on the stack lies in the current group, so its index
                    // can lower this technology's low link.
                    low[size_t(t)] = std::min(low[size_t(t)], index[size_t(p)]);
                }
                continue;
            }
            const int32_t done = t;
            walk.pop_back();
            if (!walk.empty())
                low[size_t(walk.back().first)] = std::min(low[size_t(walk.back().first)], low[size_t(done)]);
            // A technology whose low link equals its own index is the root of a group. Everything
            // above it on the stack, itself included, is popped into group number `groups`.
            if (low[size_t(done)] != index[size_t(done)]) continue;
            int32_t member = -1;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[size_t(member)] = false;
                group[size_t(member)] = groups;
            } while (member != done);
            ++groups;
        }
    }
    auto label = [&](int32_t t) {
        return "TECH[" + std::to_string(t) + "] " + techs.Item(t).Name.StringValue();
    };
    std::vector<bool> reported(size_t(groups), false);
    for (int32_t first = 0; first < n; ++first) {
        const int32_t g = group[size_t(first)];
        if (reported[size_t(g)]) continue;
        const std::vector<int32_t> direct = needs(first);
        const bool self = std::find(direct.begin(), direct.end(), first) != direct.end();
        // A group is a cycle when its first technology needs itself or the group has a later
        // member. A single technology without a self-loop is skipped. Each group is reported once,
        // on its lowest index.
        bool closed = self;
        for (int32_t t = first + 1; t < n && !closed; ++t) closed = group[size_t(t)] == g;
        if (!closed) continue;
        reported[size_t(g)] = true;
        // The shortest way back to `first` inside its group, found breadth first.
        std::vector<int32_t> from(size_t(n), -2);
        std::vector<int32_t> queue{first};
        from[size_t(first)] = -1;
        // In `from`, -2 marks unvisited and -1 the start. With a self-loop, `last` is already set,
        // so the search does not run.
        int32_t last = self ? first : -1;
        for (size_t k = 0; k < queue.size() && last == -1; ++k)
            for (int32_t p : needs(queue[k])) {
                if (group[size_t(p)] != g) continue;
                if (p == first) {
                    last = queue[k];
                    break;
                }
                if (from[size_t(p)] != -2) continue;
                from[size_t(p)] = queue[k];
                queue.push_back(p);
            }
        std::vector<int32_t> cycle;
        // Follows `from` back from the technology that needs `first`, prepending each step. If 3
        // needs 5, 5 needs 7 and 7 needs 3, `last` is 7 and the cycle is [3, 5, 7].
        for (int32_t t = last; t != -1 && !self; t = from[size_t(t)]) cycle.insert(cycle.begin(), t);
        if (self) cycle = {first};
        std::string text;
        for (size_t k = 0; k < cycle.size(); ++k) {
            const int32_t next = k + 1 < cycle.size() ? cycle[k + 1] : first;
            text +=
                (k ? ", " : "") + label(cycle[k]) + " needs " + (next == cycle[k] ? "itself" : label(next));
        }
        const auto& pre = techs.Item(first).prerequisite;
        const int32_t after = cycle.size() > 1 ? cycle[1] : first;
        // The finding names the slot of `first` that holds cycle[1], or the slot holding `first`
        // itself for a self-loop.
        const size_t slot = size_t(std::find(pre.begin(), pre.end(), after) - pre.begin());
        out.push_back({"TECH", first, "prerequisite[" + std::to_string(slot) + "]",
                       text + ": a cycle of prerequisites, which no player can ever research"});
    }
}

std::vector<Finding> checkScenarioRecord(const BIC2& scenario, SectionId section, int32_t index) {
    // Starts from the references of this one record only.
    std::vector<Finding> out = checkRecordReferences(scenario.editScope(), section, index);
    BIC2& s = const_cast<BIC2&>(scenario);
    auto owned = [&](const char* tag, auto& places) {
        std::vector<Finding> all;
        checkOwnerTypes(tag, places, all);
        // checkOwnerTypes scans the whole section, so only the findings on `index` are kept.
        for (Finding& f : all)
            if (f.record == index) out.push_back(std::move(f));
        checkBounds(s, tag, places, index, out);
    };
    switch (section) {
        case SectionId::UNIT: owned("UNIT", s.Units()); break;
        case SectionId::SLOC: owned("SLOC", s.SLOCS()); break;
        case SectionId::CITY: owned("CITY", s.CITIES()); break;
        case SectionId::CLNY: owned("CLNY", s.CLNYS()); break;
        default: break;
    }
    // markNotes goes over every finding, the reference ones included, so tolerated LEAD and TECH
    // values become notes here as well.
    markNotes(s, out);
    return out;
}

std::vector<Finding> checkScenario(const BIC2& scenario, bool withNotes) {
    std::vector<Finding> out = checkReferences(scenario.editScope());
    BIC2& s = const_cast<BIC2&>(scenario);
    // Strategy entries are checked only at kV3_00 and later.
    if (s.PRTOS().isValid() && scenario.formatVersion() >= kV3_00) checkStrategyEntries(s.PRTOS(), out);
    if (s.TECHS().isValid()) checkTechnologyCycles(s.TECHS(), out);
    checkOwnerTypes("CITY", s.CITIES(), out);
    checkOwnerTypes("UNIT", s.Units(), out);
    checkOwnerTypes("CLNY", s.CLNYS(), out);
    checkOwnerTypes("SLOC", s.SLOCS(), out);
    // The game reads the rules of play of a Play the World or Conquests map from its GAME record.
    if (scenario.formatVersion() >= kV11_00 && s.WMAPS().isValid() && !s.GAMES().isValid())
        out.push_back({"GAME", -1, "", "the file has a map but no GAME section, which the game needs with it"});
    // checkMap stops early when the tile count disagrees with the map size, so findings on
    // continents, grid and placement appear only when the count is right.
    checkMap(scenario, out);
    markNotes(s, out);
    // Without withNotes, only errors remain: notes from markNotes and the numCONT note of checkMap
    // are dropped.
    if (!withNotes) std::erase_if(out, [](const Finding& f) { return !f.isError(); });
    return out;
}

}  // namespace vorn

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "savegame/save_file.h"
#include "savegame/save_rest.h"

namespace vorn::test {

// Default rules with the given numbers of technologies, buildings and resources.
inline std::shared_ptr<BIC2> makeRules(int techs, int buildings, int resources) {
    auto rules = std::make_shared<BIC2>();
    rules->header.setStringValue("BICX");
    BIC_VersionStructure v;
    v.MajorVersion = 12;
    v.MinorVersion = 8;
    rules->Version().Add(v);
    for (int i = 0; i < techs; ++i) rules->TECHS().Add({});
    for (int i = 0; i < buildings; ++i) rules->BLDGS().Add({});
    for (int i = 0; i < resources; ++i) rules->GOODS().Add({});
    return rules;
}

// The sections from the units on, small but complete for a save of `major`: a unit and a city of
// slot 1, the 32 palace views, a turn of histograph and replay, and PEER where the version has it.
inline SaveRest smallRest(int32_t major) {
    SaveRest r;
    SAVE_Unit u;
    u.X = 2;
    u.Y = 0;
    u.OwnerID = 1;
    r.Units.push_back(u);
    SAVE_City c;
    c.Part1.X = 4;
    c.Part1.Y = 2;
    c.Part1.Owner = 1;
    c.Part5.Name.setStringValue("Ur");
    c.Citizens.Add();
    r.Cities.push_back(c);
    r.Vanilla.StartYear = -4000;
    r.Vanilla.EndYear = 2050;
    r.PalaceViews.assign(32, {});
    r.Histograph.Turns.push_back({0, -4000, {1}, {10}, {3}, {5}, {}});
    SAVE_Replay_Turn turn;
    turn.Events.push_back({});
    r.Replay.Turns.push_back(turn);
    if (SaveVersion(major, 0) >= kSavePTW) r.PEER.emplace();
    return r;
}

// A small save built with the model itself: an embedded scenario of VER# only, a map of
// width x height with `continents` continents, the players' area given as bytes, and with `withRest`
// the sections from the units on (smallRest).
struct SaveShape {
    int32_t major = 24;
    int32_t minor = 10;
    int32_t width = 8;
    int32_t height = 4;
    int16_t continents = 2;
    std::string password;
    std::vector<uint8_t> players = {'L', 'E', 'A', 'D', 4, 0, 0, 0, 1, 2, 3, 4};
    bool withRest = false;
};

inline void fillSave(SaveFile& save, const SaveShape& shape) {
    save.Header().MajorVersion = shape.major;
    save.Header().MinorVersion = shape.minor;
    BIC2& own = save.BICRules();
    own.header.setStringValue("BICQ");
    BIC_VersionStructure v;
    v.MajorVersion = 12;
    v.MinorVersion = 8;
    own.Version().Add(v);

    SAVE_GAME& g = save.Game();
    g.TurnID = 7;
    g.NumPlayers = 3;
    g.ContinentCount = shape.continents;
    g.CitiesPerContinent.assign(size_t(shape.continents), 0);
    g.KnownTech.assign(size_t(save.effectiveCount(SectionId::TECH)), 0);
    g.GreatWonderCity.assign(size_t(save.effectiveCount(SectionId::BLDG)), -1);
    g.GreatWonderBuilt.assign(size_t(save.effectiveCount(SectionId::BLDG)), 0);
    g.Password.setStringValue(shape.password);

    SAVE_Map& m = save.Map();
    m.World.Width = shape.width;
    m.World.Height = shape.height;
    m.World.ContinentCount = shape.continents;
    m.Tiles.assign(size_t(m.World.TileCount()), {});
    for (size_t i = 0; i < m.Tiles.size(); ++i) {
        m.Tiles[i].Part1.CONTID = int16_t(i % size_t(std::max<int16_t>(shape.continents, 1)));
        m.Tiles[i].Part1.Terrain = uint8_t(i);
    }
    m.Continents.assign(size_t(shape.continents), {});
    m.ResourceOccurence.assign(size_t(save.effectiveCount(SectionId::GOOD)), 3);
    save.Tail().setPlayers(shape.players);
    if (shape.withRest) {
        save.Tail().setRest(smallRest(shape.major));
        save.Rest().UpdateCounters(g);
    }
}

// The bytes of a save made from `shape`, read with `rules` as its default rules.
inline std::vector<uint8_t> saveBytes(const SaveShape& shape, std::shared_ptr<BIC2> rules) {
    SilentDiagnostics quiet;
    SaveFile save(quiet);
    save.setDefaultBICRules(std::move(rules));
    fillSave(save, shape);
    return save.bytes();
}

// Offset of the first occurrence of `tag` at or after `from`, or -1.
inline int64_t findTag(const std::vector<uint8_t>& bytes, const std::string& tag, size_t from = 0) {
    for (size_t i = from; i + tag.size() <= bytes.size(); ++i)
        if (std::equal(tag.begin(), tag.end(), bytes.begin() + int64_t(i))) return int64_t(i);
    return -1;
}

}  // namespace vorn::test

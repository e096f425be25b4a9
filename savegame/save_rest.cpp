/*
 * Implements the non-template half of SaveRest: looking up which group a section tag begins,
 * reading and writing through the shared io template, and keeping the record lists and the game
 * block's counts in step. read wraps the bytes in a SaveReader at the save's version; bytes runs
 * the same io with a SaveWriter. fillObjects hands units, cities and the four place kinds to
 * SaveObjects. AddUnit, DeleteUnit and DeleteCity pass the matching game-block count along with
 * the list, so list and count change together.
 */
#include "savegame/save_rest.h"

#include <stdexcept>

#include "savegame/map.h"
#include "savegame/record_list.h"
#include "savegame/save_file.h"

namespace vorn {
namespace {

// CITY and CLNY are here as well as UNIT: groupOf sends all three to the Objects group, so begins
// accepts whichever of them a save has first.
constexpr std::string_view kTags[] = {"UNIT", "CITY", "CLNY", "PALV", "HIST", "TUTR", "FAXX",
                                      "RPLS", "PEER", "AIBS", "VLOC", "RADT", "OUTP"};

template <class T>
void fillSites(std::optional<std::vector<SaveSiteInfo>>& out, const std::vector<T>& sites) {
    // Emplacing even for an empty list marks the kind as read (zero sites), unlike nullopt, which
    // means not read at all.
    out.emplace();
    out->reserve(sites.size());
    for (const T& s : sites) out->push_back(s.info());
}

}  // namespace

std::span<const std::string_view> SaveRest::tags() {
    return kTags;
}

bool SaveRest::begins(std::string_view tag) {
    for (std::string_view t : kTags)
        if (t == tag) return true;
    return false;
}

const SaveRest::GroupInfo& SaveRest::info(Group g) {
    // Indexed by the Group value, so the rows must stay in the enum's order; SaveVersion{} as
    // `since` means every version has the group.
    static const GroupInfo kInfo[kGroups] = {
        {"UNIT", SaveVersion{}, "Loading objects"},  // or CITY, CLNY: see groupOf
        {"PALV", SaveVersion{}, "Loading palaces"},
        {"HIST", SaveVersion{}, "Loading histograph"},
        {"TUTR", SaveVersion{}, "Loading tutorial"},
        {"FAXX", SaveVersion{}, nullptr},
        {"RPLS", SaveVersion{}, "Loading replay"},
        {"PEER", kSavePTW, "Loading Multiplayer Info"},
        {"AIBS", kSavePTW, nullptr},
        {"VLOC", kSavePTW, nullptr},
        {"RADT", kSavePTW, nullptr},
        {"OUTP", kSavePTW, nullptr},
    };
    return kInfo[size_t(g)];
}

std::optional<SaveRest::Group> SaveRest::groupOf(std::string_view tag) {
    // The units' group begins with whichever of its lists the save has first.
    if (tag == "CITY" || tag == "CLNY") return Group::Objects;
    for (size_t i = 0; i < kGroups; ++i)
        if (info(Group(i)).tag == tag) return Group(i);
    return std::nullopt;
}

void SaveRest::clear() {
    *this = SaveRest();
}

bool SaveRest::read(std::span<const uint8_t> bytes, const SaveFile& save, int64_t baseOffset) {
    SaveReader f(bytes, save.version(), baseOffset);
    return io(f, save.Game(), save.diag());
}

std::vector<uint8_t> SaveRest::bytes(const SaveFile& save) const {
    // Units and cities take about 0.6 KB and 3 KB each.
    SaveWriter f(save.version(), Units.size() * 600 + Cities.size() * 3200 + 64 * 1024);
    // io serves reading as well and so is not const; with a SaveWriter it takes only the writing
    // branch.
    const_cast<SaveRest&>(*this).io(f, save.Game(), save.diag());
    return f.take();
}

void SaveRest::fillObjects(SaveObjects& objects) const {
    objects.units.emplace();
    objects.units->reserve(Units.size());
    for (const SAVE_Unit& u : Units) objects.units->push_back(u.info());
    objects.cities.emplace();
    objects.cities->reserve(Cities.size());
    for (const SAVE_City& c : Cities) objects.cities->push_back(c.info());
    fillSites(objects.colonies, Colonies);
    fillSites(objects.airbases, Airbases);
    fillSites(objects.radarTowers, RadarTowers);
    fillSites(objects.outposts, Outposts);
    fillSites(objects.victoryLocations, VictoryLocations);
}

void SaveRest::UpdateCounters(SAVE_GAME& game) const {
    countedLists(*this, game,
                 [](const auto& list, int32_t& count, const char*, const char*, const char*, SaveVersion) {
                     // Sets every count, including the place kinds of versions that have none;
                     // io's check on writing skips those.
                     count = int32_t(list.size());
                 });
}

std::string SaveRest::countMismatch(const SAVE_GAME& game, SaveVersion v) const {
    std::string first;
    countedLists(
        *this, game,
        [&](const auto& list, int32_t count, const char*, const char*, const char* what, SaveVersion since) {
            // Only the first disagreement is kept; a negative count compares as 0, and kinds the
            // version lacks are skipped.
            if (first.empty() && v >= since && list.size() != size_t(std::max(count, 0)))
                first = "the game block counts " + std::to_string(count) + " " + what + ", the file holds " +
                        std::to_string(list.size());
        });
    return first;
}

void SaveRest::ResetFOW(SAVE_Map& map, SaveVersion version) const {
    for (const SAVE_Unit& u : Units) u.SetFOW(map, version);
}

SAVE_City* SaveRest::findCity(int32_t id) {
    // The walk compares IDs, which live in the first part.
    const int64_t count = int64_t(Cities.size());
    if (count == 0) return nullptr;
    // Example, IDs 0,1,3,4: id 3 starts at index 3 (ID 4), steps back and finds it; id 2 starts at
    // index 2 (ID 3), steps back to ID 1, would turn forward and returns nullptr. A negative id
    // starts off the list and returns nullptr.
    int64_t i = std::min<int64_t>(id, count - 1);
    int direction = 0;
    while (i >= 0 && i < count) {
        const int32_t here = Cities[size_t(i)].ID();
        if (here == id) return &Cities[size_t(i)];
        const int step = here < id ? 1 : -1;
        if (direction != 0 && step != direction) return nullptr;
        direction = step;
        i += step;
    }
    return nullptr;
}

SAVE_Unit& SaveRest::AddUnit(SAVE_GAME& game, SAVE_Unit unit) {
    return appendRecord(Units, std::move(unit), game.UnitCount);
}

// The game-block count goes along so that it drops with the list.
bool SaveRest::DeleteUnit(SAVE_GAME& game, int64_t index) {
    return deleteRecord(Units, index, game.UnitCount);
}

bool SaveRest::DeleteCity(SAVE_GAME& game, int64_t index) {
    return deleteRecord(Cities, index, game.CityCount);
}

}  // namespace vorn

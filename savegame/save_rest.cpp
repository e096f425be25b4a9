#include "savegame/save_rest.h"

#include <stdexcept>

#include "savegame/game.h"
#include "savegame/map.h"
#include "savegame/record_list.h"
#include "savegame/save_file.h"

namespace vorn {
namespace {

// Answering "retry" or "continue" to a section that does not read goes on at the same place; after
// this many reports without progress the read gives up as if aborted.
constexpr int kMaxRepeatedReports = 100;
constexpr int32_t kPalaceViews = 32;
// The least bytes a tagged section takes: its tag and length.
constexpr int64_t kLeastSection = 8;

constexpr std::string_view kTags[] = {"UNIT", "CITY", "CLNY", "PALV", "HIST", "TUTR", "FAXX",
                                      "RPLS", "PEER", "AIBS", "VLOC", "RADT", "OUTP"};

const char* loadingLine(std::string_view tag) {
    if (tag == "UNIT" || tag == "CITY" || tag == "CLNY") return "Loading objects";
    if (tag == "PALV") return "Loading palaces";
    if (tag == "HIST") return "Loading histograph";
    if (tag == "TUTR") return "Loading tutorial";
    if (tag == "RPLS") return "Loading replay";
    if (tag == "PEER") return "Loading Multiplayer Info";
    return nullptr;
}

// `count` records of a list whose count the game block holds, in index order; false at the first
// that does not read.
template <class T>
bool readList(ObjectReader& r, std::vector<T>& list, int32_t count, const char* section) {
    r.checkCount(count, kLeastSection, section);
    list.assign(size_t(count), T{});
    for (size_t i = 0; i < list.size(); ++i) {
        r.context.section = section;
        r.context.record = int64_t(i);
        if (!list[i].deserialize(r)) return false;
    }
    r.context.record = -1;
    return true;
}

template <class T>
void writeList(ObjectWriter& w, const std::vector<T>& list, int32_t count, const char* what) {
    // A list and the game block's count disagreeing is a fault of the editing code: the game would
    // read another number of records than were written.
    if (list.size() != size_t(std::max(count, 0)))
        throw std::logic_error(std::string("the number of ") + what + " differs from the game block's count");
    for (const T& rec : list) rec.serialize(w);
}

template <class T>
void fillSites(std::optional<std::vector<SaveSiteInfo>>& out, const std::vector<T>& sites) {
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

void SaveRest::clear() {
    *this = SaveRest();
}

bool SaveRest::read(StreamBuffer& s, const SaveFile& save) {
    const int64_t start = s.Tell();
    std::vector<uint8_t> bytes;
    s.Mark();
    s.getByteArray(bytes, s.available());
    s.rewind();
    ObjectReader r(bytes, save.version(), start, s.context);
    const bool ok = read(r, save);
    // The stream ends where the sections did: at the end, or at the one that did not read.
    s.Mark();
    s.setMaxLength(int64_t(r.offset()));
    s.ignoreRemaining();
    return ok;
}

bool SaveRest::read(ObjectReader& r, const SaveFile& save) {
    clear();
    read_ = true;
    Diagnostics& diag = save.diag();
    int repeats = 0;
    while (!r.atEnd()) {
        if (r.left() < 4) r.fail("truncated section tag");
        const std::string tag = r.peekTag();
        const size_t before = r.offset();
        if (const char* line = loadingLine(tag)) diag.sessionLog(LogCategory::SaveLoad, line);
        const Step step = readStep(r, tag, save);
        r.context.section.clear();
        r.context.record = -1;
        const bool progressed = r.offset() > before;
        if (step == Step::Read && progressed) {
            repeats = 0;
            continue;
        }
        const std::string at = " at offset " + std::to_string(r.fileOffset());
        std::string detail = step == Step::Unknown ? "unknown section \"" + tag + "\"" + at
                             : step == Step::Failed
                                 ? "section \"" + tag + "\" does not read" + at
                                 : "section \"" + tag + "\" is not expected here: the save counts none" + at;
        const ErrorChoice choice =
            diag.reportError({"Error parsing SaveFile", SaveFile::kParseError, "SaveFile", "deserialize", 0});
        if (progressed) repeats = 0;
        if (choice == ErrorChoice::Abort || ++repeats >= kMaxRepeatedReports) {
            lastError = "Error parsing SaveFile: " + detail;
            return false;
        }
    }
    return true;
}

SaveRest::Step SaveRest::readStep(ObjectReader& r, const std::string& tag, const SaveFile& save) {
    const SAVE_GAME& game = save.Game();
    const int32_t major = save.MajorVersion();
    const bool ptw = major >= kSaveMajorPTW;
    auto checked = [](bool ok) { return ok ? Step::Read : Step::Failed; };

    if (tag == "UNIT" || tag == "CITY" || tag == "CLNY") {
        if (!readList(r, Units, game.UnitCount, "UNIT") || !readList(r, Cities, game.CityCount, "CITY") ||
            !readList(r, Colonies, game.ColonyCount, "CLNY"))
            return Step::Failed;
        if (major < kSaveMajorPTW) Vanilla.deserialize(r);
        const int64_t area = r.locate("PALV");
        if (area > 0)
            r.bytes(AreaBeforePalaces, size_t(area), "the area before the palaces");
        else
            AreaBeforePalaces.clear();
        return Step::Read;
    }
    if (tag == "PALV") {
        // Unchecked like the game's loader; a view that does not read ends the list there, so that
        // nothing is written back that the file did not have.
        PalaceViews.assign(kPalaceViews, {});
        for (int32_t i = 0; i < kPalaceViews; ++i)
            if (!PalaceViews[size_t(i)].deserialize(r)) {
                PalaceViews.resize(size_t(i));
                break;
            }
        return Step::Read;
    }
    if (tag == "HIST") return checked(Histograph.deserialize(r, game.RulesMask));
    if (tag == "TUTR") return checked(Tutorial.deserialize(r));
    if (tag == "FAXX") return checked(FAXX.deserialize(r));
    if (tag == "RPLS") return checked(Replay.deserialize(r) && PBEMData.deserialize(r, save.diag()));
    if (tag == "PEER") {
        PEER.emplace();
        return checked(PEER->deserialize(r));
    }
    if (tag == "AIBS") return checked(readList(r, Airbases, ptw ? game.AirbaseCount : 0, "AIBS"));
    if (tag == "VLOC")
        return checked(readList(r, VictoryLocations, ptw ? game.VictoryLocationCount : 0, "VLOC"));
    if (tag == "RADT") return checked(readList(r, RadarTowers, ptw ? game.RadarTowerCount : 0, "RADT"));
    if (tag == "OUTP") return checked(readList(r, Outposts, ptw ? game.OutpostCount : 0, "OUTP"));
    return Step::Unknown;
}

void SaveRest::write(StreamBuffer& s, const SaveFile& save) const {
    std::vector<uint8_t> out;
    // Units and cities take about 0.6 KB and 3 KB each.
    out.reserve(Units.size() * 600 + Cities.size() * 3200 + 64 * 1024);
    ObjectWriter w(out, save.version());
    write(w, save);
    s.putByteArray(out);
}

void SaveRest::write(ObjectWriter& w, const SaveFile& save) const {
    const SAVE_GAME& game = save.Game();
    const int32_t major = save.MajorVersion();
    writeList(w, Units, game.UnitCount, "units");
    writeList(w, Cities, game.CityCount, "cities");
    writeList(w, Colonies, game.ColonyCount, "colonies");
    if (major < kSaveMajorPTW) Vanilla.serialize(w);
    w.bytes(AreaBeforePalaces);
    for (const SAVE_PalaceView& v : PalaceViews) v.serialize(w);
    Histograph.serialize(w, game.RulesMask);
    Tutorial.serialize(w);
    FAXX.serialize(w);
    Replay.serialize(w);
    PBEMData.serialize(w);
    if (major < kSaveMajorPTW) return;
    if (PEER)
        PEER->serialize(w);
    else
        save.diag().reportError({"The save has no multiplayer data (PEER) to write", SaveFile::kParseError,
                                 "SaveFile", "serialize", 0});
    writeList(w, Airbases, game.AirbaseCount, "airbases");
    writeList(w, VictoryLocations, game.VictoryLocationCount, "victory locations");
    writeList(w, RadarTowers, game.RadarTowerCount, "radar towers");
    writeList(w, Outposts, game.OutpostCount, "outposts");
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
    game.UnitCount = int32_t(Units.size());
    game.CityCount = int32_t(Cities.size());
    game.ColonyCount = int32_t(Colonies.size());
    game.AirbaseCount = int32_t(Airbases.size());
    game.VictoryLocationCount = int32_t(VictoryLocations.size());
    game.RadarTowerCount = int32_t(RadarTowers.size());
    game.OutpostCount = int32_t(Outposts.size());
}

void SaveRest::ResetFOW(SAVE_Map& map, FormatVersion version) const {
    for (const SAVE_Unit& u : Units) u.SetFOW(map, version);
}

SAVE_City* SaveRest::findCity(int32_t id) {
    // The walk compares IDs, which live in the first part.
    const int64_t count = int64_t(Cities.size());
    if (count == 0) return nullptr;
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

bool SaveRest::DeleteUnit(SAVE_GAME& game, int64_t index) {
    return deleteRecord(Units, index, game.UnitCount);
}

bool SaveRest::DeleteCity(SAVE_GAME& game, int64_t index) {
    return deleteRecord(Cities, index, game.CityCount);
}

}  // namespace vorn

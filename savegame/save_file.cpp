#include "savegame/save_file.h"

#include <algorithm>
#include <string>

#include "savegame/save_handler.h"
#include "scenario/rule.h"

namespace vorn {
namespace {

// Answering "retry" or "continue" to an unknown section peeks the same tag again; after this many
// reports in a row the read gives up as if aborted, so that no answer can keep it going for ever.
constexpr int kMaxRepeatedReports = 100;

// The record lists from the units on against the game block's counts. A file that counts records
// whose section never comes would be written with other counts than it was read with; empty when
// they agree.
std::string countMismatch(const SaveRest& r, const SAVE_GAME& g, int32_t major) {
    const bool places = major >= kSaveMajorPTW;
    const struct {
        const char* what;
        size_t have;
        int32_t counted;
        bool applies;
    } lists[] = {
        {"units", r.Units.size(), g.UnitCount, true},
        {"cities", r.Cities.size(), g.CityCount, true},
        {"colonies", r.Colonies.size(), g.ColonyCount, true},
        {"airbases", r.Airbases.size(), g.AirbaseCount, places},
        {"victory locations", r.VictoryLocations.size(), g.VictoryLocationCount, places},
        {"radar towers", r.RadarTowers.size(), g.RadarTowerCount, places},
        {"outposts", r.Outposts.size(), g.OutpostCount, places},
    };
    for (const auto& l : lists)
        if (l.applies && l.have != size_t(std::max(l.counted, 0)))
            return "the game block counts " + std::to_string(l.counted) + " " + l.what + ", the file holds " +
                   std::to_string(l.have);
    return {};
}

}  // namespace

SaveFile::SaveFile(Diagnostics& diag, DefaultRulesSource* defaultRules)
    : diag_(&diag), rulesSource_(defaultRules) {
    reset();
}

void SaveFile::reset() {
    header_ = SaveHeader();
    bic_ = SaveBic();
    game_ = SAVE_GAME();
    game_.Parent = this;
    block1_ = SAVE_UnknowBlock1();
    block1_.setParent(this);
    map_ = SAVE_Map();
    map_.Parent = this;
    tail_.clear();
    tail_.setParent(this);
    lastError.clear();
}

const BicSection* SaveFile::effectiveSection(SectionId id) const {
    const BicSection* own = BICRules().section(id);
    if (own && own->isValid()) return own;
    const BicSection* fallback = defaultRules_ ? defaultRules_->section(id) : nullptr;
    return fallback && fallback->isValid() ? fallback : nullptr;
}

int32_t SaveFile::effectiveCount(SectionId id) const {
    const BicSection* sec = effectiveSection(id);
    return sec ? sec->Count() : 0;
}

int32_t SaveFile::requiredCount(SectionId id, StreamBuffer& s) const {
    if (const BicSection* sec = effectiveSection(id)) return sec->Count();
    std::string rules = defaultRules_
                            ? "the default rules have none either"
                            : std::string("the default rules of the edition (") +
                                  (defaultRulesFileName(edition()) ? defaultRulesFileName(edition()) : "?") +
                                  ") were not found";
    s.fail(std::string("the save's own rules have no ") + sectionInfo(id).tag + " section and " + rules);
}

bool SaveFile::reportParseError(const std::string& procedure, const std::string& detail) {
    lastError = "Error parsing SaveFile: " + detail;
    ErrorChoice choice =
        diag_->reportError({"Error parsing SaveFile", kParseError, "SaveFile", procedure, 0});
    return choice != ErrorChoice::Abort;
}

bool SaveFile::deserialize(StreamBuffer& s) {
    reset();
    if (!header_.deserialize(s)) {
        lastError = "not a saved game: no \"CIV3\" header";
        return false;
    }
    diag_->sessionLog(LogCategory::SaveLoad, "Loading Default Rules");
    if (rulesSource_) defaultRules_ = rulesSource_->defaultRules(edition());
    if (!bic_.deserialize(s, *diag_)) {
        lastError = bic_.tag.StringValue() != "BIC "
                        ? "no rules block (\"BIC \") after the header"
                        : "the save's rules do not read: " + BICRules().lastError;
        return false;
    }
    if (!game_.deserialize(s)) {
        lastError = "no GAME section after the rules";
        return false;
    }
    if (!block1_.deserialize(s, version())) {
        lastError = "the sections after GAME are not DATE, PLGI and CNSL as expected, at offset " +
                    std::to_string(s.Tell());
        return false;
    }

    int repeats = 0;
    while (!s.EOS()) {
        if (s.available() < 4) s.fail("truncated section tag");
        const std::string tag = peekSaveTag(s);
        if (SaveTail::beginsPlayers(tag) && !tail_.playersRead()) {
            tail_.readPlayers(s, !map_.wasRead());
        } else if (tag == "WRLD") {
            map_.deserialize(s);
        } else if (SaveTail::beginsRest(tag) && !tail_.restRead()) {
            // Every section from here to the end; they log and report their own faults.
            if (!tail_.readRest(s)) {
                lastError = tail_.Rest().lastError;
                return false;
            }
        } else {
            std::string detail = "unknown section \"" + tag + "\" at offset " + std::to_string(s.Tell());
            if (!reportParseError("deserialize", detail) || ++repeats >= kMaxRepeatedReports) {
                lastError = "Error parsing SaveFile: " + detail;
                return false;
            }
            continue;
        }
        repeats = 0;
    }
    if (tail_.restRead()) {
        const std::string mismatch = countMismatch(tail_.Rest(), game_, MajorVersion());
        if (!mismatch.empty()) {
            if (!reportParseError("deserialize", mismatch)) return false;
            // Going on, the game block counts what the file holds, so that the save writes and reads back.
            tail_.Rest().UpdateCounters(game_);
        }
    }
    return true;
}

void SaveFile::serialize(StreamBuffer& s) const {
    header_.serialize(s);
    bic_.serialize(s, *diag_);
    game_.serialize(s);
    block1_.serialize(s, version());
    const int32_t major = MajorVersion(), minor = MinorVersion();
    // A save older than the map's own section writes none, unless one was read: nothing read is lost.
    const bool writeMap = major >= kSaveMajorMap || map_.wasRead();
    const bool mapFirst = major >= kSaveMajorMap && minor >= kSaveMinorMapFirst;
    if (writeMap && mapFirst) map_.serialize(s);
    tail_.writePlayers(s);
    if (writeMap && !mapFirst) map_.serialize(s);
    tail_.writeRest(s);
}

std::vector<uint8_t> SaveFile::bytes() const {
    StreamBuffer s;
    serialize(s);
    return s.takeBuffer();
}

void SaveFile::UpdateCounters() {
    if (tail_.restRead()) tail_.Rest().UpdateCounters(game_);
    const SaveObjects o = objects();
    game_.UpdateCounters(o.cities);
    for (SAVE_Player& p : tail_.playerRecords())
        if (p.RaceID != -1) p.UpdateCounters(o);
}

void SaveFile::ResetFOW() {
    tail_.Rest().ResetFOW(map_, version());
}

bool SaveFile::DeleteUnit(int64_t index) {
    return tail_.Rest().DeleteUnit(game_, index);
}

bool SaveFile::DeleteCity(int64_t index) {
    return tail_.Rest().DeleteCity(game_, index);
}

SAVE_Unit& SaveFile::AddUnit(SAVE_Unit unit) {
    SAVE_Unit& added = tail_.editRest().AddUnit(game_, std::move(unit));
    if (SAVE_Player* owner = Player(added.OwnerID)) ++owner->NumUnits;
    return added;
}

bool SaveFile::setRules(BIC2& newRules) {
    auto countIn = [&](const BIC2& rules, SectionId id) {
        const BicSection* own = rules.section(id);
        if (own && own->isValid()) return own->Count();
        const BicSection* fallback = defaultRules_ ? defaultRules_->section(id) : nullptr;
        return fallback && fallback->isValid() ? fallback->Count() : 0;
    };
    auto spaceshipParts = [&](const BIC2& rules) -> int32_t {
        const BicSection* own = rules.section(SectionId::RULE);
        const BicSection* sec =
            own && own->isValid() ? own : (defaultRules_ ? defaultRules_->section(SectionId::RULE) : nullptr);
        const auto* r = dynamic_cast<const BIC_Rules*>(sec);
        return r && r->Count() > 0 ? r->Item(0).numSpaceShipParts : 0;
    };
    const BIC2& old = BICRules();
    const int32_t techs = countIn(newRules, SectionId::TECH);
    const int32_t buildings = countIn(newRules, SectionId::BLDG);
    const int32_t prototypes = countIn(newRules, SectionId::PRTO);
    const int32_t resources = countIn(newRules, SectionId::GOOD);
    const int32_t parts = spaceshipParts(newRules);
    if (tail_.playersRead() && !tail_.playersModelled()) {
        for (SectionId id : {SectionId::BLDG, SectionId::PRTO, SectionId::GOOD})
            if (countIn(newRules, id) != countIn(old, id)) {
                lastError = std::string("the players' data is sized by the ") + sectionInfo(id).tag +
                            " records and cannot follow a new count yet";
                return false;
            }
        if (spaceshipParts(newRules) != spaceshipParts(old)) {
            lastError =
                "the players' data is sized by the number of spaceship parts and cannot follow a new count "
                "yet";
            return false;
        }
    }
    if (techs != countIn(old, SectionId::TECH)) game_.resizeTechnologies(techs);
    if (buildings != countIn(old, SectionId::BLDG)) game_.resizeBuildings(buildings);
    for (SAVE_Player& p : tail_.playerRecords()) {
        if (buildings != countIn(old, SectionId::BLDG)) p.resizeBuildings(buildings);
        if (prototypes != countIn(old, SectionId::PRTO)) p.resizePrototypes(prototypes);
        // The arrays a reader sizes by resources and spaceship parts must follow those counts too, or
        // the save would no longer read back.
        if (resources != countIn(old, SectionId::GOOD)) p.resizeResources(resources);
        if (parts != spaceshipParts(old)) p.resizeSpaceshipParts(parts);
    }
    // The map counts every resource of the rules.
    map_.ResourceOccurence.resize(size_t(countIn(newRules, SectionId::GOOD)), 0);
    BICRules().useRules(newRules);
    return true;
}

bool SaveFile::loadFromFile(const std::filesystem::path& path) {
    SaveHandler handler(*diag_, rulesSource_);
    return handler.loadInto(*this, path, SaveHandler::Reporting::ErrorReporter);
}

bool SaveFile::saveToFile(const std::filesystem::path& path) {
    SaveHandler handler(*diag_, rulesSource_);
    return handler.writeFrom(*this, path, SaveHandler::Reporting::ErrorReporter);
}

}  // namespace vorn

/*
 * Implements SaveFile around its templated io walk: reset and construction, reading from a stream
 * or bytes, writing, rule lookup, and edits such as counters, fog of war, unit and city deletion,
 * unit addition and rule replacement. Reading and writing both run io, one with a reader and one
 * with a writer, so one walk defines the layout both ways. Sections reach the save through Parent
 * pointers, which reset sets again each time the sections are replaced. loadFromFile and
 * saveToFile pass the object to a SaveHandler built with the same diagnostics and rules source.
 */
#include "savegame/save_file.h"

#include <algorithm>
#include <string>

#include "savegame/save_handler.h"
#include "scenario/rule.h"

namespace vorn {

SaveFile::SaveFile(Diagnostics& diag, DefaultRulesSource* defaultRules)
    : diag_(&diag), rulesSource_(defaultRules) {
    // Starts from the same empty state a read begins with, so the sections' Parent links are set
    // before any use.
    reset();
}

void SaveFile::reset() {
    header_ = SaveHeader();
    bic_ = SaveBic();
    game_ = SAVE_GAME();
    // Assigning a fresh section drops its Parent, so the link back to this save is set again right
    // after.
    game_.Parent = this;
    block1_ = SAVE_UnknowBlock1();
    map_ = SAVE_Map();
    map_.Parent = this;
    tail_.clear();
    tail_.setParent(this);
    lastError.clear();
}

// Example: a save whose own TECH section is missing or invalid, with default rules that have a
// valid one, gets the default rules' section.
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

// Chooses the second half of the reason. With default rules loaded, they lack the section too.
// Otherwise the rules source's text for the edition is used, and without a source the generic text
// is used.
std::string SaveFile::missingRulesReason(SectionId id) const {
    std::string rules = defaultRules_  ? "the default rules have none either"
                        : rulesSource_ ? rulesSource_->missingText(edition())
                                       : missingDefaultRulesText(edition(), {});
    return std::string("the save's own rules have no ") + sectionInfo(id).tag + " section and " + rules;
}

// lastError is set whatever is answered; only an Abort answer turns the result false.
bool SaveFile::reportParseError(const std::string& procedure, const std::string& detail) {
    lastError = "Error parsing SaveFile: " + detail;
    ErrorChoice choice =
        diag_->reportError({"Error parsing SaveFile", kParseError, "SaveFile", procedure, 0});
    return choice != ErrorChoice::Abort;
}

bool SaveFile::deserialize(StreamBuffer& s) {
    // The save's bytes in memory: the stream's own when it holds them, else read once from its file.
    std::vector<uint8_t> copy;
    std::span<const uint8_t> bytes;
    // Offsets are taken from the cursor, so a save embedded later in a stream still reads from its
    // first byte.
    const int64_t start = s.Tell();
    if (!s.fileMode()) {
        bytes = std::span<const uint8_t>(s.data()).subspan(size_t(start), size_t(s.available()));
    } else {
        s.Mark();
        s.getByteArray(copy, s.available());
        s.rewind();
        bytes = copy;
    }
    // The version stays empty until io has read the header.
    SaveReader f(bytes, SaveVersion{}, start, s.context);
    // Remembered so that bytes() can size its writer's buffer.
    bytesRead_ = int64_t(bytes.size());
    const bool ok = io(f);
    // The stream ends where the save did: at the end, or at the section that did not read.
    s.Mark();
    s.setMaxLength(int64_t(f.offset()));
    s.ignoreRemaining();
    return ok;
}

bool SaveFile::deserialize(std::span<const uint8_t> bytes, const std::string& fileName,
                           SaveFieldTrace* trace) {
    FormatContext where;
    where.file = fileName;
    bytesRead_ = int64_t(bytes.size());
    // Both readers run the same io; the traced one also reports where each field begins.
    if (trace) {
        TracedSaveReader f(bytes, SaveVersion{}, 0, where, trace);
        return io(f);
    }
    SaveReader f(bytes, SaveVersion{}, 0, where);
    return io(f);
}

void SaveFile::serialize(StreamBuffer& s) const {
    s.putByteArray(bytes());
}

std::vector<uint8_t> SaveFile::bytes() const {
    // About what was read: a save grows little in an edit.
    SaveWriter f(version(), size_t(bytesRead_) + (size_t(64) << 10));
    // io is non-const because the same walk reads; the writing branch never calls reset.
    const_cast<SaveFile&>(*this).io(f);
    return f.take();
}

void SaveFile::UpdateCounters() {
    // The game block first takes its record counts from the lists, because its own counters and
    // the players' counters come after. Player slots with RaceID -1 are skipped.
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
    // The owner's count only rises when players are held as records and the owner slot exists.
    if (SAVE_Player* owner = Player(added.OwnerID)) ++owner->NumUnits;
    return added;
}

bool SaveFile::setRules(BIC2& newRules) {
    // Works like effectiveCount, but for any rules, so the old and the new counts can be compared.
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
    // Player data kept as raw bytes cannot be resized. A change to buildings, prototypes,
    // resources or spaceship parts is refused here, before anything is modified. Example: old
    // rules with 68 buildings and new rules with 70 return false.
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
    // Arrays are resized only when a count changes.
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
    // Swapped in last, because `old` refers to these rules, and every comparison above needs the
    // old counts.
    BICRules().useRules(newRules);
    return true;
}

bool SaveFile::loadFromFile(const std::filesystem::path& path) {
    // A fresh handler for each call, with the diagnostics and rules source this save was built
    // with.
    SaveHandler handler(*diag_, rulesSource_);
    return handler.loadInto(*this, path, SaveHandler::Reporting::ErrorReporter);
}

bool SaveFile::saveToFile(const std::filesystem::path& path) {
    SaveHandler handler(*diag_, rulesSource_);
    return handler.writeFrom(*this, path, SaveHandler::Reporting::ErrorReporter);
}

}  // namespace vorn

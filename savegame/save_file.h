#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "savegame/date.h"
#include "savegame/default_rules.h"
#include "savegame/game.h"
#include "savegame/map.h"
#include "savegame/save_header.h"
#include "savegame/save_io.h"
#include "savegame/save_objects.h"
#include "savegame/save_tail.h"
#include "savegame/save_version.h"
#include "scenario/bic2.h"

namespace vorn {

// A saved game: the header, the scenario with the rules it was played with, the game block, the block
// after it, the map, and the sections from the players on (see SaveTail and SaveRest). Sections reach the
// save's versions, rules and diagnostics through their Parent.
//
// io() is the whole save for one walk: reading takes the sections in any order after the block after
// GAME, writing puts them in the game's.
class SaveFile {
public:
    static constexpr int64_t kParseError = 0x80040001;

    // `defaultRules` gives the default rules of the save's edition when it is read; without it the
    // rules set with setDefaultBICRules are used.
    explicit SaveFile(Diagnostics& diag, DefaultRulesSource* defaultRules = nullptr);
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Reads a whole save at the cursor ("CIV3") to the end of the stream. False for a wrong header or
    // rules block, for a section that does not read and for an unknown section when the error report
    // is answered with abort (the reason in lastError). Damaged data throws FormatError.
    bool deserialize(StreamBuffer& s);
    // The same from bytes; `trace` is told where every field begins.
    bool deserialize(std::span<const uint8_t> bytes, const std::string& fileName = {},
                     SaveFieldTrace* trace = nullptr);
    // Writes the save uncompressed, sections in the game's order.
    void serialize(StreamBuffer& s) const;
    std::vector<uint8_t> bytes() const;

    template <class IO>
    bool io(IO& f);

    int32_t MajorVersion() const { return header_.MajorVersion; }
    int32_t MinorVersion() const { return header_.MinorVersion; }
    SaveVersion version() const { return header_.version(); }
    Edition edition() const { return saveEdition(header_.MajorVersion); }

    SaveHeader& Header() { return header_; }
    const SaveHeader& Header() const { return header_; }
    SaveBic& RulesBlock() { return bic_; }
    BIC2& BICRules() { return bic_.Rules(); }
    const BIC2& BICRules() const { return bic_.Rules(); }
    SAVE_GAME& Game() { return game_; }
    const SAVE_GAME& Game() const { return game_; }
    SAVE_UnknowBlock1& Block1() { return block1_; }
    const SAVE_UnknowBlock1& Block1() const { return block1_; }
    SAVE_Map& Map() { return map_; }
    const SAVE_Map& Map() const { return map_; }
    SaveTail& Tail() { return tail_; }
    const SaveTail& Tail() const { return tail_; }
    // Player slot 0 to 31; nullptr when the players were not read as records.
    SAVE_Player* Player(int32_t slot) { return tail_.Player(slot); }
    const SAVE_Player* Player(int32_t slot) const { return tail_.Player(slot); }
    // Units, cities, colonies and the sections after them.
    SaveRest& Rest() { return tail_.Rest(); }
    const SaveRest& Rest() const { return tail_.Rest(); }
    SAVE_Unit& Unit(int32_t i) { return tail_.Rest().Unit(i); }
    SAVE_City& City(int32_t i) { return tail_.Rest().City(i); }
    SAVE_Colony& Colony(int32_t i) { return tail_.Rest().Colony(i); }
    SAVE_Histograph& Histograph() { return tail_.Rest().Histograph; }
    SAVE_Replay& Replay() { return tail_.Rest().Replay; }
    // The city with that ID, walking from index min(id, count - 1); nullptr when the walk would turn
    // back or leaves the list.
    SAVE_City* findCity(int32_t id) { return tail_.Rest().findCity(id); }
    // A negative index counts from the end. The records after it move down and the game block's
    // count drops; IDs, owners' counters and references elsewhere stay. False for an index outside.
    bool DeleteUnit(int64_t index);
    bool DeleteCity(int64_t index);
    // Appends `unit` with the ID after the last unit's; the game block and the owner's NumUnits count
    // it. A save built without units begins its sections from the units on here.
    SAVE_Unit& AddUnit(SAVE_Unit unit = {});
    // The first and last year of a base-game save (major below 18).
    int32_t StartYear() const { return tail_.Rest().Vanilla.StartYear; }
    int32_t EndYear() const { return tail_.Rest().Vanilla.EndYear; }
    void setStartYear(int32_t year) { tail_.editRest().Vanilla.StartYear = year; }
    void setEndYear(int32_t year) { tail_.editRest().Vanilla.EndYear = year; }

    const std::shared_ptr<BIC2>& DefaultBICRules() const { return defaultRules_; }
    void setDefaultBICRules(std::shared_ptr<BIC2> rules) { defaultRules_ = std::move(rules); }

    // Effective rules: the embedded scenario's section when it is valid, else the default rules'
    // section; nullptr when neither has it.
    const BicSection* effectiveSection(SectionId id) const;
    template <class C>
    const C* effective(SectionId id) const {
        return dynamic_cast<const C*>(effectiveSection(id));
    }
    int32_t effectiveCount(SectionId id) const;
    // The effective count a reader needs to size its arrays; a fault when neither the save nor the
    // default rules have the section.
    template <class Reader>
    int32_t requiredCount(SectionId id, Reader& f) const {
        if (const BicSection* sec = effectiveSection(id)) return sec->Count();
        f.fail(missingRulesReason(id));
    }
    // Why a reader cannot have the effective section `id`.
    std::string missingRulesReason(SectionId id) const;

    // The records after the map as the game block and the map need them.
    SaveObjects objects() const { return tail_.objects(); }

    // Before writing: the record counts of the game block from the lists, then the game block's
    // counters, then every used player's. Running it again changes nothing.
    void UpdateCounters();
    // Marks what every unit sees as seen and known by its owner (SetFOW).
    void ResetFOW();
    // Puts `newRules` in place of the embedded rules (sharing its collections) and re-dimensions the
    // data indexed by technologies, buildings, prototypes, resources and spaceship parts. False, with
    // nothing changed, when the new rules change a count that the players' data depends on while the
    // players are kept as bytes.
    bool setRules(BIC2& newRules);

    // The same pipelines as the application's loader and writer, on this object: decompression,
    // password, errors through the error reporter ("SaveFile").
    bool loadFromFile(const std::filesystem::path& path);
    bool saveToFile(const std::filesystem::path& path);

    Diagnostics& diag() const { return *diag_; }
    std::string lastError;

private:
    void reset();
    bool reportParseError(const std::string& procedure, const std::string& detail);
    template <class Reader>
    bool readSections(Reader& f);

    Diagnostics* diag_;
    DefaultRulesSource* rulesSource_;
    int64_t bytesRead_ = 0;
    std::shared_ptr<BIC2> defaultRules_;
    SaveHeader header_;
    SaveBic bic_;
    SAVE_GAME game_;
    SAVE_UnknowBlock1 block1_;
    SAVE_Map map_;
    SaveTail tail_;
};

template <class IO>
bool SaveFile::io(IO& f) {
    if constexpr (IO::reading) {
        reset();
        if (f.left() < 6) f.fail("file too short for a saved-game header");
        if (!header_.io(f)) {
            lastError = "not a saved game: no \"CIV3\" header";
            return false;
        }
        f.version = version();
        diag_->sessionLog(LogCategory::SaveLoad, "Loading Default Rules");
        if (rulesSource_) defaultRules_ = rulesSource_->defaultRules(edition());
        std::string why;
        if (!bic_.read(f, *diag_, why)) {
            lastError = why.empty() ? "no rules block (\"BIC \") after the header" : why;
            return false;
        }
        diag_->sessionLog(LogCategory::SaveLoad, "Loading Game");
        if (!f.nextTagIs(SAVE_GAME::kTag)) {
            lastError = "no GAME section after the rules";
            return false;
        }
        const GameRulesCounts counts{requiredCount(SectionId::TECH, f), requiredCount(SectionId::BLDG, f)};
        game_.io(f, counts);
        if (!block1_.io(f)) {
            lastError = "the sections after GAME are not DATE, PLGI and CNSL as expected, at offset " +
                        std::to_string(f.fileOffset());
            return false;
        }
        return readSections(f);
    } else {
        header_.io(f);
        f.rulesBlock(bic_, *diag_);
        if constexpr (std::is_same_v<IO, SaveWriter>)
            diag_->sessionLog(LogCategory::SaveWrite, "Saving Game");
        game_.io(f);
        block1_.io(f);
        // A save older than the map's own section writes none, unless one was read: nothing read is lost.
        const FormatVersion scenario = BICRules().formatVersion();
        const bool writeMap = version() >= kSaveMap || map_.wasRead();
        const bool mapFirst = saveMapBeforePlayers(version());
        if (writeMap && mapFirst) map_.io(f, scenario);
        tail_.playersIO(f, {}, {}, false);
        if (writeMap && !mapFirst) map_.io(f, scenario);
        if (tail_.restRead()) tail_.Rest().io(f, game_, *diag_);
        return true;
    }
}

template <class Reader>
bool SaveFile::readSections(Reader& f) {
    // Answering "retry" or "continue" to an unknown section peeks the same tag again; after this many
    // reports in a row the read gives up as if aborted, so that no answer can keep it going for ever.
    constexpr int kMaxRepeatedReports = 100;
    int repeats = 0;
    while (!f.atEnd()) {
        if (f.left() < 4) f.fail("truncated section tag");
        const std::string tag = f.peekTag();
        const auto start = f.state();
        std::string detail;
        if (SaveTail::beginsPlayers(tag) && !tail_.playersRead()) {
            std::string missing;
            const PlayerRulesCounts counts = playerRulesCounts(*this, missing);
            tail_.playersIO(f, counts, missing, !map_.wasRead());
        } else if (tag == "WRLD" && !map_.wasRead()) {
            const int32_t resources = requiredCount(SectionId::GOOD, f);
            if (map_.io(f, BICRules().formatVersion(), resources)) {
                map_.setRead(true);
            } else {
                // Part of a map cannot be written back as it was: the map is read whole or not at all.
                f.restore(start);
                detail = "the map (\"WRLD\") at offset " + std::to_string(f.fileOffset()) +
                         " does not read: " + f.missingSection();
                map_ = SAVE_Map();
                map_.Parent = this;
            }
        } else if (SaveTail::beginsRest(tag) && !tail_.restRead()) {
            // Every section from here to the end; they log and report their own faults.
            tail_.setRestRead(f.fileOffset());
            if (!tail_.Rest().io(f, game_, *diag_)) {
                lastError = tail_.Rest().lastError;
                return false;
            }
        } else {
            const bool again = SaveTail::beginsPlayers(tag) || tag == "WRLD" || SaveTail::beginsRest(tag);
            detail =
                (again ? "section \"" + tag + "\" comes a second time" : "unknown section \"" + tag + "\"") +
                " at offset " + std::to_string(f.fileOffset());
        }
        f.setSection(nullptr);
        f.setRecord(-1);
        if (detail.empty()) {
            repeats = 0;
            continue;
        }
        // Bytes that are not in the file do not come by reading again: the reason, and no question.
        if (f.missingAtEnd()) {
            lastError =
                cutShortText(f.fileEnd(), tag == "WRLD" ? "the map (\"WRLD\")" : "section \"" + tag + "\"",
                             f.fileOffset());
            return false;
        }
        if (!reportParseError("deserialize", detail) || ++repeats >= kMaxRepeatedReports) {
            lastError = "Error parsing SaveFile: " + detail;
            return false;
        }
    }
    // The game's saves from version 12 on always have a map; writing one that was not read would add
    // what the file did not have.
    if (version() >= kSaveMap && !map_.wasRead()) {
        lastError = "Error parsing SaveFile: the save has no map (WRLD)";
        return false;
    }
    if (tail_.restRead()) {
        const std::string mismatch = tail_.Rest().countMismatch(game_, version());
        if (!mismatch.empty()) {
            if (!reportParseError("deserialize", mismatch)) {
                lastError = "Error parsing SaveFile: " + mismatch;
                return false;
            }
            // Going on, the game block counts what the file holds, so that the save writes and reads back.
            tail_.Rest().UpdateCounters(game_);
        }
    }
    return true;
}

}  // namespace vorn

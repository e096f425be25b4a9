#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_string.h"
#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "core/versions.h"
#include "scenario/bic_section.h"
#include "scenario/section_id.h"
#include "scenario/bldg.h"
#include "scenario/city.h"
#include "scenario/clny.h"
#include "scenario/cont.h"
#include "scenario/ctzn.h"
#include "scenario/cult.h"
#include "scenario/diff.h"
#include "scenario/eras.h"
#include "scenario/espn.h"
#include "scenario/expr.h"
#include "scenario/flav.h"
#include "scenario/game.h"
#include "scenario/good.h"
#include "scenario/govt.h"
#include "scenario/lead.h"
#include "scenario/prto.h"
#include "scenario/race.h"
#include "scenario/rule.h"
#include "scenario/sloc.h"
#include "scenario/tech.h"
#include "scenario/terr.h"
#include "scenario/tfrm.h"
#include "scenario/tile.h"
#include "scenario/unit.h"
#include "scenario/ver.h"
#include "scenario/wchr.h"
#include "scenario/wmap.h"
#include "scenario/wsiz.h"

namespace vorn {

// Whether four bytes are a header the game writes in front of a scenario: "BIC ", "BICX" or "BICQ".
bool isScenarioHeader(std::string_view fourBytes);

// A scenario or rules file: an optional 4-byte header, VER#, and any of the further sections.
class BIC2 {
public:
    BIC2();
    BIC2(const BIC2&) = delete;
    BIC2& operator=(const BIC2&) = delete;

    ByteString header{4};
    // Whether `header` is one the game writes; a file read without one holds the bytes of "VER#" there.
    bool hasHeader() const;

    // Reads a scenario at the cursor. False (with a message through `diag`, the reason in lastError,
    // and the stream back where the scenario began) for a missing VER#, a refused version, an unknown
    // section or a section that occurs twice (both offsets named); sections read before stay loaded. Damaged
    // data throws FormatError.
    bool deserialize(StreamBuffer& s, Diagnostics& diag);
    // Writes the header as held, VER#, then every present section in table order.
    void serialize(StreamBuffer& s, Diagnostics& diag) const;

    BIC_Version& Version() { return get<BIC_Version>(SectionId::VER); }
    const BIC_Version& Version() const { return get<BIC_Version>(SectionId::VER); }
    // The format version every section is read and written with.
    ScenarioVersion formatVersion() const { return Version().Version(); }
    std::string Title() const { return Version().Title(); }
    std::string Description() const { return Version().Description(); }
    void setTitle(std::string_view text);
    void setDescription(std::string_view text);

    BIC_Building& BLDGS() { return get<BIC_Building>(SectionId::BLDG); }
    BIC_Citizen& CTZNS() { return get<BIC_Citizen>(SectionId::CTZN); }
    BIC_Culture& CULTS() { return get<BIC_Culture>(SectionId::CULT); }
    BIC_Difficulty& DIFFS() { return get<BIC_Difficulty>(SectionId::DIFF); }
    BIC_Eras& Ages() { return get<BIC_Eras>(SectionId::ERAS); }
    BIC_Espionage& ESPNS() { return get<BIC_Espionage>(SectionId::ESPN); }
    BIC_Experience& EXPRS() { return get<BIC_Experience>(SectionId::EXPR); }
    BIC_Good& GOODS() { return get<BIC_Good>(SectionId::GOOD); }
    BIC_Government& GOVTS() { return get<BIC_Government>(SectionId::GOVT); }
    BIC_Rules& Rules() { return get<BIC_Rules>(SectionId::RULE); }
    BIC_Prototype& PRTOS() { return get<BIC_Prototype>(SectionId::PRTO); }
    BIC_Race& RACES() { return get<BIC_Race>(SectionId::RACE); }
    BIC_Technology& TECHS() { return get<BIC_Technology>(SectionId::TECH); }
    BIC_Terraform& TFRMS() { return get<BIC_Terraform>(SectionId::TFRM); }
    BIC_Terrain& TERRS() { return get<BIC_Terrain>(SectionId::TERR); }
    BIC_WorldSize& WSIZES() { return get<BIC_WorldSize>(SectionId::WSIZ); }
    BIC_Flavor& FLAVS() { return get<BIC_Flavor>(SectionId::FLAV); }
    BIC_WorldCharacteristics& WCHRS() { return get<BIC_WorldCharacteristics>(SectionId::WCHR); }
    BIC_WorldMap& WMAPS() { return get<BIC_WorldMap>(SectionId::WMAP); }
    BIC_Tile& TILES() { return get<BIC_Tile>(SectionId::TILE); }
    BIC_Continent& conts() { return get<BIC_Continent>(SectionId::CONT); }
    BIC_StartingLocation& SLOCS() { return get<BIC_StartingLocation>(SectionId::SLOC); }
    BIC_City& CITIES() { return get<BIC_City>(SectionId::CITY); }
    BIC_Unit& Units() { return get<BIC_Unit>(SectionId::UNIT); }
    BIC_Colony& CLNYS() { return get<BIC_Colony>(SectionId::CLNY); }
    BIC_Game& GAMES() { return get<BIC_Game>(SectionId::GAME); }
    BIC_Player& LEADS() { return get<BIC_Player>(SectionId::LEAD); }

    // Bit mask of the present sections, with kRulesPresent and kMapPresent.
    uint32_t Sections() const;
    bool hasMap() const;
    void RemoveMap();
    void RemoveRules();
    // This scenario's map (rules) sections become the very collections of `other`: shared, not copied.
    void useMap(BIC2& other);
    void useRules(BIC2& other);
    // Index of `key` as a record ID in BLDG, PRTO, TECH, CTZN, ERAS, ESPN, GOOD, GOVT, RACE, TFRM, TERR
    // (first section that has it), or -1.
    int32_t findID(std::string_view key) const;

    // The collection of a section; nullptr where this build does not model it.
    BicSection* section(SectionId id) const { return slots_[size_t(id)].get(); }
    BicSection* section(std::string_view tag) const;

    // The sections edits keep consistent with each other, and the version their fields are read at.
    SectionSet editScope() const;
    // Takes back an edit made on this scenario (by any section's Insert, Remove, Swap, Copy).
    void undo(const Edit& edit) { undoEdit(editScope(), edit); }

    std::string lastError;

private:
    template <class C>
    C& get(SectionId id) const {
        return static_cast<C&>(*slots_[size_t(id)]);
    }
    bool checkVersion(Diagnostics& diag);

    std::array<std::shared_ptr<BicSection>, kSectionCount> slots_;
};

}  // namespace vorn

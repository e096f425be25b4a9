#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/byte_string.h"
#include "core/code_page.h"
#include "core/stream_buffer.h"
#include "core/versions.h"
#include "savegame/save_file.h"
#include "savegame/save_rest.h"
#include "scenario/bic2.h"
#include "scenario/record_io.h"

namespace vorn::cli {

// JSON that keeps its keys in the order they were added, so a dump follows the file layout.
using Json = nlohmann::ordered_json;

inline std::string hexBytes(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// The code page the texts of a dump are converted from; set for the length of a dump by
// DumpCodePage.
inline CodePage& dumpCodePage() {
    static CodePage page;
    return page;
}
class DumpCodePage {
public:
    explicit DumpCodePage(CodePage page) : previous_(std::exchange(dumpCodePage(), std::move(page))) {}
    ~DumpCodePage() { dumpCodePage() = std::move(previous_); }
    DumpCodePage(const DumpCodePage&) = delete;
    DumpCodePage& operator=(const DumpCodePage&) = delete;

private:
    CodePage previous_;
};

// Stored text as UTF-8; a text with bytes that are no character of the code page as
// {"text": UTF-8 with U+FFFD for those bytes, "bytes": hex of what is stored}, so nothing is lost.
inline Json storedTextJson(std::string_view stored) {
    std::string utf8;
    if (dumpCodePage().decode(stored, utf8)) return utf8;
    const auto* b = reinterpret_cast<const uint8_t*>(stored.data());
    return Json{{"text", std::move(utf8)}, {"bytes", hexBytes(std::span(b, stored.size()))}};
}

// A text field as UTF-8; a binary one (every byte is data) as hex of all its bytes.
inline Json textJson(const ByteString& v) {
    if (v.Binary()) return hexBytes(v.bytes());
    return storedTextJson(v.StringValue());
}

inline Json bitsJson(const BitArray& b) {
    Json a = Json::array();
    for (int32_t i = 0; i < b.Size(); ++i) a.push_back(b.isBitSet(i));
    return a;
}

class JsonFields;
template <class R>
Json recordJson(const R& record, FormatVersion version);

// The third walker of `io()` beside FieldReader and FieldWriter: every named field becomes a member of
// a JSON object, in the order io() lists it. It walks like the writer (`reading` is false) and also
// writes each field into its own stream `s`, so an io() that looks at or writes to `f.s` sees what it
// would see when writing; bytes such an io() writes there past the named fields land in "_unnamed".
//
// A name walked more than once in a record (a loop of `f(x[k], "X")`) becomes one array.
class JsonFields {
public:
    static constexpr bool reading = false;
    // Lists, tagged parts and arrays of records come as whole values (see DescribingIO).
    static constexpr bool describing = true;

    JsonFields(Json& object, FormatVersion v) : out(object), writer(s, v), version(v) {}

    template <class T>
    requires std::is_arithmetic_v<T>
    void operator()(const T& v, const char* name = nullptr) {
        field(name, v, [&] { writer(v); });
    }
    void operator()(const ByteString& v, const char* name = nullptr) {
        field(name, textJson(v), [&] { writer(v); });
    }
    void operator()(const BitArray& v, const char* name = nullptr) {
        field(name, bitsJson(v), [&] { writer(v); });
    }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, const char* name = nullptr) {
        Json values = Json::array();
        if constexpr (requires(T & x) { x.io(*this); }) {
            for (const T& x : a) values.push_back(recordJson(x, version));
            field(name, std::move(values), [] {});
        } else {
            for (const T& x : a) {
                if constexpr (std::is_same_v<T, ByteString>)
                    values.push_back(textJson(x));
                else
                    values.push_back(x);
            }
            field(name, std::move(values), [&] { writer(a); });
        }
    }

    // The list as held; the dump shows the model as it is even where a count field disagrees.
    template <class T>
    void list(const std::vector<T>& values, int32_t, const char* name = nullptr) {
        field(name, Json(values), [&] {
            for (const T& x : values) writer(x);
        });
    }
    template <class T>
    void records(const std::vector<T>& values, int32_t, int64_t, const char* name = nullptr) {
        Json a = Json::array();
        for (const T& v : values) a.push_back(recordJson(v, version));
        field(name, std::move(a), [] {});
    }
    void bits(const BitArray& b, int32_t, const char* name = nullptr) { (*this)(b, name); }
    // A tagged part of a record with an io() of its own (a player's culture and espionage).
    template <class R>
    void section(const R& rec, const char* name) {
        field(name, recordJson(rec, version), [] {});
    }
    // A list of texts: always an array, also with one entry or none.
    void texts(const std::vector<ByteString>& values, const char* name) {
        Json a = Json::array();
        for (const ByteString& v : values) a.push_back(textJson(v));
        field(name, std::move(a), [&] {
            for (const ByteString& v : values) writer(v);
        });
    }

    // Bytes an io() writes as one run (kept as read); "_bytes" without a name.
    void bytes(std::span<const uint8_t> b, const char* name = nullptr) {
        field(name ? name : "_bytes", hexBytes(b), [&] { s.putByteArray(b); });
    }
    // A tag an io() writes itself is part of the layout, not of the model.
    void tag(std::string_view t) {
        flushUnnamed();
        s.putString(t.substr(0, 4));
        walked_ = s.Tell();
    }

    // After io(): what io() wrote to `s` itself after the last named field.
    void finish() { flushUnnamed(); }

    // A member that no io() lists (a section's own value, bytes kept as read).
    void put(const char* name, Json value) {
        std::string key = name ? std::string(name) : "field" + std::to_string(unnamedFields_++);
        auto it = out.find(key);
        if (it == out.end()) {
            out.emplace(std::move(key), std::move(value));
            return;
        }
        if (!repeated_.contains(key)) {
            *it = Json::array({std::move(*it)});
            repeated_.insert(key);
        }
        it->push_back(std::move(value));
    }

    Json& out;
    StreamBuffer s;
    FieldWriter writer;
    FormatVersion version;

private:
    template <class Write>
    void field(const char* name, Json value, Write write) {
        flushUnnamed();
        write();
        walked_ = s.Tell();
        put(name, std::move(value));
    }
    void flushUnnamed() {
        if (s.Tell() <= walked_) {
            walked_ = s.Tell();
            return;
        }
        const std::vector<uint8_t>& d = s.data();
        put("_unnamed", hexBytes(std::span(d).subspan(size_t(walked_), size_t(s.Tell() - walked_))));
        walked_ = s.Tell();
    }

    int64_t walked_ = 0;  // bytes of `s` written by named fields and already shown
    int unnamedFields_ = 0;
    std::unordered_set<std::string> repeated_;
};

// The counted text lists of the scenario records (city and leader names) reach the dump as arrays.
inline void stringList(JsonFields& f, std::vector<ByteString>& values, int32_t, int32_t, const char* name) {
    f.texts(values, name);
}

// A record through its io(), with the bytes it kept beyond its layout: "_surplus" (scenario records)
// or "_rest" (save sections), present when not empty.
template <class R>
Json recordJson(const R& record, FormatVersion version) {
    R& r = const_cast<R&>(record);  // io() is shared with the reader; the walk changes nothing
    Json o = Json::object();
    JsonFields f(o, version);
    r.io(f);
    f.finish();
    if constexpr (requires { r.surplus; }) {
        if (!r.surplus.empty()) o["_surplus"] = hexBytes(r.surplus);
    }
    if constexpr (requires { r.restBytes(); }) {
        if (!r.restBytes().empty()) o["_rest"] = hexBytes(r.restBytes());
    }
    if constexpr (requires {
                      r.Extra.Surplus;
                      r.Extra.TruncatedAt;
                  }) {
        if (!r.Extra.Surplus.empty()) o["_surplus"] = hexBytes(r.Extra.Surplus);
        // A section shorter than its layout: only this many bytes of the fields were in the file.
        if (r.Extra.TruncatedAt >= 0) o["_truncatedAt"] = r.Extra.TruncatedAt;
    }
    return o;
}

template <class R>
Json recordsJson(const std::vector<R>& records, FormatVersion version) {
    Json a = Json::array();
    for (const R& r : records) a.push_back(recordJson(r, version));
    return a;
}

// The record type of every scenario section the dump knows; a section is found by its tag.
using ScenarioRecordTypes =
    std::tuple<BIC_VersionStructure, BIC_BuildingStructure, BIC_CitizenStructure, BIC_CultureStructure,
               BIC_DifficultyStructure, BIC_ErasStructure, BIC_EspionageStructure, BIC_ExperienceStructure,
               BIC_GoodStructure, BIC_GovernmentStructure, BIC_RulesStructure, BIC_PrototypeStructure,
               BIC_RaceStructure, BIC_TechnologyStructure, BIC_TerraformStructure, BIC_TerrainStructure,
               BIC_WorldSizeStructure, BIC_FLAVStructure, BIC_WorldCharacteristicsStructure,
               BIC_WorldMapStructure, BIC_TileStructure, BIC_ContinentStructure,
               BIC_StartingLocationStructure, BIC_CityStructure, BIC_UnitStructure, BIC_ColonyStructure,
               BIC_GameStructure, BIC_PlayerStructure>;

// {"name", "count", ["headerLongs"], "records"}; records null for a section of a type the dump does
// not know.
inline Json sectionJson(const BicSection& section, FormatVersion version) {
    Json o = Json::object();
    o["name"] = section.displayName();
    o["count"] = section.Count();
    if (const auto* cult = dynamic_cast<const BIC_Culture*>(&section); cult && version < kV4_00)
        o["headerLongs"] = cult->headerLongs;
    Json records;  // null until a type matches
    const std::string_view tag = section.tag();
    auto tryType = [&]<class R>(R*) {
        if (!records.is_null() || tag != R::kTag) return;
        if (const auto* c = dynamic_cast<const BicCollection<R>*>(&section))
            records = recordsJson(c->items(), version);
    };
    std::apply([&](auto... none) { (tryType(&none), ...); }, ScenarioRecordTypes{});
    o["records"] = std::move(records);
    return o;
}

// {"header", "version", "edition", "sections": {tag: section, ...}}: the present sections in the
// order they are written.
inline Json scenarioJson(const BIC2& scenario) {
    Json o = Json::object();
    const FormatVersion v = scenario.formatVersion();
    o["header"] = textJson(scenario.header);
    o["version"] = v.text();
    o["edition"] = editionName(editionOf(v));
    Json sections = Json::object();
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection* sec = scenario.section(SectionId(i));
        if (sec && sec->isValid()) sections[sec->tag()] = sectionJson(*sec, v);
    }
    o["sections"] = std::move(sections);
    return o;
}

inline Json saveHeaderJson(const SaveHeader& h, FormatVersion v) {
    Json o = Json::object();
    JsonFields f(o, v);
    f(h.magic, "magic");
    f(h.FormatMark, "FormatMark");
    f(h.MajorVersion, "MajorVersion");
    if (SaveHeader::hasMinor(h.MajorVersion)) f(h.MinorVersion, "MinorVersion");
    if (SaveHeader::hasExtra(h.MajorVersion, h.MinorVersion)) f(h.HeaderExtra, "HeaderExtra");
    return o;
}

inline Json saveRulesJson(const SaveFile& save) {
    const SaveBic& b = const_cast<SaveFile&>(save).RulesBlock();
    Json o = Json::object();
    JsonFields f(o, save.version());
    f(b.tag, "tag");
    f(b.BlockLength, "BlockLength");
    f(b.RulesLength, "RulesLength");
    f(b.BlockHeaderData, "BlockHeaderData");
    o["scenario"] = scenarioJson(b.Rules());
    return o;
}

// GAME with the arrays after the section and the bytes up to the next section.
inline Json saveGameJson(const SAVE_GAME& g, FormatVersion v) {
    Json o = recordJson(g, v);
    JsonFields f(o, v);
    f.list(g.CitiesPerContinent, g.ContinentCount, "CitiesPerContinent");
    f.list(g.KnownTech, int32_t(g.KnownTech.size()), "KnownTech");
    f.list(g.GreatWonderCity, int32_t(g.GreatWonderCity.size()), "GreatWonderCity");
    f.list(g.GreatWonderBuilt, int32_t(g.GreatWonderBuilt.size()), "GreatWonderBuilt");
    f.put("TrailingArea", hexBytes(g.TrailingArea));
    return o;
}

inline Json saveBlock1Json(const SAVE_UnknowBlock1& b, FormatVersion v) {
    Json o = Json::object();
    if (v.major() >= kSaveMajorC3C) {
        o["Date1"] = recordJson(b.Date1, v);
        o["PLGI1"] = recordJson(b.PLGI1, v);
        o["PLGI2"] = recordJson(b.PLGI2, v);
        o["Date2"] = recordJson(b.Date2, v);
        o["Date3"] = recordJson(b.Date3, v);
        o["Area"] = hexBytes(b.Area);
    }
    o["CNSL"] = recordJson(b.CNSL, v);
    return o;
}

inline Json saveWorldJson(const SAVE_Map_World& w, FormatVersion v, FormatVersion scenarioVersion) {
    Json o = Json::object();
    JsonFields f(o, v);
    f(w.ContinentCount, "ContinentCount");
    if (!w.rest1.empty()) f.put("_rest1", hexBytes(w.rest1));
    f(w.LandContinentCount, "LandContinentCount");
    f(w.Height, "Height");
    f(w.CivDistance, "CivDistance");
    f(w.NumCivs, "NumCivs");
    f(w.PercentWater, "PercentWater");
    f(w.WMAPUnknown1, "WMAPUnknown1");
    f(w.Width, "Width");
    f(w.WMAPUnknownAreaValue, "WMAPUnknownAreaValue");
    f(w.MapSeed, "MapSeed");
    f(w.flgMapFlags, "flgMapFlags");
    if (!w.rest2.empty()) f.put("_rest2", hexBytes(w.rest2));
    f.put("Characteristics", recordJson(w.Characteristics, scenarioVersion));
    return o;
}

inline Json saveMapJson(const SAVE_Map& m, FormatVersion v, FormatVersion scenarioVersion) {
    Json o = Json::object();
    o["World"] = saveWorldJson(m.World, v, scenarioVersion);
    Json tiles = Json::array();
    for (const SAVE_Map_Tile& t : m.Tiles) {
        Json tile = Json::object();
        tile["Part1"] = recordJson(t.Part1, v);
        if (v.major() >= kSaveMajorC3C) {
            tile["Part2"] = recordJson(t.Part2, v);
            tile["Part3"] = recordJson(t.Part3, v);
        }
        tile["Part4"] = recordJson(t.Part4, v);
        tiles.push_back(std::move(tile));
    }
    o["Tiles"] = std::move(tiles);
    o["Continents"] = recordsJson(m.Continents, v);
    o["ResourceOccurence"] = m.ResourceOccurence;
    return o;
}

// A player slot: the fields of its section, the bytes the section holds beyond them, and what
// follows the section.
inline Json savePlayerJson(const SAVE_Player& p, FormatVersion v) {
    SAVE_Player& r = const_cast<SAVE_Player&>(p);  // io() is shared with the reader; the walk changes nothing
    Json o = Json::object();
    JsonFields f(o, v);
    r.io(f);
    f.finish();
    if (!p.RemainingHeader.empty()) f.put("RemainingHeader", hexBytes(p.RemainingHeader));
    r.bodyIO(f);
    f.finish();
    return o;
}

// Save records after the players. toJson walks a record's io() (when it has one) and then adds
// what its own reading code keeps outside io(): one addParts overload per such record, one line per
// part. A new record with io() alone needs nothing here.
template <class T>
Json toJson(const T& x, FormatVersion v);
template <class T>
Json toJson(const std::vector<T>& xs, FormatVersion v) {
    Json a = Json::array();
    for (const T& x : xs) a.push_back(toJson(x, v));
    return a;
}
inline Json toJson(const std::vector<uint8_t>& bytes, FormatVersion) {
    return hexBytes(bytes);
}

inline void addParts(Json&, const void*, FormatVersion) {}
inline void addParts(Json& o, const SAVE_Unit_IDLS* x, FormatVersion) {
    o["Entries"] = x->Entries;
}
inline void addParts(Json& o, const SAVE_Unit* x, FormatVersion v) {
    if (x->hasIDLS(v)) o["IDLS"] = toJson(x->IDLS, v);
}
inline void addParts(Json& o, const SAVE_City_Citizens* x, FormatVersion v) {
    o["SpecialistCount"] = x->SpecialistCount;
    o["Citizens"] = toJson(x->Citizens, v);
    if (!x->Extra.Surplus.empty()) o["_surplus"] = hexBytes(x->Extra.Surplus);
}
inline void addParts(Json& o, const SAVE_City_BuildingInfo* x, FormatVersion) {
    Json a = Json::array();
    for (const auto& e : x->Entries)
        a.push_back({{"YearBuilt", e.YearBuilt}, {"BuiltBy", e.BuiltBy}, {"Culture", e.Culture}});
    o["Entries"] = std::move(a);
    if (!x->Extra.Surplus.empty()) o["_surplus"] = hexBytes(x->Extra.Surplus);
}
inline void addParts(Json& o, const SAVE_City* x, FormatVersion v) {
    o["CITY1"] = toJson(x->Part1, v);
    o["CITY2"] = toJson(x->Part2, v);
    o["CITY3"] = toJson(x->Part3, v);
    o["CITY4"] = toJson(x->Part4, v);
    o["CITY5"] = toJson(x->Part5, v);
    o["POPD"] = toJson(x->Citizens, v);
    o["BINF"] = toJson(x->BuildingInformation, v);
    o["BITM"] = toJson(x->BuildingBuilt, v);
    if (v.major() >= kSaveMajorPTW) {
        Json date = toJson(x->FoundedDate, v);
        // A city's date carries the Long of Conquests saves by the version alone.
        if (v.major() >= kSaveMajorC3C) date["Unknown1"] = x->FoundedDate.Unknown1;
        o["FoundedDate"] = std::move(date);
    }
    if (v.major() >= kSaveMajorC3C) {
        o["CTPGArea"] = hexBytes(x->CTPGArea);
        o["CTPG1"] = toJson(x->CTPG1, v);
        o["CTPG2"] = toJson(x->CTPG2, v);
        o["LastPart"] = toJson(x->LastPart, v);
    }
}
inline void addParts(Json& o, const SAVE_Histograph_Turn* x, FormatVersion) {
    o["TurnID"] = x->TurnID;
    o["RealYear"] = x->RealYear;
    o["LeadID"] = x->LeadID;
    o["Power"] = x->Power;
    o["Score"] = x->Score;
    o["Culture"] = x->Culture;
    o["VictoryPoints"] = x->VictoryPoints;
}
inline void addParts(Json& o, const SAVE_Histograph* x, FormatVersion v) {
    o["CivsMask"] = x->CivsMask;
    o["Turns"] = toJson(x->Turns, v);
}
inline void addParts(Json& o, const SAVE_Replay_Event* x, FormatVersion) {
    o["StringValue"] = storedTextJson(x->StringValue);
}
inline void addParts(Json& o, const SAVE_Replay_Turn* x, FormatVersion v) {
    o["Events"] = toJson(x->Events, v);
}
inline void addParts(Json& o, const SAVE_Replay* x, FormatVersion v) {
    o["Turns"] = toJson(x->Turns, v);
}
inline void addParts(Json& o, const SAVE_PBEMData* x, FormatVersion) {
    Json a = Json::array();
    for (const auto& e : x->Entries) a.push_back(hexBytes(e.Data));
    o["Entries"] = std::move(a);
}

template <class T>
Json toJson(const T& x, FormatVersion v) {
    if constexpr (std::is_base_of_v<OpaqueSection, T>) return Json{{"Data", hexBytes(x.Data)}};
    Json o = Json::object();
    if constexpr (requires(T & r, JsonFields & f) { r.io(f); }) o = recordJson(x, v);
    addParts(o, &x, v);
    return o;
}

// The sections from the units on, in the game's order.
inline Json saveRestJson(const SaveRest& r, FormatVersion v) {
    Json o = Json::object();
    o["UNIT"] = toJson(r.Units, v);
    o["CITY"] = toJson(r.Cities, v);
    o["CLNY"] = toJson(r.Colonies, v);
    if (v.major() < kSaveMajorPTW) o["Vanilla"] = toJson(r.Vanilla, v);
    o["AreaBeforePalaces"] = hexBytes(r.AreaBeforePalaces);
    o["PALV"] = toJson(r.PalaceViews, v);
    o["HIST"] = toJson(r.Histograph, v);
    o["TUTR"] = toJson(r.Tutorial, v);
    o["FAXX"] = toJson(r.FAXX, v);
    o["RPLS"] = toJson(r.Replay, v);
    o["PBEM"] = toJson(r.PBEMData, v);
    if (r.PEER) o["PEER"] = toJson(*r.PEER, v);
    o["AIBS"] = toJson(r.Airbases, v);
    o["VLOC"] = toJson(r.VictoryLocations, v);
    o["RADT"] = toJson(r.RadarTowers, v);
    o["OUTP"] = toJson(r.Outposts, v);
    return o;
}

// The sections from the players on: the player slots as records when they were read so (else the
// bytes of their area), and the sections from the units on when the save has them.
inline Json saveTailJson(const SaveTail& t, FormatVersion v) {
    Json o = Json::object();
    if (t.playersModelled()) {
        Json players = Json::array();
        for (const SAVE_Player& p : t.playerRecords()) players.push_back(savePlayerJson(p, v));
        o["players"] = std::move(players);
    } else {
        o["players"] = hexBytes(t.players());
        if (!t.playersNotModelledReason().empty()) o["playersKeptAsBytes"] = t.playersNotModelledReason();
    }
    if (t.restRead()) o["rest"] = saveRestJson(t.Rest(), v);
    return o;
}

// The whole save, in file order: header, rules block with its scenario, GAME, the block after it,
// the map (when the save has one) and the sections from the players on.
inline Json saveJson(const SaveFile& save) {
    const FormatVersion v = save.version();
    Json o = Json::object();
    o["version"] = std::to_string(save.MajorVersion()) + "." + std::to_string(save.MinorVersion());
    o["edition"] = editionName(save.edition());
    o["header"] = saveHeaderJson(save.Header(), v);
    o["rules"] = saveRulesJson(save);
    o["GAME"] = saveGameJson(save.Game(), v);
    o["block1"] = saveBlock1Json(save.Block1(), v);
    if (save.Map().wasRead()) o["map"] = saveMapJson(save.Map(), v, save.BICRules().formatVersion());
    o["tail"] = saveTailJson(save.Tail(), v);
    return o;
}

}  // namespace vorn::cli

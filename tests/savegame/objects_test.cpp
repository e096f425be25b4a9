// The sections of a save from its units on: each read and written back, the version conditions, the
// faults a damaged file can carry, and the real saves' sections byte for byte.
#include <gtest/gtest.h>

#include "savegame/save_file.h"
#include "savegame/save_handler.h"
#include "savegame/save_rest.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

std::vector<uint8_t> writeRest(const SaveRest& rest, const SaveFile& save) {
    return rest.bytes(save);
}

// Reads `bytes` as the rest of `save`; the reader's offset afterwards goes to `end`.
bool readRest(SaveRest& rest, const std::vector<uint8_t>& bytes, const SaveFile& save,
              int64_t* end = nullptr) {
    SaveReader r(bytes, save.version());
    const bool ok = rest.io(r, save.Game(), save.diag());
    if (end) *end = int64_t(r.offset());
    return ok;
}

// One record written alone, and read back.
template <class R>
std::vector<uint8_t> written(const R& rec, SaveVersion v) {
    SaveWriter w(v);
    save_io::walk(const_cast<R&>(rec), w);
    return w.take();
}

int32_t longAt(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}

std::vector<uint8_t> sectionBytes(const char* tag, std::vector<uint8_t> body) {
    std::vector<uint8_t> out(tag, tag + 4);
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

size_t offsetOfTag(const std::vector<uint8_t>& b, std::string_view tag, size_t from = 0) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::equal(tag.begin(), tag.end(), b.begin() + int64_t(i))) return i;
    return std::string::npos;
}

class Objects : public ::testing::Test {
protected:
    // A save of `major` whose game block counts what `rest` holds.
    void makeSave(int32_t major, int32_t minor = 10) {
        save = std::make_unique<SaveFile>(diag);
        save->Header().MajorVersion = major;
        save->Header().MinorVersion = minor;
    }

    // Every section with values of its own, for a save of `major`.
    SaveRest sample(int32_t major) {
        SaveRest r;
        for (int i = 0; i < 2; ++i) {
            SAVE_Unit u;
            u.ID = i;
            u.X = 4 + 2 * i;
            u.Y = 2;
            u.OwnerID = 1 + i;
            u.PrototypeID = 7;
            u.Unknown7[5] = 0xAB;
            u.Unknown8[127] = 0xCD;
            u.PTWData = {1, 2, 3, 4};
            u.Unknown12 = {5, 6, 7, 8};
            u.C3CFlags = i == 0 ? kUnitHasIDLS : 0;
            u.IDLS.Entries[3] = 42;
            r.Units.push_back(u);
        }
        SAVE_City c;
        c.Part1.ID = 0;
        c.Part1.X = 6;
        c.Part1.Y = 2;
        c.Part1.Owner = 1;
        c.Part1.ConstructType = kBuildUnit;
        c.Part1.ConstructID = 7;
        c.Part4.TotalCulture[1] = 150;
        c.Part5.Name.setStringValue("Tenochtitlan");
        for (int i = 0; i < 2; ++i) c.Citizens.Add().Name.setStringValue(i ? "Two" : "One");
        c.BuildingInformation.Entries = {{-4000, 1, 2}, {-3000, 1, 1}, {0, -1, 0}};
        c.BuildingBuilt.setBit(0, true);
        c.BuildingBuilt.setBit(9, true);
        // What a save of this version holds: the city compares equal after a round trip.
        if (SaveVersion(major, 0) >= kSavePTW) {
            c.Part4.Unknown3 = {9, 10};
            c.FoundedDate.lYear = -4000;
        }
        if (SaveVersion(major, 0) >= kSaveC3C) {
            c.FoundedDate.Unknown1 = 3;
            c.CTPGArea = {1, 2, 3};
            c.CTPG1.Data() = {4, 5, 6, 7};
            c.LastPart.Data() = {8, 9, 10, 11};
        }
        r.Cities.push_back(c);
        SAVE_Colony colony;
        colony.X = 3;
        colony.Y = 1;
        colony.ControllingLeadID = 2;
        r.Colonies.push_back(colony);
        r.Vanilla.StartYear = -4000;
        r.Vanilla.EndYear = 2050;
        r.AreaBeforePalaces = {0, 0, 7, 0};
        r.PalaceViews.assign(32, {});
        r.PalaceViews[31].Unknown4 = 31;
        r.Histograph.CivsMask = 6;
        for (int t = 0; t < 2; ++t)
            r.Histograph.Turns.push_back({t, -4000 + 50 * t, {1, 2}, {10, 20}, {3, 4}, {5, 6}, {}});
        r.Tutorial.Data() = {1, 2, 3};
        r.FAXX.Data() = {4, 5};
        for (int t = 0; t < 3; ++t) {
            SAVE_Replay_Turn turn;
            turn.TurnID = t;
            turn.ReloadIndicator = t == 1 ? 0 : 1;
            SAVE_Replay_Event e;
            e.EventType = 3;
            e.X = int16_t(t);
            e.StringValue = t == 2 ? "" : "Rome";
            turn.Events.push_back(e);
            r.Replay.Turns.push_back(turn);
        }
        r.PBEMData.Add().Data = {1, 2, 3, 4, 5};
        if (SaveVersion(major, 0) >= kSavePTW) {
            r.PEER.emplace();
            r.PEER->MultiplayerType1 = 2;
            SAVE_Airbase a;
            a.Unknown1 = 77;
            r.Airbases.push_back(a);
            r.VictoryLocations.push_back({});
            r.RadarTowers.push_back({});
            r.Outposts.push_back({});
        }
        r.UpdateCounters(save->Game());
        return r;
    }

    RecordingDiagnostics diag;
    std::unique_ptr<SaveFile> save;
};

TEST_F(Objects, EveryVersionReadsBackWhatWasWritten) {
    struct Case {
        int32_t major;
        int32_t unitLength;  // fields of a unit made from scratch
        bool idls, vanilla, ptw;
    };
    const Case cases[] = {
        {15, 257, false, true, false},  // no second 128-byte block
        {17, 385, false, true, false},  // base game: the nameless section, no founding date or PEER
        {18, 401, false, false, true},  // Play the World: four Longs more
        {20, 401, false, false, true},
        {24, 412, true, false, true},  // Conquests: IDLS after units whose flags ask for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        makeSave(c.major);
        const SaveRest rest = sample(c.major);
        const std::vector<uint8_t> bytes = writeRest(rest, *save);
        EXPECT_EQ(longAt(bytes, 4), c.unitLength);
        EXPECT_EQ(c.unitLength, SAVE_Unit::NewLength(SaveVersion(c.major, 0)));
        // The first unit asks for an IDLS, the second does not.
        EXPECT_EQ(bytes[8 + size_t(c.unitLength)] == 'I', c.idls);
        EXPECT_EQ(offsetOfTag(bytes, "IDLS") != std::string::npos, c.idls);
        EXPECT_EQ(offsetOfTag(bytes, "PEER") != std::string::npos, c.ptw);
        EXPECT_EQ(offsetOfTag(bytes, "DATE") != std::string::npos, c.ptw);

        SaveRest back;
        int64_t end = 0;
        ASSERT_TRUE(readRest(back, bytes, *save, &end)) << back.lastError;
        EXPECT_EQ(end, int64_t(bytes.size()));
        EXPECT_EQ(writeRest(back, *save), bytes);
        ASSERT_EQ(back.Units.size(), 2u);
        EXPECT_EQ(back.Units[1].Unknown7[5], 0xAB);
        EXPECT_EQ(back.Units[1].Unknown8[127], c.major >= 16 ? 0xCD : 0);
        EXPECT_EQ(back.Units[0].PTWData[3], c.major >= 18 && c.major < 24 ? 4 : 0);
        EXPECT_EQ(back.Units[0].IDLS.Entries[3], c.idls ? 42 : -1);
        EXPECT_EQ(back.Cities[0], rest.Cities[0]) << "every part of the city";
        EXPECT_EQ(back.Cities[0].Part4.Unknown3[1], c.ptw ? 10 : 0);
        EXPECT_EQ(back.Vanilla.StartYear, c.vanilla ? -4000 : 0);
        EXPECT_EQ(back.Vanilla.EndYear, c.vanilla ? 2050 : 0);
        EXPECT_EQ(back.AreaBeforePalaces, rest.AreaBeforePalaces);
        EXPECT_EQ(back.PalaceViews.size(), 32u);
        EXPECT_EQ(back.PalaceViews[31].Unknown4, c.ptw ? 31 : 0);
        EXPECT_EQ(back.Histograph, rest.Histograph);
        EXPECT_EQ(back.Replay.TurnCount(), 3);
        EXPECT_EQ(back.Replay.ReloadCount(), 2);
        EXPECT_EQ(back.Replay.Turn(0).ReplayEvent(0).StringValue, "Rome");
        EXPECT_EQ(back.PBEMData, rest.PBEMData);
        EXPECT_EQ(back.PEER.has_value(), c.ptw);
        EXPECT_EQ(back.Airbases.size(), c.ptw ? 1u : 0u);
        if (c.ptw) {
            EXPECT_EQ(back.Airbases[0].Unknown1, 77);
        }
    }
}

TEST_F(Objects, ConquestsUnitKeepsTheBytesBeforeItsFlags) {
    // The game's own Conquests units are 60 bytes longer than their fields; the flags that announce
    // IDLS are the two Longs at the end.
    makeSave(24);
    for (int32_t flags : {0, kUnitHasIDLS}) {
        SAVE_Unit u;
        u.UnknownC3C.assign(60, 0xEE);
        u.C3CFlags = flags;
        const std::vector<uint8_t> bytes = written(u, save->version());
        ASSERT_EQ(longAt(bytes, 4), 472);
        EXPECT_EQ(longAt(bytes, 8 + 464), flags);
        EXPECT_EQ(bytes.size() > 480, flags != 0);
        SaveReader r(bytes, save->version());
        SAVE_Unit back;
        ASSERT_TRUE(back.io(r));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(back, u);
    }
}

TEST_F(Objects, SectionsLongerOrShorterThanTheirFieldsAreWrittenBackAsRead) {
    makeSave(24);
    // PEER as the game writes it: 24 bytes, six of its Longs.
    std::vector<uint8_t> peer =
        sectionBytes("PEER", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0});
    // A palace view with two bytes of a Long it does not finish, a colony with surplus bytes.
    std::vector<uint8_t> palace = sectionBytes("PALV", {9, 0, 0, 0, 1, 2});
    std::vector<uint8_t> colony =
        sectionBytes("CLNY", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFE});
    for (const auto& bytes : {peer, palace, colony}) {
        SaveReader r(bytes, save->version());
        SaveWriter w(save->version());
        if (bytes[0] == 'P' && bytes[1] == 'E') {
            SAVE_PEER p;
            ASSERT_TRUE(r.section(p));
            EXPECT_EQ(p.Unknown1[5], 6);
            EXPECT_EQ(p.Extra.TruncatedAt, 24);
            w.section(p);
        } else if (bytes[0] == 'P') {
            SAVE_PalaceView v;
            ASSERT_TRUE(r.section(v));
            EXPECT_EQ(v.Unknown1, 9);
            EXPECT_EQ(v.Unknown2[0], 0);
            w.section(v);
        } else {
            SAVE_Colony c;
            ASSERT_TRUE(r.section(c));
            EXPECT_EQ(c.ControllingLeadID, 4);
            EXPECT_EQ(c.Extra.Surplus, (std::vector<uint8_t>{0xFF, 0xFE}));
            w.section(c);
        }
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(w.take(), bytes);
    }
}

TEST_F(Objects, HistographCarriesVictoryPointsOnlyByTheRulesMask) {
    makeSave(24);
    SAVE_Histograph h;
    h.Turns.push_back({0, -4000, {0, 1, 2}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {7, 8, 9}});
    for (int32_t mask : {0, 0x2000, 0x4000, 0x0FFF}) {
        SCOPED_TRACE(mask);
        const bool points = (mask & 0x6000) != 0;
        SaveWriter w(save->version());
        h.io(w, mask);
        const std::vector<uint8_t> bytes = w.take();
        EXPECT_EQ(bytes.size(), size_t(12 + 12 + 3 * 4 * (points ? 5 : 4)));
        SaveReader r(bytes, save->version());
        SAVE_Histograph back;
        ASSERT_TRUE(back.io(r, mask));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(back.Turns[0].VictoryPoints, points ? h.Turns[0].VictoryPoints : std::vector<int32_t>{});
        EXPECT_EQ(back.Turns[0].Culture, h.Turns[0].Culture);
    }
}

TEST_F(Objects, FailingCitizenLeavesTheStreamAtPOPD) {
    makeSave(24);
    SaveRest rest = sample(24);
    std::vector<uint8_t> bytes = writeRest(rest, *save);
    const size_t popd = offsetOfTag(bytes, "POPD");
    const size_t second = offsetOfTag(bytes, "CTZN", offsetOfTag(bytes, "CTZN") + 4);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 3] = 'X';  // "CTZX"

    {
        SaveReader r(std::span<const uint8_t>(bytes).subspan(popd), save->version());
        SAVE_City_Citizens citizens;
        EXPECT_FALSE(citizens.io(r));
        EXPECT_EQ(r.offset(), 0u);
    }
    // The units' group is read whole or not at all: the report names the citizen, the reader goes
    // back to where the group began.
    SaveRest back;
    int64_t end = -1;
    diag.errorChoices = {ErrorChoice::Abort};
    EXPECT_FALSE(readRest(back, bytes, *save, &end));
    EXPECT_EQ(end, 0);
    EXPECT_NE(back.lastError.find("\"UNIT\" at offset 0 does not read: no \"CTZN\" section at offset " +
                                  std::to_string(second) + " (there: \"CTZX\")"),
              std::string::npos)
        << back.lastError;
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 1);
    EXPECT_EQ(diag.entries.back().text, "Error parsing SaveFile");
}

TEST_F(Objects, PlayByEmailEntryBelowFourBytesIsReported) {
    makeSave(24);
    SaveRest rest = sample(24);
    rest.PBEMData.Item(0).Data = {0xAA, 0xBB};
    const std::vector<uint8_t> bytes = writeRest(rest, *save);
    for (ErrorChoice answer : {ErrorChoice::Abort, ErrorChoice::Ignore}) {
        diag.entries.clear();
        diag.errorChoices = {answer, ErrorChoice::Abort};
        SaveRest back;
        const bool ok = readRest(back, bytes, *save);
        ASSERT_GE(diag.count(RecordingDiagnostics::Entry::Error), 1);
        const auto& report = *std::find_if(diag.entries.begin(), diag.entries.end(), [](const auto& e) {
            return e.kind == RecordingDiagnostics::Entry::Error;
        });
        EXPECT_EQ(report.text, "Error Parsing Save");
        if (answer == ErrorChoice::Abort) {
            EXPECT_FALSE(ok);
        } else {
            // Kept as it is: nothing of the file is lost.
            ASSERT_TRUE(ok) << back.lastError;
            EXPECT_EQ(back.PBEMData.Item(0).Data, rest.PBEMData.Item(0).Data);
            EXPECT_EQ(writeRest(back, *save), bytes);
        }
    }
    // A negative size cannot be read on, whatever the answer.
    std::vector<uint8_t> negative = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    diag.errorChoices = {ErrorChoice::Ignore};
    SaveReader r(negative, save->version());
    SAVE_PBEMData data;
    EXPECT_THROW(data.io(r, diag), FormatError);
}

TEST_F(Objects, TagsInAnyOrderAreWrittenInTheGamesOrder) {
    makeSave(24);
    const SaveRest rest = sample(24);
    const std::vector<uint8_t> ordered = writeRest(rest, *save);
    // PEER and the places after it moved before the histograph.
    const size_t hist = offsetOfTag(ordered, "HIST");
    const size_t peer = offsetOfTag(ordered, "PEER");
    std::vector<uint8_t> shuffled(ordered.begin(), ordered.begin() + int64_t(hist));
    shuffled.insert(shuffled.end(), ordered.begin() + int64_t(peer), ordered.end());
    shuffled.insert(shuffled.end(), ordered.begin() + int64_t(hist), ordered.begin() + int64_t(peer));
    ASSERT_NE(shuffled, ordered);
    SaveRest back;
    ASSERT_TRUE(readRest(back, shuffled, *save)) << back.lastError;
    EXPECT_EQ(writeRest(back, *save), ordered);
    EXPECT_TRUE(diag.logged("SAVELOAD: Loading Multiplayer Info"));
    EXPECT_TRUE(diag.logged("SAVELOAD: Loading replay"));
}

TEST_F(Objects, UnknownOrUnexpectedSectionIsReportedUntilAborted) {
    struct Case {
        int32_t major;
        std::vector<uint8_t> inserted;
        const char* message;
    };
    // An unknown tag; an airbase where the game block counts none, which would otherwise be read as
    // nothing again and again; palace views a second time and PEER in a base-game save, either of
    // which would be read and then not written back.
    const Case cases[] = {
        {24, sectionBytes("XXXX", {1, 2}), "unknown section \"XXXX\""},
        {24, sectionBytes("AIBS", std::vector<uint8_t>(20, 0)), "the save counts none"},
        {24, sectionBytes("PALV", std::vector<uint8_t>(148, 0)), "section \"PALV\" comes a second time"},
        {17, sectionBytes("PEER", std::vector<uint8_t>(24, 0)),
         "section \"PEER\" is not expected in a save of version 17.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        makeSave(c.major);
        const std::vector<uint8_t> good = writeRest(sample(c.major), *save);
        const size_t hist = offsetOfTag(good, "HIST");
        save->Game().AirbaseCount = 0;
        std::vector<uint8_t> bytes(good.begin(), good.begin() + int64_t(hist));
        append(bytes, c.inserted);
        bytes.insert(bytes.end(), good.begin() + int64_t(hist), good.end());
        diag.entries.clear();
        diag.errorChoices = {ErrorChoice::Ignore, ErrorChoice::Retry, ErrorChoice::Abort};
        SaveRest back;
        int64_t end = 0;
        EXPECT_FALSE(readRest(back, bytes, *save, &end));
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 3);
        EXPECT_EQ(end, int64_t(hist));
        EXPECT_NE(back.lastError.find(std::string(c.message) + " at offset " + std::to_string(hist)),
                  std::string::npos)
            << back.lastError;
    }
}

TEST_F(Objects, DamagedCountsAndLengthsFailWithoutReadingFurther) {
    makeSave(24);
    const SaveRest rest = sample(24);
    const std::vector<uint8_t> good = writeRest(rest, *save);
    auto patched = [&](size_t at, int32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        return b;
    };
    const size_t popd = offsetOfTag(good, "POPD");
    const size_t binf = offsetOfTag(good, "BINF");
    const size_t rpls = offsetOfTag(good, "RPLS");
    const size_t rplt = offsetOfTag(good, "RPLT");
    const size_t hist = offsetOfTag(good, "HIST");
    const std::vector<std::vector<uint8_t>> damaged = {
        patched(4, 0x7FFFFFF0),                              // unit length past the end
        patched(4, -8),                                      // negative unit length
        patched(popd + 12, 50000000),                        // citizens
        patched(binf + 8, -1),                               // building history
        patched(rpls + 4, 0x40000000),                       // replay turns
        patched(rplt + 13, 1 << 28),                         // events of a turn
        patched(hist + 4, 1 << 30),                          // histograph turns
        patched(hist + 20, 1 << 29),                         // NumAlive of the first turn
        std::vector<uint8_t>(good.begin(), good.end() - 3),  // the last section cut short
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        SaveRest back;
        EXPECT_THROW(readRest(back, damaged[i], *save), FormatError);
    }
    // The player count of the save rather than the file is what the units take their number from.
    save->Game().UnitCount = 1 << 30;
    SaveRest back;
    EXPECT_THROW(readRest(back, good, *save), FormatError);
}

TEST_F(Objects, WritingListsThatDisagreeWithTheGameBlockIsRefused) {
    makeSave(24);
    SaveRest rest = sample(24);
    rest.Units.pop_back();
    EXPECT_THROW(writeRest(rest, *save), std::logic_error);
    rest.UpdateCounters(save->Game());
    EXPECT_NO_THROW(writeRest(rest, *save));
    // Without PEER a Play the World or later save is reported and written without it.
    rest.PEER.reset();
    const std::vector<uint8_t> bytes = writeRest(rest, *save);
    EXPECT_EQ(offsetOfTag(bytes, "PEER"), std::string::npos);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 1);
}

TEST_F(Objects, AddAndDeleteFollowTheGameBlock) {
    makeSave(20);
    SaveRest rest = sample(20);
    SAVE_Unit& added = rest.AddUnit(save->Game());
    EXPECT_EQ(added.ID, 2);
    EXPECT_EQ(save->Game().UnitCount, 3);
    const std::vector<uint8_t> bytes = writeRest(rest, *save);
    SaveRest back;
    ASSERT_TRUE(readRest(back, bytes, *save));
    EXPECT_EQ(back.Units.size(), 3u);
    EXPECT_EQ(back.Units[2].PTWData, added.PTWData);
    EXPECT_TRUE(rest.DeleteUnit(save->Game(), -1));
    EXPECT_EQ(rest.Units.back().ID, 1);
    EXPECT_EQ(save->Game().UnitCount, 2);
    EXPECT_TRUE(rest.DeleteCity(save->Game(), 0));
    EXPECT_EQ(save->Game().CityCount, 0);
}

TEST_F(Objects, CitiesAndPlacesAsTheMapAndScenarioSeeThem) {
    makeSave(24);
    SaveRest rest = sample(24);
    for (int32_t id : {1, 2, 3}) {
        SAVE_City c = rest.Cities[0];
        c.Part1.ID = id;
        rest.Cities.push_back(c);
    }
    rest.UpdateCounters(save->Game());
    for (int32_t id = 0; id < 4; ++id) {
        ASSERT_NE(rest.findCity(id), nullptr);
        EXPECT_EQ(rest.findCity(id)->ID(), id);
    }
    EXPECT_EQ(rest.findCity(9), nullptr);

    const SAVE_City& city = rest.Cities[0];
    EXPECT_TRUE(city.BuildingBuilt.Bit(9));
    EXPECT_EQ(city.BuildingBuilt.Bits[1], 0x02);
    const BIC_CityStructure bic = city.getBICCity(true, 20, {6, 12});
    EXPECT_EQ(bic.Name.StringValue(), "Tenochtitlan");
    EXPECT_EQ(bic.Culture, 150);  // its owner's culture
    EXPECT_EQ(bic.Size, 2);
    EXPECT_EQ(bic.Building, (std::vector<int32_t>{0, 9}));
    EXPECT_EQ(bic.BorderLevel, borderLevelFor(150));
    EXPECT_EQ(bic.IsCapital, 1);

    SaveObjects o;
    rest.fillObjects(o);
    ASSERT_TRUE(o.units && o.cities && o.colonies && o.airbases && o.outposts);
    EXPECT_EQ(o.units->at(1).OwnerID, 2);
    EXPECT_EQ(o.cities->size(), 4u);
    EXPECT_EQ(o.cities->at(0).OwnerCulture, 150);
    EXPECT_TRUE(o.cities->at(0).hasBuilding(9));
    EXPECT_EQ(o.cities->at(0).BuildType, kBuildUnit);
    EXPECT_EQ(o.cities->at(0).BuildID, 7);
    EXPECT_EQ(o.colonies->at(0).ControllingLeadID, 2);
    EXPECT_EQ(rest.Colonies[0].getBICColony().ImpType, 0);
    EXPECT_EQ(rest.Airbases[0].getBICColony().ImpType, 1);
    EXPECT_EQ(rest.RadarTowers[0].getBICColony().ImpType, 2);
    EXPECT_EQ(rest.Outposts[0].getBICColony().ImpType, 3);
}

TEST_F(Objects, UnitSightDependsOnTheTerrainItStandsOn) {
    struct Case {
        int32_t major;
        uint8_t part1Terrain, part2Terrain;
        int marked;
        bool seaBeyond = false;  // (14, 10), two tiles east, is sea
    };
    const Case cases[] = {
        {20, 0x22, 0x00, 9},          // grassland: the tile and the eight around it
        {20, 0x62, 0x00, 25},         // mountains: one ring farther
        {20, 0x52, 0x00, 9},          // hills: no farther, as the real saves show
        {24, 0x62, 0x22, 9},          // Conquests goes by its own terrain
        {24, 0x22, 0xA2, 25},         // a volcano
        {20, 0xA2, 0x00, 9},          // 10 is sea before Conquests
        {20, 0x22, 0x00, 10, true},   // sea two tiles off is seen
        {24, 0x22, 0x22, 10, true},   // Conquests' sea is 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part1Terrain);
        makeSave(c.major);
        SAVE_Map& map = save->Map();
        map.World.Width = 20;
        map.World.Height = 20;
        map.Tiles.assign(size_t(map.TileCount()), {});
        SAVE_Unit u;
        u.X = 10;
        u.Y = 10;
        u.OwnerID = 3;
        map.getTileAt(10, 10)->Part1.Terrain = c.part1Terrain;
        map.getTileAt(10, 10)->Part2.Terrain = c.part2Terrain;
        if (c.seaBeyond) {
            SAVE_Map_Tile& sea = *map.getTileAt(14, 10);
            if (c.major >= 24)
                sea.Part2.Terrain = 0xCC;
            else
                sea.Part1.Terrain = 0xAA;
        }
        u.SetFOW(map, save->version());
        int marked = 0;
        for (const SAVE_Map_Tile& t : map.Tiles) {
            EXPECT_EQ(t.Part4.KnownByMask, t.Part4.SeenByUnitsMask);
            marked += t.Part4.SeenByUnitsMask == 8;
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(map.getTileAt(12, 10)->Part4.SeenByUnitsMask, 8);
        EXPECT_EQ(map.getTileAt(14, 10)->Part4.SeenByUnitsMask, c.marked == 25 || c.seaBeyond ? 8 : 0);
    }
}

// The sections after the players of the real saves, read and written back byte for byte.
struct RealRest {
    const char* name;
    const char* plainPath;
    size_t units, cities, colonies, histTurns, replayTurns;
    int32_t reloads;
};

const RealRest kRealRests[] = {
    {"UncTest", "saves/unc-test.sav", 89, 41, 1, 259, 263, 161},
    {"COTM162", "expanded/COTM162.SAV", 724, 118, 0, 239, 436, 231},
};

class RealSaveRest : public ::testing::TestWithParam<RealRest> {};

TEST_P(RealSaveRest, ReadsAndWritesBackByteForByte) {
    VORN_REQUIRE_TESTDATA(testdata);
    const RealRest& c = GetParam();
    SilentDiagnostics quiet;
    FixedInstallPaths paths(testdata / "rules");
    ScenarioFiles files(quiet, &paths);
    CachedDefaultRules rules(files, &paths);
    SaveFile save(quiet, &rules);
    const std::vector<uint8_t> file = test::readFileBytes(testdata / c.plainPath);
    StreamBuffer in;
    in.setBuffer(file);
    ASSERT_TRUE(save.deserialize(in)) << save.lastError;
    // The sections from the units on, cut from the file: they follow the 32 players (the map comes
    // before them in these saves) and run to its end.
    ASSERT_TRUE(save.Tail().playersModelled());
    const size_t map = offsetOfTag(file, "WRLD");
    ASSERT_NE(map, std::string::npos);
    size_t playersEnd = offsetOfTag(file, "LEAD", map);  // the save's own rules may have players too
    ASSERT_NE(playersEnd, std::string::npos);
    for (int32_t slot = 0; slot < SAVE_Player::kSlots; ++slot)
        playersEnd += written(*save.Player(slot), save.version()).size();
    ASSERT_LT(playersEnd, file.size());
    const std::vector<uint8_t> bytes(file.begin() + int64_t(playersEnd), file.end());
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "UNIT");
    // What the save read in place is what a read of the cut bytes gives.
    EXPECT_EQ(writeRest(save.Rest(), save), bytes);

    SaveRest rest;
    int64_t end = 0;
    ASSERT_TRUE(readRest(rest, bytes, save, &end)) << rest.lastError;
    EXPECT_EQ(end, int64_t(bytes.size()));
    EXPECT_EQ(rest.Units.size(), c.units);
    EXPECT_EQ(rest.Cities.size(), c.cities);
    EXPECT_EQ(rest.Colonies.size(), c.colonies);
    EXPECT_EQ(rest.PalaceViews.size(), 32u);
    EXPECT_EQ(size_t(rest.Histograph.TurnCount()), c.histTurns);
    EXPECT_EQ(size_t(rest.Replay.TurnCount()), c.replayTurns);
    EXPECT_EQ(rest.Replay.ReloadCount(), c.reloads);
    ASSERT_TRUE(rest.PEER);
    EXPECT_EQ(rest.PEER->Extra.TruncatedAt, 24);
    for (const SAVE_Unit& u : rest.Units) {
        EXPECT_EQ(u.UnknownC3C.size(), 60u);
        EXPECT_TRUE(u.hasIDLS(save.version()));
    }
    for (const SAVE_City& city : rest.Cities) {
        EXPECT_EQ(city.BuildingInformation.Count(), save.effectiveCount(SectionId::BLDG));
        EXPECT_EQ(city.Part1.Owner < 32, true);
        EXPECT_GT(city.Citizens.Count(), 0);
    }
    EXPECT_EQ(writeRest(rest, save), bytes);
}

INSTANTIATE_TEST_SUITE_P(Testdata, RealSaveRest, ::testing::ValuesIn(kRealRests),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn

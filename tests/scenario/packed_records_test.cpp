// Tiles and continents are read straight from their bytes unless a field trace is on; both ways must
// give the same records, surplus, messages and stream position, whatever the record's length. Any
// record, packed or not, is written back at the length it was read with.
#include <gtest/gtest.h>

#include "core/binary_file.h"
#include "scenario/bic2.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

using test::bytesOf;
using test::makeScenario;
using test::recordBytes;

class NoTrace : public FieldTrace {
public:
    void field(const StreamBuffer&, const char*) override { ++fields; }
    int fields = 0;
};

BIC_TileStructure countingTile() {
    BIC_TileStructure t;
    int k = 1;
    auto next = [&](auto& field) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(0x1001 * k++);
    };
    next(t.RiverCrossings), next(t.Border), next(t.Resource), next(t.image), next(t.File);
    next(t.TILEUnknown1), next(t.Overlays), next(t.Terrain), next(t.Bonuses), next(t.RiverData);
    next(t.BarbarianTribeID), next(t.CityID), next(t.CLNYID), next(t.CONTID), next(t.TILEUnknown4);
    next(t.VictoryPoint), next(t.Ruin), next(t.C3COverlays), next(t.TILEUnknown5), next(t.ConquestsTerrain);
    next(t.TILEUnknown6), next(t.FOW), next(t.C3CBonuses), next(t.TILEUnknown8);
    return t;
}

struct ReadBack {
    std::vector<uint8_t> rewritten;  // the record as written back, surplus included
    std::vector<RecordingDiagnostics::Entry> messages;
    int64_t position = 0;
    int64_t limitLeft = 0;
    int traced = 0;
};

// Reads one record from `bytes` inside a section limit that ends 2 bytes past it.
template <class R>
ReadBack readOnce(const std::vector<uint8_t>& bytes, ScenarioVersion v, bool traced) {
    StreamBuffer s;
    s.setBuffer(bytes);
    s.Mark();
    s.setMaxLength(int64_t(bytes.size()) - 2);
    NoTrace trace;
    if (traced) s.fieldTrace = &trace;
    RecordingDiagnostics diag;
    R back;
    readRecord(back, s, v, diag);
    ReadBack r;
    r.rewritten = recordBytes(back, v);
    r.messages = diag.entries;
    r.position = s.Tell();
    r.limitLeft = s.MaxLength();
    r.traced = trace.fields;
    return r;
}

// Every length from empty to past the fields: a short record leaves its missing fields 0, a long one
// keeps the rest as surplus and reports it, and either is written back as it was read.
template <class R>
void checkEveryLength(const R& full, ScenarioVersion v) {
    std::vector<uint8_t> body = recordBytes(full, v);
    body.erase(body.begin(), body.begin() + 4);
    for (uint8_t extra : {0xAA, 0xBB, 0xCC}) body.push_back(extra);
    for (size_t length = 0; length <= body.size(); ++length) {
        SCOPED_TRACE("version " + v.text() + ", length " + std::to_string(length));
        std::vector<uint8_t> bytes = {uint8_t(length), uint8_t(length >> 8), 0, 0};
        bytes.insert(bytes.end(), body.begin(), body.begin() + std::ptrdiff_t(length));
        bytes.insert(bytes.end(), {0xEE, 0xEE});  // the next record's bytes: never taken
        const ReadBack fast = readOnce<R>(bytes, v, false);
        const ReadBack slow = readOnce<R>(bytes, v, true);
        EXPECT_GT(slow.traced, 0);
        EXPECT_EQ(fast.rewritten, std::vector<uint8_t>(bytes.begin(), bytes.end() - 2));
        EXPECT_EQ(fast.rewritten, slow.rewritten);
        EXPECT_EQ(fast.position, int64_t(length) + 4);
        EXPECT_EQ(fast.position, slow.position);
        EXPECT_EQ(fast.limitLeft, slow.limitLeft);
        ASSERT_EQ(fast.messages.size(), slow.messages.size());
        for (size_t i = 0; i < fast.messages.size(); ++i) {
            EXPECT_EQ(fast.messages[i].kind, slow.messages[i].kind);
            EXPECT_EQ(fast.messages[i].text, slow.messages[i].text);
            EXPECT_EQ(fast.messages[i].args, slow.messages[i].args);
        }
    }
}

TEST(PackedRecords, TilesAndContinentsReadTheSameWithAndWithoutATraceAtEveryLength) {
    BIC_ContinentStructure cont;
    cont.Class = 1;
    cont.Size = -77;
    for (ScenarioVersion v : {ScenarioVersion{2, 10}, kV3_07, kV11_10, kV12_08}) {
        checkEveryLength(countingTile(), v);
        checkEveryLength(cont, v);
    }
}

TEST(PackedRecords, OtherRecordsAreWrittenBackAtTheLengthTheyHadToo) {
    // Strings, Longs, Ints, bytes and a Single, cut anywhere: inside a string, inside a number.
    BIC_BuildingStructure b;
    b.Name.setStringValue("Temple");
    b.Cost = 0x01020304;
    b.ProduceFrequency = 9;
    BIC_PrototypeStructure p;
    p.Name.setStringValue("Worker");
    p.PTWActionsMix = 0x0506;
    p.FreeTerrain[13] = 7;
    p.workerStrength = 1.5f;
    p.AirDefense = -3;
    checkEveryLength(b, kV12_08);
    checkEveryLength(p, kV12_08);
    checkEveryLength(p, kV11_19);
}

TEST(PackedRecords, ARecordCutShortIsWrittenWholeOnceAFieldPastTheCutHasAValue) {
    BIC_TileStructure t = countingTile();
    std::vector<uint8_t> bytes = recordBytes(t, kV12_08);
    bytes.resize(4 + 30);  // inside C3COverlays
    bytes[0] = 30;
    StreamBuffer s;
    s.setBuffer(bytes);
    SilentDiagnostics quiet;
    BIC_TileStructure back;
    readRecord(back, s, kV12_08, quiet);
    EXPECT_EQ(back.Ruin, t.Ruin);
    EXPECT_EQ(back.C3COverlays, 0);
    EXPECT_EQ(recordBytes(back, kV12_08), bytes);
    back.FOW = 3;
    const std::vector<uint8_t> whole = recordBytes(back, kV12_08);
    EXPECT_EQ(test::longAt(whole, 0), 45);
    EXPECT_EQ(std::vector<uint8_t>(whole.begin() + 4, whole.begin() + 30),
              std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 30))
        << "the fields before the cut stay as read";
}

TEST(PackedRecords, AMapReadFromAFileAcrossReadAheadWindowsMatchesTheMapReadFromMemory) {
    // 160 x 160 squares: 12800 tiles of 49 bytes, so tiles straddle the file's read-ahead windows.
    auto sc = makeScenario(12, 8);
    sc->WCHRS().Add(BIC_WorldCharacteristicsStructure{});
    BIC_WorldMapStructure wmap;
    wmap.Width = 160;
    wmap.Height = 160;
    sc->WMAPS().Add(wmap);
    sc->TILES().Parent = sc.get();
    sc->TILES().setup();
    int32_t k = 0;
    for (BIC_TileStructure& t : sc->TILES().items()) {
        t = countingTile();
        t.CONTID = int16_t(k % 3);
        t.C3CBonuses = k++;
    }
    for (int32_t i = 0; i < 3; ++i) {
        BIC_ContinentStructure c;
        c.Class = i % 2;
        c.Size = 100 + i;
        sc->conts().Add(c);
    }
    const std::vector<uint8_t> bytes = bytesOf(*sc);
    ASSERT_GT(bytes.size(), 5u * 64 * 1024);

    test::TempDir dir;
    test::writeFileBytes(dir / "map.biq", bytes);
    BinaryFile file(dir / "map.biq", BinaryFile::Mode::Read);
    StreamBuffer s;
    s.attachFile(&file);
    SilentDiagnostics quiet;
    BIC2 back;
    ASSERT_TRUE(back.deserialize(s, quiet)) << back.lastError;
    ASSERT_EQ(back.TILES().Count(), 12800);
    EXPECT_EQ(back.TILES().Item(12799).C3CBonuses, 12799);
    EXPECT_EQ(back.conts().Item(2).Size, 102);
    EXPECT_TRUE(bytesOf(back) == bytes);
}

TEST(PackedRecords, ATileLongerThanItsSectionIsRefusedOnBothWays) {
    std::vector<uint8_t> bytes = recordBytes(countingTile(), kV12_08);
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced" : "straight");
        StreamBuffer s;
        s.setBuffer(bytes);
        s.Mark();
        s.setMaxLength(int64_t(bytes.size()) - 1);
        NoTrace trace;
        if (traced) s.fieldTrace = &trace;
        SilentDiagnostics quiet;
        BIC_TileStructure back;
        EXPECT_THROW(readRecord(back, s, kV12_08, quiet), FormatError);
    }
}

}  // namespace
}  // namespace vorn

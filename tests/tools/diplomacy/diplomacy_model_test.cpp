// Diplomacy data files read and written byte for byte, damaged ones refused without touching what was
// open, and the edit rules of deals and relations with their undo.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/popup_numbers.h"
#include "core/diagnostics.h"
#include "edit/command.h"
#include "scenario/scenario_files.h"
#include "tests/support/testdata.h"
#include "ops/diplomacy/cdd_file.h"
#include "ops/diplomacy/diplomacy_document.h"

namespace vorn::diplomacy {
namespace {

namespace fs = std::filesystem;

// Builds files by hand, field by field.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& text(const char* s) {
        // The terminating zero is not written, so each tag takes exactly four bytes and the magic
        // takes eight.
        b.insert(b.end(), s, s + std::strlen(s));
        return *this;
    }
    Bytes& i32(int32_t v) {
        // Little-endian: byte i holds bits 8i to 8i+7 of the value taken as unsigned. So -1 gives
        // FF FF FF FF and 120 gives 78 00 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // A header is the eight-byte magic followed by the version as a 32-bit integer, twelve bytes
    // in all.
    Bytes& header(int32_t version) { return text("VORNDPLO").i32(version); }
    Bytes& party(int32_t type, int32_t number) { return i32(type).i32(number); }
};

// Type 2 parties are races, named by index from the scenario's race list. Type 3 is a player. The
// scenario test and the window tests both show this.
const Party kRome{2, 0}, kGreece{2, 1}, kPlayer1{3, 0};

// A deal of two items and one relation, in version 2.
Bytes sample() {
    Bytes f;
    // The version 2 header, then the DEAL section with a count of two deals.
    f.header(2).text("DEAL").i32(2);
    // First deal: Rome and Greece with two items of three int32 values each. The heading {-1, 1,
    // 120} comes first, and its 1 counts the single item {7, 0, 5} after it.
    f.party(2, 0).party(2, 1).i32(2).i32(-1).i32(1).i32(120).i32(7).i32(0).i32(5);
    // Second deal: player 1 and Greece with an item count of 0, which reads back as an empty item
    // list.
    f.party(3, 0).party(2, 1).i32(0);
    // RELA section with one record. The length prefix 25 is 8 + 8 + 1 + 4 + 4: two parties, the
    // contact byte, refuse contact and war weariness.
    f.text("RELA").i32(1).i32(25).party(2, 0).party(2, 1).u8(1).i32(-1).i32(40);
    return f;
}

DiplomacyData read(const Bytes& f, RecordingDiagnostics& diag) {
    DiplomacyData d;
    CddError e;
    // EXPECT is used because ASSERT can only return from a void function. On failure the reader's
    // detail is shown and the test goes on with whatever d holds.
    EXPECT_TRUE(readCdd(f.b, d, e, diag)) << e.detail;
    return d;
}

TEST(CddFile, ReadsWhatItWritesAndWritesTheSameBytes) {
    RecordingDiagnostics diag;
    const DiplomacyData d = read(sample(), diag);
    ASSERT_EQ(d.deals.size(), 2u);
    EXPECT_EQ(d.deals[0].items, (std::vector<DealItem>{{-1, 1, 120}, {7, 0, 5}}));
    EXPECT_TRUE(d.deals[1].items.empty());
    ASSERT_EQ(d.relations.size(), 1u);
    EXPECT_EQ(d.relations[0], (Relation{kRome, kGreece, 1, -1, 40}));

    // Writing the parsed data must give back the input byte for byte, so section order, record
    // lengths and the heading all survive.
    EXPECT_EQ(writeCdd(d), sample().b);
    RecordingDiagnostics again;
    // Bytes is an aggregate, so Bytes{...} wraps the written vector for another read.
    EXPECT_EQ(read(Bytes{writeCdd(d)}, again), d);
}

TEST(CddFile, DealWithoutItemsIsTwentyBytes) {
    DiplomacyData d;
    d.deals.push_back(Deal{kRome, kPlayer1, {}});
    const std::vector<uint8_t> one = writeCdd(d);
    d.deals.clear();
    // An empty deal is two 8-byte parties plus a 4-byte item count, which is 20 bytes. Subtracting
    // the empty file's size removes the header and section overhead.
    EXPECT_EQ(one.size() - writeCdd(d).size(), 20u);
}

TEST(CddFile, SectionsInAnyOrder) {
    Bytes f;
    // RELA comes before DEAL here, and the reader must accept this order.
    f.header(2).text("RELA").i32(1).i32(25).party(3, 0).party(3, 2).u8(0).i32(7).i32(3);
    f.text("DEAL").i32(1).party(3, 0).party(3, 2).i32(1).i32(0).i32(0).i32(0);
    RecordingDiagnostics diag;
    const DiplomacyData d = read(f, diag);
    EXPECT_EQ(d.relations.size(), 1u);
    EXPECT_EQ(d.deals.size(), 1u);
    // Refuse contact is the field right after the contact byte 0 in the relation record.
    EXPECT_EQ(d.relations[0].refuseContact, 7);
}

TEST(CddFile, LongRelationRecordIsReadWithAWarning) {
    Bytes f;
    f.header(2).text("DEAL").i32(0).text("RELA").i32(2);
    // Length 31 is six bytes more than the 25 the known fields need. The extra int32 and two bytes
    // are skipped, and the known fields are still read.
    f.i32(31).party(2, 0).party(2, 1).u8(1).i32(-1).i32(9).i32(0x11111111).u8(0x22).u8(0x33);
    // Length 21 ends after refuse contact, so the missing war weariness reads as 0.
    f.i32(21).party(2, 1).party(2, 0).u8(1).i32(4);  // no war weariness stored
    RecordingDiagnostics diag;
    const DiplomacyData d = read(f, diag);
    ASSERT_EQ(d.relations.size(), 2u);
    EXPECT_EQ(d.relations[0].warWeariness, 9);
    EXPECT_EQ(d.relations[1], (Relation{kGreece, kRome, 1, 4, 0}));
    bool warned = false;
    // The warning only has to mention the section tag somewhere in the log.
    for (const std::string& line : diag.logLines()) warned |= line.find("RELA") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(CddFile, DamagedFilesAreRefusedWithTheirMessage) {
    // Each case pairs a damaged file with the popup it must raise. Only the short header and the
    // wrong magic give kNotDiplomacyFile. Counts and lengths are checked against the bytes left:
    // 1000000000 deals or 0x7fffffff items cannot fit, a record length of 20 is under the 21 a
    // relation needs, and 4000 runs past the end.
    const struct {
        const char* what;
        Bytes file;
        int popup;
    } cases[] = {
        {"short header", Bytes{}.header(2).text("DEA"), popup::kNotDiplomacyFile},
        {"wrong magic", Bytes{}.text("VORNDPLX").i32(2).text("DEAL").i32(0), popup::kNotDiplomacyFile},
        {"version 0", Bytes{}.header(0).text("DEAL").i32(0), popup::kDiplomacyVersion},
        {"version 3", Bytes{}.header(3).text("DEAL").i32(0), popup::kDiplomacyVersion},
        {"RELA in version 1", Bytes{}.header(1).text("RELA").i32(0), popup::kDiplomacyVersion},
        {"deal count past the end", Bytes{}.header(2).text("DEAL").i32(1000000000), popup::kDiplomacyVersion},
        {"negative deal count", Bytes{}.header(2).text("DEAL").i32(-1), popup::kDiplomacyVersion},
        {"item count past the end",
         Bytes{}.header(2).text("DEAL").i32(1).party(2, 0).party(2, 1).i32(0x7fffffff),
         popup::kDiplomacyVersion},
        {"relation count past the end", Bytes{}.header(2).text("RELA").i32(3).i32(25),
         popup::kDiplomacyVersion},
        {"relation record too short",
         Bytes{}.header(2).text("RELA").i32(1).i32(20).party(2, 0).party(2, 1).u8(0).i32(0),
         popup::kDiplomacyVersion},
        {"relation record past the end",
         Bytes{}.header(2).text("RELA").i32(1).i32(4000).party(2, 0).party(2, 1).u8(0).i32(0),
         popup::kDiplomacyVersion},
        {"cut inside a deal", Bytes{}.header(2).text("DEAL").i32(1).party(2, 0).party(2, 1),
         popup::kDiplomacyVersion},
        {"unknown tag", Bytes{}.header(2).text("DEAL").i32(0).text("XTRA").i32(0), popup::kDiplomacyVersion},
        {"deal of a party with itself", Bytes{}.header(2).text("DEAL").i32(1).party(2, 4).party(2, 4).i32(0),
         popup::kDiplomacyVersion},
    };
    for (const auto& c : cases) {
        DiplomacyData d;
        // d starts with one deal, so a refused read that cleared or partly filled it would differ
        // from before.
        d.deals.push_back(Deal{kRome, kGreece, {}});
        const DiplomacyData before = d;
        CddError e;
        RecordingDiagnostics diag;
        EXPECT_FALSE(readCdd(c.file.b, d, e, diag)) << c.what;
        EXPECT_EQ(e.popup, c.popup) << c.what;
        EXPECT_FALSE(e.detail.empty()) << c.what;
        EXPECT_EQ(d, before) << c.what;
    }
}

void writeFile(const fs::path& p, const Bytes& f) {
    test::writeFileBytes(p, f.b);
}

TEST(DiplomacyDocument, VersionOneIsRaisedAndWrittenWithAnEmptyRela) {
    test::TempDir tmp;
    Bytes v1;
    // A version 1 file has no RELA section and ends after DEAL.
    v1.header(1).text("DEAL").i32(1).party(2, 0).party(3, 1).i32(0);
    writeFile(tmp / "old.cdd", v1);
    RecordingDiagnostics diag;
    std::string error;
    auto doc = DiplomacyDocument::open(tmp / "old.cdd", diag, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->data().version, 2);
    EXPECT_TRUE(doc->data().relations.empty());
    // Raising the version counts as an unsaved change, so the document is dirty as soon as it is
    // opened.
    EXPECT_TRUE(doc->isDirty());

    ASSERT_TRUE(doc->save()) << doc->lastError();
    EXPECT_FALSE(doc->isDirty());
    Bytes v2;
    // The save writes version 2 and appends an empty RELA section: the tag and a zero count.
    v2.header(2).text("DEAL").i32(1).party(2, 0).party(3, 1).i32(0).text("RELA").i32(0);
    EXPECT_EQ(test::readFileBytes(tmp / "old.cdd"), v2.b);
    // The file as it was is kept beside it.
    EXPECT_EQ(test::readFileBytes(tmp / "old.cdd.BAK"), v1.b);
}

TEST(DiplomacyDocument, RefusedFileShowsItsMessageAndGivesNothing) {
    test::TempDir tmp;
    writeFile(tmp / "bad.cdd", Bytes{}.header(3).text("DEAL").i32(0));
    RecordingDiagnostics diag;
    std::string error;
    EXPECT_FALSE(DiplomacyDocument::open(tmp / "bad.cdd", diag, error));
    EXPECT_NE(diag.findPopup(popup::kDiplomacyVersion), nullptr);
    // The error text names the bad version, and the refused file on disk is left unchanged.
    EXPECT_NE(error.find("version 3"), std::string::npos) << error;
    EXPECT_EQ(test::readFileBytes(tmp / "bad.cdd"), Bytes{}.header(3).text("DEAL").i32(0).b);
}

TEST(DiplomacyDocument, DealsAreSharedByBothOrdersOfTheirParties) {
    DiplomacyDocument doc;
    const int deal = doc.addDeal(kRome, kGreece);
    // A new deal starts with one default item.
    EXPECT_EQ(doc.data().deals[size_t(deal)].items, std::vector<DealItem>{DealItem{}});
    // The reversed pair finds the existing deal and returns its index, with no second deal and no
    // second undo entry.
    EXPECT_EQ(doc.addDeal(kGreece, kRome), deal);
    EXPECT_EQ(doc.data().deals.size(), 1u);
    EXPECT_EQ(doc.undoStack().count(), 1u);
    EXPECT_THROW(doc.addDeal(kPlayer1, kPlayer1), edit::EditRefused);

    // Overwriting item 0 with kind 7 leaves the deal without a heading. setDealEnd then puts {-1,
    // 2, 60} in front, counting the two items after it.
    doc.setDealItem(deal, 0, DealItem{7, 0, 3});
    EXPECT_EQ(doc.addDealItem(deal), 1);
    doc.setDealEnd(deal, 60);  // no heading item left: one is put in front
    EXPECT_EQ(doc.data().deals[0].items, (std::vector<DealItem>{{-1, 2, 60}, {7, 0, 3}, {-1, 0, 0}}));
    EXPECT_EQ(doc.dealEnd(deal), 60);
    // Index 3 is one past the last of three items, so the edit is refused.
    EXPECT_THROW(doc.setDealItem(deal, 3, DealItem{}), edit::EditRefused);

    doc.removeDeal(deal);
    EXPECT_TRUE(doc.data().deals.empty());
    // Three undos take back removeDeal, setDealEnd and addDealItem, while the overwritten first
    // item stays. The next two undos take back setDealItem and addDeal.
    for (int i = 0; i < 3; ++i) doc.undo();
    EXPECT_EQ(doc.data().deals[0].items, (std::vector<DealItem>{{7, 0, 3}}));
    doc.undo();
    doc.undo();
    EXPECT_TRUE(doc.data().deals.empty());
    // Undoing back to the starting state clears the dirty flag.
    EXPECT_FALSE(doc.isDirty());
}

TEST(DiplomacyDocument, HeadingCountsTheItemsThatFollowIt) {
    DiplomacyDocument doc;
    const int deal = doc.addDeal(kRome, kGreece);
    const auto heading = [&] { return doc.data().deals[size_t(deal)].items.front(); };
    // addDealItem returns the new item's index, and setDealItem then fills that item.
    doc.setDealItem(deal, doc.addDealItem(deal), DealItem{0, 0, 0});
    doc.setDealItem(deal, doc.addDealItem(deal), DealItem{7, 0, 3});
    EXPECT_EQ(heading().data1, 2);

    // A count typed into the heading does not outlive the items it counts.
    doc.setDealItem(deal, 0, DealItem{-1, 9, 40});
    // The typed end turn 40 is kept, but the count goes back to 2, the number of items after the
    // heading.
    EXPECT_EQ(heading(), (DealItem{-1, 2, 40}));
    doc.removeDealItem(deal, 1);
    EXPECT_EQ(heading().data1, 1);
    doc.addDealItem(deal);
    EXPECT_EQ(heading().data1, 2);

    // What is written says the same.
    DiplomacyData back;
    CddError e;
    RecordingDiagnostics diag;
    ASSERT_TRUE(readCdd(doc.bytes(), back, e, diag));
    // The written bytes keep the rule too: the heading count equals the number of items less one.
    EXPECT_EQ(back.deals[0].items.front().data1, int32_t(back.deals[0].items.size()) - 1);
    // Undoing the last addDealItem also takes the count back to 1.
    doc.undo();
    EXPECT_EQ(heading().data1, 1);
}

TEST(DiplomacyDocument, RelationsPerDirectionWithContactInBoth) {
    DiplomacyDocument doc;
    // Setting one value on a missing relation creates only that direction. The other fields take
    // contact 0, refuse contact -1 and war weariness 0.
    doc.setWarWeariness(kRome, kGreece, 12);
    ASSERT_NE(doc.relation(kRome, kGreece), nullptr);
    EXPECT_EQ(*doc.relation(kRome, kGreece), (Relation{kRome, kGreece, 0, -1, 12}));
    EXPECT_EQ(doc.relation(kGreece, kRome), nullptr);

    // Contact is shared by both directions. Setting it from Greece's side creates Greece to Rome
    // and also sets Rome to Greece, which keeps its weariness.
    doc.setContact(kGreece, kRome, true);
    EXPECT_EQ(doc.relation(kRome, kGreece)->contact, 1);
    EXPECT_EQ(doc.relation(kGreece, kRome)->contact, 1);
    EXPECT_EQ(doc.relation(kRome, kGreece)->warWeariness, 12);

    // A relation made later takes the contact its reverse has.
    doc.setContact(kRome, kPlayer1, true);
    // The undo takes the contact away again, so the relation made next starts with contact 0.
    doc.undo();
    doc.setRefuseContact(kRome, kPlayer1, 5);
    EXPECT_EQ(*doc.relation(kRome, kPlayer1), (Relation{kRome, kPlayer1, 0, 5, 0}));
    doc.setRefuseContact(kPlayer1, kRome, -1);
    doc.setContact(kPlayer1, kRome, true);
    doc.setRefuseContact(kRome, kGreece, 3);
    EXPECT_EQ(doc.relation(kRome, kPlayer1)->contact, 1);
    // A party can have no relation with itself.
    EXPECT_THROW(doc.setContact(kRome, kRome, true), edit::EditRefused);

    DiplomacyData back;
    CddError e;
    RecordingDiagnostics diag;
    ASSERT_TRUE(readCdd(doc.bytes(), back, e, diag));
    // Reading back what bytes() writes must give exactly the in-memory data.
    EXPECT_EQ(back, doc.data());
}

TEST(DiplomacyDocument, FailedSaveKeepsTheDocumentUnsaved) {
    test::TempDir tmp;
    DiplomacyDocument doc;
    doc.addDeal(kRome, kGreece);
    // The folder does not exist, so writing fails. The document stays dirty, keeps the error text
    // and gets no path.
    EXPECT_FALSE(doc.save(tmp / "missing-folder" / "x.cdd"));
    EXPECT_FALSE(doc.lastError().empty());
    EXPECT_TRUE(doc.isDirty());
    EXPECT_TRUE(doc.path().empty());
}

// A scenario with a map names its races (up to the map's number of civilizations) and players; a
// scenario without a map is refused with message 109. Unknown parties have no name.
TEST(DiplomacyScenario, PartiesOfARealScenario) {
    VORN_REQUIRE_TESTDATA(testdata);
    RecordingDiagnostics diag;
    ScenarioFiles files(diag);
    std::string error;
    auto s = loadScenario(testdata / "scenarios" / "MEM Europe (Small).biq", files, diag, error);
    ASSERT_TRUE(s) << error;
    const int32_t numCivs = s->scenario->WMAPS().Item(0).NumCivs;
    // Races are capped at the first map's civilization count, so a scenario with more races than
    // NumCivs lists only NumCivs of them.
    EXPECT_EQ(int32_t(s->races.size()), std::min(numCivs, s->scenario->RACES().Count()));
    EXPECT_EQ(s->leaders.size(), size_t(s->scenario->LEADS().Count()));
    ASSERT_FALSE(s->races.empty());
    EXPECT_EQ(s->partyName(Party{2, 0}), s->scenario->RACES().Item(0).Name.StringValue());
    // An index one past the listed races, a negative player number and an unknown type 5 each give
    // no name.
    EXPECT_FALSE(s->partyName(Party{2, int32_t(s->races.size())}));
    EXPECT_FALSE(s->partyName(Party{3, -1}));
    EXPECT_FALSE(s->partyName(Party{5, 0}));

    RecordingDiagnostics noMap;
    ScenarioFiles files2(noMap);
    // The load fails, and the refusal is left in the diagnostics as popup kDiplomacyNoMap.
    EXPECT_FALSE(loadScenario(testdata / "scenarios" / "Custom Rules Only.biq", files2, noMap, error));
    EXPECT_NE(noMap.findPopup(popup::kDiplomacyNoMap), nullptr);
}

}  // namespace
}  // namespace vorn::diplomacy

// The field walker over the records of saved games and the saved-game document with its field edits.
#include <gtest/gtest.h>

#include <algorithm>

#include "edit/save_document.h"
#include "edit/save_fields.h"
#include "scenario/scenario_fields.h"
#include "tests/scenario/fixtures.h"
#include "tests/edit/companion_decompressor.h"
#include "tests/support/testdata.h"

namespace vorn::edit {
namespace {

namespace fs = std::filesystem;
using test::companionDecompressor;

// The default rules of every real save: the Conquests rules file of the test data.
class RealSaves : public ::testing::Test {
protected:
    // Skips the test when no test data is found, then reads the Conquests rules file into a shared
    // scenario and wraps it in FixedDefaultRules. The rules must be built here, before any open,
    // because every document is handed the raw pointer from rules.get().
    void SetUp() override {
        const auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        bool ok = false;
        std::shared_ptr<BIC2> r = test::readScenario(test::readFileBytes(testdata / "rules" / "conquests.biq"), quiet, ok);
        ASSERT_TRUE(ok);
        rules = std::make_unique<FixedDefaultRules>(std::move(r));
    }
    // Opens with the companion expander, so a compressed save opens as well as a plain one. On
    // failure the reason lands in error and is reported, but the null is still returned, so each
    // caller asserts on it before use.
    std::unique_ptr<SaveDocument> open(const fs::path& p) {
        std::string error;
        auto doc = SaveDocument::open(p, quiet, rules.get(), companionDecompressor(), error);
        EXPECT_NE(doc, nullptr) << p << ": " << error;
        return doc;
    }
    // The uncompressed copy of a real save.
    fs::path plain(const std::string& name) const {
        // Uses the expanded copy when test data holds one. Otherwise it falls back to the save
        // itself, which open then expands if it is compressed.
        return fs::exists(testdata / "expanded" / name) ? testdata / "expanded" / name : testdata / "saves" / name;
    }

    fs::path testdata;
    SilentDiagnostics quiet;
    // Owned by the fixture, so the default rules stay alive for every document opened during the
    // test.
    std::unique_ptr<FixedDefaultRules> rules;
};

// Serializes a record with a writer for the save's version by walking its fields. The result is
// the reference that every leaf's offset and bytes are checked against.
template <class R>
std::vector<uint8_t> written(R& record, SaveVersion v) {
    SaveWriter w(v);
    save_io::walk(record, w);
    return w.take();
}

// Every leaf of every player, city and unit of the real saves holds, at its offset, the bytes the
// writer writes there, within the record's bytes.
TEST_F(RealSaves, LeavesOfPlayersCitiesAndUnitsSitWhereTheWriterPutsThem) {
    // Counts checked records over all three saves. The final threshold keeps the test from passing
    // when the record lists come back nearly empty.
    int checked = 0;
    for (const char* name : {"COTM162.SAV", "unc-test.sav", "20111102-005808.SAV"}) {
        SCOPED_TRACE(name);
        auto doc = open(plain(name));
        ASSERT_NE(doc, nullptr);
        SaveFile& save = doc->model();
        const SaveVersion v = save.version();
        // Players and units are walked with flatten set, cities without it. The field walker must
        // report its layout as consistent before any leaf is compared.
        auto check = [&](auto& record, bool flatten, const std::string& where) {
            const std::vector<uint8_t> bytes = written(record, v);
            bool consistent = false;
            const std::vector<Field> fields = saveRecordFields(record, v, flatten, &consistent);
            ASSERT_TRUE(consistent) << where;
            int64_t last = 0;
            for (const Field* f : leafFields(fields)) {
                // Offsets must never go backwards. A zero-size leaf is only held to this check and
                // does not move last, so it may sit anywhere at or after the end of the previous
                // non-empty leaf.
                ASSERT_GE(f->offset, last) << where << "." << f->name;
                const std::vector<uint8_t> b = f->bytes();
                if (f->size == 0) continue;
                ASSERT_EQ(int64_t(b.size()), f->size) << where << "." << f->name;
                ASSERT_LE(f->offset + f->size, int64_t(bytes.size())) << where << "." << f->name;
                ASSERT_TRUE(std::equal(b.begin(), b.end(), bytes.begin() + f->offset)) << where << "." << f->name;
                last = f->offset + f->size;
            }
            ++checked;
        };
        for (size_t i = 0; i < save.Tail().playerRecords().size(); ++i)
            check(save.Tail().playerRecords()[i], true, "LEAD[" + std::to_string(i) + "]");
        for (size_t i = 0; i < save.Rest().Cities.size(); ++i)
            check(save.Rest().Cities[i], false, "CITY[" + std::to_string(i) + "]");
        for (size_t i = 0; i < save.Rest().Units.size(); ++i)
            check(save.Rest().Units[i], true, "UNIT[" + std::to_string(i) + "]");
    }
    EXPECT_GT(checked, 800);
}

// Each edit on a save with cities changes the bytes of its field and nothing else; the save
// written reads back with the value; undo of them all gives the file back.
TEST_F(RealSaves, SetFieldChangesOnlyThatFieldAndUndoRestoresTheSave) {
    auto doc = open(plain("COTM162.SAV"));
    ASSERT_NE(doc, nullptr);
    // Kept to compare against once every edit has been undone.
    const std::vector<uint8_t> original = doc->bytes();
    struct Case {
        const char* tag;
        int32_t index;
        const char* field;   // as typed
        const char* path;    // where it leads
        std::string value;
    };
    // The cases cover a lower-case tag, nested paths, list indexes and rules sections inside the
    // save. The CITY Name case shows that a typed field can lead to a different path.
    const Case cases[] = {
        {"LEAD", 1, "Gold1", "Gold1", "500"},
        {"LEAD", 3, "Culture.Unknown2", "Culture.Unknown2", "7"},
        {"lead", 1, "LeaderName", "LeaderName", "Victoria"},
        {"CITY", 3, "Name", "CITY5.Name", "Avalon"},
        {"CITY", 3, "BITM.Unknown1", "BITM.Unknown1", "1"},
        {"CITY", 0, "CTZN[0].Gender", "CTZN[0].Gender", "7"},
        {"UNIT", 100, "Damage", "Damage", "2"},
        {"UNIT", 100, "Entries[3]", "Entries[3]", "5"},
        {"RACE", 2, "Name", "Name", "Gauls"},
        {"TECH", 0, "Cost", "Cost", "41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + "[" + std::to_string(c.index) + "]." + c.field);
        const SaveRecordRef ref{c.tag, c.index};
        const SaveFieldInfo info = doc->fieldInfo(ref, c.field);
        EXPECT_EQ(info.path, c.path);
        const std::vector<uint8_t> before = doc->bytes();
        doc->setField(ref, c.field, c.value);
        const std::vector<uint8_t> after = doc->bytes();
        // An edit never changes the length of the save.
        ASSERT_EQ(before.size(), after.size());
        // first is the first differing byte, and last is one past the last differing byte, found
        // from the end. For example, a 4-byte field at offset 100 whose low byte alone changes
        // gives first 100 and last 101, a span of 1 that is not more than 4.
        const size_t first = size_t(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
        const size_t last =
            before.size() - size_t(std::mismatch(before.rbegin(), before.rend(), after.rbegin()).first - before.rbegin());
        ASSERT_LT(first, last);
        EXPECT_LE(last - first, size_t(info.size));
    }
    // The written save reads back with the values.
    test::TempDir dir;
    // Writes to a new path in a temporary folder; on failure lastError holds the reason.
    ASSERT_TRUE(doc->save(dir / "edited.sav")) << doc->lastError();
    auto again = open(dir / "edited.sav");
    ASSERT_NE(again, nullptr);
    // The reopened file has the same bytes, so writing and reading back lose nothing.
    EXPECT_EQ(again->bytes(), doc->bytes());
    EXPECT_EQ(again->model().Player(1)->Gold1, 500);
    EXPECT_EQ(again->model().Player(1)->LeaderName.StringValue(), "Victoria");
    EXPECT_EQ(again->model().Rest().Cities[3].Name(), "Avalon");
    EXPECT_EQ(again->model().Rest().Units[100].Damage, 2);
    EXPECT_EQ(again->model().BICRules().RACES().Item(2).Name.StringValue(), "Gauls");

    // The Edit menu names players and cities by their names, units by their type.
    EXPECT_EQ(doc->undoStack().undoText(), "Set Cost of " + doc->model().BICRules().TECHS().Item(0).Name.StringValue());
    doc->setField({"LEAD", 1}, "Gold1", "600");
    // The player is named by GetName(0), not by the typed field path.
    EXPECT_EQ(doc->undoStack().undoText(), "Set Gold of " + doc->model().Player(1)->GetName(0));
    doc->setField({"CITY", 3}, "Name", "Avalon");
    // The city was renamed to Avalon just before, so the undo text uses the city's current name.
    doc->setField({"CITY", 3}, "Pollution", "1");
    EXPECT_EQ(doc->undoStack().undoText(), "Set Pollution of Avalon");
    doc->setField({"UNIT", 100}, "Damage", "1");
    EXPECT_EQ(doc->undoStack().undoText(),
              "Set Damage of " + doc->model().BICRules().PRTOS().Item(doc->model().Unit(100).PrototypeID).Name.StringValue());

    while (doc->undoStack().canUndo()) doc->undo();
    EXPECT_EQ(doc->bytes(), original);
    doc->redo();
    EXPECT_EQ(doc->model().Player(1)->Gold1, 500);
}

TEST_F(RealSaves, RefusedEditsChangeNothing) {
    auto doc = open(plain("COTM162.SAV"));
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> original = doc->bytes();
    struct Case {
        SaveRecordRef record;
        const char* field;
        std::string value;
        std::string message;  // part of the refusal
    };
    // Each case must throw EditRefused whose message holds the given fragment. The cases cover an
    // index out of range, a bad number, an unknown field, a list, a count and a too-long name.
    const Case cases[] = {
        {{"LEAD", 40}, "Gold1", "1", "player slots"},
        {{"CITY", 100000}, "Name", "x", "cities"},
        {{"UNIT", 0}, "Damage", "x2", "takes a number"},
        {{"UNIT", 0}, "Nothing", "1", "has no field Nothing"},
        {{"UNIT", 0}, "Unknown7", "1", "is a list"},
        {{"CITY", 0}, "Unknown1", "1", "is more than one field"},
        {{"CITY", 0}, "Gender", "1", "is more than one field"},
        {{"CITY", 0}, "POPD.Count", "3", "cannot be set"},
        {{"LEAD", 1}, "NumContinents", "3", "counts the entries of a list"},
        {{"LEAD", 1}, "ScienceQueueSize", "3", "cannot be set"},
        {{"CITY", 3}, "Name", std::string(40, 'x'), "at most"},
        {{"WXYZ", 0}, "Name", "x", "no section WXYZ"},
        // A reference out of range, a player slot not in use, a position alone.
        {{"UNIT", 0}, "PrototypeID", "9999", "UNIT[0].PrototypeID=9999 is refused: "},
        {{"LEAD", 1}, "Government", "-3", "names no government (0 to "},
        {{"CITY", 0}, "Owner", "31", "player slot 31 is not in use"},
        {{"CITY", 0}, "X", "3", "X and Y are set together"},
        {{"UNIT", 0}, "Y", "3", "X and Y are set together"},
    };
    // An edit that is accepted is itself a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.tag + "." + c.field);
        try {
            doc->setField(c.record, c.field, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Refusals leave the document clean and its bytes untouched.
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(doc->bytes(), original);

    // A save whose own rules hold no RACE is played with the default rules', which it does not hold.
    auto unc = open(plain("unc-test.sav"));
    ASSERT_NE(unc, nullptr);
    // This save holds no RACE of its own, so the edit is refused with a message naming the default
    // rules.
    try {
        unc->setField({"RACE", 1}, "Name", "x");
        ADD_FAILURE() << "accepted";
    } catch (const EditRefused& e) {
        EXPECT_NE(std::string(e.what()).find("default rules"), std::string::npos) << e.what();
    }
}

TEST_F(RealSaves, OpensCompressedSavesWritesThemPlainWithABackup) {
    test::TempDir dir;
    // Works on a copy in a temporary folder so the backup and the overwrite never touch the test
    // data.
    fs::copy_file(testdata / "saves" / "COTM162.SAV", dir / "cotm.sav");
    auto doc = open(dir / "cotm.sav");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->wasCompressed());
    // Opened compressed, the document holds the expanded bytes.
    EXPECT_EQ(doc->bytes(), test::readFileBytes(testdata / "expanded" / "COTM162.SAV"));

    doc->setField({"UNIT", 7}, "Damage", "1");
    EXPECT_TRUE(doc->isDirty());
    // With no path given, save writes back to the file it opened. The compressed original is kept
    // beside it with .BAK added.
    ASSERT_TRUE(doc->save()) << doc->lastError();
    EXPECT_FALSE(doc->isDirty());
    // The compressed original is kept; the new file is the plain save.
    EXPECT_EQ(test::readFileBytes(dir / "cotm.sav.BAK"), test::readFileBytes(testdata / "saves" / "COTM162.SAV"));
    EXPECT_EQ(test::readFileBytes(dir / "cotm.sav"), doc->bytes());

    doc->setField({"UNIT", 7}, "Damage", "2");
    // Saving into a folder that does not exist fails, sets lastError and leaves the document
    // dirty.
    EXPECT_FALSE(doc->save(dir / "no such folder" / "x.sav"));
    EXPECT_FALSE(doc->lastError().empty());
    EXPECT_TRUE(doc->isDirty());

    std::string error;
    // A missing file gives a null document and a non-empty error.
    EXPECT_EQ(SaveDocument::open(dir / "none.sav", quiet, rules.get(), companionDecompressor(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Records by name: a city by its name, a player by its civilization or leader name, a rules record
// as in a scenario.
TEST_F(RealSaves, FindsRecordsByIndexAndName) {
    auto doc = open(plain("COTM162.SAV"));
    ASSERT_NE(doc, nullptr);
    // A city is found by its name as read from the model.
    const std::string city = doc->model().Rest().Cities[5].Name();
    EXPECT_EQ(doc->findRecord("CITY", city), 5);
    // A player is found by its civilization name or by its leader name.
    EXPECT_EQ(doc->findRecord("LEAD", "Japan"), 6);
    EXPECT_EQ(doc->findRecord("LEAD", "Bismarck"), 8);
    // A unit is found by its index written as a number: 723 is found, 724 gives no record.
    EXPECT_EQ(doc->findRecord("UNIT", "723"), 723);
    EXPECT_EQ(doc->findRecord("UNIT", "724"), std::nullopt);
    // Rules records are looked up as in a scenario, through the save's own rules. An unknown tag
    // gives no record.
    EXPECT_EQ(doc->findRecord("PRTO", "Warrior"), findScenarioRecord(doc->model().BICRules(), SectionId::PRTO, "Warrior"));
    EXPECT_EQ(doc->findRecord("XXXX", "1"), std::nullopt);
}

}  // namespace
}  // namespace vorn::edit

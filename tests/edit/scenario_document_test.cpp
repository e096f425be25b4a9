// The field walker over the scenario records and the scenario document with its field edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "edit/scenario_document.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"
#include "tests/scenario/fixtures.h"
#include "tests/edit/companion_decompressor.h"
#include "tests/support/testdata.h"

namespace vorn::edit {
namespace {

namespace fs = std::filesystem;
using test::companionDecompressor;

// Parses a scenario file with its diagnostics silenced. A failed parse is recorded as a non-fatal
// test failure that carries the path and the scenario's last error, and the scenario is still
// handed back to the caller.
std::unique_ptr<BIC2> readFile(const fs::path& p) {
    SilentDiagnostics quiet;
    bool ok = false;
    auto s = test::readScenario(test::readFileBytes(p), quiet, ok);
    EXPECT_TRUE(ok) << p << ": " << s->lastError;
    return s;
}

// Every leaf of every record of every real scenario holds, at its offset, the bytes the writer
// writes there, and the leaves fill the record from its first byte to its last.
TEST(FieldWalker, LeavesCoverEveryRecordOfTheRealFiles) {
    VORN_REQUIRE_TESTDATA(testdata);
    // The Conquests rules file is always checked. For each scenario, the copy of the same name in
    // the "expanded" folder is used when one exists; otherwise the file in "scenarios" itself is
    // used.
    std::vector<fs::path> files = {testdata / "rules" / "conquests.biq"};
    for (const auto& e : fs::directory_iterator(testdata / "scenarios"))
        if (fs::exists(testdata / "expanded" / e.path().filename()))
            files.push_back(testdata / "expanded" / e.path().filename());
        else
            files.push_back(e.path());
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.filename().string());
        auto scenario = readFile(p);
        // Every section id is tried in turn, and sections that are absent or not valid in this
        // file are skipped, so a rules file without map sections still passes.
        for (int id = 0; id < kSectionCount; ++id) {
            const BicSection* section = scenario->section(SectionId(id));
            if (!section || !section->isValid()) continue;
            for (int32_t i = 0; i < section->Count(); ++i) {
                // The writer's bytes for record i are used as the reference. The comparisons below
                // start 4 bytes into them, so the leaves describe only the record's body after a
                // 4-byte lead.
                const std::vector<uint8_t> written = visitSection(*scenario, SectionId(id), [&](auto& c) {
                    return test::recordBytes(c.Item(i), scenario->formatVersion());
                });
                bool consistent = false;
                // The walker reports through the flag whether its field tree matches the record.
                // The byte checks below are meaningful only if it does.
                std::vector<Field> fields = scenarioRecordFields(*scenario, SectionId(id), i, &consistent);
                ASSERT_TRUE(consistent);
                // The running offset within the record body. Each leaf must start exactly where
                // the one before it ended, so a gap or an overlap fails at the first leaf it
                // affects.
                int64_t at = 0;
                for (const Field* f : leafFields(fields)) {
                    ASSERT_EQ(f->offset, at) << sectionTag(SectionId(id)) << "[" << i << "]." << f->name;
                    const std::vector<uint8_t> b = f->bytes();
                    ASSERT_EQ(int64_t(b.size()), f->size) << f->name;
                    // Each leaf is compared at its body offset plus the 4 lead bytes.
                    ASSERT_TRUE(std::equal(b.begin(), b.end(), written.begin() + 4 + at))
                        << sectionTag(SectionId(id)) << "[" << i << "]." << f->name;
                    at += f->size;
                }
                // The leaves must add up to the whole record. For example, a record written as 4 +
                // 100 bytes needs leaf sizes that total 100.
                ASSERT_EQ(at + 4, int64_t(written.size())) << sectionTag(SectionId(id)) << "[" << i << "]";
            }
        }
    }
}

TEST(FieldWalker, PathsKindsAndReferencesOfNestedAndRepeatedFields) {
    // Each case below reads record 0 of its section, so the records added here supply the values
    // the cases expect, such as "Consul" and the start unit 7.
    auto scenario = test::makeScenario(12, 8);
    scenario->PRTOS().Add(BIC_PrototypeStructure{});
    BIC_PlayerStructure lead;
    lead.NumStartUnits = 2;
    // Two start-unit entries make the StartUnits list 16 bytes, 8 per entry. The second entry's
    // StartUnitID of 7 is a reference into PRTO.
    lead.StartUnits = {{1, 4}, {3, 7}};
    scenario->LEADS().Add(lead);
    BIC_GovernmentStructure govt;
    govt.MaleTitle[2].setStringValue("Consul");
    scenario->GOVTS().Add(govt);
    BIC_TerrainStructure terr;
    // With ten resources, the TERR Resource field is a 2-byte bit field: 10 bits rounded up to
    // whole bytes. Its text is ten characters, one '0' or '1' per resource.
    terr.setNumResources(10);
    scenario->TERRS().Add(terr);

    struct Case {
        SectionId section;
        const char* path;
        FieldKind kind;
        int64_t size;
        const char* text;
        const char* refersTo;
    };
    // Each case gives a field path with its expected kind, size in bytes, text and referenced
    // section. An empty refersTo means the field names no other record.
    const Case cases[] = {
        {SectionId::LEAD, "StartUnits[1].StartUnitID", FieldKind::Number, 4, "7", "PRTO"},
        {SectionId::LEAD, "StartUnits", FieldKind::List, 16, "", ""},
        {SectionId::LEAD, "LeaderName", FieldKind::Text, 32, "", ""},
        {SectionId::GOVT, "MaleTitle[2]", FieldKind::Text, 32, "Consul", ""},
        {SectionId::GOVT, "FemaleTitle[3]", FieldKind::Text, 32, "", ""},
        {SectionId::TERR, "Resource", FieldKind::Bits, 2, "0000000000", ""},
        {SectionId::PRTO, "FreeTerrain[13]", FieldKind::Number, 1, "0", ""},
        {SectionId::PRTO, "Resource[2]", FieldKind::Number, 4, "0", "GOOD"},
        {SectionId::PRTO, "workerStrength", FieldKind::Number, 4, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<Field> fields = scenarioRecordFields(*scenario, c.section, 0);
        const Field* f = findField(fields, c.path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->size, c.size);
        // Text and reference are compared only for leaves, so the List case's empty strings are
        // never checked.
        if (f->isLeaf()) {
            EXPECT_EQ(f->text(), c.text);
            EXPECT_EQ(f->refersTo, c.refersTo);
        }
    }
    // A 2.05 prototype has no Play the World fields.
    scenario->Version().Item(0).MajorVersion = 2;
    scenario->Version().Item(0).MinorVersion = 5;
    EXPECT_EQ(findField(scenarioRecordFields(*scenario, SectionId::PRTO, 0), "FreeTerrain[0]"), nullptr);
}

// Conquests rules: each edit changes the bytes of its field and nothing else, and undo of them
// all gives the file back.
TEST(ScenarioDocument, SetFieldChangesOnlyThatFieldAndUndoRestoresTheFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    ScenarioDocument doc(readFile(testdata / "rules" / "conquests.biq"));
    // Kept so that, once every edit has been undone, the document's bytes can be compared with the
    // file as loaded.
    const std::vector<uint8_t> original = doc.bytes();

    struct Case {
        const char* tag;
        const char* record;
        const char* field;
        std::string value;
    };
    // One '1' per GOODS record sets every bit of the TERR Resource field. The length must equal
    // the good count, because a string of any other length is refused.
    const std::string allResources(size_t(doc.model().GOODS().Count()), '1');
    // The record column is either an index or a record name; findScenarioRecord resolves both.
    const Case cases[] = {
        {"TECH", "12", "Cost", "40"},
        {"PRTO", "Warrior", "attack", "2"},
        {"PRTO", "Galley", "Name", "Trireme"},
        {"BLDG", "Temple", "Resource[1]", "3"},
        {"TERR", "0", "Resource", allResources},
        {"RACE", "1", "CityName[3]", "Nouvelle"},
        {"GOVT", "Despotism", "MaleTitle[1]", "Boss"},
        {"PRTO", "Worker", "workerStrength", "1.5"},
        {"RULE", "0", "CityLevelName[0]", "Hamlet"},
        {"GAME", "0", "TurnLimit", "250"},
        {"VER#", "0", "Title", "Changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + "[" + c.record + "]." + c.field);
        // The lookup result is dereferenced without a check, so every tag in the table must be a
        // known section tag.
        const SectionId id = *sectionIdOfTag(c.tag);
        const auto index = findScenarioRecord(doc.model(), id, c.record);
        // Validity is checked before the index is asserted, so a section the file lacks skips its
        // case instead of failing on the missing index.
        if (!doc.model().section(id)->isValid()) continue;  // rules files have no GAME
        ASSERT_TRUE(index.has_value());
        const std::vector<uint8_t> before = doc.bytes();
        doc.setField({id, *index}, c.field, c.value);
        const std::vector<uint8_t> after = doc.bytes();
        // A field edit keeps the file the same length.
        ASSERT_EQ(before.size(), after.size());
        const std::vector<Field> fields = scenarioRecordFields(doc.model(), id, *index);
        const Field* f = findField(fields, c.field);
        ASSERT_NE(f, nullptr);
        // The value must be given in the exact form the field prints back, for example "1.5" for
        // workerStrength.
        EXPECT_EQ(f->text(), c.value);
        // The only bytes that changed are within the field.
        const size_t first = size_t(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
        const size_t last =
            before.size() - size_t(std::mismatch(before.rbegin(), before.rend(), after.rbegin()).first - before.rbegin());
        // If nothing changed, first is the file size and last is 0. Each case's value must
        // therefore differ from what the file already holds.
        ASSERT_LT(first, last);
        // Only the span is bounded by the field's size; the field's offset is relative to its
        // record and is not compared with file positions.
        EXPECT_LE(last - first, size_t(f->size));
    }
    EXPECT_TRUE(doc.isDirty());
    while (doc.undoStack().canUndo()) doc.undo();
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.bytes(), original);
    // One redo reapplies only the first edit of the table, the TECH[12] cost of 40.
    doc.redo();
    EXPECT_EQ(doc.model().TECHS().Item(12).Cost, 40);
}

TEST(ScenarioDocument, RefusedEditsChangeNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    ScenarioDocument doc(readFile(testdata / "rules" / "conquests.biq"));
    const std::vector<uint8_t> original = doc.bytes();
    const std::string longName(40, 'x');
    // The bit-field refusal names the number of bits required, which is the good count of this
    // file.
    const std::string bitsNeeded = "takes " + std::to_string(doc.model().GOODS().Count()) + " bits";
    struct Case {
        ScenarioRecordRef record;
        const char* field;
        std::string value;
        std::string message;  // part of the refusal
    };
    // Every case runs on the same document. Because each one must be refused, none of them leaves
    // a change behind for the next. 3000000000 exceeds the 32-bit signed range, 256 exceeds a
    // byte, and "11" has fewer characters than the Resource field has bits.
    const Case cases[] = {
        {{SectionId::TECH, 0}, "Cost", "12x", "takes a number"},
        {{SectionId::TECH, 0}, "Cost", "3000000000", "takes numbers from"},
        {{SectionId::TILE, 0}, "Cost", "1", "has no section TILE"},
        {{SectionId::TECH, 9999}, "Cost", "1", "records"},
        {{SectionId::TECH, 0}, "Costs", "1", "has no field Costs"},
        {{SectionId::TECH, 0}, "prerequisite", "1", "is a list"},
        {{SectionId::TECH, 0}, "Name", longName, "at most 31 bytes"},
        {{SectionId::PRTO, 0}, "numStealthTargets", "3", "counts the entries of a list"},
        // An empty list's count below 0 would be written, and then refused by every reader.
        {{SectionId::PRTO, 0}, "numPRTOTelepads", "-4", "counts the entries of a list"},
        {{SectionId::RACE, 2}, "numScientificLeaders", "3", "counts the entries of a list"},
        {{SectionId::RACE, 2}, "NumCityNames", "0", "counts the entries of a list"},
        {{SectionId::TERR, 0}, "Resource", "11", bitsNeeded},
        {{SectionId::PRTO, 0}, "bCreateCraters", "256", "from 0 to 255"},
        {{SectionId::VER, 0}, "MinorVersion", "7", "decides the layout"},
        // A reference the game would look up past its list, or below it.
        {{SectionId::PRTO, 0}, "upgradeto", "9999", "PRTO[0].upgradeto=9999 is refused: "},
        {{SectionId::TECH, 5}, "Era", "-3", "names ERAS record -3; ERAS records are 0 to 3"},
        {{SectionId::BLDG, 0}, "reqtech", "-7", "or -1 for none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            // The edit must throw EditRefused whose text contains the expected phrase; an edit
            // that goes through is recorded as a failure.
            doc.setField(c.record, c.field, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The document stays clean, which shows that no refused edit pushed a command onto the undo
    // stack.
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.bytes(), original);
}

// The Edit menu names a record by its name where it has one.
TEST(ScenarioDocument, UndoTextsNameTheRecord) {
    VORN_REQUIRE_TESTDATA(testdata);
    ScenarioDocument doc(readFile(testdata / "rules" / "conquests.biq"));
    // The dereference assumes the rules file has a technology of this name.
    const int32_t bronze = *findScenarioRecord(doc.model(), SectionId::TECH, "Bronze Working");
    doc.setField({SectionId::TECH, bronze}, "Cost", "40");
    EXPECT_EQ(doc.undoStack().undoText(), "Set Cost of Bronze Working");
    doc.setField({SectionId::TECH, bronze}, "Name", "Bronze");
    // An edit of Name itself is described by section and index, not by the record's old or new
    // name.
    EXPECT_EQ(doc.undoStack().undoText(), "Set TECH[" + std::to_string(bronze) + "].Name");
    doc.setField({SectionId::RULE, 0}, "StartGold", "7");
    // The RULE record is likewise described by index.
    EXPECT_EQ(doc.undoStack().undoText(), "Set RULE[0].StartGold");
}

// Joins the text of each finding, one per line, so two lists compare as a single string and a
// mismatch prints every finding.
std::string describe(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) text += f.text() + "\n";
    return text;
}

// The edit table through the document, one undoable command each: the rules file and a scenario with
// a map. New records are blank; a new city or colony is then placed on a free tile with field edits
// of its own. After the whole sequence the file checks clean and reads back; undo of everything gives
// the original bytes, redo of everything the edited ones.
TEST(ScenarioDocument, StructuralEditsKeepRealFilesCleanAndUndoGivesTheOriginalBytes) {
    VORN_REQUIRE_TESTDATA(testdata);
    struct File {
        const char* path;
        std::set<std::string> refused;  // what the rules of references refuse in it
    };
    // Eras: every civilization has four era animations and techs need their era. Terrains: a unit
    // type has fourteen free-terrain bytes and the map's tiles stand on them. Civilizations: a unit
    // type's availability has 32 bits; Manhattan's units belong to its civilizations.
    const File files[] = {
        {"rules/conquests.biq",
         {"ERAS copy", "ERAS insert", "ERAS remove", "RACE copy", "RACE insert", "TERR copy", "TERR insert"}},
        {"scenarios/Manhattan.biq",
         {"ERAS copy", "ERAS insert", "ERAS remove", "RACE copy", "RACE insert", "RACE remove", "TERR copy",
          "TERR insert", "TERR remove"}},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.path);
        ScenarioDocument doc(readFile(testdata / file.path));
        BIC2& s = doc.model();
        const std::vector<uint8_t> original = doc.bytes();
        const std::vector<Finding> findingsBefore = checkScenario(s);
        std::set<std::string> refused;
        size_t made = 0;
        // Each row of the shared edit table names a section and one operation. All rows run on the
        // same document in order, so each edit sees the results of the ones before it.
        for (const test::EditRow& row : test::editTableRows()) {
            const BicSection* sec = s.section(row.section);
            // Sections with fewer than three records are skipped. With at least three, records 1
            // and Count()-1 are distinct existing records.
            if (!sec || !sec->isValid() || sec->Count() < 3) continue;
            const std::string name = test::editRowName(row);
            SCOPED_TRACE(name);
            const std::vector<uint8_t> before = doc.bytes();
            // Remembered so that a refused edit can be shown to have pushed no command.
            const size_t commands = doc.undoStack().count();
            try {
                int32_t added = -1;
                bool named = false;
                switch (row.op) {
                    case test::EditRow::Swap:
                        // Unit types swap within their kind: two primary entries.
                        doc.swapRecords(row.section, 1, row.section == SectionId::PRTO ? 2 : sec->Count() - 1);
                        break;
                    case test::EditRow::Copy:
                        // This continue applies to the enclosing loop, so the row is skipped
                        // without counting toward made.
                        if (row.section == SectionId::CONT) continue;  // a continent is its tiles
                        // The copy is given a name only when record 1 has one, because naming a
                        // copy of a nameless record is refused.
                        named = !scenarioRecordName(s, row.section, 1).empty();
                        added = doc.copyRecord({row.section, 1}, named ? "Copied" : "");
                        break;
                    case test::EditRow::Insert:
                        added = doc.insertRecord(row.section, 1);
                        break;
                    case test::EditRow::Remove:
                        doc.removeRecord({row.section, 1});
                        break;
                }
                ++made;
                if (named) {
                    EXPECT_EQ(scenarioRecordName(s, row.section, added), "Copied");
                }
                // A new city or colony starts blank, so it is moved to a tile freeTile finds in
                // the current model. The move is a separate undoable command.
                if (added >= 0 && (row.section == SectionId::CITY || row.section == SectionId::CLNY)) {
                    const test::FreeTile spot = test::freeTile(s);
                    doc.movePlace({row.section, added}, spot.x, spot.y);
                }
            } catch (const EditRefused& e) {
                refused.insert(name);
                // Every refusal must name a record in its text, for example "TECH[3]", which the
                // closing bracket detects.
                EXPECT_NE(std::string(e.what()).find("]"), std::string::npos) << "names a record: " << e.what();
                EXPECT_EQ(doc.bytes(), before) << "a refused edit changes nothing";
                EXPECT_EQ(doc.undoStack().count(), commands);
            }
        }
        // The set must match exactly. An unexpected refusal fails, and so does an expected refusal
        // that was accepted.
        EXPECT_EQ(refused, file.refused);
        // At least 41 edits from the table must have gone through.
        EXPECT_GT(made, 40u);

        const std::vector<Finding> findings = checkScenario(s);
        // Findings are compared as text, so the edits may neither add nor remove any finding the
        // checker reports.
        EXPECT_EQ(describe(findings), describe(findingsBefore));
        const std::vector<uint8_t> edited = doc.bytes();
        SilentDiagnostics quiet;
        bool ok = false;
        // The edited bytes are parsed again and rewritten. Both steps must reproduce them exactly.
        auto back = test::readScenario(edited, quiet, ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(test::bytesOf(*back) == edited) << "reads back to the same bytes";

        while (doc.undoStack().canUndo()) doc.undo();
        EXPECT_TRUE(doc.bytes() == original) << "undo of the whole sequence gives the original bytes";
        EXPECT_FALSE(doc.isDirty());
        while (doc.undoStack().canRedo()) doc.redo();
        EXPECT_TRUE(doc.bytes() == edited) << "redo makes the same edits again";
    }
}

TEST(ScenarioDocument, RefusedStructuralEditsChangeNothingAndSayWhy) {
    VORN_REQUIRE_TESTDATA(testdata);
    ScenarioDocument doc(readFile(testdata / "rules" / "conquests.biq"));
    const std::vector<uint8_t> original = doc.bytes();
    ScenarioDocument map(readFile(testdata / "scenarios" / "Manhattan.biq"));
    const std::vector<uint8_t> mapOriginal = map.bytes();
    // The first unit type whose SameAs is not -1. Swapping it with record 0 must be refused as a
    // swap across kinds.
    const int32_t strategy = [&] {
        for (int32_t k = 0; k < doc.model().PRTOS().Count(); ++k)
            if (doc.model().PRTOS().Item(k).SameAs != -1) return k;
        return -1;
    }();
    // The test needs such an entry in the rules file.
    ASSERT_GE(strategy, 0);
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string message;  // part of the refusal
    };
    // Most cases edit the rules document. The continent and tile cases use the Manhattan document,
    // because that is where CONT and TILE records exist.
    const Case cases[] = {
        // Every technology names its era.
        {"era named", [&] { doc.removeRecord({SectionId::ERAS, 0}); }, "TECH["},
        {"no record", [&] { doc.removeRecord({SectionId::TECH, 9999}); }, "TECH has"},
        {"no section", [&] { doc.insertRecord(SectionId::TILE); }, "has no section TILE"},
        {"the version", [&] { doc.removeRecord({SectionId::VER, 0}); }, "a file holds one VER# record"},
        {"the rules", [&] { doc.copyRecord({SectionId::RULE, 0}); }, "a file holds one RULE record"},
        {"insert outside", [&] { doc.insertRecord(SectionId::TECH, 9999); }, "records"},
        {"kinds", [&] { doc.swapRecords(SectionId::PRTO, 0, strategy); }, "strategy entries"},
        {"nameless", [&] { map.copyRecord({SectionId::CONT, 0}, "x"); }, "have no name"},
        {"a continent", [&] { map.copyRecord({SectionId::CONT, 0}); }, "a continent is the tiles that name it"},
        {"tiles", [&] { map.swapRecords(SectionId::TILE, 0, 1); }, "one tile for each place"},
        {"long name", [&] { doc.copyRecord({SectionId::TECH, 0}, std::string(40, 'x')); }, "does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.edit();
            ADD_FAILURE() << "accepted";
        } catch (const EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Neither document may be dirty or changed by any of the refused edits.
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.bytes(), original);
    EXPECT_FALSE(map.isDirty());
    EXPECT_EQ(map.bytes(), mapOriginal);
}

TEST(ScenarioDocument, OpensCompressedFilesAndSavesWithABackup) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir dir;
    // The compressed scenario is copied into a temporary folder, so the save below writes there
    // and not into the test data.
    fs::copy_file(testdata / "scenarios" / "5 Mesoamerica.biq", dir / "meso.biq");
    SilentDiagnostics quiet;
    std::string error;
    // open expands the compressed file through the given decompressor. On failure it returns null
    // and fills error.
    auto doc = ScenarioDocument::open(dir / "meso.biq", quiet, companionDecompressor(), error);
    ASSERT_NE(doc, nullptr) << error;
    const std::vector<uint8_t> expanded = test::readFileBytes(testdata / "expanded" / "5 Mesoamerica.biq");
    // The loaded bytes are the expanded form, identical to the copy in the "expanded" folder.
    EXPECT_EQ(doc->bytes(), expanded);

    doc->setField({SectionId::TECH, 0}, "Cost", "77");
    // Saving to the opened path writes the expanded bytes and leaves the compressed original as
    // "meso.biq.BAK".
    ASSERT_TRUE(doc->save()) << doc->lastError();
    EXPECT_FALSE(doc->isDirty());
    // The compressed original is kept beside the new, uncompressed file.
    EXPECT_EQ(test::readFileBytes(dir / "meso.biq.BAK"), test::readFileBytes(testdata / "scenarios" / "5 Mesoamerica.biq"));
    // Reading the saved file again shows the edit, so it was written uncompressed in a form the
    // reader accepts.
    auto again = readFile(dir / "meso.biq");
    EXPECT_EQ(again->TECHS().Item(0).Cost, 77);

    ASSERT_TRUE(doc->save(dir / "copy.biq"));
    // A save under another name makes that name the document's path.
    EXPECT_EQ(doc->path(), dir / "copy.biq");

    // A target that cannot be written: the document stays dirty and says why.
    doc->setField({SectionId::TECH, 0}, "Cost", "78");
    // The write into a folder that does not exist fails, so the clean mark is not moved and
    // lastError holds the reason.
    EXPECT_FALSE(doc->save(dir / "no such folder" / "x.biq"));
    EXPECT_FALSE(doc->lastError().empty());
    EXPECT_TRUE(doc->isDirty());

    // Opening a file that does not exist returns null and fills error.
    EXPECT_EQ(ScenarioDocument::open(dir / "none.biq", quiet, companionDecompressor(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorn::edit

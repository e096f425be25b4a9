// The field walker over the scenario records and the scenario document with its field edits.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/vorn/decompress_file.h"
#include "edit/scenario_document.h"
#include "scenario/scenario_fields.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn::edit {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<BIC2> readFile(const fs::path& p) {
    SilentDiagnostics quiet;
    bool ok = false;
    auto s = test::readScenario(test::readFileBytes(p), quiet, ok);
    EXPECT_TRUE(ok) << p << ": " << s->lastError;
    return s;
}

Decompressor companionDecompressor() {
    return [](const fs::path& source, const fs::path& target) {
        SilentDiagnostics quiet;
        return companion::DecompressFile(source, target, false, quiet);
    };
}

// Every leaf of every record of every real scenario holds, at its offset, the bytes the writer
// writes there, and the leaves fill the record from its first byte to its last.
TEST(FieldWalker, LeavesCoverEveryRecordOfTheRealFiles) {
    VORN_REQUIRE_TESTDATA(testdata);
    std::vector<fs::path> files = {testdata / "rules" / "conquests.biq"};
    for (const auto& e : fs::directory_iterator(testdata / "scenarios"))
        if (fs::exists(testdata / "expanded" / e.path().filename()))
            files.push_back(testdata / "expanded" / e.path().filename());
        else
            files.push_back(e.path());
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.filename().string());
        auto scenario = readFile(p);
        for (int id = 0; id < kSectionCount; ++id) {
            const BicSection* section = scenario->section(SectionId(id));
            if (!section || !section->isValid()) continue;
            for (int32_t i = 0; i < section->Count(); ++i) {
                const std::vector<uint8_t> written = visitSection(*scenario, SectionId(id), [&](auto& c) {
                    return test::recordBytes(c.Item(i), scenario->formatVersion());
                });
                bool consistent = false;
                std::vector<Field> fields = scenarioRecordFields(*scenario, SectionId(id), i, &consistent);
                ASSERT_TRUE(consistent);
                int64_t at = 0;
                for (const Field* f : leafFields(fields)) {
                    ASSERT_EQ(f->offset, at) << sectionTag(SectionId(id)) << "[" << i << "]." << f->name;
                    const std::vector<uint8_t> b = f->bytes();
                    ASSERT_EQ(int64_t(b.size()), f->size) << f->name;
                    ASSERT_TRUE(std::equal(b.begin(), b.end(), written.begin() + 4 + at))
                        << sectionTag(SectionId(id)) << "[" << i << "]." << f->name;
                    at += f->size;
                }
                ASSERT_EQ(at + 4, int64_t(written.size())) << sectionTag(SectionId(id)) << "[" << i << "]";
            }
        }
    }
}

TEST(FieldWalker, PathsKindsAndReferencesOfNestedAndRepeatedFields) {
    auto scenario = test::makeScenario(12, 8);
    scenario->PRTOS().Add(BIC_PrototypeStructure{});
    BIC_PlayerStructure lead;
    lead.NumStartUnits = 2;
    lead.StartUnits = {{1, 4}, {3, 7}};
    scenario->LEADS().Add(lead);
    BIC_GovernmentStructure govt;
    govt.MaleTitle[2].setStringValue("Consul");
    scenario->GOVTS().Add(govt);
    BIC_TerrainStructure terr;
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
    const std::vector<uint8_t> original = doc.bytes();

    struct Case {
        const char* tag;
        const char* record;
        const char* field;
        std::string value;
    };
    const std::string allResources(size_t(doc.model().GOODS().Count()), '1');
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
        const SectionId id = *sectionIdOfTag(c.tag);
        const auto index = findScenarioRecord(doc.model(), id, c.record);
        if (!doc.model().section(id)->isValid()) continue;  // rules files have no GAME
        ASSERT_TRUE(index.has_value());
        const std::vector<uint8_t> before = doc.bytes();
        doc.setField({id, *index}, c.field, c.value);
        const std::vector<uint8_t> after = doc.bytes();
        ASSERT_EQ(before.size(), after.size());
        const std::vector<Field> fields = scenarioRecordFields(doc.model(), id, *index);
        const Field* f = findField(fields, c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->text(), c.value);
        // The only bytes that changed are within the field.
        const size_t first = size_t(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
        const size_t last =
            before.size() - size_t(std::mismatch(before.rbegin(), before.rend(), after.rbegin()).first - before.rbegin());
        ASSERT_LT(first, last);
        EXPECT_LE(last - first, size_t(f->size));
    }
    EXPECT_TRUE(doc.isDirty());
    while (doc.undoStack().canUndo()) doc.undo();
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.bytes(), original);
    doc.redo();
    EXPECT_EQ(doc.model().TECHS().Item(12).Cost, 40);
}

TEST(ScenarioDocument, RefusedEditsChangeNothing) {
    VORN_REQUIRE_TESTDATA(testdata);
    ScenarioDocument doc(readFile(testdata / "rules" / "conquests.biq"));
    const std::vector<uint8_t> original = doc.bytes();
    const std::string longName(40, 'x');
    const std::string bitsNeeded = "takes " + std::to_string(doc.model().GOODS().Count()) + " bits";
    struct Case {
        ScenarioRecordRef record;
        const char* field;
        std::string value;
        std::string message;  // part of the refusal
    };
    const Case cases[] = {
        {{SectionId::TECH, 0}, "Cost", "12x", "takes a number"},
        {{SectionId::TECH, 0}, "Cost", "3000000000", "takes numbers from"},
        {{SectionId::TILE, 0}, "Cost", "1", "has no section TILE"},
        {{SectionId::TECH, 9999}, "Cost", "1", "records"},
        {{SectionId::TECH, 0}, "Costs", "1", "has no field Costs"},
        {{SectionId::TECH, 0}, "prerequisite", "1", "is a list"},
        {{SectionId::TECH, 0}, "Name", longName, "at most 31 bytes"},
        {{SectionId::PRTO, 0}, "numStealthTargets", "3", "counts the entries of a list"},
        {{SectionId::TERR, 0}, "Resource", "11", bitsNeeded},
        {{SectionId::PRTO, 0}, "bCreateCraters", "256", "from 0 to 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            doc.setField(c.record, c.field, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.bytes(), original);
}

TEST(ScenarioDocument, OpensCompressedFilesAndSavesWithABackup) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir dir;
    fs::copy_file(testdata / "scenarios" / "5 Mesoamerica.biq", dir / "meso.biq");
    SilentDiagnostics quiet;
    std::string error;
    auto doc = ScenarioDocument::open(dir / "meso.biq", quiet, companionDecompressor(), error);
    ASSERT_NE(doc, nullptr) << error;
    const std::vector<uint8_t> expanded = test::readFileBytes(testdata / "expanded" / "5 Mesoamerica.biq");
    EXPECT_EQ(doc->bytes(), expanded);

    doc->setField({SectionId::TECH, 0}, "Cost", "77");
    ASSERT_TRUE(doc->save()) << doc->lastError();
    EXPECT_FALSE(doc->isDirty());
    // The compressed original is kept beside the new, uncompressed file.
    EXPECT_EQ(test::readFileBytes(dir / "meso.biq.BAK"), test::readFileBytes(testdata / "scenarios" / "5 Mesoamerica.biq"));
    auto again = readFile(dir / "meso.biq");
    EXPECT_EQ(again->TECHS().Item(0).Cost, 77);

    ASSERT_TRUE(doc->save(dir / "copy.biq"));
    EXPECT_EQ(doc->path(), dir / "copy.biq");

    // A target that cannot be written: the document stays dirty and says why.
    doc->setField({SectionId::TECH, 0}, "Cost", "78");
    EXPECT_FALSE(doc->save(dir / "no such folder" / "x.biq"));
    EXPECT_FALSE(doc->lastError().empty());
    EXPECT_TRUE(doc->isDirty());

    EXPECT_EQ(ScenarioDocument::open(dir / "none.biq", quiet, companionDecompressor(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorn::edit

// Field-level comparison of two scenarios.
#include <gtest/gtest.h>

#include <map>

#include "edit/compare.h"
#include "scenario/scenario_fields.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn::edit {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<BIC2> readBytes(const std::vector<uint8_t>& bytes, bool& ok) {
    SilentDiagnostics quiet;
    ok = false;
    try {
        return test::readScenario(bytes, quiet, ok);
    } catch (const std::exception&) {
        ok = false;
        return nullptr;
    }
}

struct Leaf {
    SectionId section;
    int32_t record;
    std::string path;
    int64_t offset;  // in the file
    int64_t size;
};

// Every leaf of every record with its place in the file, in file order.
std::vector<Leaf> fileLeaves(const BIC2& s) {
    std::vector<Leaf> leaves;
    int64_t at = s.hasHeader() ? 4 : 0;
    for (int i = 0; i < kSectionCount; ++i) {
        const SectionId id = SectionId(i);
        const BicSection* section = s.section(id);
        if (!section || !section->isValid()) continue;
        for (const Field& f : sectionFrameFields(s, id, at)) at += f.size;
        for (int32_t r = 0; r < section->Count(); ++r) {
            const std::vector<Field> fields = scenarioRecordFields(s, id, r);
            const int64_t frame = recordsHaveLength(id) ? 4 : 0;
            for (const Field* f : leafFields(fields)) leaves.push_back({id, r, f->name, at + frame + f->offset, f->size});
            at += frame;
            for (const Field& f : fields) at += f.size;
        }
    }
    return leaves;
}

// Whether a change of one record left the file's shape: the version, every section's count and
// the fields of the record (the others keep theirs: each carries its length).
bool sameShape(const BIC2& a, const BIC2& b, SectionId id, int32_t record) {
    if (a.formatVersion() != b.formatVersion()) return false;
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection *x = a.section(SectionId(i)), *y = b.section(SectionId(i));
        if (x->isValid() != y->isValid() || x->Count() != y->Count()) return false;
    }
    const std::vector<Field> fa = scenarioRecordFields(a, id, record), fb = scenarioRecordFields(b, id, record);
    const auto la = leafFields(fa), lb = leafFields(fb);
    if (la.size() != lb.size()) return false;
    for (size_t i = 0; i < la.size(); ++i)
        if (la[i]->name != lb[i]->name || la[i]->offset != lb[i]->offset || la[i]->size != lb[i]->size) return false;
    return true;
}

// A byte changed anywhere in a scenario with a map is named by its section, record and field.
// Bytes that give the file another shape (a count, a version) are left out: the file then reads
// as another layout, or not at all, and that is what diff says of it.
TEST(CompareScenarios, NamesTheFieldOfAByteChangedAnywhere) {
    VORN_REQUIRE_TESTDATA(testdata);
    {
        // Rules, map and players: every section kind.
        const fs::path p = testdata / "scenarios" / "Custom All.biq";
        const std::vector<uint8_t> original = test::readFileBytes(p);
        bool ok = false;
        auto a = readBytes(original, ok);
        ASSERT_TRUE(ok);
        const std::vector<Leaf> leaves = fileLeaves(*a);
        ASSERT_EQ(leaves.back().offset + leaves.back().size, int64_t(original.size()));

        // A few leaves of each section, spread over its records, each byte of a field in turn.
        std::map<SectionId, std::vector<size_t>> bySection;
        for (size_t k = 0; k < leaves.size(); ++k) bySection[leaves[k].section].push_back(k);
        std::map<SectionId, int> named;
        for (const auto& [section, ks] : bySection) {
            const size_t step = std::max<size_t>(1, ks.size() / 5);
            for (size_t n = 0; n < ks.size(); n += step) {
                const Leaf& leaf = leaves[ks[n]];
                if (leaf.size == 0) continue;
                std::vector<uint8_t> changed = original;
                changed[size_t(leaf.offset + int64_t(n) % leaf.size)] ^= 0x01;
                bool readable = false;
                auto b = readBytes(changed, readable);
                if (!readable || !sameShape(*a, *b, section, leaf.record)) continue;
                const std::vector<Difference> diffs = compareScenarios(*a, *b);
                ASSERT_EQ(diffs.size(), 1u) << sectionTag(section) << "[" << leaf.record << "]." << leaf.path;
                EXPECT_EQ(diffs[0].kind, Difference::Kind::Changed);
                EXPECT_EQ(diffs[0].section, sectionTag(section));
                EXPECT_EQ(diffs[0].record, leaf.record);
                EXPECT_EQ(diffs[0].field, leaf.path);
                EXPECT_NE(diffs[0].oldValue, diffs[0].newValue);
                ++named[section];
            }
        }
        for (const auto& [section, ks] : bySection) EXPECT_GT(named[section], 0) << sectionTag(section);
    }
}

TEST(CompareScenarios, PairsRecordsByNameWhenOneIsInsertedOrRemoved) {
    // Each record's one field holds its bytes: the Temple is changed, the rest are not.
    auto make = [](std::vector<std::pair<const char*, uint8_t>> named) {
        std::vector<ComparedRecord> records;
        for (const auto& [n, value] : named) {
            const Field f = Field::copyOf("Cost", FieldKind::Number, 0, 1, value);
            records.push_back({n, {value}, [f] { return std::vector<Field>{f}; }});
        }
        return records;
    };
    std::vector<Difference> out;
    compareRecords("BLDG", make({{"Palace", 1}, {"Barracks", 2}, {"Granary", 3}, {"Temple", 4}}),
                   make({{"Palace", 1}, {"Granary", 3}, {"Temple", 5}, {"Library", 6}, {"Market", 7}}), out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].kind, Difference::Kind::Removed);
    EXPECT_EQ(out[0].name, "Barracks");
    EXPECT_EQ(out[0].record, 1);
    EXPECT_EQ(out[0].oldRecord, 1);
    // The Temple moved up by one: both its places are known, for a window that shows either file.
    EXPECT_EQ(out[1].kind, Difference::Kind::Changed);
    EXPECT_EQ(out[1].name, "Temple");
    EXPECT_EQ(out[1].record, 2);
    EXPECT_EQ(out[1].oldRecord, 3);
    EXPECT_EQ(out[2].kind, Difference::Kind::Added);
    EXPECT_EQ(out[2].name, "Library");
    EXPECT_EQ(out[2].record, 3);
    EXPECT_EQ(out[2].oldRecord, -1);
    EXPECT_EQ(out[3].record, 4);
}

// Progress counts the records of both files up to the total; a "stop" ends the comparison.
TEST(CompareScenarios, ReportsProgressAndStopsWhenTold) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::vector<uint8_t> all = test::readFileBytes(testdata / "scenarios" / "Custom All.biq");
    const std::vector<uint8_t> rules = test::readFileBytes(testdata / "scenarios" / "Custom Rules Only.biq");
    bool ok = false;
    auto a = readBytes(all, ok);
    ASSERT_TRUE(ok);
    auto b = readBytes(rules, ok);
    ASSERT_TRUE(ok);

    std::vector<std::pair<int64_t, int64_t>> reports;
    const std::vector<Difference> whole = compareScenarios(*a, *b, [&](int64_t done, int64_t total) {
        reports.push_back({done, total});
        return true;
    });
    EXPECT_EQ(whole.size(), compareScenarios(*a, *b).size());
    ASSERT_GE(reports.size(), 2u);
    const int64_t total = reports.front().second;
    EXPECT_GT(total, a->TILES().Count());
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, total);
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    }
    EXPECT_EQ(reports.back().first, total);

    // Stopped before the map sections: what was found before them only.
    const std::vector<Difference> part = compareScenarios(*a, *b, [](int64_t done, int64_t total) {
        return done < total / 10;
    });
    EXPECT_LT(part.size(), whole.size());
    for (const Difference& d : part) EXPECT_NE(d.section, "TILE");
}

TEST(CompareScenarios, SectionsAndHiddenTextBytes) {
    auto a = test::makeScenario(12, 8);
    auto b = test::makeScenario(12, 8);
    BIC_TechnologyStructure t;
    t.Name.setStringValue(std::string_view("Pottery\0old", 11));
    a->TECHS().Add(t);
    t.Name.setStringValue(std::string_view("Pottery\0new", 11));
    b->TECHS().Add(t);
    b->GOODS().clear();
    const std::vector<Difference> diffs = compareScenarios(*a, *b);
    ASSERT_EQ(diffs.size(), 2u);
    // The shown text is the same: the stored bytes tell the difference.
    EXPECT_EQ(diffs[0].section, "GOOD");
    EXPECT_EQ(diffs[0].kind, Difference::Kind::Added);
    EXPECT_EQ(diffs[1].field, "Name");
    EXPECT_FALSE(diffs[1].text);
    EXPECT_NE(diffs[1].oldValue.find("6f6c64"), std::string::npos);  // "old"
}

}  // namespace
}  // namespace vorn::edit

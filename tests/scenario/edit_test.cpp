// Edits that keep every reference on its record, their undo, and the integrity check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "scenario/bic2.h"
#include "scenario/check.h"
#include "tests/scenario/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Every real scenario and rules file that is stored uncompressed (the compressed ones are in
// expanded/ as well).
std::vector<fs::path> realScenarios(const fs::path& testdata) {
    // Collects the files under the three test data folders whose extension is .biq, .bic or .bix
    // and whose bytes begin with "BIC". A file that fails that three-byte check is passed over
    // even if its extension matches, so only files that read without expanding are returned.
    std::vector<fs::path> out;
    for (const char* dir : {"rules", "scenarios", "expanded"})
        for (const auto& e : fs::directory_iterator(testdata / dir)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".biq" && ext != ".bic" && ext != ".bix") continue;
            // The whole file is read just to look at its first three bytes; a file shorter than
            // three bytes is skipped by the size test below.
            const std::vector<uint8_t> head = test::readFileBytes(e.path());
            if (head.size() >= 3 && head[0] == 'B' && head[1] == 'I' && head[2] == 'C')
                out.push_back(e.path());
        }
    // directory_iterator gives no fixed order, so sorting keeps the order of files, and of their
    // SCOPED_TRACE messages, the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Joins findings into one line each, as "TECH[2].prerequisite[3]: message", for use as a failure
// message; an empty list gives an empty string.
std::string describe(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings)
        text += f.section + "[" + std::to_string(f.record) + "]." + f.field + ": " + f.message + "\n";
    return text;
}

TEST(ScenarioCheck, EveryRealFileChecksClean) {
    VORN_REQUIRE_TESTDATA(testdata);
    const std::vector<fs::path> files = realScenarios(testdata);
    // Requires at least 15 qualifying files, so a test data tree that is empty or only partly
    // present fails instead of passing with nothing checked.
    ASSERT_GE(files.size(), 15u);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        SilentDiagnostics quiet;
        bool ok = false;
        auto s = test::readScenario(test::readFileBytes(path), quiet, ok);
        ASSERT_TRUE(ok);
        // Notes (values real files carry and the game takes) are not asked for: no error.
        const std::vector<Finding> findings = checkScenario(*s);
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
}

// Every reference of a scenario that names a record, as "PRTO Warrior.upgradeto -> PRTO Swordsman":
// records by name, or by index in a section without names. References from or to an unnamed record
// of `unknown` (whose indices an edit changes) are left out.
std::multiset<std::string> namedReferences(BIC2& s, SectionId unknown = kNoSection) {
    // Builds a record's label: its section tag and name when it has one, such as "PRTO Swordsman".
    // An unnamed record gets its index, such as "TILE #7", unless it belongs to `unknown`, which
    // gets an empty label. A missing section also gives an empty name and so falls through to the
    // index form.
    auto identity = [&](SectionId id, int32_t index) -> std::string {
        const BicSection* sec = s.section(id);
        std::string name = sec ? sec->recordName(index) : std::string();
        if (!name.empty()) return std::string(sectionTag(id)) + " " + name;
        // An insert or remove in `unknown` shifts the indices of its later records, so "#index"
        // labels there would differ before and after an edit even though every reference was kept.
        // Leaving them out keeps the two multisets comparable.
        if (id == unknown) return {};
        return std::string(sectionTag(id)) + " #" + std::to_string(index);
    };
    std::multiset<std::string> out;
    // The walk calls the visitor once for each reference field. It passes the target section, the
    // stored value and the field name, while w.section() and w.record() give the record that holds
    // the field.
    RefWalk w(RefWalk::Mode::Visit, s.formatVersion());
    w.setVisitor([&](SectionId to, int32_t value, const std::string& field) {
        const std::string from = identity(w.section(), w.record());
        if (value < 0) return;  // "none" (most of a map's tiles): nothing to follow
        const std::string target = identity(to, value);
        // A reference is kept only when both of its ends have a label. The multiset keeps equal
        // strings as separate entries, so two identical references count twice and losing one of
        // them shows as a difference.
        if (!from.empty() && !target.empty()) out.insert(from + "." + field + " -> " + target);
    });
    // editScope decides which sections the walk visits.
    walkAll(s.editScope(), w);
    return out;
}

// ---- edits on a small scenario

BIC_TechnologyStructure tech(const char* name, std::array<int32_t, 4> prerequisites) {
    // Builds a technology with a name and four prerequisite slots; -1 in a slot means no
    // prerequisite.
    BIC_TechnologyStructure t;
    t.Name.setStringValue(name);
    t.prerequisite = prerequisites;
    return t;
}

// One era, three techs, three resources on two terrains and a map of four tiles, two governments,
// two civilizations, both playable, and a player.
std::unique_ptr<BIC2> smallScenario() {
    auto s = test::makeScenario(12, 8);
    BIC_ErasStructure era;
    era.Name.setStringValue("Ancient");
    s->Ages().Add(era);
    // The techs form a chain: Writing needs Alphabet (0), and Code needs both Writing (1) and
    // Alphabet (0). The cycle and removal tests below start from these values.
    s->TECHS().Add(tech("Alphabet", {-1, -1, -1, -1}));
    s->TECHS().Add(tech("Writing", {0, -1, -1, -1}));
    s->TECHS().Add(tech("Code", {1, 0, -1, -1}));
    for (const char* name : {"Horses", "Iron", "Wine"}) {
        BIC_GoodStructure g;
        g.Name.setStringValue(name);
        // -1: the resource needs no technology.
        g.prerequisite = -1;
        s->GOODS().Add(g);
    }
    for (int k = 0; k < 2; ++k) {
        BIC_TerrainStructure t;
        // Each terrain carries one bit per resource, three here to match the three goods. Terrain
        // 0 allows Horses and Iron, terrain 1 only Horses.
        t.setNumResources(3);
        t.Resource.setBit(0, true);
        t.Resource.setBit(1, k == 0);
        t.WorkerJob = -1;
        s->TERRS().Add(t);
    }
    for (int k = 0; k < 2; ++k) {
        BIC_GovernmentStructure g;
        g.NumRelations = 2;
        // Each government's Relations has one entry per government, in government order. Entry j
        // is the relation to government j, so government 0 holds {0,10,0},{0,20,0} and government
        // 1 holds {1,11,0},{1,21,0}. The removal and copy tests trace exactly these numbers.
        g.Relations = {{k, 10 + k, 0}, {k, 20 + k, 0}};
        // Government 0 needs Alphabet and government 1 needs Writing, so removing Alphabet later
        // sets government 0's prerequisite to -1.
        g.prerequisite = k;
        g.ImmuneTo = -1;
        s->GOVTS().Add(g);
    }
    for (int k = 0; k < 2; ++k) {
        BIC_RaceStructure r;
        r.Name.setStringValue(k ? "Greece" : "Rome");
        // Both civilizations start with Alphabet (0) and Code (2).
        r.StartTech = {0, 2, -1, -1};
        r.KingUnit = -1;
        r.FavoriteGovt = 1;
        s->RACES().Add(r);
    }
    BIC_GameStructure game;
    // PlayableCiv and AllianceID run in parallel, one alliance per playable civilization. Removing
    // RACE 0 later drops the 3 together with civilization 0.
    game.NumPlayableCivs = 2;
    game.PlayableCiv = {0, 1};
    game.AllianceID = {3, 4};
    s->GAMES().Add(game);
    BIC_PlayerStructure player;
    player.LeaderName.setStringValue("Caesar");
    // NumStartTech must equal the length of StartTech; setting it to 3 is one of the damage cases
    // below.
    player.NumStartTech = 2;
    player.StartTech = {0, 2};
    // The player plays Greece, and this reference is why removing RACE 1 is refused.
    player.Civ = 1;
    player.Government = 0;
    player.Difficulty = 0;
    s->LEADS().Add(player);

    s->WCHRS().Add(BIC_WorldCharacteristicsStructure{});
    BIC_WorldMapStructure map;
    // A map 4 wide and 2 high with the four tiles added below; removing one tile makes the check
    // report fewer tiles than the map.
    map.Width = 4;
    map.Height = 2;
    map.NumResources = 3;
    // One occurrence count per resource, in resource order: 5 for Horses, 6 for Iron, 7 for Wine.
    map.ResourceOccurence = {5, 6, 7};
    // Matches the single continent of class 1 added at the end; the notes test shows the check
    // counting it as a land continent.
    map.numCONT = 1;
    s->WMAPS().Add(map);
    // Tile resources in tile order: Iron, Wine, none, Horses. The resource removal and insert
    // tests trace this list.
    for (int32_t resource : {1, 2, -1, 0}) {
        BIC_TileStructure t;
        t.Resource = resource;
        // -1 in both fields: no tile names a city or a colony.
        t.CityID = t.CLNYID = -1;
        s->TILES().Add(t);
    }
    BIC_ContinentStructure land;
    land.Class = 1;
    // All four tiles name continent 0 (the default CONTID), so its size is 4. Setting it to 3 is a
    // damage case, and four references are why removing it is refused with "and 3 more".
    land.Size = 4;
    s->conts().Add(land);
    return s;
}

// Every damage case below starts from this scenario, so it must produce no finding at all.
TEST(ScenarioEdits, TheSmallScenarioChecksClean) {
    const std::vector<Finding> findings = checkScenario(*smallScenario());
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// Values real files carry and the game takes are notes, given only when asked for; a value just
// past them is an error.
TEST(ScenarioCheck, NotesAreGivenWhenAskedFor) {
    struct Case {
        std::function<void(BIC2&)> change;
        std::string text;
        Severity severity;
    };
    // Each case changes one field and expects exactly one finding with notes included. Pairs such
    // as Difficulty -2 (note) and -3 (error), or numCONT -1 (note) and -2 (error), fix where the
    // note range ends.
    const Case cases[] = {
        {[](BIC2& s) { s.LEADS().Item(0).Difficulty = -2; },
         "LEAD[0].Difficulty: names DIFF record -2; the file has no DIFF section", Severity::Note},
        {[](BIC2& s) { s.LEADS().Item(0).Difficulty = -3; },
         "LEAD[0].Difficulty: names DIFF record -3; the file has no DIFF section", Severity::Error},
        {[](BIC2& s) { s.LEADS().Item(0).Civ = -3; }, "LEAD[0].Civ: names RACE record -3; RACE records are 0 to 1",
         Severity::Note},
        {[](BIC2& s) { s.TECHS().Item(1).Era = -1; }, "TECH[1].Era: names ERAS record -1; ERAS records are 0 to 0",
         Severity::Note},
        {[](BIC2& s) { s.WMAPS().Item(0).numCONT = -1; }, "WMAP[0].numCONT: says -1, the map has 1 land continents",
         Severity::Note},
        {[](BIC2& s) { s.WMAPS().Item(0).numCONT = -2; }, "WMAP[0].numCONT: says -2, the map has 1 land continents",
         Severity::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = smallScenario();
        c.change(*s);
        // The true argument asks for notes as well as errors.
        const std::vector<Finding> all = checkScenario(*s, true);
        ASSERT_EQ(all.size(), 1u) << describe(all);
        EXPECT_EQ(all[0].text(), c.text);
        EXPECT_EQ(all[0].severity, c.severity);
        // Without notes, a Note case leaves no finding and an Error case leaves its one.
        EXPECT_EQ(checkScenario(*s).size(), c.severity == Severity::Error ? 1u : 0u);
    }
}

// The small scenario damaged one way at a time.

TEST(ScenarioCheck, FindsEachKindOfInconsistency) {
    struct Case {
        const char* what;
        std::function<void(BIC2&)> damage;
        std::string section;
        std::string field;
    };
    // Worked values: TECH holds records 0 to 2, so a prerequisite of 3 is past the end. LEAD
    // StartTech 7 and PlayableCiv -1 are out of range the same way. NumStartTech 3 against two
    // entries is reported on the list field StartTech, not on the count.
    const Case cases[] = {
        {"a tech beyond the list", [](BIC2& s) { s.TECHS().Item(2).prerequisite[3] = 3; }, "TECH",
         "prerequisite[3]"},
        {"a list entry beyond the list", [](BIC2& s) { s.LEADS().Item(0).StartTech[1] = 7; }, "LEAD",
         "StartTech[1]"},
        {"a negative list entry", [](BIC2& s) { s.GAMES().Item(0).PlayableCiv[0] = -1; }, "GAME",
         "PlayableCiv[0]"},
        {"a count that is not its list's", [](BIC2& s) { s.LEADS().Item(0).NumStartTech = 3; }, "LEAD",
         "StartTech"},
        {"resource bits for fewer resources", [](BIC2& s) { s.TERRS().Item(1).setNumResources(2); }, "TERR",
         "Resource"},
        {"map counts for fewer resources",
         [](BIC2& s) {
             // Count and list are shrunk together, so they agree with each other. The finding is
             // then that two entries do not cover three resources.
             s.WMAPS().Item(0).ResourceOccurence.pop_back();
             s.WMAPS().Item(0).NumResources = 2;
         },
         "WMAP", "ResourceOccurence"},
        {"relations to fewer governments",
         [](BIC2& s) {
             // The same for relations: one entry, a count of one, but still two governments.
             s.GOVTS().Item(0).Relations.pop_back();
             s.GOVTS().Item(0).NumRelations = 1;
         },
         "GOVT", "Relations"},
        {"a tile on a continent beyond the list", [](BIC2& s) { s.TILES().Item(2).CONTID = 1; }, "TILE",
         "CONTID"},
        {"a terrain beyond the list", [](BIC2& s) { s.TILES().Item(1).ConquestsTerrain = 0x21; }, "TILE",
         "ConquestsTerrain"},
        {"a continent size its tiles do not make", [](BIC2& s) { s.conts().Item(0).Size = 3; }, "CONT",
         "Size"},
        {"a land count the continents do not make", [](BIC2& s) { s.WMAPS().Item(0).numCONT = 2; }, "WMAP",
         "numCONT"},
        {"fewer tiles than the map", [](BIC2& s) { s.TILES().Remove(3); }, "TILE", ""},
        {"a tile naming a city that stands elsewhere",
         [](BIC2& s) {
             // The city stands at (1,1) while tile 0 names it; the finding is expected on the
             // tile's CityID.
             BIC_CityStructure c;
             c.X = 1;
             c.Y = 1;
             s.CITIES().Add(c);
             s.TILES().Item(0).CityID = 0;
         },
         "TILE", "CityID"},
        {"a city owned by a civilization beyond the list",
         [](BIC2& s) {
             // OwnerType 2 makes Owner a civilization index, as the index field table reads it.
             // Owner 2 is past RACE records 0 and 1.
             BIC_CityStructure c;
             c.OwnerType = 2;
             c.Owner = 2;
             s.CITIES().Add(c);
             s.TILES().Item(0).CityID = 0;
         },
         "CITY", "Owner"},
        {"a primary unit after a strategy entry",
         [](BIC2& s) {
             BIC_PrototypeStructure p;
             p.upgradeto = p.EnslaveResults = -1;
             // The list is cleared and filled through items() directly, so no edit logic runs.
             // This leaves a strategy entry (SameAs 1) in front of the primary unit it names.
             s.PRTOS().clear();
             p.SameAs = 1;
             s.PRTOS().items().push_back(p);  // as a damaged file has them
             p.SameAs = -1;
             s.PRTOS().items().push_back(p);
         },
         "PRTO", "SameAs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = smallScenario();
        c.damage(*s);
        const std::vector<Finding> findings = checkScenario(*s);
        // Only the first finding's section and field are compared; a damage may cause further
        // findings after it.
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings[0].section, c.section) << describe(findings);
        EXPECT_EQ(findings[0].field, c.field) << describe(findings);
        EXPECT_FALSE(findings[0].message.empty());
    }
}

// Prerequisites that lead back to a technology: no player could ever research it. One error for each
// cycle, on its first technology, naming the way round.
TEST(ScenarioCheck, FindsTechnologyPrerequisiteCycles) {
    // Each case must give exactly one error. It is attached to the cycle's first technology, and
    // its text walks the cycle and comes back to its start.
    const std::string cycle = ": a cycle of prerequisites, which no player can ever research";
    struct Case {
        const char* what;
        std::function<void(BIC2&)> damage;
        std::string text;
    };
    const Case cases[] = {
        {"two that need each other", [](BIC2& s) { s.TECHS().Item(0).prerequisite[2] = 1; },
         "TECH[0].prerequisite[2]: TECH[0] Alphabet needs TECH[1] Writing, TECH[1] Writing needs TECH[0] "
         "Alphabet" +
             cycle},
        {"one that needs itself", [](BIC2& s) { s.TECHS().Item(1).prerequisite[1] = 1; },
         "TECH[1].prerequisite[1]: TECH[1] Writing needs itself" + cycle},
        {"three in a ring",
         [](BIC2& s) {
             // Alphabet now needs Code, giving the ring 0 → 2 → 1 → 0. Code's slot naming Alphabet
             // is cleared next, because leaving it would add a second, shorter cycle 0 → 2 → 0 and
             // a second finding.
             s.TECHS().Item(0).prerequisite[0] = 2;
             s.TECHS().Item(2).prerequisite[1] = -1;
         },
         "TECH[0].prerequisite[0]: TECH[0] Alphabet needs TECH[2] Code, TECH[2] Code needs TECH[1] Writing, "
         "TECH[1] Writing needs TECH[0] Alphabet" +
             cycle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = smallScenario();
        c.damage(*s);
        const std::vector<Finding> findings = checkScenario(*s);
        // In the first case Code still needs both techs of the cycle, yet it is not reported: only
        // techs on the cycle itself are named.
        ASSERT_EQ(findings.size(), 1u) << describe(findings);
        EXPECT_EQ(findings[0].text(), c.text);
        EXPECT_TRUE(findings[0].isError());
    }
}

TEST(ScenarioEdits, RemovingARecordLeavesNoIndexBehind) {
    auto s = smallScenario();

    // Removing Alphabet (0) sets every reference to it to -1 and moves every reference above it
    // down one. Code's {1,0} becomes {0,-1}, the races' {0,2} becomes {-1,1}, and government 1's
    // prerequisite goes from 1 to 0.
    const Edit tech = s->TECHS().Remove(0);
    EXPECT_EQ(s->TECHS().Item(0).prerequisite, (std::array<int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(s->TECHS().Item(1).prerequisite, (std::array<int32_t, 4>{0, -1, -1, -1}));
    EXPECT_EQ(s->RACES().Item(0).StartTech, (std::array<int32_t, 4>{-1, 1, -1, -1}));
    // A variable-length list drops the entry instead of holding -1, so the player's {0,2} becomes
    // {1} and its count goes from 2 to 1.
    EXPECT_EQ(s->LEADS().Item(0).StartTech, std::vector<int32_t>{1}) << "a list entry leaves with its tech";
    EXPECT_EQ(s->LEADS().Item(0).NumStartTech, 1);
    EXPECT_EQ(s->GOVTS().Item(1).prerequisite, 0);
    ASSERT_EQ(tech.steps.size(), 1u);
    // The step keeps the removed record itself, which is how undo can put Alphabet back.
    const auto* removed = dynamic_cast<const RecordOf<BIC_TechnologyStructure>*>(tech.steps[0].removed.get());
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->value.Name.StringValue(), "Alphabet");
    std::vector<std::string> changed;
    // Only references that named the removed record are listed, not the ones that merely shifted;
    // government 1's 1 → 0 is absent. Record indices are those after the removal: Writing, once
    // TECH[1], appears as TECH[0]. kLeftItsList marks an entry taken out of its list rather than
    // set to -1.
    for (const ReferenceChange& c : tech.steps[0].changed)
        changed.push_back(std::string(sectionTag(c.section)) + "[" + std::to_string(c.record) + "]." +
                          c.field + " " + std::to_string(c.oldValue) +
                          (c.newValue == ReferenceChange::kLeftItsList ? " left" : " -1"));
    EXPECT_EQ(changed,
              (std::vector<std::string>{"GOVT[0].prerequisite 0 -1", "RACE[0].StartTech[0] 0 -1",
                                        "RACE[1].StartTech[0] 0 -1", "TECH[0].prerequisite[0] 0 -1",
                                        "TECH[1].prerequisite[1] 0 -1", "LEAD[0].StartTech[0] 0 left"}));

    // A resource leaves every list with an entry per resource: the terrains' bits, the map's counts.
    s->GOODS().Remove(1);
    // Removing Iron (1) takes bit 1 off every terrain and shifts Wine's bit down. Terrain 0 had
    // bits 0 and 1 and now has only bit 0, since Wine's old bit was clear there. The occurrence
    // list goes from {5,6,7} to {5,7}.
    EXPECT_EQ(s->TERRS().Item(0).NumResources, 2);
    EXPECT_TRUE(s->TERRS().Item(0).Resource.isBitSet(0));
    EXPECT_FALSE(s->TERRS().Item(0).Resource.isBitSet(1));
    EXPECT_EQ(s->WMAPS().Item(0).ResourceOccurence, (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(s->WMAPS().Item(0).NumResources, 2);
    std::vector<int32_t> tiles;
    for (const BIC_TileStructure& t : s->TILES().items()) tiles.push_back(t.Resource);
    // Tiles go from {1,2,-1,0} to {-1,1,-1,0}: the Iron tile becomes none and the Wine tile moves
    // from 2 to 1.
    EXPECT_EQ(tiles, (std::vector<int32_t>{-1, 1, -1, 0}));

    // A civilization leaves the playable ones and takes its alliance along.
    s->LEADS().Item(0).Civ = 1;
    s->RACES().Remove(0);
    // Removing civilization 0 drops PlayableCiv entry 0 and the alliance at the same position
    // ({3,4} → {4}). It moves the remaining 1 down to 0, and the player's Civ with it.
    EXPECT_EQ(s->GAMES().Item(0).PlayableCiv, std::vector<int32_t>{0});
    EXPECT_EQ(s->GAMES().Item(0).AllianceID, std::vector<int32_t>{4});
    EXPECT_EQ(s->GAMES().Item(0).NumPlayableCivs, 1);
    EXPECT_EQ(s->LEADS().Item(0).Civ, 0);

    // A government leaves every government's relations.
    s->LEADS().Item(0).Government = 1;
    const Edit govt = s->GOVTS().Remove(0);
    // Government 1's entry for government 0 leaves its list: {1,11,0},{1,21,0} becomes {1,21,0}.
    // The race's FavoriteGovt moves from 1 to 0.
    EXPECT_EQ(s->GOVTS().Item(0).Relations, (std::vector<GovtRelation>{{1, 21, 0}}));
    EXPECT_EQ(s->RACES().Item(0).FavoriteGovt, 0);
    EXPECT_TRUE(checkScenario(*s).empty()) << describe(checkScenario(*s));

    // Undo puts government 0 back together with each government's relation entry for it. The
    // player's Government is then set back to 0 by hand.
    s->undo(govt);
    s->LEADS().Item(0).Government = 0;
    EXPECT_EQ(s->GOVTS().Item(1).Relations, (std::vector<GovtRelation>{{1, 11, 0}, {1, 21, 0}}));
}

TEST(ScenarioEdits, UndoOfASequenceGivesTheBytesBack) {
    auto s = smallScenario();
    const std::vector<uint8_t> original = test::bytesOf(*s);
    std::vector<Edit> edits;
    // Each later edit uses indices as the earlier edits left them, which is why the undo loop
    // below runs from last to first.
    edits.push_back(s->TECHS().Remove(0));
    edits.push_back(s->GOODS().Copy(2, 0));
    edits.push_back(s->GOVTS().Swap(0, 1));
    edits.push_back(s->RACES().Insert(1, BIC_RaceStructure{}));
    edits.push_back(s->GOODS().Remove(2));
    edits.push_back(s->TERRS().Copy(0));
    EXPECT_TRUE(checkScenario(*s).empty()) << describe(checkScenario(*s));
    // Counts k down from size-1 to 0; `k-- > 0` stops before the unsigned index wraps.
    for (size_t k = edits.size(); k-- > 0;) s->undo(edits[k]);
    EXPECT_TRUE(test::bytesOf(*s) == original);
}

TEST(ScenarioEdits, InsertAndCopyGrowEveryListWithAnEntryPerRecord) {
    auto s = smallScenario();
    // A copy of Wine right after it stands on the terrains Wine stands on and is as common.
    s->TERRS().Item(1).Resource.setBit(2, true);
    // Copy(2) places the copy right after its source, at index 3. Terrain 1 was first given Wine's
    // bit, so the copy's bit 3 is set on terrain 1 and stays clear on terrain 0. Every terrain's
    // count goes to 4.
    const Edit copy = s->GOODS().Copy(2);
    EXPECT_EQ(copy.index, 3);
    EXPECT_EQ(s->GOODS().Item(3).Name.StringValue(), "Wine");
    EXPECT_EQ(s->WMAPS().Item(0).ResourceOccurence, (std::vector<int32_t>{5, 6, 7, 7}));
    EXPECT_TRUE(s->TERRS().Item(1).Resource.isBitSet(3));
    EXPECT_FALSE(s->TERRS().Item(0).Resource.isBitSet(3));
    EXPECT_EQ(s->TERRS().Item(0).NumResources, 4);

    // A new first resource: everything that named a resource moves up one.
    BIC_GoodStructure salt;
    salt.Name.setStringValue("Salt");
    // Inserting Salt at 0 moves every resource index up one: tiles {1,2,-1,0} become {2,3,-1,1}.
    // The new occurrence count is 0 at the front, and terrain 0's Horses bit moves from 0 to 1.
    s->GOODS().Insert(0, salt);
    std::vector<int32_t> tiles;
    for (const BIC_TileStructure& t : s->TILES().items()) tiles.push_back(t.Resource);
    EXPECT_EQ(tiles, (std::vector<int32_t>{2, 3, -1, 1}));
    EXPECT_EQ(s->WMAPS().Item(0).ResourceOccurence, (std::vector<int32_t>{0, 5, 6, 7, 7}));
    EXPECT_FALSE(s->TERRS().Item(0).Resource.isBitSet(0));
    EXPECT_TRUE(s->TERRS().Item(0).Resource.isBitSet(1));

    // A copied government relates to the others as its source does, and to itself as the source
    // relates to itself.
    s->GOVTS().Copy(1);
    EXPECT_EQ(s->GOVTS().Item(2).Relations,
              (std::vector<GovtRelation>{{1, 10 + 1, 0}, {1, 21, 0}, {1, 21, 0}}));
    EXPECT_EQ(s->GOVTS().Item(0).Relations, (std::vector<GovtRelation>{{0, 10, 0}, {0, 20, 0}, {0, 20, 0}}));
    EXPECT_TRUE(checkScenario(*s).empty()) << describe(checkScenario(*s));
}

TEST(ScenarioEdits, ARemovalARequiredReferenceForbidsIsRefusedAndNamesWhoNamesIt) {
    auto s = smallScenario();
    const std::vector<uint8_t> original = test::bytesOf(*s);
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string message;
    };
    // The message names the section and index of the record, its name when it has one, the first
    // record that names it and the field. Further referrers are only counted: the four tiles on
    // continent 0 give "TILE[0] … (and 3 more)".
    const Case cases[] = {
        {"the only era", [&] { s->Ages().Remove(0); },
         "cannot remove ERAS[0] \"Ancient\": TECH[0] \"Alphabet\" names it in Era (and 3 more)"},
        {"the player's civilization", [&] { s->RACES().Remove(1); },
         "cannot remove RACE[1] \"Greece\": LEAD[0] \"Caesar\" names it in Civ"},
        {"the continent of the tiles", [&] { s->conts().Remove(0); },
         "cannot remove CONT[0]: TILE[0] names it in CONTID (and 3 more)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case shares `s`, which is captured by reference. Each refusal must leave it
        // unchanged, or the next case and the byte comparison would start from a different
        // scenario.
        try {
            c.edit();
            ADD_FAILURE() << "not refused";
        } catch (const EditRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(test::bytesOf(*s) == original);
    }
}

TEST(ScenarioEdits, AUnitTypeTakesItsStrategyEntriesAndMapUnitsAlongAndUndoBringsThemBack) {
    auto s = smallScenario();
    for (const char* name : {"Warrior", "Archer"}) {
        BIC_PrototypeStructure p;
        p.Name.setStringValue(name);
        p.upgradeto = p.EnslaveResults = -1;
        p.prerequire = -1;
        p.Resource = {-1, -1, -1};
        s->PRTOS().Add(p);
    }
    // A copy of Warrior with SameAs 0 acts as Warrior's strategy entry, so PRTO holds Warrior,
    // Archer and that entry.
    BIC_PrototypeStructure defend = s->PRTOS().Item(0);
    defend.SameAs = 0;
    s->PRTOS().Add(defend);
    // Map units of types Archer, Warrior, Warrior's strategy entry and Archer.
    for (int32_t type : {1, 0, 2, 1}) {
        BIC_UnitStructure u;
        u.PRTOID = type;
        s->Units().Add(u);
    }
    s->RACES().Item(1).KingUnit = 1;
    const std::vector<uint8_t> original = test::bytesOf(*s);

    // Removing Warrior also removes its strategy entry (index 2) and the map units of types 0 and
    // 2. That leaves Archer alone as type 0, with both remaining units and the king unit moved
    // from 1 to 0.
    const Edit edit = s->PRTOS().Remove(0);
    EXPECT_EQ(s->PRTOS().Count(), 1);
    EXPECT_EQ(s->PRTOS().Item(0).Name.StringValue(), "Archer");
    std::vector<int32_t> units;
    for (const BIC_UnitStructure& u : s->Units().items()) units.push_back(u.PRTOID);
    EXPECT_EQ(units, (std::vector<int32_t>{0, 0})) << "the warriors of both entries leave the map";
    EXPECT_EQ(s->RACES().Item(1).KingUnit, 0);
    EXPECT_EQ(edit.steps.size(), 4u) << "two map units, the strategy entry, the unit type";
    EXPECT_TRUE(checkScenario(*s).empty()) << describe(checkScenario(*s));

    s->undo(edit);
    EXPECT_TRUE(test::bytesOf(*s) == original);
}

// ---- every index field follows a swap of the records it names

using Refs = std::vector<std::pair<int32_t, int32_t>>;  // (referring record, value), in walk order

// Each element of a field as (record, value) over all records of a section.
template <class C, class F>
Refs each(C& section, F values) {
    // Pairs each value with the index of the record that holds it, record by record. A record
    // whose extractor returns an empty vector adds nothing, which is how owner fields of the wrong
    // OwnerType are skipped.
    Refs out;
    for (int32_t r = 0; r < section.Count(); ++r)
        for (int32_t v : values(section.Item(r))) out.emplace_back(r, v);
    return out;
}
template <class C, class M>
Refs one(C& section, M member) {
    // For a single member; the value is converted to int32_t so that narrower integer fields fit
    // the same pair type.
    return each(section, [&](auto& rec) { return std::vector<int32_t>{int32_t(rec.*member)}; });
}
template <class C, class M>
Refs many(C& section, M member) {
    // For a member that is itself a sequence (an array or vector), giving one pair per element in
    // its stored order.
    return each(section,
                [&](auto& rec) { return std::vector<int32_t>((rec.*member).begin(), (rec.*member).end()); });
}

// One index field: the section that holds it, the section whose records it names, and a function
// that lists its values as (record, value) pairs.
struct IndexField {
    const char* what;
    SectionId from, to;
    std::function<Refs(BIC2&)> refs;
};

// The fields that hold an index of a record, by what the game's files say they mean. (No real file
// has telepads; the prototype tests cover those lists.)
std::vector<IndexField> indexFields() {
    using S = SectionId;
    // Adapts a member of the RULE section into such a function, capturing the member pointer by
    // value so that the lambda outlives this call.
    auto rule = [](auto member) { return [member](BIC2& s) { return one(s.Rules(), member); }; };
    return {
        {"BLDG BLDGDoubleHappiness", S::BLDG, S::BLDG,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::BLDGDoubleHappiness); }},
        {"BLDG BLDGContinentFree", S::BLDG, S::BLDG,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::BLDGContinentFree); }},
        {"BLDG reqBuilding", S::BLDG, S::BLDG,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::reqBuilding); }},
        {"BLDG reqGovernment", S::BLDG, S::GOVT,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::reqGovernment); }},
        {"BLDG reqtech", S::BLDG, S::TECH,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::reqtech); }},
        {"BLDG obsoluteby", S::BLDG, S::TECH,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::obsoluteby); }},
        {"BLDG Resource", S::BLDG, S::GOOD,
         [](BIC2& s) { return many(s.BLDGS(), &BIC_BuildingStructure::Resource); }},
        {"BLDG ProducePRTOID", S::BLDG, S::PRTO,
         [](BIC2& s) { return one(s.BLDGS(), &BIC_BuildingStructure::ProducePRTOID); }},
        {"CTZN prerequisite", S::CTZN, S::TECH,
         [](BIC2& s) { return one(s.CTZNS(), &BIC_CitizenStructure::prerequisite); }},
        {"GOOD prerequisite", S::GOOD, S::TECH,
         [](BIC2& s) { return one(s.GOODS(), &BIC_GoodStructure::prerequisite); }},
        {"GOVT ImmuneTo", S::GOVT, S::ESPN,
         [](BIC2& s) { return one(s.GOVTS(), &BIC_GovernmentStructure::ImmuneTo); }},
        {"GOVT prerequisite", S::GOVT, S::TECH,
         [](BIC2& s) { return one(s.GOVTS(), &BIC_GovernmentStructure::prerequisite); }},
        {"RULE AdvancedBarbarian", S::RULE, S::PRTO, rule(&BIC_RulesStructure::AdvancedBarbarian)},
        {"RULE BasicBarbarian", S::RULE, S::PRTO, rule(&BIC_RulesStructure::BasicBarbarian)},
        {"RULE BarbarianSea", S::RULE, S::PRTO, rule(&BIC_RulesStructure::BarbarianSea)},
        {"RULE DefaultDIFF", S::RULE, S::DIFF, rule(&BIC_RulesStructure::DefaultDIFF)},
        {"RULE BattleCreatedUnit", S::RULE, S::PRTO, rule(&BIC_RulesStructure::BattleCreatedUnit)},
        {"RULE ArmyUnit", S::RULE, S::PRTO, rule(&BIC_RulesStructure::ArmyUnit)},
        {"RULE ScoutUnit", S::RULE, S::PRTO, rule(&BIC_RulesStructure::ScoutUnit)},
        {"RULE CapturedPopUnit", S::RULE, S::PRTO, rule(&BIC_RulesStructure::CapturedPopUnit)},
        {"RULE FreeUnit", S::RULE, S::PRTO,
         [](BIC2& s) { return many(s.Rules(), &BIC_RulesStructure::FreeUnit); }},
        {"RULE FlagUnit", S::RULE, S::PRTO, rule(&BIC_RulesStructure::FlagUnit)},
        {"PRTO prerequire", S::PRTO, S::TECH,
         [](BIC2& s) { return one(s.PRTOS(), &BIC_PrototypeStructure::prerequire); }},
        {"PRTO upgradeto", S::PRTO, S::PRTO,
         [](BIC2& s) { return one(s.PRTOS(), &BIC_PrototypeStructure::upgradeto); }},
        {"PRTO Resource", S::PRTO, S::GOOD,
         [](BIC2& s) { return many(s.PRTOS(), &BIC_PrototypeStructure::Resource); }},
        {"PRTO SameAs", S::PRTO, S::PRTO,
         [](BIC2& s) { return one(s.PRTOS(), &BIC_PrototypeStructure::SameAs); }},
        {"PRTO EnslaveResults", S::PRTO, S::PRTO,
         [](BIC2& s) { return one(s.PRTOS(), &BIC_PrototypeStructure::EnslaveResults); }},
        {"PRTO StealthTargets", S::PRTO, S::PRTO,
         [](BIC2& s) { return many(s.PRTOS(), &BIC_PrototypeStructure::StealthTargets); }},
        {"RACE ShunnedGovt", S::RACE, S::GOVT,
         [](BIC2& s) { return one(s.RACES(), &BIC_RaceStructure::ShunnedGovt); }},
        {"RACE FavoriteGovt", S::RACE, S::GOVT,
         [](BIC2& s) { return one(s.RACES(), &BIC_RaceStructure::FavoriteGovt); }},
        {"RACE StartTech", S::RACE, S::TECH,
         [](BIC2& s) { return many(s.RACES(), &BIC_RaceStructure::StartTech); }},
        {"RACE KingUnit", S::RACE, S::PRTO,
         [](BIC2& s) { return one(s.RACES(), &BIC_RaceStructure::KingUnit); }},
        {"TECH Era", S::TECH, S::ERAS, [](BIC2& s) { return one(s.TECHS(), &BIC_TechnologyStructure::Era); }},
        {"TECH prerequisite", S::TECH, S::TECH,
         [](BIC2& s) { return many(s.TECHS(), &BIC_TechnologyStructure::prerequisite); }},
        {"TFRM prerequisite", S::TFRM, S::TECH,
         [](BIC2& s) { return one(s.TFRMS(), &BIC_TerraformStructure::prerequisite); }},
        {"TFRM Resource", S::TFRM, S::GOOD,
         [](BIC2& s) { return many(s.TFRMS(), &BIC_TerraformStructure::Resource); }},
        {"TERR WorkerJob", S::TERR, S::TFRM,
         [](BIC2& s) { return one(s.TERRS(), &BIC_TerrainStructure::WorkerJob); }},
        {"WCHR lWorldSize", S::WCHR, S::WSIZ,
         [](BIC2& s) { return one(s.WCHRS(), &BIC_WorldCharacteristicsStructure::lWorldSize); }},
        {"TILE Resource", S::TILE, S::GOOD,
         [](BIC2& s) { return one(s.TILES(), &BIC_TileStructure::Resource); }},
        {"TILE CityID", S::TILE, S::CITY, [](BIC2& s) { return one(s.TILES(), &BIC_TileStructure::CityID); }},
        {"TILE CLNYID", S::TILE, S::CLNY, [](BIC2& s) { return one(s.TILES(), &BIC_TileStructure::CLNYID); }},
        {"TILE CONTID", S::TILE, S::CONT, [](BIC2& s) { return one(s.TILES(), &BIC_TileStructure::CONTID); }},
        {"TILE real terrain", S::TILE, S::TERR,
         [](BIC2& s) {
             // The high bits of ConquestsTerrain are read as the real terrain and the low four
             // bits as the base terrain. For 0x21, real is 2 and base is 1, and 2 is past the
             // small scenario's two terrains.
             return each(s.TILES(), [](auto& t) { return std::vector<int32_t>{t.ConquestsTerrain >> 4}; });
         }},
        {"TILE base terrain", S::TILE, S::TERR,
         [](BIC2& s) {
             return each(s.TILES(), [](auto& t) { return std::vector<int32_t>{t.ConquestsTerrain & 15}; });
         }},
        {"CITY Building", S::CITY, S::BLDG,
         [](BIC2& s) { return many(s.CITIES(), &BIC_CityStructure::Building); }},
        {"CITY Owner (civilization)", S::CITY, S::RACE,
         [](BIC2& s) {
             // Owner names a civilization only when OwnerType is 2; with OwnerType 3 the next
             // entry reads it as a player. Any other type contributes no value.
             return each(s.CITIES(), [](auto& c) {
                 return c.OwnerType == 2 ? std::vector<int32_t>{c.Owner} : std::vector<int32_t>{};
             });
         }},
        {"CITY Owner (player)", S::CITY, S::LEAD,
         [](BIC2& s) {
             return each(s.CITIES(), [](auto& c) {
                 return c.OwnerType == 3 ? std::vector<int32_t>{c.Owner} : std::vector<int32_t>{};
             });
         }},
        {"UNIT PRTOID", S::UNIT, S::PRTO, [](BIC2& s) { return one(s.Units(), &BIC_UnitStructure::PRTOID); }},
        {"UNIT ExpLevel", S::UNIT, S::EXPR,
         [](BIC2& s) { return one(s.Units(), &BIC_UnitStructure::ExpLevel); }},
        {"UNIT Owner (civilization)", S::UNIT, S::RACE,
         [](BIC2& s) {
             return each(s.Units(), [](auto& u) {
                 return u.OwnerType == 2 ? std::vector<int32_t>{u.Owner} : std::vector<int32_t>{};
             });
         }},
        {"SLOC Starter", S::SLOC, S::RACE,
         [](BIC2& s) {
             return each(s.SLOCS(), [](auto& l) {
                 return l.OwnerType == 2 ? std::vector<int32_t>{l.Starter} : std::vector<int32_t>{};
             });
         }},
        {"CLNY Owner", S::CLNY, S::RACE,
         [](BIC2& s) {
             return each(s.CLNYS(), [](auto& c) {
                 return c.OwnerType == 2 ? std::vector<int32_t>{c.Owner} : std::vector<int32_t>{};
             });
         }},
        {"GAME PlayableCiv", S::GAME, S::RACE,
         [](BIC2& s) { return many(s.GAMES(), &BIC_GameStructure::PlayableCiv); }},
        {"LEAD StartUnitID", S::LEAD, S::PRTO,
         [](BIC2& s) {
             // A player's start units are a list of records; only their StartUnitID values are
             // index references.
             return each(s.LEADS(), [](auto& p) {
                 std::vector<int32_t> v;
                 for (auto& u : p.StartUnits) v.push_back(u.StartUnitID);
                 return v;
             });
         }},
        {"LEAD InitEra", S::LEAD, S::ERAS,
         [](BIC2& s) { return one(s.LEADS(), &BIC_PlayerStructure::InitEra); }},
        {"LEAD Government", S::LEAD, S::GOVT,
         [](BIC2& s) { return one(s.LEADS(), &BIC_PlayerStructure::Government); }},
        {"LEAD Civ", S::LEAD, S::RACE, [](BIC2& s) { return one(s.LEADS(), &BIC_PlayerStructure::Civ); }},
    };
}

// For each field, one swap is tried in the first of the three files that has a usable reference.
// The test checks that the reference follows its record and that undo restores every value of the
// field.
TEST(ScenarioEdits, EveryIndexFieldFollowsASwapOfWhatItNames) {
    VORN_REQUIRE_TESTDATA(testdata);
    std::vector<std::unique_ptr<BIC2>> files;
    for (const char* f : {"rules/conquests.biq", "scenarios/Manhattan.biq", "expanded/5 Mesoamerica.biq"}) {
        SilentDiagnostics quiet;
        bool ok = false;
        files.push_back(test::readScenario(test::readFileBytes(testdata / f), quiet, ok));
        ASSERT_TRUE(ok) << f;
    }
    for (const IndexField& field : indexFields()) {
        SCOPED_TRACE(field.what);
        bool tried = false;
        for (auto& s : files) {
            BicSection* target = s->section(field.to);
            BicSection* from = s->section(field.from);
            // Needs at least three target records and both sections present and valid; otherwise
            // the next file is tried.
            if (!target || !target->isValid() || target->Count() < 3 || !from || !from->isValid()) continue;
            const Refs before = field.refs(*s);
            // The first element naming a record, the record before or after it as the other one, and a
            // referring record other than those two (a swap moves them).
            for (size_t k = 0; k < before.size() && !tried; ++k) {
                const auto [record, v] = before[k];
                if (v < 0 || v >= target->Count()) continue;
                // The partner record is the next one, or the previous one at the end: with 10
                // records, v = 4 gives w = 5 and v = 9 gives w = 8.
                const int32_t w = v + 1 < target->Count() ? v + 1 : v - 1;
                // When a section names its own records, swapping the referring record moves it
                // too, and after[k] would no longer belong to the same record. Such elements are
                // passed over.
                if (field.from == field.to && (record == v || record == w)) continue;
                if (field.to == SectionId::PRTO &&
                    (s->PRTOS().Item(v).SameAs == -1) != (s->PRTOS().Item(w).SameAs == -1))
                    continue;  // unit types swap within their kind
                tried = true;
                const Edit edit = target->swapRecords(v, w);
                const Refs after = field.refs(*s);
                ASSERT_EQ(after.size(), before.size());
                // Element k keeps its referring record and now holds w, since its record moved
                // there. Other elements may change as well; only their count must stay the same.
                EXPECT_EQ(after[k], std::make_pair(record, w)) << "element " << k;
                s->undo(edit);
                EXPECT_EQ(field.refs(*s), before);
            }
        }
        // A field that no file exercises fails, so the table cannot hold an entry that is never
        // checked.
        EXPECT_TRUE(tried) << "no file names a record in this field";
    }
}

// ---- a table of edits on real files, each checked, written and read back; then all taken back

using Row = test::EditRow;

// A city or colony inserted by an edit stands on a free tile, which names it: a field edit of its
// own, taken back by the function returned.
template <class R>
std::function<void()> placeOnFreeTile(BIC2& s, BicCollection<R>& places, int32_t index,
                                      int16_t BIC_TileStructure::*field) {
    // Moves the place at `index` onto a free tile and makes that tile's field name it, so the
    // check finds them in agreement. The returned function restores the tile to -1 and the old
    // coordinates. It captures `s` and `places` by reference, so it must run while both still
    // exist and before the record at `index` is undone.
    const test::FreeTile spot = test::freeTile(s);
    R& place = places.Item(index);
    const int32_t oldX = place.X, oldY = place.Y;
    place.X = spot.x;
    place.Y = spot.y;
    s.TILES().Item(spot.tile).*field = int16_t(index);
    return [&s, &places, index, field, spot, oldX, oldY] {
        s.TILES().Item(spot.tile).*field = -1;
        places.Item(index).X = oldX;
        places.Item(index).Y = oldY;
    };
}

// Runs the edits in order on `s`: returns the undo of each that was made (in order) and the rows
// that were refused. After each edit the scenario checks clean and writes bytes that read back to
// the same bytes; a refused edit leaves it unchanged.
std::pair<std::vector<std::function<void()>>, std::set<std::string>> runTable(BIC2& s) {
    // Rows apply to sections of at least two records, because edits below use index 1 and the last
    // index. A row whose section is missing or invalid is skipped without counting as made or
    // refused.
    const std::vector<Row> rows = test::editTableRows();

    std::vector<std::function<void()>> undos;
    std::set<std::string> refused;
    for (const Row& row : rows) {
        BicSection* sec = s.section(row.section);
        if (!sec || !sec->isValid() || sec->Count() < 2) continue;
        const std::string name = test::editRowName(row);
        SCOPED_TRACE(name);
        const std::vector<uint8_t> before = test::bytesOf(s);
        // The edited section is passed as `unknown`, so its unnamed records, whose indices this
        // edit changes, are left out of the comparison.
        const std::multiset<std::string> referencesBefore = namedReferences(s, row.section);
        const int32_t last = sec->Count() - 1;
        std::function<void()> fixUp;
        try {
            Edit edit;
            switch (row.op) {
                // For unit types, records 1 and 2 are swapped; every other section swaps its first
                // and last records.
                case Row::Swap:
                    // Unit types swap within their kind: a primary entry with a primary entry.
                    edit = sec->swapRecords(row.section == SectionId::PRTO ? 1 : 0,
                                            row.section == SectionId::PRTO ? 2 : last);
                    break;
                case Row::Copy:
                    // `continue` here leaves the row loop: nothing is recorded as made or refused,
                    // and no checks run for this row.
                    if (row.section == SectionId::CONT) continue;  // a continent is its tiles
                    // For unit types the source is the record that the last entry's SameAs names;
                    // other sections copy record 1.
                    edit = sec->copyRecord(row.section == SectionId::PRTO ? s.PRTOS().Item(last).SameAs : 1);
                    break;
                case Row::Insert:
                    if (row.section == SectionId::CONT) {
                        BIC_ContinentStructure water;  // empty, so that it needs no tiles
                        edit = s.conts().Insert(1, water);
                    } else {
                        // A copy of the last record is inserted at index 1, moving every record
                        // from 1 on up by one.
                        edit = sec->insertRecord(1, *sec->recordCopy(last));
                    }
                    break;
                case Row::Remove:
                    // Removes record 1; whether references to it may be cleared decides whether
                    // this is refused.
                    edit = sec->removeRecord(1);
                    break;
            }
            // Every reference still names the record it named; an insert or a copy adds the new
            // record's.
            const std::multiset<std::string> referencesAfter = namedReferences(s, row.section);
            // A swap must leave the multiset exactly as it was. An insert or a copy may only add
            // references: std::includes works here because multiset iteration is sorted, and it
            // respects repeated strings. After a removal, references to the removed record are
            // gone, so no comparison is made.
            if (row.op == Row::Swap) {
                EXPECT_EQ(referencesAfter, referencesBefore);
            } else if (row.op != Row::Remove) {
                EXPECT_TRUE(std::includes(referencesAfter.begin(), referencesAfter.end(),
                                          referencesBefore.begin(), referencesBefore.end()));
            }
            // A city or colony that was inserted or copied gets a free tile of its own, so the
            // check after the edit does not report its placement.
            if (row.op != Row::Remove && row.op != Row::Swap) {
                if (row.section == SectionId::CITY)
                    fixUp = placeOnFreeTile(s, s.CITIES(), edit.index, &BIC_TileStructure::CityID);
                if (row.section == SectionId::CLNY)
                    fixUp = placeOnFreeTile(s, s.CLNYS(), edit.index, &BIC_TileStructure::CLNYID);
            }
            // The place is taken off its tile first, while the inserted record still exists at
            // edit.index, and only then is the edit itself undone.
            undos.push_back([&s, edit, fixUp] {
                if (fixUp) fixUp();
                s.undo(edit);
            });
        } catch (const EditRefused& e) {
            refused.insert(name);
            // A refusal must name a record ("RACE[1]" and the like, hence the "]"), and the
            // scenario's bytes must equal those from before the attempt.
            EXPECT_NE(std::string(e.what()).find("]"), std::string::npos) << "names a record: " << e.what();
            EXPECT_EQ(test::bytesOf(s), before) << "a refused edit changes nothing";
            continue;
        }
        // After each edit that was made, the scenario must have no error. Its bytes must read back
        // and write again to the same bytes.
        const std::vector<Finding> findings = checkScenario(s);
        EXPECT_TRUE(findings.empty()) << describe(findings);
        const std::vector<uint8_t> bytes = test::bytesOf(s);
        SilentDiagnostics quiet;
        bool ok = false;
        auto back = test::readScenario(bytes, quiet, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(test::bytesOf(*back), bytes);
    }
    // Undo functions come in the order the edits were made; the caller runs them from last to
    // first.
    return {std::move(undos), std::move(refused)};
}

TEST(ScenarioEdits, ATableOfEditsKeepsRealFilesCleanAndUndoGivesTheOriginalBytes) {
    VORN_REQUIRE_TESTDATA(testdata);
    struct File {
        fs::path path;
        std::set<std::string> refused;  // what the rules of references refuse in it
        size_t made;                    // edits made
    };
    // Eras: every civilization has four era animations and techs need their era. Terrains: a unit
    // type has fourteen free-terrain bytes and map tiles stand on the plains. Civilizations: a unit
    // type's availability has 32 bits and Manhattan's units belong to the second one.
    const File files[] = {
        {testdata / "rules" / "conquests.biq",
         {"ERAS copy", "ERAS insert", "ERAS remove", "RACE copy", "RACE insert", "TERR copy", "TERR insert"},
         53},
        {testdata / "expanded" / "5 Mesoamerica.biq",
         {"ERAS copy", "ERAS insert", "ERAS remove", "TERR copy", "TERR insert", "TERR remove"},
         69},
        {testdata / "scenarios" / "Manhattan.biq",
         {"ERAS copy", "ERAS insert", "ERAS remove", "RACE copy", "RACE insert", "RACE remove", "TERR copy",
          "TERR insert", "TERR remove"},
         66},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.path.filename().string());
        const std::vector<uint8_t> original = test::readFileBytes(f.path);
        SilentDiagnostics quiet;
        bool ok = false;
        auto s = test::readScenario(original, quiet, ok);
        ASSERT_TRUE(ok);
        // Each edit in the table is applied on top of the ones before it, so the whole table runs
        // on one scenario.
        auto [undos, refused] = runTable(*s);
        EXPECT_EQ(refused, f.refused);
        EXPECT_EQ(undos.size(), f.made);
        // Undos run from last to first, because each edit's indices assume the records exactly as
        // the earlier edits left them.
        for (size_t k = undos.size(); k-- > 0;) undos[k]();
        EXPECT_TRUE(test::bytesOf(*s) == original) << "undo in reverse order gives the original bytes";
    }
}

}  // namespace
}  // namespace vorn

// The demo game folder: every file it writes reads back through the project's readers (scenario files
// byte for byte and checking clean, PCX images), its texts and art cover every record, references
// stay in range, and a folder of someone else's files is never written into.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/vorn/pcx.h"
#include "demo/demo_folder.h"
#include "demo/demo_rules.h"
#include "scenario/bic2.h"
#include "scenario/check.h"
#include "tests/support/testdata.h"

namespace vorn::demo {
namespace {

namespace fs = std::filesystem;
using companion::PcxImage;
using companion::PcxResult;

// The demo, written once for every test here.
class DemoFolder : public ::testing::Test {
protected:
    // The demo is written once for the whole suite into a temporary directory. The paths
    // writeDemoFolder returns are kept in written_ for every test, and TearDownTestSuite frees the
    // list before the directory.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        written_ = new std::vector<fs::path>(writeDemoFolder(dir_->path() / "demo"));
    }
    static void TearDownTestSuite() {
        delete written_;
        delete dir_;
    }
    static fs::path root() { return dir_->path() / "demo"; }

    // Parses a scenario file with BIC2::deserialize and expects it to succeed and use up every
    // byte. Failures are EXPECTs, so the object still comes back. The raw bytes can also be
    // returned, for the round-trip comparison.
    static std::unique_ptr<BIC2> read(const fs::path& path, std::vector<uint8_t>* bytesOut = nullptr) {
        auto sc = std::make_unique<BIC2>();
        const auto bytes = test::readFileBytes(path);
        StreamBuffer s;
        s.setBuffer(bytes);
        SilentDiagnostics quiet;
        EXPECT_TRUE(sc->deserialize(s, quiet)) << path << ": " << sc->lastError;
        EXPECT_TRUE(s.EOS()) << path;
        if (bytesOut) *bytesOut = bytes;
        return sc;
    }

    static test::TempDir* dir_;
    static std::vector<fs::path>* written_;
};
test::TempDir* DemoFolder::dir_ = nullptr;
std::vector<fs::path>* DemoFolder::written_ = nullptr;

// Entries of a civilopedia-style text: "#KEY" and the lines up to the next "#"; comments dropped.
std::map<std::string, std::vector<std::string>> entries(const fs::path& path) {
    const auto bytes = test::readFileBytes(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::vector<std::string>> out;
    std::string line, key;
    while (std::getline(in, line)) {
        // Empty lines and ';' comments are skipped, and lines before the first key are dropped.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '#') {
            key = line.substr(1);
            // Using out[key] creates the entry even when no lines follow, so keys with no body,
            // such as EOF, are still found.
            out[key];
        } else if (!key.empty()) {
            out[key].push_back(line);
        }
    }
    return out;
}

// Sections of an INI file and their keys.
std::map<std::string, std::map<std::string, std::string>> ini(const fs::path& path) {
    const auto bytes = test::readFileBytes(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::map<std::string, std::string>> out;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto eq = line.find('=');
        // A bracketed line is taken as a section before '=' is looked for. Keys that come before
        // any section go under the empty name, and any other line fails the test.
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (eq != std::string::npos) {
            out[section][line.substr(0, eq)] = line.substr(eq + 1);
        } else {
            ADD_FAILURE() << path << ": not an INI line: " << line;
        }
    }
    return out;
}

fs::path gameFile(const fs::path& root, std::string gamePath) {
    // The game's own paths use backslashes, which are turned into '/' before they are joined to
    // the root.
    std::replace(gamePath.begin(), gamePath.end(), '\\', '/');
    return root / gamePath;
}

// A cell of an icon sheet holds something other than the transparent magenta.
bool drawn(const PcxImage& img, int x, int y, int w, int h) {
    // The part is non-empty when some pixel of the w by h cell is not kTransparentIndex.
    return !img.usedPart({x, y, x + w, y + h}, PcxImage::kTransparentIndex, PcxImage::Background::Equal)
                .empty();
}

TEST_F(DemoFolder, EveryFileReadsBackAndScenarioFilesRoundTrip) {
    // Each required path must be among those writeDemoFolder reported.
    for (const char* required :
         {"conquests.biq", "Scenarios/Demo Islands.biq", "Scenarios/Demo Islands/Text/Civilopedia.txt",
          "Text/Civilopedia.txt", "Text/PediaIcons.txt", "Text/version.txt", "Art/Units/units_32.pcx",
          "Art/Units/Settler/Settler.INI", "Art/City Screen/buildings-large.pcx",
          "Art/City Screen/buildings-small.pcx", "Art/Advisors/science_ancient.pcx",
          "Art/Advisors/science_middle.pcx", "Art/Advisors/science_industrial.pcx",
          "Art/Advisors/science_modern.pcx", "Art/Advisors/techboxes.pcx", "Art/tech chooser/scienceNAV.pcx",
          "Art/Advisors/foreign.pcx"})
        EXPECT_NE(std::find(written_->begin(), written_->end(), root() / required), written_->end())
            << required;

    int scenarios = 0, images = 0, texts = 0;
    // Every reported path must be a regular file, and it is checked by its extension. An extension
    // not listed below fails the test.
    for (const fs::path& f : *written_) {
        SCOPED_TRACE(f.string());
        ASSERT_TRUE(fs::is_regular_file(f));
        const std::string ext = f.extension().string();
        if (ext == ".biq") {
            std::vector<uint8_t> bytes;
            auto sc = read(f, &bytes);
            StreamBuffer out;
            SilentDiagnostics quiet;
            // Writing the parsed scenario back must give the file's exact bytes.
            sc->serialize(out, quiet);
            EXPECT_TRUE(out.data() == bytes);
            // What `vorn-cli check` prints; nothing for a sound file.
            std::string findings;
            for (const Finding& finding : checkScenario(*sc)) findings += finding.text() + "\n";
            EXPECT_EQ(findings, "");
            EXPECT_EQ(sc->header.StringValue(), "BICX");
            EXPECT_EQ(sc->formatVersion(), kV12_08);
            // Only the sections that sectionInfo marks as rules must be valid.
            for (int i = 0; i < kSectionCount; ++i) {
                if (sectionInfo(SectionId(i)).rules) {
                    EXPECT_TRUE(sc->section(SectionId(i))->isValid()) << i;
                }
            }
            ++scenarios;
        } else if (ext == ".pcx") {
            PcxImage img;
            EXPECT_EQ(PcxImage::read(f, img), PcxResult::Ok);
            ++images;
        } else if (ext == ".txt" || ext == ".INI") {
            // Plain text of the game's code page: no bytes a Windows-1252 reader would stumble on.
            const auto bytes = test::readFileBytes(f);
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                                    [](uint8_t b) { return b == '\n' || (b >= 32 && b < 127); }));
            ++texts;
        } else {
            ADD_FAILURE() << "unexpected file";
        }
    }
    // Two scenario files are expected, conquests.biq and Demo Islands.biq, along with more than
    // 100 images and at least 6 texts.
    EXPECT_EQ(scenarios, 2);
    EXPECT_GT(images, 100);
    EXPECT_GE(texts, 6);
}

TEST_F(DemoFolder, ReferencesStayInRange) {
    auto sc = read(root() / "Scenarios/Demo Islands.biq");
    BIC2& s = *sc;
    const int techs = s.TECHS().Count(), units = s.PRTOS().Count(), goods = s.GOODS().Count(),
              buildings = s.BLDGS().Count(), govts = s.GOVTS().Count(), races = s.RACES().Count();
    EXPECT_EQ(techs, 12);
    EXPECT_EQ(s.Ages().Count(), 4);
    std::vector<std::string> bad;
    // -1 passes as "none", and any other value must lie in [0, count). Values that fail are
    // collected with their field name, so the last EXPECT reports them all at once.
    auto check = [&](const std::string& what, int32_t value, int count) {
        if (value < -1 || value >= count) bad.push_back(what + " = " + std::to_string(value));
    };
    // Checks every element of a list field against the same count.
    auto each = [&](const std::string& what, const auto& values, int count) {
        for (int32_t v : values) check(what, v, count);
    };
    for (const auto& b : s.BLDGS().items()) {
        for (int32_t v : {b.reqtech, b.obsoluteby}) check("BLDG tech", v, techs);
        for (int32_t v : {b.reqBuilding, b.BLDGDoubleHappiness, b.BLDGAllFree, b.BLDGContinentFree})
            check("BLDG building", v, buildings);
        each("BLDG resource", b.Resource, goods);
        check("BLDG government", b.reqGovernment, govts);
        check("BLDG unit", b.ProducePRTOID, units);
    }
    std::set<int32_t> eras;
    for (const auto& t : s.TECHS().items()) {
        each("TECH prerequisite", t.prerequisite, techs);
        eras.insert(t.Era);
        EXPECT_GE(t.X, 0);
        // A 150 by 50 box at the tech's position must fit inside 1024 by 768, the size the advisor
        // screens are checked to have below.
        EXPECT_LE(t.X + 150, 1024);
        EXPECT_LE(t.Y + 50, 768);
    }
    // The techs use exactly eras 0 to 3, one for each of the 4 ages.
    EXPECT_EQ(eras, (std::set<int32_t>{0, 1, 2, 3}));
    for (const auto& u : s.PRTOS().items()) {
        check("PRTO tech", u.prerequire, techs);
        for (int32_t v : {u.upgradeto, u.SameAs, u.EnslaveResults}) check("PRTO unit", v, units);
        each("PRTO resource", u.Resource, goods);
        // Each unit's AIstrat has exactly one bit set.
        EXPECT_EQ(__builtin_popcount(uint32_t(u.AIstrat)), 1) << u.Name.StringValue();
    }
    EXPECT_EQ(s.PRTOS().FirstStrategyIndex(), prto::kSpearmanOffence);
    for (const auto& g : s.GOODS().items()) check("GOOD tech", g.prerequisite, techs);
    for (const auto& g : s.GOVTS().items()) {
        check("GOVT tech", g.prerequisite, techs);
        // Each government has one relation entry for every government.
        EXPECT_EQ(g.NumRelations, govts);
    }
    for (const auto& c : s.CTZNS().items()) check("CTZN tech", c.prerequisite, techs);
    for (const auto& t : s.TFRMS().items()) {
        check("TFRM tech", t.prerequisite, techs);
        each("TFRM resource", t.Resource, goods);
    }
    for (const auto& t : s.TERRS().items()) EXPECT_EQ(t.NumResources, goods);
    for (const auto& r : s.RACES().items()) {
        for (int32_t v : {r.ShunnedGovt, r.FavoriteGovt}) check("RACE government", v, govts);
        each("RACE tech", r.StartTech, techs);
        check("RACE king", r.KingUnit, units);
    }
    const BIC_RulesStructure& rule = s.Rules().Item(0);
    for (int32_t v : {rule.AdvancedBarbarian, rule.BasicBarbarian, rule.BarbarianSea, rule.BattleCreatedUnit,
                      rule.ArmyUnit, rule.ScoutUnit, rule.CapturedPopUnit, rule.FreeUnit[0], rule.FreeUnit[1],
                      rule.FlagUnit})
        check("RULE unit", v, units);
    check("RULE difficulty", rule.DefaultDIFF, s.DIFFS().Count());
    check("RULE resource", rule.ResourceThatReplacesHuts, goods);

    // The map and what stands on it.
    const BIC_WorldMapStructure& wmap = s.WMAPS().Item(0);
    EXPECT_EQ(wmap.NumResources, goods);
    // Only tiles where x + y is even exist, so the count is half of Width * Height: a 100 by 100
    // map would hold 5000.
    ASSERT_EQ(s.TILES().Count(), wmap.Width * wmap.Height / 2);
    for (const auto& t : s.TILES().items()) {
        check("TILE resource", t.Resource, goods);
        check("TILE city", t.CityID, s.CITIES().Count());
        EXPECT_TRUE(t.CONTID >= 0 && t.CONTID < s.conts().Count());
    }
    for (const auto& c : s.CITIES().items()) {
        each("CITY building", c.Building, buildings);
        check("CITY owner", c.Owner, races);
        const int32_t tile = s.TILES().GetTileID(c.X, c.Y);
        ASSERT_TRUE(tile >= 0 && tile < s.TILES().Count());
        // A city's tile must point back to that city. The city's index comes from its offset in
        // items().
        EXPECT_EQ(s.TILES().Item(tile).CityID, &c - s.CITIES().items().data());
    }
    for (const auto& u : s.Units().items()) {
        check("UNIT prototype", u.PRTOID, units);
        check("UNIT owner", u.Owner, races);
        // A unit must stand inside the map, on a tile where x + y is even.
        EXPECT_TRUE(u.X >= 0 && u.X < wmap.Width && u.Y >= 0 && u.Y < wmap.Height && (u.X + u.Y) % 2 == 0);
    }
    for (const auto& l : s.SLOCS().items()) check("SLOC civilization", l.Starter, races);
    for (const auto& p : s.LEADS().items()) {
        check("LEAD civilization", p.Civ, races);
        check("LEAD government", p.Government, govts);
        check("LEAD difficulty", p.Difficulty, s.DIFFS().Count());
    }
    each("GAME civilization", s.GAMES().Item(0).PlayableCiv, races);
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

TEST_F(DemoFolder, TheMapHasContinentsRiversAndTheCivilizations) {
    auto sc = read(root() / "Scenarios/Demo Islands.biq");
    BIC2& s = *sc;
    ASSERT_TRUE(s.hasMap());
    int landBodies = 0;
    // Bodies with Class 1 and a Size of at least 20 are counted.
    for (const auto& c : s.conts().items()) landBodies += c.Class == 1 && c.Size >= 20;
    EXPECT_GE(landBodies, 3);

    // Rivers run on edges that both tiles beside them carry: the north-east edge of a tile is the
    // south-west edge of its north-east neighbour, and so on.
    const BIC_Tile& tiles = s.TILES();
    const int w = s.WMAPS().Item(0).Width, h = s.WMAPS().Item(0).Height;
    int riverTiles = 0;
    for (int y = 0; y < h; ++y)
        for (int x = y % 2; x < w; x += 2) {
            const uint8_t r = tiles.Item(tiles.GetTileID(x, y)).RiverCrossings;
            riverTiles += r != 0;
            const struct {
                uint8_t edge;
                int dx, dy;
                uint8_t opposite;
            } sides[] = {{0x02, 1, -1, 0x20}, {0x08, 1, 1, 0x80}};
            // Only two directions are checked from each tile. The other two are covered when the
            // neighbour is visited. A neighbour off the top or bottom row is skipped.
            for (const auto& side : sides) {
                if (y + side.dy < 0 || y + side.dy >= h) continue;
                const uint8_t other = tiles.Item(tiles.GetTileID(x + side.dx, y + side.dy)).RiverCrossings;
                EXPECT_EQ(bool(r & side.edge), bool(other & side.opposite)) << x << "," << y;
            }
        }
    EXPECT_GT(riverTiles, 10);

    // Each civilization: a starting location, a capital and a second city, on land.
    std::map<int32_t, int> cities;
    for (const auto& c : s.CITIES().items()) {
        ++cities[c.Owner];
        EXPECT_LT(tiles.Item(tiles.GetTileID(c.X, c.Y)).ConquestsTerrain >> 4, 11) << c.Name.StringValue();
    }
    // Owners 1 to 4 have two cities each, and no other owner has any.
    EXPECT_EQ(cities, (std::map<int32_t, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
    ASSERT_EQ(s.SLOCS().Count(), kPlayableCivs);
    for (const auto& l : s.SLOCS().items())
        EXPECT_TRUE(tiles.Item(tiles.GetTileID(l.X, l.Y)).C3CBonuses & 0x08) << l.X << "," << l.Y;
    // Every picture of a tile fits the terrains around it.
    BIC_Tile copy;
    // The copy is taken before CalculateImages. The recalculation must return 0 and leave every
    // image and File as they were stored.
    for (const auto& t : tiles.items()) copy.Add(t);
    EXPECT_EQ(s.TILES().CalculateImages(), 0);
    for (int i = 0; i < tiles.Count(); ++i) {
        EXPECT_EQ(tiles.Item(i).image, copy.Item(i).image);
        EXPECT_EQ(tiles.Item(i).File, copy.Item(i).File);
    }
}

TEST_F(DemoFolder, TextsAndArtCoverEveryRecord) {
    auto rules = read(root() / "conquests.biq");
    BIC2& r = *rules;
    const auto pedia = entries(root() / "Text/Civilopedia.txt");
    const auto icons = entries(root() / "Text/PediaIcons.txt");
    EXPECT_TRUE(pedia.count("EOF"));
    EXPECT_TRUE(icons.count("EOF"));
    EXPECT_EQ(pedia.at("GAME_CONCEPTS_KEYS").size(), 2u);

    // Each key needs KEY and DESC_KEY entries in the Civilopedia. When twoIcons is set, ICON_KEY
    // must also list two readable files, the first 128 pixels wide and the second 32.
    auto covered = [&](const std::string& key, bool twoIcons) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(pedia.count(key));
        EXPECT_TRUE(pedia.count("DESC_" + key));
        if (!twoIcons) return;
        ASSERT_TRUE(icons.count("ICON_" + key));
        const auto& files = icons.at("ICON_" + key);
        ASSERT_EQ(files.size(), 2u);
        PcxImage large, small;
        ASSERT_EQ(PcxImage::read(gameFile(root(), files[0]), large), PcxResult::Ok) << files[0];
        ASSERT_EQ(PcxImage::read(gameFile(root(), files[1]), small), PcxResult::Ok) << files[1];
        EXPECT_EQ(large.width(), 128);
        EXPECT_EQ(small.width(), 32);
    };
    // Only units whose SameAs is below 0 need their own entries and an animation folder from
    // ANIMNAME_. That folder's INI must have a ROAD animation exactly when the unit has worker
    // actions.
    for (const auto& u : r.PRTOS().items())
        if (u.SameAs < 0) {
            covered(u.ID.StringValue(), true);
            const std::string folder = icons.at("ANIMNAME_" + u.ID.StringValue()).at(0);
            const auto sections = ini(root() / "Art/Units" / folder / (folder + ".INI"));
            EXPECT_EQ(sections.at("Speed").at("Normal Speed"), "225");
            EXPECT_TRUE(sections.at("Animations").count("DEFAULT"));
            EXPECT_EQ(sections.at("Animations").count("ROAD"), u.PTWWorkerActions != 0) << folder;
            EXPECT_EQ(sections.at("Version").at("VERSION"), "1");
        }
    for (const auto& x : r.RACES().items()) covered(x.ID.StringValue(), true);
    for (const auto& x : r.GOODS().items()) covered(x.ID.StringValue(), true);
    for (const auto& x : r.GOVTS().items()) covered(x.ID.StringValue(), true);
    for (const auto& x : r.TERRS().items()) covered(x.ID.StringValue(), true);
    for (const auto& x : r.TFRMS().items()) covered(x.ID.StringValue(), true);
    // Techs have no ICON_ entry. Instead, the key itself names a 32-wide file and the key with
    // _LARGE names a 128-wide file.
    for (const auto& t : r.TECHS().items()) {
        covered(t.ID.StringValue(), false);
        for (auto [suffix, side] : {std::pair{"", 32}, std::pair{"_LARGE", 128}}) {
            const auto& file = icons.at(t.ID.StringValue() + suffix).at(0);
            PcxImage img;
            ASSERT_EQ(PcxImage::read(gameFile(root(), file), img), PcxResult::Ok) << file;
            EXPECT_EQ(img.width(), side);
        }
    }

    // Buildings: the icon kind, the sheet row, then one file per column, large ones first.
    const PcxImage small = PcxImage::load(root() / "Art/City Screen/buildings-small.pcx");
    const PcxImage large = PcxImage::load(root() / "Art/City Screen/buildings-large.pcx");
    for (int b = 0; b < r.BLDGS().Count(); ++b) {
        const std::string key = r.BLDGS().Item(b).ID.StringValue();
        covered(key, false);
        const auto& lines = icons.at("ICON_" + key);
        const IconKind kind = buildingIconKind(b);
        // A kind with 3 columns, for example, gives 2 + 2 * 3 = 8 lines.
        ASSERT_EQ(lines.size(), 2u + 2u * size_t(iconColumns(kind))) << key;
        EXPECT_EQ(lines[0], iconKindName(kind));
        EXPECT_EQ(lines[1], std::to_string(b));
        for (size_t i = 2; i < lines.size(); ++i) {
            PcxImage img;
            EXPECT_EQ(PcxImage::read(gameFile(root(), lines[i]), img), PcxResult::Ok) << lines[i];
        }
        for (int col = 0; col < 5; ++col) {
            const bool used = col < iconColumns(kind);
            // Cells start at offset 33 on a pitch of 33 for the small sheet (32 by 32 cells) and
            // on pitches of 51 and 41 for the large one (50 by 40 cells). Building b sits in row
            // b. Only its first iconColumns cells are drawn, and the rest of the 5 stay
            // transparent.
            EXPECT_EQ(drawn(small, 33 + 33 * col, 33 + 33 * b, 32, 32), used) << key << " column " << col;
            EXPECT_EQ(drawn(large, 33 + 51 * col, 33 + 41 * b, 50, 40), used) << key << " column " << col;
        }
    }
    // Palette entry 255 holds the magenta, 0xFF00FF.
    EXPECT_EQ(small.color(255), 0xFF00FFu);

    // Unit icons: each unit's cell of the 14-column sheet, on the purple grid.
    const PcxImage units = PcxImage::load(root() / "Art/Units/units_32.pcx");
    // 14 cells of 33 pixels plus one closing grid line make 463 pixels.
    EXPECT_EQ(units.width(), 14 * 33 + 1);
    EXPECT_EQ(units.color(units.pixel(0, 0)), 182u | 182u << 16);
    // A unit's icon number picks its column (icon % 14) and row (icon / 14). Icon 15, for example,
    // sits at (34, 34). The last cell of the first row stays blank.
    for (const auto& u : r.PRTOS().items())
        EXPECT_TRUE(drawn(units, 1 + 33 * (u.icon % 14), 1 + 33 * (u.icon / 14), 32, 32))
            << u.Name.StringValue();
    EXPECT_FALSE(drawn(units, 1 + 33 * 13, 1, 32, 32));

    for (const char* era : {"ancient", "middle", "industrial", "modern"}) {
        const PcxImage screen =
            PcxImage::load(root() / "Art/Advisors" / (std::string("science_") + era + ".pcx"));
        EXPECT_EQ(screen.width(), 1024);
        EXPECT_EQ(screen.height(), 768);
    }
    const auto version = entries(root() / "Text/version.txt");
    EXPECT_EQ(version.at("VERSION"), std::vector<std::string>{"1.22f"});
}

TEST(DemoFolderSafety, AFolderOfOtherFilesIsLeftAlone) {
    test::TempDir dir;
    const fs::path mine = dir / "game";
    fs::create_directories(mine);
    test::writeFileBytes(mine / "conquests.biq", {'m', 'i', 'n', 'e'});
    // A folder holding a conquests.biq that is not the demo's is refused with invalid_argument.
    // The file is left untouched and no marker file is created.
    EXPECT_THROW(writeDemoFolder(mine), std::invalid_argument);
    EXPECT_EQ(test::readFileBytes(mine / "conquests.biq"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(fs::exists(mine / kMarkerFile));

    test::writeFileBytes(dir / "a file", {});
    // A name that is a plain file is refused too.
    EXPECT_THROW(writeDemoFolder(dir / "a file"), std::invalid_argument);

    // An earlier demo is written again, to the same bytes.
    const fs::path demo = dir / "demo";
    const auto first = writeDemoFolder(demo);
    const auto bytes = test::readFileBytes(demo / "Scenarios/Demo Islands.biq");
    // Writing over an earlier demo is allowed, and it must report the same paths and give the same
    // scenario bytes.
    const auto again = writeDemoFolder(demo);
    EXPECT_EQ(first, again);
    EXPECT_EQ(test::readFileBytes(demo / "Scenarios/Demo Islands.biq"), bytes);
}

}  // namespace
}  // namespace vorn::demo

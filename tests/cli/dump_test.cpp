// vorn-cli dump: the JSON walker over the records' io(), the documents of scenarios and saves, and
// the command itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/json_fields.h"
#include "core/ansi.h"
#include "core/diagnostics.h"
#include "core/install_paths.h"
#include "savegame/default_rules.h"
#include "scenario/scenario_files.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using cli::Json;

std::vector<uint8_t> scenarioBytes(const BIC2& scenario) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    scenario.serialize(s, quiet);
    return s.takeBuffer();
}

std::unique_ptr<BIC2> readScenario(const std::vector<uint8_t>& bytes) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(bytes);
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << scenario->lastError;
    return scenario;
}

// The names of the fields of one record as the reader meets them, a name walked several times in a
// row (an array) once.
class FieldOrder : public FieldTrace {
public:
    FieldOrder(std::string tag, int64_t record) : tag_(std::move(tag)), record_(record) {}
    void field(const StreamBuffer& s, const char* name) override {
        if (s.context.section != tag_ || s.context.record != record_) return;
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::vector<std::string> names;

private:
    std::string tag_;
    int64_t record_;
};

std::vector<std::string> layoutKeys(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items())
        if (key[0] != '_') keys.push_back(key);
    return keys;
}

// A scenario made with the model and read back from its bytes: the values come out under the names
// the layout gives them, texts as UTF-8, counted lists always as arrays.
TEST(DumpScenario, RecordsCarryTheFieldsAndValuesWritten) {
    auto scenario = std::make_unique<BIC2>();
    scenario->header.setStringValue("BICX");
    BIC_VersionStructure ver;
    ver.MajorVersion = 12;
    ver.MinorVersion = 8;
    ver.Title.setStringValue("Caf\xE9 du monde");  // Windows-1252 e acute
    scenario->Version().Add(ver);

    BIC_BuildingStructure temple;
    temple.Name.setStringValue("Temple");
    temple.Cost = 40;
    temple.Resource = {3, -1};
    temple.surplus = {0xDE, 0xAD};
    scenario->BLDGS().Add(temple);

    BIC_RaceStructure race;
    race.Name.setStringValue(
        "Fran\xE7"
        "ais");
    race.NumCityNames = 2;
    race.CityName = {ByteString(24), ByteString(24)};
    race.CityName[0].setStringValue(
        "Qu\xE9"
        "bec");
    race.CityName[1].setStringValue("Paris");
    race.NumLeaderNames = 1;
    race.Leaders = {ByteString(32)};
    race.Leaders[0].setStringValue("Ney");
    race.Flavors = 5;
    race.numScientificLeaders = 1;
    race.szScientificLeaders = {ByteString(32)};
    race.szScientificLeaders[0].setStringValue("Curie");
    scenario->RACES().Add(race);

    BIC_TerrainStructure hills;
    hills.NumResources = 3;
    hills.Resource.setSize(3);
    hills.Resource.setBit(1, true);
    hills.Food = 2;
    scenario->TERRS().Add(hills);

    const std::vector<uint8_t> bytes = scenarioBytes(*scenario);
    auto read = readScenario(bytes);
    const Json doc = cli::scenarioJson(*read);

    EXPECT_EQ(doc["header"], "BICX");
    EXPECT_EQ(doc["version"], "12.08");
    EXPECT_EQ(doc["edition"], "Conquests");
    EXPECT_EQ(doc["sections"]["VER#"]["records"][0]["Title"], "Caf\u00e9 du monde");

    const Json& bldg = doc["sections"]["BLDG"];
    EXPECT_EQ(bldg["name"], "Buildings");
    EXPECT_EQ(bldg["count"], 1);
    ASSERT_EQ(bldg["records"].size(), 1u);
    const Json& t = bldg["records"][0];
    EXPECT_EQ(t["Name"], "Temple");
    EXPECT_EQ(t["Cost"], 40);
    EXPECT_EQ(t["Resource"], Json::array({3, -1}));
    EXPECT_EQ(t["_surplus"], "dead");

    const Json& r = doc["sections"]["RACE"]["records"][0];
    EXPECT_EQ(r["Name"], "Fran\u00e7ais");
    EXPECT_EQ(r["CityName"], Json::array({"Qu\u00e9bec", "Paris"}));
    EXPECT_EQ(r["Leaders"], Json::array({"Ney"}));
    EXPECT_EQ(r["szScientificLeaders"], Json::array({"Curie"}));
    EXPECT_EQ(r["Flavors"], 5);
    EXPECT_FALSE(r.contains("_surplus"));

    const Json& terr = doc["sections"]["TERR"]["records"][0];
    EXPECT_EQ(terr["Resource"], Json::array({false, true, false}));
    EXPECT_EQ(terr["Food"], 2);

    // Keys come in the order the reader meets the fields.
    for (const char* tag : {"BLDG", "RACE", "TERR"}) {
        StreamBuffer s;
        s.setBuffer(bytes);
        FieldOrder order(tag, 0);
        s.fieldTrace = &order;
        BIC2 traced;
        SilentDiagnostics quiet;
        ASSERT_TRUE(traced.deserialize(s, quiet));
        EXPECT_EQ(layoutKeys(doc["sections"][tag]["records"][0]), order.names) << tag;
    }

    // The same record in a Play the World file has no Conquests fields.
    read->Version().Item(0).MinorVersion = 19;
    read->Version().Item(0).MajorVersion = 11;
    const Json older = cli::scenarioJson(*readScenario(scenarioBytes(*read)));
    EXPECT_EQ(older["version"], "11.19");
    EXPECT_FALSE(older["sections"]["RACE"]["records"][0].contains("Flavors"));
    EXPECT_TRUE(older["sections"]["RACE"]["records"][0].contains("KingUnit"));
}

// Records of the kinds the walker must handle generically: a loop over one name, nested records, a
// run of bytes and bytes an io() writes to the stream itself.
struct LoopRecord {
    std::array<uint8_t, 3> Free{1, 2, 3};
    int32_t Count = 2;
    std::vector<BIC_FlavorStructure> Items;
    std::vector<uint8_t> Blob{0x0A, 0xFF};
    float Score = 1.5f;

    template <class IO>
    void io(IO& f) {
        for (size_t k = 0; k < Free.size(); ++k) f(Free[k], "Free");
        f(Count, "Count");
        f.records(Items, Count, 264, "Items");
        if constexpr (!IO::reading) {
            f.s.putLong(0x01020304);  // a pad the layout does not name
            f.bytes(Blob);
        }
        f(Score, "Score");
    }
};

TEST(DumpFields, LoopsNestedRecordsAndUnnamedBytes) {
    LoopRecord rec;
    rec.Items.resize(2);
    rec.Items[1].Name.setStringValue("Sch\xF6n");
    rec.Items[1].FlavorCount = 2;
    rec.Items[1].Relations = {7, 8};
    const Json j = cli::recordJson(rec, kV12_08);
    EXPECT_EQ(j["Free"], Json::array({1, 2, 3}));
    ASSERT_EQ(j["Items"].size(), 2u);
    EXPECT_EQ(j["Items"][1]["Name"], "Sch\u00f6n");
    EXPECT_EQ(j["Items"][1]["Relations"], Json::array({7, 8}));
    EXPECT_EQ(j["_unnamed"], "04030201");
    EXPECT_EQ(j["_bytes"], "0aff");
    EXPECT_EQ(j["Score"], 1.5);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Free", "Count", "Items", "_unnamed", "_bytes", "Score"}));
}

// A real rules file: valid JSON, every present section with all its records.
TEST(DumpScenario, RealFileDumpsEverySection) {
    VORN_REQUIRE_TESTDATA(testdata);
    const auto bytes = test::readFileBytes(testdata / "scenarios" / "Custom Rules Only.biq");
    auto scenario = readScenario(bytes);
    const std::string text = cli::scenarioJson(*scenario).dump(2);
    const Json doc = Json::parse(text);  // throws on anything that is not JSON

    ASSERT_TRUE(doc["sections"].contains("BLDG"));
    EXPECT_GT(scenario->BLDGS().Count(), 0);
    EXPECT_EQ(doc["sections"]["BLDG"]["records"].size(), size_t(scenario->BLDGS().Count()));
    EXPECT_EQ(doc["sections"]["BLDG"]["records"][0]["Name"],
              ansiToUtf8(scenario->BLDGS().Item(0).Name.StringValue()));
    int present = 0;
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection* sec = scenario->section(SectionId(i));
        if (!sec || !sec->isValid()) continue;
        ++present;
        const Json& js = doc["sections"][sec->tag()];
        ASSERT_TRUE(js["records"].is_array()) << sec->tag();
        EXPECT_EQ(js["records"].size(), size_t(sec->Count())) << sec->tag();
    }
    EXPECT_EQ(doc["sections"].size(), size_t(present));
}

class DumpSave : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = test::testdataDir();
        if (!dir) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *dir;
        paths = std::make_unique<FixedInstallPaths>(testdata / "rules");
        files = std::make_unique<ScenarioFiles>(quiet, paths.get());
        rules = std::make_unique<CachedDefaultRules>(*files, paths.get());
    }
    fs::path testdata;
    SilentDiagnostics quiet;
    std::unique_ptr<FixedInstallPaths> paths;
    std::unique_ptr<ScenarioFiles> files;
    std::unique_ptr<CachedDefaultRules> rules;
};

TEST_F(DumpSave, SaveDumpsItsParts) {
    const auto bytes = test::readFileBytes(testdata / "saves" / "unc-test.sav");
    SaveFile save(quiet, rules.get());
    StreamBuffer s;
    s.setBuffer(bytes);
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;

    const Json doc = Json::parse(cli::saveJson(save).dump());
    EXPECT_EQ(doc["version"], "24.10");
    EXPECT_EQ(doc["header"]["magic"], "CIV3");
    EXPECT_EQ(doc["header"]["HeaderExtra"].get<std::string>().size(), 32u);  // 16 bytes as hex
    EXPECT_EQ(doc["rules"]["scenario"]["sections"].size(), 2u);              // VER# and GAME
    EXPECT_EQ(doc["GAME"]["TurnID"], save.Game().TurnID);
    EXPECT_EQ(doc["GAME"]["KnownTech"].size(), save.Game().KnownTech.size());
    EXPECT_EQ(doc["block1"]["Date1"]["lYear"], save.Block1().Date1.lYear);
    EXPECT_EQ(doc["map"]["World"]["Width"], save.Map().Width());
    ASSERT_EQ(doc["map"]["Tiles"].size(), save.Map().Tiles.size());
    EXPECT_EQ(doc["map"]["Tiles"][5]["Part1"]["Terrain"], save.Map().Tiles[5].Part1.Terrain);
    EXPECT_EQ(doc["map"]["Tiles"][5]["Part4"]["TradeRoutes"].size(), 32u);
    EXPECT_EQ(doc["map"]["Continents"].size(), save.Map().Continents.size());
    // Players as whole records: the fields of the section, then what follows it.
    ASSERT_TRUE(save.Tail().playersModelled());
    const Json& players = doc["tail"]["players"];
    ASSERT_EQ(players.size(), 32u);
    const SAVE_Player& england = *save.Player(1);
    const Json& p = players[1];
    EXPECT_EQ(p["RaceID"], england.RaceID);
    EXPECT_EQ(p["Gold1"], england.Gold1);
    EXPECT_EQ(p["LeaderName"], ansiToUtf8(england.LeaderName.StringValue()));
    EXPECT_EQ(p["Government"], england.Government);
    EXPECT_EQ(p["UnitsPerStrategyOwned"].size(), england.UnitsPerStrategyOwned.size());
    EXPECT_EQ(p["UnitsPerStrategyOwned"][0], england.UnitsPerStrategyOwned[0]);
    ASSERT_EQ(p["Reputation"].size(), 32u);
    EXPECT_EQ(p["Reputation"][2]["Gift"], england.Reputation[2].Gift);
    EXPECT_EQ(p["WarStatus"].size(), 32u);
    EXPECT_EQ(p["RemainingHeader"].get<std::string>().size(), england.RemainingHeader.size() * 2);
    ASSERT_EQ(p["Deals"].size(), 32u);
    for (size_t d = 0; d < 32; ++d)
        ASSERT_EQ(p["Deals"][d]["DealEntry"].size(), england.Deals[d].Entries.size()) << d;
    EXPECT_EQ(p["BuildingCount"], Json(england.BuildingCount));
    EXPECT_EQ(p["TradeNetworkdata"].size(), england.TradeNetworkdata.size());
    EXPECT_EQ(p["TradeNetworkdata"][0]["Entries"].size(), 32u);
    EXPECT_EQ(p["CitiesPerContinent"], Json(england.CitiesPerContinent));
    EXPECT_EQ(p["Culture"]["Unknown1"], england.Culture.Unknown1);
    ASSERT_EQ(p["Espionage"].size(), 2u);
    EXPECT_EQ(p["ScienceQueue"], Json(england.ScienceQueue));
    EXPECT_EQ(p["UnknownPart3"].size(), 9u);
    // The unused slots have none of the arrays the rules size.
    EXPECT_EQ(players[20]["RaceID"], -1);
    EXPECT_FALSE(players[20].contains("BuildingCount"));
    // Nothing of a player is shown as bytes without a name.
    for (const Json& slot : players) {
        EXPECT_FALSE(slot.contains("_unnamed"));
        EXPECT_FALSE(slot.contains("_bytes"));
    }

    // The sections from the units on, as records.
    const SaveRest& rest = save.Rest();
    const Json& r = doc["tail"]["rest"];
    ASSERT_EQ(r["UNIT"].size(), size_t(save.Game().UnitCount));
    EXPECT_EQ(r["UNIT"][3]["X"], rest.Units[3].X);
    EXPECT_EQ(r["UNIT"][3]["_bytes"].get<std::string>().size(), rest.Units[3].UnknownC3C.size() * 2);
    ASSERT_EQ(r["CITY"].size(), size_t(save.Game().CityCount));
    EXPECT_EQ(r["CITY"][0]["CITY5"]["Name"], ansiToUtf8(rest.Cities[0].Name()));
    EXPECT_EQ(r["CITY"][0]["POPD"]["Citizens"].size(), rest.Cities[0].Citizens.Citizens.size());
    EXPECT_EQ(r["CLNY"].size(), rest.Colonies.size());
    EXPECT_EQ(r["PALV"].size(), 32u);
    EXPECT_EQ(r["RPLS"]["Turns"].size(), rest.Replay.Turns.size());
    EXPECT_EQ(r["HIST"]["Turns"].size(), rest.Histograph.Turns.size());
    EXPECT_EQ(r["TUTR"]["Data"].get<std::string>().size(), rest.Tutorial.Data.size() * 2);
    EXPECT_TRUE(r.contains("PEER"));
}

#if defined(VORN_CLI_PATH)
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct CliRun {
    int exit;
    std::string err;
};

CliRun runCli(const std::string& args, const fs::path& errFile) {
    const std::string cmd =
        shellQuote(VORN_CLI_PATH) + " " + args + " >/dev/null 2>" + shellQuote(errFile.string());
    const int status = std::system(cmd.c_str());
    const auto errBytes = test::readFileBytes(errFile);
    return {WEXITSTATUS(status), std::string(errBytes.begin(), errBytes.end())};
}

TEST(DumpCommand, WritesJsonFilesAndReportsFailures) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    const fs::path biq = testdata / "scenarios" / "Custom Rules Only.biq";
    const fs::path out = tmp / "rules.json";
    CliRun ok =
        runCli("dump " + shellQuote(biq.string()) + " --json --out " + shellQuote(out.string()), tmp / "err");
    EXPECT_EQ(ok.exit, 0) << ok.err;
    const auto text = test::readFileBytes(out);
    const Json doc = Json::parse(text.begin(), text.end());
    EXPECT_EQ(doc["file"], biq.string());
    EXPECT_EQ(doc["kind"], "scenario");
    EXPECT_GT(doc["sections"]["BLDG"]["count"].get<int>(), 0);

    // A compressed scenario and a save with the rules folder given.
    const fs::path saveOut = tmp / "save.json";
    CliRun save = runCli("dump " + shellQuote((testdata / "saves" / "COTM162.SAV").string()) +
                             " --json --compact --rules-dir " + shellQuote((testdata / "rules").string()) +
                             " --out " + shellQuote(saveOut.string()),
                         tmp / "err");
    EXPECT_EQ(save.exit, 0) << save.err;
    const auto saveText = test::readFileBytes(saveOut);
    const Json saveDoc = Json::parse(saveText.begin(), saveText.end());
    EXPECT_EQ(saveDoc["kind"], "save");
    EXPECT_EQ(saveDoc["compressed"], true);
    EXPECT_EQ(std::count(saveText.begin(), saveText.end(), '\n'), 1);

    // Damaged and missing files: one line on stderr naming the file, exit 1, nothing written.
    auto cut = test::readFileBytes(biq);
    cut.resize(cut.size() / 2);
    const fs::path damaged = tmp / "cut.biq";
    test::writeFileBytes(damaged, cut);
    for (const fs::path& bad : {damaged, tmp / "missing.biq"}) {
        const fs::path badOut = tmp / "bad.json";
        CliRun r = runCli("dump " + shellQuote(bad.string()) + " --json --out " + shellQuote(badOut.string()),
                          tmp / "err");
        EXPECT_EQ(r.exit, 1) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(bad.string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(badOut));
    }
}

TEST_F(DumpSave, PasswordsAreMaskedUnlessTheOwnerAsks) {
    SaveFile save(quiet, rules.get());
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(testdata / "saves" / "unc-test.sav"));
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;
    save.Game().Password.setStringValue("hunter2");
    ASSERT_NE(save.Player(1), nullptr);
    save.Player(1)->Password.setStringValue("swordfish");
    test::TempDir tmp;
    const auto bytes = save.bytes();
    test::writeFileBytes(tmp / "locked.sav", bytes);

    for (bool show : {false, true}) {
        const fs::path out = tmp / "dump.json";
        CliRun r = runCli("dump " + shellQuote((tmp / "locked.sav").string()) + " --rules-dir " +
                              shellQuote((testdata / "rules").string()) + (show ? " --show-password" : "") +
                              " --out " + shellQuote(out.string()),
                          tmp / "err");
        ASSERT_EQ(r.exit, 0) << r.err;
        const auto text = test::readFileBytes(out);
        const std::string all(text.begin(), text.end());
        const Json doc = Json::parse(all);
        EXPECT_EQ(doc["GAME"]["Password"], show ? "hunter2" : "********");
        EXPECT_EQ(doc["tail"]["players"][1]["Password"], show ? "swordfish" : "********");
        EXPECT_EQ(doc["tail"]["players"][2]["Password"], "");  // none set: nothing to hide
        EXPECT_EQ(all.find("hunter2") != std::string::npos, show);
        EXPECT_EQ(all.find("swordfish") != std::string::npos, show);
    }

    // In a code page that cannot read all its bytes a password is written as text and bytes: both go.
    save.Game().Password.setStringValue("hunter2\x81");
    test::writeFileBytes(tmp / "odd.sav", save.bytes());
    const fs::path out = tmp / "odd.json";
    CliRun r = runCli("dump " + shellQuote((tmp / "odd.sav").string()) + " --rules-dir " +
                          shellQuote((testdata / "rules").string()) + " --codepage 936 --out " +
                          shellQuote(out.string()),
                      tmp / "err");
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto text = test::readFileBytes(out);
    const std::string all(text.begin(), text.end());
    EXPECT_EQ(Json::parse(all)["GAME"]["Password"], "********");
    EXPECT_EQ(all.find("hunter2"), std::string::npos);
    EXPECT_EQ(all.find("68756e74657232"), std::string::npos) << "nor as bytes";
}
#endif

}  // namespace
}  // namespace vorn

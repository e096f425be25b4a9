// vorn-cli dump: the JSON walker over the records' io(), the documents of scenarios and saves, and
// the command itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/field_json.h"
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

// The leaves of a dump (fields without "fields" of their own), in the order of their offsets.
void collectLeaves(const Json& j, std::vector<const Json*>& out) {
    if (j.is_array()) {
        for (const Json& e : j) collectLeaves(e, out);
        return;
    }
    if (!j.is_object()) return;
    if (j.contains("kind") && j.contains("offset") && !j.contains("fields")) {
        out.push_back(&j);
        return;
    }
    for (const auto& [key, value] : j.items())
        if (key == "fields" || key == "sections" || key == "records") collectLeaves(value, out);
}

// The dump names every byte of the file once, and each number it shows is the one stored there.
void expectCoversEveryByte(const Json& doc, const std::vector<uint8_t>& file) {
    std::vector<const Json*> leaves;
    collectLeaves(doc, leaves);
    std::stable_sort(leaves.begin(), leaves.end(), [](const Json* x, const Json* y) {
        return (*x)["offset"].get<int64_t>() < (*y)["offset"].get<int64_t>();
    });
    int64_t at = 0;
    for (const Json* leaf : leaves) {
        const Json& f = *leaf;
        const int64_t offset = f["offset"].get<int64_t>(), size = f["size"].get<int64_t>();
        ASSERT_EQ(offset, at) << f.dump();
        ASSERT_LE(offset + size, int64_t(file.size())) << f.dump();
        if (f["kind"] == "number" && size <= 4 && f["value"].is_number_integer()) {
            uint32_t u = 0;
            for (int64_t k = size; k-- > 0;) u = (u << 8) | file[size_t(offset + k)];
            const int64_t stored = size == 1 ? int64_t(u) : size == 2 ? int64_t(int16_t(u)) : int64_t(int32_t(u));
            ASSERT_EQ(f["value"].get<int64_t>(), stored) << f.dump();
        }
        if (f["kind"] == "opaque") {
            ASSERT_EQ(f["value"].get<std::string>(), cli::hexBytes(std::span(file).subspan(size_t(offset), size_t(size))))
                << f["name"];
        }
        at += size;
    }
    EXPECT_EQ(at, int64_t(file.size()));
}

// A scenario made with the model: the dump shows each field by its path with its value; texts in
// UTF-8, with the stored bytes beside a text that is no text of the code page.
TEST(DumpScenario, FieldsByPathWithTheirValues) {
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
    race.NumCityNames = 2;
    race.CityName = {ByteString(24), ByteString(24)};
    race.CityName[1].setStringValue("Paris");
    scenario->RACES().Add(race);

    const std::vector<uint8_t> bytes = scenarioBytes(*scenario);
    auto read = readScenario(bytes);
    cli::FieldJsonStyle style;
    style.text = [](const std::string& stored) { return cli::storedTextJson(stored); };
    const Json doc = cli::scenarioLayoutJson(*read, 0, style);
    expectCoversEveryByte(doc, bytes);
    EXPECT_EQ(doc["version"], "12.08");

    auto field = [&](const char* tag, const std::string& name) -> Json {
        for (const Json& s : doc["sections"])
            if (s["tag"] == tag)
                for (const Json& f : s["records"][0]["fields"])
                    if (f["name"] == name) return f;
        return nullptr;
    };
    EXPECT_EQ(field("VER#", "Title")["value"], "Caf\u00e9 du monde");
    EXPECT_EQ(field("BLDG", "Cost")["value"], 40);
    EXPECT_EQ(field("BLDG", "_surplus")["value"], "dead");
    EXPECT_EQ(field("BLDG", "_surplus")["kind"], "opaque");
    EXPECT_EQ(field("BLDG", "Resource")["fields"][1]["value"], -1);
    EXPECT_EQ(field("BLDG", "Resource")["fields"][1]["name"], "Resource[1]");
    EXPECT_EQ(field("RACE", "CityName[1]")["value"], "Paris");
    EXPECT_EQ(field("RACE", "CityName[1]")["size"], 24);

    // Bytes that are no text of code page 936 are kept beside what could be shown.
    cli::DumpCodePage chinese(*CodePage::find(936));
    const Json gbk = cli::scenarioLayoutJson(*read, 0, style);
    const Json& title = gbk["sections"][0]["records"][0]["fields"][6];
    ASSERT_EQ(title["name"], "Title");
    EXPECT_TRUE(title["value"].contains("bytes")) << title.dump();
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
    EXPECT_EQ(p["RemainingHeader"].get<std::string>().size(), england.RemainingHeader().size() * 2);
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
    EXPECT_EQ(r["TUTR"]["Data"].get<std::string>().size(), rest.Tutorial.Data().size() * 2);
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
    EXPECT_EQ(doc["sections"][1]["tag"], "BLDG");
    EXPECT_GT(doc["sections"][1]["count"].get<int>(), 0);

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

// Every real scenario: the dump of the command names every byte of the (expanded) file.
TEST(DumpCommand, CoversEveryByteOfEveryRealScenario) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    std::vector<fs::path> files = {testdata / "rules" / "conquests.biq"};
    for (const auto& e : fs::directory_iterator(testdata / "scenarios")) files.push_back(e.path());
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.filename().string());
        const fs::path out = tmp / "dump.json";
        CliRun r = runCli("dump " + shellQuote(p.string()) + " --compact --out " + shellQuote(out.string()), tmp / "err");
        ASSERT_EQ(r.exit, 0) << r.err;
        const auto text = test::readFileBytes(out);
        const Json doc = Json::parse(text.begin(), text.end());
        const fs::path expanded = testdata / "expanded" / p.filename();
        expectCoversEveryByte(doc, test::readFileBytes(fs::exists(expanded) ? expanded : p));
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

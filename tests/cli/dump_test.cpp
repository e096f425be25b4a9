// vorn-cli dump: the layout of scenarios and saves from the walks of their io(), and the command
// itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dump_json.h"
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
    std::vector<const Json*> found;
    collectLeaves(doc, found);
    // Each offset looked up once: a dump has hundreds of thousands of leaves.
    std::vector<std::pair<int64_t, const Json*>> leaves;
    leaves.reserve(found.size());
    for (const Json* f : found) leaves.emplace_back((*f)["offset"].get<int64_t>(), f);
    std::stable_sort(leaves.begin(), leaves.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    int64_t at = 0;
    for (const auto& [offset, leaf] : leaves) {
        const Json& f = *leaf;
        const int64_t size = f["size"].get<int64_t>();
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

// The field of a dump with that path, at any depth; nullptr when there is none.
const Json* fieldAt(const Json& j, const std::string& name) {
    if (j.is_array()) {
        for (const Json& e : j)
            if (const Json* f = fieldAt(e, name)) return f;
        return nullptr;
    }
    if (!j.is_object()) return nullptr;
    if (j.contains("name") && j["name"] == name) return &j;
    for (const char* key : {"fields", "sections", "records"})
        if (j.contains(key))
            if (const Json* f = fieldAt(j[key], name)) return f;
    return nullptr;
}
Json valueAt(const Json& doc, const std::string& name) {
    const Json* f = fieldAt(doc, name);
    return f && f->contains("value") ? (*f)["value"] : Json("no field " + name);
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

// Every part of a save is a field named by its path, nested as the file nests its sections, with the
// value the model holds; and the fields cover the file.
TEST_F(DumpSave, EveryPartIsAFieldByItsPath) {
    const auto bytes = test::readFileBytes(testdata / "saves" / "unc-test.sav");
    SaveFile save(quiet, rules.get());
    StreamBuffer s;
    s.setBuffer(bytes);
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;

    cli::FieldJsonStyle style;
    style.text = [](const std::string& stored) { return cli::storedTextJson(stored); };
    const Json doc = cli::saveLayoutJson(save, style);
    expectCoversEveryByte(doc, bytes);
    EXPECT_EQ(doc["version"], "24.10");
    EXPECT_EQ(valueAt(doc, "magic"), "CIV3");
    EXPECT_EQ(fieldAt(doc, "HeaderExtra")->at("size"), 16);
    const Json* scenario = fieldAt(doc, "rules.Scenario");
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ((*scenario)["sections"].size(), 2u);  // VER# and GAME
    EXPECT_EQ(valueAt(doc, "GAME.tag"), "GAME");
    EXPECT_EQ(valueAt(doc, "GAME.TurnID"), save.Game().TurnID);
    EXPECT_EQ(fieldAt(doc, "KnownTech")->at("fields").size(), save.Game().KnownTech.size());
    EXPECT_EQ(valueAt(doc, "Date1.lYear"), save.Block1().Date1.lYear);
    EXPECT_EQ(fieldAt(doc, "TILE")->at("fields").size(), save.Map().Tiles.size());
    EXPECT_EQ(valueAt(doc, "TILE[5].Part1.Resource"), save.Map().Tiles[5].Part1.Resource);

    // A player: its LEAD section and what follows it, as one record.
    ASSERT_TRUE(save.Tail().playersModelled());
    const SAVE_Player& england = *save.Player(1);
    EXPECT_EQ(valueAt(doc, "LEAD[1].RaceID"), england.RaceID);
    EXPECT_EQ(valueAt(doc, "LEAD[1].Gold1"), england.Gold1);
    EXPECT_EQ(valueAt(doc, "LEAD[1].LeaderName"), ansiToUtf8(england.LeaderName.StringValue()));
    EXPECT_EQ(valueAt(doc, "LEAD[1].Government"), england.Government);
    EXPECT_EQ(fieldAt(doc, "LEAD[1].Deals")->at("fields").size(), 32u);
    EXPECT_EQ(valueAt(doc, "LEAD[20].RaceID"), -1);
    EXPECT_EQ(fieldAt(doc, "LEAD[20].BuildingCount"), nullptr) << "an unused slot has no arrays the rules size";

    // The sections from the units on.
    const SaveRest& rest = save.Rest();
    ASSERT_EQ(fieldAt(doc, "UNIT")->at("fields").size(), size_t(save.Game().UnitCount));
    EXPECT_EQ(valueAt(doc, "UNIT[3].X"), rest.Units[3].X);
    ASSERT_EQ(fieldAt(doc, "CITY")->at("fields").size(), size_t(save.Game().CityCount));
    EXPECT_EQ(valueAt(doc, "CITY[0].CITY1.X"), rest.Cities[0].Part1.X);
    EXPECT_NE(fieldAt(doc, "PEER"), nullptr);

    // References: the index as stored, the section and the name of what it points at, a rule from
    // the rules the save plays by (this save has none of its own), a player by its civilization.
    const Json& named = doc;
    BIC2& rulesPlayed = *rules->defaultRules(save.edition());
    const SAVE_Unit& unit = rest.Units[3];
    const Json* prototype = fieldAt(named, "UNIT[3].PrototypeID");
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ((*prototype)["value"], unit.PrototypeID);
    EXPECT_EQ((*prototype)["ref"]["section"], "PRTO");
    EXPECT_EQ((*prototype)["ref"]["name"],
              ansiToUtf8(rulesPlayed.PRTOS().Item(unit.PrototypeID).Name.StringValue()));
    const Json* owner = fieldAt(named, "UNIT[3].OwnerID");
    EXPECT_EQ((*owner)["ref"]["section"], "LEAD");
    EXPECT_EQ((*owner)["ref"]["name"], ansiToUtf8(save.Player(unit.OwnerID)->GetName(0)));
    const Json* government = fieldAt(named, "LEAD[1].Government");
    EXPECT_EQ((*government)["ref"]["section"], "GOVT");
    EXPECT_EQ((*government)["ref"]["name"],
              ansiToUtf8(rulesPlayed.GOVTS().Item(england.Government).Name.StringValue()));
    EXPECT_EQ(fieldAt(named, "TILE[5].Part1.Resource")->at("ref")["section"], "GOOD");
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

    // Damaged and missing files: one line on stderr naming the file, exit 2, nothing written.
    auto cut = test::readFileBytes(biq);
    cut.resize(cut.size() / 2);
    const fs::path damaged = tmp / "cut.biq";
    test::writeFileBytes(damaged, cut);
    for (const fs::path& bad : {damaged, tmp / "missing.biq"}) {
        const fs::path badOut = tmp / "bad.json";
        CliRun r = runCli("dump " + shellQuote(bad.string()) + " --json --out " + shellQuote(badOut.string()),
                          tmp / "err");
        EXPECT_EQ(r.exit, 2) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(bad.string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(badOut));
    }
}

// Every real scenario: the dump of the command names every byte of the (expanded) file.
// A save's dump is tens of megabytes of JSON, which takes minutes under the sanitizers: there the
// saves are left to the plain build (DumpSave walks one of them in every build).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kDumpEverySave = false;
#else
constexpr bool kDumpEverySave = true;
#endif

TEST(DumpCommand, CoversEveryByteOfEveryRealFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir tmp;
    std::vector<fs::path> files = {testdata / "rules" / "conquests.biq"};
    for (const char* folder : {"scenarios", "saves"}) {
        if (std::string_view(folder) == "saves" && !kDumpEverySave) continue;
        for (const auto& e : fs::directory_iterator(testdata / folder)) files.push_back(e.path());
    }
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.filename().string());
        const fs::path out = tmp / "dump.json";
        CliRun r = runCli("dump " + shellQuote(p.string()) + " --compact --rules-dir " +
                              shellQuote((testdata / "rules").string()) + " --out " + shellQuote(out.string()),
                          tmp / "err");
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
        EXPECT_EQ(valueAt(doc, "GAME.Password"), show ? "hunter2" : "********");
        EXPECT_EQ(valueAt(doc, "LEAD[1].Password"), show ? "swordfish" : "********");
        EXPECT_EQ(valueAt(doc, "LEAD[2].Password"), "");  // none set: nothing to hide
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
    EXPECT_EQ(valueAt(Json::parse(all), "GAME.Password"), "********");
    EXPECT_EQ(all.find("hunter2"), std::string::npos);
    EXPECT_EQ(all.find("68756e74657232"), std::string::npos) << "nor as bytes";
}
#endif

// Where two texts first differ, with a little of each around it, for a message that stays short.
std::string firstDifference(const std::string& a, const std::string& b) {
    const auto at = size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    if (at == a.size() && at == b.size()) return "same";
    const size_t from = at < 80 ? 0 : at - 80;
    return "byte " + std::to_string(at) + ":\n" + a.substr(from, 160) + "\n---\n" + b.substr(from, 160);
}

// The dump written as it is made is the text the whole document gives, pretty and compact, for a
// scenario (header, every part) and a save (its embedded scenario spliced in, passwords masked).
TEST_F(DumpSave, StreamedDumpIsTheTextOfTheWholeDocument) {
    const auto scenarioBytes = test::readFileBytes(testdata / "scenarios" / "Custom All.biq");
    auto scenario = readScenario(scenarioBytes);
    // Its own rules in the embedded scenario, its texts no characters of 1252 in places.
    const auto saveBytes = test::readFileBytes(testdata / "saves" / "20111102-005808.SAV");
    SaveFile save(quiet, rules.get());
    StreamBuffer s;
    s.setBuffer(saveBytes);
    ASSERT_TRUE(save.deserialize(s)) << save.lastError;

    for (const int indent : {2, -1}) {
        SCOPED_TRACE(indent);
        Json doc = cli::scenarioDumpJson("all.biq", *scenario);
        doc.emplace("codePage", 1252);
        std::ostringstream streamed;
        cli::writeScenarioDump(streamed, indent, "all.biq", *scenario, 1252);
        EXPECT_EQ(firstDifference(streamed.str(), doc.dump(indent)), "same");

        doc = cli::saveDumpJson("own-rules.sav", save, false, false);
        doc.emplace("codePage", 1252);
        streamed.str({});
        cli::writeSaveDump(streamed, indent, "own-rules.sav", save, false, false, 1252);
        EXPECT_EQ(firstDifference(streamed.str(), doc.dump(indent)), "same");
    }
}

}  // namespace
}  // namespace vorn

// The unit creation wizard's Finish, driven through its model on temporary copies of real files: the
// Conquests rules and a scenario with map units get a unit with two AI strategies, its art folder,
// INI and civilopedia entries; a step that would fail writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "core/stream_buffer.h"
#include "gametext/pedia_text.h"
#include "ops/unitwizard/unit_wizard.h"
#include "scenario/bic2.h"
#include "scenario/check.h"
#include "scenario/scenario_fields.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using unitwizard::UnitDesign;

// Reads the whole file as raw bytes into a string, so CRLF line ends and a missing final line end
// are kept for the text checks below.
std::string fileText(const fs::path& p) {
    const auto b = test::readFileBytes(p);
    return std::string(b.begin(), b.end());
}

// Parses a scenario with diagnostics silenced. A parse failure is recorded as a non-fatal test
// failure naming the file and the parser's last error, and the object is still returned, so the
// caller goes on with whatever was read.
std::unique_ptr<BIC2> readScenario(const fs::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(test::readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p << ": " << scenario->lastError;
    return scenario;
}

// Joins the scenario checker's findings, one per line. The tests compare the result with "", so
// any finding appears in full in the failure message.
std::string findings(const BIC2& s) {
    std::string t;
    for (const Finding& f : checkScenario(s)) t += f.text() + "\n";
    return t;
}

// Reads the file, serializes it again and requires byte-for-byte the same output, so the written
// scenario holds nothing a second save would change.
void expectRoundTrip(const fs::path& p) {
    const auto bytes = test::readFileBytes(p);
    auto again = readScenario(p);
    SilentDiagnostics quiet;
    StreamBuffer out;
    again->serialize(out, quiet);
    EXPECT_EQ(out.takeBuffer(), bytes) << p;
}

// Counts occurrences, overlapping ones included, because each search restarts one character past
// the last hit. The needles used below start and end with a newline, so a count of 1 means the
// heading stands exactly once as a whole line.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The design every test starts from and then varies or spoils. The lists hold bit or record
// numbers: abilities {0, 3} become the field 0b1001 (1 + 8) and availableTo {1, 2} becomes 0b110
// (2 + 4), as the first test checks.
UnitDesign lancer() {
    UnitDesign s;
    s.name = "Test Lancer";
    s.key = unitwizard::keyForName(s.name);
    s.attack = 4;
    s.defense = 2;
    s.moves = 2;
    s.cost = 40;
    s.prerequisite = 3;
    s.abilities = {0, 3};
    s.standardOrders = {4, 6};  // go to, sentry
    s.workerActions = {2};      // road
    s.availableTo = {1, 2};
    s.aiStrategies = {0, 2};  // offence, then defence as a strategy entry
    s.animations = {{"DEFAULT", "LancerDefault.flc", "", "0.500000"},
                    {"RUN", "LancerRun.flc", "LancerRun.wav", "0.500000"}};
    return s;
}

class UnitWizardTest : public ::testing::Test {
protected:
    // Each test gets a fresh game folder inside a temporary directory, with the two civilopedia
    // text files copied in. Owner write permission is added because the copies may carry the
    // samples' read-only mode. Without sample data the test is skipped rather than failed.
    void SetUp() override {
        const auto data = test::testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        game_ = dir_.path() / "game";
        fs::create_directories(game_ / "Text");
        fs::create_directories(game_ / "Art" / "Units");
        for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"}) {
            fs::copy_file(testdata_ / "mods/jamesmod/Text" / name, game_ / "Text" / name);
            fs::permissions(game_ / "Text" / name, fs::perms::owner_write, fs::perm_options::add);
        }
    }

    // Copies the sample scenario into the temporary directory and opens the copy, so the wizard
    // never touches the sample. copy_file throws when the copy already exists, which is why later
    // tests remove it before opening the same file again.
    std::unique_ptr<edit::ScenarioDocument> open(const std::string& rel) {
        const fs::path copy = dir_.path() / fs::path(rel).filename();
        fs::copy_file(testdata_ / rel, copy);
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        return std::make_unique<edit::ScenarioDocument>(readScenario(copy), copy);
    }

    // Finish's destinations: art below the game folder, entries into the game's two text files,
    // and the scenario to out. Tests change the returned value to add a scenario folder, backup
    // naming or a write hook.
    unitwizard::FinishPlace place(const fs::path& out) const {
        unitwizard::FinishPlace p;
        p.artRoot = game_;
        p.civilopedia = game_ / "Text/Civilopedia.txt";
        p.pediaIcons = game_ / "Text/PediaIcons.txt";
        p.target = out;
        return p;
    }

    // Runs the wizard's Finish with the fixture's silent diagnostics. A refusal arrives as an
    // edit::EditRefused exception.
    unitwizard::FinishOutcome finish(edit::ScenarioDocument& doc, const UnitDesign& design,
                                     const fs::path& out) {
        return unitwizard::finishUnit(doc, design, place(out), quiet_);
    }

    // Every file below the folder with its bytes.
    std::map<fs::path, std::string> snapshot(const fs::path& folder) const {
        // A folder is recorded with a marker instead of bytes, so a folder that appears or
        // disappears, even an empty one, makes two snapshots differ.
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            files[e.path()] = e.is_regular_file() ? fileText(e.path()) : "<folder>";
        return files;
    }

    // Holds the game folder, the scenario copies and every output. As a fixture member it lives
    // for the whole test body.
    test::TempDir dir_;
    fs::path testdata_, game_;
    SilentDiagnostics quiet_;
};

// Adds the base design to the Conquests rules, then checks the records, the art INI, both text
// files and the backup. A second unit with a taken key is then refused, and undo is checked last.
TEST_F(UnitWizardTest, AddsAUnitWithTwoStrategiesToTheConquestsRules) {
    auto doc = open("rules/conquests.biq");
    const int32_t units = doc->model().PRTOS().Count();
    // The new unit is expected to take exactly this index: after the last primary unit and ahead
    // of every strategy entry.
    const int32_t primaries = doc->model().PRTOS().FirstStrategyIndex();
    const fs::path out = dir_.path() / "out.biq";
    const auto outcome = finish(*doc, lancer(), out);
    EXPECT_EQ(outcome.unit, primaries);  // after the last primary entry

    auto written = readScenario(out);
    EXPECT_EQ(findings(*written), "");
    expectRoundTrip(out);
    const auto& prto = written->PRTOS();
    // Two records are added because the design asks for two AI strategies. The first strategy is
    // stored in the unit itself, and the second in a copy appended at the end of the list.
    ASSERT_EQ(prto.Count(), units + 2);
    const auto& unit = prto.Item(outcome.unit);
    EXPECT_EQ(unit.Name.StringValue(), "Test Lancer");
    EXPECT_EQ(unit.ID.StringValue(), "PRTO_Test_Lancer");
    EXPECT_EQ(unit.SameAs, -1);
    // With aiStrategies {0, 2}, strategy 0 goes to the unit as bit 0 (value 1). Strategy 2 goes to
    // the appended entry as bit 2 (value 4), checked just below.
    EXPECT_EQ(unit.AIstrat, 1);
    EXPECT_EQ(unit.abilities, 0b1001);
    EXPECT_EQ(unit.Availability, 0b110);
    EXPECT_EQ(unit.attack, 4);
    EXPECT_EQ(uint16_t(unit.PTWActionsMix), 0x802D);  // derived from the orders as the game has it
    const auto& strategy = prto.Item(prto.Count() - 1);
    // A strategy entry points back at its unit through SameAs, while the unit itself holds -1
    // there.
    EXPECT_EQ(strategy.SameAs, outcome.unit);
    EXPECT_EQ(strategy.AIstrat, 4);
    EXPECT_EQ(strategy.Name.StringValue(), "Test Lancer");

    // The INI must equal what unitIni builds from the same animations. The search after it pins
    // the CRLF layout of the [Animations] lines independently of that function; the RUN line
    // carries only the .flc name, not the sound.
    EXPECT_EQ(fileText(game_ / "Art/Units/Test Lancer/Test Lancer.ini"),
              unitwizard::unitIni(lancer().animations));
    EXPECT_NE(fileText(game_ / "Art/Units/Test Lancer/Test Lancer.ini")
                  .find("[Animations]\r\nDEFAULT=LancerDefault.flc\r\nRUN=LancerRun.flc\r\n"),
              std::string::npos);
    const std::string pedia = fileText(game_ / "Text/Civilopedia.txt");
    EXPECT_EQ(count(pedia, "\n#PRTO_Test_Lancer\n"), 1u);
    // The icon file ends without a line end, and still does after the new entry.
    const std::string icons = fileText(game_ / "Text/PediaIcons.txt");
    EXPECT_EQ(count(icons, "\n#ANIMNAME_PRTO_Test_Lancer\n"), 1u);
    // The new entry is appended with its folder name last and no line end after it, matching how
    // the copied file ended.
    EXPECT_TRUE(icons.ends_with("\n#ANIMNAME_PRTO_Test_Lancer\nTest Lancer"));
    // The civilopedia must still parse with its end marker after the new entry was inserted.
    EXPECT_TRUE(gametext::PediaText::parse(pedia).hasEof());
    // The first change to the civilopedia leaves a .BAK holding the file's original contents.
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt.BAK"),
              fileText(testdata_ / "mods/jamesmod/Text/Civilopedia.txt"));
    // Finish writes only to the chosen target, so the opened copy stays byte-identical to the
    // sample.
    EXPECT_EQ(test::readFileBytes(dir_.path() / "conquests.biq"),
              test::readFileBytes(testdata_ / "rules/conquests.biq"));

    // The same key again is refused, writing nothing.
    const std::string before = fileText(game_ / "Text/Civilopedia.txt");
    // Only the name changes; the key kept from lancer() is now taken. Finish must therefore refuse
    // before writing the target, the civilopedia or the art folder.
    UnitDesign again = lancer();
    again.name = "Other Lancer";
    EXPECT_THROW(finish(*doc, again, dir_.path() / "out2.biq"), edit::EditRefused);
    EXPECT_FALSE(fs::exists(dir_.path() / "out2.biq"));
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt"), before);
    EXPECT_FALSE(fs::exists(game_ / "Art/Units/Other Lancer"));

    // Undo takes the unit and its strategy entry back.
    doc->undo();
    // A single undo removes both the unit and its strategy entry, bringing the count back to its
    // value before Finish.
    EXPECT_EQ(doc->model().PRTOS().Count(), units);
}

TEST_F(UnitWizardTest, FirstInTheListOfAScenarioWithMapUnitsKeepsTheirTypes) {
    // This scenario has units placed on the map. Inserting a unit at index 0 shifts every unit
    // record, so each map unit's PRTOID has to be renumbered.
    auto doc = open("expanded/TETurkhan Test of Time (World Map & Cities).bix");
    // Lists the type name of each map unit. Equal lists before and after show that every map unit
    // still points at the same type, whatever that type's index is now. The const_cast lets it
    // call Units() and PRTOS() on a const scenario.
    const auto typeNames = [](const BIC2& s) {
        std::vector<std::string> names;
        auto& sc = const_cast<BIC2&>(s);
        for (const auto& u : sc.Units().items())
            names.push_back(sc.PRTOS().Item(u.PRTOID).Name.StringValue());
        return names;
    };
    const std::vector<std::string> before = typeNames(doc->model());
    // Makes sure the comparison covers enough map units not to pass trivially.
    ASSERT_GT(before.size(), 10u);
    UnitDesign design = lancer();
    design.position = unitwizard::Position::First;
    design.prerequisite = -1;
    const fs::path out = dir_.path() / "out.bix";
    const auto outcome = finish(*doc, design, out);
    // Position::First puts the new unit at index 0.
    EXPECT_EQ(outcome.unit, 0);

    auto written = readScenario(out);
    EXPECT_EQ(findings(*written), "");
    expectRoundTrip(out);
    EXPECT_EQ(written->PRTOS().Item(0).ID.StringValue(), "PRTO_Test_Lancer");
    EXPECT_EQ(typeNames(*written), before);
    const auto& prto = written->PRTOS();
    // The strategy entry at the end points at index 0, the new unit's place.
    EXPECT_EQ(prto.Item(prto.Count() - 1).SameAs, 0);
    EXPECT_EQ(count(fileText(game_ / "Text/Civilopedia.txt"), "\n#PRTO_Test_Lancer\n"), 1u);
    EXPECT_TRUE(fs::is_regular_file(game_ / "Art/Units/Test Lancer/Test Lancer.ini"));
}

// Every refused design is tried against the same document. At the end the target, both text files,
// the backup, the dirty flag and the undo stack must show no trace of any attempt.
TEST_F(UnitWizardTest, AStepThatWouldFailWritesNothing) {
    auto doc = open("rules/conquests.biq");
    const std::string pedia = fileText(game_ / "Text/Civilopedia.txt");
    const std::string icons = fileText(game_ / "Text/PediaIcons.txt");
    const fs::path out = dir_.path() / "out.biq";

    // A file stands where the unit's art folder must go.
    fs::remove(game_ / "Art/Units");
    // A one-byte file replaces the Art/Units folder, so the unit's art folder cannot be created
    // below it. Finish must find this before writing anything and say so in its message.
    test::writeFileBytes(game_ / "Art/Units", {'x'});
    try {
        finish(*doc, lancer(), out);
        ADD_FAILURE() << "finished with a file in place of Art\\Units";
    } catch (const edit::EditRefused& e) {
        EXPECT_NE(std::string(e.what()).find("is a file where a folder must be"), std::string::npos)
            << e.what();
    }
    // Puts the folder back, so the refusals that follow come from the design alone.
    fs::remove(game_ / "Art/Units");
    fs::create_directory(game_ / "Art/Units");
    // Refused pages: a bit number no field holds, a taken key, no strategy, a civilization that is not there.
    UnitDesign bad = lancer();
    // Bit 32 does not fit a 32-bit field; bitOf refuses numbers outside 0 to 31, as the last test
    // shows.
    bad.abilities = {32};
    EXPECT_THROW(finish(*doc, bad, out), edit::EditRefused);
    bad = lancer();
    // This is the Settler's key in lower case. Because it is refused as taken, the check for a
    // taken key must ignore case.
    bad.key = "prto_settler";
    EXPECT_THROW(finish(*doc, bad, out), edit::EditRefused);
    bad = lancer();
    bad.aiStrategies.clear();
    EXPECT_THROW(finish(*doc, bad, out), edit::EditRefused);
    bad = lancer();
    // 99 names no civilization in the file.
    bad.availableTo = {99};
    EXPECT_THROW(finish(*doc, bad, out), edit::EditRefused);
    bad = lancer();
    // A name with separators and parent steps, which would put the art folder outside Art/Units.
    bad.name = "Lancer/../..";
    EXPECT_THROW(finish(*doc, bad, out), edit::EditRefused);

    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt"), pedia);
    EXPECT_EQ(fileText(game_ / "Text/PediaIcons.txt"), icons);
    EXPECT_FALSE(fs::exists(game_ / "Text/Civilopedia.txt.BAK"));
    // No refused attempt left a model change or an undo entry behind.
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(doc->undoStack().count(), 0u);
}

// With a scenario folder set, the target's SearchFolders names that folder. Civilopedia and icon
// entries go into the folder's own copies of the text files, while the game's files stay
// unchanged.
TEST_F(UnitWizardTest, ANewScenarioGetsItsOwnFolderAndSearchFolderEntry) {
    auto doc = open("rules/conquests.biq");
    fs::create_directories(game_ / "Scenarios");
    UnitDesign design = lancer();
    design.eraSpecific = true;
    auto p = place(dir_.path() / "Lancers.biq");
    p.scenarioFolder = "Lancers";
    // Backups of the target get a marked name of the form Lancers.biq.<mark>.BAK, which is how
    // they are counted below.
    p.dateMarkBAKs = true;
    unitwizard::finishUnit(*doc, design, p, quiet_);

    auto written = readScenario(dir_.path() / "Lancers.biq");
    EXPECT_EQ(written->GAMES().Item(0).SearchFolders.StringValue(), "Lancers");
    const fs::path own = game_ / "Scenarios/Lancers";
    // The scenario's own folder gets an Art/Units folder of its own.
    EXPECT_TRUE(fs::is_directory(own / "Art/Units"));
    // The entries go into the scenario's own copies; the game's files stay as they were.
    EXPECT_EQ(fileText(game_ / "Text/Civilopedia.txt"),
              fileText(testdata_ / "mods/jamesmod/Text/Civilopedia.txt"));
    // The icon entries are read from the scenario's copy, not from the game's file.
    const std::string icons = fileText(own / "Text/PediaIcons.txt");
    EXPECT_EQ(count(fileText(own / "Text/Civilopedia.txt"), "\n#PRTO_Test_Lancer\n"), 1u);
    // One art folder for the unit and one per era, each named in the picture file.
    for (const auto& [key, folder] : std::vector<std::pair<std::string, std::string>>{
             {"ANIMNAME_PRTO_Test_Lancer", "Test Lancer"},
             {"ANIMNAME_PRTO_Test_Lancer_ERAS_Ancient_Times", "Test Lancer Ancient Times"},
             {"ANIMNAME_PRTO_Test_Lancer_ERAS_Modern_Era", "Test Lancer Modern Times"}}) {
        // eraSpecific with no eras chosen gives the unit's folder and one folder per era. Each key
        // must be followed by its folder name, and each folder must hold an INI of the same name
        // below the art root.
        EXPECT_EQ(count(icons, "\n#" + key + "\n" + folder), 1u) << key;
        EXPECT_TRUE(fs::is_regular_file(game_ / "Art/Units" / folder / (folder + ".ini"))) << folder;
    }

    // A second unit into the same scenario: the folder is named once, the copies are used again,
    // and the dated backups of the setting keep the first state.
    auto again = std::make_unique<edit::ScenarioDocument>(readScenario(dir_.path() / "Lancers.biq"),
                                                          dir_.path() / "Lancers.biq");
    // A second document opened on the written scenario adds another unit to the same folder.
    UnitDesign second = lancer();
    second.name = "Second Lancer";
    second.key = unitwizard::keyForName(second.name);
    // With SameAs, no art folder is made. The new ANIMNAME entry names the chosen unit's folder,
    // so the icon file ends with the Settler's folder name.
    second.animation = unitwizard::AnimationChoice::SameAs;
    second.sameAnimationAs = 0;  // the Settler: its folder comes from its ANIMNAME entry
    // With the target cleared, Finish writes back to the document's own file, Lancers.biq, which
    // is read again below.
    p.target.clear();
    unitwizard::finishUnit(*again, second, p, quiet_);
    written = readScenario(dir_.path() / "Lancers.biq");
    EXPECT_EQ(written->GAMES().Item(0).SearchFolders.StringValue(), "Lancers");
    const std::string icons2 = fileText(own / "Text/PediaIcons.txt");
    // The first unit's entry is still there exactly once, which shows the scenario's copies were
    // reused rather than copied afresh from the game's files.
    EXPECT_EQ(count(icons2, "\n#ANIMNAME_PRTO_Test_Lancer\n"), 1u);
    EXPECT_TRUE(icons2.ends_with("\n#ANIMNAME_PRTO_Second_Lancer\nSettler"))
        << icons2.substr(icons2.size() - 300);
    EXPECT_FALSE(fs::exists(game_ / "Art/Units/Second Lancer"));
    // Exactly one marked backup is expected: the first Finish created Lancers.biq, so only the
    // second had an existing file to back up.
    size_t dated = 0;
    for (const auto& e : fs::directory_iterator(dir_.path()))
        if (e.path().filename().string().starts_with("Lancers.biq.") && e.path().extension() == ".BAK")
            ++dated;
    EXPECT_EQ(dated, 1u);

    // Names that would lead out of the folder or cannot stand in SearchFolders are refused.
    fs::remove(dir_.path() / "conquests.biq");
    // ".." would lead out of the Scenarios folder, and "a/b" would name a nested folder; every
    // name here must be refused.
    for (const char* bad : {"..", "a/b", "Lancers;Other", "Lanzen\xc3\xa4"}) {
        auto d = open("rules/conquests.biq");
        auto q = place(dir_.path() / "Bad.biq");
        q.scenarioFolder = bad;
        UnitDesign third = lancer();
        third.name = "Third Lancer";
        third.key = unitwizard::keyForName(third.name);
        EXPECT_THROW(unitwizard::finishUnit(*d, third, q, quiet_), edit::EditRefused) << bad;
        fs::remove(dir_.path() / "conquests.biq");
    }
    // None of the refused folder names let the target be written.
    EXPECT_FALSE(fs::exists(dir_.path() / "Bad.biq"));
}

// Chosen single eras get art folders of their own; the unit of any other era is drawn from its own.
TEST_F(UnitWizardTest, OnlyTheChosenErasGetArtFoldersOfTheirOwn) {
    // Only the chosen eras get folders and entries. The test then calls animationFolders directly
    // and finally tries an era the file does not have.
    auto doc = open("rules/conquests.biq");
    UnitDesign design = lancer();
    design.eraSpecific = true;
    design.eras = {3, 1};  // the modern era and the middle ages, given out of order
    const fs::path out = dir_.path() / "out.biq";
    finish(*doc, design, out);
    const std::string icons = fileText(game_ / "Text/PediaIcons.txt");
    for (const auto& [key, folder, made] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"ANIMNAME_PRTO_Test_Lancer", "Test Lancer", true},
             {"ANIMNAME_PRTO_Test_Lancer_ERAS_Middle_Ages", "Test Lancer Middle Ages", true},
             {"ANIMNAME_PRTO_Test_Lancer_ERAS_Modern_Era", "Test Lancer Modern Times", true},
             {"ANIMNAME_PRTO_Test_Lancer_ERAS_Ancient_Times", "Test Lancer Ancient Times", false},
             {"ANIMNAME_PRTO_Test_Lancer_ERAS_Industrial_Age", "Test Lancer Industrial Age", false}}) {
        // Entries and INI files exist for the unit and its two chosen eras only. Ancient Times and
        // Industrial Age get neither.
        EXPECT_EQ(count(icons, "\n#" + key + "\n" + folder), made ? 1u : 0u) << key;
        EXPECT_EQ(fs::exists(game_ / "Art/Units" / folder / (folder + ".ini")), made) << folder;
    }
    // Although the eras were given as {3, 1}, the entries come out in era order.
    EXPECT_LT(icons.find("_ERAS_Middle_Ages\n"), icons.find("_ERAS_Modern_Era\n"))
        << "in the order of the eras";

    // The same set as another unit: only the chosen eras' folders of that unit are named.
    const BIC2& rules = doc->model();
    // For unit 0 with era 2 chosen, the list holds the unit's own folder and Industrial Age's
    // folder, with the era folder last.
    EXPECT_EQ(unitwizard::animationFolders(rules, 0, icons, true, {2}).size(), 2u);
    EXPECT_EQ(unitwizard::animationFolders(rules, 0, icons, true, {2}).back().keySuffix,
              "_ERAS_Industrial_Age");
    // With no era chosen the list holds the unit's folder and all four eras of the file, five in
    // all. Era 4 is not in the file and is refused.
    EXPECT_EQ(unitwizard::animationFolders(rules, 0, icons, true).size(), 5u) << "none chosen: every era";
    EXPECT_THROW(unitwizard::animationFolders(rules, 0, icons, true, {4}), edit::EditRefused);

    // An era the file has not got refuses the unit before anything is written.
    UnitDesign bad = lancer();
    bad.name = "Other Lancer";
    bad.key = unitwizard::keyForName(bad.name);
    bad.eraSpecific = true;
    // Era 7 is out of range, so Finish refuses before the target or the art folder exists.
    bad.eras = {7};
    EXPECT_THROW(finish(*doc, bad, dir_.path() / "bad.biq"), edit::EditRefused);
    EXPECT_FALSE(fs::exists(dir_.path() / "bad.biq"));
    EXPECT_FALSE(fs::exists(game_ / "Art/Units/Other Lancer"));
}

TEST_F(UnitWizardTest, TheCivilopediaChoices) {
    // New files of their own beside the scenario; nothing at all; and the targets lists in the record.
    auto doc = open("rules/conquests.biq");
    // A snapshot of the game's Text folder, which neither NewFiles nor None may change.
    const auto before = snapshot(game_ / "Text");
    UnitDesign design = lancer();
    // NewFiles writes the entries into two new files beside the target, named after the unit. Each
    // entry uses CRLF line ends and is followed by a blank line.
    design.pedia = unitwizard::PediaChoice::NewFiles;
    // These list choices go straight into the unit record and are checked after the written file
    // is read back.
    design.freeTerrain = {1, 2};
    design.buildingTelepads = {4};
    design.unitTelepads = {5};
    design.stealthTargets = {6, 7};
    design.enslaveTo = 8;
    const auto outcome = finish(*doc, design, dir_.path() / "out.biq");
    EXPECT_EQ(snapshot(game_ / "Text"), before);
    EXPECT_EQ(fileText(dir_.path() / "Test Lancer Civilopedia.txt"),
              "#PRTO_Test_Lancer\r\n^[Test Lancer]\r\n\r\n");
    EXPECT_EQ(fileText(dir_.path() / "Test Lancer PediaIcons.txt"),
              "#ICON_PRTO_Test_Lancer\r\nart\\civilopedia\\icons\\units\\00settlerlarge.pcx\r\n"
              "art\\civilopedia\\icons\\units\\00settlersmall.pcx\r\n\r\n"
              "#ANIMNAME_PRTO_Test_Lancer\r\nTest Lancer\r\n\r\n");
    auto written = readScenario(dir_.path() / "out.biq");
    EXPECT_EQ(findings(*written), "");
    const auto& unit = written->PRTOS().Item(outcome.unit);
    // freeTerrain {1, 2} must leave two of the first three terrain entries set.
    EXPECT_EQ(unit.FreeTerrain[1] + unit.FreeTerrain[2] + unit.FreeTerrain[0], 2);
    EXPECT_EQ(unit.BLDGTelepads, std::vector<int32_t>{4});
    EXPECT_EQ(unit.PRTOTelepads, std::vector<int32_t>{5});
    EXPECT_EQ(unit.StealthTargets, (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(unit.EnslaveResults, 8);

    UnitDesign quiet = lancer();
    quiet.name = "Quiet Lancer";
    quiet.key = unitwizard::keyForName(quiet.name);
    // With None for both, neither text entries nor an art folder are made.
    quiet.pedia = unitwizard::PediaChoice::None;
    quiet.animation = unitwizard::AnimationChoice::None;
    finish(*doc, quiet, dir_.path() / "out2.biq");
    EXPECT_EQ(snapshot(game_ / "Text"), before);
    EXPECT_FALSE(fs::exists(game_ / "Art/Units/Quiet Lancer"));

    // Lists that name what is not there, or a strategy entry for a unit.
    const int32_t strategyEntry = doc->model().PRTOS().FirstStrategyIndex();
    // Each lambda spoils one field of an otherwise valid design. Terrain 14 and building 999 are
    // absent from the file, and a strategy entry is used as stealth target, enslave result or
    // animation source. Every spoiled design must be refused.
    for (auto spoil : std::vector<void (*)(UnitDesign&, int32_t)>{
             [](UnitDesign&d, int32_t) { d.freeTerrain = {14}; },
             [](UnitDesign&d, int32_t) { d.buildingTelepads = {999}; },
             [](UnitDesign&d, int32_t s) { d.stealthTargets = {s}; },
             [](UnitDesign&d, int32_t s) { d.enslaveTo = s; },
             [](UnitDesign&d, int32_t s) {
                 d.animation = unitwizard::AnimationChoice::SameAs;
                 d.sameAnimationAs = s;
             }}) {
        UnitDesign bad = lancer();
        // The same name and key serve every round. Since each attempt is refused, the key never
        // becomes taken.
        bad.name = bad.key = "Bad_Lancer";
        spoil(bad, strategyEntry);
        EXPECT_THROW(finish(*doc, bad, dir_.path() / "out3.biq"), edit::EditRefused);
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "out3.biq"));
}

// The game draws every action a unit has no file for with DEFAULT: a new set without it would
// leave the unit invisible, so Finish refuses it before anything is written.
TEST_F(UnitWizardTest, ANewSetWithoutADefaultAnimationIsRefused) {
    auto doc = open("rules/conquests.biq");
    // A snapshot of the whole game folder, because no part of it may change.
    const auto before = snapshot(game_);
    // Four sets: an empty one, DEFAULT without a file, DEFAULT whose file name is only blanks (it
    // counts as none despite its sound file), and one with no DEFAULT row at all.
    const std::vector<std::vector<unitwizard::Animation>> sets = {
        {},
        {{"DEFAULT", "", "", "0.500000"}, {"RUN", "", "", "0.500000"}},
        {{"DEFAULT", "  ", "Default.wav", "0.500000"}, {"RUN", "LancerRun.flc", "", "0.500000"}},
        {{"RUN", "LancerRun.flc", "", "0.500000"}},
    };
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        UnitDesign design = lancer();
        design.animations = sets[i];
        // animationProblem reports the fault before Finish runs, and Finish refuses with a message
        // that names DEFAULT.
        EXPECT_FALSE(unitwizard::animationProblem(design.animations).empty());
        try {
            finish(*doc, design, dir_.path() / "out.biq");
            ADD_FAILURE() << "finished";
        } catch (const edit::EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find("DEFAULT"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(snapshot(game_), before);
    EXPECT_FALSE(fs::exists(dir_.path() / "out.biq"));
    EXPECT_FALSE(doc->isDirty());
    // The base design's set passes, so each refusal above comes from its set alone.
    EXPECT_TRUE(unitwizard::animationProblem(lancer().animations).empty());
}

// The civilopedia shows a unit's picture through its ICON_ entry: Finish writes one, with the
// pictures of the unit sharing its icon, else pictures named after it; one the file has stays.
TEST_F(UnitWizardTest, TheUnitGetsAnIconEntry) {
    const std::string folder = "art\\civilopedia\\icons\\units\\";
    struct Case {
        const char* name;
        int32_t icon;
        const char* before;  // an entry the file has already, or nullptr
        std::vector<std::string> lines;
    };
    // Icon 0 is shared with the Settler, whose pictures are taken. Icon 9999 belongs to no unit,
    // so the names are built from the unit's name in lower case without blanks. An entry written
    // by hand is kept as it is.
    const Case cases[] = {
        {"the settler's icon", 0, nullptr, {folder + "00settlerlarge.pcx", folder + "00settlersmall.pcx"}},
        {"an icon no unit has", 9999, nullptr, {folder + "testlancerlarge.pcx", folder + "testlancersmall.pcx"}},
        {"an entry made by hand", 0, "#ICON_PRTO_Test_Lancer\nmine.pcx\nminesmall.pcx\n", {"mine.pcx", "minesmall.pcx"}},
    };
    // Each case resets both text files and the art folder and opens a fresh copy, so no case sees
    // another's entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path icons = game_ / "Text/PediaIcons.txt";
        for (const char* name : {"Civilopedia.txt", "PediaIcons.txt"})
            fs::copy_file(testdata_ / "mods/jamesmod/Text" / name, game_ / "Text" / name,
                          fs::copy_options::overwrite_existing);
        if (c.before) {
            // Appends the hand-made entry after a line break, as if it had been in the file before
            // Finish.
            std::ofstream(icons, std::ios::binary | std::ios::app) << "\n" << c.before;
        }
        fs::remove_all(game_ / "Art/Units/Test Lancer");
        // Removes the previous case's copy so that open() can copy the rules again.
        fs::remove(dir_.path() / "conquests.biq");
        auto doc = open("rules/conquests.biq");
        UnitDesign design = lancer();
        design.icon = c.icon;
        // The Editor choice writes into the game's own text files.
        design.pedia = unitwizard::PediaChoice::Editor;
        finish(*doc, design, dir_.path() / "out.biq");
        const auto text = gametext::PediaText::parse(fileText(icons));
        ASSERT_TRUE(text.contains("ICON_PRTO_Test_Lancer"));
        std::vector<std::string> lines;
        for (const auto& l : text.body("ICON_PRTO_Test_Lancer")) lines.push_back(l.text);
        EXPECT_EQ(lines, c.lines);
        // Exactly one ICON heading is expected, so an existing entry is not duplicated.
        EXPECT_EQ(count(fileText(icons), "#ICON_PRTO_Test_Lancer"), 1u);
        EXPECT_TRUE(text.contains("ANIMNAME_PRTO_Test_Lancer"));
    }
}

// Of the units sharing the icon, the pictures of the one chosen; unchosen, the first one's; -1,
// new pictures named after the unit.
TEST_F(UnitWizardTest, TheIconEntryTakesThePicturesChosen) {
    auto doc = open("rules/conquests.biq");
    const BIC2& model = doc->model();
    auto& units = doc->model().PRTOS();
    const std::string icons = fileText(game_ / "Text/PediaIcons.txt");
    const auto text = gametext::PediaText::parse(icons);
    // Returns the non-blank, trimmed lines of a unit's ICON entry, cut or padded with empty
    // strings to two. The comparison therefore covers just the two picture lines.
    const auto picturesOf = [&](int32_t unit) {
        std::vector<std::string> lines;
        for (const auto& l : text.body("ICON_" + units.Item(unit).ID.StringValue()))
            if (!gametext::trimBlanks(l.text).empty()) lines.emplace_back(gametext::trimBlanks(l.text));
        lines.resize(2);
        return lines;
    };
    // The Worker given the Settler's icon: two units share it, each with pictures of its own.
    const int32_t settler = *findScenarioRecord(model, SectionId::PRTO, "Settler");
    const int32_t worker = *findScenarioRecord(model, SectionId::PRTO, "Worker");
    const int32_t icon = units.Item(settler).icon;
    // The Worker's icon is changed directly in the model, not through a command. Settler and
    // Worker then share one icon while keeping different pictures.
    units.Item(worker).icon = icon;
    ASSERT_NE(picturesOf(settler), picturesOf(worker));
    // pictureChoices lists the units sharing the icon in index order. Each is checked to be a
    // primary unit (SameAs -1), so strategy entries are not offered.
    const std::vector<unitwizard::Choice> sharing = unitwizard::pictureChoices(model, icon, icons);
    ASSERT_GE(sharing.size(), 2u);
    EXPECT_EQ(sharing[0].index, std::min(settler, worker));
    EXPECT_EQ(sharing[1].index, std::max(settler, worker));
    for (const auto& c : sharing) {
        EXPECT_EQ(units.Item(c.index).icon, icon);
        EXPECT_EQ(units.Item(c.index).SameAs, -1);
    }
    const std::string folder = "art\\civilopedia\\icons\\units\\";
    struct Case {
        std::optional<int32_t> chosen;
        std::vector<std::string> lines;
    };
    // With no choice, the first sharing unit's pictures are used; a chosen index takes that unit's
    // pictures; -1 builds new names from the unit's name.
    const Case cases[] = {
        {std::nullopt, picturesOf(sharing[0].index)},
        {sharing[1].index, picturesOf(sharing[1].index)},
        {-1, {folder + "testlancerlarge.pcx", folder + "testlancersmall.pcx"}},
    };
    for (const Case& c : cases) {
        UnitDesign design = lancer();
        design.icon = icon;
        design.picturesOf = c.chosen;
        // value_or(-2) labels the unchosen case in failure output.
        EXPECT_EQ(unitwizard::iconEntryLines(model, design, icons), c.lines) << c.chosen.value_or(-2);
    }
}

TEST_F(UnitWizardTest, AWriteThatFailsAfterOthersPutsThemBack) {
    auto doc = open("rules/conquests.biq");
    const auto before = snapshot(game_);
    fs::create_directory(dir_.path() / "out");
    const fs::path out = dir_.path() / "out/out.biq";
    auto p = place(out);
    // The folder of the scenario takes no files: found before anything is written.
    fs::permissions(dir_.path() / "out", fs::perms::owner_read | fs::perms::owner_exec);
    const bool folderRefuses = !std::ofstream(dir_.path() / "out/probe");  // not for root
    if (folderRefuses) {
        EXPECT_THROW(unitwizard::finishUnit(*doc, lancer(), p, quiet_), edit::EditRefused);
        // The refusal comes before any write, so the game folder is unchanged.
        EXPECT_EQ(snapshot(game_), before);
    }
    // Restores write permission and removes the probe in case it was created.
    fs::permissions(dir_.path() / "out", fs::perms::owner_all);
    fs::remove(dir_.path() / "out/probe");

    // Something takes the scenario's place once the others are written: they go back as they were.
    std::vector<fs::path> told;
    // writing is told about each file before it is written. At the scenario's turn it creates a
    // folder at the target path, so that write fails after the INI and both text files have
    // already been written.
    p.writing = [&](const fs::path& file, int, int) {
        told.push_back(file);
        if (file == out) fs::create_directories(out / "in the way");
    };
    try {
        unitwizard::finishUnit(*doc, lancer(), p, quiet_);
        ADD_FAILURE() << "finished with a folder in the scenario's place";
    } catch (const edit::EditRefused& e) {
        EXPECT_NE(std::string(e.what()).find("nothing was changed"), std::string::npos) << e.what();
    }
    EXPECT_EQ(told.size(), 4u);  // the INI, both text files, the scenario
    // The earlier writes are undone: the game folder matches the snapshot, the document is clean,
    // and the model holds the sample's unit count.
    EXPECT_EQ(snapshot(game_), before);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(doc->model().PRTOS().Count(), readScenario(testdata_ / "rules/conquests.biq")->PRTOS().Count());
}

// The words the pages do not ask for carry what the file's units carry (7 and 1 in every real
// Conquests file), and a unit that enslaves nothing names no unit, not the first one.
TEST(UnitWizard, FieldsThePagesDoNotAskForFollowTheFilesUnits) {
    VORN_REQUIRE_TESTDATA(testdata);
    struct Case {
        const char* file;
        int32_t enslaveTo;  // -1: none
    };
    const Case cases[] = {
        {"rules/conquests.biq", -1},
        {"rules/conquests.biq", 2},
        {"expanded/James's Mod.biq", -1},
        {"scenarios/MEM Europe (Small).biq", -1},
        {"expanded/TETurkhan Test of Time (World Map & Cities).bix", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " enslaves into " + std::to_string(c.enslaveTo));
        auto scenario = readScenario(testdata / c.file);
        // A major version of 12 or more marks a Conquests file; only those are held to the full
        // pattern and to EnslaveResults.
        const bool conquests = scenario->Version().verMajor() >= 12;
        const auto words = [](const BIC_PrototypeStructure& u) {
            return std::array<int32_t, 5>{u.ShieldCostType, u.PRTOUnknown1, u.PRTOUnknown2, u.PRTOUnknown3,
                                          u.PRTOUnknown4};
        };
        // These five fields are not set by the wizard's pages. Every unit in the file carries the
        // same values, and the new unit and its strategy entry must copy them.
        const auto shared = words(scenario->PRTOS().Item(0));
        for (const auto& u : scenario->PRTOS().items()) ASSERT_EQ(words(u), shared) << u.Name.StringValue();
        EXPECT_EQ(shared[1], 1);
        if (conquests) {
            EXPECT_EQ(shared, (std::array<int32_t, 5>{7, 1, 1, 1, 1}));
        }

        UnitDesign design = lancer();
        design.enslaveTo = c.enslaveTo;
        // upgradeTo gets the same index as enslaveTo, so both references are checked for the
        // shift.
        design.upgradeTo = c.enslaveTo;
        design.position = unitwizard::Position::First;
        design.prerequisite = -1;
        // The command is applied straight to the scenario through redo. Serializing and reading
        // the result back means the checks cover what would be written.
        auto command = unitwizard::addUnitCommand(*scenario, design);
        command->redo();
        SilentDiagnostics quiet;
        StreamBuffer out;
        scenario->serialize(out, quiet);
        StreamBuffer in;
        in.setBuffer(out.takeBuffer());
        BIC2 written;
        ASSERT_TRUE(written.deserialize(in, quiet)) << written.lastError;
        const auto& prto = written.PRTOS();
        for (int32_t i : {0, prto.Count() - 1}) {  // the unit and its strategy entry
            const auto& unit = prto.Item(i);
            ASSERT_EQ(unit.ID.StringValue(), "PRTO_Test_Lancer");
            if (conquests) {
                // Placed first, the unit it enslaves into moved up by one.
                EXPECT_EQ(unit.EnslaveResults, c.enslaveTo < 0 ? -1 : c.enslaveTo + 1);
            }
            // Because the new unit takes index 0, a reference c moves to c + 1, so enslaveTo 2 is
            // expected as 3. A value of -1 stays -1 and never becomes 0.
            EXPECT_EQ(unit.upgradeto, c.enslaveTo < 0 ? -1 : c.enslaveTo + 1);
            EXPECT_EQ(words(unit), shared);
        }
    }
}

TEST(UnitWizard, TheFourTargetChoices) {
    using unitwizard::resolveTarget;
    using unitwizard::TargetChoice;
    const fs::path base = "/g/Civ3", ptw = "/g/Civ3/civ3PTW", c3c = "/g/Civ3/Conquests";
    // Each case gives the choice, the PTW and Conquests folders (empty when absent), the opened
    // and saved files, the opened file's edition and usePtw. It then lists the expected file to
    // read, file to write, game folder and edition.
    struct Case {
        TargetChoice choice;
        fs::path ptw, c3c, opened, saved;
        Edition openedEdition;
        bool usePtw;
        fs::path read, write, folder;
        Edition edition;
    } cases[] = {
        {TargetChoice::DefaultRules,
         ptw,
         c3c,
         {},
         {},
         Edition::Unknown,
         true,
         ptw / "civ3x.bix",
         ptw / "civ3x.bix",
         ptw,
         Edition::PlayTheWorld},
        {TargetChoice::DefaultRules,
         ptw,
         c3c,
         {},
         {},
         Edition::Unknown,
         false,
         base / "civ3mod.bic",
         base / "civ3mod.bic",
         base,
         Edition::BaseGame},
        {TargetChoice::DefaultRules,
         {},
         c3c,
         {},
         {},
         Edition::Unknown,
         true,
         base / "civ3mod.bic",
         base / "civ3mod.bic",
         base,
         Edition::BaseGame},
        // A new scenario takes the rules its extension names, or the newest older ones that are there.
        {TargetChoice::NewFromDefaultRules,
         ptw,
         c3c,
         {},
         "/s/New.BIQ",
         Edition::Unknown,
         false,
         c3c / "conquests.biq",
         "/s/New.BIQ",
         c3c,
         Edition::Conquests},
        {TargetChoice::NewFromDefaultRules,
         ptw,
         {},
         {},
         "/s/New.biq",
         Edition::Unknown,
         false,
         ptw / "civ3x.bix",
         "/s/New.biq",
         ptw,
         Edition::PlayTheWorld},
        {TargetChoice::NewFromDefaultRules,
         {},
         {},
         {},
         "/s/New.bix",
         Edition::Unknown,
         false,
         base / "civ3mod.bic",
         "/s/New.bix",
         base,
         Edition::BaseGame},
        // Existing files: their art goes to the folder of their own edition.
        {TargetChoice::Existing,
         ptw,
         c3c,
         "/s/Mine.biq",
         {},
         Edition::Conquests,
         false,
         "/s/Mine.biq",
         "/s/Mine.biq",
         c3c,
         Edition::Conquests},
        {TargetChoice::NewFromExisting, ptw, c3c, "/s/Old.bix", "/s/New.bix", Edition::PlayTheWorld, false,
         "/s/Old.bix", "/s/New.bix", ptw, Edition::PlayTheWorld},
    };
    // Default rules use civ3x.bix when usePtw is set and a PTW folder exists, and the base game's
    // file otherwise. A new file follows its extension: .BIQ means Conquests even in upper case,
    // .biq falls back to PTW without Conquests, and .bix falls back to the base game without PTW.
    // An existing file keeps its own edition.
    for (const Case& c : cases) {
        const auto t =
            resolveTarget(c.choice, base, c.ptw, c.c3c, c.opened, c.saved, c.openedEdition, c.usePtw);
        EXPECT_EQ(t.read, c.read) << c.read;
        EXPECT_EQ(t.write, c.write) << c.read;
        EXPECT_EQ(t.gameFolder, c.folder) << c.read;
        EXPECT_EQ(t.edition, c.edition) << c.read;
    }
    // Refused: no file chosen, an unknown extension, a new file of another type than its base, the
    // base file as the new one, a folder that is not known.
    EXPECT_THROW(resolveTarget(TargetChoice::Existing, base, ptw, c3c), edit::EditRefused);
    EXPECT_THROW(resolveTarget(TargetChoice::NewFromDefaultRules, base, ptw, c3c, {}, "/s/New.txt"),
                 edit::EditRefused);
    EXPECT_THROW(resolveTarget(TargetChoice::NewFromExisting, base, ptw, c3c, "/s/Old.bix", "/s/New.biq",
                               Edition::PlayTheWorld),
                 edit::EditRefused);
    EXPECT_THROW(resolveTarget(TargetChoice::NewFromExisting, base, ptw, c3c, "/s/Old.bix", "/s/Old.bix",
                               Edition::PlayTheWorld),
                 edit::EditRefused);
    EXPECT_THROW(resolveTarget(TargetChoice::NewFromDefaultRules, base, ptw, c3c, {}, c3c / "conquests.biq"),
                 edit::EditRefused);
    // The opened file is a Conquests file, but no Conquests folder is given.
    EXPECT_THROW(resolveTarget(TargetChoice::Existing, base, ptw, {}, "/s/Mine.biq", {}, Edition::Conquests),
                 edit::EditRefused);
}

// units_32.pcx: 32x32 icons one pixel inside a 33-pixel grid, numbered along the rows.
TEST(UnitWizard, TheIconsCellOnTheUnitSheet) {
    struct Case {
        int width, height, index;
        std::optional<std::pair<int, int>> cell;
    };
    // Cells are 33 pixels apart, starting at pixel 1. A 463-wide sheet holds 14 columns, so index
    // 13 lies at x 1 + 13 × 33 = 430, and index 14 starts row two at y 34. An 825-high sheet holds
    // 25 rows, so 349 is the last cell, at y 793, and 350 lies past the end.
    const Case cases[] = {
        {463, 825, 0, std::pair{1, 1}},       {463, 825, 13, std::pair{430, 1}},
        {463, 825, 14, std::pair{1, 34}},     {463, 825, 349, std::pair{430, 793}},
        {463, 825, 350, std::nullopt},        {463, 825, -1, std::nullopt},
        {463, 824, 349, std::nullopt},  // the last row cut short
        {32, 825, 0, std::nullopt},     // not one whole column
    };
    // On an 824-high sheet, cell 349 would end at row 825, past the edge. A 32-wide sheet cannot
    // hold even one cell starting at x 1.
    for (const Case& c : cases) {
        const auto cell = unitwizard::unitIconCell(c.width, c.height, c.index);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " #" + std::to_string(c.index));
        // Whether a cell exists is asserted before its position, so an unexpected nullopt ends the
        // case instead of being dereferenced.
        ASSERT_EQ(cell.has_value(), c.cell.has_value());
        if (cell) {
            EXPECT_EQ(std::pair(cell->x, cell->y), *c.cell);
        }
    }
}

TEST(UnitWizard, BitNumbersOutsideAFieldAreRefused) {
    EXPECT_EQ(unitwizard::bitOf(0), 1u);
    EXPECT_EQ(unitwizard::bitOf(31), 0x80000000u);
    // {0, 2, 31} gives 1 + 4 + 0x80000000 = 0x80000005, compared as int32_t because that is the
    // type bitsOf is expected to return.
    EXPECT_EQ(unitwizard::bitsOf({0, 2, 31}), int32_t(0x80000005u));
    for (int32_t n : {32, 40, -1}) EXPECT_THROW(unitwizard::bitOf(n), edit::EditRefused) << n;
    // Blanks at the ends are dropped and each inner blank becomes an underscore, so the two blanks
    // between the words give two underscores, with PRTO_ in front.
    EXPECT_EQ(unitwizard::keyForName("  Heavy  Lancer "), "PRTO_Heavy__Lancer");
}

}  // namespace
}  // namespace vorn

// Loading with decompression and password, writing through a temporary file, and backups.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "savegame/save_handler.h"
#include "tests/savegame/fixtures.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::readFileBytes;
using test::writeFileBytes;

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Each test gets a temporary folder, a diagnostics recorder and default rules of 2 techs, 2
// buildings and 2 resources, served by a FixedDefaultRules source to every handler.
class Handler : public ::testing::Test {
protected:
    void SetUp() override {
        rules = test::makeRules(2, 2, 2);
        source = std::make_unique<FixedDefaultRules>(rules);
    }
    fs::path writeSave(const std::string& name, const test::SaveShape& shape = {}) {
        fs::path p = dir / name;
        writeFileBytes(p, test::saveBytes(shape, rules));
        return p;
    }
    // Scans every log line for the text, so tests can check that no typed password is ever logged.
    bool passwordLogged(const std::string& password) const {
        for (const std::string& line : diag.logLines())
            if (line.find(password) != std::string::npos) return true;
        return false;
    }

    test::TempDir dir;
    RecordingDiagnostics diag;
    std::shared_ptr<BIC2> rules;
    std::unique_ptr<FixedDefaultRules> source;
};

TEST_F(Handler, LoadsAnUncompressedSaveWithoutDecompressing) {
    fs::path p = writeSave("plain.sav");
    int calls = 0;
    // The comma expression counts the call and then returns false, so any call at all would show
    // up in calls.
    SaveHandler h(diag, source.get(), [&](const fs::path&, const fs::path&) { return ++calls, false; });
    ASSERT_TRUE(h.LoadSavedGame(p)) << h.lastError;
    EXPECT_EQ(calls, 0);
    ASSERT_NE(h.CurrentSave, nullptr);
    EXPECT_EQ(h.CurrentSavePath, p);
    EXPECT_EQ(h.CurrentSave->Game().TurnID, 7);
    EXPECT_TRUE(diag.logged("Opening " + p.string()));
}

TEST_F(Handler, CompressedSavesAreReadFromAPrivateTemporaryThatIsRemoved) {
    fs::path plain = writeSave("plain.bin");
    fs::path packed = dir / "packed.sav";
    // Bytes that are not a save at all, so loading has to go through the expander.
    writeFileBytes(packed, bytesOf("PKxx not a save"));
    fs::path used;
    fs::perms usedFolderMode = fs::perms::unknown;
    // Records the target and its folder's permission bits before copying the plain save in as the
    // expanded result.
    SaveHandler h(diag, source.get(), [&](const fs::path&, const fs::path& target) {
        used = target;
        usedFolderMode = fs::status(target.parent_path()).permissions() & fs::perms::all;
        fs::copy_file(plain, target, fs::copy_options::overwrite_existing);
        return true;
    });
    ASSERT_TRUE(h.LoadSavedGame(packed)) << h.lastError;
    // A folder of its own that no one else can enter, so no one can take the name first.
    EXPECT_EQ(used.parent_path().parent_path() / "", fs::temp_directory_path() / "");
    EXPECT_EQ(usedFolderMode, test::asTheSystemKeepsIt(fs::perms::owner_all, true));
    // The private folder is deleted once loading is done.
    EXPECT_FALSE(fs::exists(used.parent_path()));

    // An expansion that does not give a save: popup 5, and nothing is current.
    SaveHandler bad(diag, source.get(), [](const fs::path&, const fs::path&) { return false; });
    EXPECT_FALSE(bad.LoadSavedGame(packed));
    EXPECT_NE(diag.findPopup(popup::kCannotOpenScenario), nullptr);
    EXPECT_EQ(bad.CurrentSave, nullptr);
    EXPECT_TRUE(bad.CurrentSavePath.empty());
}

TEST_F(Handler, FailedLoadsClearTheCurrentSave) {
    SaveHandler h(diag, source.get());
    ASSERT_TRUE(h.LoadSavedGame(writeSave("good.sav")));
    fs::path damaged = dir / "damaged.sav";
    std::vector<uint8_t> bytes = readFileBytes(dir / "good.sav");
    // A save cut to half its length fails to parse.
    bytes.resize(bytes.size() / 2);
    writeFileBytes(damaged, bytes);
    for (const fs::path& p : {dir / "missing.sav", damaged}) {
        EXPECT_FALSE(h.LoadSavedGame(p));
        EXPECT_EQ(h.CurrentSave, nullptr);
        EXPECT_TRUE(h.CurrentSavePath.empty());
        EXPECT_FALSE(h.lastError.empty());
    }
    int failures = 0;
    for (const std::string& line : diag.logLines())
        failures += line.rfind("SAVELOAD: Load failiure: ", 0) == 0;
    EXPECT_EQ(failures, 2);
}

TEST_F(Handler, PasswordIsAskedUntilRightOrEmpty) {
    test::SaveShape shape;
    shape.password = "Mot-de-passe";
    fs::path p = writeSave("locked.sav", shape);

    // Matching is case-sensitive: the second answer differs only in case and is rejected, so there
    // are three prompts and two wrong-password popups.
    diag.passwords = {std::string("wrong"), std::string("mot-de-passe"), std::string("Mot-de-passe")};
    SaveHandler h(diag, source.get());
    ASSERT_TRUE(h.LoadSavedGame(p));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Password), 3);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 2);
    EXPECT_EQ(diag.findPopup(popup::kWrongPassword)->number, popup::kWrongPassword);
    EXPECT_TRUE(diag.logged("SAVELOAD: The Save is password protected."));
    EXPECT_TRUE(diag.logged("SAVELOAD: password confirmed"));

    // An empty answer stops the asking, and the load fails.
    diag.passwords = {std::string("wrong"), std::string("")};
    EXPECT_FALSE(h.LoadSavedGame(p));
    EXPECT_EQ(h.CurrentSave, nullptr);
    EXPECT_FALSE(passwordLogged("Mot-de-passe"));
    EXPECT_FALSE(passwordLogged("wrong"));
}

TEST_F(Handler, PasswordIsTypedInTheCodePageOfTheSavesTexts) {
    test::SaveShape shape;
    shape.password = "\xC3\xDC\xC2\xEB";  // 密码 in code page 936
    fs::path p = writeSave("chinese.sav", shape);
    auto chinese = CodePage::find(936);
    // Without a code page 936 converter the test cannot run.
    if (!chinese) GTEST_SKIP() << "no converter for code page 936 here";

    // Read as 1252 the same letters are other bytes.
    diag.passwords = {std::string("密码"), std::string("")};
    SaveHandler h(diag, source.get());
    EXPECT_FALSE(h.LoadSavedGame(p));
    EXPECT_NE(diag.findPopup(popup::kWrongPassword), nullptr);

    // After the code page is set, the first answer is still wrong and the second matches the
    // stored bytes.
    diag.passwords = {std::string("한"), std::string("密码")};
    h.setTextCodePage(*chinese);
    ASSERT_TRUE(h.LoadSavedGame(p)) << h.lastError;
    EXPECT_TRUE(diag.logged("SAVELOAD: password confirmed"));
}

TEST_F(Handler, SaveWithoutPasswordAsksNothing) {
    SaveHandler h(diag, source.get());
    ASSERT_TRUE(h.LoadSavedGame(writeSave("open.sav")));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Password), 0);
}

TEST_F(Handler, WriteRecountsAndAFailedWriteLeavesTheOldFile) {
    SaveHandler h(diag, source.get());
    fs::path p = writeSave("game.sav");
    ASSERT_TRUE(h.LoadSavedGame(p));
    const std::vector<uint8_t> before = readFileBytes(p);

    // The map now has three continents while the game still counts two; the write must recount
    // before it writes, which the reloaded copy shows.
    h.CurrentSave->Map().World.ContinentCount = 3;
    h.CurrentSave->Map().Continents.resize(3);
    fs::path copy = dir / "copy.sav";
    ASSERT_TRUE(h.WriteSavedGame(copy)) << h.lastError;
    EXPECT_TRUE(diag.logged("SAVEWRITE: Recounting counters"));
    SaveHandler reader(diag, source.get());
    ASSERT_TRUE(reader.LoadSavedGame(copy));
    EXPECT_EQ(reader.CurrentSave->Game().ContinentCount, 3);

    // Arrays that disagree cannot be written: the old file stays as it was, and no stray file is left.
    h.CurrentSave->Game().GreatWonderBuilt.push_back(1);
    EXPECT_FALSE(h.WriteSavedGame(p));
    EXPECT_EQ(readFileBytes(p), before);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    // Only game.sav and copy.sav are left, so the failed write left no temporary file.
    EXPECT_EQ(files, 2);
}

TEST_F(Handler, WritingOverASaveKeepsTheOldOneAsItsBackup) {
    SaveHandler h(diag, source.get());
    const fs::path p = writeSave("game.sav");
    ASSERT_TRUE(h.LoadSavedGame(p));
    const auto first = readFileBytes(p);
    h.CurrentSave->Game().TurnID = 8;
    ASSERT_TRUE(h.WriteSavedGame(p)) << h.lastError;
    // The first overwrite keeps the loaded file as name.BAK.
    EXPECT_EQ(readFileBytes(dir / "game.sav.BAK"), first);
    const auto second = readFileBytes(p);
    EXPECT_NE(second, first);

    // The first ".BAK" is kept for ever; every later write keeps the save it replaces as a dated
    // backup, with date marks or without.
    auto datedBackups = [&] {
        std::set<fs::path> dated;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".BAK" && e.path().filename() != "game.sav.BAK") dated.insert(e.path());
        return dated;
    };
    h.CurrentSave->Game().TurnID = 9;
    ASSERT_TRUE(h.WriteSavedGame(p));
    EXPECT_EQ(readFileBytes(dir / "game.sav.BAK"), first);
    const std::set<fs::path> once = datedBackups();
    ASSERT_EQ(once.size(), 1u);
    // The second overwrite leaves .BAK alone and keeps the file it replaced, the one from turn 8,
    // as a dated backup.
    EXPECT_EQ(readFileBytes(*once.begin()), second);
    h.setDateMarkBAKs(true);
    h.CurrentSave->Game().TurnID = 10;
    ASSERT_TRUE(h.WriteSavedGame(p));
    std::set<fs::path> twice = datedBackups();
    ASSERT_EQ(twice.size(), 2u);
    twice.erase(*once.begin());
    SaveHandler reader(diag, source.get());
    ASSERT_TRUE(reader.LoadSavedGame(*twice.begin()));
    // The newest dated backup holds the save from turn 9, the one this write replaced.
    EXPECT_EQ(reader.CurrentSave->Game().TurnID, 9);

    // A new file has nothing to back up.
    ASSERT_TRUE(h.WriteSavedGame(dir / "new.sav"));
    EXPECT_FALSE(fs::exists(dir / "new.sav.BAK"));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 0);
}

TEST_F(Handler, ABackupThatCannotBeMadeStopsTheWrite) {
    // The name fits the file system, the name of its backup does not.
    const fs::path p = writeSave(std::string(251, 's') + ".sav");
    SaveHandler h(diag, source.get());
    ASSERT_TRUE(h.LoadSavedGame(p));
    const auto before = readFileBytes(p);
    h.CurrentSave->Game().TurnID = 8;
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated);
        diag.entries.clear();
        h.setDateMarkBAKs(dated);
        EXPECT_FALSE(h.WriteSavedGame(p));
        EXPECT_EQ(readFileBytes(p), before);
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
        // Only the original file remains: no backup and no temporary file.
        EXPECT_EQ(files, 1);
        // The user is told, with the file's name; the log says the write failed.
        ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
        for (const auto& e : diag.entries) {
            if (e.kind == RecordingDiagnostics::Entry::Message) {
                EXPECT_NE(e.text.find(p.string() + " was not written"), std::string::npos) << e.text;
            }
        }
        bool failureLogged = false;
        for (const std::string& line : diag.logLines())
            failureLogged = failureLogged || line.rfind("SAVEWRITE: Write failiure: ", 0) == 0;
        EXPECT_TRUE(failureLogged);
    }
}

TEST_F(Handler, LoadFromFileLetsTheUserRetry) {
    fs::path p = dir / "later.sav";
    // Four bytes cannot be parsed; the user picks Retry once and then Abort, so there are two
    // error prompts.
    writeFileBytes(p, bytesOf("CIV3"));  // too short: parse fault
    diag.errorChoices = {ErrorChoice::Retry, ErrorChoice::Abort};
    SaveFile save(diag, source.get());
    EXPECT_FALSE(save.loadFromFile(p));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 2);

    writeFileBytes(p, test::saveBytes({}, rules));
    SaveFile good(diag, source.get());
    EXPECT_TRUE(good.loadFromFile(p));
    fs::path out = dir / "out.sav";
    EXPECT_TRUE(good.saveToFile(out));
    // Saving an unchanged load gives back the same bytes.
    EXPECT_EQ(readFileBytes(out), readFileBytes(p));
}

}  // namespace
}  // namespace vorn

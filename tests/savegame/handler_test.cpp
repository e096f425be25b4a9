// Loading with decompression and password, writing through a temporary file, and backups.
#include <gtest/gtest.h>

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
    writeFileBytes(packed, bytesOf("PKxx not a save"));
    fs::path used;
    fs::perms usedFolderMode = fs::perms::unknown;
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

    diag.passwords = {std::string("wrong"), std::string("mot-de-passe"), std::string("Mot-de-passe")};
    SaveHandler h(diag, source.get());
    ASSERT_TRUE(h.LoadSavedGame(p));
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Password), 3);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 2);
    EXPECT_EQ(diag.findPopup(popup::kWrongPassword)->number, popup::kWrongPassword);
    EXPECT_TRUE(diag.logged("SAVELOAD: The Save is password protected."));
    EXPECT_TRUE(diag.logged("SAVELOAD: password confirmed"));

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
    if (!chinese) GTEST_SKIP() << "no converter for code page 936 here";

    // Read as 1252 the same letters are other bytes.
    diag.passwords = {std::string("密码"), std::string("")};
    SaveHandler h(diag, source.get());
    EXPECT_FALSE(h.LoadSavedGame(p));
    EXPECT_NE(diag.findPopup(popup::kWrongPassword), nullptr);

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
    EXPECT_EQ(files, 2);
}

TEST_F(Handler, WritingOverASaveKeepsTheOldOneAsItsBackup) {
    SaveHandler h(diag, source.get());
    const fs::path p = writeSave("game.sav");
    ASSERT_TRUE(h.LoadSavedGame(p));
    const auto first = readFileBytes(p);
    h.CurrentSave->Game().TurnID = 8;
    ASSERT_TRUE(h.WriteSavedGame(p)) << h.lastError;
    EXPECT_EQ(readFileBytes(dir / "game.sav.bak"), first);
    const auto second = readFileBytes(p);
    EXPECT_NE(second, first);

    // The first ".bak" is kept for ever; with date marks every write leaves a dated copy.
    h.CurrentSave->Game().TurnID = 9;
    ASSERT_TRUE(h.WriteSavedGame(p));
    EXPECT_EQ(readFileBytes(dir / "game.sav.bak"), first);
    h.setDateMarkBAKs(true);
    h.CurrentSave->Game().TurnID = 10;
    ASSERT_TRUE(h.WriteSavedGame(p));
    std::vector<fs::path> dated;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".bak" && e.path().filename() != "game.sav.bak") dated.push_back(e.path());
    ASSERT_EQ(dated.size(), 1u);
    SaveHandler reader(diag, source.get());
    ASSERT_TRUE(reader.LoadSavedGame(dated[0]));
    EXPECT_EQ(reader.CurrentSave->Game().TurnID, 9);

    // A new file has nothing to back up.
    ASSERT_TRUE(h.WriteSavedGame(dir / "new.sav"));
    EXPECT_FALSE(fs::exists(dir / "new.sav.bak"));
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
    EXPECT_EQ(readFileBytes(out), readFileBytes(p));
}

TEST(Backup, WithoutDateMarksTheFirstBackupIsKeptForEver) {
    test::TempDir dir;
    fs::path p = dir / "game.sav";
    EXPECT_TRUE(BackupFile(p, false).empty());  // no file, no backup
    writeFileBytes(p, bytesOf("first"));
    EXPECT_EQ(BackupFile(p, false), dir / "game.sav.bak");
    writeFileBytes(p, bytesOf("second"));
    EXPECT_TRUE(BackupFile(p, false).empty());
    EXPECT_EQ(readFileBytes(dir / "game.sav.bak"), bytesOf("first"));
}

TEST(Backup, WithDateMarksEveryBackupIsANewCopy) {
    test::TempDir dir;
    fs::path p = dir / "game.sav";
    writeFileBytes(p, bytesOf("first"));
    fs::path a = BackupFile(p, true);
    writeFileBytes(p, bytesOf("second"));
    fs::path b = BackupFile(p, true);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(readFileBytes(a), bytesOf("first"));
    EXPECT_EQ(readFileBytes(b), bytesOf("second"));
    const std::string name = a.filename().string();
    EXPECT_EQ(name.rfind("game.sav.", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".bak");
    EXPECT_EQ(name.find(':'), std::string::npos);
}

TEST(Backup, AFailedBackupStopsTheReplacement) {
    // The file's name fits the file system, the name of its backup does not.
    test::TempDir dir;
    const fs::path target = dir / (std::string(251, 'x') + ".biq"), temp = dir / "x.tmp";
    EXPECT_TRUE(BackupFile(target, false).empty()) << "no file yet: nothing to back up";
    writeFileBytes(target, bytesOf("old"));
    EXPECT_THROW(BackupFile(target, false), std::system_error);
    EXPECT_THROW(BackupFile(target, true), std::system_error);
    for (bool dateMark : {false, true}) {
        writeFileBytes(temp, bytesOf("new"));
        RecordingDiagnostics diag;
        EXPECT_FALSE(ReplaceWithBackup(temp, target, dateMark, diag));
        EXPECT_EQ(readFileBytes(target), bytesOf("old"));
        EXPECT_EQ(readFileBytes(temp), bytesOf("new"));  // the caller's, to keep or remove
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    }
    fs::remove(temp);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);

    // An old ".BAK" is never lost to a replacement that fails: here the new one cannot be made
    // because the old one is a folder with something in it.
    const fs::path t2 = dir / "y.biq";
    writeFileBytes(t2, bytesOf("old"));
    fs::create_directories(dir / "y.biq.BAK" / "inside");
    writeFileBytes(temp, bytesOf("new"));
    RecordingDiagnostics diag;
    diag.answers = {Answer::Yes};
    EXPECT_FALSE(ReplaceWithBackup(temp, t2, false, diag));
    EXPECT_EQ(readFileBytes(t2), bytesOf("old"));
    EXPECT_TRUE(fs::exists(dir / "y.biq.BAK" / "inside"));
}

TEST(Backup, ReplaceWithBackupKeepsTheOldFile) {
    struct Case {
        bool dateMark;
        bool bakExists;
        Answer answer;
        const char* bakAfter;  // content of "<target>.BAK" afterwards, nullptr: none
        int questions;
    };
    const Case cases[] = {
        {false, false, Answer::No, "old", 0},
        {false, true, Answer::Yes, "old", 1},
        {false, true, Answer::No, "older", 1},
        {true, false, Answer::No, nullptr, 0},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        fs::path target = dir / "x.biq", temp = dir / "x.biq.tmp", bak = dir / "x.biq.BAK";
        writeFileBytes(target, bytesOf("old"));
        writeFileBytes(temp, bytesOf("new"));
        if (c.bakExists) writeFileBytes(bak, bytesOf("older"));
        RecordingDiagnostics diag;
        diag.answers = {c.answer};
        EXPECT_TRUE(ReplaceWithBackup(temp, target, c.dateMark, diag));
        EXPECT_EQ(readFileBytes(target), bytesOf("new"));
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), c.questions);
        if (c.bakAfter)
            EXPECT_EQ(readFileBytes(bak), bytesOf(c.bakAfter));
        else
            EXPECT_FALSE(fs::exists(bak));
        if (c.dateMark) {
            int dated = 0;
            for (const auto& e : fs::directory_iterator(dir.path())) dated += e.path().extension() == ".bak";
            EXPECT_EQ(dated, 1);
        }
    }
}

}  // namespace
}  // namespace vorn

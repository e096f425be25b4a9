// The one backup rule of every writer: the first backup ".BAK" is kept for ever, every later
// replacement leaves a dated backup, and a backup that cannot be made stops the write.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "core/backup.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::readFileBytes;
using test::writeFileBytes;

std::vector<uint8_t> textBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The dated backups of `name` in `dir`, by file name, with their content.
std::map<std::string, std::string> datedBackups(const fs::path& dir, const std::string& name) {
    // Dots in the name are escaped, then the pattern asks for eight digits, a dash, six digits, an
    // optional dash-number suffix and ".BAK". Such a suffix is what keeps several backups made
    // within one second apart.
    const std::regex dated(std::regex_replace(name, std::regex("\\."), "\\.") +
                           "\\.[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.BAK");
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (!std::regex_match(n, dated)) continue;
        const auto b = readFileBytes(e.path());
        found[n] = std::string(b.begin(), b.end());
    }
    return found;
}

// Only the contents are compared, because dated names depend on the clock.
std::set<std::string> contents(const std::map<std::string, std::string>& files) {
    std::set<std::string> out;
    for (const auto& [name, content] : files) out.insert(content);
    return out;
}

TEST(Backup, TheFirstBackupStaysAndEveryLaterOneIsDated) {
    struct Case {
        BackupRule rule;
        bool dateMarkBAKs;
    };
    // Both backup rules are tried, each with and without dating the first backup as well.
    for (const Case c : {Case{BackupRule::CopyFirst, false}, Case{BackupRule::MoveAside, false},
                         Case{BackupRule::CopyFirst, true}, Case{BackupRule::MoveAside, true}}) {
        SCOPED_TRACE(std::to_string(int(c.rule)) + (c.dateMarkBAKs ? " dated" : ""));
        test::TempDir dir;
        const fs::path target = dir / "x.biq";
        RecordingDiagnostics diag;
        std::string error;
        // Four writes within a second or two: the dated names must not meet.
        for (const char* content : {"v1", "v2", "v3", "v4"})
            ASSERT_EQ(writeFileWithBackup(target, textBytes(content), c.rule, c.dateMarkBAKs, diag, error),
                      WriteResult::Written)
                << error;
        EXPECT_EQ(readFileBytes(target), textBytes("v4"));
        const auto dated = datedBackups(dir.path(), "x.biq");
        // With dating on there is no plain ".BAK" and all three earlier versions are dated. With
        // it off, v1 sits in ".BAK" and only v2 and v3 are dated.
        if (c.dateMarkBAKs) {
            EXPECT_FALSE(fs::exists(dir / "x.biq.BAK"));
            EXPECT_EQ(contents(dated), (std::set<std::string>{"v1", "v2", "v3"}));
        } else {
            EXPECT_EQ(readFileBytes(dir / "x.biq.BAK"), textBytes("v1"));
            EXPECT_EQ(contents(dated), (std::set<std::string>{"v2", "v3"}));
        }
        EXPECT_EQ(dated.size(), c.dateMarkBAKs ? 3u : 2u);
        // Nothing is asked, nothing else is left, and each backup kept is told with its name.
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 0);
        // The target plus three backups, in either mode.
        EXPECT_EQ(filesIn(dir.path()).size(), 4u);
        std::set<std::string> told;
        for (const std::string& line : diag.logLines()) told.insert(line);
        // Each dated backup must be logged as "IO: Kept the previous <target> as <backup>".
        for (const auto& [name, content] : dated)
            EXPECT_TRUE(
                told.count("IO: Kept the previous " + target.string() + " as " + (dir / name).string()))
                << name;
    }
}

TEST(Backup, BackupFileAndReplaceWithBackupFollowTheSameRule) {
    test::TempDir dir;
    const fs::path p = dir / "game.sav";
    // The first call on a missing file yields an empty path. Once the file exists the first backup
    // is the plain ".BAK", and the next, with ".BAK" taken, gets a dated name without a suffix.
    EXPECT_TRUE(BackupFile(p, false).empty()) << "no file, no backup";
    writeFileBytes(p, textBytes("first"));
    EXPECT_EQ(BackupFile(p, false), dir / "game.sav.BAK");
    writeFileBytes(p, textBytes("second"));
    const fs::path dated = BackupFile(p, false);
    EXPECT_TRUE(
        std::regex_match(dated.filename().string(), std::regex(R"(game\.sav\.[0-9]{8}-[0-9]{6}\.BAK)")))
        << dated;
    EXPECT_EQ(readFileBytes(dir / "game.sav.BAK"), textBytes("first"));
    EXPECT_EQ(readFileBytes(dated), textBytes("second"));

    // A scenario whose ".BAK" is there already: the old file is kept beside it, no question asked.
    const fs::path target = dir / "x.biq", temp = dir / "x.biq.tmp";
    writeFileBytes(target, textBytes("old"));
    writeFileBytes(dir / "x.biq.BAK", textBytes("older"));
    writeFileBytes(temp, textBytes("new"));
    RecordingDiagnostics diag;
    // ReplaceWithBackup moves the temporary file onto the target. Because ".BAK" is already
    // present, the old target becomes a dated backup and ".BAK" keeps "older".
    EXPECT_TRUE(ReplaceWithBackup(temp, target, false, diag));
    EXPECT_EQ(readFileBytes(target), textBytes("new"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(readFileBytes(dir / "x.biq.BAK"), textBytes("older"));
    EXPECT_EQ(contents(datedBackups(dir.path(), "x.biq")), std::set<std::string>{"old"});
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 0);

    // A ".BAK" that is a folder (or a link leading nowhere) holds its name: the backup is dated.
    const fs::path y = dir / "y.biq";
    writeFileBytes(y, textBytes("old"));
    // A directory named ".BAK" is left alone, and the old file goes to a dated backup instead.
    fs::create_directories(dir / "y.biq.BAK" / "inside");
    std::string error;
    EXPECT_EQ(writeFileWithBackup(y, textBytes("new"), BackupRule::MoveAside, false, diag, error),
              WriteResult::Written);
    EXPECT_TRUE(fs::exists(dir / "y.biq.BAK" / "inside"));
    EXPECT_EQ(contents(datedBackups(dir.path(), "y.biq")), std::set<std::string>{"old"});
}

TEST(Backup, AFailedBackupStopsTheWrite) {
    // The file's name fits the file system, the name of its backup does not.
    test::TempDir dir;
    // 251 x's plus ".biq" make 255 characters; the backup name adds at least four more.
    const fs::path target = dir / (std::string(251, 'x') + ".biq"), temp = dir / "x.tmp";
    writeFileBytes(target, textBytes("old"));
    EXPECT_THROW(BackupFile(target, false), std::system_error);
    EXPECT_THROW(BackupFile(target, true), std::system_error);
    for (bool dateMark : {false, true}) {
        writeFileBytes(temp, textBytes("new"));
        RecordingDiagnostics diag;
        // The failed backup is reported through a single Message. The target keeps its old bytes
        // and the temporary file stays in place.
        EXPECT_FALSE(ReplaceWithBackup(temp, target, dateMark, diag));
        EXPECT_EQ(readFileBytes(target), textBytes("old"));
        EXPECT_EQ(readFileBytes(temp), textBytes("new"));  // the caller's, to keep or remove
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
        // writeFileWithBackup reports BackupFailed under both rules and leaves the target
        // unchanged.
        for (BackupRule rule : {BackupRule::CopyFirst, BackupRule::MoveAside}) {
            std::string error;
            EXPECT_EQ(writeFileWithBackup(target, textBytes("new"), rule, dateMark, diag, error),
                      WriteResult::BackupFailed);
            EXPECT_EQ(readFileBytes(target), textBytes("old"));
        }
    }
    fs::remove(temp);
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{target.filename().string()});
}

// The real steps, except that the disk is full for the copy a backup is made from.
class FullDiskForBackups : public AtomicWriteSteps {
public:
    platform::NativeFile create(const fs::path& p, uint32_t permissions) override {
        const platform::NativeFile f = AtomicWriteSteps::create(p, permissions);
        // Only files whose names end in ".bak.tmp" are marked, and writes to those fail with
        // ENOSPC. All other writes go through unchanged.
        if (p.filename().string().ends_with(".bak.tmp")) backups.insert(f);
        return f;
    }
    int64_t writeSome(platform::NativeFile f, int64_t pos, const void* src, int64_t n,
                      std::error_code& ec) override {
        if (backups.count(f)) {
            ec.assign(ENOSPC, std::generic_category());
            return 0;
        }
        return AtomicWriteSteps::writeSome(f, pos, src, n, ec);
    }
    std::set<platform::NativeFile> backups;
};

// The error must carry the system's "No space left on device" text and the file name. No partial
// backup may remain, in either dating mode.
TEST(Backup, AFullDiskDuringTheBackupSaysSo) {
    test::TempDir dir;
    const fs::path target = dir / "game.sav";
    writeFileBytes(target, textBytes("the saved game as it was"));
    for (bool dateMark : {false, true}) {
        FullDiskForBackups steps;
        RecordingDiagnostics diag;
        std::string error;
        EXPECT_EQ(writeFileWithBackup(target, textBytes("new"), BackupRule::CopyFirst, dateMark, diag, error,
                                      steps),
                  WriteResult::BackupFailed);
        // A non-empty set shows the backup copy went through the supplied steps and not around
        // them.
        EXPECT_FALSE(steps.backups.empty()) << "the backup was not copied through the steps";
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_NE(error.find("game.sav"), std::string::npos) << error;
        ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
        EXPECT_EQ(readFileBytes(target), textBytes("the saved game as it was"));
        EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"game.sav"});
    }
}

}  // namespace
}  // namespace vorn

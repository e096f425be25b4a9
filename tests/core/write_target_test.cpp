// What the writers do with a name that is no plain file: a device or pipe (or a link to one) is
// written through in order and stays what it was, with no backup beside it; a folder is refused as
// a folder, before any backup is tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "core/backup.h"
#include "tests/support/pipe_reader.h"
#include "tests/support/testdata.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Lists the directory's own entries, without recursing, so any backup or temporary file left
// beside the target would show.
std::set<std::string> namesBeside(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A folder in the target's place is told as a folder: no backup is tried, nothing is left beside it.
TEST(WriteTarget, AFolderIsRefusedAsAFolder) {
    test::TempDir dir;
    fs::create_directory(dir / "save.sav");
    const std::vector<uint8_t> bytes{1, 2, 3};
    // Both backup rules must fail as a write, with a message that names the folder and never
    // mentions a backup, and with no diagnostics recorded.
    for (const BackupRule rule : {BackupRule::CopyFirst, BackupRule::MoveAside}) {
        RecordingDiagnostics diag;
        std::string error;
        EXPECT_EQ(writeFileWithBackup(dir / "save.sav", bytes, rule, false, diag, error),
                  WriteResult::WriteFailed);
        EXPECT_NE(error.find((dir / "save.sav").string() + " is a folder"), std::string::npos) << error;
        EXPECT_EQ(error.find("backup"), std::string::npos) << error;
        EXPECT_TRUE(diag.entries.empty());
    }
    try {
        // The atomic writer refuses the folder by throwing std::system_error.
        writeFileAtomically(dir / "save.sav", bytes);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("is a folder"), std::string::npos) << e.what();
    }
    // Nothing was added beside the folder, and the folder is still empty.
    EXPECT_EQ(namesBeside(dir.path()), std::set<std::string>{"save.sav"});
    EXPECT_TRUE(fs::is_empty(dir / "save.sav"));
}

#if !defined(_WIN32)

TEST(WriteTarget, ClassifiesWhatANameStandsFor) {
    test::TempDir dir;
    test::writeFileBytes(dir / "rules.biq", {1, 2, 3});
    fs::create_directory(dir / "Art");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe");
    fs::create_symlink(dir / "rules.biq", dir / "to-file");
    fs::create_symlink(dir / "missing", dir / "to-nothing");
    fs::create_directory_symlink("/dev", dir / "to-dev");
    const struct {
        fs::path name;
        TargetKind kind;
        bool link;
    } cases[] = {
        {dir / "absent.biq", TargetKind::Absent, false},
        {dir / "rules.biq", TargetKind::File, false},
        {dir / "Art", TargetKind::Folder, false},
        {dir / "pipe", TargetKind::Stream, false},
        {dir / "to-pipe", TargetKind::Stream, true},
        {dir / "to-file", TargetKind::File, true},
        {dir / "to-nothing", TargetKind::Absent, true},
        {"/dev/null", TargetKind::Stream, false},
        {dir / "to-dev" / "null", TargetKind::Stream, false},
    };
    // Each case checks the kind and whether the name itself is a link. A dangling link counts as
    // Absent with link true. A device reached through a linked directory has link false, because
    // only the last name is judged as a link.
    for (const auto& c : cases) {
        const TargetClass got = classifyTarget(c.name);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.link, c.link) << c.name;
    }
}

TEST(WriteTarget, APipeIsWrittenThroughAndStaysAPipe) {
    test::TempDir dir;
    const fs::path pipe = dir / "out.biq";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, dir / "link.biq");
    std::string payload(100000, 'x');  // more than a pipe holds at once
    // The payload cycles through a-z, so a lost or reordered chunk would show in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 26);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());

    const struct {
        const char* name;
        fs::path target;
        std::function<bool(const fs::path&)> write;
    } writers[] = {
        {"atomic", pipe, [&](const fs::path& t) { return (writeFileAtomically(t, bytes), true); }},
        {"move aside", pipe,
         [&](const fs::path& t) {
             SilentDiagnostics quiet;
             std::string error;
             return writeFileWithBackup(t, bytes, BackupRule::MoveAside, false, quiet, error) ==
                    WriteResult::Written;
         }},
        {"copy first, through a link", dir / "link.biq",
         [&](const fs::path& t) {
             SilentDiagnostics quiet;
             std::string error;
             return writeFileWithBackup(t, bytes, BackupRule::CopyFirst, true, quiet, error) ==
                    WriteResult::Written;
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        std::string read;
        // The reader is started before the write and joined before any check, because the payload
        // is more than the pipe holds and the write cannot finish until someone drains it.
        // drainPipe is given 5 seconds.
        std::thread reader([&] { read = test::drainPipe(pipe, std::chrono::seconds(5)); });
        const bool written = w.write(w.target);
        reader.join();
        EXPECT_TRUE(written);
        EXPECT_EQ(read.size(), payload.size());
        EXPECT_TRUE(read == payload);
        // After each writer, the pipe is still a FIFO, the link is still a link, and no other name
        // has appeared.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.biq")));
        EXPECT_EQ(namesBeside(dir.path()), (std::set<std::string>{"out.biq", "link.biq"}));
    }
    // Not the pipe a rename would ever be made over.
    EXPECT_THROW(PendingFile(pipe, bytes), std::system_error);
    // Making a backup of a pipe is refused as well, and it leaves nothing behind.
    EXPECT_THROW(BackupFile(pipe, false), std::system_error);
    EXPECT_EQ(namesBeside(dir.path()), (std::set<std::string>{"out.biq", "link.biq"}));
    if (HasFailure()) return;  // the null device is written through a link only once a pipe is safe

    // A link to the null device is written through with CopyFirst. Afterwards the link still
    // points at /dev/null, the device is still a character file, and no backup name has appeared.
    fs::create_symlink("/dev/null", dir / "null.sav");
    SilentDiagnostics quiet;
    std::string error;
    EXPECT_EQ(writeFileWithBackup(dir / "null.sav", bytes, BackupRule::CopyFirst, false, quiet, error),
              WriteResult::Written)
        << error;
    EXPECT_EQ(fs::read_symlink(dir / "null.sav"), "/dev/null");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    EXPECT_EQ(namesBeside(dir.path()), (std::set<std::string>{"out.biq", "link.biq", "null.sav"}));
}

#endif

}  // namespace
}  // namespace vorn

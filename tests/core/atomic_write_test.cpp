// writeFileAtomically: what the new file looks like while it is being written, and what a failure at
// each step leaves behind. Failures are made by steps that fail after (or instead of) the real call.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/binary_file.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// symlink_status reports a link's own mode rather than the mode of what it leads to. The mask
// keeps only the permission bits, so modes compare without type or special bits.
fs::perms modeOf(const fs::path& p) {
    return fs::symlink_status(p).permissions() & fs::perms::all;
}

// The directory listing by file name, used to show that no temporary or extra file is left beside
// the target.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The real steps, watched: the temporary file's mode while it is written and just before it takes
// the target's place.
class WatchedSteps : public AtomicWriteSteps {
public:
    // Remembers the temporary path the writer chose, so the later steps and the test can look at
    // that file.
    platform::NativeFile create(const fs::path& p, uint32_t permissions) override {
        temp = p;
        return AtomicWriteSteps::create(p, permissions);
    }
    // Before each write, records the temporary file's mode and whether it is a plain file rather
    // than a link. It then passes on at most 3 bytes, so the writer must loop over short writes.
    // The 11 bytes of "new content" take four calls (3+3+3+2), and each call samples the mode.
    int64_t writeSome(platform::NativeFile f, int64_t pos, const void* src, int64_t n,
                      std::error_code& ec) override {
        whileWritten.insert(modeOf(temp));
        plainFile = plainFile && fs::is_regular_file(fs::symlink_status(temp));
        return AtomicWriteSteps::writeSome(f, pos, src, std::min<int64_t>(n, 3), ec);
    }
    // Records the temporary file's mode just before the rename; the test expects it already to
    // equal the target's final mode.
    void replace(const fs::path& from, const fs::path& to) override {
        beforeRename = modeOf(from);
        AtomicWriteSteps::replace(from, to);
    }
    fs::path temp;
    std::set<fs::perms> whileWritten;
    fs::perms beforeRename = fs::perms::unknown;
    bool plainFile = true;
};

TEST(AtomicWrite, TheNewFileIsPrivateUntilItTakesTheTargetsPlace) {
    test::TempDir dir;
    const fs::perms privateMode = test::asTheSystemKeepsIt(fs::perms::owner_read | fs::perms::owner_write);
    const fs::perms groupRead = test::asTheSystemKeepsIt(privateMode | fs::perms::group_read);
    const fs::perms defaultMode = test::asTheSystemKeepsIt(fs::perms(platform::newFilePermissions()));
    struct Case {
        const char* name;
        bool exists;
        fs::perms mode;  // of the old target; of the new file when there is none
    };
    // An existing target passes its mode on to the new file, whether owner-only or group-readable.
    // With no target, the new file gets the platform's default mode for new files.
    const Case cases[] = {{"save.sav", true, privateMode},
                          {"rules.biq", true, groupRead},
                          {"new.biq", false, defaultMode},
                          // A name near the system's limit still gets a temporary file beside it.
                          {nullptr, false, defaultMode}};
    for (const Case& c : cases) {
        // The nameless case builds a 250-character name.
        const fs::path target = dir / (c.name ? std::string(c.name) : std::string(250, 'n'));
        if (c.exists) {
            test::writeFileBytes(target, bytesOf("the old content, longer than the new"));
            fs::permissions(target, c.mode);
        }
        WatchedSteps steps;
        writeFileAtomically(target, bytesOf("new content"), steps);
        EXPECT_EQ(test::readFileBytes(target), bytesOf("new content")) << target;
        // Every sample taken during writing must be owner read/write only, even when the final
        // mode is wider.
        EXPECT_EQ(steps.whileWritten, std::set<fs::perms>{privateMode}) << target;
        EXPECT_TRUE(steps.plainFile);
        EXPECT_EQ(steps.beforeRename, c.mode) << target;
        EXPECT_EQ(modeOf(target), c.mode) << target;
        EXPECT_EQ(steps.temp.parent_path(), dir.path());
        // After success the temporary file is gone, and it was created in the target's own
        // directory.
        EXPECT_FALSE(fs::exists(steps.temp));
        fs::remove(target);
    }
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// Real steps, except that one fails as the system would.
class FailingSteps : public AtomicWriteSteps {
public:
    // Each value names the single step that fails. The enum order is also the order the failure
    // test walks through.
    enum Step { Create, Write, Permissions, Sync, Replace };
    explicit FailingSteps(Step step) : step_(step) {}

    // Create and replace fail by throwing, while write, permissions and sync fail through the
    // error code. The test expects every one of them to reach the caller as std::system_error.
    platform::NativeFile create(const fs::path& p, uint32_t permissions) override {
        if (step_ == Create)
            throw std::system_error(EACCES, std::generic_category(), "cannot create " + p.string());
        return AtomicWriteSteps::create(p, permissions);
    }
    int64_t writeSome(platform::NativeFile f, int64_t pos, const void* src, int64_t n,
                      std::error_code& ec) override {
        // Half of it goes out, then the disk is full.
        if (step_ == Write && pos > 0) {
            ec.assign(ENOSPC, std::generic_category());
            return 0;
        }
        // On the Write step only half of each request goes out, so a later call at a nonzero
        // position meets ENOSPC. If the first call asks for all 65536 bytes, then 32768 are
        // written and the next call, at 32768, fails.
        return AtomicWriteSteps::writeSome(f, pos, src, step_ == Write ? n / 2 : n, ec);
    }
    void setPermissions(platform::NativeFile f, uint32_t permissions, std::error_code& ec) override {
        if (step_ == Permissions)
            ec.assign(EPERM, std::generic_category());
        else
            AtomicWriteSteps::setPermissions(f, permissions, ec);
    }
    void sync(platform::NativeFile f, std::error_code& ec) override {
        if (step_ == Sync)
            ec.assign(EIO, std::generic_category());
        else
            AtomicWriteSteps::sync(f, ec);
    }
    void replace(const fs::path& from, const fs::path& to) override {
        if (step_ == Replace)
            throw std::system_error(EXDEV, std::generic_category(), "cannot replace " + to.string());
        AtomicWriteSteps::replace(from, to);
    }

private:
    Step step_;
};

TEST(AtomicWrite, AFailedStepLeavesTheOriginalAndNoTemporaryFile) {
    test::TempDir dir;
    const fs::path target = dir / "game.sav";
    const auto original = bytesOf("the original save");
    // 64 KiB of varying bytes (i*7 wrapped to 8 bits), big enough that the half-write case needs a
    // second call.
    std::vector<uint8_t> big(1 << 16);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    for (auto step : {FailingSteps::Create, FailingSteps::Write, FailingSteps::Permissions,
                      FailingSteps::Sync, FailingSteps::Replace}) {
        SCOPED_TRACE(int(step));
        test::writeFileBytes(target, original);
        FailingSteps steps(step);
        try {
            writeFileAtomically(target, big, steps);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            // The message names where it happened.
            EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
        }
        // Whatever step failed, the target still holds its original bytes and no temporary file
        // remains.
        EXPECT_EQ(test::readFileBytes(target), original);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"game.sav"});
    }

    // For real: a folder that is not there.
    EXPECT_THROW(writeFileAtomically(dir / "missing" / "x.biq", original), std::system_error);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"game.sav"});
}

// The disk fills while the new file is written and the temporary file will not go at the first
// try: a second try removes it; one that stays is named in the error, never left unsaid.
class FullDiskStubbornTemp : public AtomicWriteSteps {
public:
    // The number of remove calls that fail with EBUSY before removal is handed to the real step.
    explicit FullDiskStubbornTemp(int refusals) : refusals_(refusals) {}
    // Every write fails at once with ENOSPC and nothing written, so the writer must clean up the
    // temporary file.
    int64_t writeSome(platform::NativeFile, int64_t, const void*, int64_t, std::error_code& ec) override {
        ec.assign(ENOSPC, std::generic_category());
        return 0;
    }
    bool remove(const fs::path& p, std::error_code& ec) override {
        // Post-decrement: with 1 refusal the first remove fails and the second succeeds. With 2
        // refusals both fail, and the test expects the file to stay and be named.
        if (refusals_-- > 0) {
            ec.assign(EBUSY, std::generic_category());
            return false;
        }
        return AtomicWriteSteps::remove(p, ec);
    }

private:
    int refusals_;
};

TEST(AtomicWrite, ATemporaryFileThatStaysIsNamed) {
    test::TempDir dir;
    const fs::path target = dir / "rules.biq";
    test::writeFileBytes(target, bytesOf("old"));
    for (const int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        FullDiskStubbornTemp steps(refusals);
        std::string said;
        try {
            writeFileAtomically(target, bytesOf("new"), steps);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            said = e.what();
        }
        EXPECT_EQ(test::readFileBytes(target), bytesOf("old"));
        std::set<std::string> left = namesIn(dir.path());
        left.erase("rules.biq");
        if (refusals == 1) {
            EXPECT_TRUE(left.empty());
            EXPECT_EQ(said.find("leftover"), std::string::npos) << said;
        } else {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_NE(said.find("the leftover " + (dir / *left.begin()).string() + " could not be removed"),
                      std::string::npos)
                << said;
            // Cleans up the leftover so the next case starts with only rules.biq.
            fs::remove(dir / *left.begin());
        }
    }
}

TEST(AtomicWrite, PendingFileIsRemovedUnlessCommitted) {
    test::TempDir dir;
    const fs::path target = dir / "x.biq";
    test::writeFileBytes(target, bytesOf("old"));
    {
        // Construction writes the bytes to a temporary file while the target is untouched. Leaving
        // scope without commit must remove that file.
        PendingFile pending(target, bytesOf("new"));
        EXPECT_EQ(test::readFileBytes(pending.temporary()), bytesOf("new"));
        EXPECT_EQ(test::readFileBytes(target), bytesOf("old"));
    }
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"x.biq"});
    // commit puts the new bytes in the target's place and leaves no temporary file.
    PendingFile pending(target, bytesOf("new"));
    pending.commit();
    EXPECT_EQ(test::readFileBytes(target), bytesOf("new"));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"x.biq"});
}

}  // namespace
}  // namespace vorn

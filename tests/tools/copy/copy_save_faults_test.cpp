// A copy's save writes the game's files and the scenario as one: when any write fails, every file is
// put back as it was, backups included, and the same copy can be made again.
#include <gtest/gtest.h>

#include <map>
#include <system_error>
#include <vector>

#include "core/binary_file.h"
#include "gametext/pedia_text.h"
#include "ops/copy/copy_operations.h"
#include "ops/copy/file_transaction.h"
#include "scenario/scenario_fields.h"
#include "tests/support/testdata.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& p) {
    const auto b = test::readFileBytes(p);
    return std::string(b.begin(), b.end());
}

// Every file and folder below `root` with its bytes: temporary files and backups show up too.
std::map<fs::path, std::string> filesBelow(const fs::path& root) {
    std::map<fs::path, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root)] = e.is_regular_file() ? textOf(e.path()) : std::string("<folder>");
    return out;
}

void writeText(const fs::path& p, const std::string& text) {
    test::writeFileBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

// Fails one file of a save: the `failAt`-th file the writer starts (0 the first), while its bytes are
// written (a full disk) or when it is renamed into place (a folder that became read-only).
class FailingSteps : public AtomicWriteSteps {
public:
    enum class Step { Write, Rename };
    FailingSteps(int failAt, Step step) : failAt_(failAt), step_(step) {}

    platform::NativeFile create(const fs::path& p, uint32_t permissions) override {
        ++started_;
        return AtomicWriteSteps::create(p, permissions);
    }
    int64_t writeSome(platform::NativeFile f, int64_t pos, const void* src, int64_t n,
                      std::error_code& ec) override {
        if (step_ == Step::Write && started_ - 1 == failAt_) {
            fired = true;
            ec = std::make_error_code(std::errc::no_space_on_device);
            return 0;
        }
        return AtomicWriteSteps::writeSome(f, pos, src, n, ec);
    }
    void replace(const fs::path& from, const fs::path& to) override {
        if (step_ == Step::Rename && started_ - 1 == failAt_) {
            fired = true;
            throw std::system_error(std::make_error_code(std::errc::read_only_file_system),
                                    "cannot replace " + to.string());
        }
        AtomicWriteSteps::replace(from, to);
    }

    bool fired = false;

private:
    int failAt_;
    Step step_;
    int started_ = 0;
};

// Files written, replaced and removed, a folder made, a ".BAK" replaced (the user agreed) and dated
// backups: all of it goes back, the failing file's own backup too.
TEST(FileTransaction, RollBackPutsFilesAndBackupsBack) {
    for (const bool dated : {false, true}) {
        SCOPED_TRACE(dated ? "dated backups" : "one .BAK a file");
        test::TempDir tmp;
        writeText(tmp / "a.txt", "old a");
        writeText(tmp / "a.txt.BAK", "older a");
        writeText(tmp / "d.txt", "old d");
        writeText(tmp / "gone.txt", "made before");
        const auto before = filesBelow(tmp.path());

        RecordingDiagnostics diag;
        diag.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
        FailingSteps steps(3, FailingSteps::Step::Rename);
        FileTransaction t(dated, diag, &steps);
        t.write(tmp / "a.txt", std::string("new a"));
        t.makeFolder(tmp / "new" / "deeper");
        t.write(tmp / "new" / "deeper" / "c.txt", std::string("c"));
        t.remove(tmp / "gone.txt");
        t.write(tmp / "b.txt", std::string("b"));
        ASSERT_EQ(textOf(tmp / "a.txt"), "new a");
        EXPECT_THROW(t.write(tmp / "d.txt", std::string("new d")), std::runtime_error);
        EXPECT_TRUE(steps.fired);
        EXPECT_NE(filesBelow(tmp.path()), before);

        EXPECT_EQ(t.rollBack(), "");
        EXPECT_EQ(filesBelow(tmp.path()), before);
    }
}

// The disk is full from the `fullFrom`-th file on (0 the first) for the rest of the write, the put
// back included: nothing more can be written anywhere.
class DiskFullForTheRest : public AtomicWriteSteps {
public:
    explicit DiskFullForTheRest(int fullFrom) : fullFrom_(fullFrom) {}
    platform::NativeFile create(const fs::path& p, uint32_t permissions) override {
        ++started_;
        return AtomicWriteSteps::create(p, permissions);
    }
    int64_t writeSome(platform::NativeFile f, int64_t pos, const void* src, int64_t n,
                      std::error_code& ec) override {
        if (started_ > fullFrom_) {
            ec = std::make_error_code(std::errc::no_space_on_device);
            return 0;
        }
        return AtomicWriteSteps::writeSome(f, pos, src, n, ec);
    }

private:
    int fullFrom_;
    int started_ = 0;
};

// With the disk full for the rest of it, a failed write still puts every file back: the old files
// come back from their backups by renames, which take no space.
TEST(FileTransaction, RollBackOnAFullDiskNeedsNoSpace) {
    test::TempDir tmp;
    writeText(tmp / "Civilopedia.txt", "old pedia");
    writeText(tmp / "Civilopedia.txt.BAK", "older pedia");
    writeText(tmp / "PediaIcons.txt", "old icons");
    writeText(tmp / "gone.txt", "made before");
    writeText(tmp / "rules.biq", "old rules");
    const auto before = filesBelow(tmp.path());

    SilentDiagnostics quiet;
    DiskFullForTheRest steps(3);
    FileTransaction t(false, quiet, &steps);
    t.write(tmp / "Civilopedia.txt", std::string("new pedia"));
    t.write(tmp / "PediaIcons.txt", std::string("new icons"));
    t.makeFolder(tmp / "Art" / "Units" / "Sapper");
    t.write(tmp / "Art" / "Units" / "Sapper" / "Sapper.ini", std::string("ini"));
    t.remove(tmp / "gone.txt");
    EXPECT_THROW(t.write(tmp / "rules.biq", std::string("new rules")), std::runtime_error);

    EXPECT_EQ(t.rollBack(), "");
    EXPECT_EQ(filesBelow(tmp.path()), before);
}

#if !defined(_WIN32)
// A process killed half way through a write leaves its journal, its temporary files and a folder
// half new; the next writer in that folder puts it all back. Temporary files of running processes
// stay: they are being written.
TEST(FileTransaction, AWriteCutShortIsPutBackByTheNextWriter) {
    test::TempDir tmp;
    writeText(tmp / "Civilopedia.txt", "old pedia");
    writeText(tmp / "Civilopedia.txt.BAK", "older pedia");
    writeText(tmp / "PediaIcons.txt", "old icons");
    writeText(tmp / "gone.txt", "made before");
    writeText(tmp / ".vorn-1-7.tmp", "of a process that runs");
    const auto before = filesBelow(tmp.path());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SilentDiagnostics quiet;
        FileTransaction t(false, quiet);
        t.write(tmp / "Civilopedia.txt", std::string("new pedia"));
        t.makeFolder(tmp / "Art" / "Sapper");
        t.write(tmp / "Art" / "Sapper" / "Sapper.ini", std::string("ini"));
        t.remove(tmp / "gone.txt");
        t.write(tmp / "PediaIcons.txt", std::string("new icons"));
        t.write(tmp / "new.txt", std::string("new"));
        PendingFile halfWay(tmp / "rules.biq", std::vector<uint8_t>{1, 2, 3});
        ::_exit(0);  // as a kill does: no destructor runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto cutShort = filesBelow(tmp.path());
    ASSERT_NE(cutShort, before);
    ASSERT_EQ(textOf(tmp / "PediaIcons.txt"), "new icons");
    size_t journals = 0;
    for (const auto& [rel, bytes] : cutShort) journals += rel.extension() == ".journal";
    EXPECT_EQ(journals, 1u);

    // Any writer in that folder, a plain save of another file here.
    writeText(tmp / "mine.txt", "");
    writeFileAtomically(tmp / "mine.txt", std::vector<uint8_t>{'m'});
    auto after = filesBelow(tmp.path());
    EXPECT_EQ(after.erase("mine.txt"), 1u);
    EXPECT_EQ(after, before);
}
#endif

// A temporary game folder with the mod's files a copy changes, and the scenario made for it.
class CopySaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        const auto data = test::testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
    }

    struct Place {
        test::TempDir tmp;
        fs::path game;
        fs::path out;
    };

    std::unique_ptr<Place> place(bool outExists) const {
        auto p = std::make_unique<Place>();
        p->game = p->tmp / "game";
        const fs::path mod = testdata_ / "mods" / "jamesmod";
        for (const char* folder : {"Text", "Art/City Screen", "Art/Units/Engineer"}) {
            fs::create_directories(p->game / folder);
            fs::copy(mod / folder, p->game / folder, fs::copy_options::recursive);
        }
        p->out = p->tmp / "out.biq";
        if (outExists) writeText(p->out, "the scenario saved before");
        return p;
    }

    // A copy of the scenario's record `source` (by name), made with the game folder of `p`.
    struct Request {
        SectionId section;
        const char* source;
        const char* name;
        const char* key;
    };
    std::unique_ptr<copytool::CopyDocument> copied(const Place& p, const Request& r,
                                                   size_t* files = nullptr) const {
        const fs::path scenario = testdata_ / "expanded" / "James's Mod.biq";
        SilentDiagnostics quiet;
        StreamBuffer s;
        s.setBuffer(test::readFileBytes(scenario));
        auto model = std::make_unique<BIC2>();
        EXPECT_TRUE(model->deserialize(s, quiet)) << model->lastError;
        auto doc = std::make_unique<copytool::CopyDocument>(std::move(model), scenario);
        copytool::GameTree tree;
        tree.roots = copytool::scenarioRoots(doc->model(), scenario, copytool::GameFolders::single(p.game));
        tree.editedAt = "2026-12-13 12:00:00";
        const auto source = findScenarioRecord(doc->model(), r.section, r.source);
        EXPECT_TRUE(source) << r.source;
        doc->copy({r.section, source.value_or(0), 1, r.name, r.key}, tree);
        if (files) *files = doc->gameFiles().changedFiles().size();
        return doc;
    }

    fs::path testdata_;
};

TEST_F(CopySaveFaults, AFailedWritePutsEveryFileBack) {
    struct Case {
        const char* what;
        Request request;
    };
    const Case cases[] = {
        {"a building: icon sheets and text files", {SectionId::BLDG, "Temple", "", "BLDG_Shrine"}},
        {"a unit: text files and a new art folder", {SectionId::PRTO, "Engineer", "Sapper", "PRTO_Sapper"}},
    };
    for (const Case& c : cases) {
        for (const auto step : {FailingSteps::Step::Write, FailingSteps::Step::Rename}) {
            // A save that fails at its rename replaces an OUT that was there before.
            const bool outExists = step == FailingSteps::Step::Rename;
            for (int k = 0;; ++k) {
                SCOPED_TRACE(std::string(c.what) + (outExists ? ", rename" : ", write") + " of file " +
                             std::to_string(k) + " fails");
                auto p = place(outExists);
                const auto before = filesBelow(p->tmp.path());
                size_t files = 0;
                auto doc = copied(*p, c.request, &files);
                ASSERT_GE(files, 3u);
                FailingSteps steps(k, step);
                doc->setWriteSteps(&steps);
                const bool saved = doc->save(p->out);
                if (!steps.fired) {
                    // Every game file and OUT had its turn to fail.
                    EXPECT_TRUE(saved) << doc->lastError();
                    EXPECT_EQ(size_t(k), files + 1);
                    break;
                }
                ASSERT_FALSE(saved);
                const std::string& said = doc->lastError();
                EXPECT_NE(said.find(p->tmp.path().string()), std::string::npos) << said;
                // "nothing was written" when the first file failed, "nothing was changed" when files
                // were written and put back; never that some could not be put back.
                EXPECT_NE(said.find("nothing was "), std::string::npos) << said;
                EXPECT_EQ(said.find("not every"), std::string::npos) << said;
                if (k > 1) {
                    EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
                }
                EXPECT_EQ(filesBelow(p->tmp.path()), before);

                // Nothing stands in the way of the same copy now.
                auto again = copied(*p, c.request);
                ASSERT_TRUE(again->save(p->out)) << again->lastError();
                const auto pedia = gametext::PediaText::parse(textOf(p->game / "Text" / "Civilopedia.txt"));
                EXPECT_TRUE(pedia.contains(c.request.key));
            }
        }
    }
}

// Cancel between any two files of a save, or after the last, takes everything back: the old files,
// their existing backups byte for byte, no temporary file. Without a cancel the save goes through
// and the old ".BAK" is still the one it was.
TEST_F(CopySaveFaults, ACancelledSavePutsEveryFileBack) {
    for (int k = 0;; ++k) {
        SCOPED_TRACE("cancelled at report " + std::to_string(k));
        auto p = place(true);
        writeText(p->game / "Text" / "Civilopedia.txt.BAK", "the pristine civilopedia");
        writeText(p->tmp / "out.biq.BAK", "the pristine scenario");
        const auto before = filesBelow(p->tmp.path());
        size_t files = 0;
        auto doc = copied(*p, {SectionId::PRTO, "Engineer", "Sapper", "PRTO_Sapper"}, &files);
        int reports = 0;
        std::vector<int> totals;
        doc->setWriteProgress([&](int, int total) {
            totals.push_back(total);
            return reports++ != k;
        });
        const bool saved = doc->save(p->out);
        EXPECT_EQ(totals, std::vector<int>(totals.size(), int(files) + 1));
        if (saved) {
            EXPECT_EQ(k, int(files) + 2) << "every report could cancel";
            EXPECT_EQ(doc->lastWrittenCount(), int(files) + 1);
            EXPECT_EQ(textOf(p->game / "Text" / "Civilopedia.txt.BAK"), "the pristine civilopedia");
            EXPECT_EQ(textOf(p->tmp / "out.biq.BAK"), "the pristine scenario");
            for (const auto& [rel, bytes] : filesBelow(p->tmp.path()))
                EXPECT_NE(rel.extension(), ".tmp") << rel;
            break;
        }
        EXPECT_NE(doc->lastError().find("cancelled"), std::string::npos) << doc->lastError();
        EXPECT_EQ(filesBelow(p->tmp.path()), before);
        ASSERT_LE(k, int(files) + 2);
    }
}

// A folder link inside the game folder that leads out of it stops the save before anything is
// written, there or outside; a game folder that is itself a link is written as usual.
TEST_F(CopySaveFaults, AFolderLinkOutOfTheGameFolderIsRefused) {
    const Request sapper{SectionId::PRTO, "Engineer", "Sapper", "PRTO_Sapper"};
    {
        auto p = place(false);
        fs::rename(p->game / "Art", p->tmp / "outside");
        fs::create_directory_symlink(p->tmp / "outside", p->game / "Art");
        const auto before = filesBelow(p->tmp.path());
        auto doc = copied(*p, sapper);
        EXPECT_FALSE(doc->save(p->out));
        EXPECT_NE(doc->lastError().find("leads out of"), std::string::npos) << doc->lastError();
        EXPECT_EQ(filesBelow(p->tmp.path()), before);
    }
    {
        auto p = place(false);
        fs::rename(p->game, p->tmp / "real game");
        fs::create_directory_symlink(p->tmp / "real game", p->game);
        auto doc = copied(*p, sapper);
        EXPECT_TRUE(doc->save(p->out)) << doc->lastError();
        const auto pedia = gametext::PediaText::parse(textOf(p->game / "Text" / "Civilopedia.txt"));
        EXPECT_TRUE(pedia.contains(sapper.key));
    }
}

// Checked before anything is written: an OUT that cannot be written stops the save with the game's
// files untouched.
TEST_F(CopySaveFaults, AnOutThatCannotBeWrittenStopsTheSaveFirst) {
    auto p = place(false);
    writeText(p->tmp / "a file", "");
    const auto before = filesBelow(p->tmp.path());
    auto doc = copied(*p, {SectionId::BLDG, "Temple", "", "BLDG_Shrine"});
    for (const fs::path& out : {p->tmp / "a file" / "out.biq", p->game / "Text"}) {
        SCOPED_TRACE(out.string());
        EXPECT_FALSE(doc->save(out));
        EXPECT_NE(doc->lastError().find("nothing was written"), std::string::npos) << doc->lastError();
        EXPECT_EQ(filesBelow(p->tmp.path()), before);
    }
}

}  // namespace
}  // namespace vorn

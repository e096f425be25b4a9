// Opening inputs: plain files only, a size cap checked before anything is read, names that are not
// ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/input_file.h"
#include "core/platform.h"
#include "tests/support/testdata.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(InputFile, ReadsAPlainFileWholeUnderANameThatIsNotAscii) {
    test::TempDir dir;
    // The name mixes accented letters, a dash and CJK characters, and it is built from UTF-8
    // through pathFromUtf8.
    const fs::path p = dir.path() / platform::pathFromUtf8("Schöne Größe – ÄÖÜ 文明.biq");
    // A NUL and 0xFF are among the bytes, so the text reader must keep them as well.
    const std::vector<uint8_t> bytes{'B', 'I', 'C', 'X', 0, 0xFF, 7};
    test::writeFileBytes(p, bytes);
    // All three readers see the same file: readInput returns the bytes, readInputText returns the
    // same bytes as a string, and openInput reports their count through size().
    EXPECT_EQ(readInput(p, kScenarioOrSaveLimit), bytes);
    EXPECT_EQ(readInputText(p, kTextLimit), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(openInput(p, kScenarioOrSaveLimit).size(), int64_t(bytes.size()));
}

TEST(InputFile, AFileOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    test::TempDir dir;
    const fs::path p = dir / "Civilopedia.txt";
    test::writeFileBytes(p, std::vector<uint8_t>(10, 'a'));
    // The limit is inclusive. Its description is the wording used in the refusal message.
    const InputLimit ten{10, "a text file"};
    EXPECT_EQ(readInput(p, ten).size(), 10u);
    test::writeFileBytes(p, std::vector<uint8_t>(11, 'a'));
    try {
        readInput(p, ten);
        FAIL() << "a file over the limit was read";
    } catch (const InputError& e) {
        // The message gives the path, the description, the actual size and the limit, in that
        // order.
        EXPECT_EQ(e.code(), std::errc::file_too_large);
        EXPECT_EQ(
            std::string(e.what()),
            p.string() + " is too large for a text file: 11 bytes, and a text file is at most 10 bytes");
    }
}

TEST(InputFile, AHugeSparseFileIsRefusedBeforeItIsRead) {
    test::TempDir dir;
    const fs::path p = dir / "huge.sav";
    test::writeFileBytes(p, {'C', 'I', 'V', '3'});
    // Sparse: no disk is used, and reading it would take over 256 MB of memory.
    fs::resize_file(p, uint64_t(kScenarioOrSaveLimit.bytes) + 1);
    // tryReadInput reports through the error string instead of throwing. 268435457 is the limit
    // plus one, so the limit is 268435456 bytes, which the message shows as 256 MB.
    std::string error;
    EXPECT_FALSE(tryReadInput(p, kScenarioOrSaveLimit, error));
    EXPECT_NE(error.find(p.string() + " is too large for a scenario or saved game: 268435457 bytes"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("at most 256 MB"), std::string::npos) << error;
    EXPECT_THROW(openInput(p, kScenarioOrSaveLimit), InputError);
}

TEST(InputFile, WhatIsNoPlainFileIsRefusedWithItsName) {
    test::TempDir dir;
    const fs::path folder = dir / "PediaIcons.txt";
    fs::create_directory(folder);
    struct Case {
        fs::path path;
        std::string says;
    };
    // A folder is named as a folder. For a missing file, only the path has to appear in the
    // message.
    std::vector<Case> cases{{folder, folder.string() + " is a folder, not a file"},
                            {dir / "missing.biq", (dir / "missing.biq").string()}};
#if !defined(_WIN32)
    // Opening a pipe for reading would wait for a writer: it must be refused without opening it.
    const fs::path pipe = dir / "pipe.cdd";
    // mkfifo must succeed in creating the pipe, or the case below would test nothing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    cases.push_back({pipe, pipe.string() + " is not a plain file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        // Each entry point refuses each case: tryReadInputText returns false with a message,
        // openInput throws InputError, and readInput throws std::system_error.
        EXPECT_FALSE(tryReadInputText(c.path, kTextLimit, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_THROW(openInput(c.path, kTextLimit), InputError);
        EXPECT_THROW(readInput(c.path, kTextLimit), std::system_error);
    }
    // isThereButNoFile is true only when something exists under the name and is not a plain file.
    // A name with nothing behind it gives false.
    EXPECT_TRUE(isThereButNoFile(folder));
    EXPECT_FALSE(isThereButNoFile(dir / "missing.biq"));
    try {
        openInput(folder, kTextLimit);
        FAIL() << "a folder was opened";
    } catch (const InputError& e) {
        // A folder is reported with errc::is_a_directory.
        EXPECT_EQ(e.code(), std::errc::is_a_directory);
    }
}

}  // namespace
}  // namespace vorn

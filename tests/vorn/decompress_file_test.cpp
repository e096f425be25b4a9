/*
 * Tests DecompressFile and decompressToTemp. The built-in decoder is tried first and turns a
 * compressed save into its expanded twin, logging nothing. When it fails, the call logs one tool
 * line and runs an external expander with the source and target paths, waiting for it up to a
 * timeout unless told not to wait. The expanders here are copies of one built program that acts by
 * the name it is copied under. decompressToTemp hands back a TempFile whose destruction removes
 * the file and its own folder.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/vorn/decompress_file.h"
#include "tests/support/testdata.h"

namespace vorn::companion {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;
using Clock = std::chrono::steady_clock;

// The stand-in expander under `name` (which says what it does: see fake_expander.cpp).
std::filesystem::path expanderNamed(const TempDir& dir, const std::string& name) {
    // The copy keeps the built program's extension, so it stays runnable where the extension
    // matters. copy_file reports an error if the copy already exists, so each name can be used
    // only once per TempDir.
    const std::filesystem::path built = VORN_FAKE_EXPANDER;
    const auto p = dir / (name + built.extension().string());
    std::filesystem::copy_file(built, p);
    return p;
}

// Fails the test for any entry that is not a ToolLog line with exactly one argument. An entry with
// no argument adds nothing to the list.
std::vector<std::string> toolLines(const RecordingDiagnostics& diag) {
    std::vector<std::string> lines;
    for (const auto& e : diag.entries) {
        EXPECT_EQ(e.kind, RecordingDiagnostics::Entry::ToolLog);
        EXPECT_EQ(e.category, int(ToolLogKind::Line));
        EXPECT_EQ(e.args.size(), 1u);
        if (!e.args.empty()) lines.push_back(e.args[0]);
    }
    return lines;
}

TEST(DecompressFile, BuiltInDecoderReplacesTheTarget) {
    VORN_REQUIRE_TESTDATA(testdata);
    TempDir dir;
    const auto target = dir / "VORNtmp.sav";
    // The target already holds three bytes, so the byte comparison below shows they were replaced,
    // not kept or appended to.
    writeFileBytes(target, {1, 2, 3});
    RecordingDiagnostics diag;
    ASSERT_TRUE(DecompressFile(testdata / "saves/COTM162.SAV", target, false, diag));
    EXPECT_TRUE(readFileBytes(target) == readFileBytes(testdata / "expanded/COTM162.SAV"));
    EXPECT_TRUE(diag.entries.empty());
}

TEST(DecompressFile, WithoutExpanderFailsAtOnceAfterTheLogLine) {
    TempDir dir;
    // The header starts with 'C', which the built-in decoder refuses as a bad literal mode, so the
    // call has to look for an expander.
    writeFileBytes(dir / "plain.sav", {'C', 'I', 'V', '3', 0, 0x1A});
    const auto target = dir / "out.sav";
    writeFileBytes(target, {9});  // an old target is deleted first
    RecordingDiagnostics diag;
    const auto start = Clock::now();
    EXPECT_FALSE(DecompressFile(dir / "plain.sav", target, false, diag, ExpanderOptions{}));
    // With no expander to run there is nothing to wait for, so the call must end well inside any
    // timeout.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(toolLines(diag),
              std::vector<std::string>{"Error in decompress: bad literal mode in header (using "
                                       "SAVExpnd.exe to decompress save)"});

    // The program's own folder (the test's build folder) has no expander either.
    RecordingDiagnostics again;
    // The second call passes no options, so it can only fail the same way if this search finds
    // nothing.
    EXPECT_TRUE(findExpander().empty());
    EXPECT_FALSE(DecompressFile(dir / "plain.sav", target, false, again));
    EXPECT_EQ(toolLines(again).size(), 1u);
}

TEST(DecompressFile, ExpanderGetsThePathsAsArgumentsWithoutAShell) {
    TempDir dir;
    // Quotes, blanks and a command substitution in the names: a shell would run or split them.
    // (Windows allows no double quote in a file name.)
    const std::string quote = std::filesystem::path::preferred_separator == '/' ? "\"" : "";
    const auto source = dir / ("my " + quote + "save" + quote + " $(touch pwned) & x.sav");
    const auto target = dir / "out 'x'.sav";
    // The first byte 'n' is no valid literal mode, so the built-in decoder fails and the expander
    // runs.
    writeFileBytes(source, {'n', 'o', 't', ' ', 'i', 'm', 'p', 'l', 'o', 'd', 'e', 'd'});
    ExpanderOptions ex;
    // The copy named SAVExpnd copies SOURCE to TARGET byte for byte, so equal contents prove that
    // both odd paths reached it unsplit.
    ex.program = expanderNamed(dir, "SAVExpnd");
    RecordingDiagnostics diag;
    ASSERT_TRUE(DecompressFile(source, target, false, diag, ex));
    EXPECT_EQ(readFileBytes(target), readFileBytes(source));
    // A shell would have run touch in the working directory, so both that directory and dir are
    // checked.
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    ASSERT_EQ(toolLines(diag).size(), 1u);
    EXPECT_EQ(toolLines(diag)[0],
              "Error in decompress: bad literal mode in header (using SAVExpnd.exe to decompress save)");
}

TEST(DecompressFile, WaitsForTheExpanderAtMostTheTimeout) {
    TempDir dir;
    // Literal mode 0 and dictionary 6 with no data report TruncatedInput, so every call below
    // reaches the expander.
    writeFileBytes(dir / "in.sav", {0, 6});  // truncated: the built-in decoder fails
    const auto target = dir / "out.sav";
    RecordingDiagnostics diag;

    // A slow expander that finishes: its file counts only once it has ended.
    ExpanderOptions slow;
    // "slow" writes "half", sleeps 300 ms and then appends "done". Reading "halfdone" shows the
    // call waited for the process to end, not for the file to appear.
    slow.program = expanderNamed(dir, "slow");
    ASSERT_TRUE(DecompressFile(dir / "in.sav", target, false, diag, slow));
    const auto bytes = readFileBytes(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "halfdone");

    // An expander that ends without a file: no point waiting out the minute.
    ExpanderOptions quiet;
    quiet.program = expanderNamed(dir, "quiet");
    auto start = Clock::now();
    EXPECT_FALSE(DecompressFile(dir / "in.sav", target, false, diag, quiet));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

    // One that hangs is given up after the timeout.
    ExpanderOptions hanging;
    hanging.program = expanderNamed(dir, "hang");
    // "hang" sleeps 2 s, so the 300 ms timeout runs out first. The lower bound shows the call
    // waited the whole timeout.
    hanging.timeout = std::chrono::milliseconds(300);
    start = Clock::now();
    EXPECT_FALSE(DecompressFile(dir / "in.sav", target, false, diag, hanging));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

    // noWait returns at once, before the expander could have written anything.
    ExpanderOptions late;
    late.program = expanderNamed(dir, "late");
    start = Clock::now();
    // "late" writes its file only after 500 ms, so a call that returns within 400 ms finds no
    // target and reports failure.
    EXPECT_FALSE(DecompressFile(dir / "in.sav", target, true, diag, late));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
}

TEST(DecompressToTemp, UniqueFilesThatGoAway) {
    VORN_REQUIRE_TESTDATA(testdata);
    RecordingDiagnostics diag;
    std::filesystem::path first, second;
    {
        // The same source twice must give two distinct files.
        auto a = decompressToTemp(testdata / "scenarios/5 Mesoamerica.biq", diag);
        auto b = decompressToTemp(testdata / "scenarios/5 Mesoamerica.biq", diag);
        ASSERT_TRUE(a && b);
        first = a->path();
        second = b->path();
        EXPECT_NE(first, second);
        // The file name is fixed, so uniqueness comes from the parent folder. That folder sits
        // directly in the system temp directory, and appending "" gives both paths a trailing
        // separator so the comparison does not depend on one.
        EXPECT_EQ(first.filename(), "VORNtmp.sav");
        EXPECT_EQ(first.parent_path().parent_path() / "", std::filesystem::temp_directory_path() / "");
        EXPECT_EQ(std::filesystem::status(first.parent_path()).permissions() & std::filesystem::perms::all,
                  test::asTheSystemKeepsIt(std::filesystem::perms::owner_all, true));
        EXPECT_TRUE(readFileBytes(first) == readFileBytes(testdata / "expanded/5 Mesoamerica.biq"));

        // moved now owns the file. Resetting the optional destroys only the moved-from object.
        TempFile moved = std::move(*a);
        a.reset();
        EXPECT_TRUE(std::filesystem::exists(first));  // the moved-from object removes nothing
    }
    // Leaving the block destroys moved and b, which takes both files and their folders with them.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(first.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(second.parent_path()));

    TempDir dir;
    writeFileBytes(dir / "bad.sav", {7, 7, 7});
    // Bytes the built-in decoder refuses, with no expander options, give an empty optional rather
    // than an exception.
    EXPECT_FALSE(decompressToTemp(dir / "bad.sav", diag).has_value());
}

}  // namespace
}  // namespace vorn::companion

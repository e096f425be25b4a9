// Every command that writes, run as a user runs it: OUT that is an input (by name, link or second
// name) or a folder is refused and the input stays as it was; an OUT that exists is kept, first as
// OUT.BAK and after that as a dated backup beside the first one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <sys/stat.h>

#include <thread>

#include "tests/cli/cli_run.h"
#include "tests/support/pipe_reader.h"

#if defined(VORN_CLI_PATH)

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* name;
    const char* input;           // under testdata; "" for the image map2image makes
    std::string args;            // {IN}, {OUT}, {T} (testdata) and {TMP} replaced
    bool writesWhenDone = true;  // roundtrip writes OUT only for a file that does not come back
};

std::string filled(std::string args, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
        for (size_t at; (at = args.find(key)) != std::string::npos;) args.replace(at, key.size(), value);
    return args;
}

std::vector<Writer> writers() {
    const char* meso = "expanded/5 Mesoamerica.biq";
    const char* rules = "rules/conquests.biq";
    return {
        {"export-map", "saves/unc-test.sav", "export-map {IN} {OUT} --rules-dir {T}/rules"},
        {"map-png", meso, "map-png {IN} {OUT} --scale 1 --rules-dir {T}/rules"},
        {"map2image", meso, "map2image {IN} {OUT} --rules-dir {T}/rules"},
        {"image2map", "", "image2map {IN} {OUT} --rules {T}/rules/conquests.biq"},
        {"pcx --png", "", "pcx {IN} --png {OUT}"},
        {"dump --out", "scenarios/Custom None.biq", "dump {IN} --json --out {OUT}"},
        {"decompress", "saves/COTM162.SAV", "decompress {IN} {OUT}"},
        {"edit", rules, "edit {IN} --out {OUT} --set 'TECH[12].Cost=40'"},
        {"copy", rules, "copy {IN} --out {OUT} --record 'PRTO[Settler]'"},
        {"add-unit", rules, "add-unit {IN} --out {OUT} --unit {TMP}/unit.txt"},
        {"map export", meso, "map export {IN} {OUT}"},
        {"map remove", meso, "map remove {IN} --out {OUT}"},
        {"map import", "scenarios/Custom Rules Only.biq",
         "map import {IN} --from {T}/scenarios/Custom\\ Map\\ Only.biq --out {OUT}"},
        {"map cpf", "scenarios/MEM Europe (Small).biq", "map cpf {IN} {OUT}"},
        {"cdd new", "scenarios/5 Mesoamerica.biq", "cdd new {IN} {OUT}"},
        {"convert-civ2", "civ2/maps/NOVA_SMALL.MP",
         "convert-civ2 {IN} {T}/civ2/rules/RULES.TXT {OUT} --edition conquests --rules "
         "{T}/rules/conquests.biq"},
        {"roundtrip --out", "damaged/writes-unreadable.sav",
         "roundtrip {IN} --out {OUT} --rules-dir {T}/rules", false},
    };
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata = *data;
        writeFileBytes(tmp / "unit.txt", bytes("name=Lancer\nai-strategies=0\nanimation=none\npedia=none\n"));
        // A terrain palette image of a real map, for the commands that read one.
        const CliResult r =
            vornCli("map2image " + quote(testdata / "expanded/5 Mesoamerica.biq") + " " +
                        quote(tmp / "source.pcx") + " --rules-dir " + quote(testdata / "rules"),
                    tmp);
        ASSERT_EQ(r.exit, 0) << r.err;
    }

    static std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

    // The writer's input copied into `folder`, so that a writer that does destroy it destroys a copy.
    fs::path inputCopy(const Writer& w, const fs::path& folder) {
        const fs::path source = *w.input ? testdata / w.input : tmp / "source.pcx";
        const fs::path copy = folder / ("in" + source.extension().string());
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    CliResult run(const Writer& w, const fs::path& in, const fs::path& out) {
        return vornCli(filled(w.args, {{"{IN}", quote(in)},
                                       {"{OUT}", quote(out)},
                                       {"{TMP}", quote(tmp.path())},
                                       {"{T}", quote(testdata)}}),
                       tmp);
    }

    fs::path testdata;
    TempDir tmp;
};

TEST_F(OutputFile, OutThatIsAnInputOrAFolderIsRefused) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        TempDir work;
        const fs::path in = inputCopy(w, work.path());
        const auto before = readFileBytes(in);
        fs::create_symlink(in, work / "link");
        fs::create_hard_link(in, work / "second-name");
        fs::create_directory(work / "folder");
        const struct {
            fs::path out;
            const char* said;
        } cases[] = {{in, "is the input"},
                     {work / "link", "is the input"},
                     {work / "second-name", "is the input"},
                     {work / "." / in.filename(), "is the input"},
                     {work / "folder", "is a folder"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.out.string());
            const CliResult r = run(w, in, c.out);
            EXPECT_EQ(r.exit, 2) << r.out << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_EQ(readFileBytes(in), before);
        }
        EXPECT_TRUE(fs::is_empty(work / "folder"));
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 4)
            << "nothing is left beside the input";
    }
}

TEST_F(OutputFile, AnOutThatExistsIsKeptFirstAsBakThenDated) {
    for (const Writer& w : writers()) {
        if (!w.writesWhenDone) continue;
        SCOPED_TRACE(w.name);
        TempDir work;
        const fs::path in = inputCopy(w, work.path()), out = work / "out.file";
        writeFileBytes(out, bytes("the first OUT"));
        CliResult r = run(w, in, out);
        ASSERT_EQ(r.exit, 0) << r.err;
        const auto written = readFileBytes(out);
        EXPECT_NE(written, bytes("the first OUT"));
        EXPECT_EQ(readFileBytes(work / "out.file.BAK"), bytes("the first OUT"));
        EXPECT_NE(r.err.find("kept the previous " + out.string() + " as " + out.string() + ".BAK"),
                  std::string::npos)
            << r.err;

        // Again: the first backup stays, the OUT replaced now goes to a dated one.
        writeFileBytes(out, bytes("the second OUT"));
        r = run(w, in, out);
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(readFileBytes(out), written);
        EXPECT_EQ(readFileBytes(work / "out.file.BAK"), bytes("the first OUT"));
        std::vector<fs::path> dated;
        for (const auto& e : fs::directory_iterator(work.path()))
            if (std::regex_match(e.path().filename().string(),
                                 std::regex(R"(out\.file\.[0-9]{8}-[0-9]{6}\.BAK)")))
                dated.push_back(e.path());
        ASSERT_EQ(dated.size(), 1u);
        EXPECT_EQ(readFileBytes(dated[0]), bytes("the second OUT"));
        EXPECT_NE(r.err.find("as " + dated[0].string()), std::string::npos) << r.err;
    }
}

// OUT that is a pipe (or a link to one) is written through to its reader and stays a pipe: nothing is
// renamed aside as OUT.BAK and no file takes its place.
TEST_F(OutputFile, AnOutThatIsAPipeIsWrittenThrough) {
    for (const Writer& w : writers()) {
        if (!w.writesWhenDone) continue;
        SCOPED_TRACE(w.name);
        TempDir work;
        const fs::path in = inputCopy(w, work.path()), pipe = work / "out.file";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        fs::create_symlink(pipe, work / "link");
        for (const fs::path& out : {pipe, work / "link"}) {
            std::string read;
            std::thread reader([&] { read = drainPipe(pipe); });
            const CliResult r = run(w, in, out);
            reader.join();
            EXPECT_EQ(r.exit, 0) << r.err;
            EXPECT_GT(read.size(), 0u) << out;
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(work / "link")));
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(work.path()))
                names.insert(e.path().filename().string());
            EXPECT_EQ(names, (std::set<std::string>{in.filename().string(), "out.file", "link"}));
        }
    }
}

// A file that does not read is refused input, whatever the command.
TEST_F(OutputFile, AnInputThatDoesNotReadIsExitTwoEverywhere) {
    writeFileBytes(tmp / "nothing.sav", {});
    writeFileBytes(tmp / "junk.biq", bytes("LEAD and nothing a scenario or saved game holds"));
    const std::string out = quote(tmp / "out.file");
    const std::string rules = " --rules-dir " + quote(testdata / "rules");
    for (const char* bad : {"nothing.sav", "junk.biq", "missing.biq"}) {
        const std::string in = quote(tmp / bad);
        for (const std::string& args :
             {"info " + in, "dump " + in + " --json", "roundtrip " + in + rules, "check " + in,
              "diff " + in + " " + in, "map-png " + in + " " + out + rules,
              "export-map " + in + " " + out + rules, "decompress " + in + " " + out, "pcx " + in,
              "edit " + in + " --out " + out + " --set 'TECH[1].Cost=1'", "map export " + in + " " + out,
              "map stats " + in, "map2image " + in + " " + out + rules, "cdd info " + in,
              "cdd new " + in + " " + out, "copy " + in + " --out " + out + " --record 'PRTO[Warrior]'"}) {
            SCOPED_TRACE(args);
            const CliResult r = vornCli(args, tmp);
            EXPECT_EQ(r.exit, 2) << r.out << r.err;
            EXPECT_FALSE(r.err.empty());
        }
    }
    EXPECT_FALSE(fs::exists(tmp / "out.file"));

    // A folder is no civilopedia: not "identical", not a book without articles.
    fs::create_directories(tmp / "game" / "Text" / "Civilopedia.txt");
    writeFileBytes(tmp / "game" / "Text" / "PediaIcons.txt", bytes("#ICON_X\r\nArt\\x.pcx\r\n"));
    for (const std::string& args :
         {"pedia roundtrip " + quote(tmp / "game" / "Text"), "pedia check " + quote(tmp / "game")}) {
        SCOPED_TRACE(args);
        const CliResult r = vornCli(args, tmp);
        EXPECT_EQ(r.exit, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
    }

    // An empty saved game is called what it is, not a scenario.
    const CliResult r = vornCli("info " + quote(tmp / "nothing.sav"), tmp);
    EXPECT_NE(r.err.find("nothing.sav: the file is empty, neither a scenario file nor a saved game"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace vorn::test

#endif

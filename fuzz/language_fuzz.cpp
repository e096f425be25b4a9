// Language files from memory: the input is up to eight files, separated by NUL bytes, written to a
// program folder as MAIN.TXT, INC1.TXT ... INC7.TXT (Sub/INC7.TXT), and MAIN.TXT is loaded. Beside
// the folder lies a file no include may reach. Whatever the files say, the table stays consistent,
// sections nest two levels at most, nothing outside the folder is read and no file is read twice.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "app/lang/language.h"
#include "core/format_error.h"

namespace {

namespace fs = std::filesystem;

// The folder of the run, removed at exit.
class Folder {
public:
    Folder() : base_(fs::temp_directory_path() / ("vorn-language-fuzz-" + std::to_string(std::random_device()()))) {
        fs::create_directories(base_ / "prog" / "Sub");
        std::ofstream(base_ / "OUTSIDE.TXT", std::ios::binary) << "@VORN\n@BEGIN OUTSIDE\nx\n@END OUTSIDE\n";
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    fs::path program() const { return base_ / "prog"; }

private:
    fs::path base_;
};

const fs::path& programFolder() {
    static const Folder folder;
    static const fs::path program = folder.program();
    return program;
}

// Counts the files the loader opens; everything else is dropped.
class CountingDiagnostics : public vorn::SilentDiagnostics {
public:
    void sessionLog(vorn::LogCategory, std::string_view text) override {
        if (text.starts_with("Loading ")) ++loads;
    }
    int loads = 0;
};

void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

int countIncludes(std::string_view text) {
    int n = 0;
    for (size_t at = 0; (at = text.find('@', at)) != std::string_view::npos; ++at) {
        std::string word;
        for (size_t i = at + 1; i < text.size() && word.size() < 7 && std::isalpha(uint8_t(text[i])); ++i)
            word += char(std::toupper(uint8_t(text[i])));
        n += word == "INCLUDE" || word == "REQUIRE";
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& folder = programFolder();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const char* const names[] = {"MAIN.TXT", "INC1.TXT", "INC2.TXT", "INC3.TXT",
                                        "INC4.TXT", "INC5.TXT", "INC6.TXT", "Sub/INC7.TXT"};
    size_t start = 0;
    for (const char* name : names) {
        std::error_code ec;
        fs::remove(folder / name, ec);
        if (start > input.size()) continue;
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        writeFile(folder / name, input.substr(start, end - start));
        start = end + 1;
    }

    CountingDiagnostics diag;
    vorn::LanguageTable table(&diag, QString::fromStdString(folder.string()));
    try {
        table.LoadConstantFile("MAIN.TXT");
    } catch (const vorn::VornError&) {
        // A required file that is missing.
    }

    // One load of MAIN.TXT and at most one more per include directive in the files.
    if (diag.loads > 1 + countIncludes(input)) std::abort();
    if (table.FindSection("OUTSIDE") >= 0) std::abort();
    for (int i = 0; i < table.sectionCount(); ++i) {
        const vorn::LanguageSection& s = table.section(i);
        if (s.Count != s.Values.size() || s.Count != s.Keys.size() || size_t(s.Count) != s.Numbers.size())
            std::abort();
        if (s.Parent >= i || (s.Parent >= 0 && table.section(s.Parent).Parent != -1)) std::abort();
    }
    return 0;
}

// Saved-game parsing from memory, with one fixed default-rules object (the game's Conquests rules
// when the sample files are there, else an empty rules object). A save that reads must write back
// to bytes that read again to the same bytes, and to a save its integrity check finds the same in.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/format_error.h"
#include "savegame/save_check.h"
#include "savegame/save_file.h"

namespace {

std::shared_ptr<vorn::BIC2> loadRules() {
    auto rules = std::make_shared<vorn::BIC2>();
    const char* dir = std::getenv("VORN_TESTDATA");
    std::filesystem::path path =
        std::filesystem::path(dir ? dir : VORN_FUZZ_TESTDATA) / "rules/conquests.biq";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty()) return rules;
    vorn::SilentDiagnostics quiet;
    vorn::StreamBuffer s;
    s.setBuffer(bytes);
    try {
        if (!rules->deserialize(s, quiet)) rules = std::make_shared<vorn::BIC2>();
    } catch (const vorn::FormatError&) {
        rules = std::make_shared<vorn::BIC2>();
    }
    return rules;
}

vorn::FixedDefaultRules& defaultRules() {
    static vorn::FixedDefaultRules source(loadRules());
    return source;
}

bool parse(const std::vector<uint8_t>& bytes, vorn::SaveFile& save) {
    vorn::StreamBuffer s;
    s.setBuffer(bytes);
    try {
        return save.deserialize(s);
    } catch (const vorn::FormatError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An unknown tag is reported and the read given up: the error reporter answers abort.
    vorn::SilentDiagnostics quiet;
    vorn::SaveFile first(quiet, &defaultRules());
    if (!parse(std::vector<uint8_t>(data, data + size), first)) return 0;
    const std::vector<vorn::Finding> findings = vorn::checkSave(first);
    for (const vorn::Finding& f : findings)
        if (f.section.empty() || f.message.empty()) std::abort();
    const std::vector<uint8_t> once = first.bytes();
    vorn::SaveFile second(quiet, &defaultRules());
    if (!parse(once, second)) std::abort();
    if (second.bytes() != once) std::abort();
    // Read back, it is the same save: the check finds the same.
    if (vorn::checkSave(second) != findings) std::abort();
    return 0;
}

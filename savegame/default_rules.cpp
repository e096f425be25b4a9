#include "savegame/default_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "savegame/save_version.h"

namespace vorn {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

Edition saveEdition(int32_t majorVersion) {
    const SaveVersion v(majorVersion, 0);
    if (v < kSavePTW) return Edition::BaseGame;
    if (v < kSaveConquests) return Edition::PlayTheWorld;
    return Edition::Conquests;
}

const char* defaultRulesFileName(Edition edition) {
    switch (edition) {
        case Edition::BaseGame:
            return "civ3mod.bic";
        case Edition::PlayTheWorld:
            return "civ3x.bix";
        case Edition::Conquests:
            return "conquests.biq";
        case Edition::Unknown:
            break;
    }
    return nullptr;
}

std::filesystem::path CachedDefaultRules::defaultRulesPath(Edition edition) const {
    const char* name = defaultRulesFileName(edition);
    if (!name || !paths_) return {};
    std::filesystem::path folder = paths_->installPath(edition);
    if (folder.empty()) return {};
    std::error_code ec;
    std::filesystem::path exact = folder / name;
    if (std::filesystem::exists(exact, ec)) return exact;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (lower(e.path().filename().string()) == name) return e.path();
    return exact;
}

std::shared_ptr<BIC2> CachedDefaultRules::defaultRules(Edition edition) {
    std::filesystem::path path = defaultRulesPath(edition);
    if (path.empty()) return nullptr;
    return files_.GetCachedScenario(path);
}

}  // namespace vorn

#include "savegame/default_rules.h"

#include <string>

#include "savegame/save_section.h"

namespace vorn {

Edition saveEdition(int32_t majorVersion) {
    if (majorVersion < kSaveMajorPTW) return Edition::BaseGame;
    if (majorVersion == kSaveMajorPTW) return Edition::PlayTheWorld;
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
    return paths_->gameFile(edition, name);
}

std::shared_ptr<BIC2> CachedDefaultRules::defaultRules(Edition edition) {
    std::filesystem::path path = defaultRulesPath(edition);
    if (path.empty()) return nullptr;
    return files_.GetCachedScenario(path);
}

}  // namespace vorn

/*
 * Picks a save's edition from its major version, names that edition's default rules file and loads
 * the file from the install folder. CachedDefaultRules checks that a regular file is there before
 * handing the path to the scenario cache. Otherwise it returns nullptr and reports the missing
 * file at most once per edition, using the text missingDefaultRulesText builds.
 */
#include "savegame/default_rules.h"

#include <string>

#include "core/platform.h"
#include "savegame/save_version.h"

namespace vorn {

Edition saveEdition(int32_t majorVersion) {
    // With the minor set to 0, the major alone is compared against the kSavePTW and kSaveConquests
    // thresholds.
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
    // An unknown edition or a missing path provider gives an empty path, which defaultRules treats
    // as a missing file.
    if (!name || !paths_) return {};
    return paths_->gameFile(edition, name);
}

std::string missingDefaultRulesText(Edition edition, const std::filesystem::path& lookedFor) {
    const char* name = defaultRulesFileName(edition);
    // The names of the folders in the settings window and the settings file.
    const char* setting = edition == Edition::BaseGame       ? "Civ3Path"
                          : edition == Edition::PlayTheWorld ? "PTWPath"
                                                             : "C3CPath";
    std::string text = std::string("the default rules of ") + editionName(edition) + " (" +
                       (name ? name : "?") + ") are missing: ";
    if (lookedFor.empty())
        text += std::string("the folder of ") + editionName(edition) + " is not known";
    else
        text += "looked for " + platform::utf8Of(lookedFor) + ", which is not there";
    return text + "; set the folder of " + editionName(edition) + " in the settings (" + setting + ")";
}

std::string DefaultRulesSource::missingText(Edition edition) const {
    return missingDefaultRulesText(edition, defaultRulesPath(edition));
}

std::shared_ptr<BIC2> CachedDefaultRules::defaultRules(Edition edition) {
    std::filesystem::path path = defaultRulesPath(edition);
    std::error_code ec;
    // The error_code overload does not throw, and any error counts as no file, so the cache is
    // never asked to open an absent path.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        // insert(...).second is true only on an edition's first miss. Editions without a file name
        // are never reported.
        if (tellMissing_ && defaultRulesFileName(edition) && told_.insert(edition).second)
            tellMissing_->message(missingText(edition));
        return nullptr;
    }
    return files_.GetCachedScenario(path);
}

}  // namespace vorn

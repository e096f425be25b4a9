#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/install_paths.h"
#include "core/versions.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"

namespace vorn {

// The edition a save belongs to, by its header's major version: below 18 the base game, 18 Play the
// World, above that Conquests.
Edition saveEdition(int32_t majorVersion);
// "civ3mod.bic", "civ3x.bix", "conquests.biq"; nullptr for an unknown edition.
const char* defaultRulesFileName(Edition edition);

// Where a save finds the default rules of its edition: the rules that every rules section missing
// from the save's own scenario falls back on.
class DefaultRulesSource {
public:
    virtual ~DefaultRulesSource() = default;
    // The rules, shared with every other save of the edition; nullptr when they cannot be had.
    virtual std::shared_ptr<BIC2> defaultRules(Edition edition) = 0;
    // The file the rules of `edition` come from, for messages; empty when unknown.
    virtual std::filesystem::path defaultRulesPath(Edition) const { return {}; }
    // Why the rules of `edition` are missing: where they were looked for and how to set the folder.
    std::string missingText(Edition edition) const;
};

// "the default rules of Conquests (conquests.biq) are missing: ..." with the file looked for (empty:
// the game's folder is not known) and the setting that names the folder.
std::string missingDefaultRulesText(Edition edition, const std::filesystem::path& lookedFor);

// The same rules object for every edition: for tests, fuzzing and rules given by hand.
class FixedDefaultRules : public DefaultRulesSource {
public:
    explicit FixedDefaultRules(std::shared_ptr<BIC2> rules) : rules_(std::move(rules)) {}
    std::shared_ptr<BIC2> defaultRules(Edition) override { return rules_; }

private:
    std::shared_ptr<BIC2> rules_;
};

// The rules file of the edition in the game's install folder, read once per path through the
// scenario loader's cache. File names are matched without regard to case, as on a Wine install.
// A file that is not there is not opened (opening would blame the file); `tellMissing`, when given,
// hears missingText once per edition.
class CachedDefaultRules : public DefaultRulesSource {
public:
    CachedDefaultRules(ScenarioFiles& files, const InstallPathProvider* paths,
                       Diagnostics* tellMissing = nullptr)
        : files_(files), paths_(paths), tellMissing_(tellMissing) {}
    std::shared_ptr<BIC2> defaultRules(Edition edition) override;
    std::filesystem::path defaultRulesPath(Edition edition) const override;

private:
    ScenarioFiles& files_;
    const InstallPathProvider* paths_;
    Diagnostics* tellMissing_;
    std::set<Edition> told_;
};

}  // namespace vorn

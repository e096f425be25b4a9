#pragma once

#include <filesystem>
#include <string_view>

#include "core/versions.h"

namespace vorn {

// Where each edition of the game is installed. The shell fills it from the registry, a Wine or
// Proton prefix, the settings or the environment; tests point it at a folder of their own.
// A path is empty when the edition was not found, and otherwise ends in a separator.
class InstallPathProvider {
public:
    virtual ~InstallPathProvider() = default;
    virtual std::filesystem::path installPath(Edition edition) const = 0;
    // A file in an edition's folder ("conquests.biq"); empty when the edition was not found.
    // Providers over a real game folder match the name in any case, as the game's folders under Wine
    // hold names in any case; this one takes it as given.
    virtual std::filesystem::path gameFile(Edition edition, std::string_view name) const {
        const std::filesystem::path folder = installPath(edition);
        return folder.empty() ? folder : folder / name;
    }
};

// The same folder for every edition: enough for tests and for a rules folder given by hand.
class FixedInstallPaths : public InstallPathProvider {
public:
    explicit FixedInstallPaths(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path installPath(Edition) const override { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace vorn

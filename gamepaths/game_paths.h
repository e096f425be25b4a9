#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "core/install_paths.h"
#include "core/versions.h"
#include "gamepaths/resolve.h"

namespace vorn::gamepaths {

// Where an install path came from.
enum class PathOrigin { NotFound, Registry, WinePrefix, Environment, Settings };
// "registry", "Wine prefix", "environment", "settings", "not found".
const char* originName(PathOrigin origin);

struct InstallPathInfo {
    std::string path;  // UTF-8; ends in '/' or is empty when the edition was not found
    PathOrigin origin = PathOrigin::NotFound;
    std::string source;       // the prefix folder, the variable's name or the settings file
    std::string key;          // for a prefix: the registry key that held "Install_Path"
    std::string windowsPath;  // for a prefix: "Install_Path" as the registry holds it
    // The path names no folder on disk (a moved game, a typing error in the settings): nothing of
    // the edition can be read from it.
    bool missing = false;
};

// Edition 0 base game, 1 Play the World, 2 Conquests.
inline constexpr int kEditions = 3;
int editionIndex(Edition e);  // -1 for Edition::Unknown
// "Civ3Path", "PTWPath", "C3CPath": also the names of the override values in the settings.
const char* settingName(int edition);
// "VORN_CIV3_PATH", "VORN_PTW_PATH", "VORN_C3C_PATH".
const char* environmentName(int edition);
// The game's own keys under HKEY_LOCAL_MACHINE, in the order they are tried.
std::vector<std::string> registryKeys(int edition);

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvLookup processEnvironment();
// $HOME, else the password database's entry of the current user.
std::string homeFolder(const EnvLookup& env);

struct DiscoveryOptions {
    EnvLookup env;     // unset: the process environment
    std::string home;  // empty: $HOME, else the password database
    // Wine and Proton prefixes to search, in order; unset: candidatePrefixes(env, home).
    std::optional<std::vector<std::filesystem::path>> prefixes;
    // Override values of the settings ("Civ3Path", ...); empty text is no override.
    std::array<std::string, kEditions> settings;
    std::string settingsSource;  // where they were read, for the origin text
};

// $WINEPREFIX (else ~/.wine), then every Steam Proton prefix of compatdata in the two usual
// Steam folders, each once.
std::vector<std::filesystem::path> candidatePrefixes(const EnvLookup& env, const std::string& home);

// "C:\Program Files\Civ3" inside a prefix: the drive through "dosdevices/c:" (or "drive_c"), each
// folder matched case-insensitively where it exists. Empty when the drive is not mapped.
std::optional<std::filesystem::path> mapWindowsPath(const std::filesystem::path& prefix,
                                                    std::string_view windowsPath);

// Appends '/' when missing; empty stays empty.
std::string withSeparator(std::string path);

// The values that the registry of one prefix gives for an edition (its 32-bit view), unmapped.
struct PrefixHit {
    std::string key;
    std::string windowsPath;
};
std::optional<PrefixHit> findInPrefix(const std::filesystem::path& prefix, int edition);

// Discovery of all three editions. The overrides win: the environment first, then the settings, then
// the prefixes. Writes the three result lines to the session log (category Plain).
std::array<InstallPathInfo, kEditions> discoverInstallPaths(const DiscoveryOptions& options,
                                                            Diagnostics& diag);

// The settings file that the shell keeps for the current user ($XDG_CONFIG_HOME, else ~/.config,
// then "Ostrel/VORN.conf") and its override values.
std::filesystem::path defaultSettingsFile(const EnvLookup& env, const std::string& home);
void readSettingsOverrides(DiscoveryOptions& options, const std::filesystem::path& settingsFile);
// The discovery as the user set it up: the overrides of that settings file (the folders of the
// settings window), then the environment and the prefixes. The command line finds the game through
// this, as the windows do.
DiscoveryOptions userDiscoveryOptions(const EnvLookup& env = processEnvironment());

// The install paths, discovered on first use and kept; the provider the scenario loader takes its
// default rules through.
class GamePaths : public InstallPathProvider {
public:
    explicit GamePaths(DiscoveryOptions options = {}, Diagnostics* diag = nullptr);

    std::filesystem::path installPath(Edition edition) const override;
    // Matched in any case (resolveGamePath).
    std::filesystem::path gameFile(Edition edition, std::string_view name) const override;
    const InstallPathInfo& info(Edition edition) const;
    const std::array<InstallPathInfo, kEditions>& all() const;

    std::string Civ3Path() const { return all()[0].path; }
    std::string PTWPath() const { return all()[1].path; }
    std::string C3CPath() const { return all()[2].path; }
    // 1 base game, 2 Play the World, 3 Conquests; anything else empty.
    std::string path(int kind) const;

    // Forgets what was found: the next question discovers again with `options` (the folders of the
    // settings changed). Whoever holds this object keeps it.
    void rediscover(DiscoveryOptions options);

private:
    DiscoveryOptions options_;
    Diagnostics* diag_;
    mutable std::mutex mutex_;
    mutable bool discovered_ = false;
    mutable std::array<InstallPathInfo, kEditions> paths_;
};

// One folder for every edition, given by hand (a folder of rules files); names in it are matched in
// any case as in a game folder.
class FolderPaths : public FixedInstallPaths {
public:
    using FixedInstallPaths::FixedInstallPaths;
    std::filesystem::path gameFile(Edition edition, std::string_view name) const override;
};

}  // namespace vorn::gamepaths

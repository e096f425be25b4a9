// vorn-cli paths: where each edition of the game is installed and where that answer came from.
#include <algorithm>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/exit_code.h"
#include "gamepaths/game_paths.h"

namespace vorn::cli {
namespace {

// Filled by the flags in setupPaths and shared with the callback through a shared_ptr, so it
// outlives setupPaths.
struct PathsOptions {
    bool noSettings = false;
    bool json = false;
    bool verbose = false;
};

// Builds the origin name, then " source" if a source is set, then " (key: windowsPath)" if a key
// is set; either part is left out when empty.
std::string originText(const gamepaths::InstallPathInfo& p) {
    std::string s = gamepaths::originName(p.origin);
    if (!p.source.empty()) s += " " + p.source;
    if (!p.key.empty()) s += " (" + p.key + ": " + p.windowsPath + ")";
    return s;
}

void runPaths(const PathsOptions& o) {
    using namespace gamepaths;
    // The same overrides every other command reads.
    DiscoveryOptions options = o.noSettings ? DiscoveryOptions{} : userDiscoveryOptions();
    // The settings file is printed only when overrides were read; with --no-settings the default
    // options' value is never shown.
    const std::string settingsFile = options.settingsSource;
    StderrDiagnostics diag(o.verbose);
    auto paths = discoverInstallPaths(options, diag);
    // A folder that is not there is a finding: whatever reads the game's files from it fails.
    for (const InstallPathInfo& p : paths)
        if (p.missing) exitCode() = std::max(exitCode(), 1);

    if (o.json) {
        nlohmann::json out = nlohmann::json::object();
        // paths is indexed 0 to kEditions-1, so discoverInstallPaths must return one entry per
        // edition.
        for (int e = 0; e < kEditions; ++e) {
            const InstallPathInfo& p = paths[e];
            nlohmann::json j = {{"path", p.path}, {"origin", originName(p.origin)}, {"source", p.source}};
            if (!p.key.empty()) j["key"] = p.key, j["installPath"] = p.windowsPath;
            // "exists" appears only for editions that have a path, so an edition not found has no
            // such key.
            if (!p.path.empty()) j["exists"] = !p.missing;
            out[settingName(e)] = j;
        }
        out["settings"] = o.noSettings ? nlohmann::json(nullptr) : nlohmann::json(settingsFile);
        std::cout << out.dump(2) << '\n';
        return;
    }
    for (int e = 0; e < kEditions; ++e) {
        const InstallPathInfo& p = paths[e];
        std::cout << settingName(e) << ": ";
        // An edition with no path gets no origin line.
        if (p.path.empty()) {
            std::cout << "not found\n";
            continue;
        }
        std::cout << p.path << '\n' << "  from " << originText(p) << '\n';
        if (p.missing)
            std::cout << "  does not exist: nothing of " << editionName(Edition(e)) << " can be read there\n";
    }
    // The settings line comes last in text output; JSON gives null for it under --no-settings.
    if (o.noSettings)
        std::cout << "settings overrides: skipped\n";
    else
        std::cout << "settings overrides read from: " << settingsFile << '\n';
}

void setupPaths(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "paths",
        "Show where Civilization III, Play the World and Conquests are installed (Wine/Proton "
        "prefixes, VORN_CIV3_PATH/VORN_PTW_PATH/VORN_C3C_PATH, the settings)");
    auto o = std::make_shared<PathsOptions>();
    cmd->add_flag("--no-settings", o->noSettings, "ignore the path overrides of the settings file");
    cmd->add_flag("--json", o->json, "print the result as JSON");
    cmd->add_flag("-v,--verbose", o->verbose, "print the discovery's log lines to stderr");
    cmd->callback([o] { runPaths(*o); });
}

}  // namespace

// 90 is the place of this command in the help listing.
VORN_CLI_COMMAND(90, setupPaths);

}  // namespace vorn::cli

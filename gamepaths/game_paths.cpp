/*
 * Finds the install folder of each of the three editions and answers questions about files in
 * them. For each edition, discoverInstallPaths takes the first source that gives a path: an
 * environment variable, a settings override, the machine registry under the game's keys, then the
 * system.reg of each Wine or Proton prefix. A prefix's Windows path is then mapped onto that
 * prefix's drive folders. userDiscoveryOptions reads the settings overrides from a Qt-layout INI
 * file. GamePaths runs that discovery once, under its mutex, on the first question, and keeps the
 * result until rediscover drops it.
 */
#include "gamepaths/game_paths.h"

#include <algorithm>
#include <cstdlib>

#include "core/platform.h"
#include "gamepaths/qt_ini.h"
#include "gamepaths/system_registry.h"
#include "gamepaths/wine_registry.h"

namespace fs = std::filesystem;

namespace vorn::gamepaths {

namespace {

// An explicit home in the options wins over the environment, so a caller can search a home other
// than the process's own.
std::string resolveHome(const DiscoveryOptions& o, const EnvLookup& env) {
    return o.home.empty() ? homeFolder(env) : o.home;
}

}  // namespace

// A HOME that is set but empty counts as unset and falls through to the platform's lookup.
std::string homeFolder(const EnvLookup& env) {
    if (auto h = env("HOME"); h && !h->empty()) return *h;
    return platform::userHomeFolder();
}

namespace {

// The 32-bit view of a key: a 64-bit prefix keeps the game's keys under Wow6432Node.
std::string wow64Key(const std::string& key) {
    // Inserts the node after the first segment: Software\Infogrames\Civ3PTW becomes
    // Software\Wow6432Node\Infogrames\Civ3PTW.
    size_t slash = key.find('\\');
    return key.substr(0, slash) + "\\Wow6432Node" + key.substr(slash);
}

// Every key of every edition in both views. discoverInstallPaths passes this list to
// RegFile::load, and each loaded system.reg then serves all three editions.
std::vector<std::string> allWantedKeys() {
    std::vector<std::string> keys;
    for (int e = 0; e < kEditions; ++e)
        for (const std::string& k : registryKeys(e)) {
            keys.push_back(k);
            keys.push_back(wow64Key(k));
        }
    return keys;
}

// The first of the edition's keys that exists, in either view, ends the search even when it has no
// Install_Path value. The hit then has an empty windowsPath, which discoverInstallPaths skips.
std::optional<PrefixHit> findInRegFile(const RegFile& reg, int edition) {
    // A prefix marked win64 keeps 32-bit programs' keys under Wow6432Node, so that view is tried
    // first there; otherwise the plain key comes first.
    bool win64 = reg.arch() == "win64";
    for (const std::string& key : registryKeys(edition)) {
        // A prefix without an "#arch" line is tried in both views.
        std::array<std::string, 2> views =
            win64 ? std::array{wow64Key(key), key} : std::array{key, wow64Key(key)};
        for (const std::string& view : views) {
            if (!reg.hasKey(view)) continue;
            const RegFileValue* v = reg.value(view, "Install_Path");
            return PrefixHit{view, v ? v->text() : std::string()};
        }
    }
    return std::nullopt;
}

// Any edition past 1, including an out-of-range one, gets the Conquests text; logName below does
// the same.
const char* notInstalledLine(int edition) {
    switch (edition) {
        case 0:
            return "Vanilla Civ3 not installed!";
        case 1:
            return "PTW not installed.";
        default:
            return "Conquest not installed.";
    }
}

const char* logName(int edition) {
    switch (edition) {
        case 0:
            return "Civ3path: ";
        case 1:
            return "PTWpath: ";
        default:
            return "C3Cpath: ";
    }
}

}  // namespace

// NotFound, and any value outside the listed ones, falls through to "not found".
const char* originName(PathOrigin origin) {
    switch (origin) {
        case PathOrigin::Registry:
            return "registry";
        case PathOrigin::WinePrefix:
            return "Wine prefix";
        case PathOrigin::Environment:
            return "environment";
        case PathOrigin::Settings:
            return "settings";
        case PathOrigin::NotFound:
            break;
    }
    return "not found";
}

// Gives the 0..2 index used by the settings names, environment names and registry keys; info
// checks for the -1 before indexing.
int editionIndex(Edition e) {
    switch (e) {
        case Edition::BaseGame:
            return 0;
        case Edition::PlayTheWorld:
            return 1;
        case Edition::Conquests:
            return 2;
        case Edition::Unknown:
            break;
    }
    return -1;
}

// An index outside 0..2 gives an empty name.
const char* settingName(int edition) {
    static const char* const names[] = {"Civ3Path", "PTWPath", "C3CPath"};
    return edition >= 0 && edition < kEditions ? names[edition] : "";
}

const char* environmentName(int edition) {
    static const char* const names[] = {"VORN_CIV3_PATH", "VORN_PTW_PATH", "VORN_C3C_PATH"};
    return edition >= 0 && edition < kEditions ? names[edition] : "";
}

// Edition 0 has two keys, which both the machine registry search and the prefix search try in this
// order. Any other index has none, so nothing is searched for it.
std::vector<std::string> registryKeys(int edition) {
    switch (edition) {
        case 0:
            return {"Software\\Infogrames Interactive\\Civilization III",
                    "SOFTWARE\\Atari\\Civilization III - Complete Edition"};
        case 1:
            return {"Software\\Infogrames\\Civ3PTW"};
        case 2:
            return {"SOFTWARE\\Infogrames\\Conquests"};
        default:
            return {};
    }
}

// Reads the variable at the moment of each lookup, so later changes to the environment show in
// later calls.
EnvLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

// Only folders that hold a system.reg count. Duplicates are found through their canonical form,
// but the path as given is kept. So a Steam prefix that WINEPREFIX already named appears once,
// under the WINEPREFIX spelling.
std::vector<fs::path> candidatePrefixes(const EnvLookup& env, const std::string& home) {
    std::vector<fs::path> out;
    std::vector<fs::path> seen;
    auto add = [&](const fs::path& p) {
        std::error_code ec;
        if (!fs::is_regular_file(p / "system.reg", ec)) return;
        fs::path canon = fs::weakly_canonical(p, ec);
        // When canonicalising fails, the raw path is compared instead.
        if (ec) canon = p;
        if (std::find(seen.begin(), seen.end(), canon) != seen.end()) return;
        seen.push_back(canon);
        out.push_back(p);
    };
    auto wine = env("WINEPREFIX");
    // A set WINEPREFIX replaces ~/.wine rather than adding to it.
    if (wine && !wine->empty())
        add(*wine);
    else if (!home.empty())
        add(platform::pathFromUtf8(home) / ".wine");
    // Without a home folder, only WINEPREFIX can be searched.
    if (home.empty()) return out;
    for (const char* steam : {".steam/steam", ".local/share/Steam"}) {
        fs::path compat = platform::pathFromUtf8(home) / steam / "steamapps" / "compatdata";
        std::error_code ec;
        std::vector<fs::path> apps;
        // A missing compatdata folder sets ec and yields no apps.
        for (fs::directory_iterator it(compat, ec), end; !ec && it != end; it.increment(ec))
            apps.push_back(it->path());
        // Directory order is unspecified. Sorting keeps the prefix order, and so which prefix
        // wins, the same from run to run.
        std::sort(apps.begin(), apps.end());
        for (const fs::path& app : apps) add(app / "pfx");
    }
    return out;
}

// Example: "C:\Program Files\Civ3" in prefix P gives the drive P/dosdevices/c: (followed to its
// target) and the parts {"Program Files", "Civ3"}, each then matched in any case.
std::optional<fs::path> mapWindowsPath(const fs::path& prefix, std::string_view windowsPath) {
    // Only drive-letter paths are mapped; UNC or relative paths give nothing.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return std::nullopt;
    char letter = windowsPath[0];
    if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
    if (letter < 'a' || letter > 'z') return std::nullopt;
    std::error_code ec;
    fs::path drive = prefix / "dosdevices" / (std::string(1, letter) + ":");
    if (fs::is_directory(drive, ec)) {
        // Follow the drive's symlink so that the path shown is the real folder.
        fs::path real = fs::canonical(drive, ec);
        if (!ec) drive = real;
    } else if (letter == 'c' && fs::is_directory(prefix / "drive_c", ec)) {
        drive = prefix / "drive_c";
    } else {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::string part;
    for (char c : windowsPath.substr(2)) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part is pushed even when empty, as after a trailing backslash;
    // resolveCaseInsensitive skips empty parts.
    parts.push_back(part);
    return resolveCaseInsensitive(drive, parts);
}

std::string withSeparator(std::string path) {
    // Only '/' counts as a separator here, so a path ending in a backslash still gets '/'
    // appended.
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Loads the prefix's registry file on each call; discoverInstallPaths instead loads each prefix
// once for all editions.
std::optional<PrefixHit> findInPrefix(const fs::path& prefix, int edition) {
    return findInRegFile(RegFile::load(prefix / "system.reg", allWantedKeys()), edition);
}

std::array<InstallPathInfo, kEditions> discoverInstallPaths(const DiscoveryOptions& options,
                                                            Diagnostics& diag) {
    EnvLookup env = options.env ? options.env : processEnvironment();
    std::string home = resolveHome(options, env);
    std::array<InstallPathInfo, kEditions> out;
    std::array<bool, kEditions> done{};

    // Overrides are taken without checking that the folder exists; the missing flag set at the end
    // records that.
    for (int e = 0; e < kEditions; ++e) {
        if (auto v = env(environmentName(e)); v && !v->empty()) {
            out[e] = {withSeparator(*v), PathOrigin::Environment, environmentName(e), {}, {}};
            done[e] = true;
        } else if (!options.settings[e].empty()) {
            out[e] = {
                withSeparator(options.settings[e]), PathOrigin::Settings, options.settingsSource, {}, {}};
            done[e] = true;
        }
    }

    // The system's own registry (only Windows has one), its 32-bit view, where the game writes.
    for (int e = 0; e < kEditions; ++e) {
        if (done[e]) continue;
        // The first key with a non-empty value wins. Its backslashes become '/' in the stored
        // path, while windowsPath keeps the registry text as read.
        for (const std::string& key : registryKeys(e)) {
            std::optional<std::string> value = readMachineRegistryText(key, "Install_Path");
            if (!value || value->empty()) continue;
            std::string path = *value;
            std::replace(path.begin(), path.end(), '\\', '/');
            out[e] = {withSeparator(path), PathOrigin::Registry, "registry", key, *value};
            done[e] = true;
            break;
        }
    }

    // The prefixes are listed and loaded only when some edition is still open.
    if (!std::all_of(done.begin(), done.end(), [](bool d) { return d; })) {
        std::vector<fs::path> prefixes = options.prefixes ? *options.prefixes : candidatePrefixes(env, home);
        std::vector<std::string> wanted = allWantedKeys();
        // Prefixes are tried in order, and an edition an earlier prefix already filled is not
        // looked at again.
        for (const fs::path& prefix : prefixes) {
            RegFile reg = RegFile::load(prefix / "system.reg", wanted);
            for (int e = 0; e < kEditions; ++e) {
                if (done[e]) continue;
                auto hit = findInRegFile(reg, e);
                // A key without a path here may still be complete in another prefix.
                if (!hit || hit->windowsPath.empty()) continue;
                auto mapped = mapWindowsPath(prefix, hit->windowsPath);
                // An unmapped drive leaves the edition open for the prefixes that follow.
                if (!mapped) continue;
                out[e] = {withSeparator(platform::utf8Of(*mapped)), PathOrigin::WinePrefix,
                          platform::utf8Of(prefix), hit->key, hit->windowsPath};
                done[e] = true;
            }
        }
    }

    for (int e = 0; e < kEditions; ++e) {
        std::error_code ec;
        // An edition that was not found gets missing=false; only a found path that names no folder
        // is marked.
        out[e].missing = !out[e].path.empty() && !fs::is_directory(platform::pathFromUtf8(out[e].path), ec);
        // One log line per edition, whether found or not.
        if (out[e].path.empty())
            diag.sessionLog(LogCategory::Plain, notInstalledLine(e));
        else
            diag.sessionLog(LogCategory::Plain, std::string(logName(e)) + out[e].path);
    }
    return out;
}

// XDG_CONFIG_HOME counts only when it is absolute. Example: home /home/a with no usable XDG value
// gives /home/a/.config/Ostrel/VORN.conf. The result is empty when neither source is usable.
fs::path defaultSettingsFile(const EnvLookup& env, const std::string& home) {
    fs::path config;
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty() && platform::pathFromUtf8(*x).is_absolute())
        config = *x;
    else if (!home.empty())
        config = platform::pathFromUtf8(home) / ".config";
    else
        return {};
    return config / "Ostrel" / "VORN.conf";
}

// Replaces all three overrides: a key absent from the file, or an unreadable file, clears that
// edition's override. Names are looked up without a group, so they come from [General] or from
// before any section.
void readSettingsOverrides(DiscoveryOptions& options, const fs::path& settingsFile) {
    QtIniFile ini = QtIniFile::load(settingsFile);
    for (int e = 0; e < kEditions; ++e)
        options.settings[e] = ini.value(settingName(e)).value_or(std::string());
    options.settingsSource = platform::utf8Of(settingsFile);
}

// The home is taken from env only to find the file; options.home stays empty, so discovery looks
// the home up again the same way.
DiscoveryOptions userDiscoveryOptions(const EnvLookup& env) {
    DiscoveryOptions options;
    options.env = env;
    const fs::path file = defaultSettingsFile(env, homeFolder(env));
    if (!file.empty()) readSettingsOverrides(options, file);
    return options;
}

GamePaths::GamePaths(DiscoveryOptions options, Diagnostics* diag)
    : options_(std::move(options)), diag_(diag) {}

// The lock covers the discovery itself, so simultaneous first questions discover only once. With
// no diagnostics object, the log lines go to a local sink that discards them.
const std::array<InstallPathInfo, kEditions>& GamePaths::all() const {
    std::lock_guard lock(mutex_);
    if (!discovered_) {
        SilentDiagnostics silent;
        paths_ = discoverInstallPaths(options_, diag_ ? *diag_ : silent);
        discovered_ = true;
    }
    return paths_;
}

// Clears only the flag; paths_ keeps the old result until the next all() overwrites it.
void GamePaths::rediscover(DiscoveryOptions options) {
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
    discovered_ = false;
}

// Edition::Unknown gets an empty static entry with origin NotFound, rather than indexing with -1.
const InstallPathInfo& GamePaths::info(Edition edition) const {
    static const InstallPathInfo none;
    int i = editionIndex(edition);
    return i < 0 ? none : all()[i];
}

fs::path GamePaths::installPath(Edition edition) const {
    return platform::pathFromUtf8(info(edition).path);
}

// An edition that was not found gives an empty path, rather than the name resolved against the
// current folder.
fs::path GamePaths::gameFile(Edition edition, std::string_view name) const {
    const fs::path folder = installPath(edition);
    return folder.empty() ? folder : resolveGamePath(folder, name);
}

// The same rule as GamePaths::gameFile, with installPath taken from FixedInstallPaths.
fs::path FolderPaths::gameFile(Edition edition, std::string_view name) const {
    const fs::path folder = installPath(edition);
    return folder.empty() ? folder : resolveGamePath(folder, name);
}

// kind is 1-based: path(3) reads all()[2], Conquests.
std::string GamePaths::path(int kind) const {
    if (kind < 1 || kind > kEditions) return {};
    return all()[kind - 1].path;
}

}  // namespace vorn::gamepaths

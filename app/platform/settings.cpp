/*
 * Loads and saves the per-user settings through the Registry, logging each phase to the session
 * log under the Settings category. LoadSettings keeps a fixed order: the language file (asking the
 * user when none is stored), the predecessor's machine-wide version (read, then its key deleted),
 * this program's machine-wide path, name and version with the upgrade notice, the predecessor's
 * per-user SaveOnCopy, and then this program's per-user values over the defaults of a fresh
 * Settings. It ends by calling SaveSettings, so every value exists in the store afterwards.
 * AppSettings holds the one instance a run shares.
 */
#include "app/platform/settings.h"

namespace vorn {

namespace {

void log(Diagnostics& diag, const char* text) {
    diag.sessionLog(LogCategory::Settings, text);
}

// Pairs a registry value name with the Settings member it loads into, so LoadSettings can reset
// and read all the booleans in one loop.
struct BoolSetting {
    const char* name;
    bool Settings::*field;
};

// The per-user booleans in the order they are loaded.
constexpr BoolSetting kLoadOrder[] = {
    {"SaveOnCopy", &Settings::SaveOnCopy},
    {"ShowLoadProgress", &Settings::ShowLoadProgress},
    {"DateMarkBAKs", &Settings::DateMarkBAKs},
    {"ReturnToMainMenu", &Settings::ReturnToMainMenu},
    {"DontCheckAssociation", &Settings::DontCheckAssociation},
    {"AutoCalculateSight", &Settings::AutoCalculateSight},
    {"UntestedFeatures", &Settings::UntestedFeatures},
    {"AssociateFiles", &Settings::AssociateFiles},
};

}  // namespace

// An unknown number falls back to the default code page here, while the number stored in the
// settings stays as it is.
CodePage textCodePage(const Settings& settings) {
    return CodePage::findOrDefault(settings.TextCodePage);
}

// A function-local static: it is made on the first call and shared by every later caller.
Settings& AppSettings() {
    static Settings settings;
    return settings;
}

bool ReadCheckForUpdates(Registry& registry) {
    // Starts from true, the default this setting has when the store supplies nothing.
    bool check = true;
    registry.RegReadValue(RegRoot::CurrentUser, kVornKey, "CheckForUpdates", check);
    return check;
}

void LoadSettings(Settings& settings, Registry& registry, Diagnostics& diag, const ProgramInfo& program,
                  const SettingsHooks& hooks) {
    // A default-constructed Settings supplies each field's fallback before the stored value is
    // read over it.
    const Settings defaults;

    log(diag, "Loading language settings.");
    // Cleared first, so an empty value after the read means nothing was stored, and the language
    // question follows.
    settings.LanguageFile.clear();
    registry.RegReadValue(RegRoot::CurrentUser, kVornKey, "LanguageFile", settings.LanguageFile);
    if (settings.LanguageFile.isEmpty()) {
        settings.LanguageFile = "VORN.TXT";
        // The wait comes before the question, so the language window cannot appear while the
        // splash window's version check may still show a box.
        if (hooks.waitForVersionCheck) hooks.waitForVersionCheck();
        log(diag, "Asking user for language.");
        if (hooks.askLanguage) {
            QString chosen = hooks.askLanguage();
            if (!chosen.isEmpty()) settings.LanguageFile = chosen;
        }
    }
    log(diag, "Loading language file.");
    if (hooks.loadLanguageFile) hooks.loadLanguageFile(settings.LanguageFile);

    log(diag, "Loading old ZELT settings.");
    QString storedVersion;
    // Read before the predecessor's key is deleted; it stays the base of the upgrade comparison
    // unless this program's own Version is read below.
    registry.RegReadValue(RegRoot::LocalMachine, kPredecessorKey, "Version", storedVersion);
    log(diag, "Deleting old ZELT settings.");
    registry.RegDeleteKey(RegRoot::LocalMachine, kPredecessorKey);

    log(diag, "Loading VORN settings.");
    // AppPath and EXEName are rewritten on every load, so they follow the program when it moves.
    registry.RegWriteValue(RegRoot::LocalMachine, kVornKey, "AppPath", program.appPath);
    registry.RegWriteValue(RegRoot::LocalMachine, kVornKey, "EXEName", program.exeName);
    registry.RegReadValue(RegRoot::LocalMachine, kVornKey, "Version", storedVersion);
    // The notice appears only when the stored text parses and is older: stored "1.10.0" (revision
    // 0) against running 1.11.5 (revision 5000) is less, so the popup and the banner follow. Empty
    // or unparsable text shows nothing.
    if (auto stored = ProgramVersion::parse(storedVersion); stored && *stored < program.version) {
        if (hooks.waitForVersionCheck) hooks.waitForVersionCheck();
        diag.popup(kPopupUpgraded, {storedVersion.toStdString(), program.version.text().toStdString()});
        diag.toolLog(ToolLogKind::UpgradeBanner, {program.version.text().toStdString()});
    }
    // Written after the comparison, so the next start compares against the running version.
    registry.RegWriteValue(RegRoot::LocalMachine, kVornKey, "Version", program.version.text());

    // The predecessor's value is the starting point; a value of our own wins over it.
    log(diag, "Loading old ZELT user specific  settings.");
    // Starts at the default, so a missing predecessor value still yields the default.
    bool migratedSaveOnCopy = defaults.SaveOnCopy;
    registry.RegReadValue(RegRoot::CurrentUser, kPredecessorKey, "SaveOnCopy", migratedSaveOnCopy);
    log(diag, "Deleting old ZELT user specific  settings.");
    registry.RegDeleteKey(RegRoot::CurrentUser, kPredecessorKey);

    log(diag, "Loading VORN user specific settings.");
    for (const BoolSetting& s : kLoadOrder) {
        settings.*s.field = defaults.*s.field;
        // SaveOnCopy is the only setting that gets the migrated value in place of its default
        // before this program's own value is read.
        if (s.field == &Settings::SaveOnCopy) settings.SaveOnCopy = migratedSaveOnCopy;
        registry.RegReadValue(RegRoot::CurrentUser, kVornKey, s.name, settings.*s.field);
    }
    settings.CheckForUpdates = ReadCheckForUpdates(registry);
    // Reset before the read, like the booleans, so a value from an earlier load cannot linger.
    settings.TextCodePage = defaults.TextCodePage;
    registry.RegReadValue(RegRoot::CurrentUser, kVornKey, "TextCodePage", settings.TextCodePage);
    // A code page this system does not know is kept, so the choice survives a move to one that
    // does; the texts are shown in 1252 meanwhile.
    std::string unknown;
    // Called only to fill `unknown`: the returned code page is dropped and settings.TextCodePage
    // stays as read.
    CodePage::findOrDefault(settings.TextCodePage, &unknown);
    if (!unknown.empty()) diag.sessionLog(LogCategory::Settings, "TextCodePage: " + unknown);

    // Saving right after loading writes every value, defaults included.
    SaveSettings(settings, registry, diag);
}

bool SaveSettings(const Settings& settings, Registry& registry, Diagnostics& diag) {
    log(diag, "Saving settings...");
    // Repeats the whole write sequence until it succeeds or the user picks anything but Retry in
    // the error box.
    for (;;) {
        const QString& key = kVornKey;
        const RegRoot user = RegRoot::CurrentUser;
        // && stops at the first failed write, so lastError describes that value; a retry starts
        // again from SaveOnCopy.
        bool ok = registry.RegWriteValue(user, key, "SaveOnCopy", settings.SaveOnCopy) &&
                  registry.RegWriteValue(user, key, "ShowLoadProgress", settings.ShowLoadProgress) &&
                  registry.RegWriteValue(user, key, "UntestedFeatures", settings.UntestedFeatures) &&
                  registry.RegWriteValue(user, key, "LanguageFile", settings.LanguageFile) &&
                  registry.RegWriteValue(user, key, "DateMarkBAKs", settings.DateMarkBAKs) &&
                  registry.RegWriteValue(user, key, "CheckForUpdates", settings.CheckForUpdates) &&
                  registry.RegWriteValue(user, key, "ReturnToMainMenu", settings.ReturnToMainMenu) &&
                  registry.RegWriteValue(user, key, "DontCheckAssociation", settings.DontCheckAssociation) &&
                  registry.RegWriteValue(user, key, "AutoCalculateSight", settings.AutoCalculateSight) &&
                  registry.RegWriteValue(user, key, "AssociateFiles", settings.AssociateFiles) &&
                  registry.RegWriteValue(user, key, "TextCodePage", settings.TextCodePage);
        if (ok) break;
        ErrorReport error{registry.lastError().toStdString(), 0, "Registry", "SaveSettings", 0};
        // Abort and Ignore both end here with false; only Retry goes round again.
        if (diag.reportError(error) != ErrorChoice::Retry) return false;
    }
    log(diag, "Settings saved.");
    return true;
}

}  // namespace vorn

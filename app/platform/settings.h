#pragma once

#include <functional>

#include <QString>

#include "app/platform/registry.h"
#include "app/platform/system_info.h"
#include "core/code_page.h"
#include "core/diagnostics.h"

namespace vorn {

// The per-user settings with their defaults (key "Software\Ostrel\VORN" of the current user).
struct Settings {
    QString LanguageFile;  // empty until chosen; LoadSettings makes it "VORN.TXT" at the latest
    bool CheckForUpdates = true;
    bool SaveOnCopy = true;
    bool ShowLoadProgress = false;
    bool DateMarkBAKs = false;
    bool ReturnToMainMenu = true;
    bool DontCheckAssociation = false;
    bool AutoCalculateSight = false;  // recalculating changes what the game stored: only when asked
    bool UntestedFeatures = false;
    // Diplomacy data files open with this program: only when the user asked for it in the settings.
    bool AssociateFiles = false;
    // The code page the game's texts are shown and typed in: that of the Windows the game ran on.
    int32_t TextCodePage = CodePage::kDefault;
};

// The code page of the game's texts; Windows-1252 when the chosen one is not known here.
CodePage textCodePage(const Settings& settings);

// The settings of this run.
Settings& AppSettings();

// What loading the settings needs from the rest of the shell.
struct SettingsHooks {
    // The language window, shown when no language file was chosen yet; its answer (a file name)
    // replaces "VORN.TXT", an empty answer keeps it.
    std::function<QString()> askLanguage;
    // LoadConstantFile: loads the language file.
    std::function<void(const QString& fileName)> loadLanguageFile;
    // Returns once the version check of the splash window is idle (no message box before that).
    std::function<void()> waitForVersionCheck;
};

// Popup message shown after an upgrade ($1 the version stored before, $2 the running one).
inline constexpr int kPopupUpgraded = 53;

// "CheckForUpdates" of the current user (default true), read by start-up before LoadSettings. The
// run-time decision (false while another instance runs) belongs to start-up and is never saved.
bool ReadCheckForUpdates(Registry& registry);

// Loads every setting in the documented order: the language file, the predecessor's machine-wide
// values, the machine-wide values of this program (with the upgrade notice), the predecessor's
// per-user value, the per-user values; then saves them so that all of them exist.
void LoadSettings(Settings& settings, Registry& registry, Diagnostics& diag, const ProgramInfo& program,
                  const SettingsHooks& hooks = {});

// Writes the per-user values. False when the store could not be written (reported through
// diag.reportError with the registry's error text; Retry tries again).
bool SaveSettings(const Settings& settings, Registry& registry, Diagnostics& diag);

}  // namespace vorn

#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/platform/association.h"
#include "core/diagnostics.h"
#include "gamepaths/game_paths.h"

namespace vorn {

// The two registry roots the program uses.
enum class RegRoot { CurrentUser, LocalMachine };

// Where the registry stores live. On Windows the real registry; elsewhere a key
// "Software\<Organisation>\<Application>[\Sub\...]" is the INI file
// "<configRoot>/<Organisation>/<Application>.conf" (current user) or ".../<Application>-machine.conf"
// (machine-wide), and its subkeys are groups in it.
struct RegistryLocation {
    QString configRoot;  // empty: the user's config folder ($XDG_CONFIG_HOME, else ~/.config)
};

// The program's settings and the game's install paths, with the registry's typed value access.
class Registry {
public:
    explicit Registry(RegistryLocation location = {}, gamepaths::DiscoveryOptions pathOptions = {},
                      AssociationPlace association = {});
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The shared instance (standard locations), created on first use.
    static Registry& instance();

    // Where the install-path discovery writes its log lines; may be set after construction.
    void setDiagnostics(Diagnostics* diag) { diag_ = diag; }

    // Reads the value into `target`, converted by the type of `target`; a missing or unreadable
    // value leaves `target` unchanged and gives false (set the default before reading).
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, bool& target);
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, int32_t& target);
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, int16_t& target);
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, uint8_t& target);
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, QByteArray& target);
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, QString& target);
    bool RegReadValue(RegRoot root, const QString& key, const QString& name, QStringList& target);

    // Writes with the registry type of the variable: booleans and integers as DWORD, byte arrays as
    // binary, text as text, text arrays as one text of items each followed by ";" with ";" inside an
    // item written "\s" and "\" written "\\". False (and lastError()) when the store cannot be written.
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, bool value);
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, int32_t value);
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, int16_t value);
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, uint8_t value);
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, const QByteArray& value);
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, const QString& value);
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, const char* value) {
        return RegWriteValue(root, key, name, QString::fromUtf8(value));
    }
    bool RegWriteValue(RegRoot root, const QString& key, const QString& name, const QStringList& value);

    bool RegKeyExists(RegRoot root, const QString& key) const;
    bool RegValueExists(RegRoot root, const QString& key, const QString& name) const;
    // Deletes the key with its values and subkeys; true when it is gone afterwards.
    bool RegDeleteKey(RegRoot root, const QString& key);

    // "Error Reading registry" / "Error Writing registry" after a failed call; empty after a good one.
    const QString& lastError() const { return lastError_; }

    // The file that holds a key on this platform (empty when the key has no place in our stores).
    QString storeFile(RegRoot root, const QString& key) const;

    // The game's install folders, each ending in "/" or empty; discovered on first use (Wine and
    // Proton prefixes, the overrides "Civ3Path", "PTWPath", "C3CPath" of the per-user settings, the
    // variables VORN_CIV3_PATH, VORN_PTW_PATH, VORN_C3C_PATH) and kept.
    QString Civ3Path();
    QString PTWPath();
    QString C3CPath();
    // 1 base game, 2 Play the World, 3 Conquests; anything else empty.
    QString path(int kind);
    // The same as a provider for the scenario loader, and with each path's origin.
    const gamepaths::GamePaths& gamePaths();
    // Discovers the paths again (after the settings window changed the folders); the object that
    // gamePaths() returned stays and answers with the new paths.
    void rediscoverGamePaths();

    // Registers the file type (see association.h); the values found are returned through the
    // references when `overwrite` is false. True when the system already held exactly these values.
    bool AssociateFile(const QString& extension, QString& typeName, QString& description, QString& command,
                       QString& icon, bool overwrite);

    // Text-array encoding of the stores: each item followed by ";", "\" -> "\\", ";" -> "\s".
    static QString encodeTextArray(const QStringList& items);
    static QStringList decodeTextArray(const QString& text);

private:
    struct Place;
    bool place(RegRoot root, const QString& key, Place& out) const;
    std::optional<QVariant> readRaw(RegRoot root, const QString& key, const QString& name);
    bool writeRaw(RegRoot root, const QString& key, const QString& name, const QVariant& value);
    gamepaths::DiscoveryOptions discoveryOptions();

    RegistryLocation location_;
    gamepaths::DiscoveryOptions pathOptions_;
    AssociationPlace association_;
    Diagnostics* diag_ = nullptr;
    std::unique_ptr<gamepaths::GamePaths> gamePaths_;
    QString lastError_;
};

// Registry keys of the program.
inline const QString kVornKey = QStringLiteral("Software\\Ostrel\\VORN");
inline const QString kPredecessorKey = QStringLiteral("Software\\Ostrel\\ZELT");

}  // namespace vorn

/*
 * Maps registry-style keys onto settings stores: the native registry on Windows, and elsewhere one
 * INI file per organisation and application whose groups stand for subkeys. place() is the single
 * translation that reads, writes, existence checks and deletion all go through; readRaw and
 * writeRaw set lastError_, and the typed RegReadValue and RegWriteValue overloads convert around
 * them. The game's install paths are discovered once, on first use, from the constructor's
 * overrides or else the per-user settings, and the result is kept in gamePaths_.
 */
#include "app/platform/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vorn {

namespace {

// The two texts lastError() reports; the read text also covers a value that exists but cannot be
// turned into a number.
const QString kReadError = QStringLiteral("Error Reading registry");
const QString kWriteError = QStringLiteral("Error Writing registry");

// Turns a stored value into a number for the integer and boolean readers. Byte arrays are raw
// DWORD bytes: {0x01, 0x02} gives 0x0201 = 513, and bytes after the fourth are ignored. Text is
// trimmed, and "true" or "false" in any case gives 1 or 0. Decimal is tried first, so "010" gives
// 10; only when that fails does base 0 apply, so "0x10" gives 16. Anything else gives nullopt.
std::optional<qint64> toNumber(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) {
        // Raw DWORD data: little-endian, missing bytes are zero.
        const QByteArray b = v.toByteArray();
        quint32 d = 0;
        for (int i = 0; i < 4 && i < b.size(); ++i) d |= quint32(quint8(b[i])) << (8 * i);
        return qint64(d);
    }
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    const QString s = v.toString().trimmed();
    if (s.compare("true", Qt::CaseInsensitive) == 0) return 1;
    if (s.compare("false", Qt::CaseInsensitive) == 0) return 0;
    bool ok = false;
    qint64 n = s.toLongLong(&ok, 10);
    if (!ok) n = s.toLongLong(&ok, 0);
    if (!ok) return std::nullopt;
    return n;
}

// Drops everything from the first NUL character on, so "ab\0cd" reads as "ab"; a string without a
// NUL is returned whole.
QString cutAtNul(QString s) {
    int nul = s.indexOf(QChar(0));
    if (nul >= 0) s.truncate(nul);
    return s;
}

// Byte arrays are decoded as UTF-8, lists are joined with ", " ({"a", "b"} gives "a, b"), and
// anything else goes through QVariant::toString; each text is cut at its first NUL except the
// joined list.
QString toText(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return cutAtNul(QString::fromUtf8(v.toByteArray()));
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(", ");
    return cutAtNul(v.toString());
}

}  // namespace

// Where a key lives: the QSettings file (or native registry path), the group inside it (empty for
// the key's own level), and the format to open it with.
struct Registry::Place {
    QString file;
    QString group;
    QSettings::Format format = QSettings::IniFormat;
};

Registry::Registry(RegistryLocation location, gamepaths::DiscoveryOptions pathOptions,
                   AssociationPlace association)
    : location_(std::move(location)),
      pathOptions_(std::move(pathOptions)),
      association_(std::move(association)) {}

Registry::~Registry() = default;

// A function-local static, so it is built with default locations on the first call and the same
// object is returned afterwards.
Registry& Registry::instance() {
    static Registry shared;
    return shared;
}

// False when the key has fewer than three parts, does not start with "Software" (in any case), or
// has a part "." or "..". Slashes count as backslashes and empty parts are skipped, so
// "Software//Org/App/Sub" gives the parts Software, Org, App, Sub.
bool Registry::place(RegRoot root, const QString& key, Place& out) const {
    QStringList parts;
    for (const QString& p : QString(key).replace('/', '\\').split('\\', Qt::SkipEmptyParts)) parts << p;
    if (parts.size() < 3 || parts[0].compare("Software", Qt::CaseInsensitive) != 0) return false;
    for (const QString& p : parts)
        if (p == "." || p == "..") return false;
#ifdef Q_OS_WIN
    // The native path is the root's hive followed by the whole key; the group stays empty because
    // the key itself is the settings path.
    out.file =
        (root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") + parts.join('\\');
    out.format = QSettings::NativeFormat;
    out.group.clear();
#else
    // Example: configRoot "/c" and key "Software\Ostrel\VORN\Sub\Deep" under LocalMachine give the
    // file "/c/Ostrel/VORN-machine.conf" and the group "Sub/Deep".
    QString base = location_.configRoot;
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    out.file =
        base + "/" + parts[1] + "/" + parts[2] + (root == RegRoot::LocalMachine ? "-machine" : "") + ".conf";
    out.group = parts.mid(3).join('/');
    out.format = QSettings::IniFormat;
#endif
    return true;
}

// Empty when place() refuses the key.
QString Registry::storeFile(RegRoot root, const QString& key) const {
    Place p;
    return place(root, key, p) ? p.file : QString();
}

// Lookup shared by the typed readers. An unplaceable key or a store that QSettings reports as
// broken gives nullopt with lastError_ set. A missing file or name gives nullopt with lastError_
// empty, so callers can tell an absent value from an unreadable one.
std::optional<QVariant> Registry::readRaw(RegRoot root, const QString& key, const QString& name) {
    lastError_.clear();
    Place p;
    if (!place(root, key, p)) {
        lastError_ = kReadError;
        return std::nullopt;
    }
    // A missing INI file is an absent value rather than an error, so it is checked before
    // QSettings opens the file.
    if (p.format == QSettings::IniFormat && !QFileInfo::exists(p.file)) return std::nullopt;
    QSettings s(p.file, p.format);
    if (s.status() != QSettings::NoError) {
        lastError_ = kReadError;
        return std::nullopt;
    }
    if (!p.group.isEmpty()) s.beginGroup(p.group);
    if (!s.contains(name)) return std::nullopt;
    return s.value(name);
}

bool Registry::writeRaw(RegRoot root, const QString& key, const QString& name, const QVariant& value) {
    lastError_.clear();
    Place p;
    // Names containing "/" or "\" are refused because QSettings treats them as group separators.
    if (!place(root, key, p) || name.contains('/') || name.contains('\\')) {
        lastError_ = kWriteError;
        return false;
    }
    QSettings s(p.file, p.format);
    if (!p.group.isEmpty()) s.beginGroup(p.group);
    s.setValue(name, value);
    // sync() pushes the value to the store before the status check, so a failed write shows up
    // here.
    s.sync();
    if (s.status() != QSettings::NoError) {
        lastError_ = kWriteError;
        return false;
    }
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, bool& target) {
    auto v = readRaw(root, key, name);
    if (!v) return false;
    auto n = toNumber(*v);
    if (!n) {
        lastError_ = kReadError;
        return false;
    }
    // Nonzero in the low 32 bits is true, so the text "4294967296" (2^32) reads as false.
    target = quint32(*n) != 0;
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, int32_t& target) {
    auto v = readRaw(root, key, name);
    if (!v) return false;
    auto n = toNumber(*v);
    if (!n) {
        lastError_ = kReadError;
        return false;
    }
    // Truncated to 32 bits and taken as signed: 4294967295 (0xFFFFFFFF) gives -1.
    target = int32_t(quint32(*n));
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, int16_t& target) {
    int32_t d = 0;
    if (!RegReadValue(root, key, name, d)) return false;
    // Keeps the low 16 bits: 70000 gives 4464, and 65535 gives -1.
    target = int16_t(uint16_t(uint32_t(d)));
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, uint8_t& target) {
    int32_t d = 0;
    if (!RegReadValue(root, key, name, d)) return false;
    // Keeps the low 8 bits: 300 gives 44.
    target = uint8_t(uint32_t(d));
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, QByteArray& target) {
    auto v = readRaw(root, key, name);
    if (!v) return false;
    // Binary values are taken as stored; any other type goes through toText and then UTF-8.
    target = v->typeId() == QMetaType::QByteArray ? v->toByteArray() : toText(*v).toUtf8();
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, QString& target) {
    auto v = readRaw(root, key, name);
    if (!v) return false;
    target = toText(*v);
    return true;
}

bool Registry::RegReadValue(RegRoot root, const QString& key, const QString& name, QStringList& target) {
    auto v = readRaw(root, key, name);
    if (!v) return false;
    // A native list is taken as it is; text is decoded with the ";" encoding that RegWriteValue
    // uses for lists.
    target = v->typeId() == QMetaType::QStringList ? v->toStringList() : decodeTextArray(v->toString());
    return true;
}

bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name, bool value) {
    // Stored as 1 or 0 so that it reads back through toNumber like any DWORD.
    return writeRaw(root, key, name, value ? 1 : 0);
}
bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name, int32_t value) {
    return writeRaw(root, key, name, value);
}
bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name, int16_t value) {
    // The narrow integers are widened to int for storage; the readers narrow them back to their
    // low bits.
    return writeRaw(root, key, name, int(value));
}
bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name, uint8_t value) {
    return writeRaw(root, key, name, int(value));
}
bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name, const QByteArray& value) {
    return writeRaw(root, key, name, value);
}
bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name, const QString& value) {
    return writeRaw(root, key, name, value);
}
bool Registry::RegWriteValue(RegRoot root, const QString& key, const QString& name,
                             const QStringList& value) {
    return writeRaw(root, key, name, encodeTextArray(value));
}

// A key with no group exists when its INI file exists, and in the native format whenever place()
// accepts it. A subkey counts only when its group holds at least one value, so an empty group
// reads as absent.
bool Registry::RegKeyExists(RegRoot root, const QString& key) const {
    Place p;
    if (!place(root, key, p)) return false;
    if (p.format == QSettings::IniFormat && !QFileInfo::exists(p.file)) return false;
    if (p.group.isEmpty()) return true;
    QSettings s(p.file, p.format);
    s.beginGroup(p.group);
    return !s.allKeys().isEmpty();
}

bool Registry::RegValueExists(RegRoot root, const QString& key, const QString& name) const {
    Place p;
    if (!place(root, key, p)) return false;
    if (p.format == QSettings::IniFormat && !QFileInfo::exists(p.file)) return false;
    QSettings s(p.file, p.format);
    if (!p.group.isEmpty()) s.beginGroup(p.group);
    return s.contains(name);
}

// Nothing to delete counts as success. A subkey is removed as its group; a top-level key clears
// its whole store, and for an INI file the file itself is deleted too.
bool Registry::RegDeleteKey(RegRoot root, const QString& key) {
    lastError_.clear();
    Place p;
    if (!place(root, key, p)) {
        lastError_ = kWriteError;
        return false;
    }
    if (p.format == QSettings::IniFormat && !QFileInfo::exists(p.file)) return true;
    {
        QSettings s(p.file, p.format);
        if (p.group.isEmpty())
            s.clear();
        else
            s.remove(p.group);
        s.sync();
        if (s.status() != QSettings::NoError) {
            lastError_ = kWriteError;
            return false;
        }
    }
    if (p.group.isEmpty() && p.format == QSettings::IniFormat && QFileInfo::exists(p.file) &&
        !QFile::remove(p.file)) {
        lastError_ = kWriteError;
        return false;
    }
    return true;
}

// Backslashes are doubled before ";" is replaced, so the "\s" written for ";" is never doubled:
// {"a;b", "c\"} gives "a\sb;c\\;". An empty list gives empty text, and {""} gives ";".
QString Registry::encodeTextArray(const QStringList& items) {
    QString out;
    for (QString item : items) {
        item.replace('\\', "\\\\");
        item.replace(';', "\\s");
        out += item + ';';
    }
    return out;
}

// Reverses encodeTextArray. Each ";" ends an item, "\s" gives ";", "\\" gives "\", and any other
// backslash is kept as typed. "a\sb;c\\;" gives {"a;b", "c\"}, "x;y" gives {"x", "y"}, and empty
// text gives an empty list.
QStringList Registry::decodeTextArray(const QString& text) {
    QStringList items;
    QString item;
    bool open = false;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == ';') {
            items << item;
            item.clear();
            open = false;
            continue;
        }
        open = true;
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == '\\')) {
            item += text[++i] == 's' ? QChar(';') : QChar('\\');
            continue;
        }
        item += c;
    }
    // A last item without its ";" (a value typed by hand) still counts.
    if (open) items << item;
    return items;
}

// Overrides given to the constructor win. Only when every one of them is empty are the per-user
// settings read, one for each edition, and the settings file recorded as their source.
gamepaths::DiscoveryOptions Registry::discoveryOptions() {
    gamepaths::DiscoveryOptions options = pathOptions_;
    bool given = false;
    for (const std::string& s : options.settings) given = given || !s.empty();
    if (!given) {
        for (int e = 0; e < gamepaths::kEditions; ++e) {
            QString value;
            if (RegReadValue(RegRoot::CurrentUser, kVornKey, gamepaths::settingName(e), value))
                options.settings[e] = value.toStdString();
        }
        options.settingsSource = storeFile(RegRoot::CurrentUser, kVornKey).toStdString();
    }
    return options;
}

const gamepaths::GamePaths& Registry::gamePaths() {
    // Discovery runs only on the first call; later calls return the kept object.
    if (!gamePaths_) gamePaths_ = std::make_unique<gamepaths::GamePaths>(discoveryOptions(), diag_);
    return *gamePaths_;
}

void Registry::rediscoverGamePaths() {
    // Reuses the existing object so that references already returned by gamePaths() see the new
    // paths.
    if (gamePaths_)
        gamePaths_->rediscover(discoveryOptions());
    else
        gamePaths();
}

QString Registry::Civ3Path() {
    return QString::fromStdString(gamePaths().Civ3Path());
}
QString Registry::PTWPath() {
    return QString::fromStdString(gamePaths().PTWPath());
}
QString Registry::C3CPath() {
    return QString::fromStdString(gamePaths().C3CPath());
}
QString Registry::path(int kind) {
    return QString::fromStdString(gamePaths().path(kind));
}

bool Registry::AssociateFile(const QString& extension, QString& typeName, QString& description,
                             QString& command, QString& icon, bool overwrite) {
    // Forwards to the free function with the association place given at construction.
    return vorn::AssociateFile(association_, extension, typeName, description, command, icon, overwrite);
}

}  // namespace vorn

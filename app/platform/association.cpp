/*
 * Registers a file extension with the freedesktop desktop, under the data home. A shared-mime-info
 * XML package gives the extension a MIME type, and a hidden desktop entry holds the command that
 * opens it. AssociateFile first scans every package to find which type claims the extension; if
 * another type owns it and overwriting is off, it only reports that type's values. Otherwise it
 * compares its own existing files with the wanted values and writes each file only when its bytes
 * change. After any write it rebuilds the desktop caches, through the place's hook or the
 * installed update tools.
 */
#include "app/platform/association.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vorn {

namespace {

// Package and desktop files of another program are never big; a larger one is skipped.
constexpr qint64 kMaxFile = 1 << 20;

// One mime-type element of a package: its type, its untranslated comment and its glob patterns.
struct MimeEntry {
    QString type;
    QString comment;
    QStringList globs;
};

// The keys read from a desktop entry's main group. exists tells a missing file apart from an empty
// one.
struct DesktopEntry {
    bool exists = false;
    QString name, exec, icon;
    QStringList mimeTypes;
};

QString dataHomeOf(const AssociationPlace& place) {
    return place.dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                    : place.dataHome;
}

// A missing file has size 0 and fails to open, so it reads as empty. exists is set before that, so
// the caller can still tell the two cases apart.
QByteArray readSmallFile(const QString& path, bool* exists = nullptr) {
    QFile f(path);
    if (exists) *exists = f.exists();
    if (f.size() > kMaxFile || !f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMaxFile);
}

QList<MimeEntry> readPackage(const QString& file) {
    QList<MimeEntry> out;
    QXmlStreamReader xml(readSmallFile(file));
    // current is set only between a mime-type start and its end, so globs and comments outside a
    // mime-type element are ignored.
    MimeEntry* current = nullptr;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("mime-type")) {
                out.append({xml.attributes().value("type").toString(), {}, {}});
                current = &out.last();
            } else if (current && xml.name() == QLatin1String("glob")) {
                current->globs.append(xml.attributes().value("pattern").toString());
            } else if (current && xml.name() == QLatin1String("comment") &&
                       !xml.attributes().hasAttribute("xml:lang")) {
                current->comment = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) {
            current = nullptr;
        }
    }
    return out;
}

QString unescapeDesktopValue(const QString& v) {
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (v[i] != '\\' || i + 1 >= v.size()) {
            out += v[i];
            continue;
        }
        QChar c = v[++i];
        if (c == 's')
            out += ' ';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'r')
            out += '\r';
        else if (c == '\\')
            out += '\\';
        else
            out += QString('\\') + c;
    }
    return out;
}

QString escapeDesktopValue(const QString& v) {
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        QChar c = v[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

DesktopEntry readDesktop(const QString& file) {
    DesktopEntry d;
    const QString text = QString::fromUtf8(readSmallFile(file, &d.exists));
    bool inMain = false;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            // Keys are taken only from the [Desktop Entry] group; any later group switches inMain
            // off.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        int eq = line.indexOf('=');
        if (!inMain || eq < 0 || line.startsWith('#')) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeDesktopValue(line.mid(eq + 1).trimmed());
        if (key == "Name")
            d.name = value;
        else if (key == "Exec")
            d.exec = value;
        else if (key == "Icon")
            d.icon = value;
        else if (key == "MimeType")
            d.mimeTypes = value.split(';', Qt::SkipEmptyParts);
    }
    return d;
}

QByteArray buildPackage(const QString& type, const QString& comment, const QString& glob) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("mime-info");
    xml.writeDefaultNamespace("http://www.freedesktop.org/standards/shared-mime-info");
    xml.writeStartElement("mime-type");
    xml.writeAttribute("type", type);
    xml.writeTextElement("comment", comment);
    xml.writeEmptyElement("glob");
    xml.writeAttribute("pattern", glob);
    // Above the default weight, so that our type wins over a stray older claim on the extension.
    xml.writeAttribute("weight", "60");
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray buildDesktop(const QString& name, const QString& exec, const QString& icon, const QString& type) {
    QString s = "[Desktop Entry]\nType=Application\n";
    s += "Name=" + escapeDesktopValue(name) + "\n";
    // buildDesktop escapes the whole Exec value again, so a backslash added by desktopExecCommand
    // is doubled on disk. readDesktop's unescape then gives back the same command for comparing.
    s += "Exec=" + escapeDesktopValue(exec) + "\n";
    if (!icon.isEmpty()) s += "Icon=" + escapeDesktopValue(icon) + "\n";
    s += "MimeType=" + escapeDesktopValue(type) + ";\n";
    // NoDisplay keeps the entry out of application menus; it only serves to open files of the
    // type.
    s += "NoDisplay=true\nTerminal=false\n";
    return s.toUtf8();
}

// True when the file was (re)written; false when it already held exactly these bytes or failed.
bool writeIfChanged(const QString& path, const QByteArray& bytes) {
    // The existence check means a missing file is still written, even if its empty read happened
    // to equal the bytes.
    if (readSmallFile(path) == bytes && QFileInfo::exists(path)) return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

void refreshCaches(const QString& dataHome) {
    const QString mime = QStandardPaths::findExecutable("update-mime-database");
    // Each tool is started detached and not waited for; a tool that is not installed is skipped.
    if (!mime.isEmpty()) QProcess::startDetached(mime, {dataHome + "/mime"});
    const QString desktop = QStandardPaths::findExecutable("update-desktop-database");
    if (!desktop.isEmpty()) QProcess::startDetached(desktop, {dataHome + "/applications"});
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value on disk that differs from the wished one: kept when not overwriting.
void compareValue(const QString& found, QString& wanted, bool overwrite, bool& differs) {
    // Nothing is reported for an absent value, a value equal apart from case, or when overwriting.
    // Example: the disk command is "vorn %f", the wanted one is "vorn2 %f", and overwrite is off.
    // wanted becomes "vorn %f" and differs turns true, so the file written later keeps the disk
    // value.
    if (found.isEmpty() || same(found, wanted) || overwrite) return;
    wanted = found;
    differs = true;
}

}  // namespace

QString mimeTypeForTypeName(const QString& typeName) {
    return "application/x-" + typeName.toLower();
}

QString desktopExecCommand(const QStringList& argv) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList parts;
    for (const QString& arg : argv) {
        if (arg == "%1") {
            parts << "%f";
            continue;
        }
        QString a = arg;
        a.replace('%', "%%");
        bool quote = a.isEmpty();
        // An argument is quoted when it is empty or holds any reserved character. Example:
        // {"/usr/bin/vorn", "-x", "%1"} gives "/usr/bin/vorn -x %f", and an argument "my game"
        // gives "\"my game\"".
        for (QChar c : a) quote = quote || reserved.contains(c);
        if (!quote) {
            parts << a;
            continue;
        }
        QString q = "\"";
        for (QChar c : a) {
            // These four characters are still special inside double quotes, so each gets a
            // backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
            q += c;
        }
        parts << q + "\"";
    }
    return parts.join(' ');
}

bool AssociateFile(const AssociationPlace& place, QString extension, QString& typeName, QString& description,
                   QString& command, QString& icon, bool overwrite) {
    // ".cdd" and "cdd" both give the glob "*.cdd".
    if (extension.startsWith('.')) extension.remove(0, 1);
    const QString dataHome = dataHomeOf(place);
    const QString packages = dataHome + "/mime/packages";
    const QString applications = dataHome + "/applications";
    const QString glob = "*." + extension;
    bool differs = false;

    // Who claims the extension now: our own type if it is among them, else the first found.
    const QString ours = mimeTypeForTypeName(typeName);
    std::optional<MimeEntry> owner;
    // Packages are read in name order, so among several foreign claims the one from the first file
    // by name is reported.
    QStringList files = QDir(packages).entryList({"*.xml"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        for (const MimeEntry& m : readPackage(packages + "/" + file)) {
            bool claims = false;
            for (const QString& g : m.globs) claims = claims || same(g, glob);
            if (!claims) continue;
            // Our own type replaces any earlier owner; a foreign type is kept only when nothing
            // was found yet.
            if (same(m.type, ours) || !owner) owner = m;
        }
    }

    if (owner && !same(owner->type, ours) && !overwrite) {
        // The extension belongs to another program: report its values, change nothing.
        typeName = owner->type;
        compareValue(owner->comment, description, false, differs);
        // The first desktop entry that lists the owner's type supplies its icon and command.
        for (const QString& file : QDir(applications).entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
            DesktopEntry d = readDesktop(applications + "/" + file);
            if (!d.mimeTypes.contains(owner->type, Qt::CaseInsensitive)) continue;
            compareValue(d.icon, icon, false, differs);
            compareValue(d.exec, command, false, differs);
            break;
        }
        // Returns false without writing anything, whether or not any value differed.
        return false;
    }

    const QString base = typeName.toLower();
    const QString packageFile = packages + "/" + base + ".xml";
    const QString desktopFile = applications + "/" + base + ".desktop";
    // Reached when our type owns the extension, when nothing claims it, or when overwrite is on.
    // In the last case our package claims the glob with its raised weight.
    for (const MimeEntry& m : readPackage(packageFile))
        if (same(m.type, ours)) compareValue(m.comment, description, overwrite, differs);
    DesktopEntry d = readDesktop(desktopFile);
    compareValue(d.icon, icon, overwrite, differs);
    compareValue(d.exec, command, overwrite, differs);

    bool written = writeIfChanged(packageFile, buildPackage(ours, description, glob));
    // The second write sits to the left of ||, so it runs even when the first write already
    // happened.
    written = writeIfChanged(desktopFile, buildDesktop(description, command, icon, ours)) || written;
    if (written) {
        if (place.refresh)
            place.refresh(dataHome);
        else
            refreshCaches(dataHome);
    }
    // Files may have been written even when this returns false; with overwrite off, they carry the
    // values found on disk.
    return !differs;
}

}  // namespace vorn

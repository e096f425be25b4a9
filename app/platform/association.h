#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace vorn {

// Where a file association is kept on this platform: a shared-mime-info package
// "<dataHome>/mime/packages/<type>.xml" that gives the extension its MIME type
// "application/x-<type>" (type = the type name in lower case), and a desktop entry
// "<dataHome>/applications/<type>.desktop" that opens it.
struct AssociationPlace {
    QString dataHome;  // empty: $XDG_DATA_HOME, else ~/.local/share
    // Run after a file was written, to rebuild the desktop's caches. Unset: update-mime-database and
    // update-desktop-database when installed (started detached, with an argument list).
    std::function<void(const QString& dataHome)> refresh;
};

// The MIME type that stands for a registry type name: "VORN.CDDfile" -> "application/x-vorn.cddfile".
QString mimeTypeForTypeName(const QString& typeName);

// An Exec line of a desktop entry from a program and its arguments: each argument quoted where the
// desktop-entry rules ask for it, "%" doubled, and an argument "%1" (the file, as in the Windows
// command) written as the field code "%f".
QString desktopExecCommand(const QStringList& argv);

// Associates ".extension" with the type `typeName`, its `description`, open `command` (an Exec line,
// see desktopExecCommand) and `icon` (an icon name or file). Each value already present that differs
// is, when `overwrite` is false, taken into its reference and kept on disk, and marks a difference;
// an extension that belongs to another type gives that type's MIME name in `typeName` and its values.
// True when no difference was found.
bool AssociateFile(const AssociationPlace& place, QString extension, QString& typeName, QString& description,
                   QString& command, QString& icon, bool overwrite);

}  // namespace vorn

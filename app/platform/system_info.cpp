/*
 * Describes the running program and the system, and chooses the folders for the files a run leaves
 * behind. ProgramVersion converts between its three numbers and the "major.minor.revision" text,
 * keeping the revision as four implied digits with trailing zeros dropped. WritableProgramFolder,
 * UserStateFolder and SessionFilesFolder pick where the logs go. SystemInfo maps Windows version
 * numbers to a table code and remembers a library folder that EnterDLLDirectory and
 * ExitDLLDirectory switch the current directory to and back from.
 */
#include "app/platform/system_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryFile>

#include "core/platform.h"

namespace vorn {

namespace {

// Appends "/" unless it is already there; an empty folder stays empty rather than becoming "/".
QString withSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    return dir;
}

// A folder counts as writable only when a file can really be created there (a read-only mount
// can report write permission bits).
bool canCreateFiles(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    // The probe is removed again when the QTemporaryFile goes out of scope; the test is whether
    // open() could really create it.
    QTemporaryFile probe(QDir(folder).filePath("vorn-write-test-XXXXXX"));
    return probe.open();
}

}  // namespace

// Pads to four digits, then drops trailing zeros: 5000 gives "5000" and then "5", 123 gives
// "0123". Values from 10000 up are printed whole, and zero or negative give "0".
QString ProgramVersion::revisionDigits() const {
    if (revision <= 0) return "0";
    if (revision >= 10000) return QString::number(revision);
    QString d = QString::number(revision).rightJustified(4, '0');
    while (d.endsWith('0')) d.chop(1);
    return d;
}

QString ProgramVersion::text() const {
    return QString::number(major) + "." + QString::number(minor) + "." + revisionDigits();
}

// Inverse of text(): a revision shorter than four digits is padded on the right, so "5" becomes
// 5000 while "0123" stays 123. Negative parts or non-numbers give nothing.
std::optional<ProgramVersion> ProgramVersion::parse(const QString& text) {
    QStringList parts = text.trimmed().split('.');
    if (parts.size() != 3) return std::nullopt;
    ProgramVersion v;
    bool ok1 = false, ok2 = false, ok3 = false;
    v.major = parts[0].toInt(&ok1);
    v.minor = parts[1].toInt(&ok2);
    QString rev = parts[2];
    if (rev.size() < 4) rev = rev.leftJustified(4, '0');
    v.revision = rev.toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || v.major < 0 || v.minor < 0 || v.revision < 0) return std::nullopt;
    return v;
}

// The version stays 0.0.0 when applicationVersion is not three numbers.
ProgramInfo ProgramInfo::current() {
    ProgramInfo p;
    p.appPath = withSlash(QCoreApplication::applicationDirPath());
    p.exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (auto v = ProgramVersion::parse(QCoreApplication::applicationVersion())) p.version = *v;
    return p;
}

QString WritableProgramFolder(const QString& programFolder, const QString& userDataFolder) {
    // Logs have names anyone can guess: in a folder other users may write to, one of them could put
    // a link there that the log would be written through.
    if (canCreateFiles(programFolder) && platform::onlyOwnerCanWrite(QFile::encodeName(programFolder).toStdString()))
        return withSlash(programFolder);
    QString data = userDataFolder.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                       : userDataFolder;
    QDir().mkpath(data);
    return withSlash(data);
}

QString UserStateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is to be ignored, as the base directory rules say.
    if (state.isEmpty() || QDir::isRelativePath(state)) state = QDir::homePath() + "/.local/state";
    const QString folder = QDir(state).filePath("Ostrel/VORN");
    // Owner-only permissions are set only when this call created the folder; a folder that exists
    // already keeps its own.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return withSlash(folder);
}

// Chosen at compile time: Windows keeps the files beside the program when that folder passes the
// test, while other systems always use the per-user state folder and ignore programFolder.
QString SessionFilesFolder(const QString& programFolder) {
#ifdef Q_OS_WIN
    return WritableProgramFolder(programFolder);
#else
    Q_UNUSED(programFolder);
    return UserStateFolder();
#endif
}

// The codes index windowsVersionText: 4.10 gives 2 ("Windows 98"), 5.1 gives 6 ("Windows XP "). A
// major other than 3, 4 or 5 gives 8, whose text is empty; an unlisted minor under 4 or 5 gives 0.
int SystemInfo::windowsVersionCode(int major, int minor, bool ntPlatform) {
    if (major == 3) return 0;
    if (major == 4) {
        if (minor == 0) return ntPlatform ? 4 : 1;
        if (minor == 10) return 2;
        if (minor == 90) return 3;
        return 0;
    }
    if (major == 5) {
        if (minor == 0) return 5;
        if (minor == 1) return 6;
        if (minor == 2) return 7;
        return 0;
    }
    return 8;
}

QString SystemInfo::windowsVersionText(int code) {
    static const char* const texts[] = {"Windows NT 3.51 ", "Windows 95",           "Windows 98",
                                        "Windows Me",       "Windows NT 4 ",        "Windows 2000 ",
                                        "Windows XP ",      "Windows Server 2003 ", ""};
    // Codes outside 0..8 give an empty string instead of reading past the table.
    return code >= 0 && code <= 8 ? QString::fromLatin1(texts[code]) : QString();
}

int SystemInfo::GetWindowsVersion() {
#ifdef Q_OS_WIN
    const QStringList v = QSysInfo::kernelVersion().split('.');
    // Missing parts of the kernel version read as 0.
    return windowsVersionCode(v.value(0).toInt(), v.value(1).toInt(), true);
#else
    return 8;
#endif
}

QString SystemInfo::GetWindowsVersionString() {
    QString name = QSysInfo::prettyProductName();
    const QString version = QSysInfo::productVersion();
    // The version is appended only when it is known and not already part of the name.
    if (!version.isEmpty() && version != "unknown" && !name.contains(version)) name += " " + version;
    return name;
}

bool SystemInfo::SetDllDirectory(const QString& directory) {
    // Only records the folder for EnterDLLDirectory; the result is always false here.
    dllDirectory_ = directory;
    return false;
}

bool SystemInfo::EnterDLLDirectory() {
    // The current folder is saved even when the change fails, so ExitDLLDirectory can still go
    // back to it.
    savedDirectory_ = QDir::currentPath();
    return !dllDirectory_.isEmpty() && QDir::setCurrent(dllDirectory_);
}

bool SystemInfo::ExitDLLDirectory() {
    // Without an earlier Enter there is nothing to restore; clearing afterwards makes a second
    // Exit return false.
    if (savedDirectory_.isEmpty()) return false;
    bool ok = QDir::setCurrent(savedDirectory_);
    savedDirectory_.clear();
    return ok;
}

}  // namespace vorn
